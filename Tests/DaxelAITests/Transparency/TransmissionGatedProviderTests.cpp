// The outbound gate with a data-flow ledger in a real memory database: what is sent, refused,
// held and recorded, and how each row ends.

#include "DaxelAI/Transparency/ConfirmingOutboundDataGate.hpp"
#include "DaxelAI/Transparency/TransmissionGatedProvider.hpp"
#include "DaxelCore/Support/Cancellation.hpp"
#include "DaxelCore/Support/Task.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "DaxelAITests/ThrownErrors.hpp"
#include "DaxelAITests/Transparency/GateTestSupport.hpp"

#include <gtest/gtest.h>

namespace daxel {
namespace {

using namespace gatetest;

LLMRequest request(std::string text = "hi") {
    LLMRequest r;
    r.purpose = LLMPurpose::recall;
    r.modelID = "model-a";
    r.messages = {LLMMessage::user(std::move(text))};
    r.maxTokens = 100;
    r.includedSourceIDs = {TypedID<SourceRecord>("source-1")};
    return r;
}

class GateTest : public ::testing::Test {
protected:
    std::shared_ptr<StoreLedger> ledger = std::make_shared<StoreLedger>();
    std::shared_ptr<ScriptedGate> gate = std::make_shared<ScriptedGate>(true);
    std::shared_ptr<FixedWallClock> clock = std::make_shared<FixedWallClock>(Date(780000000));
    PrivacySettings privacy = [] {
        PrivacySettings p;
        p.cloudProcessingEnabled = true;
        return p;
    }();

    std::shared_ptr<TransmissionGatedProvider> wrap(std::shared_ptr<LLMProvider> base) {
        return std::make_shared<TransmissionGatedProvider>(base, gate, ledger, clock, [this] { return privacy; });
    }

