// The Spanish classify grammar: none yet, so every text comes back as it was written.

#include "Languages.hpp"

namespace textnorm::grammars::es {

Rule classify() { return rejecting(); }

}  // namespace textnorm::grammars::es
