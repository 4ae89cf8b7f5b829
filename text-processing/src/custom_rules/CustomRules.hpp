#pragma once
// User rules: fixed replacements of a spoken phrase by a written form, in one process-wide
// store that inverse normalisation asks before every built-in class. A rule matches a whole
// phrase or span only, compared in lower case.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::custom_rules {

/// Adds the rule, or replaces the written form of the rule with the same key (the spoken form
/// in full Unicode lower case, not trimmed), keeping its place in the list.
void add_rule(std::string_view spoken, std::string_view written);
/// Drops the rule whose key is the lower-cased spoken form; true when one was dropped.
bool remove_rule(std::string_view spoken);
void clear_rules();
std::size_t rule_count();
/// The written form of the first rule whose key equals the text lower-cased and then trimmed.
std::optional<std::string> parse(std::string_view text);

}  // namespace textnorm::custom_rules
