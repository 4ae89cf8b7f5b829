// Text insertion on the Linux desktop against the desktop tests' fixture program (named by
// DAXEL_DESKTOP_FIXTURE), run under Tests/DesktopTests/with-desktop.sh:
//   - a selected-text write and a caret move through the accessibility backend on a
//     10,000-character text view, p50 and p95, beside the bare libatspi calls they make;
//   - a 1 MB clipboard target taken in a snapshot and served by a restore, beside a bare
//     xcb_convert_selection of the same bytes (INCR chunks included);
//   - whole insertions into the fixture by each strategy (standard timing).

#include "BenchmarkSupport.hpp"
#include "DesktopTests/LiveInserter.hpp"

#include <atspi/atspi.h>
#include <benchmark/benchmark.h>
#include <poll.h>
#include <xcb/xcb.h>

#include <future>

namespace {

using namespace daxel;
using namespace daxel::insertion;
using daxel::desktop::linux_desktop::X11Clipboard;
using Clock = std::chrono::steady_clock;

struct Live {
    desktoptests::LiveInserter inserter;
    std::unique_ptr<desktoptests::FixtureApp> app;
    ElementRef notes;

    Live() {
        app = std::make_unique<desktoptests::FixtureApp>("org.example.Bench", "Benchmark form");
        inserter.capture(*app, "notes", "AXTextArea", {"type " + std::string(10000 - 51, 'x')});
        notes = inserter.accessibility->focusedElement(app->pid());
    }

