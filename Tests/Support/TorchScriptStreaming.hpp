#pragma once
// Model folders of TorchScript networks for the cache-aware streaming recognisers, laid out as
// the recognisers load them, whose tokens come from the audio itself. Each encoder frame's level
// is the mean log-mel of its mel frames (4 of 10 ms for the 40 ms frames of the 160 ms
// end-of-utterance model, 8 otherwise); a frame at or above the threshold after a quieter one
// starts a voiced run, and the n-th run of the stream yields the token 1 + (n − 1) mod 1000. The
// run count and the previous frame's state travel in the encoder's caches, so a cache that is
// not fed forward restarts the numbering, and a lost or doubled stretch of audio adds or drops
// runs. The prediction network is a real recurrent step whose state moves every call; the joint
// scores the run's token on its first frame (once: the prediction network hands back the last
// token) and the blank otherwise, with a small seeded contribution of the prediction output.
// The end-of-utterance model also answers its end token on every frame of a silence after
// speech that has lasted 480 ms but not yet 1440 ms. Only programs that link the TorchScript
// backend include this.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "Support/ModelBundles.hpp"
#include "TegloPlatform/ModelRuntime/ModelBundle.hpp"
#include "TegloTorchScript/TorchScriptBackend.hpp"

namespace teglo::testing {

struct TorchScriptStreaming {
    /// Mean log-mel at or above which a frame is voiced.
    static constexpr float voicedLevel = -9.0f;
    static constexpr int quietMs = 480;

    using Parameters = std::vector<std::pair<std::string, std::shared_ptr<MLMultiArray>>>;

    static std::shared_ptr<MLMultiArray> values(std::vector<int64_t> shape, const std::vector<float>& data) {
        auto array = MLMultiArray::make(std::move(shape), MLMultiArrayDataType::float32);
        for (size_t i = 0; i < data.size(); ++i) (*array)[int64_t(i)] = data[i];
        return array;
    }
    static std::shared_ptr<MLMultiArray> seeded(std::vector<int64_t> shape, unsigned seed, float scale) {
        auto array = MLMultiArray::make(std::move(shape), MLMultiArrayDataType::float32);
        std::mt19937 random(seed);
        std::normal_distribution<float> normal(0.0f, scale);
        for (int64_t i = 0; i < array->count(); ++i) (*array)[i] = normal(random);
        return array;
    }
    static void network(const std::filesystem::path& bundle, const MLModelDescription& description, const std::string& source,
                        const Parameters& parameters) {
        std::filesystem::remove_all(bundle);
        ModelBundle::write(bundle, {"torchscript", bundle.filename().string(), description});
        TorchScript::writeModule(bundle / "model.pt", source, parameters);
    }
    static void vocabulary(const std::filesystem::path& file) {
        std::ofstream out(file, std::ios::binary);
        out << "{";
        for (int id = 1; id <= 1000; ++id) out << (id > 1 ? ", " : "") << "\"" << id << "\": \"\u2581w" << id << "\"";
        out << "}\n";
    }

    /// The token ids the encoder gives runs 1, 2, … of a stream.
    static int64_t runToken(int64_t run) { return 1 + (run - 1) % 1000; }

    // MARK: - End of utterance

