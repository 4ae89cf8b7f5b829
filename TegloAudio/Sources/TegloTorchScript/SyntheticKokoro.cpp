#include "TegloTorchScript/SyntheticKokoro.hpp"

#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "TegloPlatform/Crypto/IncrementalDigest.hpp"
#include "TegloPlatform/ModelRuntime/ModelBundle.hpp"
#include "TegloTorchScript/TorchScriptBackend.hpp"

namespace teglo::SyntheticKokoro {

namespace fs = std::filesystem;
using T = MLMultiArrayDataType;

namespace {

constexpr int64_t any = -1;
constexpr int64_t width = 8;  // channels of "d", "t_en", "asr" and "en"
constexpr double pi = 3.14159265358979323846;

MLFeatureDescription feature(std::string name, std::vector<int64_t> shape, T type) {
    return MLFeatureDescription{std::move(name), MLFeatureType::multiArray, MLMultiArrayConstraint(std::move(shape), type)};
}

using Parameters = std::vector<std::pair<std::string, std::shared_ptr<MLMultiArray>>>;

std::shared_ptr<MLMultiArray> floats(const std::vector<float>& values, std::vector<int64_t> shape) {
    auto array = MLMultiArray::make(std::move(shape), T::float32);
    std::memcpy(array->dataPointer(), values.data(), values.size() * sizeof(float));
    return array;
}

std::shared_ptr<MLMultiArray> scalar(float value) { return floats({value}, {1}); }

void writeFile(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("Cannot write " + path.string());
}

}  // namespace

void writeModel(const fs::path& folder, const std::string& name, std::vector<MLFeatureDescription> inputs,
                std::vector<MLFeatureDescription> outputs, const std::string& source, const Parameters& parameters) {
    fs::remove_all(folder);
    ModelBundle::write(folder, {std::string(ModelBundle::torchScriptBackend), name,
                                MLModelDescription(std::move(inputs), std::move(outputs))});
    try {
        TorchScript::writeModule(folder / std::string(ModelBundle::torchScriptFileName), source, parameters);
    } catch (const std::runtime_error& e) {
        throw std::runtime_error(name + ": " + e.what());
    }
    if (folder.extension() == ".mlpackage") {
        writeFile(folder / "Manifest.json", "{\"fileFormatVersion\":\"1.0.0\",\"itemInfoEntries\":{}}\n");
        writeFile(folder / "Data/vud.apple.CoreML/model.mlmodel", "synthetic " + name + "\n");
        writeFile(folder / "Data/vud.apple.CoreML/weights/weight.bin", std::string(64, '\0'));
    } else {
        writeFile(folder / "model.mil", "program(1.0) synthetic " + name + "\n");
        writeFile(folder / "weights/weight.bin", std::string(64, '\0'));
    }
}

namespace {

// MARK: - Stage sources

const char* const albertSource = R"(
def forward(self, input_ids: Tensor, attention_mask: Tensor):
    x = (input_ids.float() * attention_mask.float()).unsqueeze(-1)
    return {"bert_dur": x.expand(-1, -1, 768).contiguous()}
)";

const char* const postAlbertSource = R"(
def forward(self, bert_dur: Tensor, input_ids: Tensor, attention_mask: Tensor, style_s: Tensor, speed: Tensor):
    ids = input_ids.reshape(-1).long()
    n = ids.size(0)
    duration = self.durations.index_select(0, ids) / speed.float().reshape(-1)[0]
    values = ids.float()
    d = values.view(1, n, 1).expand(1, n, 8).contiguous()
    t_en = values.view(1, 1, n).expand(1, 8, n).contiguous()
    return {"duration": duration.view(1, n), "d": d, "t_en": t_en}
)";

const char* const alignmentSource = R"(
def forward(self, pred_dur: Tensor, d: Tensor, t_en: Tensor):
    reps = pred_dur.reshape(-1).long()
    en = torch.repeat_interleave(t_en.float(), reps, dim=2)
    asr = torch.repeat_interleave(d.float().transpose(1, 2), reps, dim=2)
    return {"asr": asr, "en": en}
)";

