#pragma once
// The rules behind the reply text views, in plain C++ so they are decided and tested outside
// QML: the values a chat surface hands down to every view inside it, the flow layout of the
// follow-up chips, the Qt rich text of a piece of inline reply text, and where a clicked link
// goes.

#include "DaxelUI/Chat/Model/AttributedText.hpp"
#include "DaxelUI/Chat/Model/ChatMarkdown.hpp"
#include "DaxelUI/Views/Shared/DaxelTheme.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace daxel::ui {

/// What a chat surface hands down: the copy action, whether draft cards offer Insert, and the
/// compact panel layout. Without a surface: no copy, no Insert, not compact.
struct ChatEnvironment {
    std::function<void(const std::string&)> copy = [](const std::string&) {};
    bool allowsInsert = false;
    bool isCompact = false;
};

/// Places children left to right and wraps them onto further lines; a line's children share its
/// top edge. A child is never wider than the width offered and wraps only when the line already
/// holds one and it would reach strictly past that width.
struct ChipFlowLayout {
    struct Size {
        double width = 0, height = 0;
        bool operator==(const Size&) const = default;
    };
    struct Frame {
        double x = 0, y = 0, width = 0, height = 0;
        bool operator==(const Frame&) const = default;
    };

    double spacing = 0;
    double lineSpacing = 0;

    /// The size the children need; an open width lets every child sit on one line.
    Size sizeThatFits(std::optional<double> proposedWidth, const std::vector<Size>& children) const {
        const double maxWidth = proposedWidth.value_or(std::numeric_limits<double>::infinity());
        double widest = 0, height = 0;
        walk(maxWidth, children, [&](std::size_t, const Frame& f) {
            widest = std::max(widest, f.x + f.width);
            height = std::max(height, f.y + f.height);
        });
        return Size{proposedWidth ? std::min(widest, *proposedWidth) : widest, height};
    }

    /// Each child's frame inside the rectangle at (originX, originY) of the given width.
    std::vector<Frame> place(double originX, double originY, double width, const std::vector<Size>& children) const {
        std::vector<Frame> frames(children.size());
        walk(width, children, [&](std::size_t i, const Frame& f) {
            frames[i] = Frame{originX + f.x, originY + f.y, f.width, f.height};
        });
        return frames;
    }

private:
    template <class Visit>
    void walk(double maxWidth, const std::vector<Size>& children, Visit&& visit) const {
        double x = 0, y = 0, lineHeight = 0;
        for (std::size_t i = 0; i < children.size(); ++i) {
            const double w = std::min(maxWidth, children[i].width);
            if (x > 0 && x + w > maxWidth) {
                y += lineHeight + lineSpacing;
                lineHeight = 0;
                x = 0;
            }
            visit(i, Frame{x, y, w, children[i].height});
            x += w + spacing;
            lineHeight = std::max(lineHeight, children[i].height);
        }
    }
};

/// How much of a reply the text view lays out, and in what pieces. A text item lays its whole
/// text out on the GUI thread at once, and a long unbroken run makes that search for line
/// breaks without end; so the view shows at most `shownBytes` of a reply and lays each block out
/// in pieces of at most `pieceBytes`. The reply itself stays whole for copying and export.
struct ChatTextLayout {
    static constexpr std::size_t shownBytes = 32 * 1024;
    static constexpr std::size_t pieceBytes = 2048;

    /// What a view is handed of a text at most: its start, twice what is drawn, so that the
    /// citation markers taken out of it still leave the drawn part whole. A reply of megabytes
    /// then costs each streamed batch no more than this.
    static constexpr std::size_t handedBytes = 2 * shownBytes;

    /// The start of `text` a view is handed (at most `handedBytes`, never inside a character);
    /// the bytes after it are the view's to count as left out.
    static std::string_view handed(std::string_view text) {
        if (text.size() <= handedBytes) return text;
        std::size_t cut = handedBytes;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
        return text.substr(0, cut);
    }

    /// The part of `reply` the view draws, and how many bytes after it are left out.
    struct Shown {
        std::string_view text;
        std::size_t hiddenBytes = 0;
        bool operator==(const Shown&) const = default;
    };

    static Shown shown(std::string_view reply) {
        if (reply.size() <= shownBytes) return {reply, 0};
        const std::size_t cut = cutBefore(reply, shownBytes);
        return {reply.substr(0, cut), reply.size() - cut};
    }

    /// `text` in consecutive pieces of at most `limit` bytes (`limit` at least 4), together
    /// exactly `text`. A piece ends after a line break or a space in its last quarter when
    /// there is one, else at the limit, never inside a character.
    static std::vector<std::string_view> pieces(std::string_view text, std::size_t limit = pieceBytes) {
        std::vector<std::string_view> out;
        while (text.size() > limit) {
            const std::size_t cut = cutBefore(text, limit);
            out.push_back(text.substr(0, cut));
            text.remove_prefix(cut);
        }
        if (!text.empty() || out.empty()) out.push_back(text);
        return out;
    }