    /// Writes "streaming_encoder.mlmodelc", "decoder.mlmodelc", "joint_decision.mlmodelc",
    /// "decoder_joint_decision_fused.mlmodelc" and "vocab.json" for one chunk setting: mel
    /// frames per encoder frame, valid outputs per chunk and the pre-encode cache's frames.
    static void writeEouFolder(const std::filesystem::path& folder, int melPerFrame, int validOutputs, int preCache) {
        using DT = MLMultiArrayDataType;
        std::filesystem::create_directories(folder);
        const int frameMs = melPerFrame * 10;
        const auto layout = values({3}, {float(melPerFrame), float(validOutputs), float(quietMs / frameMs)});
        const auto threshold = values({1}, {voicedLevel});
        network(folder / "streaming_encoder.mlmodelc",
                {{feature("audio_signal", DT::float32, {1, 128, -1}), feature("audio_length", DT::int32, {1}),
                  feature("pre_cache", DT::float32, {1, 128, preCache}), feature("cache_last_channel", DT::float32, {17, 1, 70, 512}),
                  feature("cache_last_time", DT::float32, {17, 1, 512, 8}), feature("cache_last_channel_len", DT::int32, {1})},
                 {feature("encoded_output", DT::float32, {1, 4, validOutputs}), feature("new_pre_cache", DT::float32, {1, 128, preCache}),
                  feature("new_cache_last_channel", DT::float32, {17, 1, 70, 512}),
                  feature("new_cache_last_time", DT::float32, {17, 1, 512, 8}), feature("new_cache_last_channel_len", DT::int32, {1})}},
                eouEncoderSource, {{"layout", layout}, {"threshold", threshold}});
        const auto mix = seeded({640, 640}, 11, 0.02f);
        network(folder / "decoder.mlmodelc",
                {{feature("targets", DT::int32, {1, 1}), feature("target_length", DT::int32, {1}), feature("h_in", DT::float32, {1, 1, 640}),
                  feature("c_in", DT::float32, {1, 1, 640})},
                 {feature("decoder", DT::float32, {1, 640, 1}), feature("h_out", DT::float32, {1, 1, 640}),
                  feature("c_out", DT::float32, {1, 1, 640})}},
                eouDecoderSource, {{"mix", mix}});
        const auto proj = seeded({640}, 12, 0.01f);
        network(folder / "joint_decision.mlmodelc",
                {{feature("encoder_step", DT::float32, {1, 4, 1}), feature("decoder_step", DT::float32, {1, 640, 1})},
                 {feature("token_id", DT::int32, {1, 1, 1})}},
                eouJointSource, {{"proj", proj}});
        network(folder / "decoder_joint_decision_fused.mlmodelc",
                {{feature("targets", DT::int32, {1, 1}), feature("h_in", DT::float32, {1, 1, 640}), feature("c_in", DT::float32, {1, 1, 640}),
                  feature("encoder_step", DT::float32, {1, 4, 1})},
                 {feature("token_id", DT::int32, {1, 1, 1}), feature("h_out", DT::float32, {1, 1, 640}),
                  feature("c_out", DT::float32, {1, 1, 640})}},
                eouFusedSource, {{"mix", mix}, {"proj", proj}});
        vocabulary(folder / "vocab.json");
    }

    // MARK: - Nemotron

    /// Writes an English Nemotron folder of 560, 1120 or 2240 ms chunks: "metadata.json",
    /// "encoder/encoder_int8.mlmodelc", "decoder.mlmodelc", "joint.mlmodelc", "tokenizer.json",
    /// and with `fused` "decoder_joint.mlmodelc".
    static void writeNemotronFolder(const std::filesystem::path& folder, bool fused = false, int chunkMs = 560) {
        using DT = MLMultiArrayDataType;
        std::filesystem::create_directories(folder / "encoder");
        const int chunkMel = chunkMs / 10, total = chunkMel + 9, frames = chunkMel / 8;
        {
            std::ofstream metadata(folder / "metadata.json", std::ios::binary);
            metadata << "{\"chunk_mel_frames\": " << chunkMel << ", \"chunk_ms\": " << chunkMs
                     << ", \"pre_encode_cache\": 9, \"total_mel_frames\": " << total
                     << R"(, "encoder_dim": 4, "decoder_hidden": 8, "decoder_layers": 2, "cache_channel_shape": [1, 2, 3, 4],
 "cache_time_shape": [1, 2, 4, 2]})";
        }
        const auto layout = values({3}, {9, float(frames), float(quietMs / 80)});
        const auto threshold = values({1}, {voicedLevel});
        network(folder / "encoder" / "encoder_int8.mlmodelc",
                {{feature("mel", DT::float32, {1, 128, total}), feature("mel_length", DT::int32, {1}),
                  feature("cache_channel", DT::float32, {1, 2, 3, 4}), feature("cache_time", DT::float32, {1, 2, 4, 2}),
                  feature("cache_len", DT::int32, {1})},
                 {feature("encoded", DT::float32, {1, 4, frames}), feature("cache_channel_out", DT::float32, {1, 2, 3, 4}),
                  feature("cache_time_out", DT::float32, {1, 2, 4, 2}), feature("cache_len_out", DT::int32, {1})}},
                nemotronEncoderSource, {{"layout", layout}, {"threshold", threshold}});
        const auto mix = seeded({8, 8}, 21, 0.2f);
        network(folder / "decoder.mlmodelc",
                {{feature("token", DT::int32, {1, 1}), feature("token_length", DT::int32, {1}), feature("h_in", DT::float32, {2, 1, 8}),
                  feature("c_in", DT::float32, {2, 1, 8})},
                 {feature("decoder_out", DT::float32, {1, 8, 2}), feature("h_out", DT::float32, {2, 1, 8}),
                  feature("c_out", DT::float32, {2, 1, 8})}},
                nemotronDecoderSource, {{"mix", mix}});
        const auto proj = seeded({1025, 8}, 22, 0.01f);
        network(folder / "joint.mlmodelc",
                {{feature("encoder", DT::float32, {1, 4, 1}), feature("decoder", DT::float32, {1, 8, 1})},
                 {feature("logits", DT::float32, {1, 1, 1025})}},
                nemotronJointSource, {{"proj", proj}});
        if (fused)
            network(folder / "decoder_joint.mlmodelc",
                    {{feature("token", DT::int32, {1, 1}), feature("token_length", DT::int32, {1}), feature("h_in", DT::float32, {2, 1, 8}),
                      feature("c_in", DT::float32, {2, 1, 8}), feature("encoder", DT::float32, {1, 4, 1})},
                     {feature("logits", DT::float32, {1, 1, 1025}), feature("h_out", DT::float32, {2, 1, 8}),
                      feature("c_out", DT::float32, {2, 1, 8})}},
                    nemotronFusedSource, {{"mix", mix}, {"proj", proj}});
        vocabulary(folder / "tokenizer.json");
    }

    // Voiced runs over `levels` (one per encoder frame): features 0 (run start), 1 (the run's
    // token), 2 (a silence after speech has lasted one to three quiet lengths) and 3 (always
    // 1). `flags` holds the previous frame's voicing and the silence length so far; `runs` the
    // runs before.
    static constexpr const char* runsSource = R"(
