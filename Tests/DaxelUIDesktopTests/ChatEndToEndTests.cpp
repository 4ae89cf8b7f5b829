// The chat end to end: the application itself on a full desktop, its memory seeded with one
// capture of Notes and its model the loopback chat model (corvan-daxel-fake-chat-model), which
// streams its answer at a model's pace. A second start brings the main window; Ctrl+Shift+O opens
// the chat window and the question is typed and sent with real keys. The model is asked with the
// capture's text, the transcript reads the answer without its citation marker, the window's
// notification speaks it with its one source, the database holds the reply complete with that
// source, and a closed and reopened window shows the same chat. A question holding secrets reaches the model
// with them redacted, and the data-flow ledger shows the start of exactly what was sent. A screen
// reader's user does over the accessibility bus what the mouse does: copies the answer, edits the
// question, and pins, unpins, renames and deletes the chat from its history row.
#include "DaxelUIDesktopTests/AccessibilityDriver.hpp"
#include "DaxelUIDesktopTests/ApplicationScenario.hpp"
#include "DaxelUIDesktopTests/DesktopTestSupport.hpp"
#include "DaxelUIDesktopTests/XConnection.hpp"
#include "DesktopTests/DesktopTestSupport.hpp"
#include "DaxelCore/Support/JSONValue.hpp"
#include "DaxelCore/Support/Text.hpp"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace daxel;
using namespace daxel::test;
namespace fs = std::filesystem;

namespace {

const std::string question = "What was the harbour bridge budget?";
const std::string answer = "The harbour bridge budget was approved at 4.2 million.";
const std::string sourceText = "Quarterly notes: the harbour bridge budget was approved at 4.2 million.";
constexpr uint16_t keyO = 24;
// What the model's plain completion (the chat's title) says.
const std::string title = "Harbour bridge budget";

/// The lines of an accessibility dump that hold the citation marker "[1]".
std::vector<std::string> withMarker(const std::string& dump) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < dump.size()) {
        const std::size_t end = std::min(dump.find('\n', start), dump.size());
        const std::string line = dump.substr(start, end - start);
        if (line.find("[1]") != std::string::npos) lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

/// The first row of a query on the database, its columns as text; empty while it cannot be read.
std::vector<std::string> firstRow(const fs::path& database, const std::string& query) {
    sqlite3* db = nullptr;
    std::vector<std::string> row;
    const std::string uri = "file:" + database.string() + "?mode=ro";
    if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 2000);
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, query.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                const auto* text = sqlite3_column_text(statement, i);
                row.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
            }
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return row;
}

/// Asks the window manager to close the managed window with this title, as its close button does.
bool closeWindowNamed(test::XConnection& x, const std::string& title) {
    for (const uint32_t window : x.property(x.root, x.atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW)) {
        if (x.text(window, x.atom("_NET_WM_NAME")) != title) continue;
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = x.atom("WM_PROTOCOLS");
        event.data.data32[0] = x.atom("WM_DELETE_WINDOW");
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(x.c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
        xcb_flush(x.c);
        return true;
    }
    return false;
}

/// A fresh working folder under the test output, the loopback chat model, and a data folder
/// seeded with the Notes capture whose provider is that model.
struct ChatFolder {
    explicit ChatFolder(const std::string& name)
        : work(fresh(fs::path(test::outputDir()) / name)), data(work / "data"), log(work / "app.log"),
          model({DAXEL_FAKE_CHAT_MODEL}, work / "fake-chat-model.log") {}

    /// False when the model did not start or the seeding failed.
    bool seeded() const {
        if (!model.address.starts_with("http://")) return false;
        const std::string seed = std::string(DAXEL_SEED_CHAT) + " '" + data.string() + "' '" + model.address + "/v1'";
        return std::system(seed.c_str()) == 0;
    }

    static fs::path fresh(const fs::path& folder) {
        fs::remove_all(folder);
        fs::create_directories(folder);
        return folder;
    }

    fs::path work, data, log;
    ServerProgram model;
};

/// Opens the chat window of the shown main window with Ctrl+Shift+O, pressed again until it
/// opens (the main window may not have the keyboard yet).
bool openChatWindow(test::AccessibilityDriver& user, test::FakeKeyboard& keyboard) {
    return desktoptests::eventually(
        [&] {
            if (user.find("Message Daxel")) return true;
            keyboard.chord({test::evdev::leftCtrl, test::evdev::leftShift, keyO});
            keyboard.sync();
            return desktoptests::eventually([&] { return user.find("Message Daxel").has_value(); }, 2);
        },
        40);
}

/// Types the question into the shown composer. Keys pressed before the focus arrived land
/// nowhere; then the composer is still empty and the question is typed again. `typed` is what the
/// composer read last.
bool typeQuestion(test::AccessibilityDriver& user, const std::string& text, std::optional<std::string>& typed) {
    return desktoptests::eventually(
        [&] {
            typed = user.textOf("Message Daxel", "text");
            if (typed == text) return true;
            if (typed && !typed->empty()) return false;
            user.type(text);
            return desktoptests::eventually([&] { return (typed = user.textOf("Message Daxel", "text")) == text; }, 2);
        },
        // On a busy machine the new window can take a long while to give its composer the keyboard.
        30);
}

}  // namespace

