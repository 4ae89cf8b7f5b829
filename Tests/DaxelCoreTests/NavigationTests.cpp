#include <gtest/gtest.h>

#include "RecordCodingCheck.hpp"
#include "DaxelCore/Models/MainWindow/NavigationDestination.hpp"

namespace daxel {
namespace {

TEST(MainWindowSection, OrderCommandNumbersAndKeys) {
    const auto sections = allCases<MainWindowSection>();
    ASSERT_EQ(sections.size(), 11u);
    for (size_t i = 0; i < sections.size(); ++i) {
        EXPECT_EQ(commandNumber(sections[i]), static_cast<int64_t>(i + 1));
        EXPECT_EQ(sectionID(sections[i]), enumText(sections[i]));
    }
    EXPECT_EQ(commandKey(MainWindowSection::dashboard), "1");
    EXPECT_EQ(commandKey(MainWindowSection::chat), "2");
    EXPECT_EQ(commandKey(MainWindowSection::fieldAssist), "9");
    EXPECT_EQ(commandNumber(MainWindowSection::privacy), 10);
    EXPECT_EQ(commandKey(MainWindowSection::privacy), std::nullopt);
    EXPECT_EQ(commandNumber(MainWindowSection::settings), 11);
    EXPECT_EQ(commandKey(MainWindowSection::settings), std::nullopt);
}

TEST(MainWindowSection, RawTextsMatchExactly) {
    EXPECT_EQ(parseEnum<MainWindowSection>("about_you"), MainWindowSection::aboutYou);
    EXPECT_EQ(parseEnum<MainWindowSection>("field_assist"), MainWindowSection::fieldAssist);
    for (const char* bad : {"aboutYou", "fieldAssist", "Dashboard", " chat"})
        EXPECT_EQ(parseEnum<MainWindowSection>(bad), std::nullopt) << bad;
    EXPECT_EQ(parseEnum<PrivacyPane>("export_and_wipe"), PrivacyPane::exportAndWipe);
    EXPECT_EQ(parseEnum<PrivacyPane>("exportAndWipe"), std::nullopt);
    EXPECT_EQ(encodeToJSON(SettingsPane::about).compact(), R"("about")");
    EXPECT_EQ(decodeFromString<SettingsPane>(R"("about")"), SettingsPane::about);
    testing::expectDecodingFails<MainWindowSection>(R"("aboutYou")", CodingError::Kind::dataCorrupted);
    testing::expectDecodingFails<MainWindowSection>("3", CodingError::Kind::typeMismatch);
    EXPECT_EQ(allCases<SettingsPane>().size(), 6u);
    EXPECT_EQ(allCases<PrivacyPane>().front(), PrivacyPane::exclusions);
}

using D = NavigationDestination;

TEST(NavigationDestination, SectionsAndOneKeyForms) {
    struct Case {
        D destination;
        MainWindowSection section;
        const char* json;
    } cases[] = {
        {D::dashboard(), MainWindowSection::dashboard, R"({"dashboard":{}})"},
        {D::chat(), MainWindowSection::chat, R"({"chat":{}})"},
        {D::chat(TypedID<Conversation>("c1")), MainWindowSection::chat, R"({"chat":{"_0":"c1"}})"},
        {D::memoryList(), MainWindowSection::memory, R"({"memoryList":{}})"},
        {D::memory(TypedID<Memory>("m1")), MainWindowSection::memory, R"({"memory":{"_0":"m1"}})"},
        {D::entity(TypedID<Node>("n1")), MainWindowSection::memory, R"({"entity":{"_0":"n1"}})"},
        {D::graph(), MainWindowSection::graph, R"({"graph":{}})"},
        {D::graph(TypedID<Node>("n1")), MainWindowSection::graph, R"({"graph":{"focus":"n1"}})"},
        {D::activity(TypedID<SourceRecord>("s1")), MainWindowSection::activity, R"({"activity":{"_0":"s1"}})"},
        {D::writing("default"), MainWindowSection::writing, R"({"writing":{"audience":"default"}})"},
        {D::writing(), MainWindowSection::writing, R"({"writing":{}})"},
        {D::aboutYou(), MainWindowSection::aboutYou, R"({"aboutYou":{}})"},
        {D::wiki(), MainWindowSection::wiki, R"({"wiki":{}})"},
        {D::fieldAssist(), MainWindowSection::fieldAssist, R"({"fieldAssist":{}})"},
        {D::privacy(PrivacyPane::exportAndWipe), MainWindowSection::privacy, R"({"privacy":{"_0":"export_and_wipe"}})"},
        {D::settings(SettingsPane::models), MainWindowSection::settings, R"({"settings":{"_0":"models"}})"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.destination.section(), c.section) << c.json;
        EXPECT_EQ(encodeToJSON(c.destination).compact(), c.json);
        EXPECT_EQ(decodeFromString<D>(c.json), c.destination) << c.json;
    }
}

TEST(NavigationDestination, DecodingAndEquality) {
    EXPECT_EQ(decodeFromString<D>(R"({"chat":{"_0":null}})"), D::chat());
    EXPECT_EQ(decodeFromString<D>(R"({"wiki":{},"note":{}})"), D::wiki());
    testing::expectInvalidNumberOfKeys<D>("{}");
    testing::expectInvalidNumberOfKeys<D>(R"({"wiki":{},"dashboard":{}})");
    testing::expectDecodingFails<D>(R"({"memory":{}})", CodingError::Kind::keyNotFound);
    testing::expectDecodingFails<D>(R"({"settings":{"_0":"Models"}})", CodingError::Kind::dataCorrupted);
    testing::expectDecodingFails<D>(R"({"dashboard":[]})", CodingError::Kind::typeMismatch);
    EXPECT_NE(D::graph(), D::graph(TypedID<Node>("n")));
    EXPECT_EQ(D::chat(TypedID<Conversation>("c")), D::chat(TypedID<Conversation>("c")));
    EXPECT_EQ(std::hash<D>{}(D::chat(TypedID<Conversation>("c"))), std::hash<D>{}(D::chat(TypedID<Conversation>("c"))));
    EXPECT_NE(D::memory(TypedID<Memory>("x")), D::entity(TypedID<Node>("x")));
}

TEST(WindowRequest, NestedOneKeyForms) {
    EXPECT_EQ(encodeToJSON(WindowRequest::mainWindow(D::settings(SettingsPane::models))).compact(),
              R"({"mainWindow":{"_0":{"settings":{"_0":"models"}}}})");
    EXPECT_EQ(decodeFromString<WindowRequest>(R"({"mainWindow":{"_0":{"settings":{"_0":"models"}}}})"),
              WindowRequest::mainWindow(D::settings(SettingsPane::models)));
    EXPECT_EQ(encodeToJSON(WindowRequest::chatWindow()).compact(), R"({"chatWindow":{}})");
    EXPECT_EQ(testing::roundTrip(WindowRequest::chatWindow(TypedID<Conversation>("c"))),
              WindowRequest::chatWindow(TypedID<Conversation>("c")));
    testing::expectDecodingFails<WindowRequest>(R"({"mainWindow":{}})", CodingError::Kind::keyNotFound);
    testing::expectInvalidNumberOfKeys<WindowRequest>(R"({"mainWindow":{"_0":{}}})");

    FieldDescriptor field = FieldDescriptor::make({.id = TypedID<FieldDescriptor>("f"),
                                                   .app = AppIdentity{std::nullopt, "Notes", 3},
                                                   .role = "AXTextArea",
                                                   .labelConfidence = 1,
                                                   .frame = ScreenRect{1, 2, 3, 4},
                                                   .observedAt = Date(5)});
    const auto request = WindowRequest::fieldAssistChat(field);
    const auto json = encodeToJSON(request);
    EXPECT_EQ(*json.find("fieldAssistChat")->find("_0"), encodeToJSON(field));
    EXPECT_EQ(decodeFromJSON<WindowRequest>(json), request);
    FieldDescriptor moved = field;
    moved.frame = ScreenRect{1, 2, 3, 5};
    EXPECT_NE(WindowRequest::fieldAssistChat(moved), request);
}

}  // namespace
}  // namespace daxel
