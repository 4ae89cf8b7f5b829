#pragma once
// The chat agent on real parts: a memory database in a temporary folder as conversation and
// memory store, the settings file, the scripted tool provider behind the real outbound gate
// and its ledger, a scripted retriever and scripted tools; events read as short lines.

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DaxelAI/Agent/AgentHistory.hpp"
#include "DaxelAI/Agent/AgentPrompt.hpp"
#include "DaxelAI/Agent/AgentTurn.hpp"
#include "DaxelAI/Agent/Tools/AgentToolSupport.hpp"
#include "DaxelAI/Agent/ToolUsingAgent.hpp"
#include "DaxelAI/Transparency/TransmissionGatedProvider.hpp"
#include "DaxelAITests/Services/ServiceTestSupport.hpp"
#include "DaxelAITests/Transparency/GateTestSupport.hpp"
#include "DaxelStore/Settings/JSONSettingsStore.hpp"
#include "DaxelStore/SharedStoreInterfaces.hpp"
#include "DaxelCore/Support/Text.hpp"

namespace daxel::agenttest {

using Round = gatetest::ScriptedToolProvider::Round;
using Tool = LLMToolStreamEvent;

/// A tool whose runs the test scripts.
class ScriptedTool final : public AgentTool {
public:
    using Body = std::function<AgentToolOutput(const JSONValue&, const AgentToolContext&)>;
    ScriptedTool(std::string name, Body body) : name_(std::move(name)), body_(std::move(body)) {}
    LLMToolDefinition definition() const override {
        return LLMToolDefinition{name_, "Scripted " + name_, AgentToolSchema::object({}, {}), true};
    }
    std::string displayTitle(const JSONValue&) const override { return "Running " + name_; }
    AgentToolOutput run(const JSONValue& input, const AgentToolContext& context) override { return body_(input, context); }

private:
    std::string name_;
    Body body_;
};

inline Citation citation(const char* source, std::optional<const char*> memory = std::nullopt) {
    Citation c;
    c.sourceRecordID = TypedID<SourceRecord>(source);
    if (memory) c.memoryID = TypedID<Memory>(*memory);
    c.excerpt = std::string("excerpt of ") + source;
    c.capturedAt = Date(763650605);
    c.appName = "Notes";
    return c;
}

/// Output with one evidence line per citation, "⟦k⟧ excerpt".
inline AgentToolOutput evidence(const std::vector<Citation>& citations, std::string display = "Found") {
    AgentToolOutputBuilder b;
    b.lines.push_back("Results:");
    for (const auto& c : citations) b.lines.push_back(b.cite(c) + " " + c.excerpt);
    return b.output(std::move(display));
}

inline std::shared_ptr<ScriptedTool> evidenceTool(std::string name, std::vector<Citation> citations) {
    return std::make_shared<ScriptedTool>(std::move(name),
                                          [citations](const JSONValue&, const AgentToolContext&) { return evidence(citations); });
}

inline LLMToolResponse response(std::vector<LLMContentBlock> content, LLMStopReason stop = LLMStopReason::endTurn,
                                std::string model = "model-a") {
    return LLMToolResponse{std::move(content), std::move(model), stop, LLMUsage{10, 5}};
}

/// A round that says `text` and ends the answer.
inline Round answerRound(std::string text) {
    return Round{{Tool::textDelta(text), Tool::completed(response({LLMContentBlock::text(text)}))}, nullptr, false};
}

/// A round that says `text` (when not empty) and calls the tools.
inline Round toolRound(std::string text, std::vector<std::pair<std::string, std::string>> calls,
                       JSONValue input = JSONValue::object({{"query", "atlas"}})) {
    Round round;
    std::vector<LLMContentBlock> content;
    if (!text.empty()) {
        round.events.push_back(Tool::textDelta(text));
        content.push_back(LLMContentBlock::text(text));
    }
    for (const auto& [id, name] : calls) {
        round.events.push_back(Tool::toolUseReady(id, name, input));
        content.push_back(LLMContentBlock::toolUse(id, name, input));
    }
    round.events.push_back(Tool::completed(response(std::move(content), LLMStopReason::toolUse)));
    return round;
}

/// One short line per event.
inline std::string line(const AgentEvent& e) {
    return std::visit(
        [](const auto& v) -> std::string {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, AgentEvent::UserMessageSaved>) return "user";
            if constexpr (std::is_same_v<V, AgentEvent::AssistantMessageStarted>) return "started";
            if constexpr (std::is_same_v<V, AgentEvent::TextDelta>) return "text:" + v.text;
            if constexpr (std::is_same_v<V, AgentEvent::ToolStarted>) return "tool+:" + v.call.id;
            if constexpr (std::is_same_v<V, AgentEvent::ToolFinished>)
                return "tool=:" + v.call.id + ":" + std::string(enumText(v.call.status));
            if constexpr (std::is_same_v<V, AgentEvent::CitationAdded>) return "cite:" + v.citation.sourceRecordID.rawValue;
            if constexpr (std::is_same_v<V, AgentEvent::DraftProposed>) return "draft:" + v.draft.text;
            if constexpr (std::is_same_v<V, AgentEvent::Usage>) return "usage";
            if constexpr (std::is_same_v<V, AgentEvent::Degraded>) return "degraded";
            if constexpr (std::is_same_v<V, AgentEvent::Finished>) return "finished";
            if constexpr (std::is_same_v<V, AgentEvent::Failed>)
                return "failed:" + encodeToJSON(v.failure).compact();
            return "?";
        },
        e.value);
}

