#include <gtest/gtest.h>

#include "RecordCodingCheck.hpp"
#include "DaxelCore/Models/FieldAssist/FieldDescriptor.hpp"

namespace daxel {
namespace {

FieldDescriptor bareField() {
    return FieldDescriptor::make({.id = TypedID<FieldDescriptor>("f-1"),
                                  .app = AppIdentity{"com.example.mail", "Mail", std::nullopt},
                                  .role = "AXTextField",
                                  .inputType = FieldInputType::subject,
                                  .labelSource = FieldLabelSource::none,
                                  .labelConfidence = 0.5,
                                  .observedAt = Date(100)});
}

TEST(ScreenRect, EdgesEmptinessAndFlip) {
    const ScreenRect r{10, 20, 30, 40};
    EXPECT_EQ(r.maxX(), 40);
    EXPECT_EQ(r.maxY(), 60);
    EXPECT_FALSE(r.isEmpty());
    EXPECT_EQ(r.flippedBetweenAXAndAppKit(1000), (ScreenRect{10, 940, 30, 40}));
    EXPECT_EQ(r.flippedBetweenAXAndAppKit(1000).flippedBetweenAXAndAppKit(1000), r);
    EXPECT_TRUE((ScreenRect{0, 0, 0, 10}).isEmpty());
    EXPECT_TRUE((ScreenRect{0, 0, 10, -5}).isEmpty());
    EXPECT_FALSE((ScreenRect{0, 0, 1, 1}).isEmpty());
    EXPECT_EQ((ScreenRect{-0.0, 1, 2, 3}), (ScreenRect{0, 1, 2, 3}));
    EXPECT_EQ(std::hash<ScreenRect>{}(ScreenRect{-0.0, 1, 2, 3}), std::hash<ScreenRect>{}(ScreenRect{0, 1, 2, 3}));
    testing::checkRecordCoding(ScreenRect{1.5, 2, 3, 4}, R"({"height":4,"width":3,"x":1.5,"y":2})");
}

TEST(FieldDescriptor, InitializerClampsConfidenceAndDropsSecureTexts) {
    struct Case {
        double given, stored;
    } cases[] = {{-0.2, 0}, {0, 0}, {0.73, 0.73}, {1, 1}, {1.5, 1}};
    for (const auto& c : cases) {
        FieldDescriptor f = bareField();
        f.labelConfidence = c.given;
        EXPECT_EQ(FieldDescriptor::make(f).labelConfidence, c.stored) << c.given;
    }

    FieldDescriptor secure = bareField();
    secure.isSecure = true;
    secure.currentText = "hunter2";
    secure.selectedText = "hun";
    secure.selectedRange = FieldTextRange{0, 3};
    secure.surroundingText = "Password";
    secure = FieldDescriptor::make(secure);
    EXPECT_FALSE(secure.currentText.has_value());
    EXPECT_FALSE(secure.selectedText.has_value());
    EXPECT_EQ(secure.selectedRange, (FieldTextRange{0, 3}));
    EXPECT_EQ(secure.surroundingText, "Password");
    EXPECT_TRUE(secure.isEmpty());
    EXPECT_EQ(secure.preferredPlacement(), InsertionPlacement::atCaret);
}

TEST(FieldDescriptor, EmptinessAndPreferredPlacement) {
    struct Case {
        std::optional<std::string> current, selected;
        bool isEmpty;
        InsertionPlacement placement;
    } cases[] = {
        {std::nullopt, std::nullopt, true, InsertionPlacement::atCaret},
        {" \t\r\n\u2028\u00a0", std::nullopt, true, InsertionPlacement::atCaret},
        {" a ", std::nullopt, false, InsertionPlacement::replaceField},
        {"Hello", " ", false, InsertionPlacement::replaceSelection},
        {"Hello", "", false, InsertionPlacement::replaceField},
        {"   ", std::nullopt, true, InsertionPlacement::atCaret},
        {std::nullopt, "x", true, InsertionPlacement::replaceSelection},
    };
    for (const auto& c : cases) {
        FieldDescriptor f = bareField();
        f.currentText = c.current;
        f.selectedText = c.selected;
        EXPECT_EQ(f.isEmpty(), c.isEmpty) << c.current.value_or("<absent>");
        EXPECT_EQ(f.preferredPlacement(), c.placement) << c.current.value_or("<absent>");
    }
}

TEST(FieldDescriptor, BestDescription) {
    struct Case {
        std::optional<std::string> label, placeholder, help, groupHeading;
        FieldInputType type;
        std::string expected;
    } cases[] = {
        {"  Subject \n", "p", std::nullopt, std::nullopt, FieldInputType::subject, "Subject"},
        {"   ", " Search mail ", std::nullopt, std::nullopt, FieldInputType::search, "Search mail"},
        {std::nullopt, std::nullopt, "\tYour e-mail", "Contact", FieldInputType::email, "Your e-mail"},
        {std::nullopt, std::nullopt, std::nullopt, " Shipping ", FieldInputType::address, "Shipping"},
        {"", " ", "\n", std::nullopt, FieldInputType::postalCode, "postal code"},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt, FieldInputType::singleLineText, "single line text"},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt, FieldInputType::personName, "person name"},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt, FieldInputType::unknown, "unknown"},
    };
    for (const auto& c : cases) {
        FieldDescriptor f = bareField();
        f.label = c.label;
        f.placeholder = c.placeholder;
        f.help = c.help;
        f.groupHeading = c.groupHeading;
        f.inputType = c.type;
        EXPECT_EQ(f.bestDescription(), c.expected);
    }
}

