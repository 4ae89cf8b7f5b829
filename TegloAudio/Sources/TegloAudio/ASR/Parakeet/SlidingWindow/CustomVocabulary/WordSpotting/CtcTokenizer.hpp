#pragma once
// Spells vocabulary terms in the CTC spotter model's token ids, through the byte-pair encoder
// of the model folder's "tokenizer.json".

#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TegloAudio/ASR/Parakeet/SlidingWindow/CustomVocabulary/WordSpotting/BpeTokenizer.hpp"

namespace teglo {

class CtcTokenizer {
public:
    class Error : public std::exception {
    public:
        enum class Kind { tokenizerNotFound, missingFile, initializationFailed, applicationSupportNotFound };

        static Error tokenizerNotFound(const std::filesystem::path& folder);
        static Error missingFile(const std::string& name, const std::filesystem::path& folder);
        static Error initializationFailed(std::exception_ptr underlying);
        static Error applicationSupportNotFound();

        Kind kind() const { return kind_; }
        /// The underlying error of `initializationFailed`.
        std::exception_ptr underlyingError() const { return underlying_; }
        const char* what() const noexcept override { return description_.c_str(); }

    private:
        Error(Kind kind, std::string description, std::exception_ptr underlying = nullptr)
            : kind_(kind), description_(std::move(description)), underlying_(std::move(underlying)) {}
        Kind kind_;
        std::string description_;
        std::exception_ptr underlying_;
    };

    /// `load(from:)` on the 110M model's folder in the models directory, whatever variant is used.
    static std::shared_ptr<CtcTokenizer> load();
    /// Reads "tokenizer.json" in `folder`; throws Error.
    static std::shared_ptr<CtcTokenizer> load(const std::filesystem::path& folder);

    explicit CtcTokenizer(BpeTokenizer bpeTokenizer) : bpeTokenizer_(std::move(bpeTokenizer)) {}

    const BpeTokenizer& bpeTokenizer() const { return bpeTokenizer_; }

    /// The ids of the text with a word boundary before it.
    std::vector<int64_t> encode(const std::string& text) const;
    std::vector<int64_t> encodeWithoutBoundary(const std::string& text) const;
    /// `encode`'s spelling, followed by `encodeWithoutBoundary`'s when the two differ.
    std::vector<std::vector<int64_t>> encodeVariants(const std::string& text) const;

private:
    BpeTokenizer bpeTokenizer_;
};

}  // namespace teglo
