#pragma once
// The forward discrete Fourier transform, unscaled, over KissFFT: of complex input on split real
// and imaginary arrays, and of real input (the non-negative half of its spectrum). Set-ups exist
// for the lengths f × 2^n with f in {1, 3, 5, 15} and n ≥ 3 (8, 16, 24, 40, ..., 512, ...), the
// lengths the toolkit's models were built around; other lengths have none.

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

/// The transform of real input: X_k for k = 0 ... length/2, from one complex transform of half the
/// length over the even and odd samples taken as real and imaginary parts.
class RealDFTSetup {
public:
    /// None for a length outside the supported set.
    static std::unique_ptr<RealDFTSetup> makeForward(size_t length);
    ~RealDFTSetup();

    size_t length() const { return length_; }
    size_t bins() const { return length_ / 2 + 1; }

    /// Reads `length()` samples and writes `bins()` values. Only reads the set-up.
    void execute(const float* input, std::complex<float>* output, DFTSetup::Scratch& scratch) const;
    /// |X_k|² for the `bins()` values.
    void powerSpectrum(const float* input, float* power, DFTSetup::Scratch& scratch) const;

private:
    template <class Emit>
    void transform(const float* input, DFTSetup::Scratch& scratch, Emit&& emit) const;
    RealDFTSetup(size_t length, void* config, std::vector<std::complex<float>> twiddles)
        : length_(length), config_(config), twiddles_(std::move(twiddles)) {}
    size_t length_;
    void* config_;
    std::vector<std::complex<float>> twiddles_;  ///< e^(-2πi k / length) for k = 0 ... length/2
};

}  // namespace teglo