std::string prosodySource(int extra) {
    return R"(
def forward(self, en: Tensor, style_s: Tensor):
    frames = en.size(2) * 2 + )" + std::to_string(extra) + R"(
    span = frames - 1
    if span < 1:
        span = 1
    position = torch.arange(frames).float() / float(span)
    f0 = self.f0_start + (self.f0_end - self.f0_start) * position
    return {"F0": f0.view(1, frames), "N": torch.zeros([1, frames])}
)";
}

const char* const noiseSource = R"(
def forward(self, F0_curve: Tensor, style_timbre: Tensor):
    f = F0_curve.reshape(-1).double().repeat_interleave(300)
    phase = torch.cumsum(f * (2.0 * 3.141592653589793 / 24000.0), 0)
    sine = torch.sin(phase).float() * 0.25
    return {"x_source_0": sine.view(1, 1, -1), "x_source_1": (sine * 0.0).view(1, 1, -1)}
)";

const char* const vocoderSource = R"(
def forward(self, asr: Tensor, F0_curve: Tensor, N_pred: Tensor, x_source_0: Tensor, x_source_1: Tensor, style_timbre: Tensor):
    return {"x_pre": (x_source_0.float() + x_source_1.float()).reshape(1, 1, -1)}
)";

std::string tailSource(int trim) {
    return R"(
def forward(self, x_pre: Tensor):
    x = x_pre.reshape(-1)
    x = x[: x.size(0) - )" + std::to_string(trim) + R"(]
    return {"audio": x.view(1, -1)}
)";
}

const char* const decoderSource = R"(
def forward(self, asr: Tensor, F0_curve: Tensor, N_pred: Tensor, style_timbre: Tensor, mask: Tensor):
    m = mask.float().reshape(1, -1).repeat_interleave(2, dim=1)
    return {"features": torch.stack([F0_curve.float() * m, N_pred.float() * m], 1)}
)";

// The inverse of the 20-tap transform, frame by frame, overlap-added and divided by how many
// frames cover each sample; the edge padding of 10 samples is dropped.
const char* const rebuildBody = R"(
    h = har[0].float()
    magnitude = h[0:11]
    phase = h[11:22]
    frames = torch.mm(self.inverse_real, magnitude * torch.cos(phase)) + torch.mm(self.inverse_imag, magnitude * torch.sin(phase))
    e = frames.size(1)
    total = 5 * (e - 1) + 20
    sums = torch.zeros([total])
    cover = torch.zeros([total])
    starts = torch.arange(e) * 5
    ones = torch.ones([e])
    for j in range(20):
        sums.index_add_(0, starts + j, frames[j])
        cover.index_add_(0, starts + j, ones)
    n = 5 * (e - 1)
    audio = (sums / cover)[10:10 + n]
    audio = audio[: n - TRIM]
)";

std::string generatorSource(const Options& options) {
    std::string signature;
    switch (options.generatorInputs) {
        case GeneratorInputs::features:
            signature = "features: Tensor, har: Tensor, style_timbre: Tensor";
            break;
        case GeneratorInputs::referenceStyle:
            signature = "x_pre: Tensor, har: Tensor, ref_s: Tensor, mask: Tensor, mask_x10: Tensor, mask_x60: Tensor";
            break;
        case GeneratorInputs::referenceStyleWeightsLast:
        case GeneratorInputs::referenceStyleWeightsMiddle:
            signature = "x_pre: Tensor, har: Tensor, ref_s: Tensor, mask: Tensor, mask_x10: Tensor, mask_x60: Tensor, "
                        "weights_x10: Tensor, weights_x60: Tensor";
            break;
    }
    const std::string shaped = options.generatorOutput == "x_pre" ? "audio.view(1, 1, -1)" : "audio.view(1, -1)";
    std::string body = rebuildBody;
    body.replace(body.find("TRIM"), 4, std::to_string(options.audioTrim));
    return "\ndef forward(self, " + signature + "):" + body + "    return {\"" + options.generatorOutput +
           "\": " + shaped + "}\n";
}

