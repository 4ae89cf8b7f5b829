#pragma once
// The Spanish words a number agrees with: any lower-case word after a number that is not a
// preposition, conjunction, article, pronoun or common verb (es/not-nouns.tsv) is taken for the
// noun the number counts, feminine when es/feminine-nouns.tsv lists it or it ends as feminine
// nouns do ("-a", "-ión", "-dad", "-tad", "-tud", "-umbre", "-triz", "-sis", with their plurals)
// and es/masculine-nouns.tsv does not list it, masculine otherwise.

#include "Layer.hpp"

namespace textnorm::grammars::es {

/// A noun after a number, as written (an acceptor).
Rule noun_word();
/// The feminine nouns among them, except a singular that begins with a stressed "a" ("arma"),
/// which takes "un".
Rule feminine_noun();
/// Every other noun.
Rule masculine_noun();

}  // namespace textnorm::grammars::es
