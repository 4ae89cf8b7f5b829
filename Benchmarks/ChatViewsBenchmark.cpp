// The chat's views on Qt's offscreen software renderer: one flushed batch of text at the end of a
// 24 KB reply under 199 earlier turns, to the next drawn frame, beside a frame with no change
// (and how many turn rows changed: one); the rich text of a 24 KB reply beside the markdown
// blocks and inline runs alone; and a keystroke (a new line) in a 2,000-line composer to its
// height write, beside the same keystroke in a bare TextEdit; and a 2 MB reply (one word, or
// words) or a 2 MB question flushed onto and drawn, with its frame times and memory, beside a
// 24 KB reply; a reply of 100,000 short lines (plain, or a Markdown list; or 1.9 MB of
// one-character lines) landed whole, streamed in batches, and read through from its end to its
// top, each with its longest frame; and the share of a core used at rest by a chat of 40
// answers, shown and hidden, beside an empty sheet.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "BenchmarkSupport.hpp"
#include "OffscreenQuick.hpp"
#include "DaxelUI/Chat/Views/ChatViewAdapter.hpp"
#include "DaxelUI/Views/Shared/AccessibilityPreferences.hpp"
#include "DaxelUI/Views/Shared/PanelThemeAdapter.hpp"
#include "DaxelUITests/Chat/ChatWorld.hpp"

namespace {

using namespace daxel;
using namespace daxel::ui;

/// A reply of about `bytes` with every block kind and citation markers.
std::string reply(std::size_t bytes) {
    std::string out;
    int i = 0;
    while (out.size() < bytes) {
        out += "## Part " + std::to_string(++i) + "\n\nThe **release** moved to *Friday* after the review [1], see "
               "https://example.com/notes and `v2." + std::to_string(i) + "` for the details of the plan.\n\n"
               "- the first point of the list [2]\n- the second point\n\n> a quoted line of the meeting\n\n";
    }
    return out;
}

QQuickItem* findNamed(QQuickItem* at, const char* name) {
    if (at->objectName() == QLatin1String(name)) return at;
    for (auto* child : at->childItems())
        if (auto* found = findNamed(child, name)) return found;
    return nullptr;
}

/// A QML scene in an offscreen view.
struct Scene {
    std::unique_ptr<QQuickView> view = std::make_unique<QQuickView>();
    bool show(const std::string& body, int width, int height, QObject* chat) {
        ChatViews::install();
        const auto source = bench::temporaryFolder("daxel-chat-views-bench-") / "scene.qml";
        std::ofstream(source) << "import QtQuick\nimport \"qrc:/DaxelUI/Chat/qml\"\nRectangle { width: " << width
                              << "; height: " << height << "; color: \"#1c1e24\"\n" << body << "\n}\n";
        PanelTheme::install(*view->engine(), std::make_shared<AccessibilityPreferences>());
        if (chat) view->rootContext()->setContextProperty("chatAdapter", chat);
        view->setSource(QUrl::fromLocalFile(QString::fromStdString(source.string())));
        if (view->status() != QQuickView::Ready) return false;
        view->show();
        frame();
        return true;
    }
    /// Everything posted, then one frame drawn.
    void frame() {
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(view->grabWindow());
    }
};

struct TranscriptBench {
    chatworld::ChatWorld world;
    std::shared_ptr<ChatViewModel> chat;
    std::unique_ptr<ChatViewAdapter> adapter;
    Scene scene;

