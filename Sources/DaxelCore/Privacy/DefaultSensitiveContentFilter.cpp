#include "DaxelCore/Privacy/DefaultSensitiveContentFilter.hpp"

#include "DaxelCore/Privacy/CredentialRedactor.hpp"
#include "DaxelCore/Privacy/SensitiveDefaults.hpp"
#include "DaxelCore/Redaction/URLSanitizer.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "DaxelCore/Support/URLComponents.hpp"

#include <algorithm>
#include <limits>
#include <string>

namespace daxel {

namespace {

/// The first `limit` characters of the text. A text with no more bytes than the limit has no
/// more characters either and is left alone without being segmented.
void cut(std::string& text, std::int64_t limit) {
    const auto count = static_cast<std::size_t>(limit);
    if (text.size() <= count) return;
    text.resize(Text::graphemePrefix(text, count).size());
}

struct Limits {
    std::int64_t maximum;
    std::int64_t beforeRedaction;
};

Limits limits(const CaptureSettings& settings) {
    const std::int64_t maximum = std::max<std::int64_t>(settings.maxCharactersPerObservation, 0);
    constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
    const std::int64_t margin = DefaultSensitiveContentFilter::truncationMargin;
    return {maximum, maximum > largest - margin ? largest : maximum + margin};
}

bool isEmptyText(const std::optional<std::string>& text) { return !text || text->empty(); }

/// True when the copy holds nothing worth storing: blank visible text (trimmed for this test
/// only), no field text, selection or title (not trimmed), and no address.
bool holdsNothing(const CaptureObservation& copy) {
    return Text::trimmingWhiteSpace(copy.visibleText).empty() && isEmptyText(copy.focusedFieldText) &&
           isEmptyText(copy.selectedText) && isEmptyText(copy.windowTitle) && !copy.url;
}

/// Why an observation with nothing storable left is dropped.
DropReason nothingLeft(const CaptureObservation& observation) {
    return observation.isSecureFieldFocused ? DropReason::secureField() : DropReason::empty();
}

/// The host of an address that does not split cleanly (a port out of range, say): the authority
/// after "//" up to the path, without user information and port. Such an address still names its
/// site, so the site rules must see it.
std::optional<std::string> looseHost(std::string_view address) {
    auto slashes = address.find("//");
    if (slashes == std::string_view::npos) return std::nullopt;
    std::string_view authority = address.substr(slashes + 2);
    authority = authority.substr(0, authority.find_first_of("/?#\\"));
    if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    if (!authority.empty() && authority.front() == '[') {
        auto close = authority.find(']');
        authority = authority.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
    } else if (auto colon = authority.find(':'); colon != std::string_view::npos) {
        authority = authority.substr(0, colon);
    }
    if (authority.empty()) return std::nullopt;
    return std::string(authority);
}

}  // namespace

std::optional<DropReason> DefaultSensitiveContentFilter::exclusion(std::optional<std::string_view> appBundleID,
                                                                   std::optional<std::string_view> host,
                                                                   const CaptureSettings& settings) {
    if (appBundleID) {
        if (SensitiveDefaults::isSensitiveBundleID(*appBundleID)) return DropReason::sensitiveApp(std::string(*appBundleID));
        if (settings.excludedBundleIDs.count(std::string(*appBundleID)) != 0) {
            return DropReason::userExcludedApp(std::string(*appBundleID));
        }
    }
    if (host) {
        std::string lower = Text::lowercased(*host);
        if (SensitiveDefaults::isSensitiveHost(lower)) return DropReason::sensitiveHost(std::move(lower));
        if (SensitiveDefaults::hostMatches(lower, settings.excludedHosts)) {
            return DropReason::userExcludedHost(std::move(lower));
        }
    }
    return std::nullopt;
}

const CredentialRedactor& DefaultSensitiveContentFilter::redactor() const {
    return redactor_ ? *redactor_ : CredentialRedactor::shared();
}

FilterDecision DefaultSensitiveContentFilter::evaluate(const CaptureObservation& observation,
                                                       const CaptureSettings& settings) const {
    // The host of the address as captured, before the copy may lose the address.
    std::optional<std::string> host;
    if (observation.url) {
        if (auto components = URLComponents::parse(*observation.url)) host = components->host();
        else host = looseHost(*observation.url);
    }
    if (auto reason = exclusion(observation.app.bundleID, host, settings)) return FilterDecision::drop(std::move(*reason));
    if (observation.isPrivateBrowsing) return FilterDecision::drop(DropReason::privateBrowsing());

    CaptureObservation copy = observation;
    if (!settings.captureBrowserURLs) copy.url.reset();
    if (observation.isSecureFieldFocused) {
        copy.focusedFieldText.reset();
        copy.selectedText.reset();
    } else if (!settings.captureFocusedFields) {
        copy.focusedFieldText.reset();
    }

    const Limits limit = limits(settings);
    std::int64_t redactions = 0;
    std::int64_t focusedFieldRedactions = 0;
    const auto redact = [&](std::string& text) {
        RedactionResult result = redactor().redact(text);
        redactions += result.count;
        text = std::move(result.text);
    };

    try {
        if (copy.url) {
            URLSanitizer::Result sanitized = URLSanitizer::sanitize(*copy.url, redactor());
            copy.url = std::move(sanitized.url);
            redactions = sanitized.redactions;
        }
        for (std::string* text : {&copy.visibleText, copy.focusedFieldText ? &*copy.focusedFieldText : nullptr,
                                  copy.selectedText ? &*copy.selectedText : nullptr,
                                  copy.windowTitle ? &*copy.windowTitle : nullptr}) {
            if (!text) continue;
            cut(*text, limit.beforeRedaction);
            const std::int64_t before = redactions;
            redact(*text);
            if (copy.focusedFieldText && text == &*copy.focusedFieldText) focusedFieldRedactions = redactions - before;
            cut(*text, limit.maximum);
        }
        // The path and the application's name are stored too, so they are redacted like the
        // texts; they are not cut.
        if (copy.documentPath) redact(*copy.documentPath);
        redact(copy.app.name);
    } catch (const RedactionError&) {
        // What could not be checked is never kept: nothing storable is left.
        return FilterDecision::drop(nothingLeft(observation));
    }

    if (holdsNothing(copy)) return FilterDecision::drop(nothingLeft(observation));
    return FilterDecision::keep(std::move(copy), redactions, focusedFieldRedactions);
}

}  // namespace daxel
