#include "DaxelPlatform/Desktop/ScriptedDesktop.hpp"

#include "DaxelCore/Support/Text.hpp"

#include <array>
#include <atomic>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace daxel::desktop {

namespace {

std::invalid_argument fixtureError(const std::string& message) {
    return std::invalid_argument("desktop fixture: " + message);
}

std::string stringField(const JSONValue& object, std::string_view key) {
    const JSONValue* v = object.find(key);
    if (!v || !v->stringValue()) throw fixtureError("\"" + std::string(key) + "\" must be a string");
    return *v->stringValue();
}

std::optional<std::string> optionalString(const JSONValue& object, std::string_view key) {
    const JSONValue* v = object.find(key);
    if (!v || v->isNull()) return std::nullopt;
    if (!v->stringValue()) throw fixtureError("\"" + std::string(key) + "\" must be a string");
    return *v->stringValue();
}

double numberField(const JSONValue& object, std::string_view key, double fallback) {
    const JSONValue* v = object.find(key);
    if (!v) return fallback;
    auto d = v->doubleValue();
    if (!d) throw fixtureError("\"" + std::string(key) + "\" must be a number");
    return *d;
}

bool boolField(const JSONValue& object, std::string_view key, bool fallback) {
    const JSONValue* v = object.find(key);
    if (!v) return fallback;
    auto b = v->boolValue();
    if (!b) throw fixtureError("\"" + std::string(key) + "\" must be a Boolean");
    return *b;
}

int32_t pidField(const JSONValue& object, std::string_view key = "pid") {
    const JSONValue* v = object.find(key);
    auto i = v ? v->int64Value() : std::nullopt;
    if (!i) throw fixtureError("\"" + std::string(key) + "\" must be a process identifier");
    return static_cast<int32_t>(*i);
}

std::vector<std::string> stringList(const JSONValue& object, std::string_view key) {
    std::vector<std::string> out;
    const JSONValue* v = object.find(key);
    if (!v) return out;
    if (!v->arrayValue()) throw fixtureError("\"" + std::string(key) + "\" must be a list of strings");
    for (const auto& item : *v->arrayValue()) {
        if (!item.stringValue()) throw fixtureError("\"" + std::string(key) + "\" must be a list of strings");
        out.push_back(*item.stringValue());
    }
    return out;
}

constexpr std::array<std::string_view, 10> rawKinds = {"string", "attributed", "url",  "bool",  "number",
                                                        "element", "point",      "size", "rect", "range"};

bool isRawValueObject(const JSONValue& entry) {
    const auto* object = entry.objectValue();
    if (!object || object->size() != 1) return false;
    for (auto kind : rawKinds)
        if (object->begin()->first == kind) return true;
    return false;
}

std::optional<NotificationCentre> centreField(const JSONValue& step) {
    auto centre = optionalString(step, "centre");
    if (!centre || *centre == "both") return std::nullopt;
    if (*centre == "workspace") return NotificationCentre::workspace;
    if (*centre == "distributed") return NotificationCentre::distributed;
    throw fixtureError("unknown centre \"" + *centre + "\"");
}

std::vector<double> numbers(const JSONValue& value, size_t count, const std::string& what) {
    const auto* items = value.arrayValue();
    if (!items || items->size() != count) throw fixtureError(what + " must be a list of " + std::to_string(count) + " numbers");
    std::vector<double> out;
    for (const auto& item : *items) {
        auto d = item.doubleValue();
        if (!d) throw fixtureError(what + " must be a list of " + std::to_string(count) + " numbers");
        out.push_back(*d);
    }
    return out;
}

RawValue::Rect rectOf(const JSONValue& value) {
    auto n = numbers(value, 4, "a rectangle");
    return {n[0], n[1], n[2], n[3]};
}

std::vector<RawValue::Rect> rectList(const JSONValue& value) {
    if (!value.arrayValue()) throw fixtureError("screens must be a list of rectangles");
    std::vector<RawValue::Rect> out;
    for (const auto& item : *value.arrayValue()) out.push_back(rectOf(item));
    return out;
}

JSONValue rectEntry(const RawValue::Rect& r) {
    return JSONValue::object({{"rect", JSONValue::array({r.x, r.y, r.width, r.height})}});
}

std::optional<RawValue> geometryValue(const std::string& kind, const JSONValue& value) {
    if (kind == "point") {
        auto n = numbers(value, 2, "a point");
        return RawValue{RawValue::Point{n[0], n[1]}};
    }
    if (kind == "size") {
        auto n = numbers(value, 2, "a size");
        return RawValue{RawValue::Size{n[0], n[1]}};
    }
    if (kind == "rect") return RawValue{rectOf(value)};
    if (kind == "range") {
        auto n = numbers(value, 2, "a range");
        return RawValue{RawValue::Range{static_cast<int64_t>(n[0]), static_cast<int64_t>(n[1])}};
    }
    return std::nullopt;
}

/// The shorthand keys of a node for field attributes; what "attributes" gives stands.
void addFieldAttributes(std::map<std::string, JSONValue, std::less<>>& attributes, const JSONValue& entry) {
    const std::pair<std::string_view, std::string_view> strings[] = {
        {"subrole", "AXSubrole"}, {"roleDescription", "AXRoleDescription"}, {"placeholder", "AXPlaceholderValue"}};
    for (const auto& [key, attribute] : strings)
        if (auto text = optionalString(entry, key))
            attributes.try_emplace(std::string(attribute), JSONValue::object({{"string", *text}}));
    if (const JSONValue* frame = entry.find("frame")) attributes.try_emplace("AXFrame", rectEntry(rectOf(*frame)));
}

}  // namespace

// A node of an application's tree. Element values of its attributes name other nodes by id.
struct ScriptedDesktop::Node {
    std::string id;
    int32_t processID = 0;
    std::map<std::string, JSONValue, std::less<>> attributes;  // raw value entries
    std::vector<JSONValue> children;                           // {"element": id} or other raw values
    std::optional<std::vector<std::string>> visibleChildren;
    std::set<std::string, std::less<>> refused;
    std::set<std::string, std::less<>> settable;
    bool refuseAll = false;
    double cost = 0;
    std::map<std::string, std::vector<JSONValue>, std::less<>> lists;  // other list attributes
    // A text field for insertion: its selected text and length follow from its value and range,
    // how it takes writes, its earlier values for undo, and the value it still shows while a
    // paste has not appeared.
    bool derivesSelection = false;
    std::map<std::string, JSONValue, std::less<>> writes;
    std::vector<std::string> undoValues;
    int hiddenReads = 0;
    std::string shownValue;
};

struct ScriptedDesktop::App {
    RunningApplication running;
    std::string rootID;
    bool observable = true;
    std::optional<std::set<std::string, std::less<>>> notifications;  // none: every name accepted
    std::set<std::string, std::less<>> alreadyRegistered;
    std::string activation = "accept";
    std::string paste = "take";
    int pasteShowsAfter = 0;
    bool terminal = false;
};

struct ScriptedDesktop::ChargedClock final : MonotonicClock {
    explicit ChargedClock(const VirtualScheduler& s) : scheduler(s) {}
    Instant now() const override { return scheduler.now() + Duration(charged.load()); }
    void charge(double seconds) {
        if (seconds > 0)
            charged += std::chrono::duration_cast<Duration>(std::chrono::duration<double>(seconds)).count();
    }
    const VirtualScheduler& scheduler;
    std::atomic<Duration::rep> charged{0};
};

struct ScriptedDesktop::ShiftedWallClock final : WallClock {
    ShiftedWallClock(const MonotonicClock& clock, Date start) : base(clock, start) {}
    Date now() const override { return base.now().adding(shift.load()); }
    VirtualWallClock base;
    std::atomic<double> shift{0};
};