    template <class Body>
    static std::optional<DaxelError> daxelErrorOf(Body body) {
        return testing::errorThrownBy<DaxelError>(body);
    }
    template <class Event>
    static std::exception_ptr drain(AsyncStream<Event>& stream, std::vector<Event>* events = nullptr) {
        try {
            while (auto event = stream.next()) {
                if (events) events->push_back(*event);
            }
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    }
    static std::optional<DaxelError> asDaxelError(const std::exception_ptr& error) {
        return testing::errorIn<DaxelError>(error);
    }
};

// MARK: - Payload text

TEST(GatePayloadText, PlainAndStructuredRequests) {
    LLMRequest r = request("hi");
    EXPECT_EQ(TransmissionGatedProvider::payloadText(r), "[user]\nhi");
    EXPECT_EQ(TransmissionGatedProvider::payloadText(r).size(), 9u);

    r.system = "";
    EXPECT_EQ(TransmissionGatedProvider::payloadText(r), "[user]\nhi") << "an empty system text is left out";

    r.system = "Be brief.";
    r.messages = {LLMMessage::user("Who?"), LLMMessage::assistant("Ada.")};
    StructuredOutputSchema schema{"people", "The people", JSONValue::object({{"type", "object"}})};
    EXPECT_EQ(TransmissionGatedProvider::payloadText(r, &schema),
              "[system]\nBe brief.\n\n[user]\nWho?\n\n[assistant]\nAda.\n\n[structured output: people]");
}

TEST(GatePayloadText, ToolRequests) {
    LLMToolRequest r;
    r.system = "Use tools.";
    r.tools = {{"search_memory", "Search", JSONValue::emptyObject(), false},
               {"get_entity", "Entity", JSONValue::emptyObject(), true}};
    r.messages = {
        LLMBlockMessage::user("Find Ada"),
        {LLMRole::assistant,
         {LLMContentBlock::text("Looking."),
          LLMContentBlock::toolUse("t1", "search_memory", JSONValue::object({{"b", 2}, {"a", "x/y"}})),
          LLMContentBlock::opaque(JSONValue::object({{"type", "thinking"}, {"thinking", "hmm"}})),
          LLMContentBlock::opaque(JSONValue::object({{"type", 3}}))}},
        {LLMRole::user,
         {LLMContentBlock::toolResult("t1", "nothing", true), LLMContentBlock::toolResult("t1", "found", false)}},
    };
    EXPECT_EQ(TransmissionGatedProvider::payloadText(r),
              "[system]\nUse tools.\n\n"
              "[tools] search_memory, get_entity\n\n"
              "[user]\nFind Ada\n\n"
              "[assistant]\nLooking.\n[tool call: search_memory] {\"a\":\"x/y\",\"b\":2}\n[thinking block]\nhmm\n"
              "[provider block]\n\n"
              "[user]\n[tool result (error)]\nnothing\n[tool result]\nfound");
    r.tools.clear();
    r.system.reset();
    r.messages = {LLMBlockMessage::user("x")};
    EXPECT_EQ(TransmissionGatedProvider::payloadText(r), "[user]\nx");
}

/// A provider's own block goes out whole, so the ledger reads out every text in it, in the
/// order the body writes them (members by key); what is not for reading is named by its kind
/// and size.
TEST(GatePayloadText, ProviderBlocksShowEveryTextTheyCarry) {
    const JSONValue image = JSONValue::object(
        {{"type", "image"},
         {"source", JSONValue::object({{"type", "base64"}, {"media_type", "image/png"}, {"data", std::string(1000, 'A')}})}});
    const JSONValue searchResult = JSONValue::object(
        {{"type", "web_search_tool_result"},
         {"tool_use_id", "srvtoolu_1"},
         {"content", JSONValue::Array{JSONValue::object({{"type", "web_search_result"},
                                                         {"title", "Kiel harbour"},
                                                         {"url", "https://example.org/kiel"},
                                                         {"encrypted_content", "EqgfCioIARgBIiQ3"}})}}});
    const struct {
        JSONValue block;
        std::string shown;
    } cases[] = {
        {JSONValue::object({{"type", "text"}, {"text", "<context>\n- Home: Lives at 12 Harbour Road, Kiel\n</context>"}}),
         "[text block]\n<context>\n- Home: Lives at 12 Harbour Road, Kiel\n</context>"},
        {JSONValue::object({{"type", "thinking"}, {"thinking", "The user lives in Kiel."}, {"signature", "c2lnbmF0dXJl"}}),
         "[thinking block]\n[signature: 12 bytes]\nThe user lives in Kiel."},
        {JSONValue::object({{"type", "redacted_thinking"}, {"data", "ZW5jcnlwdGVk"}}), "[redacted_thinking block]\n[data: 12 bytes]"},
        {image, "[image block]\n[data, image/png: 1000 bytes]\nimage/png\nbase64"},
        {searchResult,
         "[web_search_tool_result block]\n[encrypted_content: 16 bytes]\nKiel harbour\nweb_search_result\n"
         "https://example.org/kiel\nsrvtoolu_1"},
        {JSONValue::object({{"type", 3}, {"note", "kept"}}), "[provider block]\nkept"},
        {JSONValue(JSONValue::Array{JSONValue("loose"), JSONValue(2)}), "[provider block]\nloose"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        LLMToolRequest r;
        r.messages = {{LLMRole::user, {LLMContentBlock::opaque(c.block), LLMContentBlock::text("Where do I live?")}}};
        EXPECT_EQ(TransmissionGatedProvider::payloadText(r), "[user]\n" + c.shown + "\nWhere do I live?");
    }
}

// MARK: - Decisions and ledger rows

TEST_F(GateTest, LocalProviderSendsWithCloudOffAndNeverAsksTheGate) {
    privacy.cloudProcessingEnabled = false;
    auto base = std::make_shared<ScriptedProvider>(descriptor(true, "Ollama"));
    std::vector<std::string> seenDuringCall;
    base->onCall = [&](std::stop_token) { seenDuringCall = ledger->outcomes(); };
    auto response = wrap(base)->complete(request(), {});
    EXPECT_EQ(response.text, "answer");
    EXPECT_EQ(seenDuringCall, std::vector<std::string>{"pending"}) << "written before the send";
    EXPECT_EQ(gate->asked, 0);
    EXPECT_EQ(ledger->outcomes(), std::vector<std::string>{"sent"});

    OutboundTransmission row = ledger->only();
    EXPECT_EQ(row.providerID, TypedID<ProviderConfiguration>("provider-1"));
    EXPECT_EQ(row.providerName, "Ollama");
    EXPECT_EQ(row.endpointHost, "127.0.0.1");
    EXPECT_TRUE(row.isLocal);
    EXPECT_EQ(row.modelID, "model-a");
    EXPECT_EQ(row.purpose, LLMPurpose::recall);
    EXPECT_EQ(row.byteCount, 9);
    EXPECT_EQ(row.payloadPreview, "[user]\nhi");
    EXPECT_EQ(row.includedSourceIDs, std::vector<TypedID<SourceRecord>>{TypedID<SourceRecord>("source-1")});
    EXPECT_EQ(row.occurredAt, Date(780000000));
    EXPECT_EQ(row.usage, (LLMUsage{12, 34}));
    EXPECT_EQ(row.errorDescription, std::nullopt);
}

TEST_F(GateTest, CloudOffBlocksBeforeTheGateAndRecordsIt) {
    privacy.cloudProcessingEnabled = false;
    auto base = std::make_shared<ScriptedProvider>(descriptor(false));
    auto error = daxelErrorOf([&] { wrap(base)->complete(request(), {}); });
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, DaxelError::cloudSendBlocked("Cloud processing is turned off in Settings \u203A Privacy."));
    EXPECT_EQ(error->errorDescription(), "Cloud processing is off: Cloud processing is turned off in Settings \u203A Privacy.");
    EXPECT_EQ(base->calls, 0);
    EXPECT_EQ(gate->asked, 0);
    EXPECT_EQ(ledger->outcomes(), std::vector<std::string>{"blocked_by_policy"});
    EXPECT_FALSE(ledger->only().isLocal);

    // The privacy switch is read per request: the same wrapper sends once it is on again.
    privacy.cloudProcessingEnabled = true;
    auto wrapper = wrap(base);
    wrapper->complete(request(), {});
    EXPECT_EQ(base->calls, 1);
}

TEST_F(GateTest, DeclinedRequestLeavesOneDeclinedRowAndSendsNothing) {
    gate->answer = false;
    auto base = std::make_shared<ScriptedProvider>(descriptor(false));
    auto wrapper = wrap(base);
    EXPECT_EQ(daxelErrorOf([&] { wrapper->complete(request(), {}); }), DaxelError::cloudSendDeclined());
    EXPECT_EQ(base->calls, 0);
    EXPECT_EQ(ledger->outcomes(), std::vector<std::string>{"declined_by_user"});
    ASSERT_EQ(gate->previews.size(), 1u);
    EXPECT_EQ(gate->previews[0].payloadText, "[user]\nhi");
    EXPECT_EQ(gate->previews[0].byteCount, 9);

    auto stream = wrapper->stream(request());
    std::vector<LLMStreamEvent> events;
    EXPECT_EQ(asDaxelError(drain(stream, &events)), DaxelError::cloudSendDeclined());
    EXPECT_TRUE(events.empty()) << "the stream ends before any event";
    EXPECT_EQ(ledger->outcomes(), (std::vector<std::string>{"declined_by_user", "declined_by_user"}));
}

TEST_F(GateTest, LedgerWriteFailingStopsACloudSendButNotALocalOne) {
    ledger->failing = true;
    auto cloud = std::make_shared<ScriptedProvider>(descriptor(false, "Cloudy"));
    EXPECT_EQ(daxelErrorOf([&] { wrap(cloud)->complete(request(), {}); }),
              DaxelError::cloudSendBlocked("The data-flow log could not be written, so nothing was sent to Cloudy."));
    EXPECT_EQ(cloud->calls, 0) << "nothing is sent";
    EXPECT_EQ(gate->asked, 1);

    auto local = std::make_shared<ScriptedProvider>(descriptor(true));
    EXPECT_EQ(wrap(local)->complete(request(), {}).text, "answer");
    EXPECT_EQ(local->calls, 1);
    ledger->failing = false;
    EXPECT_TRUE(ledger->rows().empty()) << "nothing could be stored";

    // Blocked and declined refusals stay refusals when their row cannot be written.
    ledger->failing = true;
    gate->answer = false;
    EXPECT_EQ(daxelErrorOf([&] { wrap(cloud)->complete(request(), {}); }), DaxelError::cloudSendDeclined());
    privacy.cloudProcessingEnabled = false;
    EXPECT_TRUE(daxelErrorOf([&] { wrap(cloud)->complete(request(), {}); })->is<DaxelError::CloudSendBlocked>());
    EXPECT_EQ(cloud->calls, 0);
}

TEST_F(GateTest, ConfirmEachSendHandsTheRequestToTheReview) {
    struct Review final : OutboundPreviewPresenting {
        bool answer = true;
        std::vector<OutboundPreview> shown;
        bool present(const OutboundPreview& preview, std::stop_token) override {
            shown.push_back(preview);
            return answer;
        }
    };
    struct Settings final : SettingsStore {
        AppSettings document = AppSettings::defaults();
        AppSettings current() override { return document; }
        AppSettings update(const std::function<void(AppSettings&)>& change) override {
            change(document);
            return document;
        }
        AsyncStream<AppSettings> updates() override { return AsyncStream<AppSettings>::makeStream().stream; }
    };
    auto settings = std::make_shared<Settings>();
    settings->document.privacy.cloudProcessingEnabled = true;
    settings->document.privacy.confirmEachCloudSend = true;
    auto review = std::make_shared<Review>();
    auto confirming = std::make_shared<ConfirmingOutboundDataGate>(settings, review);
    auto cloud = std::make_shared<ScriptedProvider>(descriptor(false));
    auto local = std::make_shared<ScriptedProvider>(descriptor(true));
    auto gated = [&](std::shared_ptr<LLMProvider> base) {
        return std::make_shared<TransmissionGatedProvider>(base, confirming, ledger, clock,
                                                           [&] { return settings->current().privacy; });
    };

    gated(cloud)->complete(request("first"), {});
    ASSERT_EQ(review->shown.size(), 1u);
    EXPECT_EQ(review->shown[0].payloadText, "[user]\nfirst");
    review->answer = false;
    EXPECT_EQ(daxelErrorOf([&] { gated(cloud)->complete(request("second"), {}); }), DaxelError::cloudSendDeclined());
    gated(local)->complete(request("local"), {});
    EXPECT_EQ(review->shown.size(), 2u) << "a local send is never reviewed";
    settings->document.privacy.confirmEachCloudSend = false;
    gated(cloud)->complete(request("third"), {});
    EXPECT_EQ(review->shown.size(), 2u);
    EXPECT_EQ(cloud->calls, 2);
    EXPECT_EQ(ledger->outcomes(), (std::vector<std::string>{"sent", "declined_by_user", "sent", "sent"}));

    // The gate on its own: cloud off answers no without asking.
    settings->document.privacy.cloudProcessingEnabled = false;
    OutboundPreview preview{descriptor(false), "m", LLMPurpose::recall, "x", 1, {}};
    EXPECT_FALSE(confirming->authorize(preview, {}));
    preview.provider = descriptor(true);
    EXPECT_TRUE(confirming->authorize(preview, {}));
}

TEST_F(GateTest, BaseFailureIsRecordedRedacted) {
    auto base = std::make_shared<ScriptedProvider>(descriptor(false));
    base->failure = std::make_exception_ptr(DaxelError::providerRejected(
        "Cloudy", 401, "invalid x-api-key sk-ant-api03-abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGH"));
    auto error = daxelErrorOf([&] { wrap(base)->complete(request(), {}); });
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->is<DaxelError::ProviderRejected>()) << "the caller gets the base's own error";
    auto rows = ledger->rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].outcome, "failed");
    ASSERT_TRUE(rows[0].error);
    EXPECT_EQ(rows[0].error->find("sk-ant-api03"), std::string::npos) << *rows[0].error;
    EXPECT_NE(rows[0].error->find("Cloudy rejected the request (401): invalid x-api-key [REDACTED:"), std::string::npos)
        << *rows[0].error;
    EXPECT_EQ(rows[0].inputTokens, std::nullopt);
}

