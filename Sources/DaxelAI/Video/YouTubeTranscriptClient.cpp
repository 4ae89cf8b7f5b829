#include "DaxelAI/Video/YouTubeTranscriptClient.hpp"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "DaxelCore/Support/Cancellation.hpp"
#include "DaxelCore/Support/Regex.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "DaxelCore/Support/URLComponents.hpp"

namespace daxel {

namespace {

constexpr std::string_view playerAddress = "https://www.youtube.com/youtubei/v1/player?prettyPrint=false";
/// The latest start a caption may have: 2^31 - 1 seconds, far beyond any video, so that a
/// start always rounds down to a whole number of seconds without overflow.
constexpr double latestStart = 2147483647.0;

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> out;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find(separator, start);
        out.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return out;
        start = end + 1;
    }
}

bool isHost(const std::string& host, std::string_view domain) {
    if (host == domain) return true;
    return host.size() > domain.size() && host.ends_with(domain) && host[host.size() - domain.size() - 1] == '.';
}

std::vector<std::string> pathComponents(const URLComponents& url) {
    std::vector<std::string> out;
    const std::string path = url.path();
    for (const auto component : split(path, '/'))
        if (!component.empty()) out.emplace_back(component);
    return out;
}

bool isIdentifier(std::string_view candidate) {
    const std::u32string points = Text::codePoints(candidate);
    if (points.size() != 11) return false;
    for (const char32_t c : points)
        if (!(Text::isLetter(c) || Text::isDecimalDigit(c) || c == U'-' || c == U'_')) return false;
    return true;
}

const std::string* stringAt(const JSONValue& value, std::initializer_list<std::string_view> path) {
    const JSONValue* at = &value;
    for (const auto key : path) {
        at = at->find(key);
        if (!at) return nullptr;
    }
    return at->stringValue();
}

std::optional<std::string> optionalString(const std::string* s) {
    return s ? std::optional<std::string>(*s) : std::nullopt;
}

/// A decimal integer with an optional sign that a 64-bit integer holds.
std::optional<int64_t> decimalInteger(const std::string& text) {
    std::size_t digits = text.starts_with('+') || text.starts_with('-') ? 1 : 0;
    if (digits == text.size()) return std::nullopt;
    for (std::size_t i = digits; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (errno == ERANGE) return std::nullopt;
    return static_cast<int64_t>(value);
}

/// A number written whole as a floating-point number.
std::optional<double> floatingPoint(const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text->c_str(), &end);
    if (end != text->c_str() + text->size()) return std::nullopt;
    return value;
}

std::string lowercasedStatus(const std::string& status) {
    std::string out = Text::lowercased(status);
    for (char& c : out)
        if (c == '_') c = ' ';
    return out;
}

/// The length of "<p" or "<text" at `at` when the name ends there as a word ends (so "<p>" and
/// "<p t=" but not "<para"); else 0.
std::size_t captionElementName(std::string_view document, std::size_t at) {
    static const Regex name("\\A<(?:p|text)\\b");
    std::size_t end = at + 1;
    if (document.compare(end, 4, "text") == 0) {
        end += 4;
    } else if (document.compare(end, 1, "p") == 0) {
        end += 1;
    } else {
        return 0;
    }
    // Whether a word ends there depends only on the character after the name.
    std::size_t next = end;
    if (next < document.size()) Text::decodeCodePoint(document, next);
    return name.isMatch(document.substr(at, next - at)) ? end - at : 0;
}

/// The first "</p>" or "</text>" at or after `from`.
std::optional<TextRange> closingTag(std::string_view document, std::size_t from) {
    for (std::size_t at = document.find("</", from); at != std::string_view::npos; at = document.find("</", at + 2)) {
        if (document.compare(at + 2, 2, "p>") == 0) return TextRange{at, 4};
        if (document.compare(at + 2, 5, "text>") == 0) return TextRange{at, 7};
    }
    return std::nullopt;
}

/// The text without its tags: each "<" with at least one character before the next ">" goes,
/// up to and with that ">".
std::string withoutMarkup(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    for (std::size_t open = text.find('<'); open != std::string_view::npos; open = text.find('<', from)) {
        const std::size_t close = text.find('>', open + 1);
        if (close == std::string_view::npos) break;  // nothing closes after here
        if (close == open + 1) {
            out.append(text.substr(from, close - from));
            from = close;
            continue;
        }
        out.append(text.substr(from, open - from));
        from = close + 1;
    }
    out.append(text.substr(from));
    return out;
}

