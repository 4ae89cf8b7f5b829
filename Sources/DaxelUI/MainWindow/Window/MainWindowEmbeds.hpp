#pragma once
// The seam between the main window and the sections other parts of the application draw into
// it (Agent Chat, Graph, Rader Ivadev): builders that take a context and, for Agent Chat and
// Graph, a request, and give back a view the shell does not know; and the two window openers.
// A builder that is not set means its section does not exist. Main actor only.

#include "DaxelCore/Models/MainWindow/NavigationDestination.hpp"
#include "DaxelCore/Protocols/DaxelServices.hpp"
#include "DaxelUI/MainWindow/Navigation/MainWindowAvailability.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QObject;

namespace daxel::ui {

class AppStatusModel;

/// A view drawn by another part of the application: the QML component to load and the object
/// it shows (given to the component as its `model`).
struct EmbeddedView {
    std::string component;
    std::shared_ptr<QObject> model;
};

/// What every embedded section receives.
struct MainWindowEmbedContext {
    DaxelServices services;
    std::shared_ptr<AppStatusModel> status;
    /// Moves the main window to a destination, with history.
    std::function<void(const NavigationDestination&)> navigate;
    /// Opens a window.
    std::function<void(const WindowRequest&)> open;
    /// True once for each "new chat" request not yet handled.
    std::function<bool()> consumeNewChatRequest;
};

/// What the destination `.chat(id)` asks of the Agent Chat section.
struct ChatSectionRequest {
    std::optional<TypedID<Conversation>> conversation;
    int64_t newChatSerial = 0;
    bool operator==(const ChatSectionRequest&) const = default;
};

/// What the destination `.graph(focus:)` asks of the Graph section; a new serial on every
/// navigation, so asking again for the same focus is a new request.
struct GraphSectionRequest {
    std::optional<TypedID<Node>> focus;
    int64_t serial = 0;
    bool operator==(const GraphSectionRequest&) const = default;
};

struct MainWindowEmbeds {
    using ChatBuilder = std::function<EmbeddedView(const MainWindowEmbedContext&, const ChatSectionRequest&)>;
    using GraphBuilder = std::function<EmbeddedView(const MainWindowEmbedContext&, const GraphSectionRequest&)>;
    using FieldAssistBuilder = std::function<EmbeddedView(const MainWindowEmbedContext&)>;

    ChatBuilder chat;
    GraphBuilder graph;
    FieldAssistBuilder fieldAssist;
    std::function<void(const std::optional<TypedID<Conversation>>&)> openChatWindow;
    std::function<void(const FieldDescriptor&)> openFieldAssistChat;

    /// Agent Chat needs its builder and both the agent and the conversation store; Graph and
    /// Rader Ivadev need only their builders.
    MainWindowAvailability availability(const DaxelServices& services) const {
        return {chat && services.agent && services.conversations, static_cast<bool>(graph),
                static_cast<bool>(fieldAssist)};
    }
};

/// Hashing feeds a presence marker of the identifier (0, or 1 and its text) and then the number.
size_t hashValue(const ChatSectionRequest& request);
size_t hashValue(const GraphSectionRequest& request);

}  // namespace daxel::ui

template <>
struct std::hash<daxel::ui::ChatSectionRequest> {
    size_t operator()(const daxel::ui::ChatSectionRequest& r) const noexcept { return daxel::ui::hashValue(r); }
};
template <>
struct std::hash<daxel::ui::GraphSectionRequest> {
    size_t operator()(const daxel::ui::GraphSectionRequest& r) const noexcept { return daxel::ui::hashValue(r); }
};
