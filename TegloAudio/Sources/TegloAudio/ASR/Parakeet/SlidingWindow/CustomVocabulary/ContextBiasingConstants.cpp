#include "TegloAudio/ASR/Parakeet/SlidingWindow/CustomVocabulary/ContextBiasingConstants.hpp"

#include <locale.h>

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace teglo::ContextBiasingConstants {
namespace {

std::optional<std::string_view> environment(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string_view(value);
}

/// An optional sign and decimal digits, the whole text, within 64 bits.
std::optional<int64_t> readInteger(std::string_view text) {
    const bool plus = !text.empty() && text.front() == '+';
    if (plus) text.remove_prefix(1);
    if (text.empty() || (plus && text.front() == '-')) return std::nullopt;
    int64_t value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

/// The whole text as `strtof` reads it in the POSIX locale; leading white space is unset.
std::optional<float> readFloat(std::string_view text) {
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return std::nullopt;
    static const locale_t posix = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const std::string value(text);
    char* end = nullptr;
    const float parsed = strtof_l(value.c_str(), &end, posix);
    if (end != value.c_str() + value.size()) return std::nullopt;
    return parsed;
}

std::optional<bool> readSwitch(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "1" || lower == "true" || lower == "yes" || lower == "on") return true;
    if (lower == "0" || lower == "false" || lower == "no" || lower == "off") return false;
    return std::nullopt;
}

template <class T, class Reader>
T readOr(const char* name, Reader read, T fallback) {
    const auto text = environment(name);
    if (!text) return fallback;
    return read(*text).value_or(fallback);
}

}  // namespace

VocabSizeConfig rescorerConfig(int64_t vocabSize) {
    const float minSimilarity = vocabSize > extraLargeVocabThreshold ? 0.6f
                                : vocabSize > largeVocabThreshold    ? 0.55f
                                                                     : 0.5f;
    return {minSimilarity, 4.5f};
}

int64_t defaultShortTermCbwTaperPivot() { return readOr<int64_t>("TEGLO_CBW_TAPER_PIVOT", readInteger, 1); }
float defaultShortTermCbwTaperExponent() { return readOr<float>("TEGLO_CBW_TAPER_EXP", readFloat, 2.0f); }
float defaultSpotterRescueMinSimilarity() { return readOr<float>("TEGLO_SPOTTER_MIN_SIM", readFloat, 0.0f); }
float defaultSpotterRescueMultiWordMinSimilarity() {
    return readOr<float>("TEGLO_SPOTTER_MIN_SIM_MULTI", readFloat, 0.0f);
}
bool defaultSpotterRescueEnabled() { return readOr<bool>("TEGLO_SPOTTER_RESCUE", readSwitch, true); }

}  // namespace teglo::ContextBiasingConstants