    /// A stored conversation of `count` messages, a question and an answer in turn, message `i`
    /// reading `text(i)`, loaded and shown in the transcript.
    bool showStored(int count, const std::function<std::string(int)>& text) {
        const auto conversation = world.addConversation("conv-1", "Long");
        for (int i = 0; i < count; ++i)
            world.sqlite->saveMessage(ChatMessage::make(
                TypedID<ChatMessage>("m" + std::to_string(i)), conversation.id, i % 2 == 0 ? ChatRole::user : ChatRole::assistant,
                {ChatContentBlock::text(text(i))}, {}, std::nullopt, std::nullopt, ChatMessageStatus::complete(), std::nullopt,
                {}, Date(chatworld::nowSeconds - 10000 + i)));
        chat = std::make_shared<ChatViewModel>(world.dependencies(), ConversationOrigin::daxel(), conversation);
        chat->load();
        world.main.drainUntilIdle();
        adapter = std::make_unique<ChatViewAdapter>(chat, ChatEnvironment{});
        return scene.show("ChatTranscriptView { anchors.fill: parent; chat: chatAdapter }", 720, 640, adapter.get());
    }
    bool start(const std::string& first = reply(24 * 1024), int earlier = 198, const std::string& question = "Write it all down") {
        if (!showStored(earlier, [](int i) {
                return "Message " + std::to_string(i) + " about the release and the review of the plan.";
            }))
            return false;
        world.agent->script({{}, chatworld::ScriptedAgent::Ending::hold});
        chat->send(question);
        // The reader thread holds the reply open, so the main actor is drained, never waited idle.
        while (world.agent->heldCount() == 0) {
            world.main.drain();
            std::this_thread::yield();
        }
        world.agent->yieldToHeld(AgentEvent::textDelta(first));
        const auto landed = std::chrono::steady_clock::now();
        flush();
        firstFlushMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - landed).count();
        scene.frame();
        firstFrameMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - landed).count();
        return chat->transcript().turns.size() == std::size_t(earlier) + 2;
    }
    double firstFrameMs = 0, firstFlushMs = 0;
    /// Frames drawn for a while, so the reply's parts away from the visible one are all made
    /// (the view makes them between frames) and what follows is the steady state.
    void settle() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
        while (std::chrono::steady_clock::now() < until) scene.frame();
    }
    /// The batch waiting on the reader thread, shown.
    void flush() {
        while (world.scheduler->pendingTimerCount() == 0) {
            world.main.drain();
            std::this_thread::yield();
        }
        world.scheduler->advance(std::chrono::milliseconds(33));
        world.main.drain();
    }
    ~TranscriptBench() {
        if (world.agent) world.agent->finishHeld();
        if (chat) world.main.drainUntilIdle();
    }
};

void BM_FlushAt24KBUnder200TurnsToFrame(benchmark::State& state) {
    TranscriptBench bench;
    if (!bench.start()) return state.SkipWithError("the transcript did not load");
    bench.settle();
    int changed = 0, inserted = 0;
    auto& rows = bench.adapter->turnRows();
    QObject::connect(&rows, &QAbstractItemModel::dataChanged, [&changed] { ++changed; });
    QObject::connect(&rows, &QAbstractItemModel::rowsInserted, [&inserted] { ++inserted; });
    for (auto _ : state) {
        bench.world.agent->yieldToHeld(AgentEvent::textDelta(" and more words"));
        bench.flush();
        bench.scene.frame();
    }
    state.counters["rowsChangedPerFlush"] = double(changed) / double(state.iterations());
    state.counters["rowsInserted"] = double(inserted);
}
BENCHMARK(BM_FlushAt24KBUnder200TurnsToFrame)->Unit(benchmark::kMillisecond);

void BM_FrameWithoutChangeUnder200Turns(benchmark::State& state) {
    TranscriptBench bench;
    if (!bench.start()) return state.SkipWithError("the transcript did not load");
    bench.settle();
    for (auto _ : state) bench.scene.frame();
}
BENCHMARK(BM_FrameWithoutChangeUnder200Turns)->Unit(benchmark::kMillisecond);

