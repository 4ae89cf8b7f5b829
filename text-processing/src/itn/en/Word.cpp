// A spelled letter run before a number word as one token ("b two" gives "b2"), and a number
// before a punctuation mark as digits ("twenty one," gives "21 ,").

#include "itn/en/Classes.hpp"
#include "itn/en/Words.hpp"

namespace textnorm::itn::en::word {
namespace {

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool isAsciiPunctuation(char c) {
    return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
           (c >= 0x7B && c <= 0x7E);
}

}  // namespace

std::optional<std::string> parse(std::string_view text) {
    const auto list = words::split(text);
    if (list.size() >= 2) {
        if (const auto number = words::decimal64(cardinal::words_to_number(list.back()))) {
            std::string letters;
            for (std::size_t i = 0; i + 1 < list.size(); ++i) {
                if (list[i].size() != 1 || !isAsciiLetter(list[i][0])) {
                    letters.clear();
                    break;
                }
                letters += list[i];
            }
            if (!letters.empty()) return letters + *number;
        }
    }
    if (text.size() > 1 && isAsciiPunctuation(text.back())) {
        if (const auto written = cardinal::parse_with_reading(text.substr(0, text.size() - 1), cardinal::words_to_number))
            return *written + " " + text.back();
    }
    return std::nullopt;
}

}  // namespace textnorm::itn::en::word
