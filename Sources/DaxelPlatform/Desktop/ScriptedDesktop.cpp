#include "DaxelPlatform/Desktop/ScriptedDesktop.hpp"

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

constexpr std::array<std::string_view, 6> rawKinds = {"string", "attributed", "url", "bool", "number", "element"};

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
};

struct ScriptedDesktop::App {
    RunningApplication running;
    std::string rootID;
    bool observable = true;
    std::optional<std::set<std::string, std::less<>>> notifications;  // none: every name accepted
    std::set<std::string, std::less<>> alreadyRegistered;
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
    app->observable = boolField(entry, "observable", true);
    if (entry.find("notifications")) {
        auto names = stringList(entry, "notifications");
        app->notifications.emplace(names.begin(), names.end());
    }
    for (auto& n : stringList(entry, "alreadyRegistered")) app->alreadyRegistered.insert(n);
    const JSONValue* tree = entry.find("tree");
    JSONValue root = tree ? *tree : JSONValue::object({{"role", "AXApplication"}});
    if (!root.find("id")) (*root.mutableObject())["id"] = JSONValue("app:" + std::to_string(app->running.processID));
    app->rootID = stringField(root, "id");
    addNode(root, app->running.processID);
    std::lock_guard lock(mutex_);
    apps_[app->running.processID] = app;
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
    for (auto& r : stringList(entry, "refuse")) node->refused.insert(r);
    for (auto& r : stringList(entry, "settable")) node->settable.insert(r);
    node->refuseAll = boolField(entry, "refuseAll", false);
    node->cost = numberField(entry, "cost", 0);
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
    const auto& [kind, value] = *entry.objectValue()->begin();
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
    std::lock_guard lock(mutex_);
    auto it = nodes_.find(nodeID);
    if (it == nodes_.end()) throw fixtureError("no node \"" + nodeID + "\"");
    it->second->attributes[attribute] = value;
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
    if (!node) return {Status::cannotComplete, std::nullopt};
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

}  // namespace daxel::desktop
