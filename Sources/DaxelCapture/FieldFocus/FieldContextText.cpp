// The text around a focused field: its title element's text, a short static text just before
// it, the heading of its group, and for a read right before typing a compact transcript of the
// form it belongs to.

#include "DaxelCapture/FieldFocus/FieldDescriptorReader.hpp"
#include "DaxelCapture/FieldFocus/FieldText.hpp"
#include "DaxelCore/Privacy/CredentialRedactor.hpp"
#include "DaxelCore/Privacy/SecureFieldPolicy.hpp"
#include "DaxelCore/Support/Text.hpp"

#include <algorithm>
#include <variant>

namespace daxel {

namespace {

using Instant = MonotonicClock::Instant;
constexpr size_t valueLimit = 200;
constexpr size_t buttonTitleLimit = 60;

/// The answer of the search inside a group before the field.
struct NestedText {
    enum class Kind { text, blocked, notFound } kind = Kind::notFound;
    std::string text;
    std::optional<ScreenRect> frame;
};

bool isFieldRole(const std::optional<std::string>& role) {
    return role && (FieldDescriptorReader::textRoles().contains(*role) || *role == SecureFieldPolicy::secureTextFieldRole);
}

std::optional<std::string> staticText(const FieldElementPointer& element) {
    auto text = element->fieldText(FieldAXAttribute::value);
    return text ? text : element->fieldText(FieldAXAttribute::title);
}

/// The first value among an element's first four children.
std::optional<std::string> firstChildValue(const FieldElementPointer& element) {
    for (const auto& child : element->fieldChildren(4))
        if (auto value = child->fieldText(FieldAXAttribute::value)) return value;
    return std::nullopt;
}

std::optional<size_t> indexOf(const std::vector<FieldElementPointer>& children, const FieldElementPointer& element) {
    for (size_t i = 0; i < children.size(); ++i)
        if (children[i]->isSameElement(*element)) return i;
    return std::nullopt;
}

/// The text collapsed, when something is left and it is at most `limit` characters long.
std::optional<std::string> shortText(const std::optional<std::string>& text, int64_t limit) {
    if (!text) return std::nullopt;
    auto collapsed = FieldText::collapseWhitespace(*text);
    if (collapsed.empty() || static_cast<int64_t>(Text::graphemeCount(collapsed)) > limit) return std::nullopt;
    return collapsed;
}

}  // namespace

std::optional<std::string> FieldDescriptorReader::labelText(const FieldElementPointer& titleElement) {
    if (!titleElement) return std::nullopt;
    for (auto attribute : {FieldAXAttribute::value, FieldAXAttribute::title, FieldAXAttribute::axDescription})
        if (auto text = titleElement->fieldText(attribute)) return text;
    return firstChildValue(titleElement);
}

std::optional<std::string> FieldDescriptorReader::shortLabel(const std::optional<std::string>& text) const {
    return shortText(text, limits.maxPrecedingTextLength);
}

namespace {

NestedText lastStaticText(const FieldDescriptorReader& reader, const FieldElementPointer& element, int depth) {
    if (depth < 1) return {};
    const auto children = element->fieldChildren(12);
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        const auto role = (*it)->fieldRole();
        if (isFieldRole(role)) return {NestedText::Kind::blocked, {}, std::nullopt};
        if (role == AXRoleName::staticText)
            if (auto label = shortText(staticText(*it), reader.limits.maxPrecedingTextLength))
                return {NestedText::Kind::text, *label, (*it)->screenFrame()};
        auto nested = lastStaticText(reader, *it, depth - 1);
        if (nested.kind != NestedText::Kind::notFound) return nested;
    }
    return {};
}

}  // namespace

namespace {

bool hasScreenArea(const std::optional<ScreenRect>& frame) { return frame && frame->width > 0 && frame->height > 0; }

double centreY(const ScreenRect& r) { return r.y + r.height / 2; }

/// Two rectangles stand on one line when they share at least half the height of the lower one.
bool onOneLine(const ScreenRect& a, const ScreenRect& b) {
    const double shared = std::min(a.maxY(), b.maxY()) - std::max(a.y, b.y);
    return shared >= std::min(a.height, b.height) / 2;
}

}  // namespace

