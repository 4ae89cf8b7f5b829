#include "TegloAudio/ASR/Parakeet/SlidingWindow/CustomVocabulary/WordSpotting/BpeTokenizer.hpp"

#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include "DaxelCore/Support/JSONValue.hpp"
#include "DaxelCore/Support/Text.hpp"

namespace teglo {
namespace {

using daxel::JSONValue;
using Kind = BpeTokenizer::Error::Kind;

const std::string marker = "\xE2\x96\x81";  // U+2581

std::string description(Kind kind, const std::string& payload) {
    switch (kind) {
        case Kind::fileNotFound: return "tokenizer.json not found at " + payload;
        case Kind::invalidJSON: return "Invalid JSON: " + payload;
        case Kind::missingField: return "Missing required field: " + payload;
        case Kind::unsupportedTokenizerType:
            return "Unsupported tokenizer type: " + payload + ". Only 'BPE' is supported.";
    }
    return payload;
}

/// A merge entry's two pieces: leading spaces skipped, split at the next space, the rest (further
/// spaces included) the right piece; none without a space or with nothing after it.
std::optional<std::pair<std::string, std::string>> mergeOf(const std::string& entry) {
    const size_t start = entry.find_first_not_of(' ');
    if (start == std::string::npos) return std::nullopt;
    const size_t space = entry.find(' ', start);
    if (space == std::string::npos || space + 1 >= entry.size()) return std::nullopt;
    return std::pair{entry.substr(start, space - start), entry.substr(space + 1)};
}

}  // namespace

BpeTokenizer::Error::Error(Kind kind, const std::string& payload)
    : std::runtime_error(description(kind, payload)), kind_(kind), payload_(payload) {}

BpeTokenizer BpeTokenizer::load(const std::filesystem::path& folder) {
    const auto file = folder / "tokenizer.json";
    if (!std::filesystem::exists(file)) throw Error(Kind::fileNotFound, file.string());
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::system_error(errno ? errno : EIO, std::generic_category(), file.string());
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const JSONValue root = JSONValue::parse(bytes);
    if (!root.isObject()) throw Error(Kind::invalidJSON, "Root is not a dictionary");
    const JSONValue* model = root.find("model");
    if (!model || !model->isObject()) throw Error(Kind::missingField, "model");
    const JSONValue* type = model->find("type");
    if (!type || !type->isString()) throw Error(Kind::missingField, "model.type");
    if (*type->stringValue() != "BPE") throw Error(Kind::unsupportedTokenizerType, *type->stringValue());

    const JSONValue* vocabValue = model->find("vocab");
    if (!vocabValue || !vocabValue->isObject()) throw Error(Kind::missingField, "model.vocab");
    std::unordered_map<std::string, int64_t> vocab;
    for (const auto& [piece, id] : *vocabValue->objectValue()) {
        const auto value = id.int64Value();
        if (!value) throw Error(Kind::missingField, "model.vocab");
        vocab[piece] = *value;
    }

    const JSONValue* mergesValue = model->find("merges");
    if (!mergesValue || !mergesValue->isArray()) throw Error(Kind::missingField, "model.merges");
    std::vector<std::pair<std::string, std::string>> merges;
    for (const auto& entry : *mergesValue->arrayValue()) {
        if (!entry.isString()) throw Error(Kind::missingField, "model.merges");
        if (auto merge = mergeOf(*entry.stringValue())) merges.push_back(std::move(*merge));
    }

    std::unordered_map<std::string, int64_t> added;
    if (const JSONValue* list = root.find("added_tokens"); list && list->isArray()) {
        for (const auto& token : *list->arrayValue()) {
            const JSONValue* content = token.find("content");
            const JSONValue* id = token.find("id");
            if (!content || !content->isString() || !id || !id->int64Value()) continue;
            added[*content->stringValue()] = *id->int64Value();
        }
    }
    return BpeTokenizer(std::move(vocab), std::move(merges), std::move(added));
}

std::vector<int64_t> BpeTokenizer::encode(const std::string& text, bool /*addSpecialTokens*/,
                                          bool prependWordBoundary) const {
    const std::string normal =
        daxel::Text::normalized(daxel::Text::lowercased(text), daxel::Text::NormalizationForm::nfkc);
    std::string marked = prependWordBoundary ? marker : std::string();
    for (char c : normal) {
        if (c == ' ') marked += marker;
        else marked += c;
    }
    std::vector<std::string> pieces;
    for (const auto g : daxel::Text::graphemes(marked)) pieces.emplace_back(g);

    while (pieces.size() >= 2) {
        size_t bestRank = merges_.size();
        for (size_t i = 0; i + 1 < pieces.size(); ++i) {
            for (size_t rank = 0; rank < bestRank; ++rank) {
                if (merges_[rank].first == pieces[i] && merges_[rank].second == pieces[i + 1]) {
                    bestRank = rank;
                    break;
                }
            }
        }
        if (bestRank == merges_.size()) break;
        const auto& [left, right] = merges_[bestRank];
        std::vector<std::string> next;
        next.reserve(pieces.size());
        for (size_t i = 0; i < pieces.size();) {
            if (i + 1 < pieces.size() && pieces[i] == left && pieces[i + 1] == right) {
                next.push_back(left + right);
                i += 2;
            } else {
                next.push_back(pieces[i++]);
            }
        }
        pieces = std::move(next);
    }

    std::vector<int64_t> ids;
    ids.reserve(pieces.size());
    for (const auto& piece : pieces) {
        if (auto it = addedTokens_.find(piece); it != addedTokens_.end()) ids.push_back(it->second);
        else if (auto v = vocab_.find(piece); v != vocab_.end()) ids.push_back(v->second);
        else if (auto u = addedTokens_.find("<unk>"); u != addedTokens_.end()) ids.push_back(u->second);
        else if (auto w = vocab_.find("<unk>"); w != vocab_.end()) ids.push_back(w->second);
        else ids.push_back(0);
    }
    return ids;
}

}  // namespace teglo