    /// The line under the shown part of a reply, question or draft that says what is left out;
    /// a reply and a draft are copied whole, a question only by selecting what is shown.
    static std::string hiddenNote(std::size_t hiddenBytes, std::string_view what = "reply") {
        std::string note = "The rest of this " + std::string(what) + " (" + sizeText(hiddenBytes) + ") is too long to show here.";
        if (what != "question") note += " Copy puts the whole " + std::string(what) + " on the clipboard.";
        return note;
    }

    /// "1.9 MB", "640 KB", "12 bytes": decimal units, one decimal below 10.
    static std::string sizeText(std::size_t bytes) {
        if (bytes < 1000) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
        const char* unit = bytes < 1000000 ? "KB" : "MB";
        const double value = static_cast<double>(bytes) / (bytes < 1000000 ? 1e3 : 1e6);
        char text[32];
        std::snprintf(text, sizeof text, value < 10 ? "%.1f %s" : "%.0f %s", value, unit);
        return text;
    }

private:
    /// Where to end a piece of `text` that must not pass `limit` bytes (text is longer).
    static std::size_t cutBefore(std::string_view text, std::size_t limit) {
        const std::size_t floor = limit - limit / 4;
        for (const char mark : {'\n', ' '}) {
            const std::size_t at = text.rfind(mark, limit - 1);
            if (at != std::string_view::npos && at + 1 > floor) return at + 1;
        }
        std::size_t cut = limit;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
        return cut > 0 ? cut : limit;
    }
};

/// Where a click on a link of reply text goes.
struct ChatLinkRoute {
    enum class Kind { citation, open, ignore };
    Kind kind = Kind::ignore;
    int64_t citation = 0;  ///< the number, for a citation link

    /// Citation links go to the chat; web and mail addresses to the system's opener. Reply text
    /// is model output that captured screen text can steer, so every other scheme (a local file,
    /// this application's own address, anything a desktop handler would run) does nothing.
    static ChatLinkRoute of(std::string_view url) {
        if (auto n = ChatMarkdown::citationNumber(url)) return {Kind::citation, *n};
        const auto colon = url.find(':');
        if (colon == std::string_view::npos || colon == 0) return {};
        std::string scheme;
        for (const char c : url.substr(0, colon)) {
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return {};
            scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        if (scheme == "http" || scheme == "https" || scheme == "mailto") return {Kind::open, 0};
        return {};
    }
    bool operator==(const ChatLinkRoute&) const = default;
};

/// Qt rich text of inline reply text. Every run is escaped, so markup in a reply stays text and
/// never makes the view load anything; citation links read as small raised accent numbers.
struct ChatRichText {
    static std::string escaped(std::string_view text) {
        std::string out;
        out.reserve(text.size());
        for (const char c : text) switch (c) {
                case '&': out += "&amp;"; break;
                case '<': out += "&lt;"; break;
                case '>': out += "&gt;"; break;
                case '"': out += "&quot;"; break;
                case '\'': out += "&#39;"; break;
                default: out += c;
            }
        return out;
    }

    static std::string hex(const ThemeColor& color) {
        static constexpr char digits[] = "0123456789abcdef";
        std::string out = "#";
        for (const double part : {color.red, color.green, color.blue}) {
            const int v = static_cast<int>(std::lround(std::clamp(part, 0.0, 1.0) * 255));
            out += digits[v / 16];
            out += digits[v % 16];
        }
        return out;
    }

    /// The runs as one pre-wrapped span. Qt's rich text has no exact baseline offset, so a
    /// citation is raised as a superscript.
    static std::string html(const AttributedText& text) {
        const std::string accent = hex(DaxelTheme::accent);
        std::string out = "<span style=\"white-space: pre-wrap;\">";
        for (const auto& run : text.runs()) {
            std::string piece = escaped(run.text);
            const auto& a = run.attributes;
            if (a.code) piece = "<code>" + piece + "</code>";
            if (a.emphasis) piece = "<i>" + piece + "</i>";
            if (a.strong) piece = "<b>" + piece + "</b>";
            if (a.link) {
                if (ChatMarkdown::citationNumber(*a.link))
                    piece = "<a href=\"" + escaped(*a.link) + "\" style=\"text-decoration: none; color: " + accent +
                            "; font-size: 10pt; font-weight: 600; vertical-align: super;\">" + piece + "</a>";
                else
                    piece = "<a href=\"" + escaped(*a.link) + "\" style=\"color: " + accent + ";\">" + piece + "</a>";
            }
            out += piece;
        }
        return out + "</span>";
    }
};

}  // namespace daxel::ui
