#include "TegloAudio/TTS/ZivuvoDuz/V3/ZivuvoDuzV3Pipeline.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <set>
#include <system_error>

#include "DaxelCore/Support/Cancellation.hpp"
#include "DaxelCore/Support/UUID.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/V3/ZivuvoDuzV3Arrays.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/V3/ZivuvoDuzV3Error.hpp"
#include "TegloPlatform/ModelRuntime/MLModelError.hpp"

namespace teglo {

namespace fs = std::filesystem;
namespace A = ZivuvoDuzV3Arrays;
using T = MLMultiArrayDataType;

namespace {

std::shared_ptr<MLModel> openV3ModelX5(const fs::path& folder, const std::string& name, MLComputeUnits units,
                                   bool lowPrecision) {
    const fs::path compiled = folder / (name + ".mlmodelc");
    const fs::path package = folder / (name + ".mlpackage");
    MLModelConfiguration configuration;
    configuration.computeUnits = units;
    configuration.allowLowPrecisionAccumulationOnGPU = lowPrecision;
    std::error_code ec;
    if (fs::exists(compiled, ec)) return MLModel::load(compiled, configuration);
    if (!fs::exists(package, ec)) throw ZivuvoDuzV3Error::missingModel(name);

    // Compile once; the compiled folder is moved in whole, so a reader never sees half of one.
    const fs::path temporary = MLModel::compileModel(package);
    const fs::path staging = fs::path(compiled.string() + "." + daxel::UUID::make().uuidString());
    struct Cleanup {
        fs::path staging, temporary;
        ~Cleanup() {
            std::error_code ignored;
            fs::remove_all(staging, ignored);
            fs::remove_all(temporary.parent_path(), ignored);
        }
    } cleanup{staging, temporary};
    fs::copy(temporary, staging, fs::copy_options::recursive);
    fs::rename(staging, compiled, ec);
    if (ec && !fs::exists(compiled)) throw fs::filesystem_error("Cannot install compiled model", staging, compiled, ec);
    return MLModel::load(compiled, configuration);
}

std::shared_ptr<MLMultiArray> v3OutputX5(const MLFeatureProvider& provider, const std::string& name) {
    auto array = provider.multiArray(name);
    if (!array) throw ZivuvoDuzV3Error::missingOutput(name);
    return array;
}

double millisecondsX5(std::chrono::steady_clock::time_point start, std::chrono::steady_clock::time_point end) {
    const auto ns = [](auto t) {
        return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count());
    };
    return ns(end) / 1e6 - ns(start) / 1e6;
}

std::vector<float> sliceX5(const std::vector<float>& values, std::size_t from, std::size_t count) {
    return {values.begin() + static_cast<std::ptrdiff_t>(from), values.begin() + static_cast<std::ptrdiff_t>(from + count)};
}

}  // namespace

std::vector<int64_t> ZivuvoDuzV3Pipeline::buckets(const fs::path& folder, const std::string& prefix) {
    std::set<int64_t> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const fs::path& path = entry.path();
        const auto extension = path.extension().string();
        if (extension != ".mlpackage" && extension != ".mlmodelc") continue;
        const std::string stem = path.stem().string();
        if (!path.filename().string().starts_with(prefix)) continue;
        const std::string rest = stem.substr(std::min(prefix.size(), stem.size()));
        int64_t value = 0;
        const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
        if (rest.empty() || error != std::errc() || end != rest.data() + rest.size()) continue;
        found.insert(value);
    }
    return {found.begin(), found.end()};
}

