// The chat model's hot paths: a live answer receiving 10,000 one-word text deltas beside
// std::string::append of the same pieces (the floor); blocks and inline text of every block of a
// 24 KB and a 100 KB reply (what the view pays for each 33 ms flush) beside a plain split of the
// same reply into lines; the rebuild of a conversation of 400 stored messages with tool rounds;
// and the history sections of 200 conversations.

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "DaxelCore/Support/Calendar.hpp"
#include "DaxelUI/Chat/Model/ChatMarkdown.hpp"
#include "DaxelUI/Chat/Model/ChatPresentation.hpp"
#include "DaxelUI/Chat/Model/ChatTranscript.hpp"

namespace {

using namespace daxel;
using namespace daxel::ui;

const std::vector<std::string>& words() {
    static const std::vector<std::string> w{"the ", "release ", "shipped ", "**on** ", "time ", "after ", "`review` ",
                                            "with ", "Ann ", "and ", "Bo ", "[1] ", "today. "};
    return w;
}

std::vector<std::string> deltaPieces(std::size_t count) {
    std::vector<std::string> pieces;
    for (std::size_t i = 0; i < count; ++i) pieces.push_back(words()[i % words().size()]);
    return pieces;
}

void BM_TranscriptTextDeltas(benchmark::State& state) {
    std::vector<AgentEvent> events;
    for (auto& piece : deltaPieces(10000)) events.push_back(AgentEvent::textDelta(std::move(piece)));
    const auto started = AgentEvent::assistantMessageStarted(TypedID<ChatMessage>("a1"));
    for (auto _ : state) {
        ChatTranscript transcript;
        transcript.apply(started, Date(0));
        for (const auto& e : events) transcript.apply(e, Date(0));
        benchmark::DoNotOptimize(transcript.turns.back().segments.size());
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_TranscriptTextDeltas)->Unit(benchmark::kMicrosecond);

void BM_StringAppendFloor(benchmark::State& state) {
    const auto pieces = deltaPieces(10000);
    for (auto _ : state) {
        std::string text;
        for (const auto& piece : pieces) text.append(piece);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_StringAppendFloor)->Unit(benchmark::kMicrosecond);

/// A reply of about `bytes` bytes: headings, paragraphs with citations, emphasis, code spans and
/// addresses, bullet and numbered lists, quotes and a fenced block now and then.
std::string reply(std::size_t bytes) {
    std::mt19937 random(7);
    std::string out;
    for (int section = 0; out.size() < bytes; ++section) {
        out += "## Section " + std::to_string(section) + "\n\n";
        for (int p = 0; p < 3; ++p) {
            for (int s = 0; s < 4; ++s) {
                for (int w = 0; w < 12; ++w) out += words()[random() % words().size()];
                out += "See https://example.com/page/" + std::to_string(random() % 100) + " [2].\n";
            }
            out += "\n";
        }
        out += "- first *point* [3]\n- second `point`\n  - nested point with www.example.org\n1. one\n2) two\n\n";
        out += "> quoted line [1]\n> another\n\n";
        if (section % 3 == 0) out += "```swift\nlet x = [1, 2, 3]\nprint(x)\n```\n\n";
    }
    return out;
}

void renderAll(const std::string& text) {
    for (const auto& block : ChatMarkdown::blocks(text)) {
        std::visit(
            [](const auto& b) {
                using B = std::decay_t<decltype(b)>;
                if constexpr (!std::is_same_v<B, ChatMarkdownBlock::Code>)
                    benchmark::DoNotOptimize(ChatMarkdown::inlineText(b.text, 5).runs().size());
            },
            block.value);
    }
}

void BM_MarkdownBlocksAndInline(benchmark::State& state) {
    const auto text = reply(static_cast<std::size_t>(state.range(0)) * 1024);
    for (auto _ : state) renderAll(text);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_MarkdownBlocksAndInline)->Arg(24)->Arg(100)->Unit(benchmark::kMicrosecond);

void BM_LineSplitFloor(benchmark::State& state) {
    const auto text = reply(static_cast<std::size_t>(state.range(0)) * 1024);
    for (auto _ : state) {
        std::vector<std::string_view> lines;
        std::string_view rest = text;
        for (auto at = rest.find('\n'); at != std::string_view::npos; at = rest.find('\n')) {
            lines.push_back(rest.substr(0, at));
            rest.remove_prefix(at + 1);
        }
        lines.push_back(rest);
        benchmark::DoNotOptimize(lines.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_LineSplitFloor)->Arg(24)->Arg(100)->Unit(benchmark::kMicrosecond);

std::vector<ChatMessage> storedConversation(int rounds) {
    const TypedID<Conversation> conversation("c1");
    std::vector<ChatMessage> messages;
    auto make = [&](std::string id, ChatRole role, std::vector<ChatContentBlock> blocks) {
        return ChatMessage::make(TypedID<ChatMessage>(std::move(id)), conversation, role, std::move(blocks), {},
                                 LLMUsage{100, 20}, "claude-sonnet-5-5", ChatMessageStatus::complete(), std::nullopt, {},
                                 Date(0));
    };
    for (int i = 0; i < rounds; ++i) {
        const auto n = std::to_string(i);
        ToolCall call{"call-" + n, "search_memory", JSONValue("q"), ToolCallStatus::running, "Searching memory",
                      std::nullopt, Date(0), std::nullopt};
        messages.push_back(make("u" + n, ChatRole::user, {ChatContentBlock::text("What happened with item " + n + "?")}));
        messages.push_back(make("a" + n, ChatRole::assistant, {ChatContentBlock::text("Let me look."), ChatContentBlock::toolCall(call)}));
        messages.push_back(make("r" + n, ChatRole::user,
                                {ChatContentBlock::toolResult(ToolResult{call.id, "3 items", false, {}, {}})}));
        auto answer = make("b" + n, ChatRole::assistant, {ChatContentBlock::text(reply(600))});
        answer.citations.resize(3);
        messages.push_back(std::move(answer));
    }
    return messages;
}

void BM_BuildFromStoredMessages(benchmark::State& state) {
    const auto messages = storedConversation(100);  // 400 messages
    for (auto _ : state) benchmark::DoNotOptimize(ChatTranscript::build(messages).turns.size());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(messages.size()));
}
BENCHMARK(BM_BuildFromStoredMessages)->Unit(benchmark::kMicrosecond);

void BM_HistorySections(benchmark::State& state) {
    const GregorianCalendar calendar(TimeZone{"Europe/Berlin"});
    const Date now(790000000);
    std::vector<ConversationSummary> summaries;
    for (int i = 0; i < 200; ++i) {
        ConversationSummary s;
        s.conversation = Conversation::make(TypedID<Conversation>("c" + std::to_string(i)), "Chat", false, std::nullopt,
                                            ConversationOrigin::daxel(), std::nullopt, std::nullopt, i % 25 == 0,
                                            now.adding(-i * 7200.0));
        s.messageCount = 6;
        s.lastMessagePreview = "The release shipped on time";
        summaries.push_back(std::move(s));
    }
    for (auto _ : state) benchmark::DoNotOptimize(ConversationGrouping::sections(summaries, now, calendar).size());
}
BENCHMARK(BM_HistorySections)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