class ScriptedDesktop::NodeReference final : public ElementReference {
public:
    explicit NodeReference(std::string id) : id(std::move(id)) {}
    bool isEqual(const ElementReference& other) const override {
        auto* o = dynamic_cast<const NodeReference*>(&other);
        return o && o->id == id;
    }
    std::string identity() const override { return id; }
    std::string id;
};

class ScriptedDesktop::Observer final : public AccessibilityObserver {
public:
    Observer(ScriptedDesktop& desktop, int32_t pid, AccessibilityCallback callback)
        : processID(pid), desktop_(desktop), callback_(std::move(callback)) {}
    ~Observer() override { detach(); }

    Status addNotification(const ElementHandle& element, std::string_view name) override {
        auto* ref = dynamic_cast<const NodeReference*>(element.get());
        std::lock_guard lock(desktop_.mutex_);
        auto app = desktop_.apps_.find(processID);
        if (!ref || app == desktop_.apps_.end()) return Status::invalidElement;
        const std::string key = ref->id + "\x1F" + std::string(name);
        if (app->second->alreadyRegistered.count(name)) {
            ++desktop_.counters_.registrations;
            registered_.insert(key);
            return Status::notificationAlreadyRegistered;
        }
        if (app->second->notifications && !app->second->notifications->count(name))
            return Status::notificationUnsupported;
        if (!registered_.insert(key).second) return Status::notificationAlreadyRegistered;
        ++desktop_.counters_.registrations;
        return Status::success;
    }

    Status removeNotification(const ElementHandle& element, std::string_view name) override {
        auto* ref = dynamic_cast<const NodeReference*>(element.get());
        std::lock_guard lock(desktop_.mutex_);
        if (!ref || !registered_.erase(ref->id + "\x1F" + std::string(name))) return Status::failure;
        ++desktop_.counters_.removals;
        return Status::success;
    }

    void attach() override {
        std::lock_guard lock(desktop_.mutex_);
        if (!attached_) ++desktop_.counters_.liveObservers;
        attached_ = true;
    }

    void detach() override {
        std::lock_guard lock(desktop_.mutex_);
        if (attached_) --desktop_.counters_.liveObservers;
        attached_ = false;
    }

    /// Under the desktop's lock: whether a notification of `name` from the application reaches
    /// this observer.
    bool wantsLocked(const std::string& rootID, std::string_view name) const {
        return attached_ && registered_.count(rootID + "\x1F" + std::string(name)) > 0;
    }
    void deliver(std::string_view name, const ElementHandle& element) const { callback_(name, element); }

    const int32_t processID;

private:
    ScriptedDesktop& desktop_;
    AccessibilityCallback callback_;
    std::set<std::string> registered_;  // guarded by the desktop's lock
    bool attached_ = false;
};

ScriptedDesktop::ScriptedDesktop(VirtualScheduler& scheduler, Date wallClockStart)
    : scheduler_(scheduler),
      clock_(std::make_unique<ChargedClock>(scheduler)),
      wallClock_(std::make_unique<ShiftedWallClock>(*clock_, wallClockStart)) {}

const MonotonicClock& ScriptedDesktop::clock() const { return *clock_; }
const WallClock& ScriptedDesktop::wallClock() const { return *wallClock_; }

ScriptedDesktop::~ScriptedDesktop() {
    std::vector<TimerHandle> timeline;
    {
        std::lock_guard lock(mutex_);
        timeline.swap(timeline_);
    }
}

void ScriptedDesktop::loadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw fixtureError("cannot open " + path.string());
    std::stringstream buffer;
    buffer << in.rdbuf();
    load(JSONValue::parse(buffer.str()));
}

void ScriptedDesktop::load(const JSONValue& fixture) {
    if (!fixture.isObject()) throw fixtureError("the fixture must be an object");
    {
        std::lock_guard lock(mutex_);
        trusted_ = boolField(fixture, "trusted", trusted_);
        lowPower_ = boolField(fixture, "lowPower", lowPower_);
        readCost_ = numberField(fixture, "readCost", readCost_);
        for (auto& f : stringList(fixture, "files")) files_.insert(f);
        if (const JSONValue* prefs = fixture.find("preferences")) {
            if (!prefs->objectValue()) throw fixtureError("\"preferences\" must be an object");
            for (const auto& [key, value] : *prefs->objectValue()) {
                if (!value.boolValue()) throw fixtureError("preferences hold Boolean values");
                preferences_[key] = *value.boolValue();
            }
        }
    }
    if (const JSONValue* apps = fixture.find("apps")) {
        if (!apps->arrayValue()) throw fixtureError("\"apps\" must be a list");
        for (const auto& app : *apps->arrayValue()) addApplication(app);
    }
    if (const JSONValue* front = fixture.find("frontmost"); front && !front->isNull())
        setFrontmost(pidField(fixture, "frontmost"));
    if (const JSONValue* screens = fixture.find("screens")) setScreens(rectList(*screens), false);
    if (auto focus = optionalString(fixture, "systemFocus")) setSystemFocus(focus);
    if (const JSONValue* timeline = fixture.find("timeline")) {
        if (!timeline->arrayValue()) throw fixtureError("\"timeline\" must be a list");
        for (const auto& step : *timeline->arrayValue()) scheduleStep(step);
    }
}

void ScriptedDesktop::addApplication(const JSONValue& entry) {
    if (!entry.isObject()) throw fixtureError("an app must be an object");
    auto app = std::make_shared<App>();
    app->running.processID = pidField(entry);
    app->running.bundleID = optionalString(entry, "bundleID");
    app->running.localizedName = optionalString(entry, "name");
    app->running.bundlePath = optionalString(entry, "bundlePath");
    if (auto policy = optionalString(entry, "activationPolicy")) {
        if (*policy == "regular") app->running.activationPolicy = ActivationPolicy::regular;
        else if (*policy == "accessory") app->running.activationPolicy = ActivationPolicy::accessory;
        else if (*policy == "prohibited") app->running.activationPolicy = ActivationPolicy::prohibited;
        else throw fixtureError("unknown activationPolicy \"" + *policy + "\"");
    }
    app->observable = boolField(entry, "observable", true);
    if (entry.find("notifications")) {
        auto names = stringList(entry, "notifications");
        app->notifications.emplace(names.begin(), names.end());
    }
    for (auto& n : stringList(entry, "alreadyRegistered")) app->alreadyRegistered.insert(n);
    readAppEntry(*app, entry);
    const JSONValue* tree = entry.find("tree");
    JSONValue root = tree ? *tree : JSONValue::object({{"role", "AXApplication"}});
    if (!root.find("id")) (*root.mutableObject())["id"] = JSONValue("app:" + std::to_string(app->running.processID));
    app->rootID = stringField(root, "id");
    addNode(root, app->running.processID);
    std::lock_guard lock(mutex_);
    apps_[app->running.processID] = app;
    linkTreeLocked(app->rootID, std::nullopt);
}