TEST(ChatEndToEnd, aQuestionInTheChatWindowIsAnsweredFromTheCaptureAndTheReopenedWindowShowsTheSameChat) {
    ASSERT_TRUE(enableAccessibility());
    ChatFolder chat("chat-end-to-end");
    ASSERT_TRUE(chat.seeded()) << fileText(chat.model.log);
    const fs::path &work = chat.work, &data = chat.data, &log = chat.log;
    ServerProgram& model = chat.model;

    const pid_t app = startApplication(data, log);
    ASSERT_GT(app, 0);
    bool stopped = false;
    struct Stop {
        pid_t pid;
        bool& stopped;
        ~Stop() {
            if (!stopped) stopProgram(pid);
        }
    } stopAtEnd{app, stopped};
    ASSERT_TRUE(desktoptests::eventually([&] { return fileText(log).find("shown, ") != std::string::npos; }, 60))
        << fileText(log);

    // A second start brings the main window, whose Ctrl+Shift+O opens the chat window; the key
    // is pressed again until it does (the main window may not have the keyboard yet).
    ASSERT_TRUE(reopen(data, work / "app-second.log")) << fileText(work / "app-second.log");
    test::AccessibilityDriver user(app);
    test::FakeKeyboard keyboard;
    ASSERT_TRUE(openChatWindow(user, keyboard)) << user.dump() << fileText(log);

    // The shown window gives its composer the keyboard: the question is typed and Return sends
    // it. Keys pressed before the focus arrived land nowhere; then the composer is still empty and
    // the question is typed again.
    std::optional<std::string> typed;
    ASSERT_TRUE(typeQuestion(user, question, typed))
        << "the composer reads \"" << typed.value_or("nothing") << "\"\n" << user.dump();
    user.pressReturn();

    // Within 20 s the model was asked with the capture's text, and the transcript shows both
    // sides and the step, and the answer without its citation marker.
    const std::string said = "Daxel said: " + answer;
    std::string names;
    const bool answered = desktoptests::eventually(
        [&] {
            names = user.dump();
            return names.find(said) != std::string::npos && names.find("You said: " + question) != std::string::npos;
        },
        20);
    ASSERT_TRUE(answered) << names << fileText(model.log) << fileText(log);
    const std::string requests = model.requests();
    EXPECT_NE(requests.find(question), std::string::npos) << requests;
    EXPECT_NE(requests.find(sourceText), std::string::npos) << requests;
    EXPECT_NE(names.find("Steps: "), std::string::npos) << names;
    // Only the history's row of this chat may hold the marker: its detail is the start of the
    // stored last message, as stored.
    for (const std::string& line : withMarker(names))
        EXPECT_TRUE(line.starts_with("push button: " + title + ", ")) << line;
    EXPECT_TRUE(desktoptests::eventually([&] { return user.find(said + " 1 source.", "notification").has_value(); }, 10))
        << user.dump();

    // The reply is stored complete, citing the capture once.
    const fs::path database = data / "daxel.sqlite";
    const std::string reply =
        "SELECT m.status, json_array_length(m.citations_json), (SELECT count(*) FROM chat_message_sources s WHERE "
        "s.message_id = m.id AND s.source_id = 'src-quarterly-notes') FROM chat_messages m WHERE m.role = "
        "'assistant' AND m.plain_text LIKE '%4.2 million%' ORDER BY m.seq DESC";
    std::vector<std::string> row;
    EXPECT_TRUE(desktoptests::eventually(
        [&] {
            row = firstRow(database, reply);
            return row == std::vector<std::string>{"complete", "1", "1"};
        },
        10))
        << (row.empty() ? "no reply stored" : row[0] + " " + row[1] + " " + row[2]);
    const std::string picture = test::outputDir() + "/ChatWindowAnswer.png";
    EXPECT_EQ(std::system((std::string(DAXEL_SCREENSHOT) + " '" + picture + "'").c_str()), 0);

    // Closed by the window manager and opened again, the window shows the same chat.
    test::XConnection x;
    ASSERT_TRUE(closeWindowNamed(x, "Daxel Chat"));
    EXPECT_TRUE(desktoptests::eventually([&] { return !user.find("Message Daxel"); }, 10)) << user.dump();
    ASSERT_TRUE(reopen(data, work / "app-third.log")) << fileText(work / "app-third.log");
    ASSERT_TRUE(openChatWindow(user, keyboard)) << user.dump();
    EXPECT_TRUE(desktoptests::eventually([&] { return user.dump().find(said) != std::string::npos; }, 10)) << user.dump();
    EXPECT_NE(user.dump().find("You said: " + question), std::string::npos);

    stopped = true;
    EXPECT_EQ(stopProgram(app), 0) << fileText(log);
}