std::vector<size_t> FieldDescriptorReader::readingOrderBefore(const ScreenRect& self,
                                                              const std::vector<std::optional<ScreenRect>>& frames) {
    std::vector<size_t> sameLine, above;
    for (size_t i = 0; i < frames.size(); ++i) {
        if (!hasScreenArea(frames[i])) continue;
        const auto& f = *frames[i];
        if (onOneLine(f, self)) {
            if (f.x + f.width / 2 < self.x) sameLine.push_back(i);
        } else if (centreY(f) < centreY(self)) {
            above.push_back(i);
        }
    }
    const auto rightmostFirst = [&](size_t a, size_t b) {
        if (frames[a]->maxX() != frames[b]->maxX()) return frames[a]->maxX() > frames[b]->maxX();
        return a < b;
    };
    std::sort(sameLine.begin(), sameLine.end(), rightmostFirst);
    // The lines above, the nearest first: each line begins with the lowest element left, and
    // holds those that stand on one line with it.
    std::stable_sort(above.begin(), above.end(), [&](size_t a, size_t b) { return centreY(*frames[a]) > centreY(*frames[b]); });
    std::vector<size_t> order = std::move(sameLine);
    while (!above.empty()) {
        const ScreenRect first = *frames[above.front()];
        std::vector<size_t> line, rest;
        for (size_t i : above) (onOneLine(*frames[i], first) ? line : rest).push_back(i);
        std::sort(line.begin(), line.end(), rightmostFirst);
        order.insert(order.end(), line.begin(), line.end());
        above = std::move(rest);
    }
    return order;
}

std::optional<FieldDescriptorReader::NearbyText> FieldDescriptorReader::precedingText(
    const FieldElementPointer& field, const std::vector<Ancestor>& ancestors, Instant deadline) const {
    FieldElementPointer current = field;
    const auto levels = std::min<int64_t>(limits.precedingTextLevels, static_cast<int64_t>(ancestors.size()));
    for (int64_t level = 0; level < levels; ++level) {
        const auto& ancestor = ancestors[static_cast<size_t>(level)];
        if (ancestor.role == AXRoleName::webArea) return std::nullopt;
        const auto children = ancestor.element->fieldChildren(limits.maxChildrenPerParent);
        if (children.empty()) return std::nullopt;
        const auto index = indexOf(children, current);
        if (!index) return std::nullopt;
        const size_t self = *index;
        const auto reach = static_cast<size_t>(std::max<int64_t>(limits.precedingTextSiblings, 0));
        const size_t lowest = self > reach ? self - reach : 0;
        // What stands before the field is what is before it on screen: toolkits list a grid's
        // children in any order (GTK lists them last added first). The child order counts only
        // where nothing around the field has a frame. Roles come from the accessibility cache;
        // frames are asked for only of the children that may hold a label or stop the search.
        std::vector<std::optional<std::string>> roles(children.size());
        std::vector<std::optional<ScreenRect>> frames(children.size());
        const auto selfFrame = current->screenFrame();
        const size_t highest = hasScreenArea(selfFrame) ? std::min(children.size(), self + 1 + reach) : self;
        bool anyFrame = false;
        for (size_t i = lowest; i < highest; ++i) {
            if (i == self) continue;
            if (monotonicNow() >= deadline) return std::nullopt;
            roles[i] = children[i]->fieldRole();
            const bool candidate = roles[i] && (isFieldRole(roles[i]) || *roles[i] == AXRoleName::staticText ||
                                                *roles[i] == AXRoleName::group || *roles[i] == "AXGeneric");
            if (candidate && hasScreenArea(selfFrame)) {
                frames[i] = children[i]->screenFrame();
                anyFrame = anyFrame || hasScreenArea(frames[i]);
            }
        }
        std::vector<size_t> order;
        if (anyFrame) order = readingOrderBefore(*selfFrame, frames);
        else
            for (size_t i = self; i-- > lowest;) order.push_back(i);
        for (size_t i : order) {
            if (monotonicNow() >= deadline) return std::nullopt;
            const auto& sibling = children[i];
            const auto& role = roles[i];
            if (!role) continue;
            if (isFieldRole(role)) return std::nullopt;
            if (*role == AXRoleName::staticText) {
                if (auto label = shortLabel(staticText(sibling)))
                    return NearbyText{*label, frames[i] ? frames[i] : sibling->screenFrame()};
                continue;
            }
            if (*role == AXRoleName::group || *role == "AXGeneric") {
                auto nested = lastStaticText(*this, sibling, 2);
                if (nested.kind == NestedText::Kind::text) return NearbyText{nested.text, nested.frame};
                if (nested.kind == NestedText::Kind::blocked) return std::nullopt;
            }
        }
        current = ancestor.element;
    }
    return std::nullopt;
}