TEST_F(GateTest, CancelledCallEndsItsRow) {
    auto base = std::make_shared<ScriptedProvider>(descriptor(false));
    std::stop_source stop;
    base->onCall = [&](std::stop_token token) {
        stop.request_stop();
        checkCancellation(token);
    };
    EXPECT_THROW(wrap(base)->complete(request(), stop.get_token()), CancellationError);
    auto rows = ledger->rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].outcome, "failed");
    EXPECT_EQ(rows[0].error, "Cancelled.");
}

TEST_F(GateTest, StructuredCallRecordsItsSchemaAndUsage) {
    auto base = std::make_shared<ScriptedProvider>(descriptor(false));
    StructuredOutputSchema schema{"facts", "", JSONValue::emptyObject()};
    auto response = wrap(base)->completeStructured(request("x"), schema, {});
    EXPECT_EQ(response.value, JSONValue::object({{"ok", true}}));
    OutboundTransmission row = ledger->only();
    EXPECT_EQ(row.payloadPreview, "[user]\nx\n\n[structured output: facts]");
    EXPECT_EQ(row.outcome, TransmissionOutcome::sent);
    EXPECT_EQ(row.usage, (LLMUsage{5, 6}));
}

TEST_F(GateTest, LongPayloadKeepsTheFirst4096Characters) {
    auto base = std::make_shared<ScriptedProvider>(descriptor(true));
    std::string text;
    for (int i = 0; i < 9993; ++i) text += "\xC3\xA9";  // "é", two bytes each
    wrap(base)->complete(request(text), {});
    ASSERT_FALSE(ledger->given.empty());
    const OutboundTransmission& entry = ledger->given.back();
    EXPECT_EQ(entry.byteCount, 7 + 2 * 9993) << "of the whole text";
    EXPECT_EQ(Text::graphemeCount(entry.payloadPreview), 4096u);
    EXPECT_EQ(entry.payloadPreview.substr(0, 7), "[user]\n");
    OutboundTransmission row = ledger->only();
    EXPECT_EQ(row.byteCount, 7 + 2 * 9993);
    EXPECT_LE(row.payloadPreview.size(), 4096u) << "the ledger's own cap of the stored preview";
    EXPECT_EQ(row.payloadPreview, entry.payloadPreview.substr(0, row.payloadPreview.size()));
}