ZivuvoDuzV3Pipeline::ZivuvoDuzV3Pipeline(const fs::path& baseDirectory, const fs::path& fastDirectory,
                                         const fs::path& decoderDirectory)
    : source_(fastDirectory / "native-source.json"),
      albertBuckets_(buckets(fastDirectory, "KokoroAlbert_")),
      decoderBuckets_(buckets(decoderDirectory, "KokoroDecoderPre_")) {
    if (albertBuckets_.empty() || decoderBuckets_.empty()) throw ZivuvoDuzV3Error::missingModel("Static buckets");
    using U = MLComputeUnits;
    for (const char* key : {"Albert", "PostAlbert", "Alignment", "Prosody", "Noise", "Vocoder", "Tail"}) {
        const std::string k = key;
        const bool versioned = k == "Noise" || k == "Prosody" || k == "Tail";
        const U units = k == "Noise" || k == "Tail" ? U::cpuAndGPU : U::cpuAndNeuralEngine;
        models_[k] = openV3ModelX5(baseDirectory, "Kokoro" + k + (versioned ? "_v2" : ""), units, true);
    }
    for (int64_t a : albertBuckets_)
        models_["Albert_" + std::to_string(a)] =
            openV3ModelX5(fastDirectory, "KokoroAlbert_" + std::to_string(a), U::cpuAndNeuralEngine, false);
    for (int64_t d : decoderBuckets_)
        models_["Decoder_" + std::to_string(d)] =
            openV3ModelX5(decoderDirectory, "KokoroDecoderPre_" + std::to_string(d), U::cpuAndNeuralEngine, false);
    models_["SourceGenerator"] = openV3ModelX5(fastDirectory, "KokoroSourceGenerator", U::cpuAndGPU, false);
}

ZivuvoDuzV3Pipeline::Result ZivuvoDuzV3Pipeline::synthesize(const std::vector<int32_t>& inputIds,
                                                             const std::vector<float>& style, float speed,
                                                             const std::stop_token& stop) {
    const auto n = inputIds.size();
    const bool validIds = std::all_of(inputIds.begin(), inputIds.end(), [](int32_t id) { return id >= 0 && id <= maxTokenId; });
    const bool validStyle = style.size() == 256 && std::all_of(style.begin(), style.end(), [](float v) { return std::isfinite(v); });
    const bool validSpeed = speed >= 5.9604645e-8f && speed <= 65504.0f;
    if (n < 2 || n > 512 || !validIds || !validStyle || !validSpeed) throw ZivuvoDuzV3Error::invalidInput(inputMessage);
    std::lock_guard guard(lock_);
    return run(inputIds, style, speed, stop);
}

std::shared_ptr<MLMultiArray> ZivuvoDuzV3Pipeline::resizeTime(const MLMultiArray& array, int64_t length) {
    const auto& shape = array.shape();
    const auto rank = shape.size();
    if ((rank != 2 && rank != 3) || shape[0] != 1 || array.dataType() != T::float16 || length < 1)
        throw ZivuvoDuzV3Error::invalidInput("Invalid resize shape");
    auto resizedShape = shape;
    resizedShape.back() = length;
    auto result = MLMultiArray::make(resizedShape, T::float16);
    const int64_t channels = rank == 3 ? shape[1] : 1;
    const int64_t channelStride = rank == 3 ? array.strides()[1] : 0;
    const int64_t timeStride = array.strides().back();
    const int64_t kept = std::min(length, shape.back());
    const auto* in = static_cast<const uint16_t*>(array.dataPointer());
    auto* out = static_cast<uint16_t*>(result->dataPointer());
    for (int64_t c = 0; c < channels; ++c)
        for (int64_t t = 0; t < kept; ++t) out[c * length + t] = in[c * channelStride + t * timeStride];
    return result;
}

