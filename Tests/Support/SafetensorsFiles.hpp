#pragma once
// Writes small safetensors files for tests: the 8-byte header length, the JSON header and the
// data section, tensors laid out one after another in the order given.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "TegloPlatform/Accelerate/Float16.hpp"

namespace teglo::testing {

struct SafetensorsEntry {
    std::string name;
    std::string dtype;
    std::vector<int64_t> shape;
    std::string bytes;
};

inline std::string safetensorsWithHeader(const std::string& header, const std::string& data) {
    std::string file;
    uint64_t length = header.size();
    for (int k = 0; k < 8; ++k) file.push_back(static_cast<char>((length >> (8 * k)) & 0xFF));
    return file + header + data;
}

inline std::string safetensorsFile(const std::vector<SafetensorsEntry>& entries) {
    std::string header = "{\"__metadata__\":{\"format\":\"pt\"}";
    std::string data;
    for (const auto& entry : entries) {
        header += ",\"" + entry.name + "\":{\"dtype\":\"" + entry.dtype + "\",\"shape\":[";
        for (std::size_t i = 0; i < entry.shape.size(); ++i) header += (i ? "," : "") + std::to_string(entry.shape[i]);
        header += "],\"data_offsets\":[" + std::to_string(data.size()) + "," +
                  std::to_string(data.size() + entry.bytes.size()) + "]}";
        data += entry.bytes;
    }
    return safetensorsWithHeader(header + "}", data);
}

template <class T>
std::string bytesOf(const std::vector<T>& values) {
    std::string out(values.size() * sizeof(T), '\0');
    if (!values.empty()) std::memcpy(out.data(), values.data(), out.size());
    return out;
}

/// The values as the little-endian half floats of an "F16" tensor.
inline std::string halfBytes(const std::vector<float>& values) {
    std::vector<uint16_t> halves(values.size());
    vector::convertToHalf(values.data(), halves.data(), values.size());
    return bytesOf(halves);
}

/// A built-in voice: per layer a cache of [2, 1, S, 16, 64] floats (layer n filled with n + 0.5)
/// and an I64 offset of 100 + n.
inline std::vector<SafetensorsEntry> pocketVoiceEntries(int layers, int64_t positions) {
    std::vector<SafetensorsEntry> entries;
    for (int n = 0; n < layers; ++n) {
        const std::string prefix = "transformer.layers." + std::to_string(n) + ".self_attn/";
        std::vector<float> cache(static_cast<std::size_t>(2 * positions * 16 * 64), static_cast<float>(n) + 0.5f);
        entries.push_back({prefix + "cache", "F32", {2, 1, positions, 16, 64}, bytesOf(cache)});
        entries.push_back({prefix + "offset", "I64", {1}, bytesOf(std::vector<int64_t>{100 + n})});
    }
    return entries;
}

}  // namespace teglo::testing
