#pragma once
// The embedding tables and default-voice conditioning of both Chatterbox engines, read from
// the safetensors files of the model repository and checked before an engine uses them. Every
// failure is `ChatterboxError::malformedAsset`, except a file that cannot be read (the file
// system's error) and a header that is not JSON (the JSON parser's error).

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace teglo {

struct ChatterboxTables {
    /// A row-major float table: row r is values[r × cols ..< (r + 1) × cols].
    struct Table {
        int64_t rows = 0;
        int64_t cols = 0;
        std::vector<float> values;
        const float* row(int64_t r) const { return values.data() + r * cols; }
        bool operator==(const Table&) const = default;
    };
    struct Voice {
        Table condEmb;
        std::vector<int32_t> promptTokens;
        Table promptFeat;
        std::vector<float> embedding;
        bool operator==(const Voice&) const = default;
    };
    /// The Nano engine's tables.
    struct Nano {
        Table textEmb;
        Table speechEmb;
    };

    Table textEmb;
    Table speechEmb;
    Table textPos;
    Table speechPos;

    /// "text_emb", "speech_emb", "text_pos_emb" and "speech_pos_emb", in that order.
    static ChatterboxTables load(const std::filesystem::path& tablesURL);
    /// "text_emb" and "speech_emb".
    static Nano loadNano(const std::filesystem::path& tablesURL);
    /// "t3_cond_emb", "prompt_feat", "prompt_token" (I32) and "embedding" (its values only).
    static Voice loadVoice(const std::filesystem::path& voiceURL);
    /// The multilingual dimension checks: "tables dimensions mismatch" before
    /// "voice dimensions mismatch".
    static void validate(const ChatterboxTables& tables, const Voice& voice);
    static void validateNano(const Nano& tables, const Voice& voice);
};

/// One safetensors file held in memory while the tables are read from it.
class SafetensorsFile {
public:
    struct Entry {
        std::string dtype;
        std::vector<int64_t> shape;
        int64_t begin = 0;  ///< relative to the data section
        int64_t end = 0;
    };

    explicit SafetensorsFile(const std::filesystem::path& url);

    const Entry& entry(const std::string& name) const;
    /// An "F32" or "F16" tensor as floats.
    std::vector<float> floatValues(const std::string& name) const;
    /// An "I32" tensor.
    std::vector<int32_t> int32Values(const std::string& name) const;
    /// The tensor as rows × cols, leading dimensions of size 1 dropped.
    ChatterboxTables::Table table(const std::string& name) const;

    int64_t dataStart() const { return dataStart_; }

private:
    std::string bytes(const Entry& entry) const;

    std::string data_;
    std::map<std::string, Entry> entries_;
    int64_t dataStart_ = 0;
};

}  // namespace teglo
