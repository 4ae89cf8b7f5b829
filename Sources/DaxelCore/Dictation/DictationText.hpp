#pragma once
// Tidies recognised speech into sentence-like text before it is inserted.

#include <string>
#include <string_view>

namespace daxel::DictationText {

/// Trims the text, folds each run of white space into one space, capitalises a lower-case first
/// character, ends it with a full stop when it ends in a letter or a number, and adds one space
/// when asked. Empty (or only white space) stays empty, without the space.
std::string tidy(std::string_view text, bool addsTrailingSpace);

}  // namespace daxel::DictationText