namespace {

/// The history row of the chat with this title: its name starts with the title, then its age,
/// which moves on while the test runs.
std::optional<std::string> historyRow(test::AccessibilityDriver& user, const std::string& chatTitle) {
    std::optional<std::string> row;
    desktoptests::eventually([&] { return (row = user.nameStartingWith(chatTitle + ", ")).has_value(); }, 10);
    return row;
}

/// Performs the control's action over the bus, again while the control is still on its way (a
/// row's name changes with its age).
bool actOn(test::AccessibilityDriver& user, const std::function<std::optional<std::string>()>& name,
           const std::string& role, const std::string& action) {
    return desktoptests::eventually(
        [&] {
            const auto current = name();
            return current && user.act(*current, role, action);
        },
        10);
}

/// The answer as one element of the bus: a button whose name is the answer's parts read in turn
/// (its steps, then what Daxel said), ending with `said`.
std::optional<std::string> answerElement(test::AccessibilityDriver& user, const std::string& said) {
    const std::string dump = user.dump(), prefix = "list item: ";
    for (std::size_t start = 0; start < dump.size();) {
        const std::size_t end = std::min(dump.find('\n', start), dump.size());
        const std::string line = dump.substr(start, end - start);
        start = end + 1;
        if (line.starts_with(prefix) && line.ends_with(said)) return line.substr(prefix.size());
    }
    return std::nullopt;
}

std::string listed(const std::optional<std::vector<std::string>>& actions) {
    return actions ? ::testing::PrintToString(*actions) : "no such control";
}

bool offers(const std::optional<std::vector<std::string>>& actions, const std::string& action) {
    return actions && std::find(actions->begin(), actions->end(), action) != actions->end();
}

}  // namespace

