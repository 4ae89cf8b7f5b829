#include "TegloAudio/TTS/Chatterbox/Tokenizer/ChatterboxTokenizer.hpp"

#include <algorithm>
#include <array>
#include <limits>

#include "DaxelCore/Support/JSONValue.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "TegloAudio/TTS/Chatterbox/ChatterboxError.hpp"
#include "TegloAudio/TTS/Shared/ByteLevelBpe.hpp"
#include "TegloAudio/TTS/Shared/SpeechTokenPunctuation.hpp"
#include "TegloPlatform/Files/FileManager.hpp"

namespace teglo {

namespace {

ChatterboxError malformedTokenizer(std::string message) { return ChatterboxError::malformedAsset(std::move(message)); }

void replaceAll(std::string& text, std::string_view find, std::string_view replacement) {
    std::size_t at = 0;
    while ((at = text.find(find, at)) != std::string::npos) {
        text.replace(at, find.size(), replacement);
        at += replacement.size();
    }
}

}  // namespace

ChatterboxTokenizer::ChatterboxTokenizer(const std::filesystem::path& tokenizerJsonURL)
    : splitRegex_("[\\w]+|[^\\w\\s]+") {
    const auto root = daxel::JSONValue::parse(FileManager::contents(tokenizerJsonURL));
    const auto* model = root.find("model");
    const auto* vocab = model && model->isObject() ? model->find("vocab") : nullptr;
    if (!root.isObject() || !vocab || !vocab->isObject()) throw malformedTokenizer("tokenizer json missing model.vocab");
    for (const auto& [piece, id] : *vocab->objectValue()) {
        const auto value = id.isNumber() ? id.int64Value() : std::nullopt;
        if (!value) throw malformedTokenizer("tokenizer json: non-integer id for vocab entry '" + piece + "'");
        vocab_.emplace(piece, *value);
    }
    if (const auto* added = root.find("added_tokens"); added && added->isArray()) {
        for (const auto& entry : *added->arrayValue()) {
            const auto* content = entry.isObject() ? entry.find("content") : nullptr;
            const auto* id = entry.isObject() ? entry.find("id") : nullptr;
            const auto idValue = id && id->isNumber() ? id->int64Value() : std::nullopt;
            if (!content || !content->isString() || !idValue)
                throw malformedTokenizer("tokenizer json: malformed added_tokens entry");
            addedTokens_.push_back({*content->stringValue(), *idValue});
        }
        std::stable_sort(addedTokens_.begin(), addedTokens_.end(), [](const AddedToken& a, const AddedToken& b) {
            return daxel::Text::graphemeCount(a.content) > daxel::Text::graphemeCount(b.content);
        });
    }
    if (const auto* merges = model->find("merges"))
        for (auto& [key, rank] : ByteLevelBpe::jsonMerges(*merges)) mergeRank_[std::move(key)] = rank;
    if (auto it = vocab_.find("[UNK]"); it != vocab_.end()) unkId_ = it->second;
}

void ChatterboxTokenizer::validate(int64_t embeddingRows) const {
    const auto outside = [&](int64_t id) { return id < 0 || id >= embeddingRows; };
    const std::string bound = std::to_string(embeddingRows);
    for (const auto& [piece, id] : vocab_)
        if (outside(id))
            throw malformedTokenizer("tokenizer vocab id " + std::to_string(id) + " for '" + piece + "' outside 0..<" + bound);
    for (const auto& token : addedTokens_)
        if (outside(token.id))
            throw malformedTokenizer("tokenizer added-token id " + std::to_string(token.id) + " for '" + token.content +
                                     "' outside 0..<" + bound);
    if (outside(unkId_)) throw malformedTokenizer("tokenizer [UNK] id " + std::to_string(unkId_) + " out of range");
}

std::vector<ChatterboxTokenizer::Segment> ChatterboxTokenizer::splitAddedTokens(std::string_view text) const {
    std::vector<Segment> segments;
    std::string buffer;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::string_view rest = text.substr(at);
        const std::string_view character = daxel::Text::graphemePrefix(rest, 1);
        if (character == "[" && !addedTokens_.empty()) {
            const AddedToken* won = nullptr;
            for (const auto& token : addedTokens_) {
                if (!token.content.empty() && rest.starts_with(token.content) &&
                    daxel::Text::isGraphemeBoundary(text, at + token.content.size())) {
                    won = &token;
                    break;
                }
            }
            if (won) {
                if (!buffer.empty()) segments.emplace_back(std::exchange(buffer, {}));
                segments.emplace_back(won->id);
                at += won->content.size();
                continue;
            }
        }
        buffer += character;
        at += character.size();
    }
    if (!buffer.empty()) segments.emplace_back(std::move(buffer));
    return segments;
}