// MARK: - Streams

TEST_F(GateTest, PlainStreamPassesEventsAndItsSentRowHasNoUsage) {
    auto base = std::make_shared<ScriptedProvider>(descriptor(false));
    LLMResponse done{"ab", "model-a", LLMStopReason::endTurn, LLMUsage{1, 2}};
    base->streamEvents = {LLMStreamEvent::textDelta("a"), LLMStreamEvent::textDelta("b"), LLMStreamEvent::completed(done)};
    auto stream = wrap(base)->stream(request());
    std::vector<LLMStreamEvent> events;
    EXPECT_EQ(drain(stream, &events), nullptr);
    EXPECT_EQ(events, base->streamEvents);
    OutboundTransmission row = ledger->only();
    EXPECT_EQ(row.outcome, TransmissionOutcome::sent);
    EXPECT_EQ(row.usage, std::nullopt);
}

TEST_F(GateTest, StreamEndingBeforeItsFinalEventIsAFailure) {
    auto base = std::make_shared<ScriptedProvider>(descriptor(false));
    base->streamEvents = {LLMStreamEvent::textDelta("partial")};
    auto stream = wrap(base)->stream(request());
    std::vector<LLMStreamEvent> events;
    auto error = asDaxelError(drain(stream, &events));
    EXPECT_EQ(events.size(), 1u);
    EXPECT_EQ(error, DaxelError::invalidModelOutput("the answer ended before it was complete."));
    auto rows = ledger->rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].outcome, "failed");
    EXPECT_EQ(rows[0].error, "The model returned unusable output: the answer ended before it was complete.");

    base->streamFailure = std::make_exception_ptr(DaxelError::providerUnreachable("Cloudy", "offline"));
    auto failing = wrap(base)->stream(request());
    EXPECT_EQ(asDaxelError(drain(failing)), DaxelError::providerUnreachable("Cloudy", "offline"));
    EXPECT_EQ(ledger->outcomes(), (std::vector<std::string>{"failed", "failed"}));
}