std::string ScriptedDesktop::addNode(const JSONValue& entry, int32_t processID) {
    if (!entry.isObject()) throw fixtureError("a node must be an object");
    auto node = std::make_shared<Node>();
    node->processID = processID;
    {
        std::lock_guard lock(mutex_);
        node->id = entry.find("id") ? stringField(entry, "id") : "node" + std::to_string(++nextNodeNumber_);
    }
    if (auto role = optionalString(entry, "role")) node->attributes["AXRole"] = JSONValue::object({{"string", *role}});
    if (auto title = optionalString(entry, "title"))
        node->attributes["AXTitle"] = JSONValue::object({{"string", *title}});
    if (auto value = optionalString(entry, "value"))
        node->attributes["AXValue"] = JSONValue::object({{"string", *value}});
    if (const JSONValue* attributes = entry.find("attributes")) {
        if (!attributes->objectValue()) throw fixtureError("\"attributes\" must be an object");
        for (const auto& [name, value] : *attributes->objectValue()) {
            if (!isRawValueObject(value)) throw fixtureError("attribute " + name + " needs a typed raw value");
            node->attributes[name] = value;
        }
    }
    addFieldAttributes(node->attributes, entry);
    for (auto& name : stringList(entry, "domClassList"))
        node->lists["AXDOMClassList"].push_back(JSONValue::object({{"string", name}}));
    for (auto& r : stringList(entry, "refuse")) node->refused.insert(r);
    for (auto& r : stringList(entry, "settable")) node->settable.insert(r);
    node->refuseAll = boolField(entry, "refuseAll", false);
    node->cost = numberField(entry, "cost", 0);
    readFieldEntry(*node, entry);
    if (entry.find("visibleChildren")) node->visibleChildren = stringList(entry, "visibleChildren");
    if (const JSONValue* children = entry.find("children")) {
        if (!children->arrayValue()) throw fixtureError("\"children\" must be a list");
        for (const auto& child : *children->arrayValue()) {
            if (isRawValueObject(child)) {
                node->children.push_back(child);
                continue;
            }
            node->children.push_back(JSONValue::object({{"element", addNode(child, processID)}}));
        }
    }
    std::lock_guard lock(mutex_);
    nodes_[node->id] = node;
    return node->id;
}

RawValue ScriptedDesktop::rawValue(const JSONValue& entry) const {
    // Named references rather than a structured binding, which a lambda cannot capture on every
    // compiler this builds with.
    const auto& first = *entry.objectValue()->begin();
    const std::string& kind = first.first;
    const JSONValue& value = first.second;
    auto text = [&]() -> std::string {
        if (!value.stringValue()) throw fixtureError("a " + kind + " value must be a string");
        return *value.stringValue();
    };
    if (kind == "string") return {RawValue::String{text()}};
    if (kind == "attributed") return {RawValue::AttributedString{text()}};
    if (kind == "url") return {RawValue::URL{text()}};
    if (kind == "bool") {
        if (!value.boolValue()) throw fixtureError("a bool value must be a Boolean");
        return {RawValue::Boolean{*value.boolValue()}};
    }
    if (kind == "number") {
        if (!value.doubleValue()) throw fixtureError("a number value must be a number");
        return {RawValue::Number{*value.doubleValue()}};
    }
    if (auto geometry = geometryValue(kind, value)) return *geometry;
    return {RawValue::Element{std::make_shared<NodeReference>(text())}};
}

void ScriptedDesktop::scheduleStep(const JSONValue& step) {
    if (!step.isObject()) throw fixtureError("a timeline step must be an object");
    const double at = numberField(step, "at", -1);
    if (at < 0) throw fixtureError("a timeline step needs \"at\", seconds from the start");
    stringField(step, "do");
    auto handle = scheduler_.schedule(
        scheduler_.now() + std::chrono::duration_cast<MonotonicClock::Duration>(std::chrono::duration<double>(at)),
        [this, step] { runStep(step); });
    std::lock_guard lock(mutex_);
    timeline_.push_back(std::move(handle));
}

void ScriptedDesktop::runStep(const JSONValue& step) {
    const std::string what = *step.find("do")->stringValue();
    if (what == "activate") return activate(pidField(step));
    if (what == "front") {
        const JSONValue* pid = step.find("pid");
        return setFrontmost(pid && !pid->isNull() ? std::optional(pidField(step)) : std::nullopt);
    }
    if (what == "sleep") return sleep();
    if (what == "wake") return wake();
    if (what == "lock") return lock(centreField(step));
    if (what == "unlock") return unlock(centreField(step));
    if (what == "notify") return notify(pidField(step), stringField(step, "name"));
    if (what == "edit") {
        const JSONValue* value = step.find("value");
        if (!value) throw fixtureError("an edit needs a value");
        return edit(stringField(step, "node"), stringField(step, "attribute"), *value);
    }
    if (what == "quit") return quit(pidField(step));
    if (what == "trust") return setTrusted(boolField(step, "value", true));
    if (what == "lowPower") return setLowPower(boolField(step, "value", true));
    if (what == "shiftClock") return shiftWallClock(numberField(step, "by", 0));
    if (runFieldStep(what, step)) return;
    throw fixtureError("unknown timeline step \"" + what + "\"");
}

void ScriptedDesktop::setTrusted(bool trusted) {
    std::lock_guard lock(mutex_);
    trusted_ = trusted;
}

void ScriptedDesktop::setLowPower(bool lowPower) {
    std::lock_guard lock(mutex_);
    lowPower_ = lowPower;
}

std::vector<RunningApplication> ScriptedDesktop::runningApplications() {
    std::lock_guard lock(mutex_);
    std::vector<RunningApplication> out;
    for (const auto& [pid, app] : apps_) out.push_back(app->running);
    return out;
}

void ScriptedDesktop::setFrontmost(std::optional<int32_t> processID) {
    std::lock_guard lock(mutex_);
    frontmost_ = processID;
}

void ScriptedDesktop::activate(int32_t processID) {
    std::optional<RunningApplication> app;
    {
        std::lock_guard lock(mutex_);
        frontmost_ = processID;
        if (auto it = apps_.find(processID); it != apps_.end()) app = it->second->running;
    }
    post(NotificationCentre::workspace, WorkspaceNotification::didActivateApplication, app);
}

void ScriptedDesktop::sleep() { post(NotificationCentre::workspace, WorkspaceNotification::willSleep); }
void ScriptedDesktop::wake() { post(NotificationCentre::workspace, WorkspaceNotification::didWake); }

void ScriptedDesktop::lock(std::optional<NotificationCentre> centre) {
    if (!centre || *centre == NotificationCentre::workspace)
        post(NotificationCentre::workspace, WorkspaceNotification::sessionDidResignActive);
    if (!centre || *centre == NotificationCentre::distributed)
        post(NotificationCentre::distributed, DistributedNotification::screenIsLocked);
}

void ScriptedDesktop::unlock(std::optional<NotificationCentre> centre) {
    if (!centre || *centre == NotificationCentre::workspace)
        post(NotificationCentre::workspace, WorkspaceNotification::sessionDidBecomeActive);
    if (!centre || *centre == NotificationCentre::distributed)
        post(NotificationCentre::distributed, DistributedNotification::screenIsUnlocked);
}

void ScriptedDesktop::post(NotificationCentre centre, std::string_view name, std::optional<RunningApplication> app) {
    std::vector<NotificationHandler> handlers;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [token, observer] : centreObservers_)
            if (observer.centre == centre && observer.name == name) handlers.push_back(observer.handler);
    }
    const Notification notification{std::string(name), std::move(app)};
    for (auto& handler : handlers) handler(notification);
}

void ScriptedDesktop::notify(int32_t processID, std::string_view name) {
    std::vector<std::shared_ptr<Observer>> targets;
    std::string rootID;
    {
        std::lock_guard lock(mutex_);
        auto app = apps_.find(processID);
        if (app == apps_.end()) return;
        rootID = app->second->rootID;
        for (auto& weak : observers_)
            if (auto o = weak.lock(); o && o->processID == processID && o->wantsLocked(rootID, name))
                targets.push_back(std::move(o));
    }
    const ElementHandle sender = std::make_shared<NodeReference>(rootID);
    for (auto& o : targets) o->deliver(name, sender);
}

void ScriptedDesktop::edit(const std::string& nodeID, const std::string& attribute, const JSONValue& value) {
    if (!isRawValueObject(value)) throw fixtureError("an edit needs a typed raw value");
    {
        std::lock_guard lock(mutex_);
        auto it = nodes_.find(nodeID);
        if (it == nodes_.end()) throw fixtureError("no node \"" + nodeID + "\"");
        it->second->attributes[attribute] = value;
    }
    notifyChanged(nodeID);
}

