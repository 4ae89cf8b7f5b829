#pragma once
// How much of a long reply, question or draft the chat lays out, in what pieces, and the line
// that says what is left out.

#include "DaxelUI/Chat/Model/ChatMarkdown.hpp"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace daxel::ui {

/// How much of a reply the text views lay out, and in what pieces. A text item lays its whole
/// text out on the GUI thread at once, and a long unbroken run makes that search for line
/// breaks without end; so the view shows at most `shownBytes` of a reply and lays each block out
/// in bounded pieces (`pieces`). The reply itself stays whole for copying and export.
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
        const std::size_t cut = cutBefore(reply, shownBytes, shownBytes);
        return {reply.substr(0, cut), reply.size() - cut};
    }

    /// How long a line of words may be laid out as one piece: some 1,300 words, past what a
    /// paragraph runs to, and still laid out within a frame (a line of 32 KB takes several).
    static constexpr std::size_t lineBytes = 8 * 1024;
    /// How many lines one piece holds at most: a text item lays out its lines one by one, and
    /// a kilobyte of one-character lines is hundreds of them, so short lines are laid out a
    /// bounded number at a time too.
    static constexpr std::size_t pieceLines = 64;

    /// `text` in pieces, in order, for text items stacked one under the other: as each item
    /// starts a line of its own, a piece ends where the text breaks a line, so that the pieces
    /// read as the text does. A piece holds the whole lines that fit in `limit` bytes (`limit`
    /// at least 4), `lines` of them at most, and ends before the line break after them, which the next item starting
    /// its line stands for, so that break belongs to neither piece. A line longer than `limit`
    /// is one piece as far as `lineLimit` bytes, then ends after its last space before that.
    /// Only a run of more than half `limit` bytes without a space or a line break (whose layout
    /// costs more than its length) is cut inside: before the run where words lead up to it,
    /// else at half `limit`. Never inside a character.
    static std::vector<std::string_view> pieces(std::string_view text, std::size_t limit = pieceBytes,
                                                std::size_t lineLimit = lineBytes, std::size_t lines = pieceLines) {
        std::vector<std::string_view> out;
        for (;;) {
            // At most `lines` lines a piece: it ends before the break after its last, when more
            // of the text follows that break.
            const std::size_t within = std::min(text.size(), limit + 1);
            std::size_t lineEnd = std::string_view::npos, seen = 0;
            for (std::size_t i = 0; i < within && lines > 0; ++i)
                if (text[i] == '\n' && ++seen == lines) {
                    lineEnd = i;
                    break;
                }
            if (lineEnd != std::string_view::npos && lineEnd > 0 && lineEnd + 1 < text.size()) {
                out.push_back(text.substr(0, lineEnd));
                text.remove_prefix(lineEnd + 1);
                continue;
            }
            if (text.size() <= limit) break;
            // The whole lines that fit, ending before the last line break within the limit.
            const std::size_t lineBreak = text.rfind('\n', limit);
            if (lineBreak != std::string_view::npos && lineBreak > 0) {
                out.push_back(text.substr(0, lineBreak));
                text.remove_prefix(lineBreak + 1);
                continue;
            }
            // One line longer than the limit (after the empty line the text may start with):
            // as far as it goes, no run in it longer than half the limit.
            const std::size_t from = text[0] == '\n' ? 1 : 0;
            const std::size_t end = std::min({text.find('\n', from), text.size(), std::max(lineLimit, limit)});
            std::size_t afterSpace = from, cut = end;
            for (std::size_t i = from; i < end; ++i) {
                if (text[i] == ' ') {
                    afterSpace = i + 1;
                } else if (i + 1 - afterSpace > limit / 2) {
                    cut = afterSpace > from ? afterSpace : characterStart(text, from + limit / 2);
                    break;
                }
            }
            const bool endsLine = cut == end && end < text.size() && text[end] == '\n';
            if (cut == end && end < text.size() && !endsLine) cut = afterSpace;
            out.push_back(text.substr(0, cut));
            text.remove_prefix(cut + (endsLine ? 1 : 0));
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

    /// What a screen reader is given of a reply: its shown part in plain text, and the line that
    /// says how much is left out when it is cut short.
    static std::string spokenReply(std::string_view reply) {
        const Shown part = shown(reply);
        if (part.hiddenBytes == 0) return ChatMarkdown::spokenText(reply);
        return ChatMarkdown::spokenText(part.text) + " " + hiddenNote(part.hiddenBytes);
    }

    /// What is said when an answer has come: "Daxel said: " and its spoken text ("Daxel replied"
    /// without text), and how many sources it cites. After a sentence that ends in its own mark
    /// the count is a sentence of its own ("… in your notes. 1 source."), else it follows a comma.
    static std::string spokenAnswer(std::string_view reply, std::size_t sources) {
        std::string line = reply.empty() ? "Daxel replied" : "Daxel said: " + spokenReply(reply);
        if (sources == 0) return line;
        const std::string count = std::to_string(sources) + (sources == 1 ? " source" : " sources");
        static constexpr std::string_view closers[] = {".", "!", "?", ":", ";", "\u2026"};
        const bool closed = std::any_of(std::begin(closers), std::end(closers),
                                        [&](std::string_view mark) { return line.ends_with(mark); });
        return closed ? line + " " + count + "." : line + ", " + count;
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
    /// Without a break near the limit the cut is at `unbroken` bytes.
    static std::size_t cutBefore(std::string_view text, std::size_t limit, std::size_t unbroken) {
        const std::size_t floor = limit - limit / 4;
        for (const char mark : {'\n', ' '}) {
            const std::size_t at = text.rfind(mark, limit - 1);
            if (at != std::string_view::npos && at + 1 > floor) return at + 1;
        }
        return characterStart(text, unbroken);
    }
    /// `at`, or the start of the character it falls inside.
    static std::size_t characterStart(std::string_view text, std::size_t at) {
        std::size_t cut = at;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
        return cut > 0 ? cut : at;
    }
};

}  // namespace daxel::ui
