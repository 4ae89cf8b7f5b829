#pragma once
// One piece of text the user typed to other people, and the summary of all of them.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "DaxelCore/Models/Memory/CaptureObservation.hpp"
#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Support/Date.hpp"
#include "DaxelCore/Support/TypedID.hpp"
#include "DaxelCore/Voice/AppCategory.hpp"

namespace daxel {

struct SourceRecord;

struct AuthoredSample {
    /// Typed by the user, or edited from text the system had inserted shortly before.
    struct Origin {
        struct Typed {
            static constexpr std::string_view caseName = "typed";
            bool operator==(const Typed&) const = default;
        };
        struct EditedFromAI {
            static constexpr std::string_view caseName = "editedFromAI";
            std::string original;  ///< the text the system had inserted
            bool operator==(const EditedFromAI&) const = default;
        };
        using Value = std::variant<Typed, EditedFromAI>;
        Value value;

        static Origin typed() { return {Typed{}}; }
        static Origin editedFromAI(std::string original) { return {EditedFromAI{std::move(original)}}; }

        bool isCorrection() const noexcept { return std::holds_alternative<EditedFromAI>(value); }
        /// The inserted text of a correction.
        const std::string* original() const noexcept {
            auto* e = std::get_if<EditedFromAI>(&value);
            return e ? &e->original : nullptr;
        }
        bool operator==(const Origin&) const = default;
    };

    TypedID<AuthoredSample> id;
    std::optional<TypedID<SourceRecord>> sourceRecordID;
    std::string text;  ///< as learned: quoted reply removed, trimmed
    AppIdentity app;
    AppCategory category = AppCategory::other;
    WritingRegister register_ = WritingRegister::other;  ///< coded under the key "register"
    std::optional<std::string> audience;
    std::optional<std::string> host;  ///< lower case
    std::optional<std::string> windowTitle;
    Date writtenAt;  ///< the last time the text was seen changing
    int64_t wordCount = 0;
    Origin origin = Origin::typed();
    bool isExcluded = false;

    /// Every field in order; without a word count the sample counts the words of its text.
    static AuthoredSample make(TypedID<AuthoredSample> id, std::optional<TypedID<SourceRecord>> sourceRecordID,
                               std::string text, AppIdentity app, AppCategory category, WritingRegister register_,
                               std::optional<std::string> audience, std::optional<std::string> host,
                               std::optional<std::string> windowTitle, Date writtenAt,
                               std::optional<int64_t> wordCount, Origin origin, bool isExcluded);

    bool operator==(const AuthoredSample&) const = default;
};

DAXEL_RECORD(AuthoredSample::Origin::Typed)
DAXEL_RECORD(AuthoredSample::Origin::EditedFromAI, original)
DAXEL_PAYLOAD_ENUM(AuthoredSample::Origin)

JSONValue daxelEncode(const AuthoredSample& v, CodingContext& c);
AuthoredSample daxelDecode(CodingTag<AuthoredSample>, const JSONValue& j, CodingContext& c);
size_t hashValue(const AuthoredSample& v);

/// What the voice store reports about its samples.
struct VoiceCorpusSummary {
    int64_t total = 0;        ///< excluded samples included
    int64_t included = 0;     ///< samples not excluded
    int64_t corrections = 0;  ///< edited-from-insertion samples, excluded ones included
    std::map<WritingRegister, int64_t> byRegister;  ///< included samples per register; a flat array in JSON
    std::map<std::string, int64_t> byApp;           ///< included samples per application name, the top 12
    std::optional<Date> oldest;
    std::optional<Date> newest;
    bool operator==(const VoiceCorpusSummary&) const = default;
};
DAXEL_RECORD(VoiceCorpusSummary, total, included, corrections, byRegister, byApp, oldest, newest)

}  // namespace daxel