void ScriptedDesktop::notifyChanged(const std::string& nodeID) {
    std::vector<std::shared_ptr<Observer>> targets;
    {
        std::lock_guard lock(mutex_);
        auto node = nodes_.find(nodeID);
        if (node == nodes_.end()) return;
        auto app = apps_.find(node->second->processID);
        if (app == apps_.end()) return;
        for (auto& weak : observers_)
            if (auto o = weak.lock(); o && o->processID == app->first &&
                                      o->wantsLocked(app->second->rootID, AccessibilityNotification::elementChanged))
                targets.push_back(std::move(o));
    }
    const ElementHandle sender = std::make_shared<NodeReference>(nodeID);
    for (auto& o : targets) o->deliver(AccessibilityNotification::elementChanged, sender);
}

void ScriptedDesktop::quit(int32_t processID) {
    std::lock_guard lock(mutex_);
    apps_.erase(processID);
    if (frontmost_ == processID) frontmost_.reset();
}

void ScriptedDesktop::shiftWallClock(double seconds) { wallClock_->shift = wallClock_->shift.load() + seconds; }

ScriptedDesktop::Counters ScriptedDesktop::counters() const {
    std::lock_guard lock(mutex_);
    return counters_;
}

ElementHandle ScriptedDesktop::element(const std::string& nodeID) const { return std::make_shared<NodeReference>(nodeID); }

bool ScriptedDesktop::isProcessTrusted() {
    std::lock_guard lock(mutex_);
    return trusted_;
}

void ScriptedDesktop::promptForTrust() {
    std::lock_guard lock(mutex_);
    ++counters_.prompts;
}

ElementHandle ScriptedDesktop::systemWideElement() { return std::make_shared<NodeReference>("system-wide"); }

ElementHandle ScriptedDesktop::applicationElement(int32_t processID) {
    std::lock_guard lock(mutex_);
    auto it = apps_.find(processID);
    // An application that is gone keeps a handle that answers nothing.
    return std::make_shared<NodeReference>(it == apps_.end() ? "gone:" + std::to_string(processID)
                                                             : it->second->rootID);
}

std::shared_ptr<ScriptedDesktop::Node> ScriptedDesktop::nodeFor(const ElementHandle& element,
                                                                std::string_view attribute) {
    auto* ref = dynamic_cast<const NodeReference*>(element.get());
    if (!ref) return nullptr;
    auto it = nodes_.find(ref->id);
    if (it == nodes_.end() || !apps_.count(it->second->processID)) return nullptr;
    clock_->charge(readCost_ + it->second->cost);
    if (it->second->refuseAll || it->second->refused.count(attribute)) return nullptr;
    return it->second;
}

std::vector<MonotonicClock::Instant> ScriptedDesktop::readMoments(std::string_view attribute) const {
    std::lock_guard lock(mutex_);
    auto it = readMoments_.find(attribute);
    return it == readMoments_.end() ? std::vector<MonotonicClock::Instant>{} : it->second;
}

CopyResult ScriptedDesktop::copyAttributeValue(const ElementHandle& element, std::string_view attribute) {
    std::lock_guard lock(mutex_);
    ++counters_.reads;
    auto moments = readMoments_.find(attribute);
    if (moments == readMoments_.end()) moments = readMoments_.emplace(std::string(attribute), std::vector<MonotonicClock::Instant>{}).first;
    moments->second.push_back(scheduler_.now());
    auto node = nodeFor(element, attribute);
    if (!node) {
        auto* ref = dynamic_cast<const NodeReference*>(element.get());
        if (ref && ref->id == "system-wide") return systemWideValueLocked(attribute);
        return {Status::cannotComplete, std::nullopt};
    }
    if (auto derived = derivedValueLocked(*node, attribute)) return *derived;
    auto it = node->attributes.find(attribute);
    if (it == node->attributes.end()) return {Status::noValue, std::nullopt};
    return {Status::success, rawValue(it->second)};
}

CopyValuesResult ScriptedDesktop::copyAttributeValues(const ElementHandle& element, std::string_view attribute,
                                                      int64_t index, int64_t maxCount) {
    std::lock_guard lock(mutex_);
    ++counters_.listReads;
    auto node = nodeFor(element, attribute);
    if (!node) return {Status::cannotComplete, {}};
    std::vector<JSONValue> entries;
    if (attribute == "AXChildren") {
        entries = node->children;
    } else if (attribute == "AXVisibleChildren" && node->visibleChildren) {
        for (auto& id : *node->visibleChildren) entries.push_back(JSONValue::object({{"element", id}}));
    } else if (auto list = node->lists.find(attribute); list != node->lists.end()) {
        entries = list->second;
    } else {
        return {Status::attributeUnsupported, {}};
    }
    if (index < 0 || maxCount < 0) return {Status::illegalArgument, {}};
    CopyValuesResult result{Status::success, {}};
    for (auto i = static_cast<size_t>(index); i < entries.size() && static_cast<int64_t>(result.values.size()) < maxCount; ++i)
        result.values.push_back(rawValue(entries[i]));
    return result;
}

Status ScriptedDesktop::setAttributeValue(const ElementHandle& element, std::string_view attribute, bool value) {
    std::lock_guard lock(mutex_);
    ++counters_.sets;
    auto node = nodeFor(element, attribute);
    if (!node) return Status::cannotComplete;
    if (!node->settable.count(attribute)) return Status::attributeUnsupported;
    node->attributes[std::string(attribute)] = JSONValue::object({{"bool", value}});
    if (attribute == "AXFocused" && value) {
        // The element becomes its application's focused element.
        if (auto app = apps_.find(node->processID); app != apps_.end())
            if (auto root = nodes_.find(app->second->rootID); root != nodes_.end())
                root->second->attributes["AXFocusedUIElement"] = JSONValue::object({{"element", node->id}});
    }
    return Status::success;
}

Status ScriptedDesktop::setMessagingTimeout(const ElementHandle&, float) {
    std::lock_guard lock(mutex_);
    ++counters_.timeoutsSet;
    return Status::success;
}

ObserverResult ScriptedDesktop::createObserver(int32_t processID, AccessibilityCallback callback) {
    std::lock_guard lock(mutex_);
    auto app = apps_.find(processID);
    if (app == apps_.end() || !app->second->observable) return {Status::failure, nullptr};
    auto observer = std::make_shared<Observer>(*this, processID, std::move(callback));
    std::erase_if(observers_, [](const auto& w) { return w.expired(); });
    observers_.push_back(observer);
    ++counters_.observersCreated;
    return {Status::success, observer};
}

std::optional<RunningApplication> ScriptedDesktop::frontmostApplication() {
    std::lock_guard lock(mutex_);
    if (!frontmost_) return std::nullopt;
    auto it = apps_.find(*frontmost_);
    if (it == apps_.end()) return std::nullopt;
    return it->second->running;
}

NotificationToken ScriptedDesktop::addObserver(NotificationCentre centre, std::string_view name,
                                               NotificationHandler handler) {
    std::lock_guard lock(mutex_);
    const NotificationToken token = nextToken_++;
    centreObservers_[token] = CentreObserver{centre, std::string(name), std::move(handler)};
    ++counters_.centreObservers;
    return token;
}

void ScriptedDesktop::removeObserver(NotificationCentre centre, NotificationToken token) {
    std::lock_guard lock(mutex_);
    auto it = centreObservers_.find(token);
    if (it == centreObservers_.end() || it->second.centre != centre) return;
    centreObservers_.erase(it);
    --counters_.centreObservers;
}

