// The data-flow ledger against the bytes that really leave: the chat agent with About-you
// facts, behind the outbound gate, over the real Anthropic and OpenAI-compatible providers and a
// loopback server that records each body. Every text of every body is in the ledger's
// preview, in the body's order; what is not for reading is there by its kind and size.
#include "DaxelAI/Providers/Anthropic/AnthropicProvider.hpp"
#include "DaxelAI/Providers/OpenAICompatible/OpenAICompatibleProvider.hpp"
#include "DaxelAI/Transport/CurlHTTPTransport.hpp"
#include "DaxelAITests/Agent/AgentTestSupport.hpp"
#include "DaxelAITests/ProviderTestSupport.hpp"
#include "DaxelStore/Settings/JSONAboutYouStore.hpp"
#include "Support/LoopbackHTTPServer.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace daxel {
namespace {

using testsupport::LoopbackHTTPServer;
using testsupport::ScriptedReply;
using testsupport::sse;

const std::string homeFact = "Lives at 12 Harbour Road, Kiel";
const std::string healthFact = "Allergic to penicillin";

bool isBinary(std::string_view key) { return key == "data" || key == "signature" || key.starts_with("encrypted_"); }

/// The texts of one wire value as the ledger must show them, depth first in the written order:
/// a string as it is, a binary member as "[key: N bytes]". Protocol words ("type", ids) are
/// the protocol's, not the request's content.
void texts(const JSONValue& value, std::string_view key, std::vector<std::string>& out) {
    if (const std::string* s = value.stringValue()) {
        if (key == "type" || key == "id" || key == "tool_use_id") return;
        out.push_back(isBinary(key) ? "[" + std::string(key) + ": " + std::to_string(s->size()) + " bytes]" : *s);
    } else if (const auto* array = value.arrayValue()) {
        for (const auto& element : *array) texts(element, key, out);
    } else if (const auto* object = value.objectValue()) {
        for (const auto& [member, inner] : *object) texts(inner, member, out);
    }
}

/// Every text a recorded body carries, in order: the system text, then per message its role
/// and the texts of its content.
std::vector<std::string> bodyTexts(const std::string& body) {
    const JSONValue json = JSONValue::parse(body);
    std::vector<std::string> out;
    if (const JSONValue* system = json.find("system")) texts(*system, {}, out);
    for (const JSONValue& message : *json.find("messages")->arrayValue()) {
        const std::string role = *message.find("role")->stringValue();
        if (role != "system") out.push_back("[" + role + "]");
        texts(*message.find("content"), {}, out);
    }
    return out;
}

/// The first text of `pieces` that `preview` does not hold after the one before it; none when
/// the preview holds them all in order.
std::optional<std::string> firstMissing(const std::string& preview, const std::vector<std::string>& pieces) {
    std::size_t at = 0;
    for (const auto& piece : pieces) {
        const std::size_t found = preview.find(piece, at);
        if (found == std::string::npos) return piece;
        at = found + piece.size();
    }
    return std::nullopt;
}

std::string anthropicAnswer(const std::string& text, bool thinking) {
    std::string events =
        sse("message_start", R"({"type":"message_start","message":{"model":"claude-haiku-5-5","usage":{"input_tokens":9,"output_tokens":1}}})");
    int index = 0;
    if (thinking) {
        events +=
            sse("content_block_start", R"({"type":"content_block_start","index":0,"content_block":{"type":"thinking","thinking":"","signature":""}})") +
            sse("content_block_delta", R"({"type":"content_block_delta","index":0,"delta":{"type":"thinking_delta","thinking":"The user lives in Kiel."}})") +
            sse("content_block_delta", R"({"type":"content_block_delta","index":0,"delta":{"type":"signature_delta","signature":"RXVnZW5pYSBzaWduYXR1cmU="}})") +
            sse("content_block_stop", R"({"type":"content_block_stop","index":0})");
        index = 1;
    }
    const std::string i = std::to_string(index);
    events += sse("content_block_start", R"({"type":"content_block_start","index":)" + i + R"(,"content_block":{"type":"text","text":""}})") +
              sse("content_block_delta", R"({"type":"content_block_delta","index":)" + i +
                                             R"(,"delta":{"type":"text_delta","text":)" + JSONValue(text).compact() + "}}") +
              sse("content_block_stop", R"({"type":"content_block_stop","index":)" + i + "}") +
              sse("message_delta", R"({"type":"message_delta","delta":{"stop_reason":"end_turn"},"usage":{"output_tokens":5}})") +
              sse("message_stop", R"({"type":"message_stop"})");
    return events;
}

std::string openAIAnswer(const std::string& text) {
    return "data: {\"choices\":[{\"delta\":{\"content\":" + JSONValue(text).compact() + "},\"finish_reason\":null}]}\n\n" +
           "data: {\"choices\":[{\"delta\":{},\"finish_reason\":\"stop\"}]}\n\ndata: [DONE]\n\n";
}

ScriptedReply events(std::string body) {
    return ScriptedReply::text(200, std::move(body), {{"Content-Type", "text/event-stream"}});
}

class LedgerShowsTheBody : public ::testing::Test {
protected:
    void SetUp() override {
        auto about = std::make_shared<JSONAboutYouStore>(f.folder / "about-you.json", f.clock);
        about->add(AboutCategory::identity, homeFact, AboutFactOrigin::user, {}, std::nullopt);
        about->add(AboutCategory::preferences, healthFact, AboutFactOrigin::user, {}, std::nullopt);
        f.aboutYou = about;
    }

