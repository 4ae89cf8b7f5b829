#pragma once
// One place in the main window, down to the record shown there, and the windows that can be
// asked for.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "DaxelCore/Models/FieldAssist/FieldDescriptor.hpp"
#include "DaxelCore/Models/MainWindow/MainWindowSection.hpp"
#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Support/TypedID.hpp"

namespace daxel {

struct Conversation;
struct Memory;
struct Node;
struct SourceRecord;

struct NavigationDestination {
    struct Dashboard {
        static constexpr std::string_view caseName = "dashboard";
        bool operator==(const Dashboard&) const = default;
    };
    struct Chat {
        static constexpr std::string_view caseName = "chat";
        std::optional<TypedID<Conversation>> conversationID;
        bool operator==(const Chat&) const = default;
    };
    struct MemoryList {
        static constexpr std::string_view caseName = "memoryList";
        bool operator==(const MemoryList&) const = default;
    };
    struct MemoryItem {
        static constexpr std::string_view caseName = "memory";
        TypedID<Memory> memoryID;
        bool operator==(const MemoryItem&) const = default;
    };
    struct Entity {
        static constexpr std::string_view caseName = "entity";
        TypedID<Node> nodeID;
        bool operator==(const Entity&) const = default;
    };
    struct Graph {
        static constexpr std::string_view caseName = "graph";
        std::optional<TypedID<Node>> focus;
        bool operator==(const Graph&) const = default;
    };
    struct Activity {
        static constexpr std::string_view caseName = "activity";
        std::optional<TypedID<SourceRecord>> sourceRecordID;
        bool operator==(const Activity&) const = default;
    };
    struct Writing {
        static constexpr std::string_view caseName = "writing";
        std::optional<std::string> audience;
        bool operator==(const Writing&) const = default;
    };
    struct AboutYou {
        static constexpr std::string_view caseName = "aboutYou";
        bool operator==(const AboutYou&) const = default;
    };
    struct Wiki {
        static constexpr std::string_view caseName = "wiki";
        bool operator==(const Wiki&) const = default;
    };
    struct FieldAssist {
        static constexpr std::string_view caseName = "fieldAssist";
        bool operator==(const FieldAssist&) const = default;
    };
    struct Privacy {
        static constexpr std::string_view caseName = "privacy";
        PrivacyPane pane = PrivacyPane::exclusions;
        bool operator==(const Privacy&) const = default;
    };
    struct Settings {
        static constexpr std::string_view caseName = "settings";
        SettingsPane pane = SettingsPane::general;
        bool operator==(const Settings&) const = default;
    };

    using Value = std::variant<Dashboard, Chat, MemoryList, MemoryItem, Entity, Graph, Activity, Writing, AboutYou,
                               Wiki, FieldAssist, Privacy, Settings>;
    Value value;

    static NavigationDestination dashboard() { return {Dashboard{}}; }
    static NavigationDestination chat(std::optional<TypedID<Conversation>> id = std::nullopt) {
        return {Chat{std::move(id)}};
    }
    static NavigationDestination memoryList() { return {MemoryList{}}; }
    static NavigationDestination memory(TypedID<Memory> id) { return {MemoryItem{std::move(id)}}; }
    static NavigationDestination entity(TypedID<Node> id) { return {Entity{std::move(id)}}; }
    static NavigationDestination graph(std::optional<TypedID<Node>> focus = std::nullopt) {
        return {Graph{std::move(focus)}};
    }
    static NavigationDestination activity(std::optional<TypedID<SourceRecord>> id = std::nullopt) {
        return {Activity{std::move(id)}};
    }
    static NavigationDestination writing(std::optional<std::string> audience = std::nullopt) {
        return {Writing{std::move(audience)}};
    }
    static NavigationDestination aboutYou() { return {AboutYou{}}; }
    static NavigationDestination wiki() { return {Wiki{}}; }
    static NavigationDestination fieldAssist() { return {FieldAssist{}}; }
    static NavigationDestination privacy(PrivacyPane pane) { return {Privacy{pane}}; }
    static NavigationDestination settings(SettingsPane pane) { return {Settings{pane}}; }

