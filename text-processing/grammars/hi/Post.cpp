// The Hindi post-processing grammar: none yet, so every text comes back as it was written.

#include "Languages.hpp"

namespace textnorm::grammars::hi {

Rule post() { return rejecting(); }

}  // namespace textnorm::grammars::hi
