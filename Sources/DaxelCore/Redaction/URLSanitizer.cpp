#include "DaxelCore/Redaction/URLSanitizer.hpp"

#include "DaxelCore/Privacy/CredentialRedactor.hpp"
#include "DaxelCore/Support/Regex.hpp"
#include "DaxelCore/Support/URLComponents.hpp"

#include <optional>
#include <vector>

namespace daxel::URLSanitizer {

namespace {

/// True when a value read from the address is one to replace under a sensitive name.
bool isSecretValue(std::string_view name, const std::string& value) {
    return !value.empty() && value != placeholder && isSensitiveQueryName(URLComponents::percentDecoded(name));
}

/// The fragment with the values of its sensitive "name=value" pieces replaced.
std::string sanitizedFragment(const std::string& fragment, std::int64_t& count) {
    if (fragment.find('=') == std::string::npos) return fragment;
    std::string out;
    std::size_t start = 0;
    while (true) {
        const std::size_t amp = fragment.find('&', start);
        const std::string piece = fragment.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
        const std::size_t eq = piece.find('=');
        if (eq != std::string::npos &&
            isSecretValue(piece.substr(0, eq), URLComponents::percentDecoded(piece.substr(eq + 1)))) {
            out += piece.substr(0, eq + 1);
            out += placeholder;
            ++count;
        } else {
            out += piece;
        }
        if (amp == std::string::npos) break;
        out.push_back('&');
        start = amp + 1;
    }
    return out;
}

/// Only the scheme and host of the address; carries none of its other values.
std::string fallback(const URLComponents& components) {
    URLComponents bare;
    bare.setScheme(components.scheme());
    bare.setPercentEncodedHost(components.percentEncodedHost());
    return bare.string().value_or("");
}

/// The text of a redaction with every marker turned into the bare placeholder.
std::string withPlaceholders(const std::string& redacted) {
    static const Regex marker(R"re(\[REDACTED:[a-z_]+\])re");
    return marker.replacingMatches(redacted, Regex::escapedTemplate(placeholder));
}

}  // namespace

Result sanitize(std::string_view url, const CredentialRedactor& redactor) {
    auto parsed = URLComponents::parse(url);
    if (!parsed) {
        // Not an address at all: it is still kept, so the redactor still runs over it.
        const RedactionResult redacted = redactor.redact(url);
        if (redacted.count == 0) return {std::string(url), 0};
        return {withPlaceholders(redacted.text), redacted.count};
    }
    URLComponents components = std::move(*parsed);
    std::int64_t count = 0;

    if (components.percentEncodedPassword()) {
        components.setPercentEncodedPassword(std::string(placeholder));
        count = 1;
    }

    if (auto items = components.percentEncodedQueryItems()) {
        for (URLQueryItem& item : *items) {
            if (item.value && isSecretValue(item.name, URLComponents::percentDecoded(*item.value))) {
                item.value = std::string(placeholder);
                ++count;
            }
        }
        components.setPercentEncodedQueryItems(items);
    }

    if (const auto& fragment = components.percentEncodedFragment()) {
        components.setPercentEncodedFragment(sanitizedFragment(*fragment, count));
    }

    const std::optional<std::string> joined = components.string();
    if (!joined) return {fallback(components), count};

    const RedactionResult redacted = redactor.redact(*joined);
    if (redacted.count == 0) return {*joined, count};

    const std::int64_t total = count + redacted.count;
    if (const auto reread = URLComponents::parse(withPlaceholders(redacted.text))) {
        if (auto text = reread->string()) return {std::move(*text), total};
    }
    return {fallback(components), total};
}

}  // namespace daxel::URLSanitizer
