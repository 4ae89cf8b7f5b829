#pragma once
// A desktop in memory, for tests, demos and benchmarks: running applications with accessibility
// trees of typed raw values, refused and slow reads, trust, low power, files and preferences, and
// a timeline of events at moments of a virtual scheduler (activation, sleep, wake, lock and unlock
// from either centre, accessibility notifications, edits, quitting, trust changes, a wall clock
// set back or forward). It counts what its callers did.
//
// Time: the desktop's monotonic clock is the scheduler's time plus the cost of the reads made so
// far, so a slow tree uses up a walk's time budget without anything sleeping; its wall clock
// follows that clock from a start date and can be shifted.
//
// Fixture (JSON):
//   { "trusted": true, "lowPower": false, "readCost": 0.0, "frontmost": 101,
//     "files": ["/path"], "preferences": {"key": true},
//     "apps": [ { "pid": 101, "bundleID": "…", "name": "…", "bundlePath": "…",
//                 "observable": true, "notifications": ["AXTitleChanged", …],
//                 "alreadyRegistered": ["AXValueChanged"],
//                 "tree": NODE } ],
//     "timeline": [ { "at": 1.5, "do": "activate", "pid": 102 }, … ] }
//   NODE: { "id": "w1", "role": "AXWindow", "title": "…", "value": "…",
//           "attributes": { "AXURL": {"url": "…"}, "AXMinimized": {"bool": true},
//                           "AXFocusedWindow": {"element": "w1"}, "AXDescription": {"attributed": "…"},
//                           "AXSomething": {"number": 1} },
//           "children": [NODE or a raw value, …], "visibleChildren": ["id", …],
//           "refuse": ["AXValue"], "refuseAll": false, "cost": 0.0, "settable": ["AXManualAccessibility"] }
//   Timeline steps: activate {pid}, front {pid|null}, sleep, wake, lock {centre}, unlock {centre}
//   (centre "workspace", "distributed" or "both", the default), notify {pid, name}, edit {node,
//   attribute, value}, quit {pid}, trust {value}, lowPower {value}, shiftClock {by}.
//
// Fields and geometry: raw values also come as {"point": [x, y]}, {"size": [w, h]},
// {"rect": [x, y, w, h]} and {"range": [location, length]}; a node may give "frame": [x, y, w, h]
// (its "AXFrame"), "subrole", "roleDescription", "placeholder" as plain strings and
// "domClassList": ["…"] (a list attribute);
// "AXBoundsForRange" among its attributes answers that query for any range. The fixture's
// "screens": [[x, y, w, h], …] is the display list. Work for the main executor runs at the
// scheduler's current moment unless the test steps it by hand (setStepsMainByHand).
//   More timeline steps: notify {pid, name, node} (to registrations on that node), focus {pid,
//   node|null} (the app's focused element, then its focus notification), type {node, text}
//   (appended to the value, caret after it, then a value change), caret {node, location,
//   length}, moveBy {node, dx, dy} and resize {node, width, height} (the node and everything
//   below it; a window notifies as a window), scroll {node, dx, dy} (what is below the node
//   moves, then scroll-wheel monitors fire), space, screens {rects}, destroy {node},
//   minimize {node}, insert {node, child: NODE, index} (a new subtree among the node's children,
//   at that index or last) and remove {node} (the node and its subtree leave the tree).
//
// Text fields (for insertion): a node may carry "selection": [location, length] (UTF-16 units,
// its "AXSelectedTextRange"); its "AXSelectedText" and "AXNumberOfCharacters" then follow from its
// value unless given, and "writes": {"AXSelectedText": "take" | "ignore" | "insert" | code,
// "AXValue": …, "AXSelectedTextRange": …} says how it takes a write of a settable attribute
// ("insert" adds the text after the selection instead of replacing it; a number answers that
// status code). An app may carry "activation": "accept" | "refuse" | "fake" (accepted, but it
// stays behind), "paste": "take" | "upper" (reformats the text) | "never", "pasteShowsAfter": N
// (the field shows a paste only after N reads of its value) and "terminal": true (the undo chord
// stops the program instead of undoing). The top-level "systemFocus": "node" puts keyboard focus
// on a node of any process (one of this program's own, say) instead of the frontmost
// application's focused element. Key chords land on the element with keyboard focus.

#include "DaxelCore/Protocols/WallClock.hpp"
#include "DaxelCore/Support/JSONValue.hpp"
#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "DaxelPlatform/Desktop/Desktop.hpp"
#include "DaxelPlatform/Desktop/DesktopEditing.hpp"
#include "DaxelPlatform/Desktop/Pasteboard.hpp"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace daxel::desktop {

class ScriptedDesktop final : public Desktop, public EditableDesktop {
public:
    /// What the callers did so far.
    struct Counters {
        int64_t reads = 0;          ///< single attribute reads
        int64_t listReads = 0;      ///< counted list reads
        int64_t sets = 0;           ///< attribute writes
        int64_t registrations = 0;  ///< notification registrations answered success or already registered
        int64_t removals = 0;       ///< notification registrations removed
        int64_t observersCreated = 0;
        int64_t liveObservers = 0;     ///< observers attached now
        int64_t centreObservers = 0;   ///< workspace and distributed observers registered now
        int64_t prompts = 0;
        int64_t timeoutsSet = 0;
    };