def runs(self, levels: Tensor, flags: Tensor, runs: Tensor, quiet: float) -> Tensor:
    count = int(levels.size(0))
    encoded = torch.zeros([1, 4, count])
    for t in range(count):
        voiced = bool(levels[t] >= self.threshold[0])
        if voiced:
            if bool(flags[0] < 0.5):
                runs[0] = runs[0] + 1
                encoded[0, 0, t] = 1.0
            flags[1] = 0.0
        else:
            flags[1] = flags[1] + 1.0
            if bool(flags[1] >= quiet) and bool(flags[1] < 3.0 * quiet) and int(runs[0]) > 0:
                encoded[0, 2, t] = 1.0
        flags[0] = 1.0 if voiced else 0.0
        encoded[0, 1, t] = float((int(runs[0]) - 1) % 1000 + 1)
        encoded[0, 3, t] = 1.0
    return encoded
)";

    static inline const std::string eouEncoderSource = std::string(runsSource) + R"(
def forward(self, audio_signal: Tensor, audio_length: Tensor, pre_cache: Tensor, cache_last_channel: Tensor, cache_last_time: Tensor, cache_last_channel_len: Tensor):
    per = int(self.layout[0])
    valid = int(self.layout[1])
    levels = audio_signal[0].mean(0).narrow(0, 0, per * valid).view(valid, per).mean(1)
    state = cache_last_time.clone()
    count = cache_last_channel_len.clone()
    encoded = self.runs(levels, state.view(-1), count, float(self.layout[2]))
    width = pre_cache.size(2)
    carried = audio_signal.narrow(2, audio_signal.size(2) - width, width)
    return {"encoded_output": encoded, "new_pre_cache": carried, "new_cache_last_channel": cache_last_channel,
            "new_cache_last_time": state, "new_cache_last_channel_len": count}
)";

    static constexpr const char* eouDecoderSource = R"(
def forward(self, targets: Tensor, target_length: Tensor, h_in: Tensor, c_in: Tensor):
    token = targets.view(-1)[0].float()
    h = torch.tanh(0.5 * h_in.view(-1) + torch.matmul(self.mix, h_in.view(-1)) + 0.001 * token)
    decoder = torch.cat([token.view(1), h.narrow(0, 1, 639)]).view(1, 640, 1)
    return {"decoder": decoder, "h_out": h.view(1, 1, 640), "c_out": (0.9 * c_in.view(-1) + h).view(1, 1, 640)}
)";

    static constexpr const char* eouJointSource = R"(
def forward(self, encoder_step: Tensor, decoder_step: Tensor):
    e = encoder_step.view(-1)
    d = decoder_step.view(-1)
    nudge = torch.dot(self.proj.narrow(0, 1, 639), d.narrow(0, 1, 639))
    token = 1026
    if bool(e[0] > 0.5) and bool(e[1] != d[0]) and bool(nudge < 4.0):
        token = int(e[1])
    elif bool(e[2] > 0.5):
        token = 1024
    return {"token_id": torch.tensor([token]).int().view(1, 1, 1)}
)";

    static constexpr const char* eouFusedSource = R"(