ZivuvoDuzV3Pipeline::Result ZivuvoDuzV3Pipeline::run(const std::vector<int32_t>& inputIds, const std::vector<float>& style,
                                                     float speed, const std::stop_token& stop) {
    using Clock = std::chrono::steady_clock;
    Result result;
    auto& timings = result.timings;
    const auto predict = [&](const std::string& name, MLArrayMap inputs) {
        const auto found = models_.find(name);
        if (found == models_.end()) throw ZivuvoDuzV3Error::missingModel(name);
        const MLModel& model = *found->second;
        const auto start = Clock::now();
        for (auto& [key, array] : inputs) {
            const auto* description = model.modelDescription().input(key);
            if (!description || description->type != MLFeatureType::multiArray) continue;
            const auto declared = description->multiArrayConstraint.dataType;
            if (declared == T::float16 && array->dataType() != T::float16) array = A::halfCopy(*array);
            else if (declared == T::float32 && array->dataType() != T::float32) array = A::singleCopy(*array);
        }
        daxel::checkCancellation(stop);
        auto provider = model.prediction(MLDictionaryFeatureProvider(inputs), {}, stop);
        timings[name] = millisecondsX5(start, Clock::now());
        return provider;
    };

    const auto n = static_cast<int64_t>(inputIds.size());
    const auto ids = A::int32Array({1, n}, inputIds);
    const auto ones = A::int32Array({1, n}, std::vector<int32_t>(static_cast<std::size_t>(n), 1));
    const auto styleS = A::float16Array({1, 128}, sliceX5(style, 128, 128));
    const auto styleTimbre = A::float16Array({1, 128}, sliceX5(style, 0, 128));
    const auto speedArray = A::float16Array({1}, std::vector<float>{speed});

    // 1. Albert, in the smallest bucket that holds the ids, cropped back to n.
    std::shared_ptr<MLMultiArray> bertDur;
    const auto albert = std::find_if(albertBuckets_.begin(), albertBuckets_.end(), [&](int64_t a) { return a >= n; });
    if (albert != albertBuckets_.end()) {
        const int64_t a = *albert;
        std::vector<int32_t> padded(inputIds);
        padded.resize(static_cast<std::size_t>(a), 0);
        std::vector<int32_t> mask(static_cast<std::size_t>(a), 0);
        std::fill_n(mask.begin(), n, 1);
        const auto out = predict("Albert_" + std::to_string(a),
                                 {{"input_ids", A::int32Array({1, a}, padded)}, {"attention_mask", A::int32Array({1, a}, mask)}});
        const auto values = A::readFloats(*v3OutputX5(*out, "bert_dur"));
        const auto needed = static_cast<std::size_t>(n * hiddenWidth);
        if (values.size() < needed) throw ZivuvoDuzV3Error::invalidInput("Albert output 'bert_dur' is too short");
        bertDur = A::float16Array({1, n, hiddenWidth}, sliceX5(values, 0, needed));
    } else {
        const auto out = predict("Albert", {{"input_ids", ids}, {"attention_mask", ones}});
        bertDur = A::halfCopy(*v3OutputX5(*out, "bert_dur"));
    }

    // 2. PostAlbert sees the unpadded length.
    const auto post = predict("PostAlbert", {{"bert_dur", bertDur},
                                             {"input_ids", ids},
                                             {"attention_mask", ones},
                                             {"style_s", styleS},
                                             {"speed", speedArray}});
    const auto durations = A::readFloats(*v3OutputX5(*post, "duration"));
    const auto d = v3OutputX5(*post, "d");
    const auto tEn = v3OutputX5(*post, "t_en");

    // 3. Frames per token.
    int64_t frames = 0;
    for (float v : durations) {
        if (!std::isfinite(v) || v < 0 || v > 2000) throw ZivuvoDuzV3Error::invalidInput("Invalid predicted durations");
        const auto f = std::max<int32_t>(1, static_cast<int32_t>(std::round(v)));
        result.predictedDurations.push_back(f);
        frames += f;
    }
    if (durations.empty() || frames < 2 || frames > maxFrames)
        throw ZivuvoDuzV3Error::invalidInput("Audio exceeds 2000-frame limit");
    result.acousticFrames = frames;

    // 4. Alignment.
    const auto aligned = predict("Alignment", {{"pred_dur", A::int32Array({1, n}, result.predictedDurations)},
                                               {"d", A::halfCopy(*d)},
                                               {"t_en", A::halfCopy(*tEn)}});
    const auto asr = A::halfCopy(*v3OutputX5(*aligned, "asr"));
    const auto en = A::halfCopy(*v3OutputX5(*aligned, "en"));

    // 5. Prosody.
    const auto prosody = predict("Prosody", {{"en", en}, {"style_s", styleS}});
    const auto f0 = v3OutputX5(*prosody, "F0");
    const auto nPred = v3OutputX5(*prosody, "N");
    const auto f0Half = A::halfCopy(*f0);
    const auto nHalf = A::halfCopy(*nPred);

    // 6. The decoder bucket with the native source, else the general-shape chain.
    std::shared_ptr<MLMultiArray> xPre;
    std::vector<float> samples;
    bool haveSamples = false;
    const auto decoder = std::find_if(decoderBuckets_.begin(), decoderBuckets_.end(), [&](int64_t b) { return b >= frames; });
    if (decoder != decoderBuckets_.end()) {
        result.usedFastVocoder = true;
        const int64_t bucket = *decoder;
        const auto sourceStart = Clock::now();
        const auto f0Values = A::readFloats(*f0);
        if (static_cast<int64_t>(f0Values.size()) != 2 * frames)
            throw ZivuvoDuzV3Error::invalidInput("Prosody output 'F0' does not hold 2 values per frame");
        const auto wave = source_.waveform(f0Values);
        const int64_t harFrames = ZivuvoDuzV3NativeSource::spectrumFrames(static_cast<int64_t>(wave.size()));
        const auto har = A::float32Array({1, ZivuvoDuzV3NativeSource::rows, harFrames}, source_.spectrum(wave));
        timings["NativeSource"] = millisecondsX5(sourceStart, Clock::now());

        std::vector<float> mask(static_cast<std::size_t>(bucket), 0.0f);
        std::fill_n(mask.begin(), frames, 1.0f);
        const auto decoded = predict("Decoder_" + std::to_string(bucket), {{"asr", resizeTime(*asr, bucket)},
                                                                           {"F0_curve", resizeTime(*f0Half, 2 * bucket)},
                                                                           {"N_pred", resizeTime(*nHalf, 2 * bucket)},
                                                                           {"style_timbre", styleTimbre},
                                                                           {"mask", A::float16Array({1, 1, bucket}, mask)}});
        const auto features = resizeTime(*v3OutputX5(*decoded, "features"), 2 * frames);

        const auto& generator = *models_.at("SourceGenerator");
        const auto& description = generator.modelDescription();
        MLArrayMap inputs;
        if (description.input("ref_s")) {
            const auto filled = [](int64_t count, float value) { return std::vector<float>(static_cast<std::size_t>(count), value); };
            inputs = {{"x_pre", features},
                      {"har", har},
                      {"ref_s", A::float32Array({1, 256}, style)},
                      {"mask", A::float32Array({1, 1, 2 * frames}, filled(2 * frames, 1.0f))},
                      {"mask_x10", A::float32Array({1, 1, 20 * frames}, filled(20 * frames, 1.0f))},
                      {"mask_x60", A::float32Array({1, 1, harFrames}, filled(harFrames, 1.0f))}};
            if (const auto* weights = description.input("weights_x10")) {
                const auto& declared = weights->multiArrayConstraint.shape;
                if (declared.size() < 2) throw ZivuvoDuzV3Error::invalidInput("Invalid 'weights_x10' shape");
                const auto shaped = [&](int64_t count) {
                    return declared[1] == 1 ? A::Shape{1, 1, count} : A::Shape{1, count, 1};
                };
                inputs["weights_x10"] = A::float16Array(shaped(20 * frames), filled(20 * frames, 0.0009765625f));
                inputs["weights_x60"] = A::float16Array(shaped(harFrames), filled(harFrames, 0.0009765625f));
            }
        } else {
            inputs = {{"features", features}, {"har", har}, {"style_timbre", styleTimbre}};
        }
        const auto generated = predict("SourceGenerator", std::move(inputs));
        if (auto audio = generated->multiArray("audio")) {
            samples = A::readFloats(*audio);
            haveSamples = true;
        } else if (auto waveform = generated->multiArray("waveform")) {
            samples = A::readFloats(*waveform);
            haveSamples = true;
        } else {
            xPre = v3OutputX5(*generated, "x_pre");
        }
    } else {
        const auto noise = predict("Noise", {{"F0_curve", A::singleCopy(*f0)},
                                             {"style_timbre", A::float32Array({1, 128}, sliceX5(style, 0, 128))}});
        const auto source0 = v3OutputX5(*noise, "x_source_0");
        const auto source1 = v3OutputX5(*noise, "x_source_1");
        const auto vocoded = predict("Vocoder", {{"asr", asr},
                                                 {"F0_curve", f0Half},
                                                 {"N_pred", nHalf},
                                                 {"style_timbre", styleTimbre},
                                                 {"x_source_0", A::halfCopy(*source0)},
                                                 {"x_source_1", A::halfCopy(*source1)}});
        xPre = v3OutputX5(*vocoded, "x_pre");
    }

    // 7. Tail.
    if (!haveSamples) {
        const auto tail = predict("Tail", {{"x_pre", A::singleCopy(*xPre)}});
        samples = A::readFloats(*v3OutputX5(*tail, "audio"));
    }

    // 8. Exactly 600 finite samples per frame.
    if (static_cast<int64_t>(samples.size()) != samplesPerFrame * frames ||
        !std::all_of(samples.begin(), samples.end(), [](float v) { return std::isfinite(v); }))
        throw ZivuvoDuzV3Error::invalidInput("Invalid audio output");
    result.samples = std::move(samples);
    return result;
}

}  // namespace teglo