TEST(FieldDescriptor, StoredFormAndStrictReading) {
    FieldDescriptor full = bareField();
    full.windowTitle = "Inbox";
    full.url = "https://mail.example.com/compose";
    full.subrole = "AXSearchField";
    full.roleDescription = "text field";
    full.label = "Subject";
    full.labelSource = FieldLabelSource::titleElement;
    full.placeholder = "Subject";
    full.help = "h";
    full.domIdentifier = "subject";
    full.domClassList = {"a", "b"};
    full.groupHeading = "New message";
    full.surroundingText = "To: Ann";
    full.currentText = "Re: plans";
    full.selectedText = "plans";
    full.selectedRange = FieldTextRange{4, 5};
    full.isMultiline = true;
    full.isEditable = true;
    full.frame = ScreenRect{1, 2, 3, 4};
    testing::checkRecordCoding(
        full,
        R"({"app":{"bundleID":"com.example.mail","name":"Mail"},"currentText":"Re: plans","domClassList":["a","b"],)"
        R"("domIdentifier":"subject","frame":{"height":4,"width":3,"x":1,"y":2},"groupHeading":"New message",)"
        R"("help":"h","id":"f-1","inputType":"subject","isEditable":true,"isMultiline":true,"isSecure":false,)"
        R"("label":"Subject","labelConfidence":0.5,"labelSource":"title_element","observedAt":100,)"
        R"("placeholder":"Subject","role":"AXTextField","roleDescription":"text field","selectedRange":)"
        R"({"length":5,"location":4},"selectedText":"plans","subrole":"AXSearchField","surroundingText":"To: Ann",)"
        R"("url":"https:\/\/mail.example.com\/compose","windowTitle":"Inbox"})",
        {"windowTitle", "url", "subrole", "roleDescription", "label", "placeholder", "help", "domIdentifier",
         "groupHeading", "surroundingText", "currentText", "selectedText", "selectedRange", "frame"});

    // Raw texts match exactly; neither the case name nor another capitalisation reads.
    JSONValue json = encodeToJSON(bareField());
    for (const char* bad : {"Subject", "singleLineText", "Single_line_text"}) {
        testing::expectDecodingFails<FieldDescriptor>(testing::withKey(json, "inputType", bad).compact(),
                                                      CodingError::Kind::dataCorrupted);
    }
    testing::expectDecodingFails<FieldDescriptor>(testing::withKey(json, "labelSource", "titleElement").compact(),
                                                  CodingError::Kind::dataCorrupted);
    EXPECT_EQ(parseEnum<FieldInputType>("person_name"), FieldInputType::personName);
    EXPECT_EQ(allCases<FieldLabelSource>().size(), 9u);
    EXPECT_EQ(allCases<FieldInputType>().back(), FieldInputType::unknown);
}

TEST(FieldDescriptor, DecodingDoesNotApplyTheInitializerRules) {
    JSONValue json = encodeToJSON(bareField());
    json = testing::withKey(json, "isSecure", true);
    json = testing::withKey(json, "currentText", "kept");
    json = testing::withKey(json, "labelConfidence", 3);
    auto f = decodeFromJSON<FieldDescriptor>(json);
    EXPECT_EQ(f.currentText, "kept");
    EXPECT_EQ(f.labelConfidence, 3);
}

}  // namespace
}  // namespace daxel