    ScriptedDesktop(VirtualScheduler& scheduler, Date wallClockStart);
    ~ScriptedDesktop() override;
    ScriptedDesktop(const ScriptedDesktop&) = delete;
    ScriptedDesktop& operator=(const ScriptedDesktop&) = delete;

    /// Adds what the fixture describes and schedules its timeline from the scheduler's now.
    /// Throws std::invalid_argument on a malformed fixture.
    void load(const JSONValue& fixture);
    void loadFile(const std::filesystem::path& path);

    const MonotonicClock& clock() const;
    const WallClock& wallClock() const;

    // Scripting, the same as the timeline's steps.
    void setTrusted(bool trusted);
    void setLowPower(bool lowPower);
    void setFrontmost(std::optional<int32_t> processID);
    void activate(int32_t processID);
    void sleep();
    void wake();
    void lock(std::optional<NotificationCentre> centre = std::nullopt);  ///< both centres when none
    void unlock(std::optional<NotificationCentre> centre = std::nullopt);
    void notify(int32_t processID, std::string_view name);
    void edit(const std::string& nodeID, const std::string& attribute, const JSONValue& value);
    void quit(int32_t processID);
    void shiftWallClock(double seconds);
    /// Adds one application from its fixture object.
    void addApplication(const JSONValue& app);

    // Scripting fields and geometry (the timeline's steps of the same names).
    void notifyElement(const std::string& nodeID, std::string_view name);
    /// The application-wide "element changed" notification, sent with the node (edits, typing,
    /// inserts, removals and destruction send it by themselves).
    void notifyChanged(const std::string& nodeID);
    void focus(int32_t processID, const std::optional<std::string>& nodeID);
    void type(const std::string& nodeID, const std::string& text);
    void setCaret(const std::string& nodeID, int64_t location, int64_t length);
    void moveBy(const std::string& nodeID, double dx, double dy);
    void resize(const std::string& nodeID, double width, double height);
    void scroll(const std::string& nodeID, double dx, double dy);
    void changeSpace();
    void setScreens(std::vector<RawValue::Rect> screens, bool notify = true);
    void destroy(const std::string& nodeID);
    void minimize(const std::string& nodeID);
    /// Adds a subtree among a node's children, at `at` or last; gives the new node's id.
    std::string insert(const std::string& parentID, const JSONValue& child, std::optional<size_t> at);
    /// Takes a node and its subtree out of the tree.
    void remove(const std::string& nodeID);
    /// From now on main-executor work waits for runMain() instead of running by itself.
    void setStepsMainByHand(bool byHand);
    /// Runs the main-executor work queued so far (and what it queues meanwhile).
    void runMain();
    size_t pendingMainWork() const;
    size_t liveScrollMonitors() const;
    /// A mouse-down in another application: the mouse-down monitors fire.
    void mouseDown(MouseButton button);
    /// A key pressed in another application: the key-down monitors fire with its key code.
    void keyDown(uint16_t keyCode);
    size_t liveMouseDownMonitors() const;
    size_t liveKeyDownMonitors() const;

    Counters counters() const;
    /// The scheduler moments at which an attribute was read, oldest first.
    std::vector<MonotonicClock::Instant> readMoments(std::string_view attribute) const;
    /// The element of a node, for tests that read the tree directly.
    ElementHandle element(const std::string& nodeID) const;

    // Desktop
    bool isProcessTrusted() override;
    void promptForTrust() override;
    ElementHandle systemWideElement() override;
    ElementHandle applicationElement(int32_t processID) override;
    CopyResult copyAttributeValue(const ElementHandle& element, std::string_view attribute) override;
    CopyValuesResult copyAttributeValues(const ElementHandle& element, std::string_view attribute, int64_t index,
                                         int64_t maxCount) override;
    Status setAttributeValue(const ElementHandle& element, std::string_view attribute, bool value) override;
    Status setMessagingTimeout(const ElementHandle& element, float seconds) override;
    ObserverResult createObserver(int32_t processID, AccessibilityCallback callback) override;
    std::optional<RunningApplication> frontmostApplication() override;
    /// The scripted applications, by process id.
    std::vector<RunningApplication> runningApplications() override;
    NotificationToken addObserver(NotificationCentre centre, std::string_view name,
                                  NotificationHandler handler) override;
    void removeObserver(NotificationCentre centre, NotificationToken token) override;
    bool fileExists(const std::string& path) override;
    bool isLowPowerModeEnabled() override;
    std::optional<bool> boolPreference(std::string_view key) override;
    void setBoolPreference(std::string_view key, bool value) override;
    SettableResult isAttributeSettable(const ElementHandle& element, std::string_view attribute) override;
    CopyResult copyParameterizedAttributeValue(const ElementHandle& element, std::string_view attribute,
                                               const RawValue& parameter) override;
    void runOnMain(std::function<void()> work) override;
    MonitorToken addScrollMonitor(std::function<void()> handler) override;
    void removeScrollMonitor(MonitorToken token) override;
    MonitorToken addMouseDownMonitor(std::function<void(MouseButton)> handler) override;
    void removeMouseDownMonitor(MonitorToken token) override;
    MonitorToken addKeyDownMonitor(std::function<void(uint16_t)> handler) override;
    void removeKeyDownMonitor(MonitorToken token) override;
    DisplayListResult activeDisplays() override;
    double systemUptime() override;