std::vector<MLFeatureDescription> generatorInputs(const Options& options) {
    if (options.generatorInputs == GeneratorInputs::features)
        return {feature("features", {1, 2, any}, T::float16), feature("har", {1, 22, any}, T::float32),
                feature("style_timbre", {1, 128}, T::float16)};
    std::vector<MLFeatureDescription> inputs{
        feature("x_pre", {1, 2, any}, T::float16),    feature("har", {1, 22, any}, T::float32),
        feature("ref_s", {1, 256}, T::float32),       feature("mask", {1, 1, any}, T::float32),
        feature("mask_x10", {1, 1, any}, T::float32), feature("mask_x60", {1, 1, any}, T::float32)};
    if (options.generatorInputs == GeneratorInputs::referenceStyleWeightsLast) {
        inputs.push_back(feature("weights_x10", {1, 1, any}, T::float16));
        inputs.push_back(feature("weights_x60", {1, 1, any}, T::float16));
    } else if (options.generatorInputs == GeneratorInputs::referenceStyleWeightsMiddle) {
        inputs.push_back(feature("weights_x10", {1, any, 1}, T::float16));
        inputs.push_back(feature("weights_x60", {1, any, 1}, T::float16));
    }
    return inputs;
}

std::vector<float> inverseBasis(bool imaginary) {
    std::vector<float> out(20 * 11);
    for (int j = 0; j < 20; ++j)
        for (int k = 0; k < 11; ++k) {
            const double share = (k == 0 || k == 10) ? 1.0 : 2.0;
            const double angle = 2.0 * pi * k * j / 20.0;
            out[static_cast<std::size_t>(j * 11 + k)] =
                static_cast<float>(imaginary ? -share * std::sin(angle) / 20.0 : share * std::cos(angle) / 20.0);
        }
    return out;
}

std::vector<float> durationTable(const Options& options) {
    std::vector<float> table(178, options.framesPerToken);
    for (const auto& [id, value] : options.durationOfToken)
        if (id >= 0 && id < 178) table[static_cast<std::size_t>(id)] = value;
    return table;
}

// The models both versions share, as the chain names them; `extension` is the folder's.
void writeGeneralStages(const fs::path& folder, const Options& options, const std::map<std::string, std::string>& extension) {
    const auto at = [&](const std::string& name) {
        const auto found = extension.find(name);
        return folder / (name + (found == extension.end() ? ".mlmodelc" : found->second));
    };
    writeModel(at("KokoroAlbert"), "KokoroAlbert",
               {feature("input_ids", {1, any}, T::int32), feature("attention_mask", {1, any}, T::int32)},
               {feature("bert_dur", {1, any, 768}, T::float16)}, albertSource, {});
    writeModel(at("KokoroPostAlbert"), "KokoroPostAlbert",
               {feature("bert_dur", {1, any, 768}, T::float16), feature("input_ids", {1, any}, T::int32),
                feature("attention_mask", {1, any}, T::int32), feature("style_s", {1, 128}, T::float16),
                feature("speed", {1}, T::float16)},
               {feature("duration", {1, any}, T::float32), feature("d", {1, any, width}, T::float16),
                feature("t_en", {1, width, any}, T::float16)},
               postAlbertSource, {{"durations", floats(durationTable(options), {178})}});
    writeModel(at("KokoroAlignment"), "KokoroAlignment",
               {feature("pred_dur", {1, any}, T::int32), feature("d", {1, any, width}, T::float16),
                feature("t_en", {1, width, any}, T::float16)},
               {feature("asr", {1, width, any}, T::float16), feature("en", {1, width, any}, T::float16)}, alignmentSource, {});
    writeModel(at("KokoroProsody_v2"), "KokoroProsody_v2",
               {feature("en", {1, width, any}, T::float16), feature("style_s", {1, 128}, T::float16)},
               {feature("F0", {1, any}, T::float16), feature("N", {1, any}, T::float16)}, prosodySource(options.f0Extra),
               {{"f0_start", scalar(options.f0StartHz)}, {"f0_end", scalar(options.f0EndHz)}});
    writeModel(at("KokoroNoise_v2"), "KokoroNoise_v2",
               {feature("F0_curve", {1, any}, T::float32), feature("style_timbre", {1, 128}, T::float32)},
               {feature("x_source_0", {1, 1, any}, T::float16), feature("x_source_1", {1, 1, any}, T::float16)},
               noiseSource, {});
    writeModel(at("KokoroVocoder"), "KokoroVocoder",
               {feature("asr", {1, width, any}, T::float16), feature("F0_curve", {1, any}, T::float16),
                feature("N_pred", {1, any}, T::float16), feature("x_source_0", {1, 1, any}, T::float16),
                feature("x_source_1", {1, 1, any}, T::float16), feature("style_timbre", {1, 128}, T::float16)},
               {feature("x_pre", {1, 1, any}, T::float16)}, vocoderSource, {});
    writeModel(at("KokoroTail_v2"), "KokoroTail_v2", {feature("x_pre", {1, 1, any}, T::float32)},
               {feature("audio", {1, any}, T::float32)}, tailSource(options.audioTrim), {});
}

