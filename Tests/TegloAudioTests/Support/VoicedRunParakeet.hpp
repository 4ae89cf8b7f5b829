#pragma once
// A synthetic Parakeet model set whose tokens come from the audio itself, so that words lost,
// doubled or misplaced where windows meet show in a transcript. Every 80 ms frame (1,280
// samples) whose mean square reaches `level`² after a quieter frame starts a voiced run, and
// the run's first frame yields one word token whose id derives from that frame's mean square;
// its timestamp is the frame's global index. The first frame of a window never starts a run
// (nothing before it is known), so a run cut by a window start is not reported by that window.
//
// The preprocessor puts each 10 ms frame's mean square in band 0 and records the calls it
// gets; the encoder marks run starts in feature 0; the prediction network echoes its token;
// the joint answers the marked token, else blank. Ids can be dropped for a number of encoder
// calls, so a test can lose a word in the windows of a transcription but not in later ones.

#include <unistd.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "../../Support/ModelBundles.hpp"
#include "TegloAudio/ASR/Parakeet/AsrTypes.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/TDT/AsrModels.hpp"
#include "TegloAudio/Shared/ANEMemoryUtils.hpp"
#include "TegloPlatform/ModelRuntime/MLModel.hpp"

namespace teglo::testing {

class VoicedRunParakeet {
public:
    struct Call {
        int64_t firstSample = 0;  ///< the window's first sample value × 10⁶, rounded (ramp audio)
        int64_t length = 0;       ///< "audio_length"
        bool operator==(const Call&) const = default;
    };

