#include <gtest/gtest.h>

#include <string>

#include "TegloAudio/TTS/Shared/NemoTextNormalizer.hpp"
#include "TegloAudioTests/Support/ScriptedSpokenFormLibrary.hpp"

namespace teglo {
namespace {

using Language = NemoTextNormalizer::Language;
using testing::ScriptedSpokenFormLibrary;

TEST(NemoTextNormalizerTest, EachLanguagePassesItsOwnCode) {
    const std::pair<Language, const char*> languages[] = {
        {Language::english, "en"}, {Language::mandarin, "zh"}, {Language::japanese, "ja"}, {Language::french, "fr"},
        {Language::spanish, "es"}, {Language::german, "de"},   {Language::hindi, "hi"}};
    ScriptedSpokenFormLibrary library(std::map<std::string, std::string>{{"3", "drei"}});
    for (const auto& [language, code] : languages) {
        EXPECT_EQ(NemoTextNormalizer::rawValue(language), code);
        EXPECT_EQ(NemoTextNormalizer::languageFromRawValue(code), language);
        EXPECT_EQ(NemoTextNormalizer::normalize("3", language), "drei");
        EXPECT_EQ(library.calls().back(), (std::pair<std::string, std::string>{"3", code}));
    }
    EXPECT_EQ(NemoTextNormalizer::languageFromRawValue("EN"), std::nullopt);
    EXPECT_TRUE(NemoTextNormalizer::isAvailable);
}

TEST(NemoTextNormalizerTest, NoResultKeepsTheTextAndAnEqualResultIsStillTheResult) {
    ScriptedSpokenFormLibrary nothing(std::map<std::string, std::string>{{"bad \xFF", "bad \xFF"}}, ScriptedSpokenFormLibrary::Otherwise::null);
    EXPECT_EQ(NemoTextNormalizer::normalize("", Language::french), "");
    EXPECT_EQ(NemoTextNormalizer::normalize("douze", Language::french), "douze");
    EXPECT_EQ(NemoTextNormalizer::normalize("bad \xFF", Language::french), "bad \uFFFD") << "ill-formed UTF-8 repaired";
    // A text holding NUL is kept whole instead of being cut there by the C interface.
    const std::string withNul("12\0 34", 6);
    EXPECT_EQ(NemoTextNormalizer::normalize(withNul, Language::german), withNul);
    EXPECT_EQ(nothing.calls().size(), 3u);
}

TEST(NemoTextNormalizerTest, TheLinkedLibraryAnswersEveryLanguage) {
    for (const auto language : daxel::allCases<Language>())
        EXPECT_FALSE(NemoTextNormalizer::normalize("hello", language).empty()) << NemoTextNormalizer::rawValue(language);
}

}  // namespace
}  // namespace teglo
