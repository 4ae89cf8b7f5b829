#include "DaxelAI/Transport/LineSplitter.hpp"

#include "DaxelCore/Support/Text.hpp"

namespace daxel {

void LineSplitter::endLine(std::vector<std::string>& out) {
    if (!pending_.empty()) out.push_back(Text::repairingUTF8(pending_));
    pending_.clear();
}

// Because empty lines are dropped, a carriage return followed by a line feed needs no special
// case: the empty "line" between the two is never delivered.
std::vector<std::string> LineSplitter::consume(std::string_view bytes) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < bytes.size()) {
        const size_t end = bytes.find_first_of("\r\n", i);
        if (end == std::string_view::npos) {
            pending_.append(bytes.substr(i));
            break;
        }
        pending_.append(bytes.substr(i, end - i));
        endLine(out);
        i = end + 1;
    }
    return out;
}

std::vector<std::string> LineSplitter::finish() {
    std::vector<std::string> out;
    endLine(out);
    return out;
}

std::vector<std::string> LineSplitter::lines(std::string_view body) {
    LineSplitter splitter;
    auto out = splitter.consume(body);
    for (auto& last : splitter.finish()) out.push_back(std::move(last));
    return out;
}

}  // namespace daxel
