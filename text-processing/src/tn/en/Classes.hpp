#pragma once
// The classes of English spoken-form normalisation (written to spoken). Each `parse` takes one
// candidate text and gives its spoken form, or nothing when the text is not of that class;
// nothing is never an error. Which class is asked on which stretch of text is decided by the
// sentence normaliser.

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::en {

namespace whitelist { std::optional<std::string> parse(std::string_view text); }
namespace math { std::optional<std::string> parse(std::string_view text); }
namespace roman { std::optional<std::string> parse(std::string_view text); }
namespace money { std::optional<std::string> parse(std::string_view text); }
namespace measure { std::optional<std::string> parse(std::string_view text); }
namespace address { std::optional<std::string> parse(std::string_view text); }
namespace date { std::optional<std::string> parse(std::string_view text); }
namespace time { std::optional<std::string> parse(std::string_view text); }
namespace fraction { std::optional<std::string> parse(std::string_view text); }
namespace electronic { std::optional<std::string> parse(std::string_view text); }
namespace range { std::optional<std::string> parse(std::string_view text); }
namespace telephone { std::optional<std::string> parse(std::string_view text); }
namespace ordinal { std::optional<std::string> parse(std::string_view text); }
namespace decimal { std::optional<std::string> parse(std::string_view text); }
namespace cardinal { std::optional<std::string> parse(std::string_view text); }
namespace serial { std::optional<std::string> parse(std::string_view text); }
namespace word {
std::optional<std::string> parse(std::string_view text);
/// "#" before a whole number, said "number" ("#1" is "number one"), else none.
std::optional<std::string> numbered(std::string_view text);
}  // namespace word

}  // namespace textnorm::tn::en
