#include "TegloAudio/TTS/ZivuvoDuz/G2P/Japanese/JapaneseTokenizer.hpp"

#include <cstdint>
#include <limits>
#include <set>
#include <unordered_map>

#include "DaxelCore/Support/Text.hpp"

namespace teglo {

namespace {

struct Candidate {
    std::size_t byteLength;
    int leftID;
    int rightID;
    std::int64_t cost;
    std::uint32_t featureOffset;
    bool isUnknown;
};

struct Node {
    std::size_t start;
    std::size_t end;
    std::int64_t cost;
    int rightID;
    std::int64_t featureOffset;
    bool isUnknown;
    int charType;
    std::ptrdiff_t previous;
};

struct Scalar {
    std::size_t offset;
    std::size_t length;
    char32_t value;
};

}  // namespace

std::vector<JapaneseTokenizer::Word> JapaneseTokenizer::tokenize(std::string_view bytes) const {
    if (bytes.empty() || !dictionary) return {};
    const JapaneseMecabDictionary& dict = *dictionary;
    std::vector<Scalar> scalars;
    for (std::size_t offset = 0; offset < bytes.size();) {
        const std::size_t start = offset;
        const char32_t value = daxel::Text::decodeCodePoint(bytes, offset);
        scalars.push_back({start, offset - start, value});
    }
    const auto cost = [&](int r, int l) {
        return static_cast<std::int64_t>(dict.connectionCost(static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(l)));
    };

    std::vector<Node> nodes{{0, 0, 0, 0, -1, false, 0, -1}};
    std::unordered_map<std::size_t, std::vector<std::size_t>> endingAt{{0, {0}}};
    for (std::size_t t = 0; t < scalars.size(); ++t) {
        const auto [o, lambda, v] = scalars[t];
        const auto found = endingAt.find(o);
        if (found == endingAt.end() || found->second.empty()) continue;
        const std::vector<std::size_t> preds = found->second;
        if (daxel::Text::isWhiteSpace(v)) {
            auto& next = endingAt[o + lambda];
            next.insert(next.end(), preds.begin(), preds.end());
            continue;
        }
        std::vector<Candidate> candidates;
        for (const auto& e : dict.system().entries(bytes, o)) {
            candidates.push_back({static_cast<std::size_t>(e.byteLength), e.leftID, e.rightID, e.cost, e.featureOffset, false});
        }
        const JapaneseMecabDictionary::CharInfo info = dict.charInfo(v);
        if (candidates.empty() || info.invoke) {
            const std::uint32_t mask = info.defaultCategory <= 31 ? 1u << info.defaultCategory : 0u;
            const auto inCategory = [&](std::size_t i) { return (dict.charInfo(scalars[i].value).categories & 0x3FFFF & mask) != 0; };
            std::set<std::size_t> lengths;
            if (info.group) {
                std::size_t sum = 0;
                for (std::size_t i = t; i < scalars.size() && inCategory(i); ++i) sum += scalars[i].length;
                if (sum >= 1) lengths.insert(sum);
            }
            if (info.length > 0) {
                std::size_t sum = 0;
                for (std::size_t i = 0; i < info.length; ++i) {
                    if (t + i >= scalars.size() || !inCategory(t + i)) break;
                    sum += scalars[t + i].length;
                    lengths.insert(sum);
                }
            }
            if (lengths.empty()) lengths.insert(lambda);
            const std::vector<std::string>& names = dict.categoryNames();
            const std::string name = info.defaultCategory < names.size() ? names[info.defaultCategory] : "DEFAULT";
            const auto entries = dict.unknown().entries(std::string_view(name));
            for (const std::size_t length : lengths) {
                for (const auto& e : entries) candidates.push_back({length, e.leftID, e.rightID, e.cost, e.featureOffset, true});
            }
        }
        for (const Candidate& candidate : candidates) {
            std::int64_t best = std::numeric_limits<std::int64_t>::max();
            std::ptrdiff_t bestIndex = -1;
            for (const std::size_t k : preds) {
                const std::int64_t total = nodes[k].cost + candidate.cost + cost(nodes[k].rightID, candidate.leftID);
                if (total < best) {
                    best = total;
                    bestIndex = static_cast<std::ptrdiff_t>(k);
                }
            }
            if (bestIndex < 0) continue;
            nodes.push_back({o, o + candidate.byteLength, best, candidate.rightID, candidate.featureOffset, candidate.isUnknown,
                             info.defaultCategory, bestIndex});
            endingAt[o + candidate.byteLength].push_back(nodes.size() - 1);
        }
    }

    const auto finalsAt = endingAt.find(bytes.size());
    if (finalsAt == endingAt.end()) return {};
    std::ptrdiff_t chosen = -1;
    std::int64_t best = std::numeric_limits<std::int64_t>::max();
    for (const std::size_t k : finalsAt->second) {
        if (k == 0) continue;
        const std::int64_t total = nodes[k].cost + cost(nodes[k].rightID, 0);
        if (chosen < 0 || total < best) {
            best = total;
            chosen = static_cast<std::ptrdiff_t>(k);
        }
    }
    if (chosen < 0) return {};
    std::vector<Word> words;
    for (std::ptrdiff_t k = chosen; k >= 1; k = nodes[static_cast<std::size_t>(k)].previous) {
        const Node& node = nodes[static_cast<std::size_t>(k)];
        const auto& lexicon = node.isUnknown ? dict.unknown() : dict.system();
        const auto feature = lexicon.feature(static_cast<std::uint32_t>(node.featureOffset));
        Word word{daxel::Text::repairingUTF8(bytes.substr(node.start, node.end - node.start)), "", "", node.charType,
                  node.isUnknown};
        if (!node.isUnknown) {
            word.pron = feature.pronunciation;
            word.kana = feature.reading;
        }
        words.push_back(std::move(word));
    }
    return {words.rbegin(), words.rend()};
}

}  // namespace teglo
