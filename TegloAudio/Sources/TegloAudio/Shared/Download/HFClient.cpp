#include "TegloAudio/Shared/Download/HFClient.hpp"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <set>

#include "DaxelCore/Support/Text.hpp"
#include "DaxelCore/Support/URLComponents.hpp"
#include "TegloAudio/ModelRegistry.hpp"
#include "TegloAudio/Shared/Download/DownloadTypes.hpp"

namespace teglo {

namespace Text = daxel::Text;

namespace {

std::atomic<bool> offline{false};

std::string trimmingWhiteSpaceAndLines(std::string_view text) { return std::string(Text::trimmingWhiteSpace(text)); }

std::string_view firstBytes(std::string_view body) { return body.substr(0, std::min<size_t>(body.size(), 512)); }

std::string_view trimSpacesTabs(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

std::string_view trimQuotes(std::string_view s) {
    while (!s.empty() && s.front() == '"') s.remove_prefix(1);
    while (!s.empty() && s.back() == '"') s.remove_suffix(1);
    return s;
}

/// Parses "EEE, dd MMM yyyy HH:mm:ss zzz" with the zone GMT (or UTC); seconds since 1970.
std::optional<double> parseHTTPDate(const std::string& value) {
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char day[4] = {}, month[4] = {}, zone[8] = {};
    int dd = 0, yyyy = 0, hh = 0, mm = 0, ss = 0, consumed = 0;
    if (std::sscanf(value.c_str(), "%3s, %2d %3s %4d %2d:%2d:%2d %7s%n", day, &dd, month, &yyyy, &hh, &mm, &ss, zone, &consumed) != 8)
        return std::nullopt;
    if (static_cast<size_t>(consumed) != value.size() || std::strlen(day) != 3 || value.find(',') != 3) return std::nullopt;
    bool dayKnown = false;
    for (const char* d : days) dayKnown |= value.compare(0, 3, d) == 0;
    int monthIndex = -1;
    for (int i = 0; i < 12; ++i)
        if (std::strcmp(month, months[i]) == 0) monthIndex = i;
    const std::string z = zone;
    if (!dayKnown || monthIndex < 0 || (z != "GMT" && z != "UTC")) return std::nullopt;
    std::tm tm{};
    tm.tm_year = yyyy - 1900;
    tm.tm_mon = monthIndex;
    tm.tm_mday = dd;
    tm.tm_hour = hh;
    tm.tm_min = mm;
    tm.tm_sec = ss;
    return static_cast<double>(timegm(&tm));
}

std::mutex warnedMutex;
std::set<std::string> warnedHosts;

/// One warning per host (and port) that the token was kept from.
void warnWithheld(const std::optional<daxel::URLComponents>& target, const std::string& why) {
    const std::string host = target && target->host() ? Text::lowercased(*target->host()) : std::string();
    std::string label = host.empty() ? std::string("an unknown host") : host;
    if (target && target->port()) {
        label.push_back(':');
        label += std::to_string(*target->port());
    }
    {
        std::lock_guard lock(warnedMutex);
        if (!warnedHosts.insert(label).second) return;
    }
    HFClient::logger().warning("Not sending the hub token to " + label + why);
}

}  // namespace

const AppLogger& HFClient::logger() {
    static const AppLogger shared("HFClient");
    return shared;
}

URLSession& HFClient::session() {
    static URLSession shared([] {
        URLSessionConfiguration configuration = URLSessionConfiguration::defaultConfiguration();
        configuration.connectionProxyDictionary = ModelRegistry::configureProxySettings();
        return configuration;
    }());
    return shared;
}

bool HFClient::offlineMode() { return offline.load(std::memory_order_relaxed); }
void HFClient::setOfflineMode(bool value) { offline.store(value, std::memory_order_relaxed); }

std::optional<std::string> HFClient::huggingFaceToken() {
    for (const char* name : {"HF_TOKEN", "HUGGING_FACE_HUB_TOKEN", "HUGGINGFACEHUB_API_TOKEN"})
        if (const char* value = std::getenv(name)) return std::string(value);
    return std::nullopt;
}

void HFClient::authorize(URLRequest& request) {
    const auto token = huggingFaceToken();
    if (!token) return;
    const auto target = daxel::URLComponents::parse(request.url);
    const auto base = daxel::URLComponents::parse(ModelRegistry::baseURL());
    const std::string host = target && target->host() ? Text::lowercased(*target->host()) : std::string();
    const std::string scheme = target && target->scheme() ? Text::lowercased(*target->scheme()) : std::string();
    const std::string baseHost = base && base->host() ? Text::lowercased(*base->host()) : std::string();
    const bool sameHost = !host.empty() && host == baseHost && (!target || !base || target->port() == base->port());
    const bool safeScheme = scheme == "https" || (scheme == "http" && daxel::isLoopbackHost(host));
    if (sameHost && safeScheme) {
        request.setValue("Bearer " + *token, "Authorization");
        return;
    }
    warnWithheld(target, sameHost ? " over plain http" : ", which is not the hub's host");
}

void HFClient::noteRedirect(const URLRequest& request, const std::string& location) {
    if (!request.value("Authorization") || location.empty() || location.front() == '/') return;
    const auto from = daxel::URLComponents::parse(request.url);
    const auto to = daxel::URLComponents::parse(location);
    if (!from || !to || !to->host()) return;
    const bool sameHost = from->host() && Text::lowercased(*from->host()) == Text::lowercased(*to->host()) && from->port() == to->port();
    if (!sameHost) warnWithheld(to, ", which is not the hub's host");
}

std::optional<std::string> HFClient::nextPageURL(const HTTPURLResponse& response) {
    const auto header = response.value("Link");
    if (!header) return std::nullopt;
    std::string_view rest = *header;
    while (!rest.empty()) {
        const auto open = rest.find('<');
        if (open == std::string_view::npos) return std::nullopt;
        const auto close = rest.find('>', open);
        if (close == std::string_view::npos) return std::nullopt;
        const std::string target(rest.substr(open + 1, close - open - 1));
        const auto comma = rest.find(',', close);
        const std::string parameters = Text::lowercased(rest.substr(close + 1, comma == std::string_view::npos ? std::string_view::npos : comma - close - 1));
        const auto rel = parameters.find("rel=");
        if (rel != std::string::npos) {
            std::string_view value = std::string_view(parameters).substr(rel + 4);
            if (const auto semicolon = value.find(';'); semicolon != std::string_view::npos) value = value.substr(0, semicolon);
            value = trimQuotes(trimSpacesTabs(value));
            bool next = false;
            size_t at = 0;
            while (at < value.size()) {
                const auto space = value.find(' ', at);
                const auto token = value.substr(at, space == std::string_view::npos ? std::string_view::npos : space - at);
                if (token == "next") next = true;
                if (space == std::string_view::npos) break;
                at = space + 1;
            }
            if (next) {
                const auto parsed = daxel::URLComponents::parse(target);
                if (!parsed || !parsed->string()) return std::nullopt;
                return target;
            }
        }
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    return std::nullopt;
}

bool HFClient::looksLikeHTML(std::string_view body) {
    const std::string text = trimmingWhiteSpaceAndLines(Text::lowercased(Text::repairingUTF8(firstBytes(body))));
    return text.rfind("<!doctype html", 0) == 0 || text.rfind("<html", 0) == 0 || text.rfind("<?xml", 0) == 0;
}

void HFClient::validateJSONResponse(std::string_view body, const std::string& path) {
    const std::string_view head = firstBytes(body);
    if (Text::isValidUTF8(head)) {
        const std::string trimmed = trimmingWhiteSpaceAndLines(head);
        if (trimmed.rfind('<', 0) == 0 || looksLikeHTML(body))
            throw DownloadError::htmlErrorResponse(path, std::string(Text::graphemePrefix(trimmed, 100)));
        return;
    }
    if (looksLikeHTML(body)) throw DownloadError::htmlErrorResponse(path, "");
}

std::optional<double> HFClient::retryAfter(const HTTPURLResponse& response) {
    const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    return retryAfter(response, now);
}

std::optional<double> HFClient::retryAfter(const HTTPURLResponse& response, double nowSince1970) {
    const auto value = response.value("Retry-After");
    if (!value) return std::nullopt;
    if (!value->empty() && !Text::isWhiteSpace(static_cast<unsigned char>(value->front()))) {
        char* end = nullptr;
        const char* start = value->c_str();
        const double seconds = std::strtod(start, &end);
        if (end == start + value->size()) return (seconds > 0) ? seconds : 0.0;  // NaN and negatives give 0
    }
    if (const auto moment = parseHTTPDate(*value)) return std::max(0.0, *moment - nowSince1970);
    return std::nullopt;
}

}  // namespace teglo
