#include "DaxelCapture/FieldFocus/FieldDescriptorReader.hpp"

#include "DaxelCapture/FieldFocus/FieldInputTypeClassifier.hpp"
#include "DaxelCapture/FieldFocus/FieldLabelInference.hpp"
#include "DaxelCapture/FieldFocus/FieldText.hpp"
#include "DaxelCapture/Reading/AccessibilitySnapshotReader.hpp"
#include "DaxelCapture/Reading/BrowserCatalog.hpp"
#include "DaxelCore/Privacy/CredentialRedactor.hpp"
#include "DaxelCore/Privacy/SecureFieldPolicy.hpp"
#include "DaxelCore/Privacy/SensitiveDefaults.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "DaxelCore/Support/URLComponents.hpp"
#include "DaxelCore/Support/UUID.hpp"
#include "DaxelCore/Voice/VoiceAppClassifier.hpp"

#include <algorithm>
#include <chrono>

namespace daxel {

namespace {

using Instant = MonotonicClock::Instant;

bool isFileAddress(std::string_view address) {
    auto parts = URLComponents::parse(address);
    auto scheme = parts ? parts->scheme() : std::nullopt;
    return scheme && Text::lowercased(*scheme) == "file";
}

MonotonicClock::Duration seconds(double s) {
    return std::chrono::duration_cast<MonotonicClock::Duration>(std::chrono::duration<double>(s));
}

}  // namespace

// MARK: Role sets

const std::set<std::string, std::less<>>& FieldDescriptorReader::textRoles() {
    static const std::set<std::string, std::less<>> roles = {"AXTextField", "AXTextArea", "AXComboBox"};
    return roles;
}

const std::set<std::string, std::less<>>& FieldDescriptorReader::editableContainerRoles() {
    static const std::set<std::string, std::less<>> roles = {"AXGroup", "AXGeneric", "AXUnknown"};
    return roles;
}

const std::set<std::string, std::less<>>& FieldDescriptorReader::boundaryRoles() {
    static const std::set<std::string, std::less<>> roles = {"AXWindow", "AXApplication"};
    return roles;
}

MonotonicClock::Instant FieldDescriptorReader::monotonicNow() const {
    static const SystemMonotonicClock system;
    return (clock ? *clock : static_cast<const MonotonicClock&>(system)).now();
}

// MARK: Browser window cache

const BrowserWindowCache::Entry& BrowserWindowCache::entry(
    const FieldElementPointer& window, const std::optional<std::string>& title,
    const std::function<std::pair<bool, std::optional<std::string>>()>& read, MonotonicClock::Instant now) {
    const auto maxAge = seconds(lifetime);
    std::erase_if(entries, [&](const Entry& e) { return now - e.readAt > maxAge; });
    for (const auto& e : entries)
        if (e.title == title && e.window && window && e.window->isSameElement(*window)) return e;
    auto [badge, address] = read();
    entries.push_back(Entry{window, title, badge, std::move(address), now});
    while (entries.size() > capacity) entries.erase(entries.begin());
    return entries.back();
}

// MARK: App-level suppression

std::optional<FieldSuppressionReason> FieldDescriptorReader::appSuppression(const AppIdentity& app,
                                                                            const AppSettings& settings) const {
    if (CaptureExclusionPolicy::isOwnBundleID(app.bundleID)) return FieldSuppressionReason::ownApp();
    if (auto reason = settings.fieldAssist.suppression(app, std::nullopt)) return reason;
    if (auto drop = policy.exclusion(app, settings.capture)) return FieldSuppressionReason::excluded(*drop);
    return std::nullopt;
}

// MARK: Geometry

bool FieldDescriptorReader::isTerminalField(const AppIdentity& app, const std::optional<std::string>& subrole) {
    return subrole == "AXTerminal" ||
           VoiceAppClassifier::category(app.bundleID, std::nullopt, app.name) == AppCategory::terminal;
}

ScreenRect FieldDescriptorReader::terminalPromptFrame(const ScreenRect& field, const std::optional<ScreenRect>& window,
                                                      const std::optional<ScreenRect>& caret) {
    ScreenRect area = field;
    if (window)
        if (auto overlap = field.intersection(*window)) area = *overlap;
    if (caret && caret->height > 0) {
        const double height = std::clamp(caret->height, 18.0, 40.0);
        if (auto band = ScreenRect{area.x, caret->y, area.width, height}.intersection(area)) return *band;
    }
    const double h = std::min(area.height, 28.0);
    return {area.x, area.y + area.height - h - 8, area.width, h};
}

ScreenRect FieldDescriptorReader::terminalPromptFrame(const FieldElementPointer& element, const ScreenRect& field,
                                                      const FieldElementPointer& window) {
    const FieldElementPointer win = window ? window : element->fieldElement(FieldAXAttribute::window);
    std::optional<ScreenRect> caret;
    if (auto range = element->textRange(FieldAXAttribute::selectedTextRange)) {
        caret = element->boundsForRange({range->location, std::max<int64_t>(range->length, 1)});
        if (!caret && range->location >= 1) caret = element->boundsForRange({range->location - 1, 1});
    }
    return terminalPromptFrame(field, win ? win->screenFrame() : std::nullopt, caret);
}

FieldVisibility FieldDescriptorReader::visibility(const ScreenRect& frame, const FieldElementPointer& clip,
                                                  const std::vector<ScreenRect>& screens, double minimumFrameHeight) {
    ScreenRect visible = frame;
    const double required = std::min(frame.height, minimumFrameHeight);
    if (clip) {
        if (auto clipFrame = clip->screenFrame(); clipFrame && clipFrame->width > 0 && clipFrame->height > 0) {
            auto overlap = frame.intersection(*clipFrame);
            if (!overlap) return FieldVisibility::hidden;
            visible = *overlap;
        }
    }
    if (!screens.empty()) {
        const bool onScreen = std::any_of(screens.begin(), screens.end(), [&](const ScreenRect& screen) {
            auto overlap = visible.intersection(screen);
            return overlap && overlap->height >= required && overlap->width >= 4;
        });
        if (!onScreen) return FieldVisibility::hidden;
    }
    return visible.height >= required ? FieldVisibility::visible : FieldVisibility::hidden;
}

std::optional<std::string> FieldDescriptorReader::webStyleIdentifier(const std::optional<std::string>& identifier) {
    if (!identifier || identifier->starts_with("_NS")) return std::nullopt;
    bool letter = false;
    for (char32_t c : Text::codePoints(*identifier)) {
        if (Text::isWhiteSpace(c)) return std::nullopt;
        if (Text::isLetter(c)) letter = true;
    }
    return letter ? identifier : std::nullopt;
}

// MARK: Ancestors

std::vector<FieldDescriptorReader::Ancestor> FieldDescriptorReader::ancestorChain(const FieldElementPointer& element) const {
    std::vector<Ancestor> chain;
    FieldElementPointer current = element;
    while (static_cast<int64_t>(chain.size()) < limits.maxAncestors) {
        auto parent = current->fieldElement(FieldAXAttribute::parent);
        if (!parent) break;
        auto role = parent->fieldString(FieldAXAttribute::role);
        if (role && boundaryRoles().contains(*role)) break;
        chain.push_back({parent, std::move(role)});
        current = std::move(parent);
    }
    return chain;
}

// MARK: Describing

FieldReadResult FieldDescriptorReader::describe(const FieldElementPointer& element, const std::string& role,
                                                const AppIdentity& app, const AXElementPointer& application,
                                                const AppSettings& settings, const std::vector<ScreenRect>& screens,
                                                FieldReadDetail detail, BrowserWindowCache& cache, Date now) const {
    using R = FieldReadResult;
    using S = FieldSuppressionReason;
    const Instant deadline =
        monotonicNow() + seconds(detail == FieldReadDetail::full ? limits.fullLookupBudget : limits.focusLookupBudget);

    // 1-3: kind and the secure tests, before any label is read.
    const auto subrole = element->fieldString(FieldAXAttribute::subrole);
    if (SecureFieldPolicy::isSecure(role, subrole, std::nullopt)) return R::suppressed(S::secureField(), true);
    const bool isTextField = textRoles().contains(role);
    if (!isTextField && !editableContainerRoles().contains(role)) return R::nothing();
    const auto roleDescription = element->fieldString(FieldAXAttribute::roleDescription);
    if (SecureFieldPolicy::isSecure(role, subrole, roleDescription)) return R::suppressed(S::secureField(), true);

    // 4: editability.
    const auto selectedRange = element->textRange(FieldAXAttribute::selectedTextRange);
    const bool valueSettable = element->isSettable(FieldAXAttribute::value);
    if (isTextField) {
        if (element->fieldBool(FieldAXAttribute::enabled) == false) return R::suppressed(S::notEditable(), true);
        if (!valueSettable && !element->isSettable(FieldAXAttribute::selectedText) &&
            !element->isSettable(FieldAXAttribute::selectedTextRange))
            return R::suppressed(S::notEditable(), true);
    } else if (!selectedRange || !valueSettable) {
        return R::nothing();
    }

    // 5-6: label attributes and the sensitive-field test.
    LabelAttributes labels;
    if (auto titleElement = element->fieldElement(FieldAXAttribute::titleUIElement)) {
        labels.titleElement = labelText(titleElement);
        if (labels.titleElement) labels.titleElementFrame = titleElement->screenFrame();
    }
    labels.title = element->fieldString(FieldAXAttribute::title);
    labels.axDescription = element->fieldString(FieldAXAttribute::axDescription);
    labels.placeholder = element->fieldString(FieldAXAttribute::placeholder);
    labels.help = element->fieldString(FieldAXAttribute::help);
    labels.domIdentifier = element->fieldText(FieldAXAttribute::domIdentifier);
    if (!labels.domIdentifier) labels.domIdentifier = webStyleIdentifier(element->fieldText(FieldAXAttribute::identifier));
    if (FieldSensitivityHeuristics::isSensitive({labels.titleElement, labels.title, labels.axDescription,
                                                 labels.placeholder, labels.help, labels.domIdentifier}))
        return R::suppressed(S::secureField(), true);

    // 7-10: ancestors, window, page.
    const auto ancestors = ancestorChain(element);
    FieldElementPointer window = element->fieldElement(FieldAXAttribute::window);
    if (!window && application) window = asFieldElement(application->element(AXAttribute::focusedWindow));
    if (window && window->fieldBool(FieldAXAttribute::minimized) == true) return R::nothing();
    const auto windowTitle = window ? window->fieldText(FieldAXAttribute::title) : std::nullopt;
    FieldElementPointer webArea;
    for (const auto& a : ancestors)
        if (a.role == AXRoleName::webArea) {
            webArea = a.element;
            break;
        }
    std::optional<std::string> url;
    if (webArea)
        if (auto address = webArea->fieldURL(FieldAXAttribute::url); address && BrowserCatalog::isCapturableURL(*address))
            url = address;

    // 11: browser windows.
    if (BrowserCatalog::family(app.bundleID)) {
        if (BrowserCatalog::titleIndicatesPrivateWindow(windowTitle))
            return R::suppressed(S::excluded(DropReason::privateBrowsing()), true);
        if (window) {
            const auto& entry = cache.entry(
                window, windowTitle,
                [&]() -> std::pair<bool, std::optional<std::string>> {
                    const auto landmarks = WindowInspector::landmarks(window, treeLimits);
                    std::optional<std::string> address;
                    if (landmarks.webArea) address = landmarks.webArea->url(AXAttribute::url);
                    if (!address && landmarks.addressBarValue)
                        address = BrowserCatalog::urlFromAddressBar(*landmarks.addressBarValue);
                    if (address && !BrowserCatalog::isCapturableURL(*address)) address.reset();
                    return {landmarks.hasPrivateBadge, std::move(address)};
                },
                monotonicNow());
            if (entry.hasPrivateBadge) return R::suppressed(S::excluded(DropReason::privateBrowsing()), true);
            if (!url) url = entry.landmarkURL;
        }
        if (!url && webArea) return R::suppressed(S::unverifiedPage(), true);
    }

    // 12: the page's host.
    if (url && !isFileAddress(*url)) {
        if (auto host = BrowserCatalog::lowercasedHost(*url)) {
            if (SensitiveDefaults::isSensitiveHost(*host) || CaptureExclusionPolicy::looksLikeBankHost(*host))
                return R::suppressed(S::excluded(DropReason::sensitiveHost(*host)), true);
            if (SensitiveDefaults::hostMatches(*host, settings.capture.excludedHosts))
                return R::suppressed(S::excluded(DropReason::userExcludedHost(*host)), true);
            if (auto reason = settings.fieldAssist.suppression(app, *host)) return R::suppressed(*reason, true);
        }
    }

    // 13-16: geometry.
    auto frame = element->screenFrame();
    if (!frame || frame->width <= 0 || frame->height <= 0 || frame->height < limits.minimumFrameHeight ||
        frame->width < limits.minimumFrameWidth)
        return R::suppressed(S::noAccessibility(), true);
    const FieldElementPointer clip = webArea ? webArea : window;
    const bool isTerminal = isTerminalField(app, subrole);
    if (isTerminal) frame = terminalPromptFrame(element, *frame, window);
    const auto seen = visibility(*frame, clip, screens, limits.minimumFrameHeight);

    // 17-19: text and context.
    const bool isMultiline = role == AXRoleName::textArea || !textRoles().contains(role);
    const auto currentText = isTerminal ? std::nullopt : FieldText::prefix(element->fieldString(FieldAXAttribute::value), limits.maxValueCharacters);
    auto found = context(element, labels, currentText, ancestors, deadline, detail, settings);

    // 20-23: cleaning, input type, classes, selection.
    const auto placeholder = FieldText::cleanLabel(labels.placeholder);
    const auto help = FieldText::cleanLabel(labels.help);
    const auto domIdentifier = FieldText::prefix(labels.domIdentifier, 120);
    FieldTypeSignals signals{role,        subrole,       roleDescription, isMultiline, found.label.text, placeholder,
                             help,        domIdentifier, windowTitle,     app.bundleID};
    std::vector<std::string> classes;
    if (webArea) {
        classes = element->fieldStrings(FieldAXAttribute::domClassList);
        if (static_cast<int64_t>(classes.size()) > limits.maxDOMClasses)
            classes.resize(static_cast<size_t>(std::max<int64_t>(limits.maxDOMClasses, 0)));
    }
    const auto selectedText =
        isTerminal ? std::nullopt : FieldText::prefix(element->fieldString(FieldAXAttribute::selectedText), limits.maxValueCharacters);

    // 24-25: assembly; the title is redacted, the field's own text stays raw.
    FieldDescriptor d;
    d.id = TypedID<FieldDescriptor>(UUID::make().lowercasedString());
    d.app = app;
    if (windowTitle) d.windowTitle = CredentialRedactor::shared().redact(*windowTitle).text;
    d.url = url;
    d.role = role;
    d.subrole = subrole;
    d.roleDescription = roleDescription;
    d.inputType = FieldInputTypeClassifier::classify(signals);
    d.label = found.label.text;
    d.labelSource = found.label.source;
    d.labelConfidence = found.label.confidence;
    d.labelFrame = found.labelFrame;
    d.placeholder = placeholder;
    d.help = help;
    d.domIdentifier = domIdentifier;
    d.domClassList = std::move(classes);
    d.groupHeading = FieldText::cleanLabel(found.groupHeading);
    d.surroundingText = std::move(found.surroundingText);
    d.currentText = currentText;
    d.selectedText = selectedText;
    d.selectedRange = selectedRange;
    d.isMultiline = isMultiline;
    d.isSecure = false;
    d.isEditable = true;
    d.frame = frame;
    d.observedAt = now;
    return R::field(FieldCandidate{element, clip, std::move(d), seen});
}

}  // namespace daxel