    // EditableDesktop
    ProcessResult processID(const ElementHandle& element) override;
    std::optional<RunningApplication> runningApplication(int32_t processID) override;
    Status setStringValue(const ElementHandle& element, std::string_view attribute, std::string_view text) override;
    Status setRangeValue(const ElementHandle& element, std::string_view attribute, TextRangeValue range) override;
    bool requestActivation(int32_t processID) override;
    Status postChord(const KeyChord& chord) override;

    /// Where one posted chord landed: the process and node that had keyboard focus, if any.
    struct ChordRecord {
        KeyChord chord;
        std::optional<int32_t> processID;
        std::optional<std::string> nodeID;
        std::string effect;  ///< "pasted", "selectedAll", "undone", "interrupted", "nothing"
    };
    std::vector<ChordRecord> chords() const;
    /// The pasteboard the paste chord reads.
    void attachPasteboard(Pasteboard* pasteboard);
    /// Puts keyboard focus on a node of any process, or back on the frontmost application's
    /// focused element (none).
    void setSystemFocus(std::optional<std::string> nodeID);
    /// The node's current string value, when it has one.
    std::optional<std::string> stringValue(const std::string& nodeID) const;
    std::optional<TextRangeValue> selection(const std::string& nodeID) const;

private:
    struct Node;
    struct App;
    struct ChargedClock;
    struct ShiftedWallClock;
    class Observer;
    class NodeReference;

    void post(NotificationCentre centre, std::string_view name, std::optional<RunningApplication> app = std::nullopt);
    std::string addNode(const JSONValue& entry, int32_t processID);  // gives the node's id
    RawValue rawValue(const JSONValue& entry) const;
    void scheduleStep(const JSONValue& step);
    void runStep(const JSONValue& step);
    std::shared_ptr<Node> nodeFor(const ElementHandle& element, std::string_view attribute);

    VirtualScheduler& scheduler_;
    std::unique_ptr<ChargedClock> clock_;
    std::unique_ptr<ShiftedWallClock> wallClock_;

    mutable std::mutex mutex_;
    bool trusted_ = true;
    bool lowPower_ = false;
    double readCost_ = 0;
    std::optional<int32_t> frontmost_;
    std::map<int32_t, std::shared_ptr<App>> apps_;
    std::map<std::string, std::shared_ptr<Node>, std::less<>> nodes_;
    std::set<std::string> files_;
    std::map<std::string, bool, std::less<>> preferences_;
    struct CentreObserver {
        NotificationCentre centre;
        std::string name;
        NotificationHandler handler;
    };
    std::map<NotificationToken, CentreObserver> centreObservers_;
    NotificationToken nextToken_ = 1;
    std::vector<std::weak_ptr<Observer>> observers_;
    Counters counters_;
    std::map<std::string, std::vector<MonotonicClock::Instant>, std::less<>> readMoments_;
    int64_t nextNodeNumber_ = 0;
    std::vector<TimerHandle> timeline_;

    // Fields and geometry.
    bool runFieldStep(const std::string& what, const JSONValue& step);
    void linkTreeLocked(const std::string& nodeID, const std::optional<std::string>& windowID);
    void scheduleMainLocked();
    void shiftLocked(const std::string& nodeID, double dx, double dy, bool includeSelf);
    void changeGeometry(const std::string& nodeID, const std::function<void(Node&)>& change,
                        std::string_view windowNotification, std::string_view elementNotification);
    std::vector<RawValue::Rect> screens_;
    std::vector<std::function<void()>> mainQueue_;
    bool mainByHand_ = false;
    TimerHandle mainTimer_;
    std::map<MonitorToken, std::function<void()>> scrollMonitors_;
    std::map<MonitorToken, std::function<void(MouseButton)>> mouseDownMonitors_;
    std::map<MonitorToken, std::function<void(uint16_t)>> keyDownMonitors_;

    // Text insertion
    static void readFieldEntry(Node& node, const JSONValue& entry);
    static void readAppEntry(App& app, const JSONValue& entry);
    std::optional<CopyResult> derivedValueLocked(Node& node, std::string_view attribute);
    CopyResult systemWideValueLocked(std::string_view attribute);
    std::shared_ptr<Node> focusedNodeLocked();
    Status writeStringLocked(Node& node, std::string_view attribute, std::string_view text);
    std::optional<std::string> systemFocus_;
    Pasteboard* pasteboard_ = nullptr;
    std::vector<ChordRecord> chords_;
};

}  // namespace daxel::desktop
