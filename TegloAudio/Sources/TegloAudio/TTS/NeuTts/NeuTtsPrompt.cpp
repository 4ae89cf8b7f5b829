#include "TegloAudio/TTS/NeuTts/NeuTtsPrompt.hpp"

#include <algorithm>

#include "DaxelCore/Support/Text.hpp"
#include "TegloAudio/TTS/NeuTts/NeuTtsConstants.hpp"

namespace teglo::NeuTtsPrompt {

namespace {

template <std::size_t N>
std::string joinedNames(const std::array<std::string_view, N>& names) {
    std::string out;
    for (const auto name : names) out += (out.empty() ? "" : ", ") + std::string(name);
    return out;
}

struct DescribePromptError {
    std::string operator()(const PromptError::UnknownSpeaker& c) const {
        return "Unknown speaker '" + c.name + "'. Available: " + joinedNames(NeuTtsConstants::speakers);
    }
    std::string operator()(const PromptError::UnknownEmotion& c) const {
        return "Unknown emotion '" + c.name + "'. Available: " + joinedNames(NeuTtsConstants::emotions);
    }
    std::string operator()(const PromptError::MissingSpecialToken& c) const {
        return "Special token " + c.token + " missing from tokenizer vocabulary";
    }
    std::string operator()(const PromptError::PromptTooLong& c) const {
        return "Prompt is " + std::to_string(c.count) + " tokens; prefill window is " + std::to_string(c.limit) +
               ". Use shorter text.";
    }
};

}  // namespace

PromptError::PromptError(Case value) : DescribedError(std::move(value), DescribePromptError{}) {}

std::string normalize(std::string_view text) {
    // Curly quotes (three UTF-8 bytes each) become straight ones.
    std::string straight;
    straight.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::string_view rest = text.substr(at);
        if (rest.starts_with("\u2018") || rest.starts_with("\u2019")) {
            straight += '\'';
            at += 3;
        } else if (rest.starts_with("\u201C") || rest.starts_with("\u201D")) {
            straight += '"';
            at += 3;
        } else {
            straight += text[at++];
        }
    }
    return daxel::Text::normalized(straight, daxel::Text::NormalizationForm::nfkc);
}

int64_t special(const NeuTtsBpeTokenizer& tokenizer, std::string_view content) {
    if (const auto it = tokenizer.addedTokens().find(content); it != tokenizer.addedTokens().end()) return it->second;
    if (const auto it = tokenizer.vocab().find(content); it != tokenizer.vocab().end()) return it->second;
    throw PromptError::missingSpecialToken(std::string(content));
}

std::vector<int32_t> buildIds(const NeuTtsBpeTokenizer& tokenizer, std::string_view text, const SpeakerReference& reference,
                              std::string_view emotion) {
    const auto& emotions = NeuTtsConstants::emotions;
    if (std::find(emotions.begin(), emotions.end(), emotion) == emotions.end())
        throw PromptError::unknownEmotion(std::string(emotion));
    const std::string transcript = normalize(reference.text);
    const std::string spoken = normalize(text);

    std::vector<int64_t> textIds;
    if (emotion == "neutral") {
        textIds = tokenizer.encode(transcript + " " + spoken);
    } else {
        std::string token = "<|";
        token.append(daxel::Text::uppercased(emotion)).append("|>");
        textIds.push_back(special(tokenizer, token));
        for (const auto* part : {&transcript, &spoken}) {
            const auto ids = tokenizer.encode(*part);
            textIds.insert(textIds.end(), ids.begin(), ids.end());
        }
    }
    const int64_t speechBase = special(tokenizer, "<|speech_0|>");
    const int64_t textStart = special(tokenizer, "<|TEXT_PROMPT_START|>");
    const int64_t textEnd = special(tokenizer, "<|TEXT_PROMPT_END|>");
    const int64_t speechStart = special(tokenizer, "<|SPEECH_GENERATION_START|>");

    std::vector<int32_t> prompt;
    prompt.reserve(textIds.size() + reference.codes.size() + 3);
    prompt.push_back(static_cast<int32_t>(textStart));
    for (const int64_t id : textIds) prompt.push_back(static_cast<int32_t>(id));
    prompt.push_back(static_cast<int32_t>(textEnd));
    prompt.push_back(static_cast<int32_t>(speechStart));
    for (const int64_t code : reference.codes) prompt.push_back(static_cast<int32_t>(speechBase + code));
    const auto count = static_cast<int64_t>(prompt.size());
    if (count > NeuTtsConstants::prefillLength) throw PromptError::promptTooLong(count, NeuTtsConstants::prefillLength);
    return prompt;
}

std::vector<int32_t> extractCodes(const NeuTtsBpeTokenizer& tokenizer, std::span<const int32_t> ids) {
    const int64_t base = special(tokenizer, "<|speech_0|>");
    std::vector<int32_t> codes;
    for (const int32_t id : ids)
        if (const int64_t d = id - base; d >= 0 && d < NeuTtsConstants::codebookSize) codes.push_back(static_cast<int32_t>(d));
    return codes;
}

}  // namespace teglo::NeuTtsPrompt
