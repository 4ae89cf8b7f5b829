#include "TegloAudio/TTS/ZivuvoDuz/Pipeline/ZivuvoDuzSynthesizer.hpp"

#include <chrono>
#include <cmath>

#include "DaxelCore/Support/Cancellation.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/Pipeline/ZivuvoDuzArrays.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/Pipeline/ZivuvoDuzModelStore.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/ZivuvoDuzConstants.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/ZivuvoDuzError.hpp"

namespace teglo::ZivuvoDuzSynthesizer {

namespace {

namespace ZA = ZivuvoDuzArrays;
using Stage = ZivuvoDuzStage;

std::shared_ptr<MLFeatureProvider> predictStageX5(Stage stage, const MLModel& model, const MLArrayMap& inputs,
                                                  double& timing, const std::stop_token& stop) {
    const MLDictionaryFeatureProvider provider(inputs);
    const auto start = std::chrono::steady_clock::now();
    try {
        auto out = model.prediction(provider, {}, stop);
        timing = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        return out;
    } catch (const daxel::CancellationError&) {
        throw;
    } catch (...) {
        throw ZivuvoDuzError(ZivuvoDuzError::PredictionFailed{std::string(rawValue(stage)), std::current_exception()});
    }
}

std::shared_ptr<MLMultiArray> outputArrayX5(const MLFeatureProvider& provider, const std::string& key, Stage stage) {
    auto array = provider.multiArray(key);
    if (!array)
        throw ZivuvoDuzError(ZivuvoDuzError::UnexpectedOutputShape{std::string(rawValue(stage)),
                                                                   "MLMultiArray for '" + key + "'", "nil"});
    return array;
}

std::shared_ptr<MLMultiArray> rebuild16X5(const MLFeatureProvider& provider, const std::string& key, Stage stage) {
    const auto array = outputArrayX5(provider, key, stage);
    return ZA::float16Array(array->shape(), *array);
}

std::shared_ptr<MLMultiArray> rebuild32X5(const MLFeatureProvider& provider, const std::string& key, Stage stage) {
    const auto array = outputArrayX5(provider, key, stage);
    return ZA::float32Array(array->shape(), *array);
}

}  // namespace

std::vector<int32_t> predictedDurations(const std::vector<float>& durations) {
    std::vector<int32_t> frames;
    frames.reserve(durations.size());
    for (float v : durations)
        if (!std::isfinite(v)) throw ZivuvoDuzError(ZivuvoDuzError::NonFiniteModelOutput{"postAlbert", "duration"});
    for (float v : durations) {
        const float rounded = std::round(v);
        frames.push_back(rounded <= 1 ? 1 : rounded > 2000 ? 2000 : static_cast<int32_t>(rounded));
    }
    return frames;
}

ZivuvoDuzSynthesisResult synthesize(const std::vector<int32_t>& inputIds, const std::vector<float>& styleS,
                                    const std::vector<float>& styleTimbre, float speed, ZivuvoDuzModelStore& store,
                                    const std::stop_token& stop) {
    if (styleS.size() != 128)
        throw ZivuvoDuzError(ZivuvoDuzError::InvalidVoicePack{"style_s must be length 128, got " + std::to_string(styleS.size())});
    if (styleTimbre.size() != 128)
        throw ZivuvoDuzError(
            ZivuvoDuzError::InvalidVoicePack{"style_timbre must be length 128, got " + std::to_string(styleTimbre.size())});
    daxel::checkCancellation(stop);

    const auto t = static_cast<int64_t>(inputIds.size());
    const auto ids = ZA::int32Array({1, t}, inputIds);
    const auto mask = ZA::int32Array({1, t}, std::vector<int32_t>(static_cast<std::size_t>(t), 1));
    const auto styleS16 = ZA::float16Array({1, 128}, styleS);
    const auto timbre32 = ZA::float32Array({1, 128}, styleTimbre);
    const auto timbre16 = ZA::float16Array({1, 128}, styleTimbre);
    const auto speedArray = ZA::float16Array({1}, std::vector<float>{speed});
    ZivuvoDuzStageTimings timings;

    const auto albert = predictStageX5(Stage::albert, *store.model(Stage::albert),
                                       {{"input_ids", ids}, {"attention_mask", mask}}, timings.albert, stop);
    const auto bertDur = rebuild16X5(*albert, "bert_dur", Stage::albert);
    daxel::checkCancellation(stop);

    const auto post = predictStageX5(Stage::postAlbert, *store.model(Stage::postAlbert),
                                     {{"bert_dur", bertDur},
                                      {"input_ids", ids},
                                      {"style_s", styleS16},
                                      {"speed", speedArray},
                                      {"attention_mask", mask}},
                                     timings.postAlbert, stop);
    const auto frames = predictedDurations(ZA::readFloats(*outputArrayX5(*post, "duration", Stage::postAlbert)));
    const auto d = rebuild16X5(*post, "d", Stage::postAlbert);
    const auto tEn = rebuild16X5(*post, "t_en", Stage::postAlbert);
    int64_t total = 0;
    for (int32_t f : frames) total += f;
    if (total > ZivuvoDuzConstants::maxAcousticFrames)
        throw ZivuvoDuzError(ZivuvoDuzError::AcousticFramesExceedCap{total, ZivuvoDuzConstants::maxAcousticFrames});
    daxel::checkCancellation(stop);

    const auto aligned = predictStageX5(Stage::alignment, *store.model(Stage::alignment),
                                        {{"pred_dur", ZA::int32Array({1, t}, frames)}, {"d", d}, {"t_en", tEn}},
                                        timings.alignment, stop);
    const auto en = rebuild16X5(*aligned, "en", Stage::alignment);
    const auto asr = rebuild16X5(*aligned, "asr", Stage::alignment);
    daxel::checkCancellation(stop);

    const auto prosody = predictStageX5(Stage::prosody, *store.model(Stage::prosody), {{"en", en}, {"style_s", styleS16}},
                                        timings.prosody, stop);
    const auto f0 = outputArrayX5(*prosody, "F0", Stage::prosody);
    const auto n = outputArrayX5(*prosody, "N", Stage::prosody);
    daxel::checkCancellation(stop);

    const auto noise = predictStageX5(Stage::noise, *store.model(Stage::noise),
                                      {{"F0_curve", ZA::float32Array(f0->shape(), *f0)}, {"style_timbre", timbre32}},
                                      timings.noise, stop);
    daxel::checkCancellation(stop);
    const auto source0 = rebuild16X5(*noise, "x_source_0", Stage::noise);
    const auto source1 = rebuild16X5(*noise, "x_source_1", Stage::noise);

    const auto vocoded = predictStageX5(Stage::vocoder, *store.model(Stage::vocoder),
                                        {{"asr", asr},
                                         {"F0_curve", ZA::float16Array(f0->shape(), *f0)},
                                         {"N_pred", ZA::float16Array(n->shape(), *n)},
                                         {"x_source_0", source0},
                                         {"x_source_1", source1},
                                         {"style_timbre", timbre16}},
                                        timings.vocoder, stop);
    daxel::checkCancellation(stop);
    const auto xPre = rebuild32X5(*vocoded, "x_pre", Stage::vocoder);

    const auto tail = predictStageX5(Stage::tail, *store.model(Stage::tail), {{"x_pre", xPre}}, timings.tail, stop);
    auto samples = ZA::readFloats(*outputArrayX5(*tail, "audio", Stage::tail));

    return ZivuvoDuzSynthesisResult(std::move(samples), ZivuvoDuzConstants::sampleRate, t, total, timings, inputIds, frames,
                                    std::nullopt, "", false);
}

}  // namespace teglo::ZivuvoDuzSynthesizer
