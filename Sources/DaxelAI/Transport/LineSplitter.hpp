#pragma once
// Cuts a body that arrives in pieces into text lines, the way streamed answers are read.
//
// A line ends at a line feed, a carriage return, or a carriage return followed by a line feed
// (one break, also when the two bytes arrive in different pieces). Nothing else ends a line:
// a vertical tab, a form feed, NEXT LINE, LINE SEPARATOR or PARAGRAPH SEPARATOR inside a JSON
// string stays part of it. Terminators are not part of the line, empty lines are never
// delivered, and each line's bytes are read as UTF-8 with ill-formed sequences as U+FFFD.

#include <string>
#include <string_view>
#include <vector>

namespace daxel {

class LineSplitter {
public:
    /// Feeds the next piece of the body; returns the lines it completes, in order.
    std::vector<std::string> consume(std::string_view bytes);
    /// The body has ended: returns the last line when it had no terminator.
    std::vector<std::string> finish();
    /// The bytes of the line not yet ended.
    size_t pendingBytes() const noexcept { return pending_.size(); }

    /// Every line of a whole body.
    static std::vector<std::string> lines(std::string_view body);

private:
    void endLine(std::vector<std::string>& out);

    std::string pending_;
};

}  // namespace daxel
