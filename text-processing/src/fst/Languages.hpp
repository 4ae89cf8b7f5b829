#pragma once
// The grammar-based spoken form of each of the seven languages: the whole text through the
// language's classify, verbalize and post-processing grammars. Each never fails; a text the
// classify grammar does not accept comes back byte for byte. A language's first call loads all
// of its grammars (classify, verbalize, then post-processing), even when the text is rejected.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fst/Grammar.hpp"

namespace textnorm::fst {

namespace de {
extern LazyGrammar CLASSIFY, VERBALIZE;
std::string normalize(std::string_view text);
}  // namespace de
namespace en {
extern LazyGrammar CLASSIFY, VERBALIZE, POST;
std::string normalize(std::string_view text);
/// The grammars' spoken form of the one token that reads the bytes [begin, end) of the text
/// (`driver::spoken_token_at`).
std::optional<std::string> spoken_token_at(std::string_view text, std::size_t begin, std::size_t end);
}  // namespace en
namespace es {
extern LazyGrammar CLASSIFY, VERBALIZE;
std::string normalize(std::string_view text);
}  // namespace es
namespace fr {
extern LazyGrammar CLASSIFY, VERBALIZE;
std::string normalize(std::string_view text);
}  // namespace fr
namespace hi {
extern LazyGrammar CLASSIFY, VERBALIZE, POST;
std::string normalize(std::string_view text);
}  // namespace hi
namespace ja {
extern LazyGrammar CLASSIFY, VERBALIZE;
std::string normalize(std::string_view text);
}  // namespace ja
namespace zh {
extern LazyGrammar CLASSIFY, VERBALIZE;
std::string normalize(std::string_view text);
}  // namespace zh

/// The sixteen grammars as the build embedded them, in the order of their file names
/// ("de_classify.fst" … "zh_verbalize.fst").
const std::vector<const EmbeddedGrammar*>& embedded_grammars();

}  // namespace textnorm::fst
