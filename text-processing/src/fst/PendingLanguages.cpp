// The languages whose grammars are not built yet: their grammars accept no text, so every text
// comes back byte for byte. A language that is built replaces its entry here with a source
// file of its own.

#include "fst/Languages.hpp"

namespace textnorm::fst {

std::string de::normalize(std::string_view text) { return std::string(text); }

std::string en::normalize(std::string_view text) { return std::string(text); }

std::string es::normalize(std::string_view text) { return std::string(text); }

std::string fr::normalize(std::string_view text) { return std::string(text); }

std::string hi::normalize(std::string_view text) { return std::string(text); }

std::string ja::normalize(std::string_view text) { return std::string(text); }

std::string zh::normalize(std::string_view text) { return std::string(text); }

}  // namespace textnorm::fst
