#include "TegloAudio/TTS/ZivuvoDuz/V3/ZivuvoDuzV3NativeSource.hpp"

#include <cblas.h>

#include <algorithm>
#include <cmath>

#include "DaxelCore/Support/Coding.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/V3/ZivuvoDuzV3Error.hpp"
#include "TegloPlatform/Files/FileManager.hpp"

namespace teglo {

namespace {

using Parameters = ZivuvoDuzV3NativeSource::Parameters;

// The file's four members; others are ignored.
struct NativeSourceFileX5 {
    std::vector<float> linearWeights;
    float linearBias = 0;
    std::vector<float> realBasis;
    std::vector<float> imagBasis;
};

[[maybe_unused]] daxel::JSONValue daxelEncode(const NativeSourceFileX5& v, daxel::CodingContext& c) {
    daxel::ObjectEncoder e(c);
    e.field("linear_weights", v.linearWeights).field("linear_bias", v.linearBias);
    e.field("real_basis", v.realBasis).field("imag_basis", v.imagBasis);
    return e.finish();
}

[[maybe_unused]] NativeSourceFileX5 daxelDecode(daxel::CodingTag<NativeSourceFileX5>, const daxel::JSONValue& j,
                                            daxel::CodingContext& c) {
    daxel::ObjectDecoder d(j, c);
    NativeSourceFileX5 v;
    d.field("linear_weights", v.linearWeights);
    d.field("linear_bias", v.linearBias);
    d.field("real_basis", v.realBasis);
    d.field("imag_basis", v.imagBasis);
    return v;
}

bool allFiniteX5(std::span<const float> values) {
    return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

Parameters checkedParametersX5(Parameters p) {
    const auto basisSize = static_cast<std::size_t>(ZivuvoDuzV3NativeSource::bins * ZivuvoDuzV3NativeSource::taps);
    if (p.linearWeights.size() != static_cast<std::size_t>(ZivuvoDuzV3NativeSource::harmonics) ||
        p.realBasis.size() != basisSize || p.imagBasis.size() != basisSize || !allFiniteX5(p.linearWeights) ||
        !allFiniteX5(p.realBasis) || !allFiniteX5(p.imagBasis) || !std::isfinite(p.linearBias))
        throw ZivuvoDuzV3Error::invalidInput("Invalid native source parameters");
    return p;
}

Parameters readParametersX5(const std::filesystem::path& url) {
    const auto file = daxel::decodeFromString<NativeSourceFileX5>(FileManager::contents(url));
    return Parameters{file.linearWeights, file.linearBias, file.realBasis, file.imagBasis};
}

}  // namespace

ZivuvoDuzV3NativeSource::ZivuvoDuzV3NativeSource(const std::filesystem::path& parametersURL)
    : parameters_(checkedParametersX5(readParametersX5(parametersURL))) {}

ZivuvoDuzV3NativeSource::ZivuvoDuzV3NativeSource(Parameters parameters) : parameters_(checkedParametersX5(std::move(parameters))) {}

std::vector<float> ZivuvoDuzV3NativeSource::waveform(std::span<const float> f0) const {
    const auto frames = static_cast<int64_t>(f0.size());
    if (frames < 1 || frames > maxFrames || !allFiniteX5(f0))
        throw ZivuvoDuzV3Error::invalidInput("Expected 1...4000 finite F0 frames");
    const int64_t n = samplesPerFrame * frames;
    std::vector<float> out(static_cast<std::size_t>(n), parameters_.linearBias);

    // Where each sample falls between two frame centres: the same for every harmonic.
    std::vector<int32_t> lower(static_cast<std::size_t>(n));
    std::vector<float> fraction(static_cast<std::size_t>(n));
    const auto lastFrame = static_cast<float>(frames - 1);
    for (int64_t k = 0; k < n; ++k) {
        float pos = (static_cast<float>(k) + 0.5f) * 0.0033333334f - 0.5f;
        pos = std::max(std::min(pos, lastFrame), 0.0f);
        const auto i0 = static_cast<int32_t>(pos);
        lower[static_cast<std::size_t>(k)] = i0;
        fraction[static_cast<std::size_t>(k)] = pos - static_cast<float>(i0);
    }
    // Per frame: the constant term and the sine's share, each scaled by the harmonic's weight.
    std::vector<float> noise(static_cast<std::size_t>(frames));
    std::vector<float> voicedShare(static_cast<std::size_t>(frames));
    for (int64_t l = 0; l < frames; ++l) {
        const float voiced = f0[static_cast<std::size_t>(l)] > 10.0f ? 1.0f : 0.0f;
        noise[static_cast<std::size_t>(l)] = (voiced * 0.003f + (1.0f - voiced) * 0.033333335f) * 0.01f;
        voicedShare[static_cast<std::size_t>(l)] = voiced;
    }

    std::vector<float> framePhase(static_cast<std::size_t>(frames));
    std::vector<float> sine(static_cast<std::size_t>(n));
    for (int64_t h = 1; h <= harmonics; ++h) {
        double accumulator = 0;
        for (int64_t j = 0; j < frames; ++j) {
            const float increment = (f0[static_cast<std::size_t>(j)] * static_cast<float>(h)) / 24000.0f;
            float sum = 0;
            for (int i = 0; i < samplesPerFrame; ++i) sum += increment;
            const float mean = sum / 300.0f;
            accumulator += static_cast<double>(mean);
            framePhase[static_cast<std::size_t>(j)] = static_cast<float>(accumulator) * 6.283185f * 300.0f;
        }
        const int32_t last = static_cast<int32_t>(frames - 1);
        for (int64_t k = 0; k < n; ++k) {
            const int32_t i0 = lower[static_cast<std::size_t>(k)];
            const int32_t i1 = std::min(i0 + 1, last);
            const float frac = fraction[static_cast<std::size_t>(k)];
            const float phase = (1.0f - frac) * framePhase[static_cast<std::size_t>(i0)] +
                                frac * framePhase[static_cast<std::size_t>(i1)];
            sine[static_cast<std::size_t>(k)] = std::sin(phase);
        }
        const float w = parameters_.linearWeights[static_cast<std::size_t>(h - 1)];
        for (int64_t l = 0; l < frames; ++l) {
            const float constant = noise[static_cast<std::size_t>(l)];
            const float voiced = voicedShare[static_cast<std::size_t>(l)];
            float* o = out.data() + l * samplesPerFrame;
            const float* s = sine.data() + l * samplesPerFrame;
            for (int64_t m = 0; m < samplesPerFrame; ++m) o[m] += w * (constant + voiced * (s[m] * 0.1f));
        }
    }
    for (float& v : out) v = std::tanh(v);
    return out;
}

std::vector<float> ZivuvoDuzV3NativeSource::spectrum(std::span<const float> waveform) const {
    if (waveform.empty() || !allFiniteX5(waveform)) throw ZivuvoDuzV3Error::invalidInput("Expected finite nonempty waveform");
    const auto n = static_cast<int64_t>(waveform.size());
    const int64_t e = spectrumFrames(n);
    auto sample = [&](int64_t padded) {
        const int64_t at = std::clamp<int64_t>(padded - padding, 0, n - 1);
        return waveform[static_cast<std::size_t>(at)];
    };
    // Frame matrix: tap j of frame t is padded sample j + 5 t.
    std::vector<float> frames(static_cast<std::size_t>(taps * e));
    for (int64_t j = 0; j < taps; ++j) {
        float* row = frames.data() + j * e;
        for (int64_t t = 0; t < e; ++t) row[t] = sample(j + hop * t);
    }
    std::vector<float> basis(static_cast<std::size_t>(rows * taps));
    std::copy(parameters_.realBasis.begin(), parameters_.realBasis.end(), basis.begin());
    std::copy(parameters_.imagBasis.begin(), parameters_.imagBasis.end(), basis.begin() + bins * taps);
    std::vector<float> product(static_cast<std::size_t>(rows * e));
    // In column blocks small enough that the BLAS runs each on the calling thread: over all the
    // columns at once it would wake its thread pool for a product of depth 20.
    constexpr int64_t block = 512;
    for (int64_t t0 = 0; t0 < e; t0 += block)
        cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, static_cast<int>(rows), static_cast<int>(std::min(block, e - t0)),
                    static_cast<int>(taps), 1.0f, basis.data(), static_cast<int>(taps), frames.data() + t0,
                    static_cast<int>(e), 0.0f, product.data() + t0, static_cast<int>(e));

    std::vector<float> out(static_cast<std::size_t>(rows * e));
    const float tiny = 1e-14f;
    for (int64_t k = 0; k < bins; ++k) {
        const float* re = product.data() + k * e;
        const float* im = product.data() + (bins + k) * e;
        float* magnitude = out.data() + k * e;
        float* phase = out.data() + (bins + k) * e;
        if (k == 0 || k == bins - 1) {
            for (int64_t t = 0; t < e; ++t) {
                magnitude[t] = std::sqrt(re[t] * re[t] + 0.0f + tiny);
                phase[t] = std::atan2(0.0f, re[t]);
            }
        } else {
            for (int64_t t = 0; t < e; ++t) {
                magnitude[t] = std::sqrt(re[t] * re[t] + im[t] * im[t] + tiny);
                phase[t] = std::atan2(im[t], re[t]);
            }
        }
    }
    return out;
}

}  // namespace teglo
