#pragma once
// Decides whether captured text is the user's own writing to other people and, when it is,
// turns it into an authored sample. The gate in front of everything the system learns about how
// the user writes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "DaxelCore/Models/Memory/CaptureObservation.hpp"
#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Support/Date.hpp"
#include "DaxelCore/Support/TypedID.hpp"
#include "DaxelCore/Voice/AIInsertionLedger.hpp"
#include "DaxelCore/Voice/AuthoredSample.hpp"
#include "DaxelCore/Voice/VoiceSettings.hpp"

namespace daxel {

/// The text of a focused field as the capture saw it (already redacted).
struct AuthoredTextCandidate {
    std::string text;
    AppIdentity app;
    std::optional<std::string> windowTitle;
    std::optional<std::string> url;  ///< address of the page shown
    Date firstSeenAt;
    Date lastSeenAt;  ///< when the text was last seen changing
    std::optional<TypedID<SourceRecord>> sourceRecordID;
};

/// Why a candidate is not learned. The raw value (the case name) keys the pipeline's counters.
enum class AuthoredTextRejection {
    learningOff,
    notWrittenToPeople,
    categoryExcluded,
    tooShort,
    tooLong,
    looksLikeCode,
    mostlySymbols,
    pasted,
    aiGenerated,
    linkOnly,
};
DAXEL_ENUM(AuthoredTextRejection, (learningOff, "learningOff"), (notWrittenToPeople, "notWrittenToPeople"),
           (categoryExcluded, "categoryExcluded"), (tooShort, "tooShort"), (tooLong, "tooLong"),
           (looksLikeCode, "looksLikeCode"), (mostlySymbols, "mostlySymbols"), (pasted, "pasted"),
           (aiGenerated, "aiGenerated"), (linkOnly, "linkOnly"))

/// Accepted with a new sample, or rejected with a reason.
struct AuthoredTextVerdict {
    std::variant<AuthoredSample, AuthoredTextRejection> value;

    static AuthoredTextVerdict accepted(AuthoredSample sample) { return {std::move(sample)}; }
    static AuthoredTextVerdict rejected(AuthoredTextRejection reason) { return {reason}; }

    const AuthoredSample* sample() const noexcept { return std::get_if<AuthoredSample>(&value); }
    std::optional<AuthoredTextRejection> rejection() const noexcept {
        if (auto* r = std::get_if<AuthoredTextRejection>(&value)) return *r;
        return std::nullopt;
    }
};

struct AuthoredTextExtractor {
    VoiceSettings settings;
    int64_t maxCharacters = 4000;               ///< longest accepted text, in characters
    double maxTypingCharactersPerSecond = 30.0;  ///< fastest believable typing
    double aiMatchWindow = 1200.0;               ///< seconds back that inserted text counts

    explicit AuthoredTextExtractor(VoiceSettings settings) : settings(std::move(settings)) {}

    /// Pure; every outcome is a verdict. `now` defaults to the candidate's `lastSeenAt` for the
    /// age of the insertions.
    AuthoredTextVerdict evaluate(const AuthoredTextCandidate& candidate, const std::vector<AIInsertion>& recentAI,
                                 std::optional<Date> now = std::nullopt) const;

    /// The text without a quoted reply: from the first quote line, reply header or forwarded
    /// message marker on, every line is dropped.
    static std::string withoutQuotedReply(std::string_view text);
    /// Nothing but a web address, a bare domain or host with an optional path.
    static bool isLinkOnly(std::string_view text);
    /// Code, shell commands, log lines or structured data.
    static bool looksLikeCode(std::string_view text);
    /// Alphabetic scalars divided by scalars that are not white space; 0 when there are none.
    static double letterRatio(std::string_view text);
};

}  // namespace daxel