/// A 2 MB reply in the chat (one unbroken word, or words), then more text flushed onto it: the
/// time from each flush to the drawn frame (from the first on, while the view makes the reply's
/// parts away from the visible one between frames), the first frame after the 2 MB landed (and
/// the flush alone: its rows and items), and the process's memory. Bounds: a frame within 100 ms
/// and RSS under 300 MB ("withinBound").
void longReplyToFrame(benchmark::State& state, const std::string& text, const std::string& question = "Write it all down") {
    const double rssBefore = bench::statusMegabytes("VmRSS");
    TranscriptBench bench;
    if (!bench.start(text, 8, question)) return state.SkipWithError("the transcript did not load");
    std::vector<double> frames;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        bench.world.agent->yieldToHeld(AgentEvent::textDelta(" and more words"));
        bench.flush();
        bench.scene.frame();
        frames.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
    }
    const double rss = bench::statusMegabytes("VmRSS"), hwm = bench::statusMegabytes("VmHWM");
    const double worst = std::max(bench.firstFrameMs, frames.empty() ? 0.0 : *std::max_element(frames.begin(), frames.end()));
    state.counters["firstFrameMs"] = bench.firstFrameMs;
    state.counters["firstFlushMs"] = bench.firstFlushMs;
    state.counters["p95FrameMs"] = bench::percentile(frames, 0.95);
    state.counters["worstFrameMs"] = worst;
    state.counters["rssMB"] = rss;
    state.counters["rssBeforeMB"] = rssBefore;
    state.counters["peakRssMB"] = hwm;
    state.counters["rssGrowthMB"] = rss - rssBefore;
    // The bound: every frame within 100 ms, and the reply costs the process less than the
    // 95 MB between the application's usual 205 MB and 300 MB.
    state.counters["withinBound"] = worst <= 100 && rss - rssBefore < 95 ? 1 : 0;
}

void BM_Reply2MBOneWordToFrame(benchmark::State& state) { longReplyToFrame(state, std::string(2'000'000, 'w')); }
BENCHMARK(BM_Reply2MBOneWordToFrame)->Unit(benchmark::kMillisecond);

void BM_Reply2MBOfWordsToFrame(benchmark::State& state) {
    std::string words;
    while (words.size() < 2'000'000) words += "the quick brown fox jumps over the lazy dog ";
    longReplyToFrame(state, words);
}
BENCHMARK(BM_Reply2MBOfWordsToFrame)->Unit(benchmark::kMillisecond);

/// A 2 MB question of one word, answered by a short reply, flushed onto and drawn.
void BM_Question2MBOneWordToFrame(benchmark::State& state) {
    longReplyToFrame(state, "Here it is.", std::string(2'000'000, 'q'));
}
BENCHMARK(BM_Question2MBOneWordToFrame)->Unit(benchmark::kMillisecond);

/// The reference of the same run: a 24 KB reply under ten turns, flushed onto and drawn.
void BM_Reply24KBToFrame(benchmark::State& state) { longReplyToFrame(state, reply(24 * 1024)); }
BENCHMARK(BM_Reply24KBToFrame)->Unit(benchmark::kMillisecond);

/// A reply of 100,000 short lines: plain lines (0) or the items of a Markdown list (1); or of
/// 1.9 MB of one-character lines (2).
std::string shortLines(int kind) {
    std::string out;
    if (kind == 2) {
        while (out.size() < 1'900'000) out += "x\n";
        return out;
    }
    for (int i = 0; i < 100'000; ++i) out += (kind == 1 ? "- item " : "line ") + std::to_string(i) + " of the reply\n";
    return out;
}

/// The reply of 100,000 short lines landed whole, then more text flushed onto it: the longest
/// frame from a flush to its drawing, with the first after the reply landed. Bound: 50 ms.
void BM_Reply100kShortLinesToFrame(benchmark::State& state) {
    longReplyToFrame(state, shortLines(int(state.range(0))));
    state.counters["withinBound"] = state.counters["worstFrameMs"] <= 50 ? 1 : 0;
}
BENCHMARK(BM_Reply100kShortLinesToFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

/// The same reply streamed in 200 batches of 500 lines, each batch flushed and drawn: the
/// longest of those frames.
void BM_Reply100kShortLinesStreamedToFrame(benchmark::State& state) {
    const std::string text = shortLines(int(state.range(0)));
    std::vector<std::string> batches;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = at;
        for (int n = 0; n < 500 && end < text.size(); ++n) end = text.find('\n', end) + 1;
        batches.push_back(text.substr(at, end - at));
        at = end;
    }
    std::vector<double> frames;
    for (auto _ : state) {
        state.PauseTiming();
        TranscriptBench bench;
        if (!bench.start(batches.front(), 8)) return state.SkipWithError("the transcript did not load");
        frames.push_back(bench.firstFrameMs);
        state.ResumeTiming();
        for (std::size_t i = 1; i < batches.size(); ++i) {
            const auto started = std::chrono::steady_clock::now();
            bench.world.agent->yieldToHeld(AgentEvent::textDelta(batches[i]));
            bench.flush();
            bench.scene.frame();
            frames.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
        }
    }
    const auto worst = std::max_element(frames.begin(), frames.end());
    state.counters["p95FrameMs"] = bench::percentile(frames, 0.95);
    state.counters["worstFrameMs"] = worst == frames.end() ? 0.0 : *worst;
    // Which batch it was (the first is 0), of the last pass.
    state.counters["worstBatch"] = double((worst - frames.begin()) % std::ptrdiff_t(batches.size()));
    state.counters["withinBound"] = worst != frames.end() && *worst <= 50 ? 1 : 0;
}
BENCHMARK(BM_Reply100kShortLinesStreamedToFrame)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);

