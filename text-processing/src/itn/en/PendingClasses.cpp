// The inverse classes that are not built yet: each recognises nothing, so the sentence and
// phrase normalisers pass their text on unchanged. A class that is built replaces its entry
// here with a source file of its own.

#include "itn/en/Classes.hpp"

namespace textnorm::itn::en {

std::optional<std::string> electronic::parse(std::string_view) { return std::nullopt; }

std::optional<std::string> telephone::parse(std::string_view) { return std::nullopt; }

}  // namespace textnorm::itn::en
