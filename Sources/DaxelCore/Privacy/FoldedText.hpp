#pragma once
// A folded text in its composed form, searched by whole characters so that canonically
// equivalent sequences compare equal and a match never splits a character. Shared by the
// evidence and claim checks.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace daxel {

inline bool isASCIIText(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

class FoldedText {
public:
    /// Folds `text` (see EvidenceGrounding::fold) and composes the result.
    static FoldedText folding(std::string_view text);
    /// The folded haystack of a record: its title (empty when absent) and text joined with one
    /// line break.
    static FoldedText ofRecord(const std::optional<std::string>& windowTitle, std::string_view text);

    const std::string& text() const noexcept { return text_; }
    bool empty() const noexcept { return text_.empty(); }
    std::size_t characterCount() const;

    struct Range {
        std::size_t start;
        std::size_t end;
    };
    /// The first occurrence of `needle` that starts and ends on character boundaries.
    std::optional<Range> find(const FoldedText& needle) const;
    bool contains(const FoldedText& needle) const { return find(needle).has_value(); }

    /// The byte offset `count` characters before `offset`, or the start.
    std::size_t movedBack(std::size_t offset, std::size_t count) const;
    /// The byte offset `count` characters after `offset`, or the end.
    std::size_t movedForward(std::size_t offset, std::size_t count) const;

private:
    explicit FoldedText(std::string composed);
    bool isBoundary(std::size_t offset) const;

    std::string text_;
    /// An ASCII folded text has one character per byte (folding leaves no CR LF).
    bool ascii_ = true;
};

}  // namespace daxel
