// The chat agent's own work around a model: the history window and replay that run before every
// request, the citation numbering rebuilt from a long history, and a whole turn with two tool
// rounds against a scripted model and instant tools on a real memory database, each beside a
// reference measured in the same run:
// - window + replay of 5,000 stored messages with 500 tool rounds, beside one pass summing the
//   characters of the same message texts;
// - the citation registry built from that history, beside the evidence-header expression alone
//   over the same tool results;
// - a whole turn, beside the store writes it makes (nine saveMessage calls) alone.

#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "BenchmarkSupport.hpp"
#include "DaxelAI/Agent/AgentCitations.hpp"
#include "DaxelAI/Agent/AgentHistory.hpp"
#include "DaxelAI/Agent/Tools/AgentToolSupport.hpp"
#include "DaxelAI/Agent/ToolUsingAgent.hpp"
#include "DaxelCore/Protocols/ToolUseLLMProvider.hpp"
#include "DaxelCore/Support/Regex.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "DaxelStore/Settings/JSONSettingsStore.hpp"
#include "DaxelStore/SharedStoreInterfaces.hpp"
#include "DaxelStore/SQLiteMemoryStore.hpp"

namespace {

using namespace daxel;

constexpr double kNow = 790000000;

Citation citation(int n) {
    Citation c;
    c.sourceRecordID = TypedID<SourceRecord>("source-" + std::to_string(n));
    if (n % 2) c.memoryID = TypedID<Memory>("memory-" + std::to_string(n));
    c.excerpt = "excerpt " + std::to_string(n);
    c.appName = "Notes";
    c.capturedAt = Date(kNow - n);
    return c;
}

/// 5,000 messages: questions and answers, and 500 tool rounds each with its results of five
/// numbered evidence lines.
const std::vector<ChatMessage>& history() {
    static const auto messages = [] {
        std::vector<ChatMessage> out;
        const auto words = bench::syllableWords();
        int evidence = 0;
        const auto add = [&](ChatRole role, std::vector<ChatContentBlock> blocks) {
            out.push_back(ChatMessage::make(TypedID<ChatMessage>("m" + std::to_string(out.size())), TypedID<Conversation>("c"),
                                            role, std::move(blocks), {}, std::nullopt, std::nullopt,
                                            ChatMessageStatus::complete(), std::nullopt, {},
                                            Date(kNow + static_cast<double>(out.size()))));
        };
        const auto sentence = [&](size_t seed, int count) {
            std::string s;
            for (int i = 0; i < count; ++i) s += words[(seed * 31 + static_cast<size_t>(i) * 7) % words.size()] + " ";
            return s;
        };
        for (int turn = 0; out.size() < 5000; ++turn) {
            add(ChatRole::user, {ChatContentBlock::providerOpaque(AgentHistory::textObject("<context>\nNow: 2026\n</context>")),
                                 ChatContentBlock::text(sentence(out.size(), 12))});
            if (turn % 4 == 0 && out.size() + 4 <= 5000) {
                const std::string id = "call-" + std::to_string(turn);
                ToolCall call{id, "search_memory", JSONValue::object({{"query", sentence(out.size(), 3)}}),
                              ToolCallStatus::succeeded, "Searching memory", "5 results", Date(kNow), Date(kNow)};
                add(ChatRole::assistant, {ChatContentBlock::providerOpaque(AgentHistory::textObject("Let me look.")),
                                          ChatContentBlock::toolCall(call)});
                std::string content = "Results:";
                std::vector<Citation> cited;
                for (int k = 0; k < 5; ++k) {
                    ++evidence;
                    content += "\n[" + std::to_string(evidence) + "] " + sentence(static_cast<size_t>(evidence), 40);
                    cited.push_back(citation(evidence));
                }
                add(ChatRole::user, {ChatContentBlock::toolResult(ToolResult{id, content, false, cited, {}})});
            }
            add(ChatRole::assistant, {ChatContentBlock::text(sentence(out.size(), 60) + "[1].")});
        }
        return out;
    }();
    return messages;
}

size_t toolRounds() {
    size_t n = 0;
    for (const auto& m : history()) n += m.isToolResultCarrier();
    return n;
}

void BM_HistoryWindowAndReplay(benchmark::State& state) {
    const auto& h = history();
    Conversation conversation;
    for (auto _ : state) {
        const auto window = AgentHistory::window(h, conversation);
        benchmark::DoNotOptimize(AgentHistory::replay(window.messages, window.summary));
    }
    state.counters["messages"] = static_cast<double>(h.size());
    state.counters["tool_rounds"] = static_cast<double>(toolRounds());
}
BENCHMARK(BM_HistoryWindowAndReplay)->Unit(benchmark::kMillisecond);

void BM_Reference_GraphemeSumOfTheContents(benchmark::State& state) {
    const auto& h = history();
    for (auto _ : state) {
        size_t total = 0;
        for (const auto& m : h)
            for (const auto& b : m.blocks) {
                if (auto* t = std::get_if<ChatContentBlock::Text>(&b.value)) total += Text::graphemeCount(t->text);
                if (auto* r = std::get_if<ChatContentBlock::ToolResultBlock>(&b.value))
                    total += Text::graphemeCount(r->result.content);
                if (auto* o = std::get_if<ChatContentBlock::ProviderOpaque>(&b.value))
                    if (auto* s = o->json.find("text")) total += Text::graphemeCount(*s->stringValue());
            }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_Reference_GraphemeSumOfTheContents)->Unit(benchmark::kMillisecond);

void BM_CitationRegistryFromHistory(benchmark::State& state) {
    const auto& h = history();
    for (auto _ : state) {
        AgentCitationRegistry registry(h, 0);
        benchmark::DoNotOptimize(registry.nextNumber());
    }
}
BENCHMARK(BM_CitationRegistryFromHistory)->Unit(benchmark::kMillisecond);

void BM_Reference_HeaderExpressionOverTheResults(benchmark::State& state) {
    const auto& h = history();
    const Regex header(R"((?m)^\[(\d{1,4})\] )");
    for (auto _ : state) {
        size_t matches = 0;
        for (const auto& m : h)
            for (const auto& b : m.blocks)
                if (auto* r = std::get_if<ChatContentBlock::ToolResultBlock>(&b.value))
                    matches += header.matches(r->result.content).size();
        benchmark::DoNotOptimize(matches);
    }
}
BENCHMARK(BM_Reference_HeaderExpressionOverTheResults)->Unit(benchmark::kMillisecond);

// MARK: - A whole turn

/// Answers every third request; the two before it each call the search tool.
class TwoRoundModel final : public ToolUseLLMProvider {
public:
    ProviderDescriptor descriptor() const override {
        return ProviderDescriptor{TypedID<ProviderConfiguration>("p"), ProviderKind::anthropic, "Scripted",
                                  "http://127.0.0.1/v1", true};
    }
    LLMResponse complete(const LLMRequest& r, std::stop_token) override {
        return LLMResponse{"Title", r.modelID, LLMStopReason::endTurn, std::nullopt};
    }
    StructuredLLMResponse completeStructured(const LLMRequest& r, const StructuredOutputSchema&, std::stop_token) override {
        return StructuredLLMResponse{JSONValue::emptyObject(), r.modelID, std::nullopt};
    }
    AsyncStream<LLMToolStreamEvent> streamWithTools(const LLMToolRequest& request) override {
        auto [stream, continuation] = AsyncStream<LLMToolStreamEvent>::makeStream();
        const int n = count_++ % 3;
        if (n < 2) {
            const std::string id = "call-" + std::to_string(count_);
            const auto input = JSONValue::object({{"query", "atlas"}});
            continuation.yield(LLMToolStreamEvent::textDelta("Looking."));
            continuation.yield(LLMToolStreamEvent::toolUseReady(id, "search_memory", input));
            continuation.yield(LLMToolStreamEvent::completed(LLMToolResponse{
                {LLMContentBlock::text("Looking."), LLMContentBlock::toolUse(id, "search_memory", input)},
                request.modelID, LLMStopReason::toolUse, LLMUsage{100, 20}}));
        } else {
            continuation.yield(LLMToolStreamEvent::textDelta("It launches in May [1]."));
            continuation.yield(LLMToolStreamEvent::completed(
                LLMToolResponse{{LLMContentBlock::text("It launches in May [1].")}, request.modelID,
                                LLMStopReason::endTurn, LLMUsage{100, 20}}));
        }
        continuation.finish();
        return std::move(stream);
    }

private:
    std::atomic<int> count_{0};
};

class Source final : public LLMProviderSource {
public:
    explicit Source(std::shared_ptr<LLMProvider> p) : provider(std::move(p)) {}
    ResolvedLLM resolve(LLMPurpose, bool) override { return ResolvedLLM{provider, "model", ProviderConfiguration{}}; }
    std::shared_ptr<LLMProvider> provider;
};

class Retriever final : public HybridRetriever {
public:
    RetrievalResult retrieve(const RetrievalQuery&, std::stop_token) override { return {}; }
};

class InstantSearch final : public AgentTool {
public:
    LLMToolDefinition definition() const override {
        return LLMToolDefinition{"search_memory", "Search", AgentToolSchema::object({}, {}), true};
    }
    std::string displayTitle(const JSONValue&) const override { return "Searching memory"; }
    AgentToolOutput run(const JSONValue&, const AgentToolContext&) override {
        AgentToolOutputBuilder b;
        b.lines.push_back("Results:");
        for (int i = 1; i <= 5; ++i) b.lines.push_back(b.cite(citation(i)) + " The Atlas launch moved to May.");
        return b.output("5 results");
    }
};

struct TurnWorld {
    TurnWorld() {
        const auto folder = bench::temporaryFolder("daxel-agent-bench-");
        clock = std::make_shared<FixedWallClock>(Date(kNow));
        sqlite = std::make_shared<SQLiteMemoryStore>(StoreLocation::file(folder / "daxel.sqlite"), false, clock);
        ToolUsingAgent::Services s;
        s.providers = std::make_shared<Source>(std::make_shared<TwoRoundModel>());
        s.retriever = std::make_shared<Retriever>();
        s.store = std::make_shared<SharedStoreInterfaces>(sqlite);
        s.conversations = sqlite;
        s.tools = AgentToolRegistry({std::make_shared<InstantSearch>()});
        s.clock = clock;
        s.settings = std::make_shared<JSONSettingsStore>(folder / "settings.json", clock);
        s.calendar = std::make_shared<GregorianCalendar>(TimeZone::utc());
        s.generatesTitles = false;
        agent = std::make_unique<ToolUsingAgent>(std::move(s));
    }
    Conversation newConversation() { return agent->startConversation(ConversationOrigin::daxel(), std::nullopt); }

    std::shared_ptr<FixedWallClock> clock;
    std::shared_ptr<SQLiteMemoryStore> sqlite;
    std::unique_ptr<ToolUsingAgent> agent;
};

TurnWorld& world() {
    static TurnWorld w;
    return w;
}

void BM_WholeTurnWithTwoToolRounds(benchmark::State& state) {
    auto& w = world();
    size_t events = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto conversation = w.newConversation();
        state.ResumeTiming();
        auto stream = w.agent->send(AgentTurnRequest{conversation.id, AgentTurnKind::send("When is the launch?"),
                                                     std::nullopt, std::nullopt});
        while (auto e = stream.next()) ++events;
    }
    state.counters["events_per_turn"] = static_cast<double>(events) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_WholeTurnWithTwoToolRounds)->Unit(benchmark::kMillisecond);

void BM_Reference_TheTurnsNineSaves(benchmark::State& state) {
    auto& w = world();
    const auto output = InstantSearch().run(JSONValue(), AgentToolContext{});
    for (auto _ : state) {
        state.PauseTiming();
        const auto conversation = w.newConversation();
        state.ResumeTiming();
        for (int i = 0; i < 9; ++i) {
            std::vector<ChatContentBlock> blocks;
            if (i % 3 == 2)
                blocks.push_back(ChatContentBlock::toolResult(ToolResult{"c", output.content, false, output.citations, {}}));
            else
                blocks.push_back(ChatContentBlock::text("It launches in May."));
            w.sqlite->saveMessage(ChatMessage::make(TypedID<ChatMessage>(makeUUIDString()), conversation.id,
                                                    i % 2 ? ChatRole::assistant : ChatRole::user, std::move(blocks), {},
                                                    std::nullopt, std::nullopt, ChatMessageStatus::complete(),
                                                    std::nullopt, {}, Date(kNow + i)));
        }
    }
}
BENCHMARK(BM_Reference_TheTurnsNineSaves)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
