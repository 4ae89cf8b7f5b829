// The OpenAI-compatible provider's readers: any body, served as the streamed reply, ends the
// stream either with its completed reply, whose text is the pieces delivered before it, or with
// a DaxelError; served as a one-shot reply it gives a response or a DaxelError, nothing else.

#include "DaxelAI/Providers/OpenAICompatible/OpenAICompatibleProvider.hpp"
#include "DaxelAI/Transport/LineSplitter.hpp"
#include "DaxelCore/Support/DaxelError.hpp"
#include "BodyTransport.hpp"
#include "FuzzCheck.hpp"

using namespace daxel;

namespace {
using fuzz::BodyTransport;


OpenAICompatibleProvider provider(std::shared_ptr<BodyTransport> transport) {
    ProviderConfiguration c;
    c.id = TypedID<ProviderConfiguration>("local");
    c.kind = ProviderKind::openAICompatible;
    c.displayName = "Local";
    c.baseURL = "http://127.0.0.1:11434/v1";
    c.models = TaskModels{"m", "m", "m", "m"};
    return OpenAICompatibleProvider(c, std::nullopt, std::move(transport),
                                    RetryPolicy(1, 0, 0, 0, [] { return 0.0; }, [](double, std::stop_token) {}), 10);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto transport = std::make_shared<BodyTransport>();
    transport->body = std::string(fuzz::text(data, size));
    const OpenAICompatibleProvider local = provider(transport);
    LLMRequest request;
    request.modelID = "m";
    request.maxTokens = 100;
    request.messages = {LLMMessage::user("Hi")};

    auto stream = OpenAICompatibleProvider(local).stream(request);
    std::string pieces;
    std::optional<LLMResponse> completed;
    try {
        while (auto event = stream.next()) {
            DAXEL_FUZZ_CHECK(!completed);  // nothing after the completed reply
            if (const auto* delta = std::get_if<LLMStreamEvent::TextDelta>(&event->value)) pieces += delta->text;
            if (const auto* done = std::get_if<LLMStreamEvent::Completed>(&event->value)) completed = done->response;
        }
        DAXEL_FUZZ_CHECK(completed && completed->text == pieces);
    } catch (const DaxelError&) {
        DAXEL_FUZZ_CHECK(!completed);
    }

    try {
        (void)OpenAICompatibleProvider(local).complete(request);
    } catch (const DaxelError&) {
    }
    return 0;
}
