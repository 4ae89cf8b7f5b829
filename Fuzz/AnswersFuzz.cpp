// Recall and writing answers: a reply under any stop reason (the first input byte) is taken as
// a structured answer only when it did not stop at a refusal or the token limit and holds an
// object; the answer text of a recall, cleaned of numbers that point at no evidence (five items
// here), keeps no marker naming a missing item, and cleaning it again changes nothing; a
// writing answer is cleaned to trimmed text no longer than the reply.

#include <set>
#include <vector>

#include "DaxelAI/Providers/JSONOutputParser.hpp"
#include "DaxelAI/Services/Recall/CitationMarkers.hpp"
#include "DaxelAI/Services/Writing/LLMWritingService.hpp"
#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "FuzzCheck.hpp"

using namespace daxel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const std::vector<LLMStopReason> reasons = allCases<LLMStopReason>();
    const LLMStopReason reason = reasons[data[0] % reasons.size()];
    const std::string text = Text::repairingUTF8(fuzz::text(data + 1, size - 1));

    std::optional<StructuredLLMResponse> structured;
    try {
        structured = JSONOutputParser::structuredResponse(LLMResponse{text, "m", reason, std::nullopt});
    } catch (const DaxelError&) {
    }
    if (structured) {
        DAXEL_FUZZ_CHECK(reason != LLMStopReason::refusal && reason != LLMStopReason::maxTokens);
        DAXEL_FUZZ_CHECK(structured->value.isObject());
    }

    // The answer member when there is one, else the whole text.
    std::string answer = text;
    if (structured)
        if (const JSONValue* member = structured->value.find("answer"); member && member->stringValue())
            answer = *member->stringValue();
    const std::set<int64_t> valid{1, 2, 3, 4, 5};
    const std::string cleaned = CitationMarkers::removingInvalid(answer, valid);
    DAXEL_FUZZ_CHECK(Text::isValidUTF8(cleaned));
    for (const int64_t n : CitationMarkers::numbers(cleaned)) DAXEL_FUZZ_CHECK(valid.contains(n));
    DAXEL_FUZZ_CHECK(CitationMarkers::removingInvalid(cleaned, valid) == cleaned);

    const std::string written = LLMWritingService::clean(answer);
    DAXEL_FUZZ_CHECK(Text::trimmingWhiteSpace(written).size() == written.size());
    DAXEL_FUZZ_CHECK(written.size() <= answer.size());
    return 0;
}
