// The spoken-form classes that are not built yet: each reads out nothing, so the sentence and
// phrase normalisers pass their text on unchanged. A class that is built replaces its entry
// here with a source file of its own.

#include "tn/en/Classes.hpp"

namespace textnorm::tn::en {

std::optional<std::string> address::parse(std::string_view) { return std::nullopt; }

std::optional<std::string> serial::parse(std::string_view) { return std::nullopt; }

}  // namespace textnorm::tn::en
