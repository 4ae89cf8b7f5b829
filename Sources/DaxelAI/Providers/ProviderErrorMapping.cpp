#include "DaxelAI/Providers/ProviderErrorMapping.hpp"

#include <algorithm>
#include <charconv>

#include "DaxelAI/Providers/ReplyReading.hpp"
#include "DaxelCore/Privacy/CredentialRedactor.hpp"
#include "DaxelCore/Support/Cancellation.hpp"
#include "DaxelCore/Support/JSONValue.hpp"
#include "DaxelCore/Support/Text.hpp"

namespace daxel::ProviderErrorMapping {

namespace {

/// The whole text as a number in the C locale, a leading "+" allowed; none when any character
/// is left over.
std::optional<double> number(std::string_view text) {
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.starts_with('-')) return std::nullopt;
    }
    double value = 0;
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (failure != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string_view trimmingSpacesAndTabs(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

std::optional<std::string> jsonMessage(std::string_view body) {
    const auto parsed = ReplyReading::parsed(body);
    if (!parsed) return std::nullopt;
    const JSONValue& json = *parsed;
    const JSONValue* error = json.find("error");
    const JSONValue* typeValue = error ? error->find("type") : nullptr;
    const std::string* type = typeValue ? typeValue->stringValue() : nullptr;
    const std::string* message = nullptr;
    if (const JSONValue* inner = error ? error->find("message") : nullptr) message = inner->stringValue();
    if (!message && error) message = error->stringValue();
    if (!message)
        if (const JSONValue* top = json.find("message")) message = top->stringValue();
    if (type && message) return *type + ": " + *message;
    if (type) return *type;
    if (message) return *message;
    return std::nullopt;
}

}  // namespace

std::optional<std::string> redacted(std::string_view text) {
    try {
        return CredentialRedactor::shared().redact(text).text;
    } catch (const RedactionError&) {
        return std::nullopt;
    }
}

bool isOffline(URLErrorCode code) {
    switch (code) {
        case URLErrorCode::notConnectedToInternet:
        case URLErrorCode::cannotFindHost:
        case URLErrorCode::dnsLookupFailed:
        case URLErrorCode::dataNotAllowed:
        case URLErrorCode::internationalRoamingOff: return true;
        default: return false;
    }
}

std::string describe(const URLError& error) {
    switch (error.code()) {
        case URLErrorCode::timedOut: return "the request timed out";
        case URLErrorCode::notConnectedToInternet: return "no internet connection";
        case URLErrorCode::cannotFindHost:
        case URLErrorCode::dnsLookupFailed: return "could not resolve the host";
        case URLErrorCode::cannotConnectToHost: return "could not connect to the host";
        case URLErrorCode::networkConnectionLost: return "the network connection was lost";
        case URLErrorCode::secureConnectionFailed:
        case URLErrorCode::serverCertificateUntrusted: return "a secure connection could not be made";
        default: return "network error " + std::to_string(error.rawCode());
    }
}

DaxelError error(std::string_view provider, std::exception_ptr transportError) {
    try {
        std::rethrow_exception(transportError);
    } catch (const DaxelError& e) {
        return e;
    } catch (const CancellationError&) {
        return DaxelError::cancelled();
    } catch (const URLError& e) {
        if (e.code() == URLErrorCode::cancelled) return DaxelError::cancelled();
        // Not a passing fault worth a retry: the same request would send the same flood.
        if (e.code() == URLErrorCode::dataLengthExceedsMaximum) return ReplyReading::tooLong(provider);
        if (isOffline(e.code())) return DaxelError::providerUnreachable(std::string(provider), describe(e));
        return DaxelError::providerUnavailable(std::string(provider), describe(e));
    } catch (const std::exception& e) {
        return DaxelError::providerUnavailable(std::string(provider), redacted(e.what()).value_or("an unexpected error"));
    } catch (...) {
        return DaxelError::providerUnavailable(std::string(provider), "an unexpected error");
    }
}

DaxelError error(std::string_view provider, int64_t status, const HTTPHeaders& headers, std::string_view body) {
    const std::string message = apiMessage(body).value_or("HTTP " + std::to_string(status));
    if (status == 429) return DaxelError::rateLimited(std::string(provider), retryAfter(headers));
    if (std::find(transientStatuses.begin(), transientStatuses.end(), status) != transientStatuses.end())
        return DaxelError::providerUnavailable(std::string(provider), "HTTP " + std::to_string(status) + ": " + message);
    return DaxelError::providerRejected(std::string(provider), status, message);
}

std::optional<std::string> apiMessage(std::string_view body) {
    if (body.empty()) return std::nullopt;
    std::optional<std::string> message = jsonMessage(body);
    if (!message) {
        const std::string head = Text::repairingUTF8(body.substr(0, 300));
        const std::string_view trimmed = Text::trimmingWhiteSpace(head);
        if (trimmed.empty()) return std::nullopt;
        message = std::string(trimmed);
    }
    return redacted(*message);
}

std::optional<double> retryAfter(const HTTPHeaders& headers) {
    if (const auto seconds = headers.find("retry-after"); seconds != headers.end())
        if (auto value = number(trimmingSpacesAndTabs(seconds->second))) return value;
    if (const auto milliseconds = headers.find("retry-after-ms"); milliseconds != headers.end())
        if (auto value = number(milliseconds->second)) return *value / 1000;
    return std::nullopt;
}

}  // namespace daxel::ProviderErrorMapping
