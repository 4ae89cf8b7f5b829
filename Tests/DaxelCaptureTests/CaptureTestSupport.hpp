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

inline std::string staticText(const std::string& id, const std::string& text) {
    return R"({"id": ")" + id + R"(", "role": "AXStaticText", "value": ")" + text + R"("})";
}

}  // namespace daxel::capturetest
