#pragma once
// The rules behind the reply text views, in plain C++ so they are decided and tested outside
// QML: the values a chat surface hands down to every view inside it, the flow layout of the
// follow-up chips, the Qt rich text of a piece of inline reply text, and where a clicked link
// goes.

#include "DaxelUI/Chat/Model/AttributedText.hpp"
#include "DaxelUI/Chat/Model/ChatMarkdown.hpp"
#include "DaxelUI/Chat/Model/ChatTextLayout.hpp"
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
            if (a.strikethrough) piece = "<s>" + piece + "</s>";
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
