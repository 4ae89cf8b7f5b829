#pragma once
// What the TorchScript tests share around the demo program: 16 kHz buffers, float WAV files and
// running streaming-asr-demo with its standard error in a file.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "TegloPlatform/Audio/AudioFormat.hpp"

namespace teglo::testing {

inline PCMBuffer bufferOf(std::span<const float> samples) {
    auto buffer = PCMBuffer::make(AudioFormat::standard(16000, 1), uint32_t(std::max<size_t>(samples.size(), 1)));
    std::copy(samples.begin(), samples.end(), buffer->floatChannelData(0));
    buffer->setFrameLength(uint32_t(samples.size()));
    return std::move(*buffer);
}

/// Runs the demo with `arguments`, its standard error going to `errors`; gives its standard output.
inline std::string runDemo(const std::string& arguments, const std::filesystem::path& errors) {
    const std::string command = std::string(STREAMING_ASR_DEMO) + " " + arguments + " 2>'" + errors.string() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return "";
    std::string out;
    char block[4096];
    while (size_t n = std::fread(block, 1, sizeof block, pipe)) out.append(block, n);
    EXPECT_EQ(::pclose(pipe), 0) << command;
    return out;
}

inline std::string fileText(const std::filesystem::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// A mono 16 kHz WAV file of 32-bit float samples.
inline void writeFloatWav(const std::filesystem::path& file, const std::vector<float>& samples) {
    std::ofstream out(file, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const auto bytes = static_cast<uint32_t>(samples.size() * 4);
    out.write("RIFF", 4);
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(3);  // IEEE float
    u16(1);
    u32(16000);
    u32(16000 * 4);
    u16(4);
    u16(32);
    out.write("data", 4);
    u32(bytes);
    out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(bytes));
}

}  // namespace teglo::testing
