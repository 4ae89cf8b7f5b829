#pragma once
// A scripted desktop in virtual time for the capture tests, and small helpers around it.

#include "DaxelCapture/Accessibility/AccessibilitySystem.hpp"
#include "DaxelCore/Support/JSONValue.hpp"
#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "DaxelPlatform/Desktop/ScriptedDesktop.hpp"

#include <chrono>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>

namespace daxel::capturetest {

inline constexpr Date wallStart{800000000.0};

/// A desktop from a fixture text, a scheduler that follows the threads it wakes, and the
/// accessibility system over them.
struct Desk {
    explicit Desk(const std::string& fixture) {
        scheduler.setFollowsWokenThreads(true);
        desktop = std::make_shared<desktop::ScriptedDesktop>(scheduler, wallStart);
        desktop->load(JSONValue::parse(fixture));
        system = std::make_shared<SystemAccessibility>(desktop);
    }
    static std::string fixtureFile(const std::string& name) {
        std::ifstream in(std::string(DAXEL_FIXTURES_DIR) + "/desktop/" + name, std::ios::binary);
        std::stringstream buffer;
        buffer << in.rdbuf();
        return buffer.str();
    }
    AXElementPointer element(const std::string& id) const {
        return std::make_shared<SystemAccessibilityElement>(desktop, desktop->element(id));
    }
    void advance(double seconds) {
        scheduler.advance(std::chrono::duration_cast<MonotonicClock::Duration>(std::chrono::duration<double>(seconds)));
    }
    /// Virtual seconds since the start.
    double elapsed() const { return std::chrono::duration<double>(scheduler.now() - origin).count(); }

    VirtualScheduler scheduler;
    MonotonicClock::Instant origin = scheduler.now();
    std::shared_ptr<desktop::ScriptedDesktop> desktop;
    std::shared_ptr<SystemAccessibility> system;
};

/// A window tree of one application: its element has a focused window with the given children.
inline std::string appFixture(const std::string& bundleID, const std::string& name, const std::string& windowJSON,
                              int pid = 101, const std::string& extra = "") {
    return R"({"pid": )" + std::to_string(pid) + R"(, "bundleID": ")" + bundleID + R"(", "name": ")" + name +
           R"(", )" + extra + R"("tree": {"id": "app)" + std::to_string(pid) +
           R"(", "role": "AXApplication", "attributes": {"AXFocusedWindow": {"element": "win)" + std::to_string(pid) +
           R"("}}, "children": [)" + windowJSON + "]}}";
}

/// A window node with the given id suffix, title and children.
inline std::string windowNode(int pid, const std::string& title, const std::string& children,
                              const std::string& attributes = "") {
    return R"({"id": "win)" + std::to_string(pid) + R"(", "role": "AXWindow", "title": ")" + title + R"(")" +
           (attributes.empty() ? "" : ", \"attributes\": {" + attributes + "}") + R"(, "children": [)" + children + "]}";
}

/// Timeline steps: `count` notifications of `name` from the process, `every` seconds from `from`.
inline std::string notifications(int pid, const std::string& name, double from, double every, int count) {
    std::string out = "[";
    for (int i = 0; i < count; ++i)
        out += std::string(i ? "," : "") + R"({"at": )" + std::to_string(from + every * i) + R"(, "do": "notify", "pid": )" +
               std::to_string(pid) + R"(, "name": ")" + name + R"("})";
    return out + "]";
}

inline std::string staticText(const std::string& id, const std::string& text) {
    return R"({"id": ")" + id + R"(", "role": "AXStaticText", "value": ")" + text + R"("})";
}

}  // namespace daxel::capturetest

#include "DaxelCapture/Source/AXContextCaptureSource.hpp"
#include "DaxelCore/Support/Task.hpp"

namespace daxel::capturetest {

inline CaptureSettings standardSettings() {
    CaptureSettings s;
    s.isEnabled = true;
    s.minimumInterval = 0;
    s.captureFocusedFields = true;
    s.maxCharactersPerObservation = 20000;
    return s;
}

/// The context capture source over the scripted workspace, with a consumer that records every
/// observation it yields.
struct SourceRig {
    explicit SourceRig(const std::string& fixture = Desk::fixtureFile("workspace.json"),
                       CaptureSettings settings = standardSettings())
        : desk(fixture) {
        AccessibilitySnapshotReader reader{TreeWalkLimits::standard, CaptureExclusionPolicy{}, &desk.desktop->clock()};
        source = AXContextCaptureSource::make(desk.system, settings, reader, ChangeDetectionPolicy::standard,
                                              CaptureTiming::standard, desk.desktop->wallClock(), desk.scheduler);
    }
    ~SourceRig() { close(); }

    /// Starts a session with a consumer; its first reading is due at once.
    void open() {
        desk.scheduler.settle([&] {
            auto stream = std::make_shared<AsyncStream<CaptureObservation>>(source->observations());
            auto ended = std::make_shared<std::atomic<bool>>(false);
            streamEnded = ended;
            consumer = std::make_unique<Task<void>>([this, stream, ended](std::stop_token token) {
                while (auto o = stream->next(token)) {
                    std::lock_guard lock(mutex);
                    emitted.push_back(*o);
                    emittedAt.push_back(desk.elapsed());
                }
                *ended = true;
            });
        });
    }
    void close() {
        desk.scheduler.settle([&] { consumer.reset(); });
    }
    /// Adds timeline steps, their moments counted from now.
    void script(const std::string& steps) {
        desk.desktop->load(JSONValue::parse(R"({"timeline": )" + steps + "}"));
    }
    void advance(double seconds) { desk.advance(seconds); }
    void advanceTo(double elapsed) { desk.advance(elapsed - desk.elapsed()); }

    /// Moments (seconds from the start) at which a window was read.
    std::vector<double> readings() const {
        std::vector<double> out;
        for (auto moment : desk.desktop->readMoments("AXFocusedWindow"))
            out.push_back(std::chrono::duration<double>(moment - desk.origin).count());
        return out;
    }
    std::vector<double> readingsBetween(double from, double to) const {
        std::vector<double> out;
        for (double t : readings())
            if (t >= from - 1e-9 && t <= to + 1e-9) out.push_back(t);
        return out;
    }
    size_t emittedCount() {
        std::lock_guard lock(mutex);
        return emitted.size();
    }
    bool ended() const { return streamEnded && *streamEnded; }

    Desk desk;
    std::shared_ptr<AXContextCaptureSource> source;
    std::unique_ptr<Task<void>> consumer;
    std::shared_ptr<std::atomic<bool>> streamEnded;
    std::mutex mutex;
    std::vector<CaptureObservation> emitted;
    std::vector<double> emittedAt;
};

/// Compares moments to a millisecond.
inline bool sameMoments(const std::vector<double>& actual, const std::vector<double>& expected) {
    if (actual.size() != expected.size()) return false;
    for (size_t i = 0; i < actual.size(); ++i)
        if (std::abs(actual[i] - expected[i]) > 0.001) return false;
    return true;
}

inline std::string moments(const std::vector<double>& values) {
    std::string out;
    for (double v : values) out += (out.empty() ? "" : ", ") + std::to_string(v);
    return "[" + out + "]";
}

}  // namespace daxel::capturetest