def forward(self, targets: Tensor, h_in: Tensor, c_in: Tensor, encoder_step: Tensor):
    token = targets.view(-1)[0].float()
    h = torch.tanh(0.5 * h_in.view(-1) + torch.matmul(self.mix, h_in.view(-1)) + 0.001 * token)
    d = torch.cat([token.view(1), h.narrow(0, 1, 639)])
    e = encoder_step.view(-1)
    nudge = torch.dot(self.proj.narrow(0, 1, 639), d.narrow(0, 1, 639))
    chosen = 1026
    if bool(e[0] > 0.5) and bool(e[1] != d[0]) and bool(nudge < 4.0):
        chosen = int(e[1])
    elif bool(e[2] > 0.5):
        chosen = 1024
    return {"token_id": torch.tensor([chosen]).int().view(1, 1, 1), "h_out": h.view(1, 1, 640),
            "c_out": (0.9 * c_in.view(-1) + h).view(1, 1, 640)}
)";

    static inline const std::string nemotronEncoderSource = std::string(runsSource) + R"(
def forward(self, mel: Tensor, mel_length: Tensor, cache_channel: Tensor, cache_time: Tensor, cache_len: Tensor):
    pre = int(self.layout[0])
    frames = int(self.layout[1])
    levels = mel[0].mean(0).narrow(0, pre, 8 * frames).view(frames, 8).mean(1)
    state = cache_time.clone()
    # The length cache starts at 1: it holds the runs so far plus one.
    count = cache_len.clone() - 1
    encoded = self.runs(levels, state.view(-1), count, float(self.layout[2]))
    return {"encoded": encoded, "cache_channel_out": cache_channel + 1.0, "cache_time_out": state, "cache_len_out": count + 1}
)";

    static constexpr const char* nemotronDecoderSource = R"(
def forward(self, token: Tensor, token_length: Tensor, h_in: Tensor, c_in: Tensor):
    t = token.view(-1)[0].float()
    h = torch.tanh(0.5 * h_in + torch.matmul(h_in, self.mix) + 0.001 * t)
    top = torch.cat([t.view(1), h[1].view(-1).narrow(0, 1, 7)]).view(1, 8, 1)
    return {"decoder_out": torch.cat([top, torch.zeros([1, 8, 1])], 2), "h_out": h, "c_out": 0.9 * c_in + h}
)";

    /// The joints' start: the prediction output's small seeded scores, the blank as target.
    static inline const std::string jointHead = R"(
def forward(self, encoder: Tensor, decoder: Tensor):
    e = encoder.view(-1)
    d = decoder.view(-1)
    logits = torch.matmul(self.proj.narrow(1, 1, 7), d.narrow(0, 1, 7)) * 0.1
    target = 1024
)";

    static inline const std::string nemotronJointSource = jointHead + R"(    if bool(e[0] > 0.5) and bool(e[1] != d[0]):
        target = int(e[1])
    logits[target] = logits[target] + 5.0
    return {"logits": logits.view(1, 1, 1025)}
)";

    static constexpr const char* nemotronFusedSource = R"(
