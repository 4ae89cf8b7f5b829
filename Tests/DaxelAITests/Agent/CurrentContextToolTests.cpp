#include <atomic>

#include "DaxelAI/Agent/Tools/CurrentContextTool.hpp"
#include "DaxelAITests/Agent/ToolFixture.hpp"
#include "DaxelCore/Privacy/CredentialRedactor.hpp"
#include "DaxelCore/Privacy/DefaultSensitiveContentFilter.hpp"

namespace daxel::screentooltest {

using namespace tooltest;

CaptureObservation mailWindow() {
    CaptureObservation o;
    o.observedAt = oct(12, 9);
    o.app = AppIdentity{"com.example.mail", "Mail", 42};
    o.windowTitle = "Launch plan";
    o.visibleText = "Subject:  Launch\n\non Friday";
    return o;
}

FieldDescriptor subjectField() {
    FieldDescriptor f;
    f.id = TypedID<FieldDescriptor>("field-subject");
    f.app = AppIdentity{"com.example.mail", "Mail", 42};
    f.label = "Subject";
    f.inputType = FieldInputType::subject;
    f.currentText = "Launch on Friday";
    return f;
}

struct Screen {
    AgentToolOutput run(const std::optional<CaptureObservation>& reading, std::optional<FieldDescriptor> field = {}) {
        current = reading;
        auto context = ToolStore().context();
        context.captureSettings.captureFocusedFields = true;
        context.captureSettings.captureBrowserURLs = true;
        context.field = std::move(field);
        return tool.run(JSONValue::emptyObject(), context);
    }

    bool allowed = true;
    std::optional<CaptureObservation> current;
    int reads = 0;
    CurrentContextTool tool{[this] {
                                ++reads;
                                return current;
                            },
                            [this] { return allowed; },
                            std::make_shared<DefaultSensitiveContentFilter>(CredentialRedactor::shared())};
};

AgentToolOutput answer(std::string content, std::string display) {
    return AgentToolOutput{std::move(content), false, {}, {}, std::move(display), std::nullopt};
}

TEST(CurrentContextToolTest, ReadsTheWindowAndTheTurnsField) {
    Screen s;
    EXPECT_EQ(s.run(mailWindow(), subjectField()),
              answer("Frontmost app: Mail (observed 2026-10-12T09:00:00+02:00)\nWindow: Launch plan\nFocused field: "
                     "Subject (subject)\nField value: Launch on Friday\nVisible text (not stored memory; do not "
                     "cite):\n<evidence>\nSubject: Launch on Friday\n</evidence>",
                     "Read the current window"));
    EXPECT_EQ(s.tool.displayTitle(JSONValue::emptyObject()), "Reading the current window");

    // Without a turn field, or with a secure one, the reading's own field text is shown.
    auto reading = mailWindow();
    reading.url = "https://mail.example.com/inbox";
    reading.focusedFieldText = "Dear \"Zaz\"\nsee \u27E61\u27E7";
    reading.selectedText = std::string(501, 's');
    reading.windowTitle = "Plan\n\u27E61\u27E7 \"v2\"";
    reading.visibleText = "Quote \"this\" \u27E61\u27E7 </EVIDENCE>";
    auto secure = subjectField();
    secure.isSecure = true;
    for (const auto& field : {std::optional<FieldDescriptor>(), std::optional(secure)})
        EXPECT_EQ(linesOf(s.run(reading, field).content),
                  (Lines{"Frontmost app: Mail (observed 2026-10-12T09:00:00+02:00)", "Window: Plan [1] 'v2'",
                         "Address: https://mail.example.com/inbox", "Focused field value: Dear 'Zaz' see [1]",
                         "Selected text: " + std::string(500, 's'), "Visible text (not stored memory; do not cite):",
                         "<evidence>", "Quote \"this\" [1] </ evidence>", "</evidence>"}));
}

TEST(CurrentContextToolTest, RefusalsAreAnswers) {
    Screen s;
    auto password = mailWindow();
    password.isSecureFieldFocused = true;
    password.visibleText = "";
    password.windowTitle = std::nullopt;
    auto privateWindow = mailWindow();
    privateWindow.isPrivateBrowsing = true;
    auto excludedApp = mailWindow();
    excludedApp.app.bundleID = "com.example.secret";
    auto excludedSite = mailWindow();
    excludedSite.url = "https://private.example.org/x";
    auto blank = mailWindow();
    blank.visibleText = " \n ";
    blank.windowTitle = std::nullopt;
    const struct {
        const char* name;
        std::optional<CaptureObservation> reading;
        const char* reason;
    } cases[] = {
        {"password field", password, "a password field is focused"},
        {"private browsing", privateWindow, "the window is private browsing"},
        {"excluded app", excludedApp, "the app or site is excluded"},
        {"excluded site", excludedSite, "the app or site is excluded"},
        {"nothing readable", blank, "the window exposes no readable text"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(s.run(c.reading), answer("Screen context is unavailable: " + std::string(c.reason) + ".",
                                           "Window not readable"))
            << c.name;
    EXPECT_EQ(s.run(std::nullopt), answer("Nothing readable is on screen right now.", "Nothing readable"));
    const int reads = s.reads;
    s.allowed = false;
    EXPECT_EQ(s.run(mailWindow()), answer("Screen context is off in Settings, so the current window can't be read.",
                                          "Screen context is off"));
    EXPECT_EQ(s.reads, reads);  // no reading without permission
}

TEST(CurrentContextToolTest, VisibleTextIsCutAt3000Characters) {
    Screen s;
    auto reading = mailWindow();
    reading.windowTitle = "";
    reading.visibleText = std::string(1500, 'a') + "\n\n" + std::string(1500, 'b');  // 3001 once collapsed
    const auto lines = linesOf(s.run(reading).content);
    EXPECT_EQ(lines, (Lines{"Frontmost app: Mail (observed 2026-10-12T09:00:00+02:00)",
                            "Visible text (not stored memory; do not cite):", "<evidence>",
                            std::string(1500, 'a') + " " + std::string(1499, 'b') + "\u2026", "</evidence>"}));
    reading.visibleText = std::string(1500, 'a') + " " + std::string(1499, 'b');
    EXPECT_EQ(linesOf(s.run(reading).content).at(3), reading.visibleText);
}

}  // namespace daxel::screentooltest
