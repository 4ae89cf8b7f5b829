#include "DaxelPlatform/Desktop/Linux/AtspiAccessibility.hpp"
#include "DaxelPlatform/Desktop/Linux/AtspiConnectionSetup.hpp"

#include "DaxelCore/Support/Text.hpp"

#include "DaxelPlatform/Desktop/Linux/GLibLoopThread.hpp"
#include "DaxelPlatform/Desktop/Linux/ProcessState.hpp"
#include "DaxelPlatform/Desktop/Linux/RoleTable.hpp"

#include <atspi/atspi.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

namespace daxel::desktop::linux_desktop {

namespace {

constexpr int defaultTimeoutMs = 400;

enum class Kind { systemWide, application, object };

/// Frees a GLib-allocated value (or drops a GObject reference) at the end of a scope.
template <class T, void (*Free)(T*)>
struct Owned {
    T* p = nullptr;
    explicit Owned(T* value) : p(value) {}
    ~Owned() {
        if (p) Free(p);
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    T* get() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};
void freeChars(gchar* s) { g_free(s); }
template <class T>
void unrefObject(T* o) {
    g_object_unref(o);
}
using OwnedString = Owned<gchar, freeChars>;
template <class T>
using OwnedObject = Owned<T, unrefObject<T>>;

bool isWindowRole(AtspiRole role) {
    return role == ATSPI_ROLE_FRAME || role == ATSPI_ROLE_WINDOW || role == ATSPI_ROLE_DIALOG;
}

/// The status a failed request answers.
Status statusOf(GError* error) {
    if (!error) return Status::failure;
    const char* message = error->message ? error->message : "";
    if (std::strstr(message, "NoReply") || std::strstr(message, "Timeout") || std::strstr(message, "timed out") ||
        std::strstr(message, "timeout"))
        return Status::cannotComplete;
    // The accessibility bus itself went away.
    if (std::strstr(message, "Disconnected") || std::strstr(message, "connection is closed") ||
        std::strstr(message, "org.a11y.Bus"))
        return Status::apiDisabled;
    if (std::strstr(message, "UnknownObject") || std::strstr(message, "UnknownMethod") ||
        std::strstr(message, "ServiceUnknown") || std::strstr(message, "defunct"))
        return Status::invalidElement;
    return Status::failure;
}

std::string busName(AtspiAccessible* object) {
    auto* base = reinterpret_cast<AtspiObject*>(object);
    return base && base->app && base->app->bus_name ? base->app->bus_name : "";
}

std::string objectPath(AtspiAccessible* object) {
    auto* base = reinterpret_cast<AtspiObject*>(object);
    return base && base->path ? base->path : "";
}

/// UTF-16 units of the text's first `codePoints` code points.
int64_t utf16Units(std::string_view text, int64_t codePoints) {
    int64_t units = 0;
    size_t at = 0;
    for (int64_t n = 0; n < codePoints && at < text.size(); ++n) {
        const unsigned char lead = static_cast<unsigned char>(text[at]);
        units += lead >= 0xF0 ? 2 : 1;
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    }
    return units;
}

/// The code point offset that `units` UTF-16 units reach (a unit inside a pair counts its
/// whole code point).
int64_t codePointsOfUnits(std::string_view text, int64_t units) {
    int64_t codePoints = 0, counted = 0;
    size_t at = 0;
    while (counted < units && at < text.size()) {
        const unsigned char lead = static_cast<unsigned char>(text[at]);
        counted += lead >= 0xF0 ? 2 : 1;
        ++codePoints;
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    }
    return codePoints;
}

const std::set<std::string, std::less<>>& applicationNotifications() {
    static const std::set<std::string, std::less<>> names = {
        "AXFocusedUIElementChanged", "AXFocusedWindowChanged", "AXMainWindowChanged", "AXTitleChanged",
        "AXValueChanged", "AXWindowCreated", "AXLoadComplete", "AXWindowMiniaturized", "AXWindowMoved",
        "AXWindowResized", "AXElementChanged",
    };
    return names;
}

const std::set<std::string, std::less<>>& elementNotifications() {
    static const std::set<std::string, std::less<>> names = {
        "AXValueChanged", "AXSelectedTextChanged", "AXMoved", "AXResized", "AXUIElementDestroyed",
    };
    return names;
}

/// The event types listened to while some observer is attached (focus is always listened to).
constexpr const char* observedEventTypes[] = {
    "window:activate",          "window:create",       "window:minimize",          "document:load-complete",
    "object:property-change:accessible-name",          "object:text-changed",      "object:children-changed",
    "object:property-change:accessible-value",         "object:text-caret-moved",  "object:text-selection-changed",
    "object:bounds-changed",    "object:state-changed:defunct",
    "object:property-change:accessible-description",   "object:property-change:accessible-role",
    "object:state-changed:editable",                   "object:state-changed:multi-line",
};

/// Whether an event can change what reading its source gives: its text, name, description, role,
/// the states its role is told by, or its children; or the source went away.
bool changesReading(std::string_view type, const AtspiEvent& event) {
    const auto starts = [&](std::string_view prefix) { return type.rfind(prefix, 0) == 0; };
    if (starts("object:state-changed:defunct")) return event.detail1 == 1;
    return starts("object:text-changed") || starts("object:children-changed") ||
           starts("object:property-change:accessible-name") || starts("object:property-change:accessible-value") ||
           starts("object:property-change:accessible-description") ||
           starts("object:property-change:accessible-role") || starts("object:state-changed:editable") ||
           starts("object:state-changed:multi-line");
}

}  // namespace

// MARK: References

class AtspiReference final : public ElementReference {
public:
    AtspiReference(std::weak_ptr<AtspiAccessibility::State> owner, AtspiAccessible* adopted, Kind kind,
                   int32_t processID, int timeoutMs)
        : owner_(std::move(owner)), object(adopted), kind(kind), processID(processID), timeoutMs(timeoutMs),
          // Objects are only wrapped on the accessibility thread, where their names may be read.
          identity_(kind == Kind::object && adopted ? busName(adopted) + "\x1F" + objectPath(adopted) : std::string()) {}
    ~AtspiReference() override;

    bool isEqual(const ElementReference& other) const override {
        auto* o = dynamic_cast<const AtspiReference*>(&other);
        if (!o || o->kind != kind) return false;
        if (kind == Kind::systemWide) return true;
        if (!object || !o->object) return !object && !o->object && processID == o->processID;
        return object == o->object || (busName(object) == busName(o->object) && objectPath(object) == objectPath(o->object));
    }
    std::string identity() const override { return identity_; }