bool ScriptedDesktop::fileExists(const std::string& path) {
    std::lock_guard lock(mutex_);
    return files_.count(path) > 0;
}

bool ScriptedDesktop::isLowPowerModeEnabled() {
    std::lock_guard lock(mutex_);
    return lowPower_;
}

std::optional<bool> ScriptedDesktop::boolPreference(std::string_view key) {
    std::lock_guard lock(mutex_);
    auto it = preferences_.find(key);
    if (it == preferences_.end()) return std::nullopt;
    return it->second;
}

void ScriptedDesktop::setBoolPreference(std::string_view key, bool value) {
    std::lock_guard lock(mutex_);
    preferences_[std::string(key)] = value;
}

// MARK: Fields and geometry

namespace {

std::optional<std::string> roleOf(const std::map<std::string, JSONValue, std::less<>>& attributes) {
    auto it = attributes.find("AXRole");
    if (it == attributes.end()) return std::nullopt;
    const JSONValue* text = it->second.find("string");
    return text && text->stringValue() ? std::optional(*text->stringValue()) : std::nullopt;
}

std::optional<std::string> childID(const JSONValue& entry) {
    const JSONValue* id = entry.find("element");
    return id && id->stringValue() ? std::optional(*id->stringValue()) : std::nullopt;
}

}  // namespace

void ScriptedDesktop::linkTreeLocked(const std::string& nodeID, const std::optional<std::string>& windowID) {
    auto it = nodes_.find(nodeID);
    if (it == nodes_.end()) return;
    Node& node = *it->second;
    if (windowID && !node.attributes.count("AXWindow"))
        node.attributes["AXWindow"] = JSONValue::object({{"element", *windowID}});
    const auto role = roleOf(node.attributes);
    const std::optional<std::string> window = role == "AXWindow" ? std::optional(node.id) : windowID;
    for (const auto& entry : node.children) {
        auto id = childID(entry);
        if (!id) continue;
        auto child = nodes_.find(*id);
        if (child == nodes_.end()) continue;
        if (!child->second->attributes.count("AXParent"))
            child->second->attributes["AXParent"] = JSONValue::object({{"element", node.id}});
        linkTreeLocked(*id, window);
    }
}

void ScriptedDesktop::shiftLocked(const std::string& nodeID, double dx, double dy, bool includeSelf) {
    auto it = nodes_.find(nodeID);
    if (it == nodes_.end()) return;
    Node& node = *it->second;
    if (includeSelf) {
        for (const char* name : {"AXFrame", "AXBoundsForRange", "AXPosition"}) {
            auto a = node.attributes.find(name);
            if (a == node.attributes.end()) continue;
            RawValue raw = rawValue(a->second);
            if (auto* r = std::get_if<RawValue::Rect>(&raw.value))
                a->second = rectEntry({r->x + dx, r->y + dy, r->width, r->height});
            else if (auto* p = std::get_if<RawValue::Point>(&raw.value))
                a->second = JSONValue::object({{"point", JSONValue::array({p->x + dx, p->y + dy})}});
        }
    }
    for (const auto& entry : node.children)
        if (auto id = childID(entry)) shiftLocked(*id, dx, dy, true);
}

void ScriptedDesktop::notifyElement(const std::string& nodeID, std::string_view name) {
    std::vector<std::shared_ptr<Observer>> targets;
    {
        std::lock_guard lock(mutex_);
        auto node = nodes_.find(nodeID);
        if (node == nodes_.end()) return;
        const int32_t pid = node->second->processID;
        for (auto& weak : observers_)
            if (auto o = weak.lock(); o && o->processID == pid && o->wantsLocked(nodeID, name))
                targets.push_back(std::move(o));
    }
    const ElementHandle sender = std::make_shared<NodeReference>(nodeID);
    for (auto& o : targets) o->deliver(name, sender);
}

void ScriptedDesktop::focus(int32_t processID, const std::optional<std::string>& nodeID) {
    {
        std::lock_guard lock(mutex_);
        auto app = apps_.find(processID);
        if (app == apps_.end()) return;
        auto root = nodes_.find(app->second->rootID);
        if (root == nodes_.end()) return;
        if (nodeID)
            root->second->attributes["AXFocusedUIElement"] = JSONValue::object({{"element", *nodeID}});
        else
            root->second->attributes.erase("AXFocusedUIElement");
    }
    notify(processID, "AXFocusedUIElementChanged");
}

void ScriptedDesktop::type(const std::string& nodeID, const std::string& text) {
    {
        std::lock_guard lock(mutex_);
        auto it = nodes_.find(nodeID);
        if (it == nodes_.end()) throw fixtureError("no node \"" + nodeID + "\"");
        auto& attributes = it->second->attributes;
        std::string value;
        if (auto a = attributes.find("AXValue"); a != attributes.end())
            if (const JSONValue* v = a->second.find("string"); v && v->stringValue()) value = *v->stringValue();
        value += text;
        attributes["AXValue"] = JSONValue::object({{"string", value}});
        attributes["AXSelectedTextRange"] =
            JSONValue::object({{"range", JSONValue::array({static_cast<double>(Text::utf16Length(value)), 0.0})}});
    }
    notifyChanged(nodeID);
    notifyElement(nodeID, "AXValueChanged");
}

void ScriptedDesktop::setCaret(const std::string& nodeID, int64_t location, int64_t length) {
    {
        std::lock_guard lock(mutex_);
        auto it = nodes_.find(nodeID);
        if (it == nodes_.end()) throw fixtureError("no node \"" + nodeID + "\"");
        it->second->attributes["AXSelectedTextRange"] = JSONValue::object(
            {{"range", JSONValue::array({static_cast<double>(location), static_cast<double>(length)})}});
    }
    notifyElement(nodeID, "AXSelectedTextChanged");
}

void ScriptedDesktop::changeGeometry(const std::string& nodeID, const std::function<void(Node&)>& change,
                                     std::string_view windowNotification, std::string_view elementNotification) {
    std::optional<std::string> role;
    int32_t pid = 0;
    {
        std::lock_guard lock(mutex_);
        auto it = nodes_.find(nodeID);
        if (it == nodes_.end()) throw fixtureError("no node \"" + nodeID + "\"");
        role = roleOf(it->second->attributes);
        pid = it->second->processID;
        change(*it->second);
    }
    // A window notifies on its application; any other element on itself.
    if (role == "AXWindow")
        notify(pid, windowNotification);
    else
        notifyElement(nodeID, elementNotification);
}

void ScriptedDesktop::moveBy(const std::string& nodeID, double dx, double dy) {
    changeGeometry(nodeID, [&](Node& node) { shiftLocked(node.id, dx, dy, true); }, "AXWindowMoved", "AXMoved");
}

void ScriptedDesktop::resize(const std::string& nodeID, double width, double height) {
    changeGeometry(
        nodeID,
        [&](Node& node) {
            RawValue::Rect r{};
            if (auto a = node.attributes.find("AXFrame"); a != node.attributes.end()) {
                const RawValue old = rawValue(a->second);
                if (auto* rect = std::get_if<RawValue::Rect>(&old.value)) r = *rect;
            }
            node.attributes["AXFrame"] = rectEntry({r.x, r.y, width, height});
        },
        "AXWindowResized", "AXResized");
}

void ScriptedDesktop::scroll(const std::string& nodeID, double dx, double dy) {
    std::vector<std::function<void()>> monitors;
    {
        std::lock_guard lock(mutex_);
        if (!nodeID.empty()) shiftLocked(nodeID, dx, dy, false);
        for (auto& [token, handler] : scrollMonitors_) monitors.push_back(handler);
    }
    for (auto& m : monitors) m();
}

void ScriptedDesktop::changeSpace() { post(NotificationCentre::workspace, WorkspaceNotification::activeSpaceDidChange); }