/// The text with every occurrence of `from`, left to right and not overlapping, written as `to`.
std::string replacingAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    for (std::size_t at = text.find(from); at != std::string_view::npos; at = text.find(from, start)) {
        out.append(text.substr(start, at - start)).append(to);
        start = at + from.size();
    }
    out.append(text.substr(start));
    return out;
}

}  // namespace

const std::string& YouTubeTranscriptClient::userAgent() {
    static const std::string agent =
        "com.google.android.youtube/" + std::string(clientVersion) + " (Linux; U; Android 14) gzip";
    return agent;
}

std::vector<std::string> YouTubeTranscriptClient::systemLanguages() {
    std::vector<std::string> out;
    const auto add = [&](std::string_view tag) {
        if (tag.size() < 2 || tag == "C" || tag.starts_with("C.") || tag == "POSIX") return;
        out.emplace_back(tag.substr(0, 2));
    };
    if (const char* list = std::getenv("LANGUAGE"); list && *list) {
        for (const auto tag : split(list, ':')) add(tag);
    } else {
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
            if (const char* value = std::getenv(name); value && *value) {
                add(value);
                break;
            }
    }
    return out;
}

YouTubeTranscriptClient::YouTubeTranscriptClient(std::shared_ptr<HTTPTransport> transport,
                                                 std::optional<std::vector<std::string>> preferredLanguages)
    : transport_(std::move(transport)),
      preferredLanguages_(preferredLanguages ? std::move(*preferredLanguages) : systemLanguages()) {
    preferredLanguages_.emplace_back("en");
}

bool YouTubeTranscriptClient::supports(std::string_view url) const { return videoID(url).has_value(); }

std::optional<std::string> YouTubeTranscriptClient::videoID(std::string_view address) {
    const auto url = URLComponents::parse(address);
    if (!url || !url->host()) return std::nullopt;
    const std::string host = Text::lowercased(*url->host());
    const auto components = pathComponents(*url);
    std::optional<std::string> candidate;
    if (host == "youtu.be") {
        if (!components.empty()) candidate = components.front();
    } else if (isHost(host, "youtube.com") || isHost(host, "youtube-nocookie.com")) {
        if (components.empty()) return std::nullopt;
        const std::string& first = components.front();
        if (first == "watch") {
            for (const auto& item : url->queryItems().value_or(std::vector<URLQueryItem>{}))
                if (item.name == "v") {
                    if (item.value && !item.value->empty()) candidate = item.value;
                    break;
                }
        } else if ((first == "shorts" || first == "live" || first == "embed" || first == "v") && components.size() >= 2) {
            candidate = components[1];
        }
    }
    if (!candidate || !isIdentifier(*candidate)) return std::nullopt;
    return candidate;
}

VideoTranscript YouTubeTranscriptClient::transcript(std::string_view url, std::stop_token token) {
    const auto id = videoID(url);
    if (!id) throw VideoTranscriptError::unsupported();
    const JSONValue player = playerResponse(*id, token);

    const auto title = optionalString(stringAt(player, {"videoDetails", "title"}));
    if (const std::string* status = stringAt(player, {"playabilityStatus", "status"}); status && *status != "OK") {
        const std::string* reason = stringAt(player, {"playabilityStatus", "reason"});
        throw VideoTranscriptError::unavailable(reason ? *reason : lowercasedStatus(*status));
    }
    const auto track = choose(tracks(player));
    if (!track) throw VideoTranscriptError::noCaptions(title);

    auto segments = parseCues(Text::repairingUTF8(get(captionAddress(track->baseURL), token)), token);
    if (segments.empty()) throw VideoTranscriptError::noCaptions(title);

    VideoTranscript transcript;
    transcript.videoID = *id;
    transcript.title = title.value_or("YouTube video");
    transcript.channel = optionalString(stringAt(player, {"videoDetails", "author"}));
    if (const std::string* length = stringAt(player, {"videoDetails", "lengthSeconds"}))
        transcript.durationSeconds = decimalInteger(*length);
    transcript.description = optionalString(stringAt(player, {"videoDetails", "shortDescription"}));
    transcript.language = track->language;
    transcript.isAutoGenerated = track->isAutoGenerated;
    transcript.segments = std::move(segments);
    return transcript;
}

