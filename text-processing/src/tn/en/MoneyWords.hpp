#pragma once
// The amount reading of money, shared with the range class.

#include <cstdint>
#include <string>

namespace textnorm::tn::en {

/// "two thousand and five": "and" before a last group below a hundred, none in the thousands.
std::string amount_words(std::int64_t n);

}  // namespace textnorm::tn::en