std::optional<std::string> FieldDescriptorReader::groupHeading(const FieldElementPointer& field,
                                                               const std::vector<Ancestor>& ancestors,
                                                               Instant deadline) const {
    FieldElementPointer current = field;
    const auto levels = std::min<int64_t>(limits.groupHeadingLevels, static_cast<int64_t>(ancestors.size()));
    for (int64_t level = 0; level < levels; ++level) {
        const auto& ancestor = ancestors[static_cast<size_t>(level)];
        if (monotonicNow() >= deadline) return std::nullopt;
        if (ancestor.role == AXRoleName::webArea) return std::nullopt;
        if (ancestor.role == AXRoleName::group)
            if (auto title = shortLabel(ancestor.element->fieldText(FieldAXAttribute::title))) return title;
        const auto children = ancestor.element->fieldChildren(limits.maxChildrenPerParent);
        if (const auto index = indexOf(children, current)) {
            const int64_t lowest = std::max<int64_t>(0, static_cast<int64_t>(*index) - limits.precedingTextSiblings);
            for (int64_t i = static_cast<int64_t>(*index) - 1; i >= lowest; --i) {
                const auto& sibling = children[static_cast<size_t>(i)];
                if (sibling->fieldRole() != AXRoleName::heading) continue;
                std::optional<std::string> text;
                for (auto attribute : {FieldAXAttribute::title, FieldAXAttribute::value, FieldAXAttribute::axDescription})
                    if (!text) text = sibling->fieldText(attribute);
                if (!text) text = firstChildValue(sibling);
                if (auto heading = shortLabel(text)) return heading;
            }
        }
        current = ancestor.element;
    }
    return std::nullopt;
}

namespace {

/// The walk over a form that writes its surrounding text.
struct SurroundingWalk {
    const FieldDescriptorReader& reader;
    const FieldElementPointer& field;
    int64_t maxCharacters;
    Instant deadline;
    int64_t nodes = 0;
    int64_t characters = 0;
    int64_t fields = 0;
    std::vector<std::string> lines;

    void append(const std::string& line) {
        auto collapsed = FieldText::collapseWhitespace(line);
        if (collapsed.empty() || (!lines.empty() && lines.back() == collapsed)) return;
        characters += static_cast<int64_t>(Text::graphemeCount(collapsed)) + 1;
        lines.push_back(std::move(collapsed));
    }

    void visit(const FieldElementPointer& element, int64_t depth) {
        const auto& limits = reader.limits;
        if (nodes >= limits.surroundingMaxNodes || characters >= maxCharacters || reader.monotonicNow() >= deadline)
            return;
        ++nodes;
        if (element->isSameElement(*field)) return;
        const auto role = element->fieldRole();
        const auto subrole = element->fieldString(FieldAXAttribute::subrole);
        if (SecureFieldPolicy::isSecure(role, subrole, std::nullopt)) return;
        // A password field known only by its role description is as secret as any other.
        if (SecureFieldPolicy::isSecure(role, subrole, element->fieldString(FieldAXAttribute::roleDescription))) return;
        if (role && FieldDescriptorReader::textRoles().contains(*role)) {
            if (fields >= limits.surroundingMaxFields) return;
            ++fields;
            std::optional<std::string> label;
            for (auto attribute : {FieldAXAttribute::title, FieldAXAttribute::axDescription, FieldAXAttribute::placeholder})
                if (!label) label = element->fieldText(attribute);
            if (!label) label = FieldDescriptorReader::labelText(element->fieldElement(FieldAXAttribute::titleUIElement));
            if (FieldSensitivityHeuristics::isSensitive({label, element->fieldText(FieldAXAttribute::domIdentifier)}))
                return;
            // Redacted before the cut, so a secret at the cut is not left as a fragment.
            std::optional<std::string> value;
            if (auto raw = element->fieldText(FieldAXAttribute::value)) value = FieldText::redactedPrefix(*raw, valueLimit);
            if (auto cleaned = FieldText::cleanLabel(label))
                append(*cleaned + (value ? ": " + *value : ": (empty)"));
            else if (value)
                append(*value);
            return;
        }
        if (role == AXRoleName::staticText) {
            auto text = staticText(element);
            if (!text || FieldSensitivityHeuristics::isSensitive({text})) return;
            append(FieldText::redactedPrefix(*text, valueLimit));
            return;
        }
        if (role == AXRoleName::button || role == AXRoleName::link) {
            auto title = element->fieldText(FieldAXAttribute::title);
            if (!title) title = element->fieldText(FieldAXAttribute::axDescription);
            if (!title) return;
            append("[" + std::string(Text::graphemePrefix(*title, buttonTitleLimit)) + "]");
            return;
        }
        if (depth >= limits.surroundingMaxDepth) return;
        for (const auto& child : element->fieldChildren(60)) visit(child, depth + 1);
    }
};

FieldElementPointer formContainer(const std::vector<FieldDescriptorReader::Ancestor>& ancestors, int64_t levels) {
    size_t k = ancestors.size();
    for (size_t i = 0; i < ancestors.size(); ++i)
        if (ancestors[i].role == AXRoleName::webArea) {
            k = i;
            break;
        }
    for (size_t i = 0; i < k && static_cast<int64_t>(i) < levels; ++i) {
        const auto& element = ancestors[i].element;
        const auto words = FieldText::words(element->fieldString(FieldAXAttribute::roleDescription).value_or(""));
        if (FieldText::contains(words, "form") || element->fieldString(FieldAXAttribute::subrole) == "AXLandmarkForm")
            return element;
    }
    if (k >= 2) return ancestors[1].element;
    if (k == 1) return ancestors[0].element;
    return nullptr;
}

}  // namespace

