// The English verbalize grammar: one token, as the driver serialises it, in words.

#include "Languages.hpp"
#include "en/Numbers.hpp"

namespace textnorm::grammars::en {

namespace {



Rule cardinal() {
    const Rule minus = field("negative", cross("-", " minus"));
    return group("cardinal", (minus.ques() + field("integer", number_words(true))) | field("digits", spelled_digits()));
}

}  // namespace

Rule verbalize() { return token(field("name", byte_range(1, 255).plus()) | cardinal()); }

}  // namespace textnorm::grammars::en