/// The reply of 100,000 short lines landed, then read from its end to its top a view's height a
/// step, each step drawn: the longest frame, and the reply's pieces made at the end of the read
/// (a view's worth and the margin around it, not the whole reply).
void BM_Reply100kShortLinesScrolledThrough(benchmark::State& state) {
    TranscriptBench bench;
    if (!bench.start(shortLines(int(state.range(0))), 8)) return state.SkipWithError("the transcript did not load");
    auto* flick = findNamed(bench.scene.view->rootObject(), "transcriptFlickable");
    std::vector<double> frames;
    for (auto _ : state) {
        for (double y = flick->property("contentY").toDouble(); y > 0;) {
            y = std::max(0.0, y - flick->height());
            const auto started = std::chrono::steady_clock::now();
            flick->setProperty("contentY", y);
            bench.scene.frame();
            frames.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
        }
        state.PauseTiming();
        flick->setProperty("contentY", flick->property("contentHeight").toDouble() - flick->height());
        bench.scene.frame();
        state.ResumeTiming();
    }
    int made = 0, sections = 0;
    std::function<void(QQuickItem*)> count = [&](QQuickItem* at) {
        if (at->objectName() == QLatin1String("replySection")) {
            ++sections;
            made += at->property("made").toBool();
        }
        for (auto* child : at->childItems()) count(child);
    };
    count(bench.scene.view->rootObject());
    const double worst = frames.empty() ? 0.0 : *std::max_element(frames.begin(), frames.end());
    state.counters["worstFrameMs"] = worst;
    state.counters["p95FrameMs"] = bench::percentile(frames, 0.95);
    state.counters["sectionsMade"] = made;
    state.counters["sections"] = sections;
    state.counters["withinBound"] = worst <= 50 ? 1 : 0;
}
BENCHMARK(BM_Reply100kShortLinesScrolledThrough)->Arg(0)->Arg(1)->Iterations(2)->Unit(benchmark::kMillisecond);

/// Every block of a 24 KB reply drawn afresh (a change of the citation count redraws them all).
void BM_RichTextOf24KBReply(benchmark::State& state) {
    ChatMarkdownAdapter markdown;
    markdown.setText(QString::fromStdString(reply(24 * 1024)));
    int count = 3;
    for (auto _ : state) {
        markdown.setCitationCount(count = 5 - count);
        benchmark::DoNotOptimize(markdown.blocks());
    }
}
BENCHMARK(BM_RichTextOf24KBReply)->Unit(benchmark::kMillisecond);

/// The same reply with a few words more, as a streamed batch hands it: only its last block is
/// drawn again.
void BM_RichTextOf24KBReplyGrown(benchmark::State& state) {
    ChatMarkdownAdapter markdown;
    const QString text = QString::fromStdString(reply(24 * 1024));
    markdown.setCitationCount(3);
    int words = 0;
    for (auto _ : state) {
        markdown.setText(text + QString(" word").repeated(++words % 50));
        benchmark::DoNotOptimize(markdown.blocks());
    }
}
BENCHMARK(BM_RichTextOf24KBReplyGrown)->Unit(benchmark::kMillisecond);

void BM_MarkdownBlocksAndInlineOf24KBReply(benchmark::State& state) {
    const std::string text = reply(24 * 1024);
    for (auto _ : state)
        for (const auto& block : ChatMarkdown::blocks(text))
            std::visit(
                [](const auto& b) {
                    using B = std::decay_t<decltype(b)>;
                    if constexpr (!std::is_same_v<B, ChatMarkdownBlock::Code>)
                        benchmark::DoNotOptimize(ChatMarkdown::inlineText(b.text, 3));
                },
                block.value);
}
BENCHMARK(BM_MarkdownBlocksAndInlineOf24KBReply)->Unit(benchmark::kMillisecond);