    /// Runs `work` on the accessibility thread with the raw libatspi object of the focused text view.
    template <class F>
    void raw(F&& work) {
        std::promise<void> done;
        const int32_t pid = app->pid();
        inserter.desktop.runOnMain([&] {
            AtspiAccessible* root = atspi_get_desktop(0);
            AtspiAccessible* view = nullptr;
            for (int i = 0; i < atspi_accessible_get_child_count(root, nullptr) && !view; ++i) {
                AtspiAccessible* a = atspi_accessible_get_child_at_index(root, i, nullptr);
                if (a && static_cast<int32_t>(atspi_accessible_get_process_id(a, nullptr)) == pid) {
                    AtspiStateSet* wanted = atspi_state_set_new(nullptr);
                    atspi_state_set_add(wanted, ATSPI_STATE_FOCUSED);
                    AtspiMatchRule* rule = atspi_match_rule_new(wanted, ATSPI_Collection_MATCH_ALL, nullptr,
                                                                ATSPI_Collection_MATCH_ALL, nullptr, ATSPI_Collection_MATCH_ALL,
                                                                nullptr, ATSPI_Collection_MATCH_ALL, FALSE);
                    AtspiAccessible* frame = atspi_accessible_get_child_at_index(a, 0, nullptr);
                    AtspiCollection* collection = frame ? atspi_accessible_get_collection_iface(frame) : nullptr;
                    GArray* found = collection ? atspi_collection_get_matches(collection, rule, ATSPI_Collection_SORT_ORDER_CANONICAL,
                                                                              1, TRUE, nullptr)
                                               : nullptr;
                    if (found && found->len) view = g_array_index(found, AtspiAccessible*, 0);
                    if (found) g_array_free(found, TRUE);
                    if (collection) g_object_unref(collection);
                    if (frame) g_object_unref(frame);
                    g_object_unref(rule);
                    g_object_unref(wanted);
                }
                if (a) g_object_unref(a);
            }
            work(view);
            if (view) g_object_unref(view);
            g_object_unref(root);
            done.set_value();
        });
        done.get_future().get();
    }
};

Live* live() {
    static Live* instance = std::getenv("DAXEL_DESKTOP_FIXTURE") ? new Live() : nullptr;
    return instance;
}

void report(benchmark::State& state, const std::vector<double>& micros) {
    state.counters["p50_us"] = bench::percentile(micros, 0.5);
    state.counters["p95_us"] = bench::percentile(micros, 0.95);
}

/// Times `call` alone, after `prepare` (untimed) in every iteration.
template <class Prepare, class Call>
void timed(benchmark::State& state, Prepare&& prepare, Call&& call) {
    std::vector<double> micros;
    for (auto _ : state) {
        prepare();
        const auto start = Clock::now();
        call();
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    report(state, micros);
}

void BM_SetSelectedText10k(benchmark::State& state) {
    if (!live()) return state.SkipWithError("DAXEL_DESKTOP_FIXTURE is not set");
    auto& ax = *live()->inserter.accessibility;
    auto& notes = *live()->notes;
    // One character selected and replaced: the text keeps its length.
    timed(state, [&] { ax.setSelectedRange({5000, 1}, notes); }, [&] { ax.setString("y", AXTextAttribute::selectedText, notes); });
}
BENCHMARK(BM_SetSelectedText10k)->Unit(benchmark::kMicrosecond)->Iterations(300);

void BM_SetSelectedRange10k(benchmark::State& state) {
    if (!live()) return state.SkipWithError("DAXEL_DESKTOP_FIXTURE is not set");
    auto& ax = *live()->inserter.accessibility;
    auto& notes = *live()->notes;
    int64_t at = 0;
    timed(state, [&] { at = (at + 997) % 10000; }, [&] { ax.setSelectedRange(AXTextRange::caret(at), notes); });
}
BENCHMARK(BM_SetSelectedRange10k)->Unit(benchmark::kMicrosecond)->Iterations(300);

/// The calls a selected-text write makes, straight to libatspi: the selection, a delete, an
/// insert and the caret.
void BM_RawAtspiReplaceSelection10k(benchmark::State& state) {
    if (!live()) return state.SkipWithError("DAXEL_DESKTOP_FIXTURE is not set");
    std::vector<double> micros;
    live()->raw([&](AtspiAccessible* view) {
        AtspiText* text = view ? atspi_accessible_get_text_iface(view) : nullptr;
        AtspiEditableText* editable = view ? atspi_accessible_get_editable_text_iface(view) : nullptr;
        if (!text || !editable) return;
        for (auto _ : state) {
            atspi_text_add_selection(text, 5000, 5001, nullptr);
            const auto start = Clock::now();
            g_free(atspi_text_get_selection(text, 0, nullptr));
            atspi_editable_text_delete_text(editable, 5000, 5001, nullptr);
            atspi_editable_text_insert_text(editable, 5000, "y", 1, nullptr);
            atspi_text_set_caret_offset(text, 5001, nullptr);
            micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        }
        g_object_unref(text);
        g_object_unref(editable);
    });
    report(state, micros);
}
BENCHMARK(BM_RawAtspiReplaceSelection10k)->Unit(benchmark::kMicrosecond)->Iterations(300);

void BM_RawAtspiSetCaret10k(benchmark::State& state) {
    if (!live()) return state.SkipWithError("DAXEL_DESKTOP_FIXTURE is not set");
    std::vector<double> micros;
    live()->raw([&](AtspiAccessible* view) {
        AtspiText* text = view ? atspi_accessible_get_text_iface(view) : nullptr;
        if (!text) return;
        int at = 0;
        for (auto _ : state) {
            at = (at + 997) % 10000;
            const auto start = Clock::now();
            atspi_text_set_caret_offset(text, at, nullptr);
            micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        }
        g_object_unref(text);
    });
    report(state, micros);
}
BENCHMARK(BM_RawAtspiSetCaret10k)->Unit(benchmark::kMicrosecond)->Iterations(300);

// MARK: The clipboard

std::string megabyte() {
    std::string bytes(1 << 20, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7919) % 251);
    return bytes;
}

PasteboardSnapshot largeSnapshot() {
    PasteboardSnapshot s;
    s.items = {{{{"image/png", megabyte()}}}};
    return s;
}

void BM_Snapshot1MB(benchmark::State& state) {
    if (!live()) return state.SkipWithError("DAXEL_DESKTOP_FIXTURE is not set");
    X11Clipboard owner, reader;
    SystemPasteboard(owner).restore(largeSnapshot());
    SystemPasteboard pasteboard(reader);
    size_t bytes = 0;
    for (auto _ : state) {
        auto s = pasteboard.snapshot();
        bytes = s.items.empty() || s.items[0].representations.empty() ? 0 : s.items[0].representations[0].data.size();
        benchmark::DoNotOptimize(s);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_Snapshot1MB)->Unit(benchmark::kMillisecond)->Iterations(20);

/// A restore, then another client taking the restored megabyte: what giving the clipboard back costs.
void BM_RestoreAndFetch1MB(benchmark::State& state) {
    if (!live()) return state.SkipWithError("DAXEL_DESKTOP_FIXTURE is not set");
    X11Clipboard owner, reader;
    const auto saved = largeSnapshot();
    SystemPasteboard pasteboard(owner);
    for (auto _ : state) {
        pasteboard.restore(saved);
        benchmark::DoNotOptimize(reader.data(0, "image/png"));
    }
}
BENCHMARK(BM_RestoreAndFetch1MB)->Unit(benchmark::kMillisecond)->Iterations(20);

/// A bare xcb client converting the same megabyte from the clipboard's owner.
void BM_RawConvertSelection1MB(benchmark::State& state) {
    if (!live()) return state.SkipWithError("DAXEL_DESKTOP_FIXTURE is not set");
    X11Clipboard owner;
    SystemPasteboard(owner).restore(largeSnapshot());
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    auto atom = [&](const char* name) {
        auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r->atom;
        std::free(r);
        return a;
    };
    const xcb_atom_t clipboard = atom("CLIPBOARD"), target = atom("image/png"), property = atom("BENCH"), incr = atom("INCR");
    auto next = [&](uint8_t type) {
        while (true) {
            xcb_generic_event_t* e = xcb_wait_for_event(c);
            if (!e) return false;
            const uint8_t got = e->response_type & 0x7f;
            const bool match = got == type && (type != XCB_PROPERTY_NOTIFY ||
                                               reinterpret_cast<xcb_property_notify_event_t*>(e)->state == XCB_PROPERTY_NEW_VALUE);
            std::free(e);
            if (match) return true;
        }
    };
    auto take = [&](std::string& into) {
        auto* r = xcb_get_property_reply(c, xcb_get_property(c, 1, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1u << 24),
                                         nullptr);
        const xcb_atom_t type = r ? r->type : XCB_NONE;
        if (r) into.append(static_cast<const char*>(xcb_get_property_value(r)), xcb_get_property_value_length(r));
        std::free(r);
        xcb_flush(c);
        return type;
    };
    size_t bytes = 0;
    for (auto _ : state) {
        std::string data;
        xcb_convert_selection(c, window, clipboard, target, property, XCB_CURRENT_TIME);
        xcb_flush(c);
        next(XCB_SELECTION_NOTIFY);
        std::string head;
        if (take(head) == incr) {
            for (std::string chunk;; chunk.clear()) {
                next(XCB_PROPERTY_NOTIFY);
                take(chunk);
                if (chunk.empty()) break;
                data += chunk;
            }
        } else {
            data = head;
        }
        bytes = data.size();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    xcb_disconnect(c);
}
BENCHMARK(BM_RawConvertSelection1MB)->Unit(benchmark::kMillisecond)->Iterations(20);

// MARK: Whole insertions

/// Captures the app's field and inserts into it; the strategy the outcome names is the one that ran.
void insertions(benchmark::State& state, const char* applicationID, const char* widget, const char* role,
                InsertionOutcome expected) {
    if (!live()) return state.SkipWithError("DAXEL_DESKTOP_FIXTURE is not set");
    auto& inserter = live()->inserter;
    desktoptests::FixtureApp app(applicationID, "Insertion");
    int wrong = 0;
    for (auto _ : state) {
        const auto target = inserter.capture(app, widget, role);
        if (inserter.insert(" word", target, InsertionPlacement::atCaret) != expected) ++wrong;
    }
    state.counters["unexpected_outcomes"] = wrong;
}

void BM_InsertBySelectedText(benchmark::State& state) {
    insertions(state, "org.example.Direct", "name", "AXTextField", InsertionOutcome::insertedViaAccessibility());
}
BENCHMARK(BM_InsertBySelectedText)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_InsertByPaste(benchmark::State& state) {
    insertions(state, "com.slack.Slack", "name", "AXTextField", InsertionOutcome::pastedViaClipboard(true));
}
BENCHMARK(BM_InsertByPaste)->Unit(benchmark::kMillisecond)->Iterations(10);

/// Several lines for the terminal view: nothing may be typed there, so the text is copied.
void BM_InsertByCopy(benchmark::State& state) {
    if (!live()) return state.SkipWithError("DAXEL_DESKTOP_FIXTURE is not set");
    auto& inserter = live()->inserter;
    desktoptests::FixtureApp app("org.example.Shell", "Insertion");
    int wrong = 0;
    for (auto _ : state) {
        const auto target = inserter.capture(app, "terminal", "AXTextArea");
        if (inserter.insert("one\ntwo", target, InsertionPlacement::atCaret) != InsertionOutcome::copiedToClipboard()) ++wrong;
    }
    state.counters["unexpected_outcomes"] = wrong;
}
BENCHMARK(BM_InsertByCopy)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