void ScriptedDesktop::setScreens(std::vector<RawValue::Rect> screens, bool notify) {
    {
        std::lock_guard lock(mutex_);
        screens_ = std::move(screens);
    }
    if (notify) post(NotificationCentre::application, ApplicationNotification::didChangeScreenParameters);
}

void ScriptedDesktop::destroy(const std::string& nodeID) {
    notifyElement(nodeID, "AXUIElementDestroyed");
    std::vector<std::string> subtree;
    {
        std::lock_guard lock(mutex_);
        for (std::vector<std::string> pending{nodeID}; !pending.empty();) {
            auto it = nodes_.find(pending.back());
            pending.pop_back();
            if (it == nodes_.end()) continue;
            subtree.push_back(it->first);
            for (const auto& entry : it->second->children)
                if (auto id = childID(entry)) pending.push_back(*id);
        }
    }
    for (const auto& id : subtree) notifyChanged(id);
    std::lock_guard lock(mutex_);
    std::vector<std::string> pending{nodeID};
    while (!pending.empty()) {
        auto it = nodes_.find(pending.back());
        pending.pop_back();
        if (it == nodes_.end()) continue;
        for (const auto& entry : it->second->children)
            if (auto id = childID(entry)) pending.push_back(*id);
        nodes_.erase(it);
    }
}

std::string ScriptedDesktop::insert(const std::string& parentID, const JSONValue& child, std::optional<size_t> at) {
    int32_t pid = 0;
    std::optional<std::string> window;
    {
        std::lock_guard lock(mutex_);
        auto parent = nodes_.find(parentID);
        if (parent == nodes_.end()) throw fixtureError("no node \"" + parentID + "\"");
        pid = parent->second->processID;
        if (auto w = parent->second->attributes.find("AXWindow"); w != parent->second->attributes.end())
            if (const JSONValue* id = w->second.find("element"); id && id->stringValue()) window = *id->stringValue();
        if (roleOf(parent->second->attributes) == "AXWindow") window = parentID;
    }
    const std::string id = addNode(child, pid);
    {
        std::lock_guard lock(mutex_);
        auto parent = nodes_.find(parentID);
        if (parent == nodes_.end()) return id;
        auto& children = parent->second->children;
        const auto entry = JSONValue::object({{"element", id}});
        children.insert(
            at && *at < children.size() ? children.begin() + static_cast<std::ptrdiff_t>(*at) : children.end(), entry);
        linkTreeLocked(id, window);
    }
    notifyChanged(parentID);
    return id;
}

void ScriptedDesktop::remove(const std::string& nodeID) {
    std::vector<std::string> parents;
    {
        std::lock_guard lock(mutex_);
        if (!nodes_.count(nodeID)) throw fixtureError("no node \"" + nodeID + "\"");
        for (auto& [id, node] : nodes_)
            if (std::erase_if(node->children, [&](const JSONValue& entry) { return childID(entry) == nodeID; }))
                parents.push_back(id);
    }
    for (const auto& parent : parents) notifyChanged(parent);
    destroy(nodeID);
}

void ScriptedDesktop::minimize(const std::string& nodeID) {
    int32_t pid = 0;
    {
        std::lock_guard lock(mutex_);
        auto it = nodes_.find(nodeID);
        if (it == nodes_.end()) throw fixtureError("no node \"" + nodeID + "\"");
        it->second->attributes["AXMinimized"] = JSONValue::object({{"bool", true}});
        pid = it->second->processID;
    }
    notify(pid, "AXWindowMiniaturized");
}

bool ScriptedDesktop::runFieldStep(const std::string& what, const JSONValue& step) {
    if (what == "notify" && step.find("node")) {
        notifyElement(stringField(step, "node"), stringField(step, "name"));
    } else if (what == "focus") {
        const JSONValue* node = step.find("node");
        focus(pidField(step), node && !node->isNull() ? std::optional(stringField(step, "node")) : std::nullopt);
    } else if (what == "type") {
        type(stringField(step, "node"), stringField(step, "text"));
    } else if (what == "caret") {
        setCaret(stringField(step, "node"), static_cast<int64_t>(numberField(step, "location", 0)),
                 static_cast<int64_t>(numberField(step, "length", 0)));
    } else if (what == "moveBy") {
        moveBy(stringField(step, "node"), numberField(step, "dx", 0), numberField(step, "dy", 0));
    } else if (what == "resize") {
        resize(stringField(step, "node"), numberField(step, "width", 0), numberField(step, "height", 0));
    } else if (what == "scroll") {
        scroll(optionalString(step, "node").value_or(""), numberField(step, "dx", 0), numberField(step, "dy", 0));
    } else if (what == "space") {
        changeSpace();
    } else if (what == "screens") {
        const JSONValue* rects = step.find("rects");
        if (!rects) throw fixtureError("a screens step needs \"rects\"");
        setScreens(rectList(*rects));
    } else if (what == "destroy") {
        destroy(stringField(step, "node"));
    } else if (what == "minimize") {
        minimize(stringField(step, "node"));
    } else if (what == "insert") {
        const JSONValue* child = step.find("child");
        if (!child) throw fixtureError("an insert needs a child node");
        const double index = numberField(step, "index", -1);
        insert(stringField(step, "node"), *child,
               index >= 0 ? std::optional(static_cast<size_t>(index)) : std::nullopt);
    } else if (what == "remove") {
        remove(stringField(step, "node"));
    } else {
        return false;
    }
    return true;
}

void ScriptedDesktop::setStepsMainByHand(bool byHand) {
    std::lock_guard lock(mutex_);
    mainByHand_ = byHand;
    if (!byHand && !mainQueue_.empty()) scheduleMainLocked();
}

void ScriptedDesktop::scheduleMainLocked() {
    if (mainTimer_.isPending()) return;
    mainTimer_ = scheduler_.schedule(scheduler_.now(), [this] { runMain(); });
}

void ScriptedDesktop::runMain() {
    for (;;) {
        std::vector<std::function<void()>> work;
        {
            std::lock_guard lock(mutex_);
            work.swap(mainQueue_);
        }
        if (work.empty()) return;
        for (auto& w : work) w();
    }
}

size_t ScriptedDesktop::pendingMainWork() const {
    std::lock_guard lock(mutex_);
    return mainQueue_.size();
}

size_t ScriptedDesktop::liveScrollMonitors() const {
    std::lock_guard lock(mutex_);
    return scrollMonitors_.size();
}

SettableResult ScriptedDesktop::isAttributeSettable(const ElementHandle& element, std::string_view attribute) {
    std::lock_guard lock(mutex_);
    ++counters_.reads;
    auto node = nodeFor(element, attribute);
    if (!node) return {Status::cannotComplete, false};
    return {Status::success, node->settable.count(attribute) > 0};
}

CopyResult ScriptedDesktop::copyParameterizedAttributeValue(const ElementHandle& element, std::string_view attribute,
                                                            const RawValue& parameter) {
    std::lock_guard lock(mutex_);
    ++counters_.reads;
    auto node = nodeFor(element, attribute);
    if (!node) return {Status::cannotComplete, std::nullopt};
    if (attribute != "AXBoundsForRange" || !std::holds_alternative<RawValue::Range>(parameter.value))
        return {Status::attributeUnsupported, std::nullopt};
    auto it = node->attributes.find(attribute);
    if (it == node->attributes.end()) return {Status::noValue, std::nullopt};
    return {Status::success, rawValue(it->second)};
}

void ScriptedDesktop::runOnMain(std::function<void()> work) {
    std::lock_guard lock(mutex_);
    mainQueue_.push_back(std::move(work));
    if (!mainByHand_) scheduleMainLocked();
}

