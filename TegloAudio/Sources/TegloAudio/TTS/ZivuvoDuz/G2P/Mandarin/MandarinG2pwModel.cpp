#include "TegloAudio/TTS/ZivuvoDuz/G2P/Mandarin/MandarinG2pwModel.hpp"

#include <cstring>
#include <limits>
#include <stdexcept>

#include "TegloAudio/TTS/ZivuvoDuz/G2P/Mandarin/MandarinText.hpp"
#include "TegloPlatform/ModelRuntime/MLFeatureProvider.hpp"
#include "TegloPlatform/ModelRuntime/MLModel.hpp"
#include "TegloPlatform/ModelRuntime/MLMultiArray.hpp"

namespace teglo {

MandarinBertTokenizer::LoadError::LoadError(Case value)
    : DescribedError(std::move(value), [](const auto& c) -> std::string {
          if constexpr (std::is_same_v<std::decay_t<decltype(c)>, MissingSpecialToken>) {
              return "BERT vocab is missing required special token '" + c.token + "'";
          } else {
              return "BERT vocab at " + c.url.string() + " is empty";
          }
      }) {}

MandarinBertTokenizer::MandarinBertTokenizer(std::unordered_map<std::string, std::int32_t> table) : vocab(std::move(table)) {
    const auto special = [this](const char* token) {
        const auto found = vocab.find(token);
        if (found == vocab.end()) throw LoadError(LoadError::MissingSpecialToken{token});
        return found->second;
    };
    clsId = special("[CLS]");
    sepId = special("[SEP]");
    padId = special("[PAD]");
    unkId = special("[UNK]");
}

MandarinBertTokenizer MandarinBertTokenizer::load(const std::filesystem::path& vocabURL) {
    const std::string text = MandarinText::readUTF8File(vocabURL);
    std::unordered_map<std::string, std::int32_t> table;
    std::size_t start = 0;
    std::int32_t id = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        const bool last = end == std::string::npos;
        if (last) end = text.size();
        std::string_view piece(text.data() + start, end - start);
        if (piece.ends_with('\r')) piece.remove_suffix(1);
        if (!(last && piece.empty())) table.insert_or_assign(std::string(piece), id);
        ++id;
        start = end + 1;
    }
    return MandarinBertTokenizer(std::move(table));
}

MandarinBertTokenizer::Encoded MandarinBertTokenizer::encode(const std::vector<std::string_view>& chars,
                                                             std::size_t maxLength) const {
    if (maxLength < 2) throw std::invalid_argument("MandarinBertTokenizer: a sequence length of at least 2 is needed");
    Encoded encoded;
    const std::size_t kept = std::min(chars.size(), maxLength - 2);
    encoded.inputIds.reserve(maxLength);
    encoded.inputIds.push_back(clsId);
    for (std::size_t i = 0; i < kept; ++i) {
        encoded.tokenPositionForChar.push_back(encoded.inputIds.size());
        const auto found = vocab.find(std::string(chars[i]));
        encoded.inputIds.push_back(found == vocab.end() ? unkId : found->second);
    }
    encoded.inputIds.push_back(sepId);
    encoded.attentionMask.assign(encoded.inputIds.size(), 1);
    encoded.inputIds.resize(std::max(maxLength, encoded.inputIds.size()), padId);
    encoded.attentionMask.resize(encoded.inputIds.size(), 0);
    encoded.tokenTypeIds.assign(maxLength, 0);
    return encoded;
}

MandarinG2pwModel::InferenceError::InferenceError(Case value)
    : DescribedError(std::move(value), [](const auto& c) -> std::string {
          if constexpr (std::is_same_v<std::decay_t<decltype(c)>, MissingOutput>) {
              return "g2pW model output '" + c.name + "' is missing";
          } else {
              return "g2pW shape mismatch: " + c.detail;
          }
      }) {}

MandarinG2pwModel::MandarinG2pwModel(std::shared_ptr<const MLModel> model, MandarinBertTokenizer tokenizer,
                                     MandarinPolyphoneCatalog catalog, std::size_t maxLength)
    : model_(std::move(model)), tokenizer_(std::move(tokenizer)), catalog_(std::move(catalog)), maxLength_(maxLength) {}

