#pragma once
// Turns the element that has keyboard focus into a field descriptor, or says why there is
// nothing to describe: what counts as an editable text field, password and other sensitive
// fields refused before any label is read, excluded apps and sites, private browser windows and
// pages whose address cannot be established, a usable frame and whether it is on screen, and
// the context around the field (label, preceding text, group heading, surrounding form text).
//
// The reader keeps no state between calls; the browser window cache belongs to the caller.

#include "DaxelCapture/FieldFocus/FieldAccessibilityElement.hpp"
#include "DaxelCapture/FieldFocus/FieldLabelInference.hpp"
#include "DaxelCapture/Policy/CaptureExclusionPolicy.hpp"
#include "DaxelCapture/Reading/AccessibleTextCollector.hpp"
#include "DaxelCore/Models/FieldAssist/FieldDescriptor.hpp"
#include "DaxelCore/Models/FieldAssist/FieldSuppressionReason.hpp"
#include "DaxelCore/Models/Settings/AppSettings.hpp"
#include "DaxelCore/Support/MonotonicClock.hpp"

#include <functional>
#include <set>
#include <utility>
#include <variant>

namespace daxel {

struct FieldReadLimits {
    int64_t maxAncestors = 48;
    int64_t maxChildrenPerParent = 200;
    int64_t precedingTextLevels = 2;
    int64_t precedingTextSiblings = 40;
    int64_t maxPrecedingTextLength = 80;
    int64_t groupHeadingLevels = 6;
    int64_t surroundingMaxNodes = 160;
    int64_t surroundingMaxDepth = 6;
    int64_t surroundingMaxFields = 12;
    int64_t maxValueCharacters = 20000;
    int64_t maxDOMClasses = 12;
    double minimumFrameHeight = 8.0;
    double minimumFrameWidth = 12.0;
    double focusLookupBudget = 0.12;  ///< seconds
    double fullLookupBudget = 0.4;    ///< seconds

    static const FieldReadLimits standard;
    bool operator==(const FieldReadLimits&) const = default;
};
inline const FieldReadLimits FieldReadLimits::standard{};
DAXEL_HASHABLE(FieldReadLimits, maxAncestors, maxChildrenPerParent, precedingTextLevels, precedingTextSiblings,
               maxPrecedingTextLength, groupHeadingLevels, surroundingMaxNodes, surroundingMaxDepth,
               surroundingMaxFields, maxValueCharacters, maxDOMClasses, minimumFrameHeight, minimumFrameWidth,
               focusLookupBudget, fullLookupBudget)

/// How much a read gathers: `focus` while focus is followed, `full` right before typing.
enum class FieldReadDetail { focus, full };

enum class FieldVisibility { visible, hidden };

struct FieldCandidate {
    FieldElementPointer element;
    FieldElementPointer clip;  ///< the page's web area, else the field's window, else none
    FieldDescriptor descriptor;
    FieldVisibility visibility = FieldVisibility::visible;
};

struct FieldReadResult {
    struct Field {
        FieldCandidate candidate;
    };
    struct Suppressed {
        FieldSuppressionReason reason;
        bool observeApp = true;
    };
    struct Nothing {};
    std::variant<Field, Suppressed, Nothing> value;

    static FieldReadResult field(FieldCandidate c) { return {Field{std::move(c)}}; }
    static FieldReadResult suppressed(FieldSuppressionReason r, bool observeApp) {
        return {Suppressed{std::move(r), observeApp}};
    }
    static FieldReadResult nothing() { return {Nothing{}}; }
    template <class Case>
    const Case* as() const noexcept {
        return std::get_if<Case>(&value);
    }
};

/// What the landmark search of a browser window found, per window and title, for a while.
struct BrowserWindowCache {
    struct Entry {
        FieldElementPointer window;
        std::optional<std::string> title;
        bool hasPrivateBadge = false;
        std::optional<std::string> landmarkURL;
        MonotonicClock::Instant readAt{};
    };
    static constexpr size_t capacity = 8;

    double lifetime = 5.0;  ///< seconds
    std::vector<Entry> entries;  ///< oldest first

    /// The entry of this window and title made within the lifetime (not renewed by a hit), or a
    /// new one from `read` (badge, address), dropping the oldest beyond eight.
    const Entry& entry(const FieldElementPointer& window, const std::optional<std::string>& title,
                       const std::function<std::pair<bool, std::optional<std::string>>()>& read,
                       MonotonicClock::Instant now);
};

struct FieldDescriptorReader {
    FieldReadLimits limits;
    CaptureExclusionPolicy policy;
    TreeWalkLimits treeLimits = TreeWalkLimits::standard;
    /// The clock of the time budgets and the cache; the system's when none.
    const MonotonicClock* clock = nullptr;

