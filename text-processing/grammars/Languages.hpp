#pragma once
// The grammars of each language, one source file per language and role: <lang>/Classify.cpp,
// <lang>/Verbalize.cpp and, for English and Hindi, <lang>/Post.cpp. textnorm-make-grammars
// builds and embeds what these return. (C++17, like every source that includes OpenFst.)

#include "Layer.hpp"

namespace textnorm::grammars {

/// A grammar that accepts no text: the driver then gives every text back as it was.
Rule rejecting();

namespace de {
Rule classify();
Rule verbalize();
}  // namespace de
namespace en {
Rule classify();
Rule verbalize();
Rule post();
}  // namespace en
namespace es {
Rule classify();
Rule verbalize();
}  // namespace es
namespace fr {
Rule classify();
Rule verbalize();
}  // namespace fr
namespace hi {
Rule classify();
Rule verbalize();
Rule post();
}  // namespace hi
namespace ja {
Rule classify();
Rule verbalize();
}  // namespace ja
namespace zh {
Rule classify();
Rule verbalize();
}  // namespace zh

}  // namespace textnorm::grammars
