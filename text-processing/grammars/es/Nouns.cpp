// The Spanish words a number agrees with (see Nouns.hpp).

#include "es/Nouns.hpp"

#include <iterator>

namespace textnorm::grammars::es {

namespace {

Rule lower_letter() { return byte_range('a', 'z') | chars("ñáéíóúü"); }

Rule ending(const char* const* endings, std::size_t count) {
    Rule out;
    for (std::size_t i = 0; i < count; ++i) out = out | accept(endings[i]);
    return lower_letter().star() + out;
}

}  // namespace

Rule noun_word() {
    static const Rule rule = [] {
        const Rule word = lower_letter().plus();
        // Verb forms no noun has: the preterite ("nació", "llegaron", "vivieron") and the
        // imperfect ("estaba", "vivían").
        const char* const verbs[] = {"ó", "aron", "ieron", "aba", "aban", "ían"};
        const Rule excluded = input_set(table("es/not-nouns.tsv")) | ending(verbs, std::size(verbs));
        return difference(word, excluded).optimize();
    }();
    return rule;
}

Rule feminine_noun() {
    static const Rule rule = [] {
        const char* const endings[] = {"a",    "as",    "ión",   "iones",  "dad",    "dades", "tad", "tades",
                                       "tud",  "tudes", "umbre", "umbres", "triz",   "trices", "sis"};
        // People named for what they do ("artista", "turista", "astronauta", "demócrata",
        // "pediatra") are counted in the masculine.
        const char* const persons[] = {"ista", "istas", "nauta", "nautas", "crata", "cratas", "iatra", "iatras"};
        const Rule by_ending = difference(ending(endings, std::size(endings)), ending(persons, std::size(persons)));
        const Rule feminine = input_set(table("es/feminine-nouns.tsv")) | by_ending;
        const Rule masculine = input_set(table("es/masculine-nouns.tsv")) | input_set(table("es/stressed-a-nouns.tsv"));
        return compose(noun_word(), difference(feminine, masculine)).optimize();
    }();
    return rule;
}

Rule masculine_noun() {
    static const Rule rule = difference(noun_word(), feminine_noun()).optimize();
    return rule;
}

}  // namespace textnorm::grammars::es
