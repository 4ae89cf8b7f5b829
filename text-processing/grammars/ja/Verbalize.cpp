// The Japanese verbalize grammar: none yet, so every text comes back as it was written.

#include "Languages.hpp"

namespace textnorm::grammars::ja {

Rule verbalize() { return rejecting(); }

}  // namespace textnorm::grammars::ja
