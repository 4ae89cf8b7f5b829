#pragma once
// The key under which two spellings of a person's or thing's name count as the same name
// ("Dr. Jane Smith" and "jane smith"), and the spellings a name is looked up under. Kept apart
// from the database's own name key, which only folds and collapses white space.

#include <string>
#include <string_view>
#include <vector>

namespace daxel::pipeline::NameNormalizer {

/// Folded, trimmed of punctuation and blanks, words trimmed of full stops and commas, a leading
/// "the" and then one leading honorific dropped when more words follow; may be empty.
std::string normalize(std::string_view name);

/// The trimmed name as written and, when its normalised form differs from it lower-cased, the
/// normalised form.
std::vector<std::string> lookupVariants(std::string_view name);

}  // namespace daxel::pipeline::NameNormalizer