    std::weak_ptr<AtspiAccessibility::State> owner_;
    AtspiAccessible* const object;  ///< one reference held; released on the accessibility thread
    const Kind kind;
    const int32_t processID;
    mutable std::atomic<int> timeoutMs;

private:
    const std::string identity_;  ///< bus name and object path of an object; empty otherwise
};

/// What the accessibility thread owns.
struct AtspiAccessibility::State : std::enable_shared_from_this<AtspiAccessibility::State> {
    std::unique_ptr<GLibLoopThread> thread;
    std::atomic<int> defaultTimeoutMs{linux_desktop::defaultTimeoutMs};
    std::atomic<int> originX{0}, originY{0};
    /// False when libatspi found no accessibility bus (no session bus to ask for it): none of
    /// its calls may run then, they would end the process.
    std::atomic<bool> busAvailable{true};

    // Touched on the accessibility thread only.
    std::map<std::string, int32_t> pidByBus;
    std::map<std::string, AtspiAccessible*> lastFocusByBus;  // one reference held each
    AtspiEventListener* focusListener = nullptr;
    AtspiEventListener* listener = nullptr;
    int attachedObservers = 0;

    mutable std::mutex mutex;
    std::vector<TextRequest> textRequests;  // guarded by mutex
    std::vector<std::weak_ptr<class AtspiObserver>> observers;  // guarded by mutex

    ElementHandle wrap(AtspiAccessible* adopted, Kind kind, int32_t pid, int timeoutMs) {
        if (!busAvailable) return nullptr;
        return std::make_shared<AtspiReference>(weak_from_this(), adopted, kind, pid, timeoutMs);
    }

    void noteText(AtspiRole role, const char* call) {
        std::lock_guard lock(mutex);
        textRequests.push_back({static_cast<int>(role), call});
    }

    int32_t pidOf(AtspiAccessible* object) {
        const std::string bus = busName(object);
        if (auto found = pidByBus.find(bus); found != pidByBus.end()) return found->second;
        GError* error = nullptr;
        const guint pid = atspi_accessible_get_process_id(object, &error);
        if (error) {
            g_error_free(error);
            return 0;
        }
        pidByBus[bus] = static_cast<int32_t>(pid);
        return static_cast<int32_t>(pid);
    }

    void onEvent(AtspiEvent* event);
    void deliver(int32_t pid, AtspiAccessible* source, const char* appName, const char* secondAppName,
                 const char* elementName);
    void attachObserver();
    void detachObserver();
};

AtspiReference::~AtspiReference() {
    if (!object) return;
    AtspiAccessible* held = object;
    if (auto owner = owner_.lock(); owner && owner->thread && !owner->thread->isCurrent())
        owner->thread->post([held] { g_object_unref(held); });
    else
        g_object_unref(held);
}

namespace {

const AtspiReference* referenceOf(const ElementHandle& handle) {
    return dynamic_cast<const AtspiReference*>(handle.get());
}

}  // namespace

// MARK: Observers

class AtspiObserver final : public AccessibilityObserver, public std::enable_shared_from_this<AtspiObserver> {
public:
    AtspiObserver(std::weak_ptr<AtspiAccessibility::State> owner, int32_t pid, AccessibilityCallback callback)
        : processID(pid), owner_(std::move(owner)), callback_(std::move(callback)) {}
    ~AtspiObserver() override { detach(); }

    Status addNotification(const ElementHandle& element, std::string_view name) override {
        auto* reference = referenceOf(element);
        if (!reference || reference->kind == Kind::systemWide) return Status::illegalArgument;
        std::lock_guard lock(mutex_);
        if (reference->kind == Kind::application) {
            if (!applicationNotifications().count(name)) return Status::notificationUnsupported;
            return appNames_.emplace(name).second ? Status::success : Status::notificationAlreadyRegistered;
        }
        if (!elementNotifications().count(name)) return Status::notificationUnsupported;
        for (auto& [watched, names] : watched_)
            if (sameElement(watched, element))
                return names.emplace(name).second ? Status::success : Status::notificationAlreadyRegistered;
        watched_.push_back({element, {std::string(name)}});
        return Status::success;
    }

    Status removeNotification(const ElementHandle& element, std::string_view name) override {
        auto* reference = referenceOf(element);
        if (!reference) return Status::illegalArgument;
        std::lock_guard lock(mutex_);
        if (reference->kind == Kind::application) {
            auto found = appNames_.find(name);
            if (found == appNames_.end()) return Status::failure;
            appNames_.erase(found);
            return Status::success;
        }
        for (auto it = watched_.begin(); it != watched_.end(); ++it) {
            if (!sameElement(it->first, element)) continue;
            auto found = it->second.find(name);
            if (found == it->second.end()) return Status::failure;
            it->second.erase(found);
            if (it->second.empty()) watched_.erase(it);
            return Status::success;
        }
        return Status::failure;
    }

    void attach() override {
        if (attached_.exchange(true)) return;
        if (auto owner = owner_.lock()) {
            {
                std::lock_guard lock(owner->mutex);
                owner->observers.push_back(weak_from_this());
            }
            owner->thread->post([owner] { owner->attachObserver(); });
        }
    }

    void detach() override {
        if (!attached_.exchange(false)) return;
        if (auto owner = owner_.lock()) {
            {
                std::lock_guard lock(owner->mutex);
                std::erase_if(owner->observers, [this](const std::weak_ptr<AtspiObserver>& o) {
                    auto locked = o.lock();
                    return !locked || locked.get() == this;
                });
            }
            owner->thread->post([owner] { owner->detachObserver(); });
        }
    }

    /// Delivers one event of this observer's process: `appName` when registered on the
    /// application, `elementName` when registered on the element that sent it.
    void deliver(const ElementHandle& source, const char* appName, const char* elementName) {
        bool toApp = false, toElement = false;
        {
            std::lock_guard lock(mutex_);
            if (!attached_) return;
            toApp = appName && appNames_.count(std::string_view(appName));
            if (elementName)
                for (auto& [watched, names] : watched_)
                    if (names.count(std::string_view(elementName)) && sameElement(watched, source)) toElement = true;
        }
        if (toApp) callback_(appName, source);
        if (toElement) callback_(elementName, source);
    }