    struct Ancestor {
        FieldElementPointer element;
        std::optional<std::string> role;
    };

    static const std::set<std::string, std::less<>>& textRoles();
    static const std::set<std::string, std::less<>>& editableContainerRoles();
    static const std::set<std::string, std::less<>>& boundaryRoles();

    /// Why Rader Ivadev stays hidden for the whole app, if it does: this program, off, off for the
    /// app, or excluded from capture.
    std::optional<FieldSuppressionReason> appSuppression(const AppIdentity& app, const AppSettings& settings) const;

    FieldReadResult describe(const FieldElementPointer& element, const std::string& role, const AppIdentity& app,
                             const AXElementPointer& application, const AppSettings& settings,
                             const std::vector<ScreenRect>& screens, FieldReadDetail detail, BrowserWindowCache& cache,
                             Date now) const;

    std::vector<Ancestor> ancestorChain(const FieldElementPointer& element) const;

    /// Whether a field is a terminal's: the app is a known terminal, or the field says it is one
    /// (the subrole "AXTerminal"), which covers terminals the identities miss.
    static bool isTerminalField(const AppIdentity& app, const std::optional<std::string>& subrole);
    /// The prompt line inside a terminal's text area.
    static ScreenRect terminalPromptFrame(const FieldElementPointer& element, const ScreenRect& field,
                                          const FieldElementPointer& window);
    static ScreenRect terminalPromptFrame(const ScreenRect& field, const std::optional<ScreenRect>& window,
                                          const std::optional<ScreenRect>& caret);
    /// Whether a field with this frame is seen through its clip on one of the screens.
    static FieldVisibility visibility(const ScreenRect& frame, const FieldElementPointer& clip,
                                      const std::vector<ScreenRect>& screens, double minimumFrameHeight);
    static std::optional<std::string> webStyleIdentifier(const std::optional<std::string>& identifier);

    // The context around a field.
    static std::optional<std::string> labelText(const FieldElementPointer& titleElement);
    /// A short text near a field, with where it stands on screen when that is known.
    struct NearbyText {
        std::string text;
        std::optional<ScreenRect> frame;
    };
    /// The short static text that stands before the field on screen (on its line to its left,
    /// else on the lines above), within two levels of its ancestors; none past another field.
    std::optional<NearbyText> precedingText(const FieldElementPointer& field, const std::vector<Ancestor>& ancestors,
                                            MonotonicClock::Instant deadline) const;
    /// The indices of the rectangles that come before `self` in reading order, the nearest
    /// first: those on its line to its left, right to left, then the lines above, the lowest
    /// first, each right to left. Rectangles without area and those after `self` are left out.
    static std::vector<size_t> readingOrderBefore(const ScreenRect& self,
                                                  const std::vector<std::optional<ScreenRect>>& frames);
    std::optional<std::string> groupHeading(const FieldElementPointer& field, const std::vector<Ancestor>& ancestors,
                                            MonotonicClock::Instant deadline) const;
    std::optional<std::string> surroundingText(const FieldElementPointer& field, const std::vector<Ancestor>& ancestors,
                                               int64_t maxCharacters, MonotonicClock::Instant deadline) const;

    MonotonicClock::Instant monotonicNow() const;

private:
    /// The field's own label attributes as read (the title element's text, raw title,
    /// description, placeholder and help, the element identifier before it is cut).
    struct LabelAttributes {
        std::optional<std::string> titleElement, title, axDescription, placeholder, help, domIdentifier;
        std::optional<ScreenRect> titleElementFrame;
    };
    struct Context {
        InferredLabel label;
        std::optional<ScreenRect> labelFrame;  ///< where the label's text stands, when known
        std::optional<std::string> groupHeading;  ///< as gathered, not yet cleaned
        std::optional<std::string> surroundingText;
    };
    Context context(const FieldElementPointer& element, const LabelAttributes& attributes,
                    const std::optional<std::string>& currentText, const std::vector<Ancestor>& ancestors,
                    MonotonicClock::Instant deadline, FieldReadDetail detail, const AppSettings& settings) const;
    std::optional<std::string> shortLabel(const std::optional<std::string>& text) const;
};

}  // namespace daxel
