#include "TegloTorchScript/SyntheticKestrin.hpp"

#include <cstring>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "TegloTorchScript/SyntheticKokoro.hpp"

namespace teglo::SyntheticKestrin {

namespace fs = std::filesystem;
using T = MLMultiArrayDataType;

namespace {

/// Ids the duration table covers; the synthetic vocabulary's are far below.
constexpr int64_t tableSize = 512;

MLFeatureDescription feature(std::string name, std::vector<int64_t> shape) {
    const auto type = name == "input_ids" ? T::int32 : T::float32;
    return MLFeatureDescription{std::move(name), MLFeatureType::multiArray, MLMultiArrayConstraint(std::move(shape), type)};
}

std::shared_ptr<MLMultiArray> floats(const std::vector<float>& values) {
    auto array = MLMultiArray::make({static_cast<int64_t>(values.size())}, T::float32);
    std::memcpy(array->dataPointer(), values.data(), values.size() * sizeof(float));
    return array;
}

std::string textSource(bool batched) {
    return std::string(R"(
def forward(self, input_ids: Tensor):
    ids = input_ids.reshape(-1).long()
    n = ids.size(0)
    values = ids.float().view(1, 1, n)
    d = values + torch.arange(224).float().view(1, 224, 1) / 1000.0
    asr_tok = (values * -1.0).expand(1, 512, n).contiguous()
    return {"duration": self.durations.index_select(0, ids).view(1, n), "d": )") +
           (batched ? "d" : "d.view(224, n)") + R"(, "asr_tok": asr_tok}
)";
}

const char* const acousticSource = R"(
def forward(self, en: Tensor, asr: Tensor, noise: Tensor):
    held = en[0, 0, :].float().repeat_interleave(600)
    audio = noise.float().reshape(-1) * self.noise_gain + held * self.feature_gain
    return {"audio": audio.view(1, -1)}
)";

}  // namespace

void writeRepository(const fs::path& folder, const Options& options) {
    constexpr int64_t any = -1;
    std::vector<float> durations(tableSize, options.framesPerToken);
    for (const auto& [id, frames] : options.durationOfToken)
        if (id >= 0 && id < tableSize) durations[static_cast<std::size_t>(id)] = frames;
    SyntheticKokoro::writeModel(folder / "KestrinText.mlmodelc", "KestrinText", {feature("input_ids", {1, any})},
                                {feature("duration", {1, any}),
                                 feature("d", options.batchedProsody ? std::vector<int64_t>{1, 224, any}
                                                                     : std::vector<int64_t>{224, any}),
                                 feature("asr_tok", {1, 512, any})},
                                textSource(options.batchedProsody), {{"durations", floats(durations)}});
    SyntheticKokoro::writeModel(folder / "KestrinAcoustic.mlmodelc", "KestrinAcoustic",
                                {feature("en", {1, 224, any}), feature("asr", {1, 512, any}), feature("noise", {1, 1, any})},
                                {feature("audio", {1, any})}, acousticSource,
                                {{"noise_gain", floats({options.noiseGain})}, {"feature_gain", floats({options.featureGain})}});
    std::ofstream vocabulary(folder / "vocab.json", std::ios::binary | std::ios::trunc);
    vocabulary << SyntheticKokoro::vocabularyJSON();
    if (!vocabulary) throw std::runtime_error("Cannot write " + (folder / "vocab.json").string());
}

}  // namespace teglo::SyntheticKestrin
