#include "DaxelCore/Privacy/CredentialRedactor.hpp"

#include "DaxelCore/Redaction/RedactionGate.hpp"
#include "DaxelCore/Support/Text.hpp"

#include <mutex>

namespace daxel {

namespace {

std::vector<std::u16string> markersOf(const std::vector<RedactionRule>& rules) {
    std::vector<std::u16string> markers;
    markers.reserve(rules.size());
    for (const RedactionRule& rule : rules) markers.push_back(Text::toUTF16("[REDACTED:" + rule.kind + "]"));
    return markers;
}

/// The range a match replaces: the first listed group that took part and is not empty, or the
/// whole match when the rule lists no groups.
std::optional<TextRange> chosenRange(const RedactionRule& rule, const RegexMatch& match) {
    if (rule.groups.empty()) {
        const auto& whole = match.utf16[0];
        if (whole && whole->length > 0) return whole;
        return std::nullopt;
    }
    for (const std::int64_t group : rule.groups) {
        if (group < 0 || static_cast<std::size_t>(group) >= match.utf16.size()) continue;
        const auto& range = match.utf16[static_cast<std::size_t>(group)];
        if (range && range->length > 0) return range;
    }
    return std::nullopt;
}

}  // namespace

namespace {
/// Where the catalogue's compiled scan is kept, once the launch has said so.
std::mutex catalogueCacheLock;
std::optional<std::filesystem::path> catalogueCacheFolder;
}  // namespace

const CredentialRedactor& CredentialRedactor::shared() {
    static const CredentialRedactor instance;
    return instance;
}

void CredentialRedactor::prepareShared(const std::filesystem::path& cacheFolder) {
    {
        std::lock_guard lock(catalogueCacheLock);
        catalogueCacheFolder = cacheFolder;
    }
    shared();
}

CredentialRedactor::CredentialRedactor() {
    try {
        rules_ = RedactionCatalog::rules();
        // The catalogue never changes, so its gate is compiled (or read back) once and shared.
        static const std::shared_ptr<const RedactionGate> catalogueGate = [this] {
            std::optional<std::filesystem::path> folder;
            {
                std::lock_guard lock(catalogueCacheLock);
                folder = catalogueCacheFolder;
            }
            return std::make_shared<RedactionGate>(rules_, folder);
        }();
        gate_ = catalogueGate;
    } catch (const RegexError& error) {
        unavailable_ = error.what();
    }
    markers_ = markersOf(rules_);
}

CredentialRedactor::CredentialRedactor(std::vector<RedactionRule> rules, Gating gating)
    : rules_(std::move(rules)), markers_(markersOf(rules_)) {
    if (gating == Gating::gated) gate_ = std::make_shared<RedactionGate>(rules_);
}

const std::vector<std::size_t>& CredentialRedactor::alwaysRunRules() const {
    static const std::vector<std::size_t> none;
    return gate_ ? gate_->alwaysRun() : none;
}

RedactionResult CredentialRedactor::redact(std::string_view text) const { return pass(text, true); }

RedactionResult CredentialRedactor::redactPlain(std::string_view text) const { return pass(text, false); }

RedactionResult CredentialRedactor::pass(std::string_view text, bool fast) const {
    if (unavailable_) {
        throw RedactionError(RedactionError::Kind::ruleUnavailable, "Redaction rules unavailable: " + *unavailable_);
    }
    RedactionResult result;
    if (text.empty()) return result;

    // Positions count UTF-16 code units throughout, so the text stays in UTF-16 until the end.
    std::u16string current = Text::toUTF16(text);
    // Where each rule's matches can start; follows every rule that replaced something.
    const RedactionGate* gate = fast ? gate_.get() : nullptr;
    std::optional<RedactionGate::Scan> scan;
    if (gate != nullptr) scan = gate->scan(current);
    std::vector<TextRange> replacedRanges;
    for (std::size_t r = 0; r < rules_.size(); ++r) {
        const RedactionRule& rule = rules_[r];
        if (scan && !scan->mayMatch(r)) continue;
        const RegexStarts starts = fast ? rule.starts : nullptr;
        std::vector<RegexMatch> matches;
        try {
            const std::optional<std::vector<RegexStartRange>> ranges = scan ? scan->startRanges(r) : std::nullopt;
            if (ranges) {
                matches = rule.regex.matches(std::u16string_view(current), *ranges, starts);
            } else {
                matches = starts != nullptr ? rule.regex.matches(std::u16string_view(current), starts)
                                            : rule.regex.matches(std::u16string_view(current));
            }
        } catch (const RegexError& error) {
            // The message names the rule, never the text.
            throw RedactionError(error.kind() == RegexError::Kind::invalidPattern ? RedactionError::Kind::ruleUnavailable
                                                                                   : RedactionError::Kind::matchLimitExceeded,
                                 "Redaction rule " + std::to_string(r + 1) + " (" + rule.kind + ") failed: " + error.what());
        }
        if (matches.empty()) continue;

        // Matches do not overlap and come from left to right, so building the new text forward
        // replaces exactly what replacing from the last match to the first would; every
        // validator sees the text as it was before this rule's pass.
        std::u16string next;
        std::size_t copied = 0;
        replacedRanges.clear();
        for (const RegexMatch& match : matches) {
            const auto range = chosenRange(rule, match);
            if (!range) continue;
            if (rule.validate != nullptr &&
                !rule.validate(Text::toUTF8(std::u16string_view(current).substr(range->location, range->length)))) {
                continue;
            }
            if (replacedRanges.empty()) next.reserve(current.size());
            next.append(current, copied, range->location - copied);
            next += markers_[r];
            copied = range->end();
            replacedRanges.push_back(*range);
            ++result.count;
            result.kinds.insert(rule.kind);
        }
        if (replacedRanges.empty()) continue;
        next.append(current, copied);
        current = std::move(next);
        if (scan) scan->replace(current, replacedRanges, markers_[r], r + 1);
    }
    // Text with nothing replaced comes back exactly as given.
    result.text = result.count == 0 ? std::string(text) : Text::toUTF8(current);
    return result;
}

}  // namespace daxel
