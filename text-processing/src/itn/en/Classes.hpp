#pragma once
// The classes of English inverse normalisation (spoken to written). Each `parse` takes one
// candidate text and gives its written form, or nothing when the text is not of that class;
// nothing is never an error. Which class is asked on which stretch of text is decided by the
// sentence normaliser.

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::itn::en {

__extension__ typedef __int128 Int128;

/// A reading of number words: the number they say, or nothing.
using NumberReading = std::optional<Int128> (*)(std::string_view text);

namespace cardinal {
/// The plain reading of spoken numbers ("two thousand and five", "one two three").
std::optional<Int128> words_to_number(std::string_view text);
/// The aviation reading of spoken numbers.
std::optional<Int128> words_to_number_aviation(std::string_view text);
/// The cardinal class, reading its text with `reading`.
std::optional<std::string> parse_with_reading(std::string_view text, NumberReading reading);
}  // namespace cardinal

namespace whitelist { std::optional<std::string> parse(std::string_view text); }
namespace punctuation { std::optional<std::string> parse(std::string_view text); }
namespace word { std::optional<std::string> parse(std::string_view text); }
namespace money { std::optional<std::string> parse(std::string_view text); }
namespace measure { std::optional<std::string> parse(std::string_view text); }
namespace date { std::optional<std::string> parse(std::string_view text); }
namespace time { std::optional<std::string> parse(std::string_view text); }
namespace electronic { std::optional<std::string> parse(std::string_view text); }
namespace decimal { std::optional<std::string> parse(std::string_view text); }
namespace fraction { std::optional<std::string> parse(std::string_view text); }
namespace ordinal { std::optional<std::string> parse(std::string_view text); }
namespace telephone { std::optional<std::string> parse(std::string_view text); }

}  // namespace textnorm::itn::en
