// The French verbalize grammar: none yet, so every text comes back as it was written.

#include "Languages.hpp"

namespace textnorm::grammars::fr {

Rule verbalize() { return rejecting(); }

}  // namespace textnorm::grammars::fr
