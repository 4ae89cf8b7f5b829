#include "DaxelCore/Privacy/ContentFingerprint.hpp"

#include "DaxelCore/Privacy/SHA256Digest.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "DaxelCore/Support/URLComponents.hpp"

#include <algorithm>
#include <vector>

namespace daxel::ContentFingerprint {

namespace {

constexpr std::uint64_t fnvOffsetBasis = 14695981039346656037ULL;
constexpr std::uint64_t fnvPrime = 1099511628211ULL;

bool isIgnoredQueryParameter(std::string_view encodedName) {
    const std::string name = Text::lowercased(URLComponents::percentDecoded(encodedName));
    return std::find(ignoredQueryParameters.begin(), ignoredQueryParameters.end(), name) !=
           ignoredQueryParameters.end();
}

std::string asciiLowercased(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

/// Puts the host in lower case. A plain host is decoded, lower-cased with the full mapping and
/// set again, which writes its escapes the one way the address facility writes them. A host
/// whose decoded form holds ":" (an IP literal, or an escaped colon) would change shape when set
/// in plain form, so its written form is lower-cased letter by letter instead.
void lowercaseHost(URLComponents& components) {
    const std::optional<std::string> host = components.host();
    if (!host) return;
    const std::string lower = Text::lowercased(*host);
    if (lower.find(':') == std::string::npos) {
        components.setHost(lower);
    } else {
        components.setPercentEncodedHost(asciiLowercased(*components.percentEncodedHost()));
    }
}

}  // namespace

std::string normalize(std::string_view text) {
    const std::string lower = Text::lowercased(text);
    std::string out;
    out.reserve(lower.size());
    for (std::string_view word : Text::splitOnWhiteSpace(lower)) {
        if (!out.empty()) out.push_back(' ');
        out.append(word);
    }
    return out;
}

std::string hash(std::string_view text) { return SHA256Digest::hexString(normalize(text)); }

std::string hash(std::string_view text, std::optional<std::string_view> appBundleID,
                 std::optional<std::string_view> windowTitle, std::optional<std::string_view> url) {
    std::string joined(appBundleID.value_or(""));
    joined += recordFieldSeparator;
    joined += normalize(windowTitle.value_or(""));
    joined += recordFieldSeparator;
    if (url) joined += canonicalURLString(*url);
    joined += recordFieldSeparator;
    joined += normalize(text);
    return SHA256Digest::hexString(joined);
}

std::string canonicalURLString(std::string_view address) {
    std::optional<URLComponents> components = URLComponents::parse(address);
    if (!components) return std::string(address);

    components->setFragment(std::nullopt);

    // The kept items are written back as they stood in the address, so their escapes are the
    // same on every call and a query without tracking parameters comes back byte for byte.
    if (auto items = components->percentEncodedQueryItems()) {
        std::erase_if(*items, [](const URLQueryItem& item) { return isIgnoredQueryParameter(item.name); });
        if (items->empty()) {
            components->setQuery(std::nullopt);
        } else {
            components->setPercentEncodedQueryItems(*items);
        }
    }

    lowercaseHost(*components);

    return components->string().value_or(std::string(address));
}

std::uint64_t fnv1a(std::string_view text) {
    std::uint64_t h = fnvOffsetBasis;
    for (char c : text) {
        h ^= static_cast<std::uint8_t>(c);
        h *= fnvPrime;
    }
    return h;
}

std::unordered_set<std::uint64_t> shingles(std::string_view text, std::int64_t size) {
    const std::string normalized = normalize(text);
    std::unordered_set<std::uint64_t> result;
    if (normalized.empty()) return result;

    // The normalised text separates its words by single spaces, so every window of words is one
    // stretch of it: from the start of its first word to the end of its last.
    std::vector<std::size_t> starts;
    std::vector<std::size_t> ends;
    std::size_t start = 0;
    while (true) {
        const std::size_t space = normalized.find(' ', start);
        starts.push_back(start);
        ends.push_back(space == std::string::npos ? normalized.size() : space);
        if (space == std::string::npos) break;
        start = space + 1;
    }

    const std::size_t width = static_cast<std::size_t>(std::max<std::int64_t>(size, 1));
    const std::size_t count = starts.size();
    if (count < width) {
        result.insert(fnv1a(normalized));
        return result;
    }
    result.reserve(count - width + 1);
    const std::string_view view = normalized;
    for (std::size_t first = 0; first + width <= count; ++first) {
        const std::size_t last = first + width - 1;
        result.insert(fnv1a(view.substr(starts[first], ends[last] - starts[first])));
    }
    return result;
}

double similarity(std::string_view a, std::string_view b, std::int64_t shingleSize) {
    const auto setA = shingles(a, shingleSize);
    const auto setB = shingles(b, shingleSize);
    if (setA.empty() && setB.empty()) return 1.0;
    const auto& smaller = setA.size() <= setB.size() ? setA : setB;
    const auto& larger = setA.size() <= setB.size() ? setB : setA;
    std::size_t common = 0;
    for (std::uint64_t element : smaller) common += larger.count(element);
    const std::size_t unionSize = setA.size() + setB.size() - common;
    return static_cast<double>(common) / static_cast<double>(unionSize);
}

bool isMeaningfulChange(std::string_view from, std::string_view to, double threshold) {
    return similarity(from, to, 3) < threshold;
}

}  // namespace daxel::ContentFingerprint
