#pragma once
// The NeuTTS-2E prompt: the voice's reference transcript and the new text between text markers
// (an emotion token first unless the emotion is neutral), then the reference recording's speech
// tokens; and the speech codes read back from generated tokens.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "DaxelCore/Support/Coding.hpp"
#include "TegloAudio/TTS/NeuTts/Tokenizer/NeuTtsBpeTokenizer.hpp"
#include "TegloAudio/TTS/Shared/DescribedError.hpp"

namespace teglo::NeuTtsPrompt {

/// One built-in voice: its recording as codec codes and the recording's transcript.
struct SpeakerReference {
    std::vector<int64_t> codes;
    std::string text;
    bool operator==(const SpeakerReference&) const = default;
};
DAXEL_RECORD(SpeakerReference, codes, text)

struct PromptErrorCases {
    struct UnknownSpeaker { std::string name; };
    struct UnknownEmotion { std::string name; };
    struct MissingSpecialToken { std::string token; };
    struct PromptTooLong { int64_t count; int64_t limit; };
    using Case = std::variant<UnknownSpeaker, UnknownEmotion, MissingSpecialToken, PromptTooLong>;
};

class PromptError : public PromptErrorCases, public DescribedError<PromptErrorCases::Case> {
public:
    using Case = PromptErrorCases::Case;
    explicit PromptError(Case value);
    static PromptError unknownSpeaker(std::string name) { return PromptError(UnknownSpeaker{std::move(name)}); }
    static PromptError unknownEmotion(std::string name) { return PromptError(UnknownEmotion{std::move(name)}); }
    static PromptError missingSpecialToken(std::string token) { return PromptError(MissingSpecialToken{std::move(token)}); }
    static PromptError promptTooLong(int64_t count, int64_t limit) { return PromptError(PromptTooLong{count, limit}); }
};

/// Curly quotes made straight, then compatibility composition.
std::string normalize(std::string_view text);
/// The id of a special token: added tokens first, then the vocabulary; `missingSpecialToken`
/// when neither holds it.
int64_t special(const NeuTtsBpeTokenizer& tokenizer, std::string_view content);

/// The prompt ids; `unknownEmotion`, `missingSpecialToken` or `promptTooLong` (more than 768).
std::vector<int32_t> buildIds(const NeuTtsBpeTokenizer& tokenizer, std::string_view text, const SpeakerReference& reference,
                              std::string_view emotion);
/// The speech code of every generated id that is one, in order.
std::vector<int32_t> extractCodes(const NeuTtsBpeTokenizer& tokenizer, std::span<const int32_t> ids);

}  // namespace teglo::NeuTtsPrompt
