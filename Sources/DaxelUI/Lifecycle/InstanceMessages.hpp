#pragma once
// What a second start of the application tells the running one, one line each: "open " and a
// URL, or "reopen".

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace daxel::ui {

struct InstanceMessage {
    enum class Kind { open, reopen };
    Kind kind = Kind::reopen;
    std::string url;  // for open
    bool operator==(const InstanceMessage&) const = default;
};

namespace InstanceMessages {

/// Longer lines are dropped unread.
inline constexpr std::size_t maximumLine = 4096;

/// The lines a second start sends: one "open" per URL, or "reopen" when there is none.
std::vector<std::string> lines(const std::vector<std::string>& urls);
/// One line without its line feed; nothing for other words, an empty URL, or a line longer
/// than the limit.
std::optional<InstanceMessage> parse(std::string_view line);

/// Splits a byte stream into lines and drops the ones over the limit, also while they are
/// still arriving, so a peer cannot make the running instance hold an endless line.
class LineReader {
public:
    /// The complete lines in `bytes` (with what came before), without their line feeds.
    std::vector<std::string> feed(std::string_view bytes);

private:
    std::string partial_;
    bool skipping_ = false;
};

}  // namespace InstanceMessages

}  // namespace daxel::ui
