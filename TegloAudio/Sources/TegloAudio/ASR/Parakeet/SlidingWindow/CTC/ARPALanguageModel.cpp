#include "TegloAudio/ASR/Parakeet/SlidingWindow/CTC/ARPALanguageModel.hpp"

#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

#include "TegloAudio/Shared/AppLogger.hpp"

namespace teglo {
namespace {

const AppLogger& logger() {
    static const AppLogger instance("ARPALanguageModel");
    return instance;
}

bool validUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t extra;
        uint32_t cp;
        if (c < 0x80) { ++i; continue; }
        if ((c & 0xE0) == 0xC0) { extra = 1; cp = c & 0x1F; }
        else if ((c & 0xF0) == 0xE0) { extra = 2; cp = c & 0x0F; }
        else if ((c & 0xF8) == 0xF0) { extra = 3; cp = c & 0x07; }
        else return false;
        if (i + extra >= s.size()) return false;
        for (size_t k = 1; k <= extra; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if ((extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) ||
            cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string trimmed(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && isSpace(s[b])) ++b;
    while (e > b && isSpace(s[e - 1])) --e;
    return std::string(s.substr(b, e - b));
}

/// Streams a file's lines in fixed chunks; closes the file when released.
class LineReader {
public:
    explicit LineReader(const std::filesystem::path& file) : handle_(std::fopen(file.c_str(), "rb")) {}
    ~LineReader() {
        if (handle_) std::fclose(handle_);
    }
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;
    bool isOpen() const { return handle_ != nullptr; }

    /// The next line, trimmed; none at the end or at a line that is not valid UTF-8.
    std::optional<std::string> next() {
        for (;;) {
            const size_t lf = buffer_.find('\n');
            if (lf != std::string::npos) {
                std::string line = buffer_.substr(0, lf);
                buffer_.erase(0, lf + 1);
                return decode(line);
            }
            if (atEnd_) break;
            char chunk[chunkSize];
            const size_t n = std::fread(chunk, 1, chunkSize, handle_);
            if (n == 0) atEnd_ = true;
            else buffer_.append(chunk, n);
        }
        if (buffer_.empty()) return std::nullopt;
        std::string line;
        line.swap(buffer_);
        return decode(line);
    }

private:
    static constexpr size_t chunkSize = 65536;
    static std::optional<std::string> decode(const std::string& bytes) {
        if (!validUtf8(bytes)) return std::nullopt;
        return trimmed(bytes);
    }
    std::FILE* handle_;
    std::string buffer_;
    bool atEnd_ = false;
};

/// The whole field as a float in decimal or exponent notation (an optional sign first), read
/// the same in every locale; none otherwise.
std::optional<float> readFloat(const std::string& field) {
    if (field.empty()) return std::nullopt;
    for (char c : field)
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return std::nullopt;
    const char* begin = field.data();
    const char* end = begin + field.size();
    if (*begin == '+') ++begin;
    float value = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, value, std::chars_format::general);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    return fields;
}

float backoffOf(const std::vector<std::string>& fields, size_t index) {
    if (index >= fields.size()) return 0;
    return readFloat(fields[index]).value_or(0) * ARPALanguageModel::log10ToNat;
}

}  // namespace

ARPALanguageModel ARPALanguageModel::load(const std::filesystem::path& file) {
    LineReader reader(file);
    if (!reader.isOpen()) throw ARPAError(file.string());
    ARPALanguageModel model;
    std::string section;
    while (auto line = reader.next()) {
        const std::string& text = *line;
        if (text.empty() || text.starts_with("\\data\\")) continue;
        if (text == "\\end\\") break;
        if (text.starts_with("\\")) {
            section = text;
            continue;
        }
        if (text.starts_with("ngram ")) continue;
        const auto fields = splitTabs(text);
        const auto logProb = readFloat(fields[0]);
        if (!logProb) {
            logger().warning("Skipping malformed ARPA line: " + text);
            continue;
        }
        if (section == "\\1-grams:" && fields.size() >= 2) {
            model.unigrams[fields[1]] = Entry{*logProb * log10ToNat, backoffOf(fields, 2)};
        } else if (section == "\\2-grams:" && fields.size() >= 3) {
            model.bigrams[fields[1]][fields[2]] = Entry{*logProb * log10ToNat, backoffOf(fields, 3)};
        }
    }
    return model;
}

float ARPALanguageModel::score(const std::string& word, const std::optional<std::string>& prev) const {
    if (prev) {
        if (const auto first = bigrams.find(*prev); first != bigrams.end())
            if (const auto pair = first->second.find(word); pair != first->second.end()) return pair->second.logProb;
    }
    float backoff = 0;
    if (prev)
        if (const auto p = unigrams.find(*prev); p != unigrams.end()) backoff = p->second.backoff;
    const auto w = unigrams.find(word);
    return backoff + (w != unigrams.end() ? w->second.logProb : unkLogProb);
}

}  // namespace teglo
