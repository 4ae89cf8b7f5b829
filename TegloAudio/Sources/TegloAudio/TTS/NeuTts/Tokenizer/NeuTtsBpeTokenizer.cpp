#include "TegloAudio/TTS/NeuTts/Tokenizer/NeuTtsBpeTokenizer.hpp"

#include "DaxelCore/Support/JSONValue.hpp"
#include "TegloPlatform/Files/FileManager.hpp"

namespace teglo {

namespace {

using NeuTtsTokenizerError = NeuTtsBpeTokenizer::TokenizerError;

/// The model's vocabulary and merge ranks, checked in the file's order: root, vocab, merges.
ByteLevelBpe readNeuTtsModel(const daxel::JSONValue& root) {
    if (!root.isObject()) throw NeuTtsTokenizerError::malformedTokenizerJson("root is not an object");
    const auto* model = root.find("model");
    const auto* vocab = model && model->isObject() ? model->find("vocab") : nullptr;
    if (!vocab || !vocab->isObject()) throw NeuTtsTokenizerError::malformedTokenizerJson("missing model.vocab");
    const auto* merges = model->find("merges");
    if (!merges || !merges->isArray()) throw NeuTtsTokenizerError::malformedTokenizerJson("missing model.merges");

    ByteLevelBpe::Table ids;
    for (const auto& [token, id] : *vocab->objectValue())
        if (const auto value = id.isNumber() ? id.int64Value() : std::nullopt) ids[token] = *value;
    ByteLevelBpe::Table ranks;
    for (auto& [key, rank] : ByteLevelBpe::jsonMerges(*merges)) ranks[std::move(key)] = rank;
    return ByteLevelBpe(std::move(ids), std::move(ranks));
}

/// Content to id of every well-formed entry, none at all when one entry is not an object.
ByteLevelBpe::Table readNeuTtsAddedTokens(const daxel::JSONValue& root) {
    ByteLevelBpe::Table added;
    const auto* list = root.find("added_tokens");
    if (!list || !list->isArray()) return added;
    for (const auto& entry : *list->arrayValue())
        if (!entry.isObject()) return {};
    for (const auto& entry : *list->arrayValue()) {
        const auto* content = entry.find("content");
        const auto* id = entry.find("id");
        const auto value = id && id->isNumber() ? id->int64Value() : std::nullopt;
        if (content && content->isString() && value) added[*content->stringValue()] = *value;
    }
    return added;
}

/// The "Regex" of a "Split" pre-tokenizer; a literal "String" separator gives none.
const std::string* patternOf(const daxel::JSONValue& object) {
    const auto* type = object.find("type");
    if (!type || !type->stringValue() || *type->stringValue() != "Split") return nullptr;
    const auto* pattern = object.find("pattern");
    if (!pattern || !pattern->isObject()) return nullptr;
    const auto* regex = pattern->find("Regex");
    return regex ? regex->stringValue() : nullptr;
}

}  // namespace

NeuTtsBpeTokenizer::TokenizerError::TokenizerError(Case value)
    : DescribedError(std::move(value), [](const MalformedTokenizerJson& c) { return "Malformed tokenizer.json: " + c.reason; }) {}

std::string NeuTtsBpeTokenizer::extractSplitPattern(const daxel::JSONValue& root) {
    const auto* pre = root.find("pre_tokenizer");
    if (pre && pre->isObject()) {
        if (const auto* own = patternOf(*pre)) return *own;
        if (const auto* steps = pre->find("pretokenizers"); steps && steps->isArray()) {
            bool objects = true;
            for (const auto& step : *steps->arrayValue()) objects = objects && step.isObject();
            if (objects)
                for (const auto& step : *steps->arrayValue())
                    if (const auto* found = patternOf(step)) return *found;
        }
    }
    return std::string(defaultPattern);
}

NeuTtsBpeTokenizer::NeuTtsBpeTokenizer(const daxel::JSONValue& root)
    : bpe_(readNeuTtsModel(root)),
      addedTokens_(readNeuTtsAddedTokens(root)),
      pattern_(extractSplitPattern(root)),
      splitRegex_(pattern_) {}

NeuTtsBpeTokenizer::NeuTtsBpeTokenizer(const std::filesystem::path& tokenizerJsonURL)
    : NeuTtsBpeTokenizer(daxel::JSONValue::parse(FileManager::contents(tokenizerJsonURL))) {}

NeuTtsBpeTokenizer NeuTtsBpeTokenizer::fromJSON(std::string_view json) { return NeuTtsBpeTokenizer(daxel::JSONValue::parse(json)); }

std::vector<int64_t> NeuTtsBpeTokenizer::encode(std::string_view text) const {
    std::vector<int64_t> ids;
    for (const auto& match : splitRegex_.matches(text)) {
        const auto& range = match.utf8.at(0);
        if (range && range->length > 0) bpe_.appendIds(text.substr(range->location, range->length), ids);
    }
    return ids;
}

}  // namespace teglo