    std::shared_ptr<AnthropicProvider> anthropic() {
        ProviderConfiguration c = ProviderConfiguration::anthropic(TypedID<ProviderConfiguration>("prov-1"));
        c.baseURL = server.url("/");
        return std::make_shared<AnthropicProvider>(std::move(c), "sk-ant-test", transport, testsupport::instantRetries(1), 10,
                                                   true, [](AnthropicAuthStyle) {}, [](const AnthropicWorkspace&) {});
    }
    std::shared_ptr<OpenAICompatibleProvider> openAI() {
        return std::make_shared<OpenAICompatibleProvider>(
            testsupport::openAICompatibleConfiguration("cloud-openai", "Compatible", server.url("/v1")), std::string("sk-test"),
            transport, testsupport::instantRetries(1), 10);
    }
    /// The agent's provider becomes `base` behind the fixture's gate and ledger.
    void use(std::shared_ptr<LLMProvider> base, std::string model) {
        f.base = base;
        f.gated = std::make_shared<TransmissionGatedProvider>(base, f.gate, f.ledger, f.clock,
                                                              [s = f.settings] { return s->current().privacy; });
        f.source = std::make_shared<testing::ScriptedProviderSource>(f.gated, std::move(model));
    }

    /// The ledger's previews, one per request in the order they were made (a row is written
    /// when the request goes and again when it ends).
    std::vector<std::string> ledgerPreviews() {
        std::vector<std::string> ids, previews;
        std::lock_guard lock(f.ledger->mutex);
        for (const auto& entry : f.ledger->given)
            if (std::find(ids.begin(), ids.end(), entry.id.rawValue) == ids.end()) {
                ids.push_back(entry.id.rawValue);
                previews.push_back(entry.payloadPreview);
            }
        return previews;
    }

    /// Each recorded body beside its ledger row, in order: the row's preview holds every text
    /// of the body. The requests here are shorter than a preview, so none is cut.
    void expectEveryBodyInItsRow() {
        const auto requests = server.requests();
        const auto previews = ledgerPreviews();
        ASSERT_EQ(previews.size(), requests.size());
        for (std::size_t n = 0; n < requests.size(); ++n) {
            SCOPED_TRACE("request " + std::to_string(n));
            ASSERT_LT(Text::graphemeCount(previews[n]), OutboundTransmission::previewCharacters);
            EXPECT_EQ(firstMissing(previews[n], bodyTexts(requests[n].body)), std::nullopt) << previews[n];
        }
    }

    agenttest::Fixture f;
    LoopbackHTTPServer server;
    std::shared_ptr<HTTPTransport> transport = std::make_shared<CurlHTTPTransport>();
};

TEST_F(LedgerShowsTheBody, AnthropicToolRoadWithAboutYouAndReplayedThinking) {
    use(anthropic(), "claude-haiku-5-5");
    server.enqueue(events(anthropicAnswer("You live in Kiel.", true)));
    server.enqueue(events(anthropicAnswer("Penicillin.", false)));
    f.ask("Where do I live?");
    f.ask("What am I allergic to?");
    ASSERT_EQ(server.requestCount(), 2u);
    const std::string second = server.requests()[1].body;
    ASSERT_NE(second.find(homeFact), std::string::npos) << "the facts go out in the context block";
    ASSERT_NE(second.find("The user lives in Kiel."), std::string::npos) << "the thinking block is replayed";
    expectEveryBodyInItsRow();
    const std::string preview = ledgerPreviews().at(1);
    EXPECT_NE(preview.find(homeFact), std::string::npos);
    EXPECT_NE(preview.find("[signature: 24 bytes]"), std::string::npos);
    EXPECT_EQ(preview.find("RXVnZW5pYSBzaWduYXR1cmU="), std::string::npos) << "a signature is named, not shown";
}

TEST_F(LedgerShowsTheBody, OpenAICompatiblePlainRoad) {
    use(openAI(), "m");
    server.enqueue(events(openAIAnswer("You live in Kiel.")));
    server.enqueue(events(openAIAnswer("Penicillin.")));
    f.ask("Where do I live?");
    f.ask("What am I allergic to?");
    ASSERT_EQ(server.requestCount(), 2u);
    expectEveryBodyInItsRow();
}

TEST_F(LedgerShowsTheBody, AnthropicPlainRoad) {
    auto gated = std::make_shared<TransmissionGatedProvider>(anthropic(), f.gate, f.ledger, f.clock,
                                                             [s = f.settings] { return s->current().privacy; });
    server.enqueue(events(anthropicAnswer("Noted.", false)));
    LLMRequest r = testsupport::helloRequest();
    r.system = "You keep the user's profile.";
    r.messages = {LLMMessage::user("Facts:\n- " + homeFact + "\n- " + healthFact), LLMMessage::assistant("Noted."),
                  LLMMessage::user("Summarise them.")};
    ASSERT_EQ(testsupport::drain(gated->stream(r)).error, std::nullopt);
    ASSERT_EQ(server.requestCount(), 1u);
    expectEveryBodyInItsRow();
}

}  // namespace
}  // namespace daxel
