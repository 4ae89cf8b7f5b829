// The English post-processing grammar: runs over the joined spoken text and tidies what the
// verbalize grammar, which sees one token at a time, cannot. The rewrites are the rows of
// post.tsv; everything else is kept.

#include "Languages.hpp"

namespace textnorm::grammars::en {

Rule post() { return rewrite_all(table("en/post.tsv")); }

}  // namespace textnorm::grammars::en