std::string sha256(std::string_view bytes) { return IncrementalDigest::hex(IncrementalDigest::Algorithm::sha256, bytes); }

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string jsonTextX5(const std::string& text) { return "\"" + text + "\""; }

std::vector<fs::path> filesBelow(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), folder));
    std::sort(files.begin(), files.end());
    return files;
}

std::string defaultVoice(const std::string& language) {
    return language == "zh" ? "zf_001" : language == "ja" ? "jf_alpha" : "af_heart";
}

}  // namespace

std::vector<std::string> vocabularyCharacters() {
    static const std::vector<std::string> characters = [] {
        std::vector<std::string> out;
        for (char c = 'a'; c <= 'z'; ++c) out.emplace_back(1, c);
        for (char c = 'A'; c <= 'Z'; ++c) out.emplace_back(1, c);
        for (const char* p : {" ", ",", ".", "!", "?", ";", ":", "'", "-", "\"", "(", ")", "…", "—"}) out.emplace_back(p);
        for (const char* p : {"ə", "ɪ", "ʊ", "ɛ", "æ", "ɑ", "ɔ", "ʌ", "ɜ", "ɹ", "ɾ", "θ", "ð", "ʃ", "ʒ", "ŋ", "ˈ", "ˌ", "ː",
                              "ʤ", "ʧ", "ɡ", "ɐ", "ᵊ", "ɚ", "ɝ", "ʔ", "ɒ", "ʎ", "ɲ", "ɣ", "β", "ɟ", "ç", "ʝ", "œ", "ø",
                              "ɥ", "ʁ", "ɨ", "ʉ", "ɯ", "ɵ", "ɤ", "ʏ", "ɕ", "ʑ", "ɭ", "ɳ", "ʂ", "ʐ", "↓", "→", "↗", "↘",
                              "ᵻ"})
            out.emplace_back(p);
        return out;
    }();
    return characters;
}

std::string vocabularyJSON() {
    std::string json = "{";
    const auto& characters = vocabularyCharacters();
    for (std::size_t i = 0; i < characters.size(); ++i) {
        std::string key = characters[i] == "\"" ? "\\\"" : characters[i];
        json += (i ? "," : "") + jsonTextX5(key) + ":" + std::to_string(i + 1);
    }
    if (json.size() + 2 > 1416) throw std::logic_error("synthetic vocabulary is longer than 1416 bytes");
    json += std::string(1416 - 2 - json.size(), ' ');
    json += "}\n";
    return json;
}

std::string voicePackBytes(unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-0.5f, 0.5f);
    std::vector<float> rows(510 * 256);
    for (float& v : rows) v = value(random);
    return std::string(reinterpret_cast<const char*>(rows.data()), rows.size() * sizeof(float));
}

