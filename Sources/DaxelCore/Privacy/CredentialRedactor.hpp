#pragma once
// The one redaction pass of the system: replaces secrets and personal numbers in a text by
// markers "[REDACTED:" kind "]", rule by rule in catalogue order, and reports how many
// replacements it made and of which kinds. Every caller uses the shared instance.

#include "DaxelCore/Redaction/RedactionCatalog.hpp"
#include "DaxelCore/Support/Hashing.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace daxel {

class RedactionGate;

struct RedactionResult {
    std::string text;
    std::int64_t count = 0;
    std::set<std::string> kinds;

    friend bool operator==(const RedactionResult&, const RedactionResult&) = default;
};
DAXEL_HASHABLE(RedactionResult, text, count, kinds)

/// Redaction could not be carried out: a rule's expression did not compile, or a match ran
/// into its time or stack limit. The text must then not be kept or sent as it is.
class RedactionError : public std::runtime_error {
public:
    enum class Kind { ruleUnavailable, matchLimitExceeded };

    RedactionError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

class CredentialRedactor {
public:
    /// The process-wide instance, made once on first use.
    static const CredentialRedactor& shared();
    /// Makes the process-wide instance now, keeping its compiled scan in `cacheFolder` (and
    /// reading it back from there on later starts), then compiles the rules' expressions. Meant
    /// for a thread of its own at launch, so the first text to redact does not wait for the scan
    /// nor for the expressions it does not need; without it nothing is cached.
    static void prepareShared(const std::filesystem::path& cacheFolder);

    /// Whether a multi-pattern scan first rules out the rules that cannot match a text.
    enum class Gating { plain, gated };

    /// With the catalogue's rules, gated. A catalogue that does not compile leaves the instance
    /// unable to redact: every `redact` then throws.
    CredentialRedactor();
    /// With the given rules, in their order.
    explicit CredentialRedactor(std::vector<RedactionRule> rules, Gating gating = Gating::plain);

    const std::vector<RedactionRule>& rules() const { return rules_; }
    /// The rules (by index) that run on every text because the gate cannot take them.
    const std::vector<std::size_t>& alwaysRunRules() const;

    /// The text with every secret the rules find replaced. Throws RedactionError when it
    /// cannot redact (see above); it never returns a text it could not fully check.
    RedactionResult redact(std::string_view text) const;

    /// The same pass without the gate and without the rules' start hints: every rule searched
    /// from every position of the whole text. `redact` gives exactly this wherever this
    /// completes; it is the reference for tests and measurements, not for callers.
    RedactionResult redactPlain(std::string_view text) const;

private:
    RedactionResult run(std::string_view text, bool fast) const;
    /// What passes over one text share: where the rules may match, kept up to date while the
    /// text changes, and which rules the next pass runs.
    struct Passing;
    /// One pass over the text, counting into `result`: the rules before `passing.upTo`, and
    /// every rule after one that replaces something. Sets `passing.upTo` to the rules a further
    /// pass runs: those up to the last one that put a marker where it touches a word or stands
    /// one character from a number, which may let them find more; none when it put none.
    void pass(std::u16string& current, bool fast, RedactionResult& result, Passing& passing) const;

    std::vector<RedactionRule> rules_;
    std::shared_ptr<const RedactionGate> gate_;
    std::vector<std::u16string> markers_;
    /// For each rule whose own marker holds its context (a secret key's marker holds "aws"): how
    /// many units before and after one of its markers a match the marker brings within reach
    /// may start. Zero for the others.
    std::vector<std::pair<std::size_t, std::size_t>> reachOfOwnMarker_;
    std::optional<std::string> unavailable_;
};

}  // namespace daxel