TEST(ChatEndToEnd, theAnswersCopyTheQuestionsEditAndTheHistoryRowsPinRenameAndDeleteWorkOverTheAccessibilityBus) {
    ASSERT_TRUE(enableAccessibility());
    ChatFolder chat("chat-accessible-actions");
    ASSERT_TRUE(chat.seeded()) << fileText(chat.model.log);
    RunningApplication app(chat.data, chat.log);
    ASSERT_TRUE(app.shown()) << app.output();
    ASSERT_TRUE(reopen(chat.data, chat.work / "app-second.log")) << fileText(chat.work / "app-second.log");
    test::AccessibilityDriver user(app.pid);
    test::FakeKeyboard keyboard;
    ASSERT_TRUE(openChatWindow(user, keyboard)) << user.dump() << app.output();
    std::optional<std::string> typed;
    ASSERT_TRUE(typeQuestion(user, question, typed)) << "the composer reads \"" << typed.value_or("nothing") << "\"";
    user.pressReturn();
    const std::string said = "Daxel said: " + answer, asked = "You said: " + question;
    const auto answerName = [&] { return answerElement(user, said); };
    ASSERT_TRUE(desktoptests::eventually([&] { return answerName().has_value(); }, 30)) << user.dump() << app.output();
    const fs::path database = chat.data / "daxel.sqlite";
    const std::string stored = "SELECT title, is_pinned FROM conversations";
    ASSERT_TRUE(desktoptests::eventually([&] { return firstRow(database, stored).size() == 2; }, 10));
    // The chat as the database holds it, once it does: its title and whether it is pinned.
    const auto storedAs = [&](const std::string& chatTitle, const std::string& pinned) {
        return desktoptests::eventually([&] { return firstRow(database, stored) == std::vector{chatTitle, pinned}; }, 10);
    };

    // The answer's Copy puts its text on the clipboard, without the citation marker.
    // Each message is an item of the transcript's list.
    const auto answerActions = user.actionsOf(answerName().value_or(""), "list item");
    EXPECT_TRUE(offers(answerActions, "Copy")) << listed(answerActions);
    QGuiApplication::clipboard()->clear();
    ASSERT_TRUE(actOn(user, answerName, "list item", "Copy")) << user.dump();
    QString copied;
    EXPECT_TRUE(desktoptests::eventually(
        [&] {
            copied = QGuiApplication::clipboard()->text();
            return !copied.isEmpty();
        },
        10));
    EXPECT_EQ(copied.toStdString(), answer);

    // The question's Edit puts it back into the composer for editing.
    const auto questionActions = user.actionsOf(asked, "list item");
    EXPECT_TRUE(offers(questionActions, "Edit")) << listed(questionActions);
    ASSERT_TRUE(actOn(user, [&] { return std::optional(asked); }, "list item", "Edit")) << user.dump();
    EXPECT_TRUE(desktoptests::eventually([&] { return user.textOf("Message Daxel", "text") == question; }, 10))
        << user.textOf("Message Daxel", "text").value_or("no composer");

    // The history row offers the menu's items by name; Pin pins the chat, after which the row
    // offers Unpin, which unpins it.
    const auto row = [&] { return historyRow(user, title); };
    ASSERT_TRUE(row()) << user.dump();
    const auto rowActions = user.actionsOf(*row(), "push button");
    for (const char* action : {"Rename", "Pin", "Delete"})
        EXPECT_TRUE(offers(rowActions, action)) << listed(rowActions);
    ASSERT_TRUE(actOn(user, row, "push button", "Pin")) << user.dump();
    EXPECT_TRUE(storedAs(title, "1")) << ::testing::PrintToString(firstRow(database, stored));
    EXPECT_TRUE(desktoptests::eventually([&] { return user.find("Pinned", "heading").has_value(); }, 10)) << user.dump();
    const auto rowOffers = [&] { return user.actionsOf(row().value_or(""), "push button"); };
    EXPECT_TRUE(desktoptests::eventually([&] { return offers(rowOffers(), "Unpin"); }, 10)) << listed(rowOffers());
    ASSERT_TRUE(actOn(user, row, "push button", "Unpin")) << user.dump();
    EXPECT_TRUE(storedAs(title, "0")) << ::testing::PrintToString(firstRow(database, stored));
    EXPECT_TRUE(desktoptests::eventually([&] { return !user.find("Pinned", "heading"); }, 10)) << user.dump();

    // Rename opens the row's name field, holding the title; the new name typed and Return store it.
    ASSERT_TRUE(actOn(user, row, "push button", "Rename")) << user.dump();
    ASSERT_TRUE(desktoptests::eventually([&] { return user.hasFocus("Chat name", "text"); }, 10)) << user.dump();
    EXPECT_EQ(user.textOf("Chat name", "text").value_or("no field"), title);
    const std::string renamed = "Bridge costs";
    user.selectLine();
    user.type(renamed);
    EXPECT_TRUE(desktoptests::eventually([&] { return user.textOf("Chat name", "text") == renamed; }, 10))
        << user.textOf("Chat name", "text").value_or("no field");
    user.pressReturn();
    EXPECT_TRUE(storedAs(renamed, "0")) << ::testing::PrintToString(firstRow(database, stored));
    const auto renamedRow = [&] { return historyRow(user, renamed); };
    ASSERT_TRUE(renamedRow()) << user.dump();
    EXPECT_EQ(std::system((std::string(DAXEL_SCREENSHOT) + " '" + test::outputDir() + "/ChatActionsRenamed.png'").c_str()), 0);

    // Delete asks first; its Delete button, pressed over the bus too, removes the chat.
    ASSERT_TRUE(actOn(user, renamedRow, "push button", "Delete")) << user.dump();
    std::optional<std::vector<std::string>> confirm;
    ASSERT_TRUE(desktoptests::eventually(
        [&] { return (confirm = user.actionsOf("Delete", "push button")) && !confirm->empty(); }, 10))
        << user.dump();
    ASSERT_TRUE(user.act("Delete", "push button", confirm->front())) << listed(confirm);
    const std::string chats = "SELECT count(*) FROM conversations";
    EXPECT_TRUE(desktoptests::eventually([&] { return firstRow(database, chats) == std::vector<std::string>{"0"}; }, 10));
    EXPECT_TRUE(desktoptests::eventually([&] { return !user.nameStartingWith(renamed + ", "); }, 10)) << user.dump();
}

