#include <gtest/gtest.h>

#include "DaxelCore/Dictation/DictationSettings.hpp"
#include "DaxelCore/Dictation/DictationStatus.hpp"
#include "DaxelCore/Dictation/DictationText.hpp"
#include "DaxelCore/Models/AgentChat/AgentSettings.hpp"
#include "DaxelCore/Models/Settings/AppSettings.hpp"
#include "DaxelCoreTests/RecordCodingCheck.hpp"

namespace daxel {
namespace {

using testing::expectDecodingFails;

TEST(DictationText, Tidy) {
    struct Case {
        const char* in;
        bool space;
        const char* out;
    };
    const Case cases[] = {
        {"", true, ""},
        {"   ", true, ""},
        {"\n\n", false, ""},
        {"hello   world\nagain", false, "Hello world again."},
        {"hello   world\nagain", true, "Hello world again. "},
        {"  what time is it?  ", false, "What time is it?"},
        {"5 apples", false, "5 apples."},
        {"it costs 5", false, "It costs 5."},
        {"Already done.", false, "Already done."},
        {"ok)", false, "Ok)"},
        {"\u00dfe", false, "SSe."},
        {"\u00bfque tal?", false, "\u00bfque tal?"},
        {"tab\t\tand\u00a0nbsp", false, "Tab and nbsp."},
        {"thumbs up \U0001F44D", false, "Thumbs up \U0001F44D"},
        {"caf\u00e9", false, "Caf\u00e9."},
        {"x", false, "X."},
    };
    for (const auto& c : cases) EXPECT_EQ(DictationText::tidy(c.in, c.space), c.out) << c.in;
}

// Each key is named by the key it reacts to here: the stored codes are the Mac's (54 is its right
// Command key, which is Super_R on this desktop), the names what a Linux keyboard shows.
TEST(DictationSettings, KeysAreNamedByTheKeyTheyReactTo) {
    const struct {
        DictationKey key;
        uint16_t macCode;
        const char* name;
    } cases[] = {
        {DictationKey::fn, 63, "Menu"},
        {DictationKey::rightOption, 61, "Right Alt"},
        {DictationKey::rightCommand, 54, "Right Super"},
        {DictationKey::rightControl, 62, "Right Ctrl"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(keyCode(c.key), c.macCode) << c.name;
        EXPECT_EQ(displayName(c.key), c.name);
    }
    // The default is a key no application acts on by itself.
    EXPECT_EQ(DictationSettings{}.key, DictationKey::rightControl);
    EXPECT_EQ(AppSettings::defaults().dictation.key, DictationKey::rightControl);
}

TEST(DictationSettings, StringsTitlesAndCodes) {
    EXPECT_EQ(title(DictationKey::rightOption), "Right Option \u2325");
    EXPECT_EQ(keyCode(DictationKey::fn), 63);
    EXPECT_EQ(keyCode(DictationKey::rightOption), 61);
    EXPECT_EQ(keyCode(DictationKey::rightCommand), 54);
    EXPECT_EQ(keyCode(DictationKey::rightControl), 62);
    EXPECT_EQ(title(DictationMode::toggle), "Press to start and stop");
    EXPECT_EQ(detailText(SpeechEngineKind::parakeet),
              "More accurate, 25 languages, very fast. Downloads a 480 MB model once.");
    EXPECT_EQ(enumText(SpeechEngineKind::appleOnDevice), "apple_on_device");

    const char* full = R"({"isEnabled":true,"mode":"toggle","key":"right_option","engine":"parakeet",)"
                       R"("tidiesText":true,"playsSounds":false,"languageCode":null})";
    auto s = decodeFromString<DictationSettings>(full);
    EXPECT_EQ(s.key, DictationKey::rightOption);
    EXPECT_FALSE(s.languageCode);
    EXPECT_EQ(encodeToJSON(s).find("languageCode"), nullptr);
    for (const char* key : {R"("rightOption")", "\"Right Option \u2325\""}) {
        std::string bad = full;
        bad.replace(bad.find(R"("right_option")"), 14, key);
        expectDecodingFails<DictationSettings>(bad, CodingError::Kind::dataCorrupted);
    }
    expectDecodingFails<DictationSettings>(
        R"({"isEnabled":true,"mode":"toggle","key":"fn","engine":"parakeet","tidiesText":true})",
        CodingError::Kind::keyNotFound);
}

TEST(DictationStatus, PhasesAndEquality) {
    EXPECT_FALSE(DictationPhase::failed("").isActive());
    EXPECT_FALSE(DictationPhase::idle().isActive());
    EXPECT_FALSE(DictationPhase::inserted().isActive());
    EXPECT_TRUE(DictationPhase::preparing().isActive());
    EXPECT_TRUE(DictationPhase::transcribing().isActive());
    EXPECT_NE((DictationStatus{DictationPhase::listening(), 0.5f, ""}),
              (DictationStatus{DictationPhase::listening(), 0.25f, ""}));
    EXPECT_EQ(DictationStatus{}, (DictationStatus{DictationPhase::idle(), 0, ""}));
    EXPECT_NE(SpeechModelState::downloading(0.5), SpeechModelState::downloading(0.25));
    EXPECT_NE(SpeechModelState::failed("a"), SpeechModelState::failed("b"));
}

TEST(AgentSettings, OptionalModelsAndRequiredKeys) {
    auto s = decodeFromString<AgentSettings>(
        R"({"maxToolCallsPerTurn":8,"contextCharacterBudget":60000,"allowScreenContext":true,"defaultModelID":null})");
    EXPECT_FALSE(s.defaultModelID);
    EXPECT_FALSE(s.escalatedModelID);
    EXPECT_EQ(encodeToString(s), R"({"allowScreenContext":true,"contextCharacterBudget":60000,"maxToolCallsPerTurn":8})");
    expectDecodingFails<AgentSettings>(R"({"maxToolCallsPerTurn":8,"contextCharacterBudget":60000})",
                                       CodingError::Kind::keyNotFound);
    AgentSettings other = s;
    other.allowScreenContext = false;
    EXPECT_NE(other, s);
}

}  // namespace
}  // namespace daxel