TEST_F(GateTest, ConsumerLeavingEndsTheRowAsCancelled) {
    auto base = std::make_shared<ScriptedProvider>(descriptor(false));
    base->streamEvents = {LLMStreamEvent::textDelta("a")};
    base->holdStreamOpen = true;
    {
        auto stream = wrap(base)->stream(request());
        EXPECT_EQ(stream.next(), LLMStreamEvent::textDelta("a"));
    }  // the consumer leaves; leaving waits for the stream's task
    auto rows = ledger->rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].outcome, "failed") << "no row stays pending";
    EXPECT_EQ(rows[0].error, "Cancelled.");
}

TEST_F(GateTest, WaitingForTheUserHoldsTheStreamAndAStopDeclines) {
    gate->holds = true;
    auto base = std::make_shared<ScriptedProvider>(descriptor(false));
    {
        auto stream = wrap(base)->stream(request());
        gate->waitUntilAsked();
        EXPECT_TRUE(ledger->rows().empty()) << "nothing is written while the user decides";
    }  // leaving stops the task, whose wait the gate answers with no
    EXPECT_EQ(ledger->outcomes(), std::vector<std::string>{"declined_by_user"});
    EXPECT_EQ(base->calls, 0);
}

TEST_F(GateTest, ToolStreamKeepsTheLastUsageAndRefusesProvidersWithoutTools) {
    auto tools = std::make_shared<ScriptedToolProvider>(descriptor(false));
    LLMToolResponse first{{LLMContentBlock::text("x")}, "model-a", LLMStopReason::toolUse, LLMUsage{1, 1}};
    LLMToolResponse last{{LLMContentBlock::text("y")}, "model-a", LLMStopReason::endTurn, LLMUsage{7, 8}};
    tools->toolEvents = {LLMToolStreamEvent::textDelta("x"), LLMToolStreamEvent::completed(first),
                         LLMToolStreamEvent::toolUseStarted("t", "search"), LLMToolStreamEvent::completed(last)};
    auto wrapper = wrap(tools);
    EXPECT_TRUE(wrapper->supportsToolUse());
    LLMToolRequest r;
    r.modelID = "model-a";
    r.messages = {LLMBlockMessage::user("hi")};
    auto stream = wrapper->streamWithTools(r);
    std::vector<LLMToolStreamEvent> events;
    EXPECT_EQ(drain(stream, &events), nullptr);
    EXPECT_EQ(events, tools->toolEvents);
    EXPECT_EQ(ledger->only().usage, (LLMUsage{7, 8}));

    auto plain = wrap(std::make_shared<ScriptedProvider>(descriptor(false, "Plain")));
    EXPECT_FALSE(plain->supportsToolUse());
    auto refused = plain->streamWithTools(r);
    EXPECT_EQ(asDaxelError(drain(refused)), DaxelError::invalidInput("Plain doesn't support tools."));
    EXPECT_EQ(ledger->rows().size(), 1u) << "no row for a refused tool stream";
    EXPECT_EQ(gate->asked, 1);

    struct NoTools final : ScriptedToolProvider, ToolUseCapabilityReporting {
        using ScriptedToolProvider::ScriptedToolProvider;
        bool supportsToolUse() const override { return false; }
    };
    auto reporting = wrap(std::make_shared<NoTools>(descriptor(false, "Reporting")));
    EXPECT_FALSE(reporting->supportsToolUse());
    auto refusedToo = reporting->streamWithTools(r);
    EXPECT_EQ(asDaxelError(drain(refusedToo)), DaxelError::invalidInput("Reporting doesn't support tools."));
}