std::string lines(int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += "line " + std::to_string(i) + " of the long draft\n";
    return out;
}

/// One Shift+Return at the end of the text, to the change that reports it.
template <class Settled>
void pressNewLine(QQuickItem* editor, QQuickView& view, Settled&& settled) {
    editor->setProperty("cursorPosition", editor->property("length").toInt());
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::ShiftModifier, "\r");
    QCoreApplication::sendEvent(view.contentItem()->window(), &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::ShiftModifier, "\r");
    QCoreApplication::sendEvent(view.contentItem()->window(), &release);
    while (!settled()) QCoreApplication::processEvents();
}

void BM_NewLineIn2000LineComposerToHeightWrite(benchmark::State& state) {
    chatworld::ChatWorld world;
    auto chat = std::make_shared<ChatViewModel>(world.dependencies(), ConversationOrigin::daxel(), std::nullopt);
    ChatViewAdapter adapter(chat, ChatEnvironment{});
    chat->setComposerText(lines(2000));
    Scene scene;
    if (!scene.show("ChatComposerBar { width: parent.width; chat: chatAdapter }", 480, 240, &adapter))
        return state.SkipWithError("the composer did not load");
    auto* editor = findNamed(scene.view->rootObject(), "composerEditor");
    auto* controller = findNamed(scene.view->rootObject(), "composerField")->findChild<ComposerController*>();
    editor->forceActiveFocus();
    for (int i = 0; i < 20 && controller->height() < 1000; ++i) QCoreApplication::processEvents();
    for (auto _ : state) {
        const double before = controller->height();
        pressNewLine(editor, *scene.view, [&] { return controller->height() != before; });
    }
}
BENCHMARK(BM_NewLineIn2000LineComposerToHeightWrite)->Unit(benchmark::kMillisecond);

void BM_NewLineIn2000LineBareTextEdit(benchmark::State& state) {
    Scene scene;
    if (!scene.show("TextEdit { objectName: \"bare\"; width: parent.width; textFormat: TextEdit.PlainText; "
                    "wrapMode: TextEdit.Wrap; font.pointSize: 14 }",
                    480, 240, nullptr))
        return state.SkipWithError("the editor did not load");
    auto* editor = findNamed(scene.view->rootObject(), "bare");
    editor->setProperty("text", QString::fromStdString(lines(2000)));
    editor->forceActiveFocus();
    for (auto _ : state) {
        const double before = editor->property("contentHeight").toDouble();
        pressNewLine(editor, *scene.view, [&] { return editor->property("contentHeight").toDouble() != before; });
    }
}
BENCHMARK(BM_NewLineIn2000LineBareTextEdit)->Unit(benchmark::kMillisecond);

/// The share of a core the GUI thread uses while a scene is shown and nothing changes: three
/// seconds of the event loop, waiting as the application does, after a second to settle. The
/// empty sheet is the floor; the chat of 40 answers is the chat at rest,
/// shown and, as after closing its window, hidden.
void BM_AtRest(benchmark::State& state) {
    const int scene = int(state.range(0));
    TranscriptBench bench;
    if (scene == 0) {
        if (!bench.scene.show("", 720, 640, nullptr)) return state.SkipWithError("the sheet did not load");
    } else {
        if (!bench.showStored(80, [](int i) {
                return i % 2 == 0 ? "Who is on the release " + std::to_string(i) + "?"
                                  : "**Ann** and *Ben* are on release " + std::to_string(i) + " [1].";
            }))
            return state.SkipWithError("the transcript did not load");
        if (scene == 2) bench.scene.view->hide();
    }
    double share = 0;
    for (auto _ : state) share = bench::guiThreadCorePercentAtRest(1000, 3000);
    state.counters["core_percent"] = share;
    state.SetLabel(scene == 0 ? "empty sheet" : scene == 1 ? "40 answers, shown" : "40 answers, window hidden");
}
BENCHMARK(BM_AtRest)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("QT_QUICK_BACKEND", "software", 0);
    QGuiApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