    const int32_t processID;

private:
    std::weak_ptr<AtspiAccessibility::State> owner_;
    AccessibilityCallback callback_;
    std::atomic<bool> attached_{false};
    std::mutex mutex_;
    std::set<std::string, std::less<>> appNames_;
    std::vector<std::pair<ElementHandle, std::set<std::string, std::less<>>>> watched_;
};

void AtspiAccessibility::State::attachObserver() {
    if (!busAvailable) return;
    if (attachedObservers++ > 0 || !listener) return;
    for (const char* type : observedEventTypes) atspi_event_listener_register(listener, type, nullptr);
}

void AtspiAccessibility::State::detachObserver() {
    if (attachedObservers == 0 || --attachedObservers > 0 || !listener) return;
    for (const char* type : observedEventTypes) atspi_event_listener_deregister(listener, type, nullptr);
}

void AtspiAccessibility::State::onEvent(AtspiEvent* event) {
    if (!event || !event->source || !event->type) return;
    const std::string_view type = event->type;
    AtspiAccessible* source = event->source;
    const int32_t pid = pidOf(source);
    if (pid <= 0) return;

    if (changesReading(type, *event)) deliver(pid, source, "AXElementChanged", nullptr, nullptr);

    // Which notifications the event stands for, on the application and on a watched element.
    const char* appNames[2] = {nullptr, nullptr};
    const char* elementName = nullptr;
    if (type.rfind("object:state-changed:focused", 0) == 0) {
        if (event->detail1 != 1) return;
        auto& last = lastFocusByBus[busName(source)];
        if (last) g_object_unref(last);
        last = static_cast<AtspiAccessible*>(g_object_ref(source));
        appNames[0] = "AXFocusedUIElementChanged";
    } else if (type == "window:activate") {
        appNames[0] = "AXFocusedWindowChanged";
        appNames[1] = "AXMainWindowChanged";
    } else if (type == "object:property-change:accessible-name") {
        if (!isWindowRole(atspi_accessible_get_role(source, nullptr))) return;
        appNames[0] = "AXTitleChanged";
    } else if (type.rfind("object:text-changed", 0) == 0 || type.rfind("object:children-changed", 0) == 0 ||
               type == "object:property-change:accessible-value") {
        appNames[0] = "AXValueChanged";
        elementName = "AXValueChanged";
    } else if (type == "window:create") {
        appNames[0] = "AXWindowCreated";
    } else if (type == "document:load-complete") {
        appNames[0] = "AXLoadComplete";
    } else if (type == "window:minimize") {
        appNames[0] = "AXWindowMiniaturized";
    } else if (type == "object:text-caret-moved" || type == "object:text-selection-changed") {
        elementName = "AXSelectedTextChanged";
    } else if (type == "object:bounds-changed") {
        elementName = "AXMoved";
    } else if (type.rfind("object:state-changed:defunct", 0) == 0) {
        if (event->detail1 != 1) return;
        elementName = "AXUIElementDestroyed";
    } else {
        return;
    }

    deliver(pid, source, appNames[0], appNames[1], elementName);
}

void AtspiAccessibility::State::deliver(int32_t pid, AtspiAccessible* source, const char* appName,
                                        const char* secondAppName, const char* elementName) {
    std::vector<std::shared_ptr<AtspiObserver>> targets;
    {
        std::lock_guard lock(mutex);
        for (auto& weak : observers)
            if (auto observer = weak.lock(); observer && observer->processID == pid) targets.push_back(observer);
    }
    if (targets.empty()) return;
    const ElementHandle handle =
        source ? wrap(static_cast<AtspiAccessible*>(g_object_ref(source)), Kind::object, pid, defaultTimeoutMs.load())
               : wrap(nullptr, Kind::application, pid, defaultTimeoutMs.load());
    for (auto& observer : targets) {
        observer->deliver(handle, appName, elementName);
        if (secondAppName) observer->deliver(handle, secondAppName, nullptr);
        if (elementName && std::strcmp(elementName, "AXMoved") == 0) observer->deliver(handle, nullptr, "AXResized");
    }
}

// MARK: Reading

namespace {

using State = AtspiAccessibility::State;

struct Reader {
    State& state;
    const AtspiReference& reference;

    void applyTimeout() const { atspi_set_timeout(reference.timeoutMs.load(), reference.timeoutMs.load()); }

    ElementHandle wrapObject(AtspiAccessible* adopted) const {
        if (!adopted) return nullptr;
        return state.wrap(adopted, Kind::object, reference.processID, state.defaultTimeoutMs.load());
    }

    static CopyResult value(RawValue::Value v) { return {Status::success, RawValue{std::move(v)}}; }
    static CopyResult string(std::optional<std::string> s) {
        if (!s) return {Status::noValue, std::nullopt};
        return value(RawValue::String{std::move(*s)});
    }

    std::optional<std::string> objectAttribute(AtspiAccessible* o, const char* key) const {
        GError* error = nullptr;
        GHashTable* table = atspi_accessible_get_attributes(o, &error);
        if (error) g_error_free(error);
        if (!table) return std::nullopt;
        std::optional<std::string> out;
        if (auto* found = static_cast<const char*>(g_hash_table_lookup(table, key))) out = std::string(found);
        g_hash_table_unref(table);
        return out;
    }

    std::optional<std::string> name(AtspiAccessible* o) const {
        OwnedString n(atspi_accessible_get_name(o, nullptr));
        if (!n || !*n.get()) return std::nullopt;
        return std::string(n.get());
    }

    bool hasState(AtspiAccessible* o, AtspiStateType s) const {
        OwnedObject<AtspiStateSet> states(atspi_accessible_get_state_set(o));
        return states && atspi_state_set_contains(states.get(), s);
    }

    /// The text contents, each embedded object replaced by that child's own text.
    std::optional<std::string> textContents(AtspiAccessible* o, AtspiRole role) const {
        OwnedObject<AtspiText> text(atspi_accessible_get_text_iface(o));
        if (!text) return std::nullopt;
        state.noteText(role, "GetText");
        GError* error = nullptr;
        OwnedString contents(atspi_text_get_text(text.get(), 0, -1, &error));
        if (error) {
            g_error_free(error);
            return std::nullopt;
        }
        if (!contents) return std::nullopt;
        std::string raw = contents.get();
        static constexpr std::string_view embedded = "\xEF\xBF\xBC";  // U+FFFC
        if (raw.find(embedded) == std::string::npos) return raw;
        std::string out;
        int childIndex = 0;
        size_t start = 0;
        for (size_t at; (at = raw.find(embedded, start)) != std::string::npos; start = at + embedded.size()) {
            out.append(raw, start, at - start);
            OwnedObject<AtspiAccessible> child(atspi_accessible_get_child_at_index(o, childIndex++, nullptr));
            if (child) {
                const AtspiRole childRole = atspi_accessible_get_role(child.get(), nullptr);
                if (!isPasswordRole(childRole)) {
                    if (auto t = textContents(child.get(), childRole)) out += *t;
                    else if (auto n = name(child.get())) out += *n;
                }
            }
        }
        out.append(raw, start, std::string::npos);
        return out;
    }

    MappedRole mapped(AtspiAccessible* o) const {
        RoleFacts facts;
        const AtspiRole role = atspi_accessible_get_role(o, nullptr);
        facts.atspiRole = role;
        OwnedString roleName(atspi_role_get_name(role));
        facts.roleName = roleName ? roleName.get() : "";
        const RoleNeeds needs = roleNeeds(role);
        if (needs.states) {
            OwnedObject<AtspiStateSet> states(atspi_accessible_get_state_set(o));
            if (states) {
                facts.multiLine = atspi_state_set_contains(states.get(), ATSPI_STATE_MULTI_LINE);
                facts.editable = atspi_state_set_contains(states.get(), ATSPI_STATE_EDITABLE);
            }
            facts.inputType = objectAttribute(o, "text-input-type");
        }
        if (needs.leafFacts) {
            facts.isLeaf = atspi_accessible_get_child_count(o, nullptr) <= 0;
            if (facts.isLeaf) {
                facts.hasTextOrName = name(o).has_value();
                if (!facts.hasTextOrName) {
                    OwnedObject<AtspiText> text(atspi_accessible_get_text_iface(o));
                    if (text) {
                        state.noteText(role, "GetCharacterCount");
                        facts.hasTextOrName = atspi_text_get_character_count(text.get(), nullptr) > 0;
                    }
                }
            }
        }
        auto out = mapRole(facts);
        return out;
    }

