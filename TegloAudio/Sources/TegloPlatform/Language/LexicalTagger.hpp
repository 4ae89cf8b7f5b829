#pragma once
// The part of speech of words in a text: a tagger is made over one text and tells the lexical
// class of the word unit at a UTF-8 offset of it. Two backends: ScriptedLexicalTagger, which
// tests fill from a table, and PerlLexicalTagger, over Lingua::EN::Tagger in a perl child.

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

namespace teglo {

enum class LexicalClass {
    noun,
    verb,
    adjective,
    adverb,
    /// A word of any other class (a determiner, a pronoun, punctuation ...).
    other,
    /// No word at that place, or the tagger could not tell.
    none,
};

class LexicalTagger {
public:
    virtual ~LexicalTagger() = default;

    /// The class of the word unit that holds the byte at `utf8Offset` of the tagger's text.
    virtual LexicalClass lexicalClass(std::size_t utf8Offset) = 0;
};

/// Makes a tagger over one text.
using LexicalTaggerFactory = std::function<std::unique_ptr<LexicalTagger>(std::string_view text)>;

/// The class of a Penn Treebank tag, in any letter case: NN* nouns, VB* verbs, JJ* adjectives,
/// RB* adverbs, every other tag other.
LexicalClass lexicalClassOfPennTag(std::string_view tag);

}  // namespace teglo
