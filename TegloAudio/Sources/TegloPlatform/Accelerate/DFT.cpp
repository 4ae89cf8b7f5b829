#include "TegloPlatform/Accelerate/DFT.hpp"

#include <kiss_fft.h>

#include <cmath>
#include <numbers>

namespace teglo {

static_assert(sizeof(std::complex<float>) == sizeof(kiss_fft_cpx), "complex layouts differ");

bool DFTSetup::supportsLength(size_t length) {
    if (length < 8) return false;
    size_t n = 0;
    while (length % 2 == 0) {
        length /= 2;
        ++n;
    }
    return n >= 3 && (length == 1 || length == 3 || length == 5 || length == 15);
}

std::unique_ptr<DFTSetup> DFTSetup::makeForward(size_t length) {
    if (!supportsLength(length)) return nullptr;
    kiss_fft_cfg config = kiss_fft_alloc(static_cast<int>(length), 0, nullptr, nullptr);
    if (!config) return nullptr;
    return std::unique_ptr<DFTSetup>(new DFTSetup(length, config));
}

DFTSetup::~DFTSetup() { kiss_fft_free(config_); }

void DFTSetup::execute(const float* realIn, const float* imagIn, float* realOut, float* imagOut,
                       Scratch& scratch) const {
    scratch.in.resize(length_);
    scratch.out.resize(length_);
    for (size_t i = 0; i < length_; ++i) scratch.in[i] = {realIn[i], imagIn[i]};
    // Distinct input and output: KissFFT then only reads the configuration.
    kiss_fft(static_cast<kiss_fft_cfg>(config_), reinterpret_cast<const kiss_fft_cpx*>(scratch.in.data()),
             reinterpret_cast<kiss_fft_cpx*>(scratch.out.data()));
    for (size_t i = 0; i < length_; ++i) {
        realOut[i] = scratch.out[i].real();
        imagOut[i] = scratch.out[i].imag();
    }
}

std::unique_ptr<RealDFTSetup> RealDFTSetup::makeForward(size_t length) {
    if (!DFTSetup::supportsLength(length)) return nullptr;
    const size_t half = length / 2;
    kiss_fft_cfg config = kiss_fft_alloc(static_cast<int>(half), 0, nullptr, nullptr);
    if (!config) return nullptr;
    std::vector<std::complex<float>> twiddles(half + 1);
    for (size_t k = 0; k <= half; ++k) {
        const double angle = -2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(length);
        twiddles[k] = {static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle))};
    }
    return std::unique_ptr<RealDFTSetup>(new RealDFTSetup(length, config, std::move(twiddles)));
}

RealDFTSetup::~RealDFTSetup() { kiss_fft_free(config_); }

void RealDFTSetup::execute(const float* input, std::complex<float>* output, DFTSetup::Scratch& scratch) const {
    transform(input, scratch, [output](size_t k, float re, float im) { output[k] = {re, im}; });
}

void RealDFTSetup::powerSpectrum(const float* input, float* power, DFTSetup::Scratch& scratch) const {
    transform(input, scratch, [power](size_t k, float re, float im) { power[k] = re * re + im * im; });
}

template <class Emit>
void RealDFTSetup::transform(const float* input, DFTSetup::Scratch& scratch, Emit&& emit) const {
    const size_t half = length_ / 2;
    scratch.out.resize(half);
    // Consecutive samples are the real and imaginary parts of one complex value: the input is
    // read in place as half as many complex values.
    kiss_fft(static_cast<kiss_fft_cfg>(config_), reinterpret_cast<const kiss_fft_cpx*>(input),
             reinterpret_cast<kiss_fft_cpx*>(scratch.out.data()));
    // Z = E + iO for the transforms E of the even and O of the odd samples, both of real input:
    // E_k = (Z_k + conj Z_(h-k)) / 2, O_k = (Z_k - conj Z_(h-k)) / 2i, and X_k = E_k + w^k O_k.
    const std::complex<float>* z = scratch.out.data();
    for (size_t k = 0; k <= half; ++k) {
        const std::complex<float> a = z[k == half ? 0 : k];
        const std::complex<float> b = z[k == 0 ? 0 : half - k];
        // b stands for its conjugate below.
        const float evenRe = 0.5f * (a.real() + b.real()), evenIm = 0.5f * (a.imag() - b.imag());
        const float oddRe = 0.5f * (a.imag() + b.imag()), oddIm = -0.5f * (a.real() - b.real());
        const std::complex<float> w = twiddles_[k];
        emit(k, evenRe + w.real() * oddRe - w.imag() * oddIm, evenIm + w.real() * oddIm + w.imag() * oddRe);
    }
}

}  // namespace teglo
