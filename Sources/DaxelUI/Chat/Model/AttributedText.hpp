#pragma once
// Text in runs that carry the few attributes a reply uses: emphasis, strong emphasis, code,
// strike-through and a link. An empty run never stands. Text appended with the attributes of the last run joins it,
// unless the caller starts a new run, as separate links do: two links side by side to the same
// address stay two runs.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DaxelCore/Support/Hashing.hpp"

namespace daxel::ui {

struct TextAttributes {
    bool emphasis = false;
    bool strong = false;
    bool code = false;
    bool strikethrough = false;
    std::optional<std::string> link;  ///< the address a click opens

    bool operator==(const TextAttributes&) const = default;
};
DAXEL_HASHABLE(TextAttributes, emphasis, strong, code, strikethrough, link)

struct AttributedRun {
    std::string text;
    TextAttributes attributes;

    bool operator==(const AttributedRun&) const = default;
};
DAXEL_HASHABLE(AttributedRun, text, attributes)

class AttributedText {
public:
    AttributedText() = default;
    /// The text as one run without attributes.
    explicit AttributedText(std::string_view plain);

    const std::vector<AttributedRun>& runs() const noexcept { return runs_; }
    /// The characters without attributes.
    std::string string() const;

    /// Appends text, joining it to the last run when the attributes are the same and `join` holds.
    void append(std::string_view text, const TextAttributes& attributes, bool join = true);
    /// Whether any run overlapping the byte range [from, to) has a link.
    bool hasLink(std::size_t from, std::size_t to) const;
    /// Sets the link of the byte range [from, to), splitting runs at its ends.
    void setLink(std::size_t from, std::size_t to, const std::string& link);
    /// Replaces the text of run `index`, keeping its attributes (and merging nothing).
    void replaceRunText(std::size_t index, std::string text);

    bool operator==(const AttributedText&) const = default;
    friend size_t hashValue(const AttributedText& t) { return hashOf(t.runs_); }

private:
    std::vector<AttributedRun> runs_;
    void dropEmptyRuns();
};

}  // namespace daxel::ui
