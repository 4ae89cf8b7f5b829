#include "TegloPlatform/Language/LexicalTagger.hpp"

namespace teglo {

namespace {

bool startsWith(std::string_view tag, std::string_view prefix) {
    if (tag.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = tag[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != prefix[i]) return false;
    }
    return true;
}

}  // namespace

LexicalClass lexicalClassOfPennTag(std::string_view tag) {
    if (startsWith(tag, "NN")) return LexicalClass::noun;
    if (startsWith(tag, "VB")) return LexicalClass::verb;
    if (startsWith(tag, "JJ")) return LexicalClass::adjective;
    if (startsWith(tag, "RB")) return LexicalClass::adverb;
    return LexicalClass::other;
}

}  // namespace teglo
