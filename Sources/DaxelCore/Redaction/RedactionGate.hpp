#pragma once
// The fast first phase of redaction: one multi-pattern scan (Hyperscan) that tells, for every
// rule, whether its expression could match anywhere in a text. A rule the gate rules out is
// skipped; every other rule runs through its ICU expression, which stays the matcher of record.
//
// The gate must never rule out a rule that would match. Each expression is compiled in
// Hyperscan's prefilter mode (which widens what it cannot run, such as look-around) after a
// rewrite that only widens it further where the two engines differ: word boundaries and
// anchors are dropped, and `\s`, `\d`, `\w` and classes accept any character beyond ASCII. The
// scan runs over a projection of the text with one byte per character, in which every character
// beyond ASCII becomes the byte 0x80. Characters beyond ASCII that fold to ASCII letters
// ("ß", the long s, the Kelvin sign, ligatures) make every case-insensitive rule run.

#include "DaxelCore/Redaction/RedactionCatalog.hpp"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace daxel {

class RedactionGate {
public:
    /// Compiles the gate for the rules, in their order. Never fails: a rule whose expression the
    /// gate cannot take always runs, and a gate that cannot be built at all lets every rule run.
    explicit RedactionGate(const std::vector<RedactionRule>& rules);
    ~RedactionGate();
    RedactionGate(const RedactionGate&) = delete;
    RedactionGate& operator=(const RedactionGate&) = delete;

    /// For every rule, whether it may match the text: false only where the gate proved it
    /// cannot. A scan that fails answers true for every rule.
    std::vector<bool> mayMatch(std::u16string_view text) const;

    /// The rules (by index) that always run because the gate could not take their expression.
    const std::vector<std::size_t>& alwaysRun() const;

    /// The expression the gate compiles for an ICU pattern, or none when it cannot take it.
    static std::optional<std::string> gatePattern(std::string_view icuPattern);

private:
    struct Database;
    std::unique_ptr<Database> database_;
};

}  // namespace daxel
