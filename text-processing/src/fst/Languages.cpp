// The seven languages' entries and their grammars. The grammars' bytes are written by the
// build (text-processing/grammars) into a generated source beside this library.

#include "fst/Languages.hpp"

#include "fst/Driver.hpp"

namespace textnorm::fst {

namespace embedded {
extern const EmbeddedGrammar de_classify, de_verbalize, en_classify, en_verbalize, en_postprocess, es_classify,
    es_verbalize, fr_classify, fr_verbalize, hi_classify, hi_verbalize, hi_postprocess, ja_classify, ja_verbalize,
    zh_classify, zh_verbalize;
}  // namespace embedded

namespace {

constexpr const char* kSpaced = " ";
constexpr const char* kJoined = "";

std::string run(LazyGrammar& classify, LazyGrammar& verbalize, LazyGrammar* post, std::string_view text,
                std::string_view separator) {
    const Grammar& c = classify.get();
    const Grammar& v = verbalize.get();
    const Grammar* p = post != nullptr ? &post->get() : nullptr;
    return driver::normalize(c, v, p, text, separator);
}

}  // namespace

namespace de {
constinit LazyGrammar CLASSIFY{embedded::de_classify};
constinit LazyGrammar VERBALIZE{embedded::de_verbalize};
std::string normalize(std::string_view text) { return run(CLASSIFY, VERBALIZE, nullptr, text, kSpaced); }
}  // namespace de

namespace en {
constinit LazyGrammar CLASSIFY{embedded::en_classify};
constinit LazyGrammar VERBALIZE{embedded::en_verbalize};
constinit LazyGrammar POST{embedded::en_postprocess};
std::string normalize(std::string_view text) { return run(CLASSIFY, VERBALIZE, &POST, text, kSpaced); }
std::optional<std::string> spoken_token_at(std::string_view text, std::size_t begin, std::size_t end) {
    return driver::spoken_token_at(CLASSIFY.get(), VERBALIZE.get(), text, begin, end);
}
}  // namespace en

namespace es {
constinit LazyGrammar CLASSIFY{embedded::es_classify};
constinit LazyGrammar VERBALIZE{embedded::es_verbalize};
std::string normalize(std::string_view text) { return run(CLASSIFY, VERBALIZE, nullptr, text, kSpaced); }
}  // namespace es

namespace fr {
constinit LazyGrammar CLASSIFY{embedded::fr_classify};
constinit LazyGrammar VERBALIZE{embedded::fr_verbalize};
std::string normalize(std::string_view text) { return run(CLASSIFY, VERBALIZE, nullptr, text, kSpaced); }
}  // namespace fr

namespace hi {
constinit LazyGrammar CLASSIFY{embedded::hi_classify};
constinit LazyGrammar VERBALIZE{embedded::hi_verbalize};
constinit LazyGrammar POST{embedded::hi_postprocess};
std::string normalize(std::string_view text) { return run(CLASSIFY, VERBALIZE, &POST, text, kSpaced); }
}  // namespace hi

namespace ja {
constinit LazyGrammar CLASSIFY{embedded::ja_classify};
constinit LazyGrammar VERBALIZE{embedded::ja_verbalize};
std::string normalize(std::string_view text) { return run(CLASSIFY, VERBALIZE, nullptr, text, kJoined); }
}  // namespace ja

namespace zh {
constinit LazyGrammar CLASSIFY{embedded::zh_classify};
constinit LazyGrammar VERBALIZE{embedded::zh_verbalize};
std::string normalize(std::string_view text) { return run(CLASSIFY, VERBALIZE, nullptr, text, kJoined); }
}  // namespace zh

const std::vector<const EmbeddedGrammar*>& embedded_grammars() {
    static const std::vector<const EmbeddedGrammar*> all = {
        &embedded::de_classify,    &embedded::de_verbalize, &embedded::en_classify, &embedded::en_postprocess,
        &embedded::en_verbalize,   &embedded::es_classify,  &embedded::es_verbalize, &embedded::fr_classify,
        &embedded::fr_verbalize,   &embedded::hi_classify,  &embedded::hi_postprocess, &embedded::hi_verbalize,
        &embedded::ja_classify,    &embedded::ja_verbalize, &embedded::zh_classify,  &embedded::zh_verbalize,
    };
    return all;
}

}  // namespace textnorm::fst
