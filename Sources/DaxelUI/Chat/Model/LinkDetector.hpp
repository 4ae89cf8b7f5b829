#pragma once
// Finds web addresses in plain text: addresses with a scheme and "://", and ones that begin with
// "www." (which open as "http://" and the text). Closing punctuation at the end of an address
// (a full stop, a comma, a closing bracket without its opening one ...) is left out.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace daxel::ui::LinkDetector {

struct Match {
    std::size_t from = 0;  ///< UTF-8 byte range of the address in the text
    std::size_t to = 0;
    std::string url;  ///< what the address opens

    bool operator==(const Match&) const = default;
};

std::vector<Match> links(std::string_view text);

}  // namespace daxel::ui::LinkDetector
