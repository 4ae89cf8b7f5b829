#include "TegloAudio/TTS/Chatterbox/Assets/ChatterboxTables.hpp"

#include <cstring>
#include <limits>

#include "DaxelCore/Support/JSONValue.hpp"
#include "TegloAudio/TTS/Chatterbox/ChatterboxError.hpp"
#include "TegloAudio/TTS/Shared/SafetensorsFile.hpp"
#include "TegloPlatform/Accelerate/Float16.hpp"
#include "TegloPlatform/Files/FileManager.hpp"

namespace teglo {

namespace {

ChatterboxError malformedTables(std::string message) { return ChatterboxError::malformedAsset(std::move(message)); }

}  // namespace

SafetensorsFile::SafetensorsFile(const std::filesystem::path& url) : data_(FileManager::contents(url)) {
    const std::string file = url.filename().string();
    using Kind = SafetensorsParseError::Kind;
    std::map<std::string, SafetensorsTensor> tensors;
    try {
        tensors = parseSafetensors(data_, true);
    } catch (const SafetensorsParseError& error) {
        switch (error.kind) {
            case Kind::tooSmall: throw malformedTables(file + ": truncated header");
            case Kind::headerTooLong:
            case Kind::headerOverflow:
            case Kind::headerNotObject: throw malformedTables(file + ": bad JSON header");
            case Kind::headerJSON: {
                // The parser's own error, as it reads the header.
                uint64_t n = 0;
                for (int k = 7; k >= 0; --k) n = n << 8 | static_cast<uint8_t>(data_[static_cast<std::size_t>(k)]);
                (void)daxel::JSONValue::parse(std::string_view(data_).substr(8, static_cast<std::size_t>(n)));
                throw malformedTables(file + ": bad JSON header");
            }
            default: throw malformedTables(file + ": entry " + error.key);
        }
    }
    uint64_t headerLength = 0;
    for (int k = 7; k >= 0; --k) headerLength = headerLength << 8 | static_cast<uint8_t>(data_[static_cast<std::size_t>(k)]);
    dataStart_ = 8 + static_cast<int64_t>(headerLength);
    for (auto& [name, tensor] : tensors) {
        for (int64_t dimension : tensor.shape)
            if (dimension < 0) throw malformedTables(file + ": entry " + name);
        const int64_t begin = tensor.byteOffset - dataStart_;
        entries_.emplace(name, Entry{tensor.dtype, tensor.shape, begin, begin + tensor.byteCount});
    }
}

const SafetensorsFile::Entry& SafetensorsFile::entry(const std::string& name) const {
    auto it = entries_.find(name);
    if (it == entries_.end()) throw malformedTables("missing tensor '" + name + "'");
    return it->second;
}

std::string SafetensorsFile::bytes(const Entry& entry) const {
    return data_.substr(static_cast<std::size_t>(dataStart_ + entry.begin), static_cast<std::size_t>(entry.end - entry.begin));
}

std::vector<float> SafetensorsFile::floatValues(const std::string& name) const {
    const Entry& e = entry(name);
    const int64_t count = e.end - e.begin;
    const int64_t size = e.dtype == "F32" ? 4 : 2;
    if (count % size != 0)
        throw malformedTables("tensor '" + name + "': " + std::to_string(count) + " bytes not " + std::to_string(size) +
                              "-aligned");
    const char* source = data_.data() + dataStart_ + e.begin;
    if (e.dtype == "F32") {
        std::vector<float> out(static_cast<std::size_t>(count / 4));
        if (count) std::memcpy(out.data(), source, static_cast<std::size_t>(count));
        return out;
    }
    if (e.dtype == "F16") {
        std::vector<uint16_t> halves(static_cast<std::size_t>(count / 2));
        if (count) std::memcpy(halves.data(), source, static_cast<std::size_t>(count));
        std::vector<float> out(halves.size());
        vector::convertFromHalf(halves.data(), out.data(), halves.size());
        return out;
    }
    throw malformedTables("tensor '" + name + "': unsupported dtype " + e.dtype);
}

std::vector<int32_t> SafetensorsFile::int32Values(const std::string& name) const {
    const Entry& e = entry(name);
    if (e.dtype != "I32") throw malformedTables("tensor '" + name + "': expected I32, got " + e.dtype);
    const int64_t count = e.end - e.begin;
    if (count % 4 != 0) throw malformedTables("tensor '" + name + "': " + std::to_string(count) + " bytes not 4-aligned");
    std::vector<int32_t> out(static_cast<std::size_t>(count / 4));
    if (count) std::memcpy(out.data(), data_.data() + dataStart_ + e.begin, static_cast<std::size_t>(count));
    return out;
}

ChatterboxTables::Table SafetensorsFile::table(const std::string& name) const {
    std::vector<int64_t> shape = entry(name).shape;
    std::size_t first = 0;
    while (first < shape.size() && shape[first] == 1) ++first;
    shape.erase(shape.begin(), shape.begin() + static_cast<std::ptrdiff_t>(first));
    const int64_t cols = shape.empty() ? 1 : shape.back();
    int64_t rows = 1;
    const auto overflow = [&] { return malformedTables("tensor '" + name + "': shape overflow"); };
    for (std::size_t i = 0; i + 1 < shape.size(); ++i) {
        if (shape[i] != 0 && rows > std::numeric_limits<int64_t>::max() / shape[i]) throw overflow();
        rows *= shape[i];
    }
    if (cols != 0 && rows > std::numeric_limits<int64_t>::max() / cols) throw overflow();
    ChatterboxTables::Table table{rows, cols, floatValues(name)};
    if (rows * cols != static_cast<int64_t>(table.values.size()))
        throw malformedTables("tensor '" + name + "' shape/data mismatch");
    return table;
}

ChatterboxTables ChatterboxTables::load(const std::filesystem::path& tablesURL) {
    const SafetensorsFile file(tablesURL);
    ChatterboxTables tables;
    tables.textEmb = file.table("text_emb");
    tables.speechEmb = file.table("speech_emb");
    tables.textPos = file.table("text_pos_emb");
    tables.speechPos = file.table("speech_pos_emb");
    return tables;
}

ChatterboxTables::Nano ChatterboxTables::loadNano(const std::filesystem::path& tablesURL) {
    const SafetensorsFile file(tablesURL);
    Nano tables;
    tables.textEmb = file.table("text_emb");
    tables.speechEmb = file.table("speech_emb");
    return tables;
}

ChatterboxTables::Voice ChatterboxTables::loadVoice(const std::filesystem::path& voiceURL) {
    const SafetensorsFile file(voiceURL);
    Voice voice;
    voice.condEmb = file.table("t3_cond_emb");
    voice.promptFeat = file.table("prompt_feat");
    voice.promptTokens = file.int32Values("prompt_token");
    voice.embedding = file.table("embedding").values;
    return voice;
}

namespace {

void validateVoice(const ChatterboxTables::Voice& voice, int64_t width) {
    if (voice.condEmb.cols != width || voice.promptFeat.cols != 80 || voice.promptFeat.rows > 1000 ||
        voice.promptFeat.rows != 2 * static_cast<int64_t>(voice.promptTokens.size()) || voice.embedding.size() != 192)
        throw malformedTables("voice dimensions mismatch");
}

}  // namespace

void ChatterboxTables::validate(const ChatterboxTables& tables, const Voice& voice) {
    const bool tablesFit = tables.textEmb.cols == 1024 && tables.speechEmb.cols == 1024 && tables.textPos.cols == 1024 &&
                           tables.speechPos.cols == 1024 && tables.textEmb.rows >= 2454 &&
                           tables.speechEmb.rows >= 8194 && tables.textPos.rows >= 256 && tables.speechPos.rows >= 1024;
    if (!tablesFit) throw malformedTables("tables dimensions mismatch");
    validateVoice(voice, 1024);
}

void ChatterboxTables::validateNano(const Nano& tables, const Voice& voice) {
    const bool tablesFit = tables.textEmb.cols == 768 && tables.speechEmb.cols == 768 && tables.textEmb.rows >= 50276 &&
                           tables.speechEmb.rows >= 6563;
    if (!tablesFit) throw malformedTables("tables dimensions mismatch");
    validateVoice(voice, 768);
}

}  // namespace teglo