TEST_F(GateTest, ManyRequestsAtOnceEachGetTheirOwnRow) {
    auto base = std::make_shared<ScriptedProvider>(descriptor(false));
    auto wrapper = wrap(base);
    {
        std::vector<Task<void>> tasks;
        for (int i = 0; i < 8; ++i) {
            tasks.emplace_back([&, i](std::stop_token) { wrapper->complete(request("n" + std::to_string(i)), {}); });
        }
        for (auto& t : tasks) t.value();
    }
    auto rows = ledger->rows();
    EXPECT_EQ(rows.size(), 8u);
    for (auto& r : rows) EXPECT_EQ(r.outcome, "sent");
}


// MARK: - Redaction of what leaves

const std::string awsKey = "AKIAIOSFODNN7EXAMPLE";
const std::string anthropicKey = "sk-ant-api03-abcdefghijklmnopqrstuvwxyz0123456789";
const std::string secretText = "my keys are " + awsKey + " and " + anthropicKey;

bool holdsSecret(std::string_view text) {
    return text.find(awsKey) != std::string_view::npos || text.find("sk-ant-api03") != std::string_view::npos;
}

/// Every text of a request reaches the base redacted, whichever road it takes, and the ledger's
/// preview is the start of the payload text of exactly that request.
TEST_F(GateTest, EveryRoadSendsTheRequestRedactedAndTheLedgerShowsWhatWasSent) {
    LLMRequest plain = request("question: " + secretText);
    plain.system = "system with " + awsKey;
    const StructuredOutputSchema schema{"people", "The people", JSONValue::object({{"type", "object"}})};
    enum class Road { complete, structured, stream };
    for (const Road road : {Road::complete, Road::structured, Road::stream}) {
        SCOPED_TRACE(static_cast<int>(road));
        ledger = std::make_shared<StoreLedger>();
        auto base = std::make_shared<ScriptedProvider>(descriptor(road == Road::stream));
        base->streamEvents = {LLMStreamEvent::completed(LLMResponse{"answer", "model-a", LLMStopReason::endTurn, std::nullopt})};
        auto wrapper = wrap(base);
        if (road == Road::complete) wrapper->complete(plain, {});
        if (road == Road::structured) wrapper->completeStructured(plain, schema, {});
        if (road == Road::stream) {
            auto stream = wrapper->stream(plain);
            ASSERT_EQ(drain(stream), nullptr);
        }
        const auto sent = road == Road::stream ? base->streamRequests() : base->requests();
        ASSERT_EQ(sent.size(), 1u);
        ASSERT_TRUE(sent[0].system);
        EXPECT_EQ(*sent[0].system, "system with [REDACTED:aws_access_key]");
        EXPECT_EQ(sent[0].messages.at(0).content,
                  "question: my keys are [REDACTED:aws_access_key] and [REDACTED:api_key]");
        const std::string payload =
            TransmissionGatedProvider::payloadText(sent[0], road == Road::structured ? &schema : nullptr);
        const OutboundTransmission row = ledger->only();
        EXPECT_EQ(row.payloadPreview, payload);
        EXPECT_EQ(row.byteCount, static_cast<int64_t>(payload.size()));
        EXPECT_FALSE(holdsSecret(row.payloadPreview));
    }
}

