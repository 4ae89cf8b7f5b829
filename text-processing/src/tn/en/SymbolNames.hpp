#pragma once
// The names of the signs a word of letters, digits and signs is read with ("C#" C hash, "AT&T"
// AT and T), shared by the English rule classes and the English grammars, which the generator
// builds from the same table. (C++17, like every source the grammar generator compiles.)

#include <array>
#include <string_view>
#include <utility>

namespace textnorm::tn::en {

inline constexpr std::array<std::pair<std::string_view, std::string_view>, 23> kSymbolNames = {{
    {"#", "hash"},         {"$", "dollar"},        {"%", "percent"},     {"&", "and"},
    {"*", "asterisk"},     {"+", "plus"},          {"/", "slash"},       {"=", "equal sign"},
    {"@", "at"},           {"^", "circumflex"},    {"_", "underscore"},  {"|", "vertical bar"},
    {"~", "tilde"},        {"\u00A3", "pound"},    {"\u00A5", "yen"},    {"\u00A7", "section"},
    {"\u00A9", "copyright"}, {"\u00AE", "registered trademark"}, {"\u00B0", "degree"},
    {"\u00BA", "degree"},  {"\u20A9", "won"},      {"\u20AC", "euro"},   {"\u2122", "trademark"},
}};

}  // namespace textnorm::tn::en
