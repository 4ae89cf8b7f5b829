#pragma once
// Whether a draft written for the user sounds like the user: a score from 0 to 1 and the habits
// it breaks, each with a fix addressed to the model.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Voice/AuthoredSample.hpp"
#include "DaxelCore/Voice/StyleFingerprint.hpp"

namespace daxel {

/// Which habit a draft breaks; the raw value is the case name.
enum class StyleDeviationKind {
    length,
    startCase,
    lowercaseI,
    endPeriod,
    emoji,
    emDash,
    semicolon,
    markdown,
    bullets,
    exclamation,
    apostrophes,
    greeting,
    signOff,
    aiPhrase,
    lineBreaks,
    smartQuotes,
    ellipsis,
    hinglish,
};
DAXEL_ENUM(StyleDeviationKind, (length, "length"), (startCase, "startCase"), (lowercaseI, "lowercaseI"),
           (endPeriod, "endPeriod"), (emoji, "emoji"), (emDash, "emDash"), (semicolon, "semicolon"),
           (markdown, "markdown"), (bullets, "bullets"), (exclamation, "exclamation"), (apostrophes, "apostrophes"),
           (greeting, "greeting"), (signOff, "signOff"), (aiPhrase, "aiPhrase"), (lineBreaks, "lineBreaks"),
           (smartQuotes, "smartQuotes"), (ellipsis, "ellipsis"), (hinglish, "hinglish"))

struct StyleDeviation {
    using Kind = StyleDeviationKind;

    Kind kind = Kind::length;
    std::string fix;       ///< one or two sentences to the model, speaking of the user in the third person
    int64_t severity = 1;  ///< 1 (minor), 2 (clear) or 3 (glaring)

    bool operator==(const StyleDeviation&) const = default;
};
DAXEL_HASHABLE(StyleDeviation, kind, fix, severity)

struct StyleConformance {
    double score = 1;                        ///< 0 (poor) to 1 (perfect)
    std::vector<StyleDeviation> deviations;  ///< at most one per kind, largest severity first

    /// Phrases typical of machine-written messages, lower case, in the order they are tried.
    static const std::array<std::string_view, 26> aiPhrases;

    /// Scores a draft against the fingerprint of the user's samples; `corpus` holds the user's
    /// own texts, whose phrases are never held against a draft. Pure; never fails.
    static StyleConformance evaluate(std::string_view draft, const StyleFingerprint& fingerprint,
                                     const std::vector<AuthoredSample>& corpus);

    int64_t severityTotal() const;
    /// The draft should go back to the model once: a poor score with at least one clear deviation.
    bool needsRepair() const;
    /// "1. fix", "2. fix", ... one a line; empty without deviations.
    std::string repairInstructions() const;
};

}  // namespace daxel
