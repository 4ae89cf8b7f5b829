// The Hindi verbalize grammar: none yet, so every text comes back as it was written.

#include "Languages.hpp"

namespace textnorm::grammars::hi {

Rule verbalize() { return rejecting(); }

}  // namespace textnorm::grammars::hi