    /// The application's active frame, else its first showing one.
    AtspiAccessible* focusedWindow(AtspiAccessible* app) const {
        const int count = atspi_accessible_get_child_count(app, nullptr);
        AtspiAccessible* firstShowing = nullptr;
        for (int i = 0; i < count; ++i) {
            AtspiAccessible* child = atspi_accessible_get_child_at_index(app, i, nullptr);
            if (!child) continue;
            OwnedObject<AtspiStateSet> states(atspi_accessible_get_state_set(child));
            if (states && atspi_state_set_contains(states.get(), ATSPI_STATE_ACTIVE)) {
                if (firstShowing) g_object_unref(firstShowing);
                return child;
            }
            if (!firstShowing && states && atspi_state_set_contains(states.get(), ATSPI_STATE_SHOWING)) {
                firstShowing = child;
                continue;
            }
            g_object_unref(child);
        }
        return firstShowing;
    }

    /// Matches of a state under an element through the collection interface.
    std::vector<AtspiAccessible*> matches(AtspiAccessible* o, AtspiStateType wanted, bool traverse, int count) const {
        std::vector<AtspiAccessible*> out;
        OwnedObject<AtspiCollection> collection(atspi_accessible_get_collection_iface(o));
        if (!collection) return out;
        OwnedObject<AtspiStateSet> states(atspi_state_set_new(nullptr));
        atspi_state_set_add(states.get(), wanted);
        OwnedObject<AtspiMatchRule> rule(atspi_match_rule_new(states.get(), ATSPI_Collection_MATCH_ALL, nullptr,
                                                              ATSPI_Collection_MATCH_ALL, nullptr,
                                                              ATSPI_Collection_MATCH_ALL, nullptr,
                                                              ATSPI_Collection_MATCH_ALL, FALSE));
        GError* error = nullptr;
        GArray* found = atspi_collection_get_matches(collection.get(), rule.get(), ATSPI_Collection_SORT_ORDER_CANONICAL,
                                                     count, traverse, &error);
        if (error) g_error_free(error);
        if (!found) return out;
        for (guint i = 0; i < found->len; ++i) out.push_back(g_array_index(found, AtspiAccessible*, i));
        g_array_free(found, TRUE);
        return out;
    }

    AtspiAccessible* focusedElement(AtspiAccessible* app) const {
        if (auto last = state.lastFocusByBus.find(busName(app)); last != state.lastFocusByBus.end() && last->second &&
                                                                  hasState(last->second, ATSPI_STATE_FOCUSED))
            return static_cast<AtspiAccessible*>(g_object_ref(last->second));
        OwnedObject<AtspiAccessible> window(focusedWindow(app));
        if (!window) return nullptr;
        auto found = matches(window.get(), ATSPI_STATE_FOCUSED, true, 1);
        AtspiAccessible* first = found.empty() ? nullptr : found.front();
        for (size_t i = 1; i < found.size(); ++i) g_object_unref(found[i]);
        return first;
    }

    std::optional<std::string> webAddress(AtspiAccessible* o) const {
        OwnedObject<AtspiDocument> document(atspi_accessible_get_document_iface(o));
        if (!document) return std::nullopt;
        for (const char* key : {"DocURL", "URI"}) {
            OwnedString v(atspi_document_get_document_attribute_value(document.get(), const_cast<gchar*>(key), nullptr));
            if (v && *v.get()) return std::string(v.get());
        }
        return std::nullopt;
    }

    AtspiAccessible* labelledBy(AtspiAccessible* o) const {
        GArray* relations = atspi_accessible_get_relation_set(o, nullptr);
        if (!relations) return nullptr;
        AtspiAccessible* target = nullptr;
        for (guint i = 0; i < relations->len && !target; ++i) {
            AtspiRelation* relation = g_array_index(relations, AtspiRelation*, i);
            if (atspi_relation_get_relation_type(relation) == ATSPI_RELATION_LABELLED_BY &&
                atspi_relation_get_n_targets(relation) > 0)
                target = atspi_relation_get_target(relation, 0);
        }
        for (guint i = 0; i < relations->len; ++i) g_object_unref(g_array_index(relations, AtspiRelation*, i));
        g_array_free(relations, TRUE);
        return target;
    }

    /// The element's screen extents with the primary monitor's corner at (0, 0).
    std::optional<RawValue::Rect> extents(AtspiAccessible* o) const {
        OwnedObject<AtspiComponent> component(atspi_accessible_get_component_iface(o));
        if (!component) return std::nullopt;
        AtspiRect* rect = atspi_component_get_extents(component.get(), ATSPI_COORD_TYPE_SCREEN, nullptr);
        if (!rect) return std::nullopt;
        RawValue::Rect out{double(rect->x - state.originX.load()), double(rect->y - state.originY.load()),
                           double(rect->width), double(rect->height)};
        g_free(rect);
        if (out.width < 0 || out.height < 0) return std::nullopt;
        return out;
    }

    /// The selection (else the caret) in UTF-16 units of the text.
    std::optional<RawValue::Range> selectedRange(AtspiAccessible* o, AtspiRole role) const {
        OwnedObject<AtspiText> text(atspi_accessible_get_text_iface(o));
        if (!text) return std::nullopt;
        state.noteText(role, "GetText");
        OwnedString contents(atspi_text_get_text(text.get(), 0, -1, nullptr));
        if (!contents) return std::nullopt;
        const std::string_view all = contents.get();
        int start = -1, end = -1;
        state.noteText(role, "GetSelection");
        if (AtspiRange* selection = atspi_text_get_selection(text.get(), 0, nullptr)) {
            start = selection->start_offset;
            end = selection->end_offset;
            g_free(selection);
        }
        if (start < 0 || end <= start) {
            state.noteText(role, "GetCaretOffset");
            start = end = atspi_text_get_caret_offset(text.get(), nullptr);
        }
        if (start < 0) return std::nullopt;
        const int64_t location = utf16Units(all, start);
        return RawValue::Range{location, utf16Units(all, end) - location};
    }

