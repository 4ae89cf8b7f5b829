#pragma once
// Small text helpers of the Mandarin front end: keys compared by canonical equivalence are
// stored and looked up in NFC, and characters are extended grapheme clusters.

#include <filesystem>
#include <string>
#include <utility>
#include <variant>
#include <string>
#include <string_view>
#include <vector>

#include "TegloAudio/TTS/Shared/DescribedError.hpp"

namespace teglo {

/// An error of the Mandarin tables with a single case, described by the case's own `describe`.
template <class OnlyCase>
class MandarinTableError : public DescribedError<std::variant<OnlyCase>> {
public:
    explicit MandarinTableError(OnlyCase value)
        : DescribedError<std::variant<OnlyCase>>(std::variant<OnlyCase>(std::move(value)),
                                                 [](const OnlyCase& c) { return OnlyCase::describe(c); }) {}
};

}  // namespace teglo

namespace teglo::MandarinText {

/// The NFC form of the text; text that is plainly in NFC already (ASCII and the unified
/// ideographs) is returned without running the normaliser.
std::string nfcKey(std::string_view text);
/// The NFC form of the characters joined.
std::string nfcKey(const std::vector<std::string_view>& characters, std::size_t from, std::size_t count);
/// The whole file as UTF-8 text; a file that cannot be read, or is not UTF-8, fails with the
/// platform's file error.
std::string readUTF8File(const std::filesystem::path& path);

}  // namespace teglo::MandarinText
