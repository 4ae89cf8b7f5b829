// Fixed spoken phrases and their written forms: "doctor" gives "dr.", "s and p five hundred"
// gives "S&P 500".

#include <array>

#include "DaxelCore/Support/Text.hpp"
#include "itn/en/Classes.hpp"
#include "itn/en/Words.hpp"

namespace textnorm::itn::en::whitelist {
namespace {

struct Replacement {
    std::string_view spoken;
    std::string_view written;
    bool wholeOnly;
};

constexpr std::array<Replacement, 12> kReplacements{{
    {"l g a eleven fifty", "LGA 1150", false}, {"p c i e x eight", "PCIe x8", true},
    {"s and p five hundred", "S&P 500", false}, {"seven eleven", "7-eleven", false},
    {"cat five e", "CAT5e", true},             {"c u d n n", "cuDNN", true},
    {"r t x", "RTX", true},                    {"for example", "e.g.", false},
    {"doctor", "dr.", false},                  {"misses", "mrs.", false},
    {"mister", "mr.", false},                  {"saint", "st.", false},
}};

/// Replaces the first occurrence of `spoken` in `current`, found without regard to case; the
/// written form starts with a capital when the occurrence does.
bool replaceFirst(std::string& current, const Replacement& entry) {
    const std::string lowered = words::lower(current);
    const auto at = lowered.find(entry.spoken);
    if (at == std::string::npos) return false;
    const std::size_t from = words::inputOffset(current, at);
    const std::size_t to = words::inputOffset(current, at + entry.spoken.size());
    std::size_t offset = from;
    const bool capital = daxel::Text::isUppercaseLetter(daxel::Text::decodeCodePoint(current, offset));
    std::string written(entry.written);
    if (capital && written[0] >= 'a' && written[0] <= 'z') written[0] = static_cast<char>(written[0] - 32);
    current.replace(from, to - from, written);
    return true;
}

}  // namespace

std::optional<std::string> parse(std::string_view text) {
    std::string current(text);
    const std::string lower = words::lower(text);
    const std::string_view whole = words::trim(lower);
    bool replaced = false;
    for (const Replacement& entry : kReplacements) {
        if (entry.wholeOnly) {
            if (whole == entry.spoken) return std::string(entry.written);
            continue;
        }
        if (lower.find(entry.spoken) == std::string::npos) continue;
        replaced = replaceFirst(current, entry) || replaced;
    }
    if (!replaced) return std::nullopt;
    return current;
}

}  // namespace textnorm::itn::en::whitelist
