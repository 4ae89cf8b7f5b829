#pragma once
// A model-written description of how the user writes to one audience, versioned per audience.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DaxelCore/Models/Memory/Provenance.hpp"
#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Support/Date.hpp"
#include "DaxelCore/Support/TypedID.hpp"

namespace daxel {

/// One example text of a profile, with the capture it was taken from when there is one.
struct StyleExample {
    std::optional<TypedID<SourceRecord>> sourceRecordID;
    std::string text;
    bool operator==(const StyleExample&) const = default;
};
DAXEL_RECORD(StyleExample, sourceRecordID, text)

struct StyleProfile {
    /// The audience of the profile that applies when none specific is asked for or exists.
    static constexpr std::string_view defaultAudience = "default";

    TypedID<StyleProfile> id;
    std::string audience;
    int64_t version = 0;  ///< within its audience
    double formality = 0;  ///< 0 (casual) to 1 (formal)
    std::vector<std::string> toneDescriptors;
    std::vector<std::string> typicalGreetings;
    std::vector<std::string> typicalSignOffs;
    std::optional<double> averageSentenceLength;  ///< in words
    bool usesEmoji = false;
    std::string instructions;
    std::vector<StyleExample> examples;
    Provenance provenance;
    bool isUserEdited = false;
    Date createdAt;

    /// Every field in order; `formality` is limited to 0...1 (a value that is not a number
    /// becomes 0). Decoding keeps stored values as they are.
    static StyleProfile make(TypedID<StyleProfile> id, std::string audience, int64_t version, double formality,
                             std::vector<std::string> toneDescriptors, std::vector<std::string> typicalGreetings,
                             std::vector<std::string> typicalSignOffs, std::optional<double> averageSentenceLength,
                             bool usesEmoji, std::string instructions, std::vector<StyleExample> examples,
                             Provenance provenance, bool isUserEdited, Date createdAt);

    bool operator==(const StyleProfile&) const = default;
};
DAXEL_RECORD(StyleProfile, id, audience, version, formality, toneDescriptors, typicalGreetings, typicalSignOffs,
             averageSentenceLength, usesEmoji, instructions, examples, provenance, isUserEdited, createdAt)

}  // namespace daxel
