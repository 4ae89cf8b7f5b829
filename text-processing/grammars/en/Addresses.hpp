#pragma once
// English e-mail and web addresses, both sides: the classify grammar's reading of one run of
// text as an address and the verbalize grammar's words for it. The readings are those of the
// rule-based spoken form ("john.smith@mail.com" → "john dot smith at mail dot com",
// "https://www.site.com/index.html" → "HTTPS colon slash slash WWW dot site dot com slash index
// dot HTML"); the word lists are the address_*.tsv tables.

#include "Layer.hpp"

namespace textnorm::grammars::en {

/// Classify side: the body of an "electronic" group for one run of text without white space
/// (an e-mail address, a web address with a scheme or "www.", a host name with an optional
/// path, a dotted IPv4 address, or words joined by "/"). Runs of "and/or" in any letter case
/// are not addresses; `kept_slash_words` reads them as written.
Rule address_fields();
Rule kept_slash_words();

/// Verbalize side: the "electronic" group in words.
Rule address_words();

}  // namespace textnorm::grammars::en
