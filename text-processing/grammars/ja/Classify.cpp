// The Japanese classify grammar: numbers in ASCII or full-width digits, with what follows a
// number (a counter such as 匹 or 円, 年, 月, 日) kept as written after it; every other text is
// kept as written.

#include "Languages.hpp"
#include "cjk/Common.hpp"

namespace textnorm::grammars::ja {

Rule classify() {
    return cjk::classify_text(cjk::number_classes(table("ja/units.tsv"), table("ja/currencies.tsv")));
}

}  // namespace textnorm::grammars::ja