    CopyResult boundsForRange(const RawValue::Range& range) const {
        AtspiAccessible* o = reference.object;
        const AtspiRole role = atspi_accessible_get_role(o, nullptr);
        if (isPasswordRole(role) || range.location < 0 || range.length < 0) return {Status::noValue, std::nullopt};
        OwnedObject<AtspiText> text(atspi_accessible_get_text_iface(o));
        if (!text) return {Status::attributeUnsupported, std::nullopt};
        state.noteText(role, "GetText");
        OwnedString contents(atspi_text_get_text(text.get(), 0, -1, nullptr));
        if (!contents) return {Status::noValue, std::nullopt};
        const std::string_view all = contents.get();
        const int64_t start = codePointsOfUnits(all, range.location);
        const int64_t end = codePointsOfUnits(all, range.location + range.length);
        state.noteText(role, "GetRangeExtents");
        AtspiRect* rect = atspi_text_get_range_extents(text.get(), static_cast<gint>(start), static_cast<gint>(end),
                                                       ATSPI_COORD_TYPE_SCREEN, nullptr);
        if (!rect) return {Status::noValue, std::nullopt};
        RawValue::Rect out{double(rect->x - state.originX.load()), double(rect->y - state.originY.load()),
                           double(rect->width), double(rect->height)};
        g_free(rect);
        return value(out);
    }

    /// Text the user may change: the editable text interface and the EDITABLE state; never a
    /// terminal's screen or a password.
    bool editable(AtspiAccessible* o) const {
        const AtspiRole role = atspi_accessible_get_role(o, nullptr);
        if (role == ATSPI_ROLE_TERMINAL || isPasswordRole(role)) return false;
        OwnedObject<AtspiEditableText> iface(atspi_accessible_get_editable_text_iface(o));
        return iface && hasState(o, ATSPI_STATE_EDITABLE);
    }

    SettableResult settable(std::string_view attribute) const {
        if (reference.kind != Kind::object) return {Status::success, false};
        AtspiAccessible* o = reference.object;
        if (attribute == "AXValue") return {Status::success, editable(o)};
        if (attribute == "AXFocused") return {Status::success, hasState(o, ATSPI_STATE_FOCUSABLE)};
        if (attribute == "AXSelectedText" || attribute == "AXSelectedTextRange") return {Status::success, editable(o)};
        return {Status::success, false};
    }

    CopyResult element(AtspiAccessible* adopted) const {
        if (!adopted) return {Status::noValue, std::nullopt};
        return value(RawValue::Element{wrapObject(adopted)});
    }

    CopyResult readApplication(std::string_view attribute) const {
        AtspiAccessible* app = reference.object;
        if (attribute == "AXRole") return string("AXApplication");
        if (attribute == "AXRoleDescription") return string("application");
        if (attribute == "AXTitle") return string(name(app));
        if (attribute == "AXFocusedWindow" || attribute == "AXMainWindow") return element(focusedWindow(app));
        if (attribute == "AXFocusedUIElement") return element(focusedElement(app));
        // There is no per-application switch of the accessibility tree on this desktop.
        if (attribute == "AXManualAccessibility" || attribute == "AXEnhancedUserInterface")
            return value(RawValue::Boolean{false});
        return {Status::attributeUnsupported, std::nullopt};
    }

    CopyResult readObject(std::string_view attribute) const {
        AtspiAccessible* o = reference.object;
        const AtspiRole role = atspi_accessible_get_role(o, nullptr);
        const bool password = isPasswordRole(role);
        if (attribute == "AXRole") return string(mapped(o).role);
        if (attribute == "AXSubrole") return string(mapped(o).subrole);
        if (attribute == "AXRoleDescription") return string(mapped(o).roleDescription);
        if (attribute == "AXTitle") return string(name(o));
        if (attribute == "AXDescription") {
            OwnedString d(atspi_accessible_get_description(o, nullptr));
            return string(d && *d.get() ? std::optional<std::string>(d.get()) : std::nullopt);
        }
        if (attribute == "AXValue") {
            if (password) return {Status::noValue, std::nullopt};
            if (auto t = textContents(o, role)) return string(std::move(t));
            if (atspi_accessible_get_child_count(o, nullptr) <= 0) return string(name(o));
            return {Status::noValue, std::nullopt};
        }
        if (attribute == "AXNumberOfCharacters") {
            // Counted as the accessibility interface counts: UTF-16 units.
            if (password) return {Status::noValue, std::nullopt};
            auto t = textContents(o, role);
            if (!t) return {Status::noValue, std::nullopt};
            return value(RawValue::Number{static_cast<double>(Text::utf16Length(*t))});
        }
        if (attribute == "AXSelectedText") {
            if (password) return {Status::noValue, std::nullopt};
            OwnedObject<AtspiText> text(atspi_accessible_get_text_iface(o));
            if (!text) return {Status::attributeUnsupported, std::nullopt};
            state.noteText(role, "GetSelection");
            AtspiRange* range = atspi_text_get_selection(text.get(), 0, nullptr);
            if (!range) return {Status::noValue, std::nullopt};
            const int start = range->start_offset, end = range->end_offset;
            g_free(range);
            if (end <= start) return {Status::noValue, std::nullopt};
            state.noteText(role, "GetText");
            OwnedString selected(atspi_text_get_text(text.get(), start, end, nullptr));
            return string(selected ? std::optional<std::string>(selected.get()) : std::nullopt);
        }
        if (attribute == "AXPlaceholderValue") return string(objectAttribute(o, "placeholder-text"));
        if (attribute == "AXIdentifier" || attribute == "AXDOMIdentifier") {
            if (auto id = objectAttribute(o, "id")) return string(std::move(id));
            if (attribute == "AXDOMIdentifier") return {Status::noValue, std::nullopt};
            OwnedString id(atspi_accessible_get_accessible_id(o, nullptr));
            return string(id && *id.get() ? std::optional<std::string>(id.get()) : std::nullopt);
        }
        if (attribute == "AXURL") {
            if (role != ATSPI_ROLE_DOCUMENT_WEB && role != ATSPI_ROLE_DOCUMENT_FRAME) return {Status::noValue, {}};
            auto address = webAddress(o);
            if (!address) return {Status::noValue, std::nullopt};
            return value(RawValue::URL{std::move(*address)});
        }
        if (attribute == "AXMinimized") {
            if (!isWindowRole(role)) return {Status::attributeUnsupported, std::nullopt};
            return value(RawValue::Boolean{hasState(o, ATSPI_STATE_ICONIFIED)});
        }
        if (attribute == "AXEnabled") return value(RawValue::Boolean{hasState(o, ATSPI_STATE_ENABLED)});
        if (attribute == "AXTitleUIElement") return element(labelledBy(o));
        if (attribute == "AXParent") {
            AtspiAccessible* parent = atspi_accessible_get_parent(o, nullptr);
            if (!parent) return {Status::noValue, std::nullopt};
            if (atspi_accessible_get_role(parent, nullptr) == ATSPI_ROLE_APPLICATION)
                return value(RawValue::Element{
                    state.wrap(parent, Kind::application, reference.processID, state.defaultTimeoutMs.load())});
            return element(parent);
        }
        if (attribute == "AXFrame" || attribute == "AXPosition" || attribute == "AXSize") {
            auto frame = extents(o);
            if (!frame) return {Status::noValue, std::nullopt};
            if (attribute == "AXPosition") return value(RawValue::Point{frame->x, frame->y});
            if (attribute == "AXSize") return value(RawValue::Size{frame->width, frame->height});
            return value(*frame);
        }
        if (attribute == "AXSelectedTextRange") {
            if (password) return {Status::noValue, std::nullopt};
            auto range = selectedRange(o, role);
            if (!range) return {Status::noValue, std::nullopt};
            return value(*range);
        }
        if (attribute == "AXHelp") return {Status::noValue, std::nullopt};
        if (attribute == "AXWindow") {
            AtspiAccessible* at = static_cast<AtspiAccessible*>(g_object_ref(o));
            for (int depth = 0; at && depth < 256; ++depth) {
                if (isWindowRole(atspi_accessible_get_role(at, nullptr))) return element(at);
                AtspiAccessible* parent = atspi_accessible_get_parent(at, nullptr);
                g_object_unref(at);
                at = parent;
            }
            if (at) g_object_unref(at);
            return {Status::noValue, std::nullopt};
        }
        return {Status::attributeUnsupported, std::nullopt};
    }

