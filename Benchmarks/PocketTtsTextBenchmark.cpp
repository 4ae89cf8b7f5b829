// The streaming latent engine's text and voice files: SentencePiece encoding of 1 KB of text on a
// 4001-piece vocabulary beside a plain scan of the same bytes; chunking of a 10 KB text; and a
// built-in voice of 6 layers and 125 positions read from its safetensors file beside a raw read
// of the same bytes.

#include <benchmark/benchmark.h>

#include <fstream>

#include "BenchmarkSupport.hpp"
#include "Support/SafetensorsFiles.hpp"
#include "Support/SentencePieceModels.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/TTS/PocketTTS/Assets/PocketTtsConstantsLoader.hpp"
#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsTextChunking.hpp"
#include "TegloPlatform/Files/FileManager.hpp"

namespace {

using namespace teglo;

/// 4001 pieces: the word mark, the letters, every two- and three-letter piece of a small
/// alphabet and the 256 byte pieces.
const SentencePieceTokenizer& vocabulary() {
    static const SentencePieceTokenizer tokenizer = [] {
        std::vector<std::pair<std::string, float>> pieces = {{"\u2581", -2.0f}};
        const std::string letters = "abcdefghijklmnopqrstuvwxyz";
        for (char a : letters) pieces.push_back({std::string(1, a), -5.0f});
        for (char a : letters)
            for (char b : letters) pieces.push_back({std::string{a, b}, -6.0f});
        for (char a : letters)
            for (char b : letters)
                for (char c : std::string("aeiounst"))
                    if (pieces.size() < 4001 - 256) pieces.push_back({"\u2581" + std::string{a, b, c}, -7.0f});
        return SentencePieceTokenizer(testing::sentencePieceModel(pieces, true));
    }();
    return tokenizer;
}

std::string prose(std::size_t bytes) {
    const std::string sentence = "The quick brown fox, who was tired, jumps over the lazy dog near St. Mary's church. ";
    std::string text;
    while (text.size() < bytes) text += sentence;
    text.resize(bytes);
    return text;
}

void BM_SentencePieceEncodeKB(benchmark::State& state) {
    const auto& tokenizer = vocabulary();
    const std::string text = prose(1024);
    for (auto _ : state) benchmark::DoNotOptimize(tokenizer.encode(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_SentencePieceEncodeKB);

void BM_PlainByteScanKB(benchmark::State& state) {
    const std::string text = prose(1024);
    for (auto _ : state) {
        std::size_t spaces = 0;
        for (char c : text) spaces += c == ' ';
        benchmark::DoNotOptimize(spaces);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PlainByteScanKB);

void BM_ChunkTenKB(benchmark::State& state) {
    AppLogger::setMinimumLevel(AppLogger::Level::error);
    const auto& tokenizer = vocabulary();
    const std::string text = prose(10 * 1024);
    const int64_t budget = PocketTtsSynthesizer::effectiveMaxTokensPerChunk(512, 126);
    for (auto _ : state)
        benchmark::DoNotOptimize(PocketTtsSynthesizer::chunkTextWithMetadata(
            text, tokenizer, budget, std::min<int64_t>(budget, 50), 126, PocketTtsLanguage::english));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ChunkTenKB)->Unit(benchmark::kMillisecond);

const std::filesystem::path& voiceRoot() {
    static const std::filesystem::path root = [] {
        const auto root = daxel::bench::temporaryFolder("pocket-voice") / "english";
        std::filesystem::create_directories(root / "constants_bin");
        std::ofstream(root / "constants_bin" / "alba.safetensors", std::ios::binary)
            << testing::safetensorsFile(testing::pocketVoiceEntries(6, 125));
        return root;
    }();
    return root;
}

void BM_BuiltInVoiceRead(benchmark::State& state) {
    AppLogger::setMinimumLevel(AppLogger::Level::error);
    const auto& root = voiceRoot();
    for (auto _ : state) benchmark::DoNotOptimize(PocketTtsConstantsLoader::loadVoice("alba", root));
}
BENCHMARK(BM_BuiltInVoiceRead)->Unit(benchmark::kMillisecond);

void BM_RawVoiceFileRead(benchmark::State& state) {
    const auto file = voiceRoot() / "constants_bin" / "alba.safetensors";
    for (auto _ : state) benchmark::DoNotOptimize(FileManager::contents(file));
}
BENCHMARK(BM_RawVoiceFileRead)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
