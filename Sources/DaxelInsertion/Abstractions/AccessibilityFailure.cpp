#include "DaxelInsertion/Abstractions/AccessibilityBackend.hpp"

namespace daxel::insertion {

std::optional<int64_t> checkedSum(int64_t a, int64_t b) noexcept {
    int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) return std::nullopt;
    return sum;
}

namespace {

std::string reasonFor(AccessibilityFailure::Kind kind, int32_t code) {
    using K = AccessibilityFailure::Kind;
    switch (kind) {
        case K::failure: return "Accessibility error " + std::to_string(code);
        case K::apiDisabled: return "Accessibility access is turned off for Daxel";
        case K::invalidElement: return "the field is no longer on screen";
        case K::attributeUnsupported:
        case K::notImplemented: return "the app doesn't support this through Accessibility";
        case K::cannotComplete: return "the app didn't respond in time";
        case K::illegalArgument: return "the app rejected the change";
        case K::noValue: return "the field has no readable value";
    }
    return {};
}

}  // namespace

AccessibilityFailure::AccessibilityFailure(Kind kind, int32_t code)
    : kind_(kind), code_(kind == Kind::failure ? code : 0), reason_(reasonFor(kind, code_)) {}

AccessibilityFailure AccessibilityFailure::fromCode(int32_t code) {
    switch (code) {
        case -25211: return AccessibilityFailure(Kind::apiDisabled);
        case -25202: return AccessibilityFailure(Kind::invalidElement);
        case -25205:
        case -25206:
        case -25213: return AccessibilityFailure(Kind::attributeUnsupported);
        case -25208: return AccessibilityFailure(Kind::notImplemented);
        case -25204: return AccessibilityFailure(Kind::cannotComplete);
        case -25201: return AccessibilityFailure(Kind::illegalArgument);
        case -25212: return AccessibilityFailure(Kind::noValue);
        default: return AccessibilityFailure(Kind::failure, code);
    }
}

}  // namespace daxel::insertion