JSONValue YouTubeTranscriptClient::playerResponse(const std::string& videoID, std::stop_token token) const {
    const JSONValue body = JSONValue::object(
        {{"context", JSONValue::object({{"client", JSONValue::object({{"clientName", "ANDROID"},
                                                                      {"clientVersion", std::string(clientVersion)},
                                                                      {"androidSdkVersion", 34},
                                                                      {"hl", "en"}})}})},
         {"videoId", videoID}});
    HTTPRequest request{std::string(playerAddress), "POST",
                        {{"Content-Type", "application/json"}, {"User-Agent", userAgent()}, {"Accept-Language", "en"}},
                        body.compact(), requestTimeout};
    const HTTPResponse response = send(request, std::move(token));
    try {
        return JSONValue::parse(response.body);
    } catch (...) {
        throw VideoTranscriptError::network("YouTube sent something unexpected.");
    }
}

std::vector<YouTubeTranscriptClient::Track> YouTubeTranscriptClient::tracks(const JSONValue& player) {
    std::vector<Track> out;
    const JSONValue* list = player.find("captions");
    if (list) list = list->find("playerCaptionsTracklistRenderer");
    if (list) list = list->find("captionTracks");
    if (!list || !list->arrayValue()) return out;
    for (const auto& element : *list->arrayValue()) {
        const std::string* base = element.find("baseUrl") ? element.find("baseUrl")->stringValue() : nullptr;
        if (!base) continue;
        // The address comes from the reply: only the site's own caption service over https is
        // fetched, never a loopback, local or third-party address.
        const auto url = URLComponents::parse(*base);
        if (!url || !url->scheme() || Text::lowercased(*url->scheme()) != "https" || !url->host() ||
            !isHost(Text::lowercased(*url->host()), "youtube.com"))
            continue;
        const std::string* language = stringAt(element, {"languageCode"});
        const std::string* kind = stringAt(element, {"kind"});
        out.push_back(Track{*base, language ? *language : "und", kind && *kind == "asr"});
    }
    return out;
}

std::optional<YouTubeTranscriptClient::Track> YouTubeTranscriptClient::choose(const std::vector<Track>& tracks) const {
    const auto firstManual = [](const std::vector<const Track*>& candidates) -> std::optional<Track> {
        if (candidates.empty()) return std::nullopt;
        for (const Track* t : candidates)
            if (!t->isAutoGenerated) return *t;
        return *candidates.front();
    };
    for (const auto& preference : preferredLanguages_) {
        const std::string wanted = Text::lowercased(preference);
        std::vector<const Track*> candidates;
        for (const auto& t : tracks)
            if (Text::lowercased(t.language).starts_with(wanted)) candidates.push_back(&t);
        if (auto chosen = firstManual(candidates)) return chosen;
    }
    std::vector<const Track*> all;
    for (const auto& t : tracks) all.push_back(&t);
    return firstManual(all);
}

std::string YouTubeTranscriptClient::captionAddress(const std::string& baseURL) {
    auto url = URLComponents::parse(baseURL);
    if (!url) return baseURL;
    if (auto items = url->queryItems()) {
        std::erase_if(*items, [](const URLQueryItem& item) { return item.name == "fmt"; });
        url->setQueryItems(items);
    }
    return url->string().value_or(baseURL);
}

std::string YouTubeTranscriptClient::get(const std::string& url, std::stop_token token) const {
    HTTPRequest request{url, "GET", {{"User-Agent", userAgent()}, {"Accept-Language", "en"}}, "", requestTimeout};
    return send(request, std::move(token)).body;
}

HTTPResponse YouTubeTranscriptClient::send(const HTTPRequest& request, std::stop_token token) const {
    std::optional<HTTPResponse> response;
    try {
        response = transport_->send(request, token);
    } catch (const VideoTranscriptError&) {
        throw;
    } catch (...) {
        // A transfer the turn stopped is its cancellation, not a failure to reach the site.
        checkCancellation(token);
        throw VideoTranscriptError::network("Couldn't reach YouTube.");
    }
    if (!response->isSuccess())
        throw VideoTranscriptError::network("YouTube answered " + std::to_string(response->status) + ".");
    return std::move(*response);
}