inline std::vector<std::string> lines(const std::vector<AgentEvent>& events) {
    std::vector<std::string> out;
    for (const auto& e : events) out.push_back(line(e));
    return out;
}

/// Runs `body` at most `limit` at a time and records how many ran at once.
struct Concurrency {
    std::mutex mutex;
    std::condition_variable changed;
    int running = 0, most = 0, started = 0, total = 0;

    /// Waits until four run at once or every expected run has started, so runs overlap.
    void enter() {
        std::unique_lock lock(mutex);
        ++running;
        ++started;
        most = std::max(most, running);
        changed.notify_all();
        changed.wait(lock, [&] { return running >= 4 || started >= total; });
    }
    void leave() {
        std::lock_guard lock(mutex);
        --running;
        changed.notify_all();
    }
};

/// Blocks its run until released or cancelled.
struct Gate {
    std::mutex mutex;
    std::condition_variable_any changed;
    bool entered = false, released = false;

    void pass(const std::stop_token& token) {
        std::unique_lock lock(mutex);
        entered = true;
        changed.notify_all();
        changed.wait(lock, token, [&] { return released; });
        if (!released) throw CancellationError();
    }
    void waitUntilEntered() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return entered; });
    }
};

struct Fixture {
    explicit Fixture(bool toolUse = true, ProviderDescriptor d = gatetest::descriptor(false))
        : clock(std::make_shared<FixedWallClock>(Date(763650605))),
          sqlite(testing::openFileStore(folder / "daxel.sqlite")),
          memory(std::make_shared<SharedStoreInterfaces>(sqlite)),
          settings(std::make_shared<JSONSettingsStore>(folder / "settings.json", clock)),
          retriever(std::make_shared<servicetest::ScriptedRetriever>()),
          gate(std::make_shared<gatetest::ScriptedGate>(true)),
          ledger(std::make_shared<gatetest::StoreLedger>()) {
        if (toolUse) {
            tools = std::make_shared<gatetest::ScriptedToolProvider>(d);
            base = tools;
        } else {
            base = std::make_shared<gatetest::ScriptedProvider>(d);
        }
        settings->update([](AppSettings& s) { s.privacy.cloudProcessingEnabled = true; });
        gated = std::make_shared<TransmissionGatedProvider>(base, gate, ledger, clock,
                                                            [s = settings] { return s->current().privacy; });
        source = std::make_shared<testing::ScriptedProviderSource>(gated, "model-a");
        conversation = sqlite->createConversation(Conversation::make(TypedID<Conversation>("c0ffee00-0000-4000-8000-000000000001"),
                                                                     "New chat", false, std::nullopt,
                                                                     ConversationOrigin::daxel(), std::nullopt,
                                                                     std::nullopt, false, clock->now()));
    }

    ToolUsingAgent agent() {
        ToolUsingAgent::Services s;
        s.providers = source;
        s.retriever = retriever;
        s.store = memory;
        s.conversations = sqlite;
        s.tools = registry;
        s.clock = clock;
        s.settings = settings;
        s.calendar = std::make_shared<GregorianCalendar>(TimeZone{"Europe/Berlin"});
        s.generatesTitles = generatesTitles;
        s.aboutYou = aboutYou;
        s.fallbackText = fallbackText;
        return ToolUsingAgent(std::move(s));
    }

    AgentTurnRequest request(AgentTurnKind kind, std::optional<std::string> model = std::nullopt) {
        return AgentTurnRequest{conversation.id, std::move(kind), std::move(model), std::nullopt};
    }

    /// Every event of one turn, read through the agent's stream.
    std::vector<AgentEvent> run(const AgentTurnRequest& r) {
        auto stream = agent().send(r);
        std::vector<AgentEvent> events;
        while (auto e = stream.next()) events.push_back(std::move(*e));
        return events;
    }
    std::vector<AgentEvent> ask(std::string question) { return run(request(AgentTurnKind::send(std::move(question)))); }

    std::vector<ChatMessage> stored() { return sqlite->messages(conversation.id, 5000, std::optional<Date>()); }
    Conversation storedConversation() { return *sqlite->conversation(conversation.id); }

    testing::TempFolder folder;
    std::shared_ptr<FixedWallClock> clock;
    std::shared_ptr<SQLiteMemoryStore> sqlite;
    std::shared_ptr<SharedStoreInterfaces> memory;
    std::shared_ptr<JSONSettingsStore> settings;
    std::shared_ptr<servicetest::ScriptedRetriever> retriever;
    std::shared_ptr<gatetest::ScriptedGate> gate;
    std::shared_ptr<gatetest::StoreLedger> ledger;
    std::shared_ptr<gatetest::ScriptedToolProvider> tools;
    std::shared_ptr<LLMProvider> base;
    std::shared_ptr<TransmissionGatedProvider> gated;
    std::shared_ptr<testing::ScriptedProviderSource> source;
    std::shared_ptr<AboutYouStoring> aboutYou;
    AgentToolRegistry registry;
    bool generatesTitles = false;
    std::function<std::string(const RecallDegradation&, const std::vector<Citation>&)> fallbackText;
    Conversation conversation;
};

}  // namespace daxel::agenttest