    explicit VoicedRunParakeet(AsrModelVersion version = AsrModelVersion::v3, float level = 0.02f)
        : blank_(blankId(version)),
          level_(level),
          folder_(std::filesystem::temp_directory_path() /
                  ("voiced-run-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++))) {
        using DT = MLMultiArrayDataType;
        const std::string prefix = folder_.filename().string() + "/";
        auto add = [&](const std::string& bundle, MLModelDescription description,
                       std::function<MLArrayMap(const MLArrayMap&)> behaviour) {
            registrations_.push_back(std::make_unique<ScriptedModelRegistration>(
                prefix + bundle, ScriptedModel{description, std::move(behaviour), nullptr}));
            writeScriptedBundle(folder_ / bundle, prefix + bundle, description);
            bundles_.push_back({bundle, prefix + bundle, description});
            return MLModel::load(folder_ / bundle);
        };
        models_.version = version;
        models_.preprocessor = add("Preprocessor.mlmodelc",
                                   {{feature("audio_signal", DT::float32, {1, -1}), feature("audio_length", DT::int32, {1})},
                                    {feature("mel", DT::float32, {1, 128, -1}), feature("mel_length", DT::int32, {1})}},
                                   [this](const MLArrayMap& in) { return preprocess(in); });
        models_.encoder = add("Encoder.mlmodelc",
                              {{feature("mel", DT::float32, {1, 128, -1}), feature("mel_length", DT::int32, {1})},
                               {feature("encoder", DT::float32, {1, 1024, -1}), feature("encoder_length", DT::int32, {1})}},
                              [this](const MLArrayMap& in) { return encode(in); });
        models_.decoder = add("Decoder.mlmodelc",
                              {{feature("targets", DT::int32, {1, 1}), feature("target_length", DT::int32, {1}),
                                feature("h_in", DT::float32, {2, 1, 640}), feature("c_in", DT::float32, {2, 1, 640})},
                               {feature("decoder", DT::float32, {1, 640, 1}), feature("h_out", DT::float32, {2, 1, 640}),
                                feature("c_out", DT::float32, {2, 1, 640})}},
                              [](const MLArrayMap& in) { return predict(in); });
        models_.joint = add("JointDecisionv3.mlmodelc",
                            {{feature("encoder_step", DT::float32, {1, 1024, 1}), feature("decoder_step", DT::float32, {1, 640, 1})},
                             {feature("token_id", DT::int32, {1, 1, 1}), feature("token_prob", DT::float32, {1, 1, 1}),
                              feature("duration", DT::int32, {1, 1, 1}), feature("top_k_ids", DT::int32, {1, 1, 1, 4}),
                              feature("top_k_logits", DT::float32, {1, 1, 1, 4})}},
                            [this](const MLArrayMap& in) { return decide(in); });
        for (int id = 0; id < blank_; ++id) models_.vocabulary[id] = "\u2581w" + std::to_string(id);
    }
    ~VoicedRunParakeet() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    VoicedRunParakeet(const VoicedRunParakeet&) = delete;
    VoicedRunParakeet& operator=(const VoicedRunParakeet&) = delete;

    const AsrModels& models() const { return models_; }

    /// Writes the four bundles and "parakeet_vocab.json" into `folder` (a hub repository, say).
    void writeFolder(const std::filesystem::path& folder) const {
        for (const auto& b : bundles_) writeScriptedBundle(folder / b.file, b.scriptedName, b.description);
        std::ofstream vocabulary(folder / "parakeet_vocab.json", std::ios::binary);
        vocabulary << "[";
        for (int id = 0; id < blank_; ++id) vocabulary << (id ? "," : "") << "\"\u2581w" << id << "\"";
        vocabulary << "]\n";
    }

    /// The id a run whose first frame has mean square `meanSquare` gets.
    int idFor(float meanSquare) const {
        return 100 + static_cast<int>(static_cast<int64_t>(static_cast<double>(meanSquare) * 1e6) % (blank_ - 200));
    }

    /// The tokens of every run of a whole recording, as one window would see them.
    std::vector<WindowToken> reference(std::span<const float> samples) const {
        const std::vector<float> squares = melSquares(samples.data(), static_cast<int64_t>(samples.size()), 1);
        const std::vector<float> frames = frameSquares(squares);
        std::vector<WindowToken> out;
        for (size_t t = 1; t < frames.size(); ++t)
            if (voiced(frames[t]) && !voiced(frames[t - 1])) out.push_back({idFor(frames[t]), static_cast<int64_t>(t), 0.95f, 1});
        return out;
    }

    /// The next `calls` encoder calls report none of `ids`.
    void dropIds(std::set<int> ids, int calls) {
        std::lock_guard lock(mutex_);
        dropped_ = std::move(ids);
        dropCalls_ = calls;
    }
    /// The `n`-th preprocessor call from now (1 for the next) fails with "scripted window failure".
    void failOnCall(int n) {
        std::lock_guard lock(mutex_);
        failIn_ = n;
    }
    std::vector<Call> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    void clearCalls() {
        std::lock_guard lock(mutex_);
        calls_.clear();
    }

private:
    static std::atomic<int>& counter() {
        static std::atomic<int> value{0};
        return value;
    }

    bool voiced(float meanSquare) const { return meanSquare >= level_ * level_; }

    static std::vector<float> melSquares(const float* samples, int64_t length, int64_t stride) {
        std::vector<float> out(static_cast<size_t>(length / 160 + 1), 0.0f);
        for (size_t f = 0; f < out.size(); ++f) {
            double sum = 0;
            int64_t count = 0;
            for (int64_t s = static_cast<int64_t>(f) * 160; s < std::min<int64_t>(length, static_cast<int64_t>(f) * 160 + 160);
                 ++s, ++count)
                sum += static_cast<double>(samples[s * stride]) * samples[s * stride];
            out[f] = count ? static_cast<float>(sum / static_cast<double>(count)) : 0.0f;
        }
        return out;
    }

    static std::vector<float> frameSquares(const std::vector<float>& squares) {
        std::vector<float> out((squares.size() + 7) / 8, 0.0f);
        for (size_t t = 0; t < out.size(); ++t) {
            double sum = 0;
            for (size_t k = 8 * t; k < std::min(squares.size(), 8 * t + 8); ++k) sum += squares[k];
            out[t] = static_cast<float>(sum / 8.0);
        }
        return out;
    }

    MLArrayMap preprocess(const MLArrayMap& in) {
        using DT = MLMultiArrayDataType;
        const auto& audio = *in.at("audio_signal");
        const int64_t n = audio.shape()[1];
        const int64_t length = std::clamp<int64_t>(static_cast<int64_t>((*in.at("audio_length"))[0]), 0, n);
        const auto* samples = static_cast<const float*>(audio.dataPointer());
        {
            std::lock_guard lock(mutex_);
            calls_.push_back({std::llround(static_cast<double>(samples[0]) * 1e6), length});
            if (failIn_ > 0 && --failIn_ == 0) throw std::runtime_error("scripted window failure");
        }
        const std::vector<float> squares = melSquares(samples, length, audio.strides()[1]);
        auto mel = MLMultiArray::make({1, 128, n / 160 + 1}, DT::float32);
        for (size_t f = 0; f < squares.size() && static_cast<int64_t>(f) < n / 160 + 1; ++f) (*mel)[static_cast<int64_t>(f)] = squares[f];
        auto melLength = MLMultiArray::make({1}, DT::int32);
        (*melLength)[0] = static_cast<double>(length / 160 + 1);
        return {{"mel", mel}, {"mel_length", melLength}};
    }

    MLArrayMap encode(const MLArrayMap& in) {
        using DT = MLMultiArrayDataType;
        const auto& mel = *in.at("mel");
        const int64_t melFrames = mel.shape()[2];
        const int64_t actual = std::min<int64_t>(melFrames, static_cast<int64_t>((*in.at("mel_length"))[0]));
        std::vector<float> squares(static_cast<size_t>(actual));
        for (int64_t f = 0; f < actual; ++f) squares[static_cast<size_t>(f)] = static_cast<float>(mel[f]);
        const std::vector<float> frames = frameSquares(squares);
        std::set<int> dropped;
        {
            std::lock_guard lock(mutex_);
            if (dropCalls_ > 0) {
                --dropCalls_;
                dropped = dropped_;
            }
        }
        const int64_t total = (melFrames + 7) / 8;
        auto encoder = MLMultiArray::make({1, 1024, total}, DT::float32);
        for (size_t t = 1; t < frames.size(); ++t)
            if (voiced(frames[t]) && !voiced(frames[t - 1]) && !dropped.contains(idFor(frames[t])))
                (*encoder)[static_cast<int64_t>(t)] = idFor(frames[t]) + 1;
        auto length = MLMultiArray::make({1}, DT::int32);
        (*length)[0] = std::ceil((*in.at("mel_length"))[0] / 8.0);
        return {{"encoder", encoder}, {"encoder_length", length}};
    }

    static MLArrayMap predict(const MLArrayMap& in) {
        using DT = MLMultiArrayDataType;
        auto decoder = MLMultiArray::make({1, 640, 1}, DT::float32);
        (*decoder)[0] = (*in.at("targets"))[0];
        auto h = MLMultiArray::make({2, 1, 640}, DT::float32);
        auto c = MLMultiArray::make({2, 1, 640}, DT::float32);
        teglo::copyData(*h, *in.at("h_in"));
        teglo::copyData(*c, *in.at("c_in"));
        return {{"decoder", decoder}, {"h_out", h}, {"c_out", c}};
    }

    MLArrayMap decide(const MLArrayMap& in) const {
        using DT = MLMultiArrayDataType;
        const long value = std::lround((*in.at("encoder_step"))[0]);
        const long token = value >= 1 ? value - 1 : blank_;
        auto id = MLMultiArray::make({1, 1, 1}, DT::int32);
        auto prob = MLMultiArray::make({1, 1, 1}, DT::float32);
        auto duration = MLMultiArray::make({1, 1, 1}, DT::int32);
        (*id)[0] = static_cast<double>(token);
        (*prob)[0] = token == blank_ ? 0.99 : 0.95;
        (*duration)[0] = 1;
        auto ids = MLMultiArray::make({1, 1, 1, 4}, DT::int32);
        auto logits = MLMultiArray::make({1, 1, 1, 4}, DT::float32);
        for (int k = 0; k < 4; ++k) {
            (*ids)[k] = static_cast<double>(token);
            (*logits)[k] = 10.0 - k;
        }
        return {{"token_id", id}, {"token_prob", prob}, {"duration", duration}, {"top_k_ids", ids}, {"top_k_logits", logits}};
    }

    struct Bundle {
        std::string file;
        std::string scriptedName;
        MLModelDescription description;
    };
    std::vector<Bundle> bundles_;
    int blank_;
    float level_;
    std::filesystem::path folder_;
    std::vector<std::unique_ptr<ScriptedModelRegistration>> registrations_;
    AsrModels models_;
    mutable std::mutex mutex_;
    std::vector<Call> calls_;
    std::set<int> dropped_;
    int dropCalls_ = 0;
    int failIn_ = 0;
};

}  // namespace teglo::testing