    /// The section the destination is shown under; depends only on the case.
    MainWindowSection section() const;

    template <class Case>
    const Case* as() const noexcept {
        return std::get_if<Case>(&value);
    }
    bool operator==(const NavigationDestination&) const = default;
};

DAXEL_RECORD(NavigationDestination::Dashboard)
DAXEL_SINGLE_PAYLOAD(NavigationDestination::Chat, conversationID)
DAXEL_RECORD(NavigationDestination::MemoryList)
DAXEL_SINGLE_PAYLOAD(NavigationDestination::MemoryItem, memoryID)
DAXEL_SINGLE_PAYLOAD(NavigationDestination::Entity, nodeID)
DAXEL_RECORD(NavigationDestination::Graph, focus)
DAXEL_SINGLE_PAYLOAD(NavigationDestination::Activity, sourceRecordID)
DAXEL_RECORD(NavigationDestination::Writing, audience)
DAXEL_RECORD(NavigationDestination::AboutYou)
DAXEL_RECORD(NavigationDestination::Wiki)
DAXEL_RECORD(NavigationDestination::FieldAssist)
DAXEL_SINGLE_PAYLOAD(NavigationDestination::Privacy, pane)
DAXEL_SINGLE_PAYLOAD(NavigationDestination::Settings, pane)
DAXEL_PAYLOAD_ENUM(NavigationDestination)

inline MainWindowSection NavigationDestination::section() const {
    static constexpr MainWindowSection sections[] = {
        MainWindowSection::dashboard, MainWindowSection::chat,     MainWindowSection::memory,
        MainWindowSection::memory,    MainWindowSection::memory,   MainWindowSection::graph,
        MainWindowSection::activity,  MainWindowSection::writing,  MainWindowSection::aboutYou,
        MainWindowSection::wiki,      MainWindowSection::fieldAssist, MainWindowSection::privacy,
        MainWindowSection::settings,
    };
    static_assert(std::size(sections) == std::variant_size_v<Value>);
    return sections[value.index()];
}

/// A request to show a window.
struct WindowRequest {
    /// The main window at a destination.
    struct MainWindow {
        static constexpr std::string_view caseName = "mainWindow";
        NavigationDestination destination;
        bool operator==(const MainWindow&) const = default;
    };
    /// The chat window, on a conversation when given.
    struct ChatWindow {
        static constexpr std::string_view caseName = "chatWindow";
        std::optional<TypedID<Conversation>> conversationID;
        bool operator==(const ChatWindow&) const = default;
    };
    /// A chat about the field Rader Ivadev is looking at.
    struct FieldAssistChat {
        static constexpr std::string_view caseName = "fieldAssistChat";
        FieldDescriptor field;
        bool operator==(const FieldAssistChat&) const = default;
    };

    using Value = std::variant<MainWindow, ChatWindow, FieldAssistChat>;
    Value value;

    static WindowRequest mainWindow(NavigationDestination d) { return {MainWindow{std::move(d)}}; }
    static WindowRequest chatWindow(std::optional<TypedID<Conversation>> id = std::nullopt) {
        return {ChatWindow{std::move(id)}};
    }
    static WindowRequest fieldAssistChat(FieldDescriptor f) { return {FieldAssistChat{std::move(f)}}; }

    bool operator==(const WindowRequest&) const = default;
};

DAXEL_SINGLE_PAYLOAD(WindowRequest::MainWindow, destination)
DAXEL_SINGLE_PAYLOAD(WindowRequest::ChatWindow, conversationID)
DAXEL_SINGLE_PAYLOAD(WindowRequest::FieldAssistChat, field)
DAXEL_PAYLOAD_ENUM(WindowRequest)

}  // namespace daxel