std::shared_ptr<MLMultiArray> MandarinG2pwModel::makeInt32Array(const std::vector<std::int32_t>& values,
                                                                const std::vector<std::int64_t>& shape) {
    auto array = MLMultiArray::make(shape, MLMultiArrayDataType::int32);
    if (array->count() != static_cast<std::int64_t>(values.size())) {
        throw InferenceError(InferenceError::ShapeMismatch{"expected " + std::to_string(array->count()) + " elements for shape " +
                                                           describeShape(shape) + ", got " + std::to_string(values.size())});
    }
    auto* data = static_cast<std::int32_t*>(array->dataPointer());
    std::memcpy(data, values.data(), values.size() * sizeof(std::int32_t));
    return array;
}

std::vector<float> MandarinG2pwModel::flatten(const MLMultiArray& array) {
    const auto count = static_cast<std::size_t>(array.count());
    std::vector<float> out(count);
    if (array.isContiguous() && array.dataType() == MLMultiArrayDataType::float32) {
        std::memcpy(out.data(), array.dataPointer(), count * sizeof(float));
    } else if (array.isContiguous() && array.dataType() == MLMultiArrayDataType::float64) {
        const auto* data = static_cast<const double*>(array.dataPointer());
        for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<float>(data[i]);
    } else {
        for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<float>(array[static_cast<std::int64_t>(i)]);
    }
    return out;
}

std::vector<float> MandarinG2pwModel::runOne(const std::vector<std::int32_t>& inputIds,
                                             const std::vector<std::int32_t>& attentionMask,
                                             const std::vector<std::int32_t>& tokenTypeIds, std::size_t targetPosition) const {
    if (targetPosition > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        throw std::invalid_argument("MandarinG2pwModel: target position beyond 32 bits");
    }
    const std::int64_t n = static_cast<std::int64_t>(inputIds.size());
    const MLArrayMap inputs{
        {"input_ids", makeInt32Array(inputIds, {1, n})},
        {"attention_mask", makeInt32Array(attentionMask, {1, n})},
        {"token_type_ids", makeInt32Array(tokenTypeIds, {1, n})},
        {"target_position", makeInt32Array({static_cast<std::int32_t>(targetPosition)}, {1})},
    };
    const auto outputs = model_->prediction(MLDictionaryFeatureProvider(inputs));
    const auto logits = outputs ? outputs->multiArray("logits") : nullptr;
    if (!logits) throw InferenceError(InferenceError::MissingOutput{"logits"});
    return flatten(*logits);
}

std::map<int, std::string> MandarinG2pwModel::disambiguate(const std::vector<std::string_view>& chars,
                                                           const std::vector<int>& targets) const {
    std::map<int, std::string> chosen;
    if (targets.empty()) return chosen;
    const auto encoded = tokenizer_.encode(chars, maxLength_);
    for (const int p : targets) {
        if (p < 0 || static_cast<std::size_t>(p) >= chars.size() ||
            static_cast<std::size_t>(p) >= encoded.tokenPositionForChar.size()) {
            continue;
        }
        const auto candidates = catalog_.candidates(chars[static_cast<std::size_t>(p)]);
        if (!candidates || candidates->empty()) continue;
        const auto scores = runOne(encoded.inputIds, encoded.attentionMask, encoded.tokenTypeIds,
                                   encoded.tokenPositionForChar[static_cast<std::size_t>(p)]);
        int best = candidates->front();
        float bestScore = -std::numeric_limits<float>::infinity();
        for (const int c : *candidates) {
            if (c >= 0 && static_cast<std::size_t>(c) < scores.size() && scores[static_cast<std::size_t>(c)] > bestScore) {
                best = c;
                bestScore = scores[static_cast<std::size_t>(c)];
            }
        }
        if (const auto label = catalog_.bopomofo(best)) chosen.emplace(p, *label);
    }
    return chosen;
}

}  // namespace teglo