    CopyResult read(std::string_view attribute) const {
        if (reference.kind == Kind::systemWide) return {Status::attributeUnsupported, std::nullopt};
        if (!reference.object) return {Status::invalidElement, std::nullopt};
        applyTimeout();
        return reference.kind == Kind::application ? readApplication(attribute) : readObject(attribute);
    }

    CopyValuesResult readList(std::string_view attribute, int64_t index, int64_t maxCount) const {
        CopyValuesResult out;
        if (reference.kind == Kind::systemWide) return {Status::attributeUnsupported, {}};
        if (!reference.object) return {Status::invalidElement, {}};
        if (index < 0 || maxCount < 0) return {Status::illegalArgument, {}};
        applyTimeout();
        AtspiAccessible* o = reference.object;
        if (attribute == "AXChildren") {
            GError* error = nullptr;
            const int count = atspi_accessible_get_child_count(o, &error);
            if (error) {
                const Status status = statusOf(error);
                g_error_free(error);
                return {status, {}};
            }
            out.status = Status::success;
            for (int64_t i = index; i < count && static_cast<int64_t>(out.values.size()) < maxCount; ++i) {
                AtspiAccessible* child = atspi_accessible_get_child_at_index(o, static_cast<int>(i), nullptr);
                if (child) out.values.push_back(RawValue{RawValue::Element{wrapObject(child)}});
            }
            return out;
        }
        if (attribute == "AXDOMClassList" && reference.kind == Kind::object) {
            auto classes = objectAttribute(o, "class");
            if (!classes) return {Status::noValue, {}};
            out.status = Status::success;
            int64_t at = 0;
            std::string_view rest = *classes;
            while (!rest.empty()) {
                const size_t begin = rest.find_first_not_of(" \t\n");
                if (begin == std::string_view::npos) break;
                rest.remove_prefix(begin);
                const size_t length = std::min(rest.find_first_of(" \t\n"), rest.size());
                if (at++ >= index && static_cast<int64_t>(out.values.size()) < maxCount)
                    out.values.push_back(RawValue{RawValue::String{std::string(rest.substr(0, length))}});
                rest.remove_prefix(length);
            }
            return out;
        }
        if (attribute == "AXVisibleChildren" && reference.kind == Kind::object) {
            auto found = matches(o, ATSPI_STATE_SHOWING, false, 0);
            out.status = found.empty() ? Status::noValue : Status::success;
            int64_t at = 0;
            for (AtspiAccessible* child : found) {
                if (at++ >= index && static_cast<int64_t>(out.values.size()) < maxCount)
                    out.values.push_back(RawValue{RawValue::Element{wrapObject(child)}});
                else
                    g_object_unref(child);
            }
            return out;
        }
        return {Status::attributeUnsupported, {}};
    }
};

// MARK: Writing

/// Writes to one element; ranges arrive in UTF-16 units and are turned into the code point
/// offsets AT-SPI counts, from the text read in the same call.
struct Writer {
    Reader reader;

    /// A request that timed out because its peer is gone (its direct connection died with the
    /// process) answers for the vanished element.
    Status failed(GError* error) const {
        Status status = statusOf(error);
        if (error) g_error_free(error);
        if (status == Status::cannotComplete && !isProcessRunning(reader.reference.processID)) status = Status::invalidElement;
        return status;
    }

    /// The element's role when it may be written; a password or a terminal answers a status.
    std::optional<Status> refusal(AtspiRole& role) const {
        const auto& reference = reader.reference;
        if (reference.kind != Kind::object) return Status::illegalArgument;
        // libatspi answers some questions from its cache, also for an application that is gone.
        if (!reference.object || !isProcessRunning(reference.processID)) return Status::invalidElement;
        reader.applyTimeout();
        GError* error = nullptr;
        role = atspi_accessible_get_role(reference.object, &error);
        if (error) return failed(error);
        if (isPasswordRole(role)) return Status::attributeUnsupported;
        if (role == ATSPI_ROLE_TERMINAL) return Status::illegalArgument;
        return std::nullopt;
    }

    Status setString(std::string_view attribute, std::string_view text) const {
        AtspiRole role = ATSPI_ROLE_INVALID;
        if (auto refused = refusal(role)) return *refused;
        AtspiAccessible* o = reader.reference.object;
        if (attribute != "AXValue" && attribute != "AXSelectedText") return Status::attributeUnsupported;
        OwnedObject<AtspiEditableText> editable(atspi_accessible_get_editable_text_iface(o));
        OwnedObject<AtspiText> plain(atspi_accessible_get_text_iface(o));
        if (!editable || !plain) return Status::attributeUnsupported;
        if (!reader.hasState(o, ATSPI_STATE_EDITABLE)) return Status::illegalArgument;
        const std::string owned(text);
        GError* error = nullptr;
        if (attribute == "AXValue") {
            reader.state.noteText(role, "SetTextContents");
            if (!atspi_editable_text_set_text_contents(editable.get(), owned.c_str(), &error))
                return error ? failed(error) : Status::illegalArgument;
            return Status::success;
        }
        // The selection (else the caret) is replaced: deleted, then the text inserted at its start.
        int start = -1, end = -1;
        reader.state.noteText(role, "GetSelection");
        if (AtspiRange* selection = atspi_text_get_selection(plain.get(), 0, &error)) {
            start = selection->start_offset;
            end = selection->end_offset;
            g_free(selection);
        }
        if (error) g_clear_error(&error);
        if (start < 0 || end <= start) {
            reader.state.noteText(role, "GetCaretOffset");
            start = end = atspi_text_get_caret_offset(plain.get(), &error);
            if (error) return failed(error);
        }
        if (start < 0) return Status::illegalArgument;
        if (end > start) {
            reader.state.noteText(role, "DeleteText");
            if (!atspi_editable_text_delete_text(editable.get(), start, end, &error))
                return error ? failed(error) : Status::illegalArgument;
        }
        reader.state.noteText(role, "InsertText");
        if (!atspi_editable_text_insert_text(editable.get(), start, owned.c_str(), static_cast<gint>(owned.size()), &error))
            return error ? failed(error) : Status::illegalArgument;
        // The caret goes after the inserted text, as a typed insertion leaves it.
        const auto inserted = static_cast<gint>(Text::codePoints(owned).size());
        reader.state.noteText(role, "SetCaretOffset");
        atspi_text_set_caret_offset(plain.get(), start + inserted, &error);
        if (error) g_error_free(error);
        return Status::success;
    }