std::vector<VideoTranscript::Segment> YouTubeTranscriptClient::parseCues(std::string_view document,
                                                                        std::stop_token token) {
    // One forward scan: an element runs from "<p" or "<text" over its attributes to the first
    // ">", and its text to the first closing "</p>" or "</text>". Where an opening has no ">"
    // or no closing after it, no later one has either, so the scan ends there instead of
    // searching the rest of the document again for every opening.
    std::vector<VideoTranscript::Segment> out;
    for (std::size_t at = document.find('<'); at != std::string_view::npos; at = document.find('<', at)) {
        const std::size_t name = captionElementName(document, at);
        if (name == 0) {
            ++at;
            continue;
        }
        const std::size_t attributesEnd = document.find('>', at + name);
        if (attributesEnd == std::string_view::npos) break;
        const auto closing = closingTag(document, attributesEnd + 1);
        if (!closing) break;
        checkCancellation(token);
        const std::string_view attributes = document.substr(at + name, attributesEnd - at - name);
        const std::string_view content = document.substr(attributesEnd + 1, closing->location - attributesEnd - 1);
        at = closing->end();

        std::string text = decodeEntities(withoutMarkup(content));
        for (char& c : text)
            if (c == '\n') c = ' ';
        text = std::string(Text::trimmingWhiteSpace(text));
        if (text.empty()) continue;
        std::optional<double> start;
        if (auto t = floatingPoint(attribute("t", attributes))) {
            start = *t / 1000;
        } else {
            start = floatingPoint(attribute("start", attributes));
        }
        // A start no clock can show (not finite, before the video or beyond 2^31 - 1 seconds)
        // leaves the element out.
        if (!start || !std::isfinite(*start) || *start < 0 || *start > latestStart) continue;
        out.push_back(VideoTranscript::Segment{*start, std::move(text)});
    }
    return out;
}

std::optional<std::string> YouTubeTranscriptClient::attribute(std::string_view name, std::string_view attributes) {
    const auto compiled = [](std::string_view n) { return Regex("\\b" + Regex::escapedPattern(n) + "=\"([^\"]*)\""); };
    // The two names every caption element is read for are compiled once.
    static const Regex t = compiled("t"), start = compiled("start");
    const Regex pattern = name == "t" ? t : name == "start" ? start : compiled(name);
    const auto match = pattern.firstMatch(attributes);
    if (!match) return std::nullopt;
    const auto& range = *match->utf8.at(1);
    return std::string(attributes.substr(range.location, range.length));
}

std::string YouTubeTranscriptClient::decodeEntities(std::string_view text) {
    static const std::pair<std::string_view, std::string_view> named[] = {
        {"&amp;", "&"}, {"&lt;", "<"},  {"&gt;", ">"},    {"&quot;", "\""},
        {"&apos;", "'"}, {"&#39;", "'"}, {"&nbsp;", " "},
    };
    // Each pass writes a new text from the one before, so that a document of many references
    // costs as much as it is long.
    std::string out(text);
    for (const auto& [from, to] : named) out = replacingAll(out, from, to);

    static const Regex numeric("&#(x?[0-9A-Fa-f]+);");
    for (int pass = 0; pass < 2; ++pass) {
        std::string decoded;
        decoded.reserve(out.size());
        std::size_t start = 0;
        for (const auto& match : numeric.matches(out)) {
            const TextRange whole = *match.utf8.at(0);
            const TextRange group = *match.utf8.at(1);
            decoded.append(out, start, whole.location - start);
            start = whole.end();
            std::string digits = out.substr(group.location, group.length);
            int base = 10;
            if (digits.starts_with('x')) {
                digits.erase(0, 1);
                base = 16;
            }
            bool readable = !digits.empty();
            for (const char c : digits)
                if (base == 10 && (c < '0' || c > '9')) readable = false;
            errno = 0;
            const unsigned long long value = readable ? std::strtoull(digits.c_str(), nullptr, base) : 0;
            if (!readable || errno == ERANGE || value > std::numeric_limits<uint32_t>::max() || value >= 0x110000 ||
                (value >= 0xD800 && value <= 0xDFFF)) {
                decoded.append(out, whole.location, whole.length);
                continue;
            }
            Text::appendCodePoint(decoded, static_cast<char32_t>(value));
        }
        decoded.append(out, start);
        out = std::move(decoded);
    }
    return out;
}

}  // namespace daxel
