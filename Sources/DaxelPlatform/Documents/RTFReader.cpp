#include "DaxelPlatform/Documents/RTFReader.hpp"

#include "DaxelCore/Support/Text.hpp"

#include <unicode/ucnv.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <memory>
#include <vector>

namespace daxel::RTFReader {

namespace {

// Groups whose text is not part of the body.
constexpr std::array<std::string_view, 24> ignoredDestinations = {
    "fonttbl", "colortbl", "stylesheet", "info", "pict", "object", "fldinst", "listtable", "listoverridetable",
    "rsidtbl", "generator", "themedata", "colorschememapping", "datastore", "latentstyles", "xmlnstbl", "filetbl",
    "revtbl", "header", "footer", "headerl", "headerr", "footerl", "footerr",
};

bool isIgnored(std::string_view word) {
    for (auto d : ignoredDestinations)
        if (d == word) return true;
    return false;
}

struct Group {
    bool skip = false;
    int unicodeSkip = 1;  // \ucN: fallback characters that follow each \uN
};

class Reader {
public:
    explicit Reader(std::string_view in) : in_(in) {}

    std::string run() {
        std::vector<Group> stack{Group{}};
        int pendingSkip = 0;  // fallback characters still to drop after a \uN
        while (pos_ < in_.size()) {
            const char c = in_[pos_];
            if (c == '{') {
                flushBytes();
                stack.push_back(stack.back());
                ++pos_;
                pendingSkip = 0;
            } else if (c == '}') {
                flushBytes();
                if (stack.size() > 1) stack.pop_back();
                ++pos_;
                pendingSkip = 0;
            } else if (c == '\\') {
                ++pos_;
                readControl(stack, pendingSkip);
            } else if (c == '\r' || c == '\n') {
                ++pos_;
            } else {
                ++pos_;
                if (pendingSkip > 0) {
                    --pendingSkip;
                    continue;
                }
                if (!stack.back().skip) emitByte(static_cast<unsigned char>(c));
            }
        }
        flushBytes();
        return out_;
    }

private:
    void readControl(std::vector<Group>& stack, int& pendingSkip) {
        if (pos_ >= in_.size()) return;
        const char c = in_[pos_];
        Group& group = stack.back();
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++pos_;
            if (c == '\'') {
                const auto hex = in_.substr(pos_, 2);
                pos_ += hex.size();
                if (pendingSkip > 0) {
                    --pendingSkip;
                    return;
                }
                if (hex.size() == 2 && std::isxdigit(static_cast<unsigned char>(hex[0])) &&
                    std::isxdigit(static_cast<unsigned char>(hex[1])) && !group.skip)
                    bytes_.push_back(static_cast<char>(std::stoi(std::string(hex), nullptr, 16)));
                return;
            }
            if (c == '*') {
                group.skip = true;
                return;
            }
            if (group.skip) return;
            switch (c) {
                case '\\': case '{': case '}': emitByte(static_cast<unsigned char>(c)); break;
                case '~': emitText("\u00A0"); break;
                case '_': emitText("\u2011"); break;
                case '\n': case '\r': emitText("\n"); break;  // an escaped line end is \par
                default: break;                             // \- optional hyphen, \| and others
            }
            return;
        }
        std::size_t start = pos_;
        while (pos_ < in_.size() && std::isalpha(static_cast<unsigned char>(in_[pos_]))) ++pos_;
        const std::string_view word = in_.substr(start, pos_ - start);
        std::optional<long> parameter;
        start = pos_;
        if (pos_ < in_.size() && (in_[pos_] == '-' || std::isdigit(static_cast<unsigned char>(in_[pos_])))) {
            ++pos_;
            while (pos_ < in_.size() && std::isdigit(static_cast<unsigned char>(in_[pos_])) && pos_ - start < 11) ++pos_;
            parameter = std::strtol(std::string(in_.substr(start, pos_ - start)).c_str(), nullptr, 10);
        }
        if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;  // the delimiter belongs to the word

        if (word == "ansicpg" && parameter) {
            codePage_ = *parameter;
            return;
        }
        if (word == "uc" && parameter) {
            group.unicodeSkip = static_cast<int>(*parameter < 0 ? 0 : *parameter);
            return;
        }
        if (isIgnored(word)) {
            group.skip = true;
            return;
        }
        if (group.skip) return;
        if (word == "u" && parameter) {
            long value = *parameter;
            if (value < 0) value += 65536;
            emitUnit(static_cast<char16_t>(value));
            pendingSkip = group.unicodeSkip;
            return;
        }
        if (word == "par" || word == "line" || word == "sect" || word == "page") emitText("\n");
        else if (word == "row") emitText("\n");
        else if (word == "tab" || word == "cell") emitText("\t");
        else if (word == "emdash") emitText("\u2014");
        else if (word == "endash") emitText("\u2013");
        else if (word == "bullet") emitText("\u2022");
        else if (word == "lquote") emitText("\u2018");
        else if (word == "rquote") emitText("\u2019");
        else if (word == "ldblquote") emitText("\u201C");
        else if (word == "rdblquote") emitText("\u201D");
    }

    void emitByte(unsigned char byte) {
        if (byte < 0x80) {
            flushBytes();
            out_.push_back(static_cast<char>(byte));
        } else {
            bytes_.push_back(static_cast<char>(byte));
        }
    }

    void emitText(std::string_view text) {
        flushBytes();
        out_ += text;
    }

    // \uN values are UTF-16 code units: a surrogate pair arrives as two of them.
    void emitUnit(char16_t unit) {
        flushBytes();
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            highSurrogate_ = unit;
            return;
        }
        std::u16string units;
        if (unit >= 0xDC00 && unit <= 0xDFFF && highSurrogate_) units.push_back(*highSurrogate_);
        units.push_back(unit);
        highSurrogate_.reset();
        out_ += Text::toUTF8(units);
    }

    // Bytes of the document's code page are decoded together, so double-byte pages work too.
    void flushBytes() {
        if (bytes_.empty()) return;
        UErrorCode status = U_ZERO_ERROR;
        const std::string name = "windows-" + std::to_string(codePage_);
        UConverter* converter = ucnv_open(name.c_str(), &status);
        if (U_FAILURE(status)) {
            status = U_ZERO_ERROR;
            converter = ucnv_open("windows-1252", &status);
        }
        std::u16string units(bytes_.size() * 2 + 4, u'\0');
        int32_t length = 0;
        if (U_SUCCESS(status)) {
            length = ucnv_toUChars(converter, units.data(), static_cast<int32_t>(units.size()), bytes_.data(),
                                   static_cast<int32_t>(bytes_.size()), &status);
        }
        if (converter) ucnv_close(converter);
        if (U_SUCCESS(status)) {
            units.resize(static_cast<std::size_t>(length));
            out_ += Text::toUTF8(units);
        }
        bytes_.clear();
    }

    std::string_view in_;
    std::size_t pos_ = 0;
    std::string out_;
    std::string bytes_;
    long codePage_ = 1252;
    std::optional<char16_t> highSurrogate_;
};

}  // namespace

std::optional<std::string> plainText(std::string_view document) {
    std::size_t start = 0;
    while (start < document.size() && std::isspace(static_cast<unsigned char>(document[start]))) ++start;
    if (document.substr(start, 5) != "{\\rtf") return std::nullopt;
    return Reader(document.substr(start)).run();
}

}  // namespace daxel::RTFReader