    Status setRange(std::string_view attribute, TextRangeValue range) const {
        AtspiRole role = ATSPI_ROLE_INVALID;
        if (auto refused = refusal(role)) return *refused;
        if (attribute != "AXSelectedTextRange") return Status::attributeUnsupported;
        AtspiAccessible* o = reader.reference.object;
        OwnedObject<AtspiText> plain(atspi_accessible_get_text_iface(o));
        if (!plain) return Status::attributeUnsupported;
        if (range.location < 0 || range.length < 0) return Status::illegalArgument;
        GError* error = nullptr;
        reader.state.noteText(role, "GetText");
        OwnedString contents(atspi_text_get_text(plain.get(), 0, -1, &error));
        if (error) return failed(error);
        const std::string_view all = contents ? contents.get() : "";
        const int64_t units = static_cast<int64_t>(Text::utf16Length(all));
        if (range.location > units || range.length > units - range.location) return Status::illegalArgument;
        const auto start = static_cast<gint>(codePointsOfUnits(all, range.location));
        const auto end = static_cast<gint>(codePointsOfUnits(all, range.location + range.length));
        gboolean done = FALSE;
        if (start == end) {
            reader.state.noteText(role, "SetCaretOffset");
            done = atspi_text_set_caret_offset(plain.get(), start, &error);
        } else {
            reader.state.noteText(role, "SetSelection");
            const gint selections = atspi_text_get_n_selections(plain.get(), &error);
            if (error) return failed(error);
            done = selections > 0 ? atspi_text_set_selection(plain.get(), 0, start, end, &error)
                                  : atspi_text_add_selection(plain.get(), start, end, &error);
        }
        if (error) return failed(error);
        return done ? Status::success : Status::illegalArgument;
    }

