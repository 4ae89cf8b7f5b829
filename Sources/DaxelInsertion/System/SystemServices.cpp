#include "DaxelInsertion/System/SystemServices.hpp"

#include "DaxelCore/Support/DaxelError.hpp"

namespace daxel::insertion {

namespace {

using desktop::Status;

constexpr float messagingTimeout = 1.0f;

class DesktopElement final : public AccessibilityElement {
public:
    DesktopElement(desktop::ElementHandle raw, int32_t processID) : raw(std::move(raw)), processID_(processID) {}
    int32_t processID() const override { return processID_; }
    bool isSameElement(const AccessibilityElement& other) const override {
        auto* o = dynamic_cast<const DesktopElement*>(&other);
        return o && desktop::sameElement(raw, o->raw);
    }
    desktop::ElementHandle raw;

private:
    int32_t processID_;
};

void check(Status status) {
    if (status != Status::success) throw AccessibilityFailure::fromCode(static_cast<int32_t>(status));
}

/// A read: no value and an unsupported attribute are answers (none), other codes failures.
std::optional<desktop::RawValue> read(desktop::Desktop& d, const desktop::ElementHandle& e, std::string_view attribute) {
    auto result = d.copyAttributeValue(e, attribute);
    if (result.status == Status::noValue || result.status == Status::attributeUnsupported) return std::nullopt;
    check(result.status);
    return result.value;
}

}  // namespace

AppIdentity identity(const desktop::RunningApplication& app) {
    return AppIdentity{app.bundleID, app.localizedName.value_or(app.bundleID.value_or("App")), app.processID};
}

struct FrontmostApplicationTracker::State {
    mutable std::mutex mutex;
    std::optional<AppIdentity> lastExternal;
    int32_t ownProcessID = 0;
    void note(const desktop::RunningApplication& app) {
        if (app.processID == ownProcessID) return;
        std::lock_guard lock(mutex);
        lastExternal = identity(app);
    }
};

FrontmostApplicationTracker::FrontmostApplicationTracker(desktop::Desktop& desktop, int32_t ownProcessID)
    : desktop_(desktop), state_(std::make_shared<State>()) {
    state_->ownProcessID = ownProcessID;
    if (auto front = desktop.frontmostApplication()) state_->note(*front);
    std::weak_ptr<State> weak = state_;
    observer_ = desktop.addObserver(desktop::NotificationCentre::workspace,
                                    desktop::WorkspaceNotification::didActivateApplication,
                                    [weak](const desktop::Notification& n) {
                                        if (auto state = weak.lock(); state && n.application) state->note(*n.application);
                                    });
}

FrontmostApplicationTracker::~FrontmostApplicationTracker() {
    desktop_.removeObserver(desktop::NotificationCentre::workspace, observer_);
}

std::optional<AppIdentity> FrontmostApplicationTracker::lastExternalApplication() const {
    std::lock_guard lock(state_->mutex);
    return state_->lastExternal;
}

SystemAccessibilityBackend::SystemAccessibilityBackend(desktop::Desktop& desktop, desktop::EditableDesktop& editing,
                                                       std::shared_ptr<FrontmostApplicationTracker> tracker,
                                                       int32_t ownProcessID)
    : desktop_(desktop), editing_(editing), tracker_(std::move(tracker)), ownProcessID_(ownProcessID) {}

const desktop::ElementHandle& SystemAccessibilityBackend::handle(const AccessibilityElement& element) const {
    auto* e = dynamic_cast<const DesktopElement*>(&element);
    if (!e) throw AccessibilityFailure(AccessibilityFailure::Kind::invalidElement);
    return e->raw;
}

bool SystemAccessibilityBackend::isProcessTrusted() { return desktop_.isProcessTrusted() && editing_.canPostKeys(); }

ElementRef SystemAccessibilityBackend::focused(const desktop::ElementHandle& container) {
    auto value = read(desktop_, container, "AXFocusedUIElement");
    auto* element = value ? std::get_if<desktop::RawValue::Element>(&value->value) : nullptr;
    if (!element || !element->handle) return nullptr;
    const auto owner = editing_.processID(element->handle);
    check(owner.status);
    desktop_.setMessagingTimeout(element->handle, messagingTimeout);
    return std::make_shared<DesktopElement>(element->handle, owner.processID);
}

ElementRef SystemAccessibilityBackend::systemFocusedElement() { return focused(desktop_.systemWideElement()); }

ElementRef SystemAccessibilityBackend::focusedElement(int32_t processID) {
    auto app = desktop_.applicationElement(processID);
    desktop_.setMessagingTimeout(app, messagingTimeout);
    return focused(app);
}

std::optional<AppIdentity> SystemAccessibilityBackend::application(int32_t processID) {
    auto app = editing_.runningApplication(processID);
    if (!app) return std::nullopt;
    auto id = identity(*app);
    id.processID = processID;
    return id;
}

std::optional<AppIdentity> SystemAccessibilityBackend::lastExternalApplication() {
    return tracker_ ? tracker_->lastExternalApplication() : std::nullopt;
}

std::optional<std::string> SystemAccessibilityBackend::string(AXTextAttribute attribute, const AccessibilityElement& element) {
    auto value = read(desktop_, handle(element), enumText(attribute));
    if (!value) return std::nullopt;
    if (auto* s = std::get_if<desktop::RawValue::String>(&value->value)) return s->text;
    if (auto* a = std::get_if<desktop::RawValue::AttributedString>(&value->value)) return a->text;
    return std::nullopt;
}

std::optional<int64_t> SystemAccessibilityBackend::integer(AXTextAttribute attribute, const AccessibilityElement& element) {
    auto value = read(desktop_, handle(element), enumText(attribute));
    auto* n = value ? std::get_if<desktop::RawValue::Number>(&value->value) : nullptr;
    if (!n || n->value != static_cast<double>(static_cast<int64_t>(n->value))) return std::nullopt;
    return static_cast<int64_t>(n->value);
}

std::optional<AXTextRange> SystemAccessibilityBackend::selectedRange(const AccessibilityElement& element) {
    auto value = read(desktop_, handle(element), enumText(AXTextAttribute::selectedTextRange));
    auto* raw = value ? std::get_if<desktop::RawValue::Range>(&value->value) : nullptr;
    if (!raw) return std::nullopt;
    const AXTextRange range{raw->location, raw->length};
    // A range whose end does not fit counts as no readable selection.
    if (!range.end()) return std::nullopt;
    return range;
}

bool SystemAccessibilityBackend::isSettable(AXTextAttribute attribute, const AccessibilityElement& element) {
    auto* e = dynamic_cast<const DesktopElement*>(&element);
    if (!e) return false;
    const auto answer = desktop_.isAttributeSettable(e->raw, enumText(attribute));
    return answer.status == Status::success && answer.settable;
}

void SystemAccessibilityBackend::setString(std::string_view text, AXTextAttribute attribute,
                                           const AccessibilityElement& element) {
    check(editing_.setStringValue(handle(element), enumText(attribute), text));
}

void SystemAccessibilityBackend::setSelectedRange(AXTextRange range, const AccessibilityElement& element) {
    check(editing_.setRangeValue(handle(element), enumText(AXTextAttribute::selectedTextRange),
                                 desktop::TextRangeValue{range.location, range.length}));
}

void SystemAccessibilityBackend::setFocused(const AccessibilityElement& element) {
    check(desktop_.setAttributeValue(handle(element), enumText(AXTextAttribute::focused), true));
}

std::optional<std::string> SystemAccessibilityBackend::focusedWindowTitle(int32_t processID) {
    auto app = desktop_.applicationElement(processID);
    desktop_.setMessagingTimeout(app, messagingTimeout);
    auto window = desktop_.copyAttributeValue(app, "AXFocusedWindow");
    auto* element = window.status == Status::success && window.value
                        ? std::get_if<desktop::RawValue::Element>(&window.value->value)
                        : nullptr;
    if (!element || !element->handle) return std::nullopt;
    auto title = desktop_.copyAttributeValue(element->handle, "AXTitle");
    auto* text = title.status == Status::success && title.value ? std::get_if<desktop::RawValue::String>(&title.value->value)
                                                                : nullptr;
    if (!text || text->text.empty()) return std::nullopt;
    return text->text;
}

PasteboardSnapshot SystemPasteboard::snapshot() {
    PasteboardSnapshot snapshot;
    const std::size_t count = pasteboard_.itemCount();
    for (std::size_t i = 0; i < count; ++i) {
        PasteboardSnapshot::Item item;
        for (const auto& type : pasteboard_.types(i)) {
            if (auto data = pasteboard_.data(i, type))
                item.representations.push_back({type, *data});
            else
                snapshot.isComplete = false;
        }
        snapshot.items.push_back(std::move(item));
    }
    snapshot.changeCount = pasteboard_.changeCount();
    return snapshot;
}

int64_t SystemPasteboard::write(std::string_view text, bool transient) {
    desktop::PasteboardItem item{{desktop::PasteboardType::plainText, std::string(text)}};
    if (transient) {
        item.push_back({desktop::PasteboardType::transient, ""});
        item.push_back({desktop::PasteboardType::autoGenerated, ""});
    }
    return pasteboard_.replaceContents({item});
}

int64_t SystemPasteboard::restore(const PasteboardSnapshot& snapshot) {
    std::vector<desktop::PasteboardItem> items;
    for (const auto& item : snapshot.items) {
        desktop::PasteboardItem out;
        for (const auto& r : item.representations) out.push_back({r.type, r.data});
        items.push_back(std::move(out));
    }
    return pasteboard_.replaceContents(items);
}

std::optional<uint16_t> KeyCodeResolver::commandKeyCode(desktop::EditableDesktop& desktop, std::string_view character) {
    return desktop.keyCodeTyping(character);
}

bool focusIsTerminal(AccessibilityBackend* accessibility, const InsertionStrategyTable& table, int32_t processID) {
    if (!accessibility) return false;
    const auto app = accessibility->application(processID);
    if (app && table.profile(app->bundleID).isTerminal()) return true;
    return unlessFailing([&]() -> std::optional<bool> {
               auto focused = accessibility->focusedElement(processID);
               return focused && accessibility->string(AXTextAttribute::subrole, *focused) == "AXTerminal";
           })
        .value_or(false);
}

namespace {

/// The evdev keys V, A and Z, for a layout that types none of the letters.
constexpr uint16_t fallbackV = 55, fallbackA = 38, fallbackZ = 52;

void post(desktop::EditableDesktop& desktop, uint32_t modifiers, const char* key, uint16_t fallback, const char* failure) {
    const uint16_t code = KeyCodeResolver::commandKeyCode(desktop, key).value_or(fallback);
    if (desktop.postChord({modifiers, key, code}) != Status::success) throw DaxelError::insertionFailed(failure);
}

constexpr auto control = static_cast<uint32_t>(desktop::ChordModifier::control);
constexpr auto shift = static_cast<uint32_t>(desktop::ChordModifier::shift);

}  // namespace

void XTestPasteSender::sendPaste(int32_t processID) {
    // Terminals take Ctrl+V as a literal next character and paste with Ctrl+Shift+V.
    const bool terminal = focusIsTerminal(accessibility_.get(), table_, processID);
    post(desktop_, terminal ? control | shift : control, "v", fallbackV, "couldn't create the paste keystroke");
}

void XTestPasteSender::sendSelectAll(int32_t processID) {
    if (focusIsTerminal(accessibility_.get(), table_, processID))
        throw DaxelError::insertionFailed("a terminal moves its cursor on select all");
    post(desktop_, control, "a", fallbackA, "couldn't create the paste keystroke");
}

void XTestUndoSender::sendUndo(int32_t processID) {
    if (focusIsTerminal(accessibility_.get(), table_, processID)) {
        const auto app = accessibility_->application(processID);
        throw DaxelError::insertionFailed("Daxel couldn't send ⌘Z to " + (app ? app->name : std::string("App")) + ".");
    }
    post(desktop_, control, "z", fallbackZ, "couldn't create the undo keystroke");
}

std::optional<int32_t> EWMHApplicationActivator::frontmostProcessID() {
    auto front = desktop_.frontmostApplication();
    if (!front) return std::nullopt;
    return front->processID;
}

bool EWMHApplicationActivator::activate(int32_t processID) {
    if (!editing_.runningApplication(processID)) return false;
    return editing_.requestActivation(processID);
}

void TaskSleeper::sleep(double seconds) {
    scheduler_.sleep(std::chrono::duration_cast<MonotonicClock::Duration>(std::chrono::duration<double>(seconds)), token_);
}

}  // namespace daxel::insertion
