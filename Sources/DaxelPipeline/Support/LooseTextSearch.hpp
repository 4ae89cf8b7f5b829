#pragma once
// Finds a text inside another ignoring letter case and diacritics (a primary-strength
// collation search of the root locale), reporting where in UTF-16 code units of the searched
// text.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace daxel {

class LooseTextSearch {
public:
    LooseTextSearch();
    ~LooseTextSearch();
    LooseTextSearch(const LooseTextSearch&) = delete;
    LooseTextSearch& operator=(const LooseTextSearch&) = delete;

    struct Match {
        int64_t utf16Offset;
        int64_t utf16Length;
        bool operator==(const Match&) const = default;
    };
    /// The first occurrence of `pattern` in `text`; none when there is none or the pattern is
    /// empty.
    std::optional<Match> firstMatch(std::string_view pattern, std::string_view text) const;

private:
    struct Collation;
    std::unique_ptr<Collation> collation_;
};

}  // namespace daxel
