#pragma once
// What the writing service is asked to do, and the tones of the tone job.

#include <string>
#include <string_view>
#include <variant>

#include "DaxelCore/Support/Coding.hpp"

namespace daxel {

/// Each raw text is the plain adjective the writing service names the tone with.
enum class WritingTone { neutral, friendly, direct, diplomatic, enthusiastic, apologetic };
DAXEL_ENUM(WritingTone, (neutral, "neutral"), (friendly, "friendly"), (direct, "direct"),
           (diplomatic, "diplomatic"), (enthusiastic, "enthusiastic"), (apologetic, "apologetic"))

/// The payloads are not restricted: an empty instruction or a formality outside 0...1 is a
/// value like any other; the writing service checks what each task needs.
struct WritingTask {
    /// The user's reply to the latest message of the conversation.
    struct Reply {
        static constexpr std::string_view caseName = "reply";
        bool operator==(const Reply&) const = default;
    };
    /// The input text rewritten by the instruction.
    struct Rewrite {
        static constexpr std::string_view caseName = "rewrite";
        std::string instruction;
        bool operator==(const Rewrite&) const = default;
    };
    struct Shorter {
        static constexpr std::string_view caseName = "shorter";
        bool operator==(const Shorter&) const = default;
    };
    struct Clearer {
        static constexpr std::string_view caseName = "clearer";
        bool operator==(const Clearer&) const = default;
    };
    struct Tone {
        static constexpr std::string_view caseName = "tone";
        WritingTone tone = WritingTone::neutral;
        bool operator==(const Tone&) const = default;
    };
    /// 0 very casual to 1 very formal; the writing service clamps it.
    struct Formality {
        static constexpr std::string_view caseName = "formality";
        double level = 0;
        bool operator==(const Formality&) const = default;
    };
    struct SummarizeConversation {
        static constexpr std::string_view caseName = "summarizeConversation";
        bool operator==(const SummarizeConversation&) const = default;
    };
    /// Three follow-up messages, carried in the draft's alternatives.
    struct SuggestFollowUps {
        static constexpr std::string_view caseName = "suggestFollowUps";
        bool operator==(const SuggestFollowUps&) const = default;
    };
    /// Whatever the instruction describes.
    struct Freeform {
        static constexpr std::string_view caseName = "freeform";
        std::string instruction;
        bool operator==(const Freeform&) const = default;
    };

    using Value = std::variant<Reply, Rewrite, Shorter, Clearer, Tone, Formality, SummarizeConversation,
                               SuggestFollowUps, Freeform>;
    Value value;

    static WritingTask reply() { return {Reply{}}; }
    static WritingTask rewrite(std::string instruction) { return {Rewrite{std::move(instruction)}}; }
    static WritingTask shorter() { return {Shorter{}}; }
    static WritingTask clearer() { return {Clearer{}}; }
    static WritingTask tone(WritingTone t) { return {Tone{t}}; }
    static WritingTask formality(double level) { return {Formality{level}}; }
    static WritingTask summarizeConversation() { return {SummarizeConversation{}}; }
    static WritingTask suggestFollowUps() { return {SuggestFollowUps{}}; }
    static WritingTask freeform(std::string instruction) { return {Freeform{std::move(instruction)}}; }

    template <class Case>
    const Case* as() const noexcept {
        return std::get_if<Case>(&value);
    }
    bool operator==(const WritingTask&) const = default;
};

DAXEL_RECORD(WritingTask::Reply)
DAXEL_RECORD(WritingTask::Rewrite, instruction)
DAXEL_RECORD(WritingTask::Shorter)
DAXEL_RECORD(WritingTask::Clearer)
DAXEL_SINGLE_PAYLOAD(WritingTask::Tone, tone)
DAXEL_SINGLE_PAYLOAD(WritingTask::Formality, level)
DAXEL_RECORD(WritingTask::SummarizeConversation)
DAXEL_RECORD(WritingTask::SuggestFollowUps)
DAXEL_RECORD(WritingTask::Freeform, instruction)
DAXEL_PAYLOAD_ENUM(WritingTask)

}  // namespace daxel