def forward(self, token: Tensor, token_length: Tensor, h_in: Tensor, c_in: Tensor, encoder: Tensor):
    t = token.view(-1)[0].float()
    h = torch.tanh(0.5 * h_in + torch.matmul(h_in, self.mix) + 0.001 * t)
    d = torch.cat([t.view(1), h[1].view(-1).narrow(0, 1, 7)])
    e = encoder.view(-1)
    logits = torch.matmul(self.proj.narrow(1, 1, 7), d.narrow(0, 1, 7)) * 0.1
    target = 1024
    if bool(e[0] > 0.5) and bool(e[1] != d[0]):
        target = int(e[1])
    logits[target] = logits[target] + 5.0
    return {"logits": logits.view(1, 1, 1025), "h_out": h, "c_out": 0.9 * c_in + h}
)";

    // MARK: - Multilingual

    /// Writes a multilingual variant folder of 560 ms chunks: "metadata.json" (prompts auto 0,
    /// en 1, fr 2; tags 1001 "<en>", 1002 "<fr>"; blank 1024), "tokenizer.json", "encoder",
    /// "decoder" and "joint" bundles. The encoder is the voiced-run encoder above with a prompt:
    /// feature 3 of every frame holds the tag of the prompt's language (French for prompt 2,
    /// English otherwise), which the joint emits before the first word of a stream.
    static void writeMultilingualFolder(const std::filesystem::path& folder) {
        using DT = MLMultiArrayDataType;
        std::filesystem::create_directories(folder);
        const int chunkMel = 56, total = chunkMel + 9, frames = chunkMel / 8;
        {
            std::ofstream metadata(folder / "metadata.json", std::ios::binary);
            metadata << "{\"chunk_mel_frames\": " << chunkMel << ", \"total_mel_frames\": " << total
                     << R"(, "mel_features": 128, "encoder_dim": 4, "decoder_hidden": 8, "decoder_layers": 2,
 "cache_channel_shape": [1, 2, 3, 4], "cache_time_shape": [1, 2, 4, 2], "vocab_size": 1024, "num_prompts": 3,
 "default_prompt_id": 0, "prompt_dictionary": {"auto": 0, "en": 1, "fr": 2}, "lang_tag_token_ids": [1001, 1002]})";
        }
        const auto layout = values({3}, {9, float(frames), float(quietMs / 80)});
        network(folder / "encoder.mlmodelc",
                {{feature("mel", DT::float32, {1, 128, total}), feature("mel_length", DT::int32, {1}),
                  feature("cache_channel", DT::float32, {1, 2, 3, 4}), feature("cache_time", DT::float32, {1, 2, 4, 2}),
                  feature("cache_len", DT::int32, {1}), feature("prompt_id", DT::int32, {1})},
                 {feature("encoded", DT::float32, {1, 4, frames}), feature("cache_channel_out", DT::float32, {1, 2, 3, 4}),
                  feature("cache_time_out", DT::float32, {1, 2, 4, 2}), feature("cache_len_out", DT::int32, {1})}},
                multilingualEncoderSource, {{"layout", layout}, {"threshold", values({1}, {voicedLevel})}});
        network(folder / "decoder.mlmodelc",
                {{feature("token", DT::int32, {1, 1}), feature("token_length", DT::int32, {1}), feature("h_in", DT::float32, {2, 1, 8}),
                  feature("c_in", DT::float32, {2, 1, 8})},
                 {feature("decoder_out", DT::float32, {1, 8, 2}), feature("h_out", DT::float32, {2, 1, 8}),
                  feature("c_out", DT::float32, {2, 1, 8})}},
                nemotronDecoderSource, {{"mix", seeded({8, 8}, 21, 0.2f)}});
        network(folder / "joint.mlmodelc",
                {{feature("encoder", DT::float32, {1, 4, 1}), feature("decoder", DT::float32, {1, 8, 1})},
                 {feature("logits", DT::float32, {1, 1, 1025})}},
                multilingualJointSource, {{"proj", seeded({1025, 8}, 22, 0.01f)}});
        std::ofstream out(folder / "tokenizer.json", std::ios::binary);
        out << "{";
        for (int id = 1; id <= 1000; ++id) out << "\"" << id << "\": \"\u2581w" << id << "\", ";
        out << "\"1001\": \"<en>\", \"1002\": \"<fr>\", \"1024\": \"<blank>\"}\n";
    }

    static inline const std::string multilingualEncoderSource = std::string(runsSource) + R"(
def forward(self, mel: Tensor, mel_length: Tensor, cache_channel: Tensor, cache_time: Tensor, cache_len: Tensor, prompt_id: Tensor):
    pre = int(self.layout[0])
    frames = int(self.layout[1])
    levels = mel[0].mean(0).narrow(0, pre, 8 * frames).view(frames, 8).mean(1)
    state = cache_time.clone()
    count = cache_len.clone() - 1
    encoded = self.runs(levels, state.view(-1), count, float(self.layout[2]))
    tag = 1002.0 if int(prompt_id.view(-1)[0]) == 2 else 1001.0
    for t in range(frames):
        encoded[0, 3, t] = tag
    return {"encoded": encoded, "cache_channel_out": cache_channel + 1.0, "cache_time_out": state, "cache_len_out": count + 1}
)";

    /// The run's word on its first frame, after the language tag when the stream has emitted
    /// nothing yet (the decoder hands back the blank).
    static inline const std::string multilingualJointSource = jointHead + R"(    if bool(e[0] > 0.5):
        if bool(d[0] == 1024.0):
            target = int(e[3])
        elif bool(e[1] != d[0]):
            target = int(e[1])
    logits[target] = logits[target] + 5.0
    return {"logits": logits.view(1, 1, 1025)}
)";
};

}  // namespace teglo::testing
