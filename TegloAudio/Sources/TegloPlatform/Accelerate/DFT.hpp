#pragma once
// The forward complex discrete Fourier transform on split real and imaginary arrays, unscaled,
// over KissFFT. Set-ups exist for the lengths f × 2^n with f in {1, 3, 5, 15} and n ≥ 3 (8, 16,
// 24, 40, ..., 512, ...), the lengths the toolkit's models were built around; other lengths have
// none.

#include <complex>
#include <cstddef>
#include <memory>
#include <vector>

namespace teglo {

class DFTSetup {
public:
    /// None for a length outside the supported set.
    static std::unique_ptr<DFTSetup> makeForward(size_t length);
    static bool supportsLength(size_t length);
    ~DFTSetup();

    size_t length() const { return length_; }

    /// Working storage of one transform; a caller running transforms on several threads gives
    /// each thread its own.
    struct Scratch {
        std::vector<std::complex<float>> in, out;
    };

    /// X_k = sum over n of x_n e^(-2πi k n / N), for `length()` values of each array. The set-up
    /// is only read, so one set-up serves several threads with their own scratch.
    void execute(const float* realIn, const float* imagIn, float* realOut, float* imagOut, Scratch& scratch) const;

private:
    DFTSetup(size_t length, void* config) : length_(length), config_(config) {}
    size_t length_;
    void* config_;
};

}  // namespace teglo
