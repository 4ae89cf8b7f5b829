#pragma once
// A lexical tagger for tests: the word units of the text (the word-like segments of the root
// locale's word breaks) get their class from a table by their exact text; words the table does
// not name are `other`, places outside any word `none`.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TegloPlatform/Language/LexicalTagger.hpp"

namespace teglo {

class ScriptedLexicalTagger final : public LexicalTagger {
public:
    using Table = std::map<std::string, LexicalClass, std::less<>>;

    ScriptedLexicalTagger(std::string text, Table classes);

    LexicalClass lexicalClass(std::size_t utf8Offset) override;

    /// A factory of scripted taggers over one table; each text a tagger is made over is added to
    /// `madeOver` when given.
    static LexicalTaggerFactory factory(Table classes, std::shared_ptr<std::vector<std::string>> madeOver = nullptr);

private:
    struct Word {
        std::size_t start;
        std::size_t end;
        LexicalClass lexicalClass;
    };

    std::string text_;
    /// The word-like segments in text order.
    std::vector<Word> words_;
};

}  // namespace teglo
