#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "DaxelCore/Support/DaxelPaths.hpp"
#include "DaxelCore/Voice/AppCategory.hpp"
#include "DaxelCore/Voice/VoiceAppClassifier.hpp"
#include "DaxelCore/Voice/VoiceSettings.hpp"

namespace daxel {
namespace {

using std::nullopt;
using Opt = std::optional<std::string>;

TEST(AppCategory, TablesAndRawValues) {
    struct Row {
        AppCategory category;
        const char* raw;
        const char* title;
        bool neverLearned;
        std::optional<WritingRegister> writingRegister;
    } rows[] = {
        {AppCategory::chat, "chat", "Chat", false, WritingRegister::chat},
        {AppCategory::email, "email", "Email", false, WritingRegister::email},
        {AppCategory::social, "social", "Social", false, WritingRegister::social},
        {AppCategory::notes, "notes", "Notes and docs", false, WritingRegister::notes},
        {AppCategory::browser, "browser", "Web", false, WritingRegister::other},
        {AppCategory::code, "code", "Code editors", true, nullopt},
        {AppCategory::terminal, "terminal", "Terminals", true, nullopt},
        {AppCategory::aiAssistant, "aiAssistant", "AI assistants", true, nullopt},
        {AppCategory::ownApp, "ownApp", "Daxel", true, nullopt},
        {AppCategory::other, "other", "Other apps", false, WritingRegister::other},
    };
    auto all = allCases<AppCategory>();
    ASSERT_EQ(all.size(), std::size(rows));
    for (size_t i = 0; i < all.size(); ++i) {
        const auto& r = rows[i];
        EXPECT_EQ(all[i], r.category);
        EXPECT_EQ(enumText(r.category), r.raw);
        EXPECT_EQ(parseEnum<AppCategory>(r.raw), r.category);
        EXPECT_EQ(title(r.category), r.title);
        EXPECT_EQ(isNeverLearned(r.category), r.neverLearned);
        EXPECT_EQ(writingRegister(r.category), r.writingRegister);
        EXPECT_EQ(encodeToString(r.category), std::string("\"") + r.raw + "\"");
    }
    EXPECT_EQ(parseEnum<AppCategory>("Chat"), nullopt);
    EXPECT_EQ(parseEnum<AppCategory>("ai_assistant"), nullopt);
    EXPECT_THROW(decodeFromString<AppCategory>(R"("own_app")"), CodingError);
}

TEST(WritingRegister, TitlesAndRawValues) {
    const char* titles[] = {"Chat messages", "Email", "Social posts", "Notes and docs", "Other writing"};
    const char* raws[] = {"chat", "email", "social", "notes", "other"};
    auto all = allCases<WritingRegister>();
    ASSERT_EQ(all.size(), 5u);
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(title(all[i]), titles[i]);
        EXPECT_EQ(enumText(all[i]), raws[i]);
        EXPECT_EQ(decodeFromString<WritingRegister>(std::string("\"") + raws[i] + "\""), all[i]);
    }
    EXPECT_THROW(decodeFromString<WritingRegister>(R"("Email")"), CodingError);
}

TEST(VoiceAppClassifier, Category) {
    struct Case {
        Opt bundleID;
        Opt host;
        const char* appName;
        AppCategory expected;
    } cases[] = {
        {std::string(DaxelPaths::bundleIdentifier), "mail.google.com", "Daxel", AppCategory::ownApp},
        {"vud.apple.Mail", nullopt, "Mail", AppCategory::email},                  // letter case of the identifier
        {"VUD.TINYSPECK.SLACKMACGAP", nullopt, "Slack", AppCategory::chat},
        {"whatsapp", nullopt, "WhatsApp", AppCategory::chat},
        {"whatsapp.beta", nullopt, "WhatsApp", AppCategory::other},              // whole identifier only
        {"md.obsidian", "chatgpt.com", "Obsidian", AppCategory::notes},           // bundle before host
        {"vud.googlecode.iterm2", nullopt, "iTerm", AppCategory::terminal},
        {"vud.googlecode.iterm2.editor", nullopt, "iTerm", AppCategory::code},
        {"vud.jetbrains.intellij", "web.whatsapp.com", "IDEA", AppCategory::code},
        {"vud.microsoft.vscodeinsiders", nullopt, "Code", AppCategory::code},
        {nullopt, nullopt, "My ITERM thing", AppCategory::terminal},
        {nullopt, nullopt, "GNOME Terminal", AppCategory::terminal},
        {nullopt, nullopt, "gedit", AppCategory::other},
        {nullopt, nullopt, "", AppCategory::other},
        {"vud.google.chrome", nullopt, "Chrome", AppCategory::browser},
        {"vud.google.chrome", "", "Chrome", AppCategory::browser},
        {"vud.google.chrome", "example.org", "Chrome", AppCategory::browser},
        {"vud.google.chrome", "chatgpt.com", "Chrome", AppCategory::aiAssistant},
        {"vud.google.chrome", "eu.mail.google.com", "Chrome", AppCategory::email},  // subdomain
        {"vud.google.chrome", "Mail.Google.com.", "Chrome", AppCategory::email},   // case and trailing dot
        {"vud.google.chrome", "gmail.google.com", "Chrome", AppCategory::browser},  // a longer label
        {"vud.google.chrome", "xreddit.com", "Chrome", AppCategory::browser},      // no dot before the entry
        {"vud.google.chrome", "old.reddit.com", "Chrome", AppCategory::social},
        {"vud.google.chrome", "mastodon.social", "Chrome", AppCategory::social},
        {"vud.google.chrome", "gist.github.com", "Chrome", AppCategory::code},
        {"vud.google.chrome", "codepen.io", "Chrome", AppCategory::code},
        {"vud.google.chrome", "web.whatsapp.com", "Chrome", AppCategory::chat},
        {"vud.google.chrome", "docs.google.com", "Chrome", AppCategory::notes},
        {"org.gnome.epiphany", "claude.ai", "Web", AppCategory::aiAssistant},     // a Linux browser by its page
        {nullopt, "x.com", "Firefox", AppCategory::social},
        // Linux applications by their desktop entries and application ids
        {"org.kde.konsole", nullopt, "Konsole", AppCategory::terminal},
        {"XTerm", nullopt, "XTerm", AppCategory::terminal},
        {"kitty", nullopt, "kitty", AppCategory::terminal},
        {"thunderbird", nullopt, "Thunderbird", AppCategory::email},
        {"org.gnome.Evolution", nullopt, "Evolution", AppCategory::email},
        {"firefox-esr", nullopt, "Firefox ESR", AppCategory::browser},
        {"google-chrome", "mail.google.com", "Google Chrome", AppCategory::email},
        {"org.gnome.Epiphany", nullopt, "Web", AppCategory::browser},
        {"brave-browser-beta", nullopt, "Brave", AppCategory::other},
        // Terminals named only by their application id, so a multi-line fill is kept off the
        // shell's command line however the window is titled.
        {"org.gnome.Terminal", nullopt, "Ubuntu", AppCategory::terminal},
        {"org.gnome.Console", nullopt, "Console", AppCategory::terminal},
        {"kgx", nullopt, "Console", AppCategory::terminal},
        {"Alacritty", nullopt, "Alacritty", AppCategory::terminal},
        {"xfce4-terminal", nullopt, "Xfce", AppCategory::terminal},
        {"com.gexperts.Tilix", nullopt, "Tilix", AppCategory::terminal},
        {"terminator", nullopt, "Terminator", AppCategory::terminal},
        {"org.wezfurlong.wezterm", nullopt, "WezTerm", AppCategory::terminal},
        {"foot", nullopt, "foot", AppCategory::terminal},
        {"footnote", nullopt, "Footnote", AppCategory::other},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VoiceAppClassifier::category(c.bundleID, c.host, c.appName), c.expected)
            << c.bundleID.value_or("-") << " " << c.host.value_or("-") << " " << c.appName;
}

TEST(VoiceAppClassifier, CleanedTitle) {
    struct Case {
        Opt title;
        const char* appName;
        Opt expected;
    } cases[] = {
        {nullopt, "Slack", nullopt},
        {"  \n ", "Slack", nullopt},
        {"(3) Launch plan | Acme Workspace", "Slack", "Launch plan"},
        {"[12] Quarterly report \u2014 Draft", "Mail", "Quarterly report"},
        {"Anna (DM)", "Slack", "Anna"},
        {"general (Channel) ", "Slack", "general"},
        {"(5)", "Slack", nullopt},
        {"SLACK", "Slack", nullopt},
        {"Anna - Chat \u00B7 more", "Slack", "Anna"},
        {"a \u2013 b", "X", "a"},
        {"a-b", "X", "a-b"},
        {std::string(60, 'x'), "X", std::string(60, 'x')},
        {std::string(61, 'x'), "X", nullopt},
        {"(2) [3] Bob", "X", "Bob"},
        {"[3] (2) Bob", "X", "(2) Bob"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VoiceAppClassifier::cleanedTitle(c.title, c.appName), c.expected) << c.title.value_or("-");
}

TEST(VoiceAppClassifier, Audience) {
    using VoiceAppClassifier::audience;
    EXPECT_EQ(audience(AppCategory::chat, "Slack", "(1) design | Acme", "app.slack.com"), "design");
    EXPECT_EQ(audience(AppCategory::chat, "Slack", "Slack", "app.slack.com"), "app.slack.com");
    EXPECT_EQ(audience(AppCategory::chat, "Slack", nullopt, nullopt), "Slack");
    EXPECT_EQ(audience(AppCategory::chat, "", nullopt, nullopt), "");
    EXPECT_EQ(audience(AppCategory::email, "Mail", "Inbox", nullopt), "Mail");
    EXPECT_EQ(audience(AppCategory::email, "Chrome", "Inbox", "mail.google.com"), "mail.google.com");
    EXPECT_EQ(audience(AppCategory::social, "Chrome", "t", "x.com"), "x.com");
    EXPECT_EQ(audience(AppCategory::browser, "Chrome", "t", nullopt), nullopt);
    EXPECT_EQ(audience(AppCategory::notes, "Notes", "t", "h"), "Notes");
    EXPECT_EQ(audience(AppCategory::notes, "", "t", "h"), nullopt);
    EXPECT_EQ(audience(AppCategory::other, "gedit", nullopt, nullopt), "gedit");
    for (auto c : {AppCategory::code, AppCategory::terminal, AppCategory::aiAssistant, AppCategory::ownApp})
        EXPECT_EQ(audience(c, "X", "title", "host"), nullopt);
}

TEST(VoiceSettings, CodingAndLearning) {
    VoiceSettings s{true, true, {}, 8, true};
    EXPECT_EQ(encodeToString(s, {}, JSONWriteOptions{}),
              R"({"excludedCategories":[],"learnsFromTyping":true,"maxExemplars":8,"repairsOffStyleDrafts":true,)"
              R"("writesInMyVoice":true})");
    auto decoded = decodeFromString<VoiceSettings>(
        R"({"learnsFromTyping":false,"writesInMyVoice":true,"excludedCategories":["code","chat","code"],)"
        R"("maxExemplars":-3,"repairsOffStyleDrafts":false})");
    EXPECT_EQ(decoded.excludedCategories, (std::set<AppCategory>{AppCategory::chat, AppCategory::code}));
    EXPECT_EQ(decoded.maxExemplars, -3);  // kept as stored
    EXPECT_EQ(decodeFromJSON<VoiceSettings>(encodeToJSON(decoded)), decoded);

    for (const char* bad : {
             R"({"learnsFromTyping":true,"writesInMyVoice":true,"excludedCategories":[],"repairsOffStyleDrafts":true})",
             R"({"learnsFromTyping":true,"writesInMyVoice":true,"excludedCategories":["Chat"],"maxExemplars":8,"repairsOffStyleDrafts":true})",
             R"({"learnsFromTyping":1,"writesInMyVoice":true,"excludedCategories":[],"maxExemplars":8,"repairsOffStyleDrafts":true})",
             R"({"learnsFromTyping":true,"writesInMyVoice":true,"excludedCategories":"chat","maxExemplars":8,"repairsOffStyleDrafts":true})",
         })
        EXPECT_THROW(decodeFromString<VoiceSettings>(bad), CodingError) << bad;

    EXPECT_FALSE(s.learns(AppCategory::terminal));
    EXPECT_TRUE(s.learns(AppCategory::chat));
    VoiceSettings excluded = s;
    excluded.excludedCategories = {AppCategory::chat};
    EXPECT_FALSE(excluded.learns(AppCategory::chat));
    EXPECT_TRUE(excluded.learns(AppCategory::email));
    VoiceSettings off = s;
    off.learnsFromTyping = false;
    EXPECT_FALSE(off.learns(AppCategory::chat));
}

}  // namespace
}  // namespace daxel
