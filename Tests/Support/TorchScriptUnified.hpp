#pragma once
// A Parakeet Unified model folder of TorchScript networks whose tokens come from the audio. The
// encoder reads its normalised mel input per encoder frame (the mean of its 8 mel frames): a
// frame whose level in bin 16 rises after a frame that did not rise starts a word, and the word's
// id is 1 + the pattern of rises in bins 24, 32, ..., 88 against the frame before. Normalising a
// window moves and scales each bin alike, which keeps every rise, so a word depends only on the
// audio around it and never on where a window starts: a lost, doubled or misplaced window seam
// or look-ahead frame shows in the text. Frames 0 to 2 of a window never start a word (their
// context is cut by the window's start). The prediction network is a real recurrent step that
// hands back its token; the joint answers the marked word unless it was just emitted, else the
// blank. Only programs that link the TorchScript backend include this.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "Support/TorchScriptStreaming.hpp"
#include "TegloAudio/ASR/Parakeet/Unified/UnifiedConfig.hpp"
#include "TegloAudio/ModelNames.hpp"
#include "TegloAudio/Shared/AudioMelFeatures.hpp"

namespace teglo::testing {

struct TorchScriptUnified {
    static constexpr int levelBin = 16;
    static constexpr int firstPatternBin = 24;
    static constexpr int patternBins = 9;

    /// Writes the streaming encoders of the four latency presets, the int8 offline encoder, the
    /// prediction network, the joint decision, "vocab.json" and "metadata.json".
    static void writeFolder(const std::filesystem::path& folder) {
        using DT = MLMultiArrayDataType;
        std::filesystem::create_directories(folder);
        const MLModelDescription encoder{{feature("mel", DT::float32, {1, 128, -1}), feature("mel_length", DT::int32, {1})},
                                         {feature("encoder", DT::float32, {1, 4, -1}), feature("encoder_length", DT::int32, {1})}};
        for (const auto& [chunk, right] : std::vector<std::pair<int64_t, int64_t>>{{13, 13}, {7, 7}, {2, 2}, {7, 1}})
            TorchScriptStreaming::network(
                folder / ModelNames::ParakeetUnified::streamingEncoderFile(UnifiedEncoderPrecision::int8,
                                                                           UnifiedConfig(70, chunk, right).contextSuffix()),
                encoder, encoderSource, {});
        TorchScriptStreaming::network(folder / ModelNames::ParakeetUnified::offlineEncoderInt8File, encoder, encoderSource, {});
        const auto mix = TorchScriptStreaming::seeded({640, 640}, 31, 0.02f);
        TorchScriptStreaming::network(
            folder / ModelNames::ParakeetUnified::decoderFile,
            {{feature("targets", DT::int32, {1, 1}), feature("target_length", DT::int32, {1}), feature("h_in", DT::float32, {2, 1, 640}),
              feature("c_in", DT::float32, {2, 1, 640})},
             {feature("decoder", DT::float32, {1, 640, 1}), feature("h_out", DT::float32, {2, 1, 640}),
              feature("c_out", DT::float32, {2, 1, 640})}},
            decoderSource, {{"mix", mix}});
        TorchScriptStreaming::network(folder / ModelNames::ParakeetUnified::jointDecisionFile,
                                      {{feature("encoder_step", DT::float32, {1, 4, 1}), feature("decoder_step", DT::float32, {1, 640, 1})},
                                       {feature("token_id", DT::int32, {1, 1, 1}), feature("token_prob", DT::float32, {1, 1, 1})}},
                                      jointSource, {});
        TorchScriptStreaming::vocabulary(folder / "vocab.json");
        std::ofstream(folder / "metadata.json", std::ios::binary) << "{}\n";
    }

    /// The words the networks find in a whole recording whose length is a multiple of 1280
    /// samples, as (frame, id), each once.
    static std::vector<std::pair<int64_t, int64_t>> reference(std::span<const float> samples) {
        AudioMelSpectrogram front(16000, 128, 512, 160, 400, AudioMelSpectrogram::defaultPreemph, 1, 5.9604645e-8f,
                                  AudioMelSpectrogram::LogFloorMode::additive, false);
        const auto flat = front.computeFlatTransposed(samples, 0, AudioMelSpectrogram::PaddingMode::center);
        const int64_t frames = static_cast<int64_t>(samples.size()) / 1280;
        auto level = [&](int64_t t, int bin) {
            float sum = 0;
            for (int64_t k = 0; k < 8; ++k) sum += flat.mel[static_cast<size_t>((8 * t + k) * 128 + bin)];
            return sum / 8.0f;
        };
        std::vector<std::pair<int64_t, int64_t>> words;
        int64_t last = 1024;
        for (int64_t t = 3; t < frames; ++t) {
            if (!(level(t, levelBin) > level(t - 1, levelBin) && level(t - 1, levelBin) <= level(t - 2, levelBin))) continue;
            int64_t code = 0;
            for (int k = 0; k < patternBins; ++k)
                if (level(t, firstPatternBin + 8 * k) > level(t - 1, firstPatternBin + 8 * k)) code += int64_t{1} << k;
            if (code + 1 == last) continue;
            last = code + 1;
            words.emplace_back(t, code + 1);
        }
        return words;
    }

    static inline const std::string encoderSource = R"(
def forward(self, mel: Tensor, mel_length: Tensor):
    frames = int(mel.size(2)) // 8
    valid = (int(mel_length[0]) + 7) // 8
    levels = mel[0].narrow(1, 0, frames * 8).reshape(128, frames, 8).mean(2)
    encoded = torch.zeros([1, 4, frames])
    if frames > 3:
        now = levels.narrow(1, 3, frames - 3)
        before = levels.narrow(1, 2, frames - 3)
        earlier = levels.narrow(1, 1, frames - 3)
        starts = (now[16] > before[16]) & (before[16] <= earlier[16])
        weights = torch.pow(2.0, torch.arange(9).float())
        pattern = (now.narrow(0, 24, 65)[::8] > before.narrow(0, 24, 65)[::8]).float()
        codes = torch.matmul(weights, pattern)
        encoded[0, 0].narrow(0, 3, frames - 3).copy_(starts.float())
        encoded[0, 1].narrow(0, 3, frames - 3).copy_(codes + 1.0)
    encoded[0, 3] = 1.0
    return {"encoder": encoded, "encoder_length": torch.tensor([valid]).int()}
)";

    static constexpr const char* decoderSource = R"(
def forward(self, targets: Tensor, target_length: Tensor, h_in: Tensor, c_in: Tensor):
    token = targets.view(-1)[0].float()
    h = torch.tanh(0.5 * h_in + torch.matmul(h_in, self.mix) + 0.001 * token)
    decoder = torch.cat([token.view(1), h[1].view(-1).narrow(0, 1, 639)]).view(1, 640, 1)
    return {"decoder": decoder, "h_out": h, "c_out": 0.9 * c_in + h}
)";

    static constexpr const char* jointSource = R"(
def forward(self, encoder_step: Tensor, decoder_step: Tensor):
    e = encoder_step.view(-1)
    d = decoder_step.view(-1)
    token = 1024
    if bool(e[0] > 0.5) and bool(e[1] != d[0]):
        token = int(e[1])
    return {"token_id": torch.tensor([token]).int().view(1, 1, 1), "token_prob": torch.tensor([0.9]).view(1, 1, 1)}
)";
};

}  // namespace teglo::testing