MonitorToken ScriptedDesktop::addScrollMonitor(std::function<void()> handler) {
    std::lock_guard lock(mutex_);
    const MonitorToken token = nextToken_++;
    scrollMonitors_[token] = std::move(handler);
    return token;
}

void ScriptedDesktop::removeScrollMonitor(MonitorToken token) {
    std::lock_guard lock(mutex_);
    scrollMonitors_.erase(token);
}

MonitorToken ScriptedDesktop::addMouseDownMonitor(std::function<void(MouseButton)> handler) {
    std::lock_guard lock(mutex_);
    const MonitorToken token = nextToken_++;
    mouseDownMonitors_[token] = std::move(handler);
    return token;
}

void ScriptedDesktop::removeMouseDownMonitor(MonitorToken token) {
    std::lock_guard lock(mutex_);
    mouseDownMonitors_.erase(token);
}

MonitorToken ScriptedDesktop::addKeyDownMonitor(std::function<void(uint16_t)> handler) {
    std::lock_guard lock(mutex_);
    const MonitorToken token = nextToken_++;
    keyDownMonitors_[token] = std::move(handler);
    return token;
}

void ScriptedDesktop::removeKeyDownMonitor(MonitorToken token) {
    std::lock_guard lock(mutex_);
    keyDownMonitors_.erase(token);
}

void ScriptedDesktop::mouseDown(MouseButton button) {
    std::vector<std::function<void(MouseButton)>> monitors;
    {
        std::lock_guard lock(mutex_);
        for (auto& [token, handler] : mouseDownMonitors_) monitors.push_back(handler);
    }
    for (auto& m : monitors) m(button);
}

void ScriptedDesktop::keyDown(uint16_t keyCode) {
    std::vector<std::function<void(uint16_t)>> monitors;
    {
        std::lock_guard lock(mutex_);
        for (auto& [token, handler] : keyDownMonitors_) monitors.push_back(handler);
    }
    for (auto& m : monitors) m(keyCode);
}

size_t ScriptedDesktop::liveMouseDownMonitors() const {
    std::lock_guard lock(mutex_);
    return mouseDownMonitors_.size();
}

size_t ScriptedDesktop::liveKeyDownMonitors() const {
    std::lock_guard lock(mutex_);
    return keyDownMonitors_.size();
}

DisplayListResult ScriptedDesktop::activeDisplays() {
    std::lock_guard lock(mutex_);
    return {Status::success, screens_};
}

double ScriptedDesktop::systemUptime() { return std::chrono::duration<double>(clock_->now().time_since_epoch()).count(); }

// Text insertion: fields that take writes, focus across processes, activation and key chords.

namespace {

std::optional<std::string> textOf(const std::map<std::string, JSONValue, std::less<>>& attributes,
                                  std::string_view attribute) {
    auto it = attributes.find(attribute);
    if (it == attributes.end()) return std::nullopt;
    for (const char* kind : {"string", "attributed"})
        if (const JSONValue* v = it->second.find(kind); v && v->stringValue()) return *v->stringValue();
    return std::nullopt;
}

std::optional<TextRangeValue> rangeOf(const std::map<std::string, JSONValue, std::less<>>& attributes) {
    auto it = attributes.find("AXSelectedTextRange");
    if (it == attributes.end()) return std::nullopt;
    const JSONValue* pair = it->second.find("range");
    const auto* items = pair ? pair->arrayValue() : nullptr;
    if (!items || items->size() != 2) return std::nullopt;
    auto part = [&](std::size_t i) -> std::optional<int64_t> {
        if (auto n = (*items)[i].int64Value()) return n;
        auto d = (*items)[i].doubleValue();
        if (!d || !(*d > -9.2e18 && *d < 9.2e18)) return std::nullopt;
        return static_cast<int64_t>(*d);
    };
    auto location = part(0), length = part(1);
    if (!location || !length) return std::nullopt;
    return TextRangeValue{*location, *length};
}

void setRange(std::map<std::string, JSONValue, std::less<>>& attributes, TextRangeValue r) {
    attributes["AXSelectedTextRange"] = JSONValue::object({{"range", JSONValue::array({JSONValue(r.location), JSONValue(r.length)})}});
}

bool fits(TextRangeValue r, std::size_t length) {
    const auto n = static_cast<int64_t>(length);
    return r.location >= 0 && r.length >= 0 && r.location <= n && r.length <= n - r.location;
}

}  // namespace

void ScriptedDesktop::readFieldEntry(Node& node, const JSONValue& entry) {
    if (const JSONValue* selection = entry.find("selection")) {
        const auto* pair = selection->arrayValue();
        if (!pair || pair->size() != 2 || !(*pair)[0].int64Value() || !(*pair)[1].int64Value())
            throw fixtureError("\"selection\" must be [location, length]");
        setRange(node.attributes, TextRangeValue{*(*pair)[0].int64Value(), *(*pair)[1].int64Value()});
        node.derivesSelection = true;
    }
    if (const JSONValue* writes = entry.find("writes")) {
        if (!writes->objectValue()) throw fixtureError("\"writes\" must be an object");
        for (const auto& [attribute, how] : *writes->objectValue()) {
            const auto* text = how.stringValue();
            if (!how.int64Value() && !(text && (*text == "take" || *text == "ignore" || *text == "insert")))
                throw fixtureError("a write is \"take\", \"ignore\", \"insert\" or a status code");
            node.writes[attribute] = how;
        }
    }
}

void ScriptedDesktop::readAppEntry(App& app, const JSONValue& entry) {
    auto oneOf = [&](std::string_view key, std::initializer_list<std::string_view> allowed, std::string& into) {
        auto value = optionalString(entry, key);
        if (!value) return;
        for (auto a : allowed)
            if (*value == a) {
                into = *value;
                return;
            }
        throw fixtureError("unknown " + std::string(key) + " \"" + *value + "\"");
    };
    oneOf("activation", {"accept", "refuse", "fake"}, app.activation);
    oneOf("paste", {"take", "upper", "never"}, app.paste);
    app.pasteShowsAfter = static_cast<int>(numberField(entry, "pasteShowsAfter", 0));
    app.terminal = boolField(entry, "terminal", false);
}

std::optional<CopyResult> ScriptedDesktop::derivedValueLocked(Node& node, std::string_view attribute) {
    if (attribute == "AXValue" && node.hiddenReads > 0) {
        --node.hiddenReads;
        return CopyResult{Status::success, RawValue{RawValue::String{node.shownValue}}};
    }
    const auto selection = rangeOf(node.attributes);
    if (!node.derivesSelection || !selection || node.attributes.count(attribute)) return std::nullopt;
    const std::u16string value = Text::toUTF16(textOf(node.attributes, "AXValue").value_or(""));
    if (attribute == "AXSelectedText") {
        if (!fits(*selection, value.size())) return CopyResult{Status::noValue, std::nullopt};
        auto part = value.substr(static_cast<std::size_t>(selection->location), static_cast<std::size_t>(selection->length));
        return CopyResult{Status::success, RawValue{RawValue::String{Text::toUTF8(part)}}};
    }
    if (attribute == "AXNumberOfCharacters")
        return CopyResult{Status::success, RawValue{RawValue::Number{static_cast<double>(value.size())}}};
    return std::nullopt;
}

std::shared_ptr<ScriptedDesktop::Node> ScriptedDesktop::focusedNodeLocked() {
    auto running = [&](const std::shared_ptr<Node>& n) { return n && apps_.count(n->processID) ? n : nullptr; };
    if (systemFocus_) {
        auto it = nodes_.find(*systemFocus_);
        return it == nodes_.end() ? nullptr : running(it->second);
    }
    if (!frontmost_) return nullptr;
    auto app = apps_.find(*frontmost_);
    if (app == apps_.end()) return nullptr;
    auto root = nodes_.find(app->second->rootID);
    if (root == nodes_.end()) return nullptr;
    auto focus = root->second->attributes.find("AXFocusedUIElement");
    if (focus == root->second->attributes.end()) return nullptr;
    const JSONValue* id = focus->second.find("element");
    if (!id || !id->stringValue()) return nullptr;
    auto it = nodes_.find(*id->stringValue());
    return it == nodes_.end() ? nullptr : running(it->second);
}