TEST_F(GateTest, AToolRequestIsRedactedInEveryTextButItsProviderBlocks) {
    auto base = std::make_shared<ScriptedToolProvider>(descriptor(false));
    base->toolEvents = {LLMToolStreamEvent::completed(LLMToolResponse{{}, "model-a", LLMStopReason::endTurn, std::nullopt})};
    const JSONValue thinking = JSONValue::object({{"type", "thinking"}, {"thinking", awsKey}, {"signature", "sig"}});
    LLMToolRequest r;
    r.system = "context " + anthropicKey;
    r.messages = {
        LLMBlockMessage::user(secretText),
        {LLMRole::assistant,
         {LLMContentBlock::opaque(thinking),
          LLMContentBlock::toolUse("t1", "search_memory",
                                   JSONValue::object({{"query", JSONValue(awsKey)},
                                                      {"terms", JSONValue::Array{JSONValue(anthropicKey), JSONValue(3)}}}))}},
        {LLMRole::user, {LLMContentBlock::toolResult("t1", "found " + awsKey, false)}},
    };
    auto stream = wrap(base)->streamWithTools(r);
    ASSERT_EQ(drain(stream), nullptr);
    const auto sent = base->toolRequests();
    ASSERT_EQ(sent.size(), 1u);
    const LLMToolRequest& got = sent[0];
    EXPECT_EQ(got.system, std::optional<std::string>("context [REDACTED:api_key]"));
    EXPECT_EQ(std::get<LLMContentBlock::Text>(got.messages[0].content[0].value).text,
              "my keys are [REDACTED:aws_access_key] and [REDACTED:api_key]");
    EXPECT_EQ(std::get<LLMContentBlock::Opaque>(got.messages[1].content[0].value).json, thinking)
        << "a provider block goes back as it came";
    EXPECT_EQ(std::get<LLMContentBlock::ToolUse>(got.messages[1].content[1].value).input,
              JSONValue::object({{"query", JSONValue("[REDACTED:aws_access_key]")},
                                 {"terms", JSONValue::Array{JSONValue("[REDACTED:api_key]"), JSONValue(3)}}}));
    EXPECT_EQ(std::get<LLMContentBlock::ToolResult>(got.messages[2].content[0].value).content,
              "found [REDACTED:aws_access_key]");
    const OutboundTransmission row = ledger->only();
    // The thinking block goes out as it came, and the ledger shows its text; what the ledger
    // keeps of it is redacted like every preview.
    EXPECT_NE(TransmissionGatedProvider::payloadText(got).find("[thinking block]\n[signature: 3 bytes]\n" + awsKey),
              std::string::npos);
    EXPECT_EQ(row.payloadPreview, OutboundTransmission::previewText(TransmissionGatedProvider::payloadText(got)));
    EXPECT_EQ(row.payloadPreview.find(awsKey), std::string::npos);
}

/// A long request keeps as its preview exactly the first characters of what was sent.
TEST_F(GateTest, TheLedgerPreviewOfALongRequestIsThePrefixOfWhatWasSent) {
    auto base = std::make_shared<ScriptedProvider>(descriptor(true));
    wrap(base)->complete(request(std::string(5000, 'x') + " " + awsKey + " " + std::string(5000, 'y')), {});
    const std::string payload = TransmissionGatedProvider::payloadText(base->requests().at(0));
    const OutboundTransmission row = ledger->only();
    EXPECT_EQ(row.payloadPreview.size(), TransmissionGatedProvider::previewLimit);
    EXPECT_TRUE(payload.starts_with(row.payloadPreview));
    EXPECT_EQ(row.byteCount, static_cast<int64_t>(payload.size()));
    EXPECT_FALSE(holdsSecret(payload));
}

}  // namespace
}  // namespace daxel
