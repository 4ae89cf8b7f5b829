#pragma once
// A regular expression of the voice model's fixed patterns, compiled once. The measures never
// fail: a pattern that does not compile, or a match that runs into the engine's limits, finds
// nothing.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace daxel {

class Regex;

class VoicePattern {
public:
    explicit VoicePattern(std::string_view pattern);
    ~VoicePattern();
    VoicePattern(const VoicePattern&) = delete;
    VoicePattern& operator=(const VoicePattern&) = delete;

    /// Whether the pattern matches somewhere in the text.
    bool found(std::string_view text) const;
    /// The number of non-overlapping matches.
    std::size_t count(std::string_view text) const;
    /// The text with every match removed; unchanged when the pattern cannot be used.
    std::string removing(std::string_view text) const;

private:
    std::unique_ptr<const Regex> regex_;
};

}  // namespace daxel