CopyResult ScriptedDesktop::systemWideValueLocked(std::string_view attribute) {
    if (attribute != "AXFocusedUIElement") return {Status::attributeUnsupported, std::nullopt};
    auto node = focusedNodeLocked();
    if (!node) return {Status::noValue, std::nullopt};
    return {Status::success, RawValue{RawValue::Element{std::make_shared<NodeReference>(node->id)}}};
}

Status ScriptedDesktop::writeStringLocked(Node& node, std::string_view attribute, std::string_view text) {
    std::string how = "take";
    if (auto it = node.writes.find(attribute); it != node.writes.end()) {
        if (auto code = it->second.int64Value()) return static_cast<Status>(*code);
        how = *it->second.stringValue();
    }
    if (how == "ignore") return Status::success;
    const std::string current = textOf(node.attributes, "AXValue").value_or("");
    std::u16string value = Text::toUTF16(current);
    if (attribute == "AXValue") {
        value = Text::toUTF16(text);
        if (auto selection = rangeOf(node.attributes); selection && !fits(*selection, value.size()))
            setRange(node.attributes, TextRangeValue{static_cast<int64_t>(value.size()), 0});
    } else if (attribute == "AXSelectedText") {
        TextRangeValue at = rangeOf(node.attributes).value_or(TextRangeValue{static_cast<int64_t>(value.size()), 0});
        if (!fits(at, value.size())) return Status::illegalArgument;
        if (how == "insert") at = TextRangeValue{at.location + at.length, 0};
        const std::u16string inserted = Text::toUTF16(text);
        value.replace(static_cast<std::size_t>(at.location), static_cast<std::size_t>(at.length), inserted);
        setRange(node.attributes, TextRangeValue{at.location + static_cast<int64_t>(inserted.size()), 0});
    } else {
        node.attributes[std::string(attribute)] = JSONValue::object({{"string", std::string(text)}});
        return Status::success;
    }
    node.undoValues.push_back(current);
    node.attributes["AXValue"] = JSONValue::object({{"string", Text::toUTF8(value)}});
    node.hiddenReads = 0;
    return Status::success;
}

ProcessResult ScriptedDesktop::processID(const ElementHandle& element) {
    std::lock_guard lock(mutex_);
    auto* ref = dynamic_cast<const NodeReference*>(element.get());
    if (!ref) return {Status::invalidElement, 0};
    auto it = nodes_.find(ref->id);
    if (it == nodes_.end()) return {Status::invalidElement, 0};
    return {Status::success, it->second->processID};
}

std::optional<RunningApplication> ScriptedDesktop::runningApplication(int32_t processID) {
    std::lock_guard lock(mutex_);
    auto it = apps_.find(processID);
    if (it == apps_.end()) return std::nullopt;
    return it->second->running;
}

Status ScriptedDesktop::setStringValue(const ElementHandle& element, std::string_view attribute, std::string_view text) {
    std::lock_guard lock(mutex_);
    ++counters_.sets;
    auto node = nodeFor(element, attribute);
    if (!node) return Status::cannotComplete;
    if (!node->settable.count(attribute)) return Status::attributeUnsupported;
    return writeStringLocked(*node, attribute, text);
}

Status ScriptedDesktop::setRangeValue(const ElementHandle& element, std::string_view attribute, TextRangeValue range) {
    std::lock_guard lock(mutex_);
    ++counters_.sets;
    auto node = nodeFor(element, attribute);
    if (!node) return Status::cannotComplete;
    if (!node->settable.count(attribute)) return Status::attributeUnsupported;
    if (auto it = node->writes.find(attribute); it != node->writes.end()) {
        if (auto code = it->second.int64Value()) return static_cast<Status>(*code);
        if (*it->second.stringValue() == "ignore") return Status::success;
    }
    if (!fits(range, Text::utf16Length(textOf(node->attributes, "AXValue").value_or("")))) return Status::illegalArgument;
    setRange(node->attributes, range);
    return Status::success;
}

bool ScriptedDesktop::requestActivation(int32_t processID) {
    {
        std::lock_guard lock(mutex_);
        auto it = apps_.find(processID);
        if (it == apps_.end() || it->second->activation == "refuse") return false;
        if (it->second->activation == "fake") return true;
        systemFocus_.reset();
    }
    activate(processID);
    return true;
}

Status ScriptedDesktop::postChord(const KeyChord& chord) {
    std::lock_guard lock(mutex_);
    ChordRecord record{chord, std::nullopt, std::nullopt, "nothing"};
    auto node = focusedNodeLocked();
    if (node) {
        record.processID = node->processID;
        record.nodeID = node->id;
        const auto& app = *apps_.at(node->processID);
        const std::string current = textOf(node->attributes, "AXValue").value_or("");
        std::u16string value = Text::toUTF16(current);
        const auto selection = rangeOf(node->attributes);
        if (chord.key == "v" && pasteboard_ && app.paste != "never" && selection && fits(*selection, value.size())) {
            if (auto text = pasteboard_->data(0, PasteboardType::plainText)) {
                std::string pasted = *text;
                if (app.paste == "upper")
                    for (auto& c : pasted) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
                const std::u16string inserted = Text::toUTF16(pasted);
                value.replace(static_cast<std::size_t>(selection->location), static_cast<std::size_t>(selection->length),
                              inserted);
                setRange(node->attributes, TextRangeValue{selection->location + static_cast<int64_t>(inserted.size()), 0});
                node->undoValues.push_back(current);
                node->attributes["AXValue"] = JSONValue::object({{"string", Text::toUTF8(value)}});
                node->hiddenReads = app.pasteShowsAfter;
                node->shownValue = current;
                record.effect = "pasted";
            }
        } else if (chord.key == "a" && selection) {
            setRange(node->attributes, TextRangeValue{0, static_cast<int64_t>(value.size())});
            record.effect = "selectedAll";
        } else if (chord.key == "z") {
            if (app.terminal) {
                record.effect = "interrupted";
            } else if (!node->undoValues.empty()) {
                node->attributes["AXValue"] = JSONValue::object({{"string", node->undoValues.back()}});
                node->undoValues.pop_back();
                record.effect = "undone";
            }
        }
    }
    chords_.push_back(std::move(record));
    return Status::success;
}

std::vector<ScriptedDesktop::ChordRecord> ScriptedDesktop::chords() const {
    std::lock_guard lock(mutex_);
    return chords_;
}

void ScriptedDesktop::attachPasteboard(Pasteboard* pasteboard) {
    std::lock_guard lock(mutex_);
    pasteboard_ = pasteboard;
}

void ScriptedDesktop::setSystemFocus(std::optional<std::string> nodeID) {
    std::lock_guard lock(mutex_);
    systemFocus_ = std::move(nodeID);
}

std::optional<std::string> ScriptedDesktop::stringValue(const std::string& nodeID) const {
    std::lock_guard lock(mutex_);
    auto it = nodes_.find(nodeID);
    if (it == nodes_.end()) return std::nullopt;
    return textOf(it->second->attributes, "AXValue");
}

std::optional<TextRangeValue> ScriptedDesktop::selection(const std::string& nodeID) const {
    std::lock_guard lock(mutex_);
    auto it = nodes_.find(nodeID);
    if (it == nodes_.end()) return std::nullopt;
    return rangeOf(it->second->attributes);
}

}  // namespace daxel::desktop
