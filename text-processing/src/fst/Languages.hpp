#pragma once
// The grammar-based spoken form of each of the seven languages: the whole text through the
// language's classify, verbalize and post-processing grammars. Each never fails; a text the
// grammars do not accept comes back byte for byte.

#include <string>
#include <string_view>

namespace textnorm::fst {

namespace de { std::string normalize(std::string_view text); }
namespace en { std::string normalize(std::string_view text); }
namespace es { std::string normalize(std::string_view text); }
namespace fr { std::string normalize(std::string_view text); }
namespace hi { std::string normalize(std::string_view text); }
namespace ja { std::string normalize(std::string_view text); }
namespace zh { std::string normalize(std::string_view text); }

}  // namespace textnorm::fst