std::vector<int64_t> ChatterboxTokenizer::bpe(std::string_view piece) const {
    std::vector<std::string> symbols;
    for (char32_t scalar : daxel::Text::codePoints(piece)) {
        std::string one;
        daxel::Text::appendCodePoint(one, scalar);
        symbols.push_back(std::move(one));
    }
    while (symbols.size() >= 2) {
        int64_t bestRank = std::numeric_limits<int64_t>::max();
        std::size_t best = symbols.size();
        for (std::size_t i = 0; i + 1 < symbols.size(); ++i) {
            auto it = mergeRank_.find(symbols[i] + " " + symbols[i + 1]);
            if (it != mergeRank_.end() && it->second < bestRank) bestRank = it->second, best = i;
        }
        if (best == symbols.size()) break;
        symbols[best] += symbols[best + 1];
        symbols.erase(symbols.begin() + static_cast<std::ptrdiff_t>(best) + 1);
    }
    std::vector<int64_t> ids;
    ids.reserve(symbols.size());
    for (const auto& symbol : symbols) {
        auto it = vocab_.find(symbol);
        ids.push_back(it == vocab_.end() ? unkId_ : it->second);
    }
    return ids;
}

std::vector<int64_t> ChatterboxTokenizer::encode(std::string_view text, std::string_view languageId) const {
    std::string prepared = daxel::Text::normalized(daxel::Text::lowercased(text), daxel::Text::NormalizationForm::nfkd);
    prepared = "[" + daxel::Text::lowercased(languageId) + "]" + prepared;
    replaceAll(prepared, " ", "[SPACE]");
    std::vector<int64_t> ids;
    for (const auto& segment : splitAddedTokens(prepared)) {
        if (const auto* id = std::get_if<int64_t>(&segment)) {
            ids.push_back(*id);
            continue;
        }
        const auto& piece = std::get<std::string>(segment);
        for (const auto& match : splitRegex_.matches(piece)) {
            const auto& range = match.utf8.at(0);
            if (!range) continue;
            const auto found = bpe(std::string_view(piece).substr(range->location, range->length));
            ids.insert(ids.end(), found.begin(), found.end());
        }
    }
    return ids;
}

std::string ChatterboxTokenizer::puncNorm(std::string_view input) {
    if (input.empty()) return "You need to add some text for me to talk.";
    static constexpr std::array<SpeechTokenPunctuation::Replacement, 12> replacements{{
        {"...", ", "}, {"\u2026", ", "}, {":", ","}, {" - ", ", "}, {";", ", "}, {"\u2014", "-"}, {"\u2013", "-"},
        {" ,", ","}, {"\u201C", "\""}, {"\u201D", "\""}, {"\u2018", "'"}, {"\u2019", "'"},
    }};
    std::string joined = SpeechTokenPunctuation::tidied(input, replacements);
    if (joined.empty()) return ".";
    static const std::array<std::string_view, 10> sentenceEnds{".", "!", "?", "-", ",", "\u3001", "\uFF0C", "\u3002",
                                                                "\uFF1F", "\uFF01"};
    const auto characters = daxel::Text::graphemes(joined);
    const std::string_view last = characters.back();
    if (std::find(sentenceEnds.begin(), sentenceEnds.end(), last) == sentenceEnds.end()) joined += '.';
    return joined;
}

}  // namespace teglo
