// The Kokoro engine's files on disk: a warm `ensureModels` (seven stage bundles with 2 MB
// programs, the marker at the end of each) beside seven bare mapped marker searches; the
// re-check of a complete v3 asset root of 200 MB beside a bare SHA-256 of the same bytes; a
// binary voice pack load beside a raw read of its 522,240 bytes; a JSON voice conversion beside
// a bare parse of the same text; and one encoding of 510 phoneme scalars.

#include <benchmark/benchmark.h>

#include <fstream>

#include "BenchmarkSupport.hpp"
#include "DaxelCore/Support/JSONValue.hpp"
#include "TegloAudio/ModelNames.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/Assets/ZivuvoDuzModelCacheMigration.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/Assets/ZivuvoDuzResourceDownloader.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/Assets/ZivuvoDuzVocab.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/Pipeline/ZivuvoDuzVoicePack.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/V3/ZivuvoDuzV3Assets.hpp"
#include "TegloPlatform/Crypto/IncrementalDigest.hpp"
#include "TegloPlatform/Files/FileManager.hpp"
#include "TegloPlatform/Files/MappedFile.hpp"

namespace {

namespace fs = std::filesystem;
using namespace teglo;
namespace AV3 = ZivuvoDuzV3Assets;

void writeBenchFile(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

std::string sha256Bench(std::string_view bytes) { return IncrementalDigest::hex(IncrementalDigest::Algorithm::sha256, bytes); }

const fs::path& warmModels() {
    static const fs::path models = [] {
        const auto root = daxel::bench::temporaryFolder("kokoro-assets-models");
        const auto repo = root / "kokoro-82m-coreml/ANE";
        const std::string program = std::string(2 << 20, 'x') + "[FlexibleShapeInformation =";
        for (const auto& bundle : ModelNames::ZivuvoDuz::requiredCoreMLModels()) writeBenchFile(repo / bundle / "model.mil", program);
        writeBenchFile(repo / "vocab.json", "{}");
        writeBenchFile(repo / "af_heart.bin", "");
        return root;
    }();
    return models;
}

void BM_WarmEnsureModels(benchmark::State& state) {
    AppLogger::setMinimumLevel(AppLogger::Level::warning);
    const auto& models = warmModels();
    for (auto _ : state) benchmark::DoNotOptimize(ZivuvoDuzResourceDownloader::ensureModels(ZivuvoDuzVariant::english, models));
}
BENCHMARK(BM_WarmEnsureModels)->Unit(benchmark::kMicrosecond)->MinTime(2);

void BM_SevenBareMarkerSearches(benchmark::State& state) {
    const auto repo = warmModels() / "kokoro-82m-coreml/ANE";
    for (auto _ : state)
        for (const auto& bundle : ModelNames::ZivuvoDuz::requiredCoreMLModels()) {
            const MappedFile mil(repo / bundle / "model.mil");
            benchmark::DoNotOptimize(mil.bytes().find(ZivuvoDuzModelCompatibility::flexibleShapeMarker));
        }
}
BENCHMARK(BM_SevenBareMarkerSearches)->Unit(benchmark::kMicrosecond)->MinTime(2);

/// A complete English v3 root of about 200 MB, its pins installed; the bytes of every checked file.
struct V3RootBench {
    fs::path models;
    std::vector<fs::path> files;
};

const V3RootBench& v3Root() {
    static const V3RootBench root = [] {
        V3RootBench out;
        out.models = daxel::bench::temporaryFolder("kokoro-assets-v3");
        ZivuvoDuzV3Pins pins{std::string(40, 'a'), std::string(40, 'b'), "", "", "", ""};
        ZivuvoDuzV3Pins::install(pins);
        const auto asset = AV3::cacheDirectory(ZivuvoDuzVariant::english, out.models);
        const auto add = [&](const fs::path& file, const std::string& bytes) {
            writeBenchFile(file, bytes);
            out.files.push_back(file);
        };
        daxel::JSONValue::Array files;
        const std::vector<std::pair<std::string, size_t>> v3Files{
            {"fast/native-source.json", 1000},
            {"fast/KokoroAlbert_32.mlpackage/Manifest.json", 1000},
            {"fast/KokoroAlbert_64.mlpackage/Manifest.json", 1000},
            {"fast/KokoroSourceGenerator.mlpackage/Manifest.json", 1000},
            {"decoder/KokoroDecoderPre_120.mlpackage/Manifest.json", 1000},
            {"decoder/KokoroDecoderPre_200.mlpackage/Manifest.json", 1000},
            {"fast/KokoroAlbert_32.mlpackage/Data/weight.bin", 50u << 20},
            {"decoder/KokoroDecoderPre_200.mlpackage/Data/weight.bin", 50u << 20},
        };
        for (const auto& [path, size] : v3Files) {
            std::string bytes(size, static_cast<char>('a' + path.size() % 26));
            add(asset / path, bytes);
            files.push_back(daxel::JSONValue::object({{"path", path}, {"bytes", static_cast<int64_t>(size)}, {"sha256", sha256Bench(bytes)}}));
        }
        std::string vocab = "{}" + std::string(AV3::englishVocabBytes - 2, ' ');
        add(asset / "vocab.json", vocab);
        files.push_back(daxel::JSONValue::object({{"path", "vocab.json"}, {"bytes", AV3::englishVocabBytes}, {"sha256", sha256Bench(vocab)}}));
        pins.englishVocabSha256 = sha256Bench(vocab);
        daxel::JSONValue::Array index, models;
        for (const auto& model : AV3::originalBaseModels()) {
            models.emplace_back(model);
            const auto prefix = AV3::packagePrefix(model, "ANE");
            const std::vector<std::string> names = prefix.ends_with(".mlmodelc/")
                ? std::vector<std::string>{"coremldata.bin", "model.mil", "weights/weight.bin"}
                : std::vector<std::string>{"Manifest.json", "Data/vud.apple.CoreML/model.mlmodel", "Data/vud.apple.CoreML/weights/weight.bin"};
            for (const auto& name : names) {
                const size_t size = name.ends_with("weight.bin") ? (100u << 20) / 7 : 4096;
                std::string bytes(size, 'w');
                add(asset / "base" / (prefix.substr(4) + name), bytes);
                index.push_back(daxel::encodeToJSON(AV3::TreeFile{"file", prefix + name, static_cast<int64_t>(size), std::nullopt,
                                                                  AV3::TreeFile::LFS{sha256Bench(bytes)}}));
            }
        }
        writeBenchFile(asset / "base-index-v3.json", daxel::JSONValue(index).compact());
        std::vector<float> voice(130560, 0.5f);
        writeBenchFile(asset / "voices/af_heart.bin", std::string(reinterpret_cast<const char*>(voice.data()), 522240));
        out.files.push_back(asset / "voices/af_heart.bin");
        const std::string manifest = daxel::JSONValue::object(
            {{"schema_version", 1}, {"language", "en"},
             {"base", daxel::JSONValue::object({{"repo_id", AV3::repositoryId}, {"revision", pins.baseRevision}, {"directory", "ANE"},
                                                {"models", daxel::JSONValue(models)}})},
             {"files", daxel::JSONValue(files)}}).compact();
        writeBenchFile(asset / "manifest.json", manifest);
        out.files.push_back(asset / "manifest.json");
        pins.englishManifestSha256 = sha256Bench(manifest);
        ZivuvoDuzV3Pins::install(pins);
        return out;
    }();
    return root;
}

void BM_V3RootRecheck(benchmark::State& state) {
    AppLogger::setMinimumLevel(AppLogger::Level::warning);
    const auto& root = v3Root();
    int64_t bytes = 0;
    for (const auto& f : root.files) bytes += static_cast<int64_t>(fs::file_size(f));
    for (auto _ : state) benchmark::DoNotOptimize(AV3::ensure(ZivuvoDuzVariant::english, root.models));
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_V3RootRecheck)->Unit(benchmark::kMillisecond)->MinTime(3);

void BM_V3BareSha256SameBytes(benchmark::State& state) {
    const auto& root = v3Root();
    int64_t bytes = 0;
    for (const auto& f : root.files) bytes += static_cast<int64_t>(fs::file_size(f));
    for (auto _ : state)
        for (const auto& f : root.files) {
            const MappedFile mapped(f);
            benchmark::DoNotOptimize(sha256Bench(mapped.bytes()));
        }
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_V3BareSha256SameBytes)->Unit(benchmark::kMillisecond)->MinTime(3);

const fs::path& voiceFile() {
    static const fs::path file = [] {
        const auto folder = daxel::bench::temporaryFolder("kokoro-assets-voice");
        std::vector<float> values(130560);
        for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<float>(i) * 1e-4f;
        writeBenchFile(folder / "af_heart.bin", ZivuvoDuzVoicePack(values).binaryData());
        return folder / "af_heart.bin";
    }();
    return file;
}

void BM_VoicePackLoad(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(ZivuvoDuzVoicePack::load(voiceFile()));
}
BENCHMARK(BM_VoicePackLoad)->Unit(benchmark::kMicrosecond)->MinTime(2);

void BM_VoicePackRawRead(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(FileManager::contents(voiceFile()));
}
BENCHMARK(BM_VoicePackRawRead)->Unit(benchmark::kMicrosecond)->MinTime(2);

const std::string& jsonVoice() {
    static const std::string json = [] {
        daxel::JSONValue::Object rows;
        for (int k = 1; k <= 510; ++k) {
            daxel::JSONValue::Array row;
            for (int c = 0; c < 256; ++c) row.emplace_back(static_cast<double>(k * 256 + c) * 1.2345e-4 - 3.0);
            rows.emplace(std::to_string(k), daxel::JSONValue(std::move(row)));
        }
        return daxel::JSONValue(std::move(rows)).compact();
    }();
    return json;
}

void BM_VoicePackFromJSON(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(ZivuvoDuzVoicePack::loadFromJSON(jsonVoice()).binaryData());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(jsonVoice().size()));
}
BENCHMARK(BM_VoicePackFromJSON)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_BareJSONParseSameText(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(daxel::JSONValue::parse(jsonVoice()));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(jsonVoice().size()));
}
BENCHMARK(BM_BareJSONParseSameText)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_Encode510Scalars(benchmark::State& state) {
    const char* symbols[] = {"a", "b", "ə", "ɪ", "ˈ", "k", "æ", "t", "ʃ", " "};
    ZivuvoDuzVocab::Map map;
    for (int i = 0; i < 10; ++i) map.emplace(symbols[i], i + 1);
    const ZivuvoDuzVocab vocab(map);
    std::string phonemes;
    for (int i = 0; i < 510; ++i) phonemes += symbols[(i * 7) % 10];
    for (auto _ : state) benchmark::DoNotOptimize(vocab.encode(phonemes));
    state.SetItemsProcessed(state.iterations() * 510);
}
BENCHMARK(BM_Encode510Scalars)->Unit(benchmark::kMicrosecond)->MinTime(2);

}  // namespace

BENCHMARK_MAIN();
