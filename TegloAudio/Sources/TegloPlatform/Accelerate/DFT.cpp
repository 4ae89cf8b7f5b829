#include "TegloPlatform/Accelerate/DFT.hpp"

#include <kiss_fft.h>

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

}  // namespace teglo