    Status focus() const {
        const auto& reference = reader.reference;
        if (reference.kind != Kind::object) return Status::attributeUnsupported;
        if (!reference.object || !isProcessRunning(reference.processID)) return Status::invalidElement;
        reader.applyTimeout();
        OwnedObject<AtspiComponent> component(atspi_accessible_get_component_iface(reference.object));
        if (!component) return Status::attributeUnsupported;
        GError* error = nullptr;
        const gboolean done = atspi_component_grab_focus(component.get(), &error);
        if (error) return failed(error);
        return done ? Status::success : Status::illegalArgument;
    }
};

}  // namespace

// MARK: AtspiAccessibility

namespace {

/// The accessibility thread's main context while the thread runs.
std::atomic<GMainContext*> accessibilityContext{nullptr};

}  // namespace

GMainContext* accessibilityThreadContext() { return accessibilityContext.load(); }

namespace {

/// libatspi keeps one bus connection, one main context and one registry of listeners for the
/// whole process: a second thread driving it would corrupt them. So the desktops of a process
/// share one accessibility thread, started by the first handle and ended with the last.
struct ProcessAccessibility {
    std::mutex mutex;  // held while the thread starts or ends
    std::shared_ptr<AtspiAccessibility::State> state;
    int handles = 0;
};

/// Never destroyed: a desktop may still go away while the process ends.
ProcessAccessibility& processAccessibility() {
    static auto* shared = new ProcessAccessibility();
    return *shared;
}

std::shared_ptr<AtspiAccessibility::State> startState() {
    auto state = std::make_shared<AtspiAccessibility::State>();
    AtspiAccessibility::State* raw = state.get();
    state->thread = std::make_unique<GLibLoopThread>([raw] {
        accessibilityContext = g_main_context_get_thread_default();
        // 0 started, 1 already started; anything else left libatspi without a bus. libatspi
        // answers "already started" to every call after its first, also when that first one found
        // no bus (and setting its main context then ends the process), so the first answer is
        // kept for the life of the process.
        static std::atomic<int> firstAnswer{-1};
        const int answer = atspi_init();
        if (answer != 1) firstAnswer = answer;
        if (answer > 1 || (answer == 1 && firstAnswer.load() > 1)) {
            raw->busAvailable = false;
            return;
        }
        atspi_set_main_context(g_main_context_get_thread_default());
        raw->focusListener = atspi_event_listener_new(
            [](AtspiEvent* event, void* data) {
                static_cast<AtspiAccessibility::State*>(data)->onEvent(event);
                g_boxed_free(ATSPI_TYPE_EVENT, event);
            },
            raw, nullptr);
        atspi_event_listener_register(raw->focusListener, "object:state-changed:focused", nullptr);
        raw->listener = atspi_event_listener_new(
            [](AtspiEvent* event, void* data) {
                static_cast<AtspiAccessibility::State*>(data)->onEvent(event);
                g_boxed_free(ATSPI_TYPE_EVENT, event);
            },
            raw, nullptr);
    });
    // Whether there is a bus is known before the first request.
    state->thread->call([] { return 0; });
    return state;
}

void stopState(AtspiAccessibility::State& state) {
    AtspiAccessibility::State* raw = &state;
    state.thread->stop([raw] {
        if (raw->focusListener) {
            atspi_event_listener_deregister(raw->focusListener, "object:state-changed:focused", nullptr);
            g_object_unref(raw->focusListener);
            raw->focusListener = nullptr;
        }
        if (raw->listener) {
            if (raw->attachedObservers > 0)
                for (const char* type : observedEventTypes) atspi_event_listener_deregister(raw->listener, type, nullptr);
            g_object_unref(raw->listener);
            raw->listener = nullptr;
        }
        for (auto& [bus, last] : raw->lastFocusByBus)
            if (last) g_object_unref(last);
        raw->lastFocusByBus.clear();
        accessibilityContext = nullptr;
    });
}

}  // namespace

std::shared_ptr<AtspiAccessibility> AtspiAccessibility::start() {
    std::shared_ptr<AtspiAccessibility> self(new AtspiAccessibility());
    auto& shared = processAccessibility();
    std::lock_guard lock(shared.mutex);
    if (!shared.state) shared.state = startState();
    ++shared.handles;
    self->state_ = shared.state;
    return self;
}

AtspiAccessibility::~AtspiAccessibility() {
    auto& shared = processAccessibility();
    std::lock_guard lock(shared.mutex);
    if (--shared.handles > 0) return;
    // The last handle: the thread ends before another start may begin a new one.
    stopState(*state_);
    shared.state.reset();
}

ElementHandle AtspiAccessibility::systemWideElement() {
    return state_->wrap(nullptr, Kind::systemWide, 0, state_->defaultTimeoutMs.load());
}

ElementHandle AtspiAccessibility::applicationElement(int32_t processID) {
    auto state = state_;
    const int timeout = state->defaultTimeoutMs.load();
    if (!state->busAvailable) return nullptr;
    if (processID <= 0 || processID == static_cast<int32_t>(::getpid()))
        return state->wrap(nullptr, Kind::application, processID, timeout);
    AtspiAccessible* found = state->thread->call([state, processID, timeout]() -> AtspiAccessible* {
        atspi_set_timeout(timeout, timeout);
        OwnedObject<AtspiAccessible> desktop(atspi_get_desktop(0));
        if (!desktop) return nullptr;
        const int count = atspi_accessible_get_child_count(desktop.get(), nullptr);
        for (int i = 0; i < count; ++i) {
            AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop.get(), i, nullptr);
            if (!app) continue;
            if (state->pidOf(app) == processID) return app;
            g_object_unref(app);
        }
        return nullptr;
    });
    return state->wrap(found, Kind::application, processID, timeout);
}

CopyResult AtspiAccessibility::copyAttributeValue(const ElementHandle& element, std::string_view attribute) {
    auto* reference = referenceOf(element);
    if (!reference) return {Status::illegalArgument, std::nullopt};
    auto state = state_;
    return state->thread->call([state, reference, attribute] { return Reader{*state, *reference}.read(attribute); });
}

CopyValuesResult AtspiAccessibility::copyAttributeValues(const ElementHandle& element, std::string_view attribute,
                                                         int64_t index, int64_t maxCount) {
    auto* reference = referenceOf(element);
    if (!reference) return {Status::illegalArgument, {}};
    auto state = state_;
    return state->thread->call([state, reference, attribute, index, maxCount] {
        return Reader{*state, *reference}.readList(attribute, index, maxCount);
    });
}

Status AtspiAccessibility::setAttributeValue(const ElementHandle& element, std::string_view attribute, bool value) {
    auto* reference = referenceOf(element);
    if (!reference) return Status::illegalArgument;
    if (!reference->object) return Status::invalidElement;
    // Focus can be given, not taken away; no other flag of another application can be set here
    // (the per-application switches of the accessibility tree do not exist on this desktop).
    if (attribute != "AXFocused" || !value) return Status::attributeUnsupported;
    auto state = state_;
    return state->thread->call([state, reference] { return Writer{Reader{*state, *reference}}.focus(); });
}

Status AtspiAccessibility::setStringValue(const ElementHandle& element, std::string_view attribute,
                                          std::string_view text) {
    auto* reference = referenceOf(element);
    if (!reference) return Status::illegalArgument;
    auto state = state_;
    return state->thread->call(
        [state, reference, attribute, text] { return Writer{Reader{*state, *reference}}.setString(attribute, text); });
}

Status AtspiAccessibility::setRangeValue(const ElementHandle& element, std::string_view attribute, TextRangeValue range) {
    auto* reference = referenceOf(element);
    if (!reference) return Status::illegalArgument;
    auto state = state_;
    return state->thread->call(
        [state, reference, attribute, range] { return Writer{Reader{*state, *reference}}.setRange(attribute, range); });
}

ProcessResult AtspiAccessibility::processID(const ElementHandle& element) {
    auto* reference = referenceOf(element);
    if (!reference) return {Status::illegalArgument, 0};
    if (reference->kind == Kind::systemWide) return {Status::illegalArgument, 0};
    if (!reference->object || reference->processID <= 0) return {Status::invalidElement, 0};
    return {Status::success, reference->processID};
}

Status AtspiAccessibility::setMessagingTimeout(const ElementHandle& element, float seconds) {
    auto* reference = referenceOf(element);
    if (!reference || !(seconds >= 0)) return Status::illegalArgument;
    const int ms = seconds == 0 ? defaultTimeoutMs : static_cast<int>(seconds * 1000.0f + 0.5f);
    reference->timeoutMs = ms;
    if (reference->kind == Kind::systemWide) state_->defaultTimeoutMs = ms;
    return Status::success;
}

ObserverResult AtspiAccessibility::createObserver(int32_t processID, AccessibilityCallback callback) {
    if (processID <= 0 || processID == static_cast<int32_t>(::getpid()) || !callback) return {Status::failure, nullptr};
    return {Status::success, std::make_shared<AtspiObserver>(state_, processID, std::move(callback))};
}

SettableResult AtspiAccessibility::isAttributeSettable(const ElementHandle& element, std::string_view attribute) {
    auto* reference = referenceOf(element);
    if (!reference) return {Status::illegalArgument, false};
    if (!reference->object) return {Status::invalidElement, false};
    auto state = state_;
    return state->thread->call([state, reference, attribute] {
        Reader reader{*state, *reference};
        reader.applyTimeout();
        return reader.settable(attribute);
    });
}

CopyResult AtspiAccessibility::copyParameterizedAttributeValue(const ElementHandle& element, std::string_view attribute,
                                                               const RawValue& parameter) {
    auto* reference = referenceOf(element);
    if (!reference) return {Status::illegalArgument, std::nullopt};
    if (!reference->object || reference->kind != Kind::object) return {Status::invalidElement, std::nullopt};
    auto* range = std::get_if<RawValue::Range>(&parameter.value);
    if (attribute != "AXBoundsForRange") return {Status::attributeUnsupported, std::nullopt};
    if (!range) return {Status::illegalArgument, std::nullopt};
    auto state = state_;
    const RawValue::Range asked = *range;
    return state->thread->call([state, reference, asked] {
        Reader reader{*state, *reference};
        reader.applyTimeout();
        return reader.boundsForRange(asked);
    });
}

void AtspiAccessibility::post(std::function<void()> work) { state_->thread->post(std::move(work)); }

void AtspiAccessibility::setScreenOrigin(int x, int y) {
    state_->originX = x;
    state_->originY = y;
}

void AtspiAccessibility::windowChanged(int32_t processID, bool moved, bool resized) {
    auto state = state_;
    state->thread->post([state, processID, moved, resized] {
        if (moved) state->deliver(processID, nullptr, "AXWindowMoved", nullptr, nullptr);
        if (resized) state->deliver(processID, nullptr, "AXWindowResized", nullptr, nullptr);
    });
}

std::vector<AtspiAccessibility::TextRequest> AtspiAccessibility::textRequests() const {
    std::lock_guard lock(state_->mutex);
    return state_->textRequests;
}

}  // namespace daxel::desktop::linux_desktop