std::vector<float> linearWeights() { return {1.0f, 0.05f, 0.02f, 0.01f, 0.005f, 0.0f, 0.0f, 0.0f, 0.0f}; }
float linearBias() { return 0.0f; }

std::vector<float> realBasis() {
    std::vector<float> out(11 * 20);
    for (int k = 0; k < 11; ++k)
        for (int j = 0; j < 20; ++j) out[static_cast<std::size_t>(k * 20 + j)] = static_cast<float>(std::cos(2.0 * pi * k * j / 20.0));
    return out;
}

std::vector<float> imagBasis() {
    std::vector<float> out(11 * 20);
    for (int k = 0; k < 11; ++k)
        for (int j = 0; j < 20; ++j) out[static_cast<std::size_t>(k * 20 + j)] = static_cast<float>(-std::sin(2.0 * pi * k * j / 20.0));
    return out;
}

std::string nativeSourceJSON() {
    const auto list = [](const std::vector<float>& values) {
        std::ostringstream out;
        out.precision(9);
        out << "[";
        for (std::size_t i = 0; i < values.size(); ++i) out << (i ? "," : "") << values[i];
        out << "]";
        return out.str();
    };
    std::ostringstream bias;
    bias.precision(9);
    bias << linearBias();
    return "{\"linear_weights\":" + list(linearWeights()) + ",\"linear_bias\":" + bias.str() +
           ",\"real_basis\":" + list(realBasis()) + ",\"imag_basis\":" + list(imagBasis()) + "}\n";
}

void writeLegacyRepository(const fs::path& repository, const Options& options, const std::vector<std::string>& voices,
                           bool voicesSubdirectory) {
    fs::create_directories(repository);
    writeGeneralStages(repository, options, {});
    writeFile(repository / "vocab.json", vocabularyJSON());
    unsigned seed = 1;
    for (const auto& voice : voices)
        writeFile(voicesSubdirectory ? repository / "voices" / (voice + ".bin") : repository / (voice + ".bin"),
                  voicePackBytes(seed++));
}

void writeV3Folders(const fs::path& root, const Options& options, const std::string& baseDirectory) {
    // Compiled folders an earlier set left beside its packages would be loaded in their place.
    for (const char* folder : {"base", "fast", "decoder"}) fs::remove_all(root / folder);
    // As the hosted set: Prosody and Tail compiled, Noise compiled in the Mandarin set.
    std::map<std::string, std::string> extension{{"KokoroAlbert", ".mlpackage"}, {"KokoroPostAlbert", ".mlpackage"},
                                                 {"KokoroAlignment", ".mlpackage"}, {"KokoroVocoder", ".mlpackage"}};
    if (baseDirectory != "ANE-zh") extension["KokoroNoise_v2"] = ".mlpackage";
    writeGeneralStages(root / "base", options, extension);

    const fs::path fast = root / "fast";
    for (int64_t a : options.albertBuckets) {
        const std::string name = "KokoroAlbert_" + std::to_string(a);
        writeModel(fast / (name + ".mlpackage"), name,
                   {feature("input_ids", {1, a}, T::int32), feature("attention_mask", {1, a}, T::int32)},
                   {feature("bert_dur", {1, a, 768}, T::float16)}, albertSource, {});
    }
    const auto outputShape = options.generatorOutput == "x_pre" ? std::vector<int64_t>{1, 1, any} : std::vector<int64_t>{1, any};
    writeModel(fast / "KokoroSourceGenerator.mlpackage", "KokoroSourceGenerator", generatorInputs(options),
               {feature(options.generatorOutput, outputShape, T::float32)}, generatorSource(options),
               {{"inverse_real", floats(inverseBasis(false), {20, 11})},
                {"inverse_imag", floats(inverseBasis(true), {20, 11})}});
    writeFile(fast / "native-source.json", nativeSourceJSON());

    for (int64_t d : options.decoderBuckets) {
        const std::string name = "KokoroDecoderPre_" + std::to_string(d);
        writeModel(root / "decoder" / (name + ".mlpackage"), name,
                   {feature("asr", {1, width, d}, T::float16), feature("F0_curve", {1, 2 * d}, T::float16),
                    feature("N_pred", {1, 2 * d}, T::float16), feature("style_timbre", {1, 128}, T::float16),
                    feature("mask", {1, 1, d}, T::float16)},
                   {feature("features", {1, 2, 2 * d}, T::float16)}, decoderSource, {});
    }
}

