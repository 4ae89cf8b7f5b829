#include <gtest/gtest.h>

#include <fstream>

#include "Support/ModelBundles.hpp"
#include "TegloAudio/ASR/Canary/CanaryManager.hpp"
#include "TegloAudio/ASR/Cohere/CoherePipeline.hpp"
#include "TegloAudio/ASR/Paraformer/ParaformerManager.hpp"
#include "TegloAudio/ASR/SenseVoice/SenseVoiceManager.hpp"
#include "TegloAudio/Shared/AudioConverter.hpp"
#include "TegloAudioTests/Support/ModelHubFixture.hpp"
#include "TegloAudioTests/Support/TestAudio.hpp"
#include "TegloPlatform/ModelRuntime/MLFeatureProvider.hpp"
#include "TegloPlatform/ModelRuntime/ModelBundle.hpp"
#include "TegloTorchScript/TorchScriptBackend.hpp"

namespace teglo {
namespace {

namespace fs = std::filesystem;
using DT = MLMultiArrayDataType;
using testing::feature;

void writeTorchScriptNetwork(const fs::path& path, const std::string& name, const MLModelDescription& description, const char* source) {
    ModelBundle::write(path, {std::string(ModelBundle::torchScriptBackend), name, description});
    TorchScript::writeModule(path / std::string(ModelBundle::torchScriptFileName), source, {});
}

// A preprocessor putting the mean square of each 60 ms frame (960 samples, the stacked frame
// both families' encoders read) in feature 0 of 560.
constexpr const char* energyPreprocessorSource = R"(
def forward(self, waveform: Tensor):
    frames = int(waveform.size(1)) // 960
    energy = waveform[0].narrow(0, 0, frames * 960).reshape(frames, 960).pow(2).mean(1)
    return {"features": torch.cat([energy.view(1, frames, 1), torch.zeros([1, frames, 559])], 2)}
)";

// The number of runs among `count` values `stride` apart that reach `level`.
int64_t runsReaching(const MLMultiArray& values, int64_t count, int64_t stride, double level) {
    int64_t runs = 0;
    bool inRun = false;
    for (int64_t t = 0; t < count; ++t) {
        const bool reaches = values[t * stride] >= level;
        if (reaches && !inRun) ++runs;
        inRun = reaches;
    }
    return runs;
}

// The number of runs of frames whose energy reaches 1e5 (a mean amplitude near 0.01 before the
// recognisers scale the waveform by 32768), read from the preprocessor's own output for the
// samples as the recogniser scales them, over at most `maxFrames` frames.
int64_t voicedRuns(const MLModel& preprocessor, const std::vector<float>& samples, int64_t maxFrames) {
    auto waveform = MLMultiArray::make({1, static_cast<int64_t>(samples.size())}, DT::float32);
    auto* scaled = static_cast<float*>(waveform->dataPointer());
    for (size_t i = 0; i < samples.size(); ++i) scaled[i] = samples[i] * 32768.0f;
    const auto out = preprocessor.prediction(MLDictionaryFeatureProvider(MLArrayMap{{"waveform", waveform}}));
    const auto features = out->featureValue("features")->multiArrayValue();
    return runsReaching(*features, std::min(features->shape()[1], maxFrames), 560, 100000.0);
}

std::string repeated(const std::string& word, int64_t times, const std::string& separator) {
    std::string text;
    for (int64_t i = 0; i < times; ++i) text += (i ? separator : "") + word;
    return text;
}

// SenseVoice as two TorchScript networks whose words come from the audio: the preprocessor puts
// each 60 ms frame's mean square in feature 0; the encoder answers the four tags (en, NEUTRAL,
// Speech, withitn) and then, per frame, "▁hello" where the energy of the scaled waveform reaches
// 1e5 (a mean amplitude near 0.01 before scaling) and blank
// elsewhere, so each voiced run of the speech is one word once greedy CTC has collapsed it.
void writeTorchScriptSenseVoice(const fs::path& folder, const std::string& suffix) {
    writeTorchScriptNetwork(folder / ("SenseVoicePreprocessor" + suffix), "SenseVoicePreprocessor",
                            {{feature("waveform", DT::float32, {1, -1})}, {feature("features", DT::float32, {1, -1, 560})}},
                            energyPreprocessorSource);
    writeTorchScriptNetwork(folder / (senseVoiceEncoderName(SenseVoiceEncoderPrecision::int8) + suffix), "SenseVoiceEncoder",
                            {{feature("speech", DT::float32, {1, -1, 560}), feature("speech_lengths", DT::int32, {1}),
                              feature("language", DT::int32, {1}), feature("textnorm", DT::int32, {1})},
                             {feature("ctc_logits", DT::float32, {1, -1, 8})}},
                            R"(
def forward(self, speech: Tensor, speech_lengths: Tensor, language: Tensor, textnorm: Tensor):
    voiced = (speech[0, :, 0] >= 100000.0).long() * 5
    ids = torch.cat([torch.tensor([1, 2, 3, 4]), voiced])
    return {"ctc_logits": (ids.unsqueeze(1) == torch.arange(8).unsqueeze(0)).float().unsqueeze(0)}
)");
    std::ofstream(folder / "vocab.json") << "[\"<blank>\", \"<|en|>\", \"<|NEUTRAL|>\", \"<|Speech|>\", \"<|withitn|>\", "
                                            "\"\xE2\x96\x81hello\", \"<|ko|>\", \"!\"]";
}

// Recorded espeak-ng speech from a file through both networks, downloaded from the fake hub as
// compiled bundles and loaded locally as packages: the text is the speech's voiced runs, each
// once, with the language and tags of the encoder's first four frames.
TEST(SenseVoiceTorchScript, RecordedSpeechFromTheHubAndFromPackagesGivesOneWordPerVoicedRun) {
    TorchScript::install();
    testing::TestAudioFolder audio;
    const auto samples = AudioConverter().resampleAudioFile(audio.speech());

    testing::ModelHubFixture f;
    f.hub.env.set("XDG_DATA_HOME", f.local.path().c_str());
    writeTorchScriptSenseVoice(f.hubRepository(Repo::senseVoiceSmall), ".mlmodelc");
    const auto manager = f.run([&] { return SenseVoiceManager::load(SenseVoiceEncoderPrecision::int8, {}, f.options()); });
    const auto preprocessor = MLModel::load(f.hubRepository(Repo::senseVoiceSmall) / "SenseVoicePreprocessor.mlmodelc");
    const std::string expected = repeated("hello", voicedRuns(*preprocessor, samples, 1800), " ");
    ASSERT_NE(expected.find("hello hello"), std::string::npos) << "the speech should hold several voiced runs";
    EXPECT_EQ(manager->transcribe(fs::path(audio.speech())), expected);

    testing::TestAudioFolder packages;
    writeTorchScriptSenseVoice(packages.path(), ".mlpackage");
    SenseVoiceManager local(SenseVoiceModels::load(packages.path(), SenseVoiceEncoderPrecision::int8), 0, 15);
    const auto detailed = local.transcribeDetailed(samples);
    EXPECT_EQ(detailed, (SenseVoiceTranscription{expected, "en", {"en", "NEUTRAL", "Speech", "withitn"}}));
}

// Paraformer as four TorchScript networks whose tokens come from the audio: the energy
// preprocessor; an encoder whose rows hold the frame's energy; weights of 1 at the first frame of
// each voiced run and 0 elsewhere, so that integrate-and-fire fires once per run with that
// frame's row; a decoder answering "你" for each fired embedding that holds a voiced energy.
void writeTorchScriptParaformer(const fs::path& folder, const std::string& suffix) {
    writeTorchScriptNetwork(folder / ("ParaformerPreprocessor" + suffix), "ParaformerPreprocessor",
                            {{feature("waveform", DT::float32, {1, -1})}, {feature("features", DT::float32, {1, -1, 560})}},
                            energyPreprocessorSource);
    writeTorchScriptNetwork(folder / ("ParaformerCifAlphas" + suffix), "ParaformerCifAlphas",
                            {{feature("enc_out", DT::float32, {1, -1, 512})}, {feature("alphas", DT::float32, {1, -1})}}, R"(
def forward(self, enc_out: Tensor):
    voiced = (enc_out[0, :, 0] >= 100000.0).float()
    before = torch.cat([torch.zeros([1]), voiced.narrow(0, 0, int(voiced.size(0)) - 1)])
    return {"alphas": (voiced * (1.0 - before)).unsqueeze(0)}
)");
    // The hub repository holds both precisions; the same networks serve for either.
    for (const std::string precision : {"", "_int8"}) {
        writeTorchScriptNetwork(folder / ("ParaformerEncoder" + precision + suffix), "ParaformerEncoder",
                                {{feature("speech", DT::float32, {1, -1, 560}), feature("speech_lengths", DT::int32, {1})},
                                 {feature("enc_out", DT::float32, {1, -1, 512})}},
                                R"(
def forward(self, speech: Tensor, speech_lengths: Tensor):
    return {"enc_out": speech.narrow(2, 0, 512)}
)");
        writeTorchScriptNetwork(folder / ("ParaformerDecoder" + precision + suffix), "ParaformerDecoder",
                                {{feature("enc", DT::float32, {1, 512, 512}), feature("elen", DT::int32, {1}),
                                  feature("ac", DT::float32, {1, 128, 512}), feature("tn", DT::int32, {1})},
                                 {feature("logits", DT::float32, {1, 128, 4})}},
                                R"(
def forward(self, enc: Tensor, elen: Tensor, ac: Tensor, tn: Tensor):
    ids = (ac[0, :, 0] >= 100000.0).long() * 3
    return {"logits": (ids.unsqueeze(1) == torch.arange(4).unsqueeze(0)).float().unsqueeze(0)}
)");
    }
    std::ofstream(folder / "vocab.json") << "[\"<blank>\", \"<s>\", \"</s>\", \"\xE4\xBD\xA0\"]";
}

// Recorded speech through the four networks from the fake hub (compiled bundles) and from local
// packages: one "你" per voiced run of the first 512 frames, and one timed segment each, in order
// and within the audio.
TEST(ParaformerTorchScript, RecordedSpeechFromTheHubAndFromPackagesGivesOneTokenPerVoicedRun) {
    TorchScript::install();
    testing::TestAudioFolder audio;
    const auto samples = AudioConverter().resampleAudioFile(audio.speech());

    testing::ModelHubFixture f;
    f.hub.env.set("XDG_DATA_HOME", f.local.path().c_str());
    writeTorchScriptParaformer(f.hubRepository(Repo::paraformerLargeZh), ".mlmodelc");
    const auto manager = f.run([&] { return ParaformerManager::load(ParaformerPrecision::int8, {}, f.options()); });
    const auto preprocessor = MLModel::load(f.hubRepository(Repo::paraformerLargeZh) / "ParaformerPreprocessor.mlmodelc");
    const int64_t runs = voicedRuns(*preprocessor, samples, 512);
    ASSERT_GE(runs, 2) << "the speech should hold several voiced runs";
    EXPECT_EQ(manager->transcribe(fs::path(audio.speech())), repeated("\xE4\xBD\xA0", runs, ""));

    testing::TestAudioFolder packages;
    writeTorchScriptParaformer(packages.path(), ".mlpackage");
    ParaformerManager local(ParaformerModels::load(packages.path(), ParaformerPrecision::int8));
    const auto segments = local.transcribeWithTimestamps(samples);
    ASSERT_EQ(static_cast<int64_t>(segments.size()), runs);
    double previousEnd = 0;
    for (const auto& segment : segments) {
        EXPECT_EQ(segment.text, "\xE4\xBD\xA0");
        EXPECT_GE(segment.startTime, previousEnd - 1e-9);
        EXPECT_GT(segment.endTime, segment.startTime);
        EXPECT_LE(segment.endTime, static_cast<double>(samples.size()) / 16000.0 + 1e-9);
        previousEnd = segment.endTime;
    }
}

// Canary as four TorchScript networks: the preprocessor gives the mean square of each 1280-sample
// frame of the 15 s window (188 frames, the last one short) in mel bin 0; the encoder carries it
// on channel 0; the decoder counts the voiced runs (energy from 1e-4) among the frames of the
// encoder mask and, at the last position of the decoder mask, holds 1 while fewer words than runs
// follow the ten-id prompt; the projection answers "▁hello" for 1 and the end id otherwise. The
// greedy loop thus writes one word per voiced run, and only when it reads the encoder output
// transposed, the masks and the step count as they are meant.
void writeTorchScriptCanary(const fs::path& folder) {
    writeTorchScriptNetwork(folder / "Preprocessor.mlmodelc", "Preprocessor",
                            {{feature("audio_signal", DT::float32, {1, 240000}), feature("audio_length", DT::int32, {1})},
                             {feature("processed", DT::float32, {1, 128, 188}), feature("processed_length", DT::int32, {1})}},
                            R"(
def forward(self, audio_signal: Tensor, audio_length: Tensor):
    padded = torch.cat([audio_signal.view(-1), torch.zeros([640])])
    energy = padded.reshape(188, 1280).pow(2).mean(1)
    processed = torch.cat([energy.view(1, 1, 188), torch.zeros([1, 127, 188])], 1)
    return {"processed": processed, "processed_length": ((audio_length + 1279) // 1280).int()}
)");
    writeTorchScriptNetwork(folder / (canaryEncoderName(CanaryPrecision::int4) + ".mlmodelc"), "CanaryEncoder",
                            {{feature("features", DT::float32, {1, 128, -1}), feature("features_length", DT::int32, {1})},
                             {feature("encoder", DT::float32, {1, 1024, 188}), feature("encoder_length", DT::int32, {1})}},
                            R"(
def forward(self, features: Tensor, features_length: Tensor):
    encoder = torch.cat([features.narrow(1, 0, 1), torch.zeros([1, 1023, 188])], 1)
    return {"encoder": encoder, "encoder_length": features_length}
)");
    writeTorchScriptNetwork(folder / (canaryDecoderName(CanaryPrecision::int4) + ".mlmodelc"), "CanaryDecoder",
                            {{feature("input_ids", DT::int32, {1, 128}), feature("decoder_mask", DT::float32, {1, 128}),
                              feature("encoder_embeddings", DT::float32, {1, 188, 1024}), feature("encoder_mask", DT::float32, {1, 188})},
                             {feature("decoder", DT::float32, {1, 128, 1024})}},
                            R"(
def forward(self, input_ids: Tensor, decoder_mask: Tensor, encoder_embeddings: Tensor, encoder_mask: Tensor):
    voiced = (encoder_embeddings[0, :, 0] >= 0.0001).float() * encoder_mask[0]
    before = torch.cat([torch.zeros([1]), voiced.narrow(0, 0, 187)])
    runs = (voiced * (1.0 - before)).sum()
    k = int(decoder_mask.sum())
    more = (torch.tensor(float(k - 10)) < runs).float()
    decoder = torch.zeros([1, 128, 1024])
    decoder[0, k - 1, 0] = more
    return {"decoder": decoder}
)");
    writeTorchScriptNetwork(folder / "Projection.mlmodelc", "Projection",
                            {{feature("hidden", DT::float32, {1, 1024})}, {feature("logits", DT::float32, {1, 101})}}, R"(
def forward(self, hidden: Tensor):
    token = 3 + 97 * int(hidden[0, 0] > 0.5)
    return {"logits": (torch.arange(101) == token).float().unsqueeze(0)}
)");
    std::ofstream(folder / "vocab.json") << "{\"3\": \"<|endoftext|>\", \"100\": \"\xE2\x96\x81hello\"}";
}

// Recorded speech (under one window) from a file through the four networks downloaded from the
// fake hub: one word per voiced run of the window, as the preprocessor's own output counts them.
TEST(CanaryTorchScript, RecordedSpeechFromTheHubGivesOneWordPerVoicedRun) {
    TorchScript::install();
    testing::TestAudioFolder audio;
    const auto samples = AudioConverter().resampleAudioFile(audio.speech());
    ASSERT_LE(samples.size(), 240000u);

    testing::ModelHubFixture f;
    f.hub.env.set("XDG_DATA_HOME", f.local.path().c_str());
    writeTorchScriptCanary(f.hubRepository(Repo::canary1bV2));
    const auto manager = f.run([&] { return CanaryManager::load(CanaryPrecision::int4, {}, f.options()); });

    const auto preprocessor = MLModel::load(f.hubRepository(Repo::canary1bV2) / "Preprocessor.mlmodelc");
    auto window = MLMultiArray::make({1, 240000}, DT::float32);
    std::copy(samples.begin(), samples.end(), static_cast<float*>(window->dataPointer()));
    auto length = MLMultiArray::make({1}, DT::int32);
    static_cast<int32_t*>(length->dataPointer())[0] = static_cast<int32_t>(samples.size());
    const auto processed = preprocessor->prediction(MLDictionaryFeatureProvider(MLArrayMap{{"audio_signal", window}, {"audio_length", length}}))
                               ->featureValue("processed")
                               ->multiArrayValue();
    const int64_t runs = runsReaching(*processed, 188, 1, 0.0001);
    ASSERT_GE(runs, 2) << "the speech should hold several voiced runs";
    EXPECT_EQ(manager->transcribe(fs::path(audio.speech())), repeated("hello", runs, " "));
}

// Cohere as two TorchScript networks: an encoder of 438 zero frames and a cache-external decoder
// that follows a scripted table ("▁one", "▁two", "▁three" after the ten prompt steps, then the
// end id). Each step writes step + 1 into its position of "k_cache_0_out", and the decoder keeps
// to the table only while the caches it is handed carry every earlier step's mark, the self
// mask opens exactly the positions up to its own and the cross mask opens some frame.
void writeTorchScriptCohere(const fs::path& folder) {
    writeTorchScriptNetwork(folder / "cohere_encoder.mlmodelc", "CohereEncoder",
                            {{feature("input_features", DT::float32, {1, 128, 3500}), feature("feature_length", DT::int32, {1})},
                             {feature("hidden_states", DT::float32, {1, 438, 4})}},
                            R"(
def forward(self, input_features: Tensor, feature_length: Tensor):
    return {"hidden_states": torch.zeros([1, 438, 4])}
)");
    MLModelDescription decoder;
    for (const char* name : {"input_id", "position_id"}) decoder.inputs.push_back(feature(name, DT::int32, {1, 1}));
    decoder.inputs.push_back(feature("encoder_hidden_states", DT::float32, {1, -1, 4}));
    decoder.inputs.push_back(feature("cross_attention_mask", DT::float32, {1, 1, 1, -1}));
    decoder.inputs.push_back(feature("attention_mask", DT::float32, {1, 1, 1, -1}));
    decoder.outputs.push_back(feature("logits", DT::float32, {1, 1, 104}));
    std::string arguments, passed;
    for (int i = 0; i < 8; ++i)
        for (const std::string kind : {"k_cache_", "v_cache_"}) {
            const std::string name = kind + std::to_string(i);
            decoder.inputs.push_back(feature(name, DT::float32, {1, 8, 108, 128}));
            decoder.outputs.push_back(feature(name + "_out", DT::float32, {1, 8, 108, 128}));
            arguments += ", " + name + ": Tensor";
            if (name != "k_cache_0") passed += ", \"" + name + "_out\": " + name;
        }
    const std::string source = "\ndef forward(self, input_id: Tensor, position_id: Tensor, encoder_hidden_states: Tensor, "
                               "cross_attention_mask: Tensor, attention_mask: Tensor" + arguments + R"():
    step = int(position_id.view(-1)[0])
    marks = k_cache_0[0, 0, :, 0]
    handed = bool((marks.narrow(0, 0, step) == torch.arange(step).float() + 1.0).all())
    self_open = int((attention_mask.view(-1) == 0.0).sum())
    cross_open = int((cross_attention_mask.view(-1) == 0.0).sum())
    k0 = k_cache_0.clone()
    k0[0, 0, step, 0] = float(step + 1)
    token = 3
    if handed and self_open == step + 1 and cross_open > 0 and step >= 9 and step < 12:
        token = 91 + step
    logits = (torch.arange(104) == token).float().view(1, 1, 104)
    return {"logits": logits, "k_cache_0_out": k0)" + passed + "}\n";
    const auto path = folder / CoherePipeline::compiledFileName(CoherePipeline::DecoderVariant::v2);
    ModelBundle::write(path, {std::string(ModelBundle::torchScriptBackend), "CohereDecoder", decoder});
    TorchScript::writeModule(path / std::string(ModelBundle::torchScriptFileName), source, {});
    std::ofstream(folder / "vocab.json") << "{\"3\": \"<|endoftext|>\", \"100\": \"\xE2\x96\x81one\", \"101\": \"\xE2\x96\x81two\", "
                                            "\"102\": \"\xE2\x96\x81three\"}";
}

// Recorded speech through the toolkit's Cohere front end and both networks: the scripted words
// come out only when the key and value caches go back to the decoder and the masks are right.
TEST(CohereTorchScript, RecordedSpeechThroughTheCacheExternalDecoderGivesTheScriptedWords) {
    TorchScript::install();
    testing::TestAudioFolder audio;
    const auto samples = AudioConverter().resampleAudioFile(audio.speech());
    writeTorchScriptCohere(audio.path());
    const auto models = CoherePipeline::loadModels(audio.path(), audio.path(), audio.path(), CoherePipeline::DecoderVariant::v2,
                                                   MLComputeUnits::cpuOnly);
    const CoherePipeline pipeline(std::make_shared<CohereMelFrontEnd>(
        CohereMelFrontEnd::Config{16000, 400, 160, 128, 0, 8000, 0.97f, 2, 5.96e-08f, 1e-5f}));
    const auto result = pipeline.transcribe(samples, models, CohereAsrConfig::Language::english, 20, 1.0f, 0);
    EXPECT_EQ(result.text, "one two three");
    EXPECT_EQ(result.tokenIds, (std::vector<int64_t>{100, 101, 102}));
}

}  // namespace
}  // namespace teglo