std::optional<std::string> FieldDescriptorReader::surroundingText(const FieldElementPointer& field,
                                                                  const std::vector<Ancestor>& ancestors,
                                                                  int64_t maxCharacters, Instant deadline) const {
    const auto container = formContainer(ancestors, limits.groupHeadingLevels);
    if (!container) return std::nullopt;
    SurroundingWalk walk{*this, field, maxCharacters, deadline, 0, 0, 0, {}};
    walk.visit(container, 0);
    if (walk.lines.empty()) return std::nullopt;
    std::string joined;
    for (const auto& line : walk.lines) joined += (joined.empty() ? "" : "\n") + line;
    // Redacted before the cut to the maximum, for the same reason as each value.
    return FieldText::redactedPrefix(joined, static_cast<size_t>(std::max<int64_t>(maxCharacters, 0)));
}

FieldDescriptorReader::Context FieldDescriptorReader::context(const FieldElementPointer& element,
                                                              const LabelAttributes& attributes,
                                                              const std::optional<std::string>& currentText,
                                                              const std::vector<Ancestor>& ancestors, Instant deadline,
                                                              FieldReadDetail detail, const AppSettings& settings) const {
    FieldLabelSignals signals;
    signals.titleElement = attributes.titleElement;
    signals.title = attributes.title;
    signals.axDescription = attributes.axDescription;
    signals.placeholder = attributes.placeholder;
    signals.help = attributes.help;
    signals.domIdentifier = attributes.domIdentifier;
    signals.currentValue = currentText;
    // The label is inferred again only when a search added a signal.
    Context found;
    found.label = FieldLabelInference::infer(signals);
    const auto source = found.label.source;
    const bool fromField = source == FieldLabelSource::titleElement || source == FieldLabelSource::title ||
                           source == FieldLabelSource::axDescription || source == FieldLabelSource::placeholder ||
                           source == FieldLabelSource::help;
    std::optional<ScreenRect> precedingFrame;
    if (!fromField && monotonicNow() < deadline) {
        if (auto preceding = precedingText(element, ancestors, deadline)) {
            signals.precedingText = preceding->text;
            precedingFrame = preceding->frame;
            found.label = FieldLabelInference::infer(signals);
        }
    }
    const bool readHeading = detail == FieldReadDetail::full || found.label.source == FieldLabelSource::none;
    if (readHeading && monotonicNow() < deadline) {
        signals.groupHeading = groupHeading(element, ancestors, deadline);
        if (signals.groupHeading) found.label = FieldLabelInference::infer(signals);
    }
    found.groupHeading = signals.groupHeading;
    if (found.label.source == FieldLabelSource::titleElement) found.labelFrame = attributes.titleElementFrame;
    else if (found.label.source == FieldLabelSource::precedingText) found.labelFrame = precedingFrame;
    if (!hasScreenArea(found.labelFrame)) found.labelFrame.reset();
    const auto& assist = settings.fieldAssist;
    if (detail == FieldReadDetail::full && assist.includeSurroundingFormText && assist.maxSurroundingCharacters >= 1 &&
        monotonicNow() < deadline)
        found.surroundingText = surroundingText(element, ancestors, assist.maxSurroundingCharacters, deadline);
    return found;
}

}  // namespace daxel