namespace {

/// What the ledger shows of a plain request, made again from the request body the server got:
/// "[system]" and each message under its role, separated by blank lines.
std::string renderedBody(const JSONValue& body) {
    std::string out;
    for (const JSONValue& message : *body.find("messages")->arrayValue()) {
        if (!out.empty()) out += "\n\n";
        out += "[" + *message.find("role")->stringValue() + "]\n" + *message.find("content")->stringValue();
    }
    return out;
}

}  // namespace

TEST(ChatEndToEnd, aQuestionHoldingKeysReachesTheModelRedactedAndTheLedgerShowsWhatWasSent) {
    ASSERT_TRUE(enableAccessibility());
    ChatFolder chat("chat-end-to-end-secrets");
    ASSERT_TRUE(chat.seeded()) << fileText(chat.model.log);
    const fs::path &work = chat.work, &data = chat.data, &log = chat.log;
    ServerProgram& model = chat.model;

    RunningApplication app(data, log);
    ASSERT_GT(app.pid, 0);
    ASSERT_TRUE(app.shown()) << app.output();
    ASSERT_TRUE(reopen(data, work / "app-second.log")) << fileText(work / "app-second.log");
    test::AccessibilityDriver user(app.pid);
    test::FakeKeyboard keyboard;
    ASSERT_TRUE(openChatWindow(user, keyboard)) << user.dump() << app.output();

    const std::string awsKey = "AKIAIOSFODNN7EXAMPLE";
    const std::string anthropicKey = "sk-ant-api03-Zx9vQm2Lk8Rt5Wn3Yp7Hd4Jf6Gb1Sc0Ae";
    const std::string secretQuestion = "Is " + awsKey + " or " + anthropicKey + " in the harbour bridge budget?";
    std::optional<std::string> typed;
    ASSERT_TRUE(typeQuestion(user, secretQuestion, typed)) << "the composer reads \"" << typed.value_or("nothing") << "\"";
    user.pressReturn();

    // The streamed answer request, as the server received it.
    std::optional<JSONValue> sent;
    ASSERT_TRUE(desktoptests::eventually(
        [&] {
            const std::string requests = model.requests();
            for (std::size_t start = 0; start < requests.size();) {
                const std::size_t end = std::min(requests.find('\n', start), requests.size());
                const std::string line = requests.substr(start, end - start);
                start = end + 1;
                if (line.find("\"stream\":true") == std::string::npos) continue;
                try {
                    sent = JSONValue::parse(line.substr(line.find('{')));
                    return true;
                } catch (...) {
                }
            }
            return false;
        },
        20))
        << model.requests() << app.output();
    const std::string requests = model.requests();
    EXPECT_EQ(requests.find(awsKey), std::string::npos) << requests;
    EXPECT_EQ(requests.find("sk-ant-api03"), std::string::npos) << requests;
    const std::string rendered = renderedBody(*sent);
    EXPECT_NE(rendered.find("User: Is [REDACTED:aws_access_key] or [REDACTED:api_key] in the harbour bridge budget?"),
              std::string::npos)
        << rendered;

    // The ledger's row for that request is the start of what was sent, and holds no key.
    const fs::path database = data / "daxel.sqlite";
    std::vector<std::string> row;
    ASSERT_TRUE(desktoptests::eventually(
        [&] {
            row = firstRow(database,
                           "SELECT payload_preview, byte_count, outcome FROM outbound_transmissions WHERE purpose = "
                           "'agent_chat' ORDER BY occurred_at DESC");
            return row.size() == 3 && row[2] == "sent";
        },
        20))
        << (row.empty() ? "no ledger row" : row[2]);
    EXPECT_EQ(row[0], std::string(Text::graphemePrefix(rendered, 4096)));
    EXPECT_EQ(row[1], std::to_string(rendered.size()));
    EXPECT_EQ(row[0].find(awsKey), std::string::npos);

    // The chat keeps the question as it left, with the same markers.
    EXPECT_EQ(firstRow(database, "SELECT plain_text FROM chat_messages WHERE role = 'user' ORDER BY seq DESC"),
              std::vector<std::string>{"Is [REDACTED:aws_access_key] or [REDACTED:api_key] in the harbour bridge budget?"});
}
