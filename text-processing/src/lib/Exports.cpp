// The library's twelve exported functions: arguments checked, the work done by the normalisers
// and the rule store, the result handed over as a malloc'd NUL-terminated string.

#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "DaxelCore/Support/Text.hpp"
#include "custom_rules/CustomRules.hpp"
#include "fst/Languages.hpp"
#include "lib/SentenceNormalizer.hpp"
#include "textnorm.h"

namespace {

constexpr uint32_t kDefaultSpanTokens = 16;

/// The argument as text when it is present and valid UTF-8.
std::optional<std::string_view> argument(const char* text) {
    if (text == nullptr) return std::nullopt;
    const std::string_view view(text);
    if (!daxel::Text::isValidUTF8(view)) return std::nullopt;
    return view;
}

/// The result as the caller's string: exactly its length plus the terminating NUL, or NULL for a
/// text holding a NUL byte (the caller could not tell where it ends) or when memory is short.
char* handOver(const std::string& result) {
    if (result.find('\0') != std::string::npos) return nullptr;
    char* out = static_cast<char*>(std::malloc(result.size() + 1));
    if (out == nullptr) return nullptr;
    std::memcpy(out, result.data(), result.size());
    out[result.size()] = '\0';
    return out;
}

template <class Work>
char* textResult(const char* input, Work work) noexcept {
    try {
        const auto text = argument(input);
        if (!text) return nullptr;
        return handOver(work(*text));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

using LanguageEntry = std::string (*)(std::string_view);

std::optional<LanguageEntry> languageEntry(std::string_view code) {
    namespace fst = textnorm::fst;
    struct Language {
        std::string_view code;
        LanguageEntry entry;
    };
    static constexpr Language languages[] = {
        {"en", fst::en::normalize}, {"zh", fst::zh::normalize}, {"ja", fst::ja::normalize},
        {"fr", fst::fr::normalize}, {"es", fst::es::normalize}, {"de", fst::de::normalize},
        {"hi", fst::hi::normalize},
    };
    for (const Language& language : languages)
        if (language.code == code) return language.entry;
    return std::nullopt;
}

}  // namespace

extern "C" {

char* textnorm_normalize(const char* input) noexcept {
    return textResult(input, [](std::string_view text) { return textnorm::normalize_inner(text, false); });
}

char* textnorm_normalize_sentence(const char* input) noexcept {
    return textResult(input, [](std::string_view text) {
        return textnorm::normalize_sentence_inner(text, kDefaultSpanTokens, false, false);
    });
}

char* textnorm_normalize_sentence_with_options(const char* input, int32_t aviation, uint32_t max_span_tokens,
                                               int32_t second_as_word) noexcept {
    const uint32_t span = max_span_tokens == 0 ? kDefaultSpanTokens : max_span_tokens;
    return textResult(input, [&](std::string_view text) {
        return textnorm::normalize_sentence_inner(text, span, aviation != 0, second_as_word != 0);
    });
}

char* textnorm_tn_normalize(const char* input) noexcept {
    return textResult(input, [](std::string_view text) { return textnorm::tn_normalize(text); });
}

char* textnorm_tn_normalize_sentence(const char* input) noexcept {
    return textResult(input, [](std::string_view text) {
        return textnorm::tn_normalize_sentence_with_max_span(text, kDefaultSpanTokens);
    });
}

char* textnorm_tn_fst(const char* input, const char* language) noexcept {
    if (language == nullptr) return nullptr;
    const auto entry = languageEntry(language);
    if (!entry) return nullptr;
    return textResult(input, *entry);
}

void textnorm_add_rule(const char* spoken, const char* written) noexcept {
    try {
        const auto key = argument(spoken);
        const auto value = argument(written);
        if (!key || !value) return;
        textnorm::custom_rules::add_rule(*key, *value);
    } catch (const std::bad_alloc&) {
    }
}

int32_t textnorm_remove_rule(const char* spoken) noexcept {
    try {
        const auto key = argument(spoken);
        if (!key) return 0;
        return textnorm::custom_rules::remove_rule(*key) ? 1 : 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

void textnorm_clear_rules(void) noexcept { textnorm::custom_rules::clear_rules(); }

uint32_t textnorm_rule_count(void) noexcept {
    return static_cast<uint32_t>(textnorm::custom_rules::rule_count());
}

void textnorm_free_string(char* result) noexcept {
    if (result == nullptr) return;
    result[0] = '\0';
    std::free(result);
}

const char* textnorm_version(void) noexcept {
    static const char version[] = "0.3.0";
    return version;
}

}  // extern "C"
