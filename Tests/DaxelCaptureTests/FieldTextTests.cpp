#include "DaxelCapture/FieldFocus/FieldInputTypeClassifier.hpp"
#include "DaxelCapture/FieldFocus/FieldLabelInference.hpp"
#include "DaxelCapture/FieldFocus/FieldText.hpp"
#include "DaxelCore/Support/Text.hpp"

#include <gtest/gtest.h>

namespace daxel::fieldtexttest {
namespace {

using Words = std::vector<std::string>;

TEST(FieldText, Words) {
    const struct {
        const char* text;
        Words words;
    } cases[] = {
        {"firstName", {"first", "name"}},   {"FIRST_NAME", {"first", "name"}}, {"e-mail", {"e", "mail"}},
        {"address2", {"address"}},          {"2024", {}},                      {"URLField", {"urlfield"}},
        {"HTMLInput", {"htmlinput"}},       {"fooBar", {"foo", "bar"}},        {"Straße Nº 5", {"straße", "nº"}},
        {"Émile", {"émile"}},               {"user_email", {"user", "email"}}, {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(FieldText::words(c.text), c.words) << c.text;
}

TEST(FieldText, PhrasesMatchRunsOfWords) {
    const Words words{"your", "e", "mail", "username"};
    EXPECT_TRUE(FieldText::contains(words, "e mail"));
    EXPECT_TRUE(FieldText::contains(words, "your"));
    EXPECT_FALSE(FieldText::contains(words, "email"));
    EXPECT_FALSE(FieldText::contains(words, "name"));  // not inside 'username'
    EXPECT_FALSE(FieldText::contains(words, "your mail"));
    EXPECT_FALSE(FieldText::contains(words, "   "));
    EXPECT_FALSE(FieldText::contains(words, ""));
    EXPECT_FALSE(FieldText::contains({"e"}, "e mail"));
    EXPECT_TRUE(FieldText::contains(words, "  e   mail "));
}

TEST(FieldText, CleanLabel) {
    const std::string long121(121, 'a');
    const struct {
        std::optional<std::string> text;
        std::optional<std::string> cleaned;
    } cases[] = {
        {"  Name :  ", "Name"},
        {"Password:*", "Password"},
        {"E-mail\n address\t:", "E-mail address"},
        {"Name\uFF1A", "Name"},
        {"Name \u2217 *", "Name"},
        {":", std::nullopt},
        {"   ", std::nullopt},
        {std::nullopt, std::nullopt},
        {long121, std::string(120, 'a')},
        {std::string(120, 'b'), std::string(120, 'b')},
        {std::string(119, 'c') + " d", std::string(119, 'c')},  // cut, then trimmed
        {"Token sk-ant-abcdefghijklmnopqrstuvwxyz0123", "Token [REDACTED:api_key]"},
    };
    for (const auto& c : cases) EXPECT_EQ(FieldText::cleanLabel(c.text), c.cleaned) << c.text.value_or("(none)");
}

TEST(FieldText, CleanLabelRedactsBeforeCutting) {
    // A key that straddles the 120-character cut: cut first, its head would no longer look like
    // a key and would leave in the clear.
    const std::string label = std::string(104, 'x') + " sk-ant-abcdefghijklmnopqrstuvwxyz0123";
    const auto cleaned = FieldText::cleanLabel(label);
    ASSERT_TRUE(cleaned);
    EXPECT_EQ(cleaned->find("sk-ant"), std::string::npos) << *cleaned;
    EXPECT_EQ(cleaned->find("[REDACTED"), std::string::npos) << "a marker the cut splits is dropped";
    EXPECT_EQ(*cleaned, std::string(104, 'x'));
    // A marker that fits whole stays.
    const auto fits = FieldText::cleanLabel(std::string(90, 'y') + " sk-ant-abcdefghijklmnopqrstuvwxyz0123");
    EXPECT_EQ(fits, std::string(90, 'y') + " [REDACTED:api_key]");
    EXPECT_LE(Text::graphemeCount(FieldText::cutKeepingMarkers(std::string(200, 'z'), 120)), 120u);
}

TEST(FieldText, LabelFromIdentifier) {
    const struct {
        std::optional<std::string> identifier;
        std::optional<std::string> label;
    } cases[] = {
        {"mat-input-email", "mat input email"}, {"user_email", "user email"}, {"user_first_name", "user first name"},
        {"text-input-1", std::nullopt},         {"ng-x", std::nullopt},        {"x", std::nullopt},
        {"r", std::nullopt},                    {"input-1", std::nullopt},     {std::nullopt, std::nullopt},
        {"firstName", "first name"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FieldText::labelFromIdentifier(c.identifier), c.label) << c.identifier.value_or("(none)");
}

TEST(FieldSensitivityHeuristics, Texts) {
    EXPECT_EQ(FieldSensitivityHeuristics::phrases().size(), 50u);
    const struct {
        const char* text;
        bool sensitive;
    } cases[] = {
        {"Password", true},        {"cardNumber", true},    {"Enter 2FA code", true}, {"API key", true},
        {"Expiration date", true}, {"Recovery code", true}, {"CVV2", true},           {"my-2fa-field", true},
        {"One-time code", true},   {"Passport", false},     {"Pinterest", false},     {"Username", false},
        {"Subject", false},        {"1234", false},         {"cvv2", true},           {"Tokenizer", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FieldSensitivityHeuristics::isSensitive({std::string(c.text)}), c.sensitive) << c.text;
    EXPECT_TRUE(FieldSensitivityHeuristics::isSensitive({std::nullopt, "Name", "Security code"}));
    EXPECT_FALSE(FieldSensitivityHeuristics::isSensitive({std::nullopt, std::nullopt}));
    EXPECT_FALSE(FieldSensitivityHeuristics::isSensitive({}));
}

TEST(FieldInputTypeClassifier, FirstRuleWins) {
    using T = FieldInputType;
    auto withLabel = [](std::optional<std::string> label) {
        FieldTypeSignals s;
        s.role = "AXTextField";
        s.label = std::move(label);
        return s;
    };
    auto make = [&](auto change) {
        auto s = withLabel(std::nullopt);
        change(s);
        return s;
    };
    const struct {
        const char* what;
        FieldTypeSignals signals;
        FieldInputType type;
    } cases[] = {
        {"search subrole beats the label", make([](auto& s) { s.subrole = "AXSearchField"; s.label = "Email"; }), T::search},
        {"role description first", make([](auto& s) { s.roleDescription = "email address field"; s.label = "Phone"; }), T::email},
        {"generic role description skipped", make([](auto& s) { s.roleDescription = "Text field"; s.label = "Phone"; }), T::phone},
        {"date before time", make([](auto& s) { s.roleDescription = "date and time"; }), T::date},
        {"time only from the role description", make([](auto& s) { s.roleDescription = "time"; }), T::time},
        {"company name", withLabel("Company name"), T::organization},
        {"web address", withLabel("Web address"), T::url},
        {"E-mail", withLabel("E-mail"), T::email},
        {"zip code", withLabel("Zip code"), T::postalCode},
        {"address 2", withLabel("Address 2"), T::address},
        {"rule order over texts", make([](auto& s) { s.label = "Phone"; s.help = "We send the email here"; }), T::email},
        {"dom identifier", make([](auto& s) { s.domIdentifier = "firstName"; }), T::personName},
        {"generic identifier contributes nothing", make([](auto& s) { s.domIdentifier = "text-input-1"; }), T::singleLineText},
        {"subject keyword", withLabel("Subject"), T::subject},
        {"title in a reply window", make([](auto& s) { s.label = "Title"; s.windowTitle = "Re: Quarterly plan"; }), T::subject},
        {"title in a document window", make([](auto& s) { s.label = "Title"; s.windowTitle = "Quarterly plan.txt"; }), T::singleLineText},
        {"title in a mail app", make([](auto& s) { s.label = "Title"; s.bundleID = "vud.apple.mail"; }), T::subject},
        {"title in a Linux mail app", make([](auto& s) { s.label = "Title"; s.bundleID = "org.gnome.Evolution"; }), T::subject},
        {"title in Thunderbird", make([](auto& s) { s.label = "Title"; s.bundleID = "thunderbird"; }), T::subject},
        {"multi-line fallback", make([](auto& s) { s.isMultiline = true; }), T::multilineText},
        {"single-line fallback", withLabel(std::nullopt), T::singleLineText},
        {"message body", make([](auto& s) { s.placeholder = "Write a reply"; }), T::message},
    };
    for (const auto& c : cases) EXPECT_EQ(FieldInputTypeClassifier::classify(c.signals), c.type) << c.what;
}

TEST(FieldLabelInference, SourcesAndConfidence) {
    auto make = [](auto change) {
        FieldLabelSignals s;
        change(s);
        return s;
    };
    const std::string help200 = std::string(119, 'h') + "  " + std::string(79, 'i');
    const struct {
        const char* what;
        FieldLabelSignals signals;
        InferredLabel label;
    } cases[] = {
        {"title element first", make([](auto& s) { s.titleElement = "Email:"; s.title = "Email address"; }),
         {"Email", FieldLabelSource::titleElement, 0.95}},
        {"value echo skipped", make([](auto& s) { s.title = "Jane  DOE"; s.axDescription = "Name"; s.currentValue = "jane doe"; }),
         {"Name", FieldLabelSource::axDescription, 0.8}},
        {"empty value skips nothing", make([](auto& s) { s.title = "Name"; s.currentValue = ""; }),
         {"Name", FieldLabelSource::title, 0.85}},
        {"placeholder twin caps", make([](auto& s) { s.title = "First name"; s.placeholder = "first name"; }),
         {"First name", FieldLabelSource::title, 0.7}},
        {"placeholder alone", make([](auto& s) { s.placeholder = "first name"; }),
         {"first name", FieldLabelSource::placeholder, 0.7}},
        {"long help cut", make([&](auto& s) { s.help = help200; }), {std::string(119, 'h'), FieldLabelSource::help, 0.55}},
        {"a title of blanks and a colon", make([](auto& s) { s.title = "   :"; s.help = "Help"; }),
         {"Help", FieldLabelSource::help, 0.55}},
        {"dom identifier", make([](auto& s) { s.domIdentifier = "user_first_name"; }),
         {"user first name", FieldLabelSource::domIdentifier, 0.4}},
        {"generic identifier", make([](auto& s) { s.domIdentifier = "input-1"; }), {}},
        {"nothing", FieldLabelSignals{}, {}},
        {"echo of the placeholder rejected first",
         make([](auto& s) { s.placeholder = "Search"; s.currentValue = "search"; s.groupHeading = "Find"; }),
         {"Find", FieldLabelSource::groupHeading, 0.3}},
        {"preceding text", make([](auto& s) { s.precedingText = "City"; }), {"City", FieldLabelSource::precedingText, 0.5}},
    };
    for (const auto& c : cases) {
        const auto got = FieldLabelInference::infer(c.signals);
        EXPECT_EQ(got.text, c.label.text) << c.what;
        EXPECT_EQ(got.source, c.label.source) << c.what;
        EXPECT_DOUBLE_EQ(got.confidence, c.label.confidence) << c.what;
    }
}

}  // namespace
}  // namespace daxel::fieldtexttest