V3Pins writeV3AssetRoot(const fs::path& modelsRoot, const std::string& language, const Options& options,
                        const std::vector<std::string>& voices) {
    V3Pins pins{"synthetic-assets", "synthetic-base", "", "", "", ""};
    const std::string baseDirectory = language == "zh" ? "ANE-zh" : "ANE";
    const fs::path root = modelsRoot / "kokoro-82m-coreml/ANE-v3" / pins.assetRevision / language;
    fs::remove_all(root);
    writeV3Folders(root, options, baseDirectory);
    const std::string vocabulary = vocabularyJSON();
    writeFile(root / "vocab.json", vocabulary);
    pins.englishVocabSha256 = sha256(vocabulary);
    std::vector<std::string> voiceNames = voices;
    if (std::find(voiceNames.begin(), voiceNames.end(), defaultVoice(language)) == voiceNames.end())
        voiceNames.insert(voiceNames.begin(), defaultVoice(language));
    unsigned seed = 1;
    for (const auto& voice : voiceNames) writeFile(root / "voices" / (voice + ".bin"), voicePackBytes(seed++));

    // The manifest lists the pipeline's own files with their sizes and digests.
    std::string files;
    std::vector<std::string> listed{"vocab.json"};
    for (const char* folder : {"fast", "decoder"})
        for (const auto& file : filesBelow(root / folder)) listed.push_back(std::string(folder) + "/" + file.generic_string());
    for (const auto& path : listed) {
        const std::string bytes = contents(root / path);
        files += (files.empty() ? "" : ",") + std::string("{\"path\":") + jsonTextX5(path) + ",\"bytes\":" +
                 std::to_string(bytes.size()) + ",\"sha256\":" + jsonTextX5(sha256(bytes)) + "}";
    }
    const std::string manifest =
        "{\"schema_version\":1,\"language\":" + jsonTextX5(language) +
        ",\"base\":{\"repo_id\":\"TegloInference/kokoro-82m-coreml\",\"revision\":" + jsonTextX5(pins.baseRevision) +
        ",\"directory\":" + jsonTextX5(baseDirectory) +
        ",\"models\":[\"KokoroAlbert\",\"KokoroPostAlbert\",\"KokoroAlignment\",\"KokoroProsody\",\"KokoroNoise_v2\","
        "\"KokoroVocoder\",\"KokoroTail\"]},\"files\":[" + files + "]}\n";
    writeFile(root / "manifest.json", manifest);
    (language == "zh" ? pins.mandarinManifestSha256 : language == "ja" ? pins.japaneseManifestSha256
                                                                        : pins.englishManifestSha256) = sha256(manifest);

    // The hub's listing of the base packages, with each file's Git blob id.
    std::string entries;
    for (const auto& file : filesBelow(root / "base")) {
        const std::string bytes = contents(root / "base" / file);
        IncrementalDigest blob(IncrementalDigest::Algorithm::sha1);
        blob.update("blob " + std::to_string(bytes.size()) + std::string(1, '\0'));
        blob.update(bytes);
        entries += (entries.empty() ? "" : ",") + std::string("{\"type\":\"file\",\"path\":") +
                   jsonTextX5(baseDirectory + "/" + file.generic_string()) + ",\"size\":" + std::to_string(bytes.size()) +
                   ",\"oid\":" + jsonTextX5(blob.finalizeHex()) + "}";
    }
    writeFile(root / "base-index-v3.json", "[" + entries + "]");
    return pins;
}

}  // namespace teglo::SyntheticKokoro
