#include "CaptureTestSupport.hpp"

#include "DaxelCapture/Policy/CaptureContextReadPolicy.hpp"
#include "DaxelCapture/Reading/AccessibilitySnapshotReader.hpp"

#include <gtest/gtest.h>

namespace daxel::readertest {
namespace {

using capturetest::Desk;

CaptureSettings readerSettings() {
    CaptureSettings s;
    s.isEnabled = true;
    s.captureFocusedFields = true;
    s.maxCharactersPerObservation = 20000;
    s.excludedHosts = {"blocked.example"};
    return s;
}

/// One application (pid 1) whose application element has the given attributes and children.
struct OneApp {
    OneApp(const std::string& bundleID, const std::string& appAttributes, const std::string& children)
: bundle(bundleID), desk(R"({"apps": [{"pid": 1, "bundleID": ")" + bundleID + R"(", "name": "Viewer", "tree": {"id": "app", "role": "AXApplication", "attributes": {)" +
               appAttributes + R"(}, "children": [)" + children + "]}}]}") {}

    SnapshotOutcome read(const CaptureSettings& settings = readerSettings()) const {
        return reader().read(identity(), desk.element("app"), settings, Date(5));
    }
    ContextReadDecision decision() const { return reader().readDecision(identity(), desk.element("app"), readerSettings()); }
    AccessibilitySnapshotReader reader() const {
        return {TreeWalkLimits::standard, CaptureExclusionPolicy{}, &desk.desktop->clock()};
    }
    AppIdentity identity() const { return {bundle, "Viewer", 1}; }

    std::string bundle;
    Desk desk;
};

const char* focused = R"("AXFocusedWindow": {"element": "w"})";

std::string window(const std::string& title, const std::string& children, const std::string& attributes = "") {
    return R"({"id": "w", "role": "AXWindow", "title": ")" + title + R"(")" +
           (attributes.empty() ? "" : R"(, "attributes": {)" + attributes + "}") + R"(, "children": [)" + children + "]}";
}

std::string text(const std::string& value) { return R"({"role": "AXStaticText", "value": ")" + value + R"("})"; }

std::string webArea(const std::string& url, const std::string& children = "") {
    return R"({"id": "web", "role": "AXWebArea", "attributes": {"AXURL": {"url": ")" + url + R"("}}, "children": [)" +
           children + "]}";
}

CaptureObservation observationOf(const SnapshotOutcome& outcome) {
    auto* o = std::get_if<SnapshotOutcome::Observation>(&outcome.value);
    EXPECT_NE(o, nullptr);
    return o ? o->observation : CaptureObservation{};
}

TEST(SnapshotReader, ChoosesTheWindow) {
    // A minimised focused window gives no window, even when a main window exists.
    OneApp minimised("vud.example.viewer", R"("AXFocusedWindow": {"element": "w"}, "AXMainWindow": {"element": "m"})",
                     window("Min", text("x"), R"("AXMinimized": {"bool": true})") + R"(, {"id": "m", "role": "AXWindow", "title": "Main"})");
    EXPECT_EQ(minimised.read(), SnapshotOutcome::noWindow());
    EXPECT_EQ(minimised.decision(), ContextReadDecision::allowed());

    OneApp mainOnly("vud.example.viewer", R"("AXMainWindow": {"element": "w"})", window("  Main window \\n", text("body")));
    const auto o = observationOf(mainOnly.read());
    EXPECT_EQ(o.windowTitle, "Main window");
    EXPECT_EQ(o.visibleText, "body");
    EXPECT_EQ(o.coverage, AccessibilityCoverage::full());
    EXPECT_EQ(o.app.name, "Viewer");
    EXPECT_EQ(o.observedAt, Date(5));
    EXPECT_FALSE(o.isPrivateBrowsing);

    OneApp noWindow("vud.example.viewer", R"("AXTitle": {"string": "x"})", "");
    EXPECT_EQ(noWindow.read(), SnapshotOutcome::noWindow());
}

TEST(SnapshotReader, BrowserWindowsAreVettedBeforeTheirText) {
    const std::string chrome = "vud.google.Chrome";
    const struct {
        const char* what;
        std::string bundleID;
        std::string window;
        SnapshotOutcome expected;
    } refusals[] = {
        {"a private title", chrome, window("News - Private Browsing", webArea("https://news.example/", text("t"))),
         SnapshotOutcome::excluded(DropReason::privateBrowsing())},
        {"a private badge", "vud.apple.Safari.WebApp.X",
         window("News", R"({"role": "AXButton", "title": " PRIVATE "},)" + webArea("https://news.example/", text("t"))),
         SnapshotOutcome::excluded(DropReason::privateBrowsing())},
        {"a sensitive host", chrome + ".app.abc", window("Bank", webArea("https://Online.MyBanking.example.com/", text("t"))),
         SnapshotOutcome::excluded(DropReason::sensitiveHost("online.mybanking.example.com"))},
        {"a host the user excluded", "org.mozilla.firefox", window("B", webArea("https://www.blocked.example/", text("t"))),
         SnapshotOutcome::excluded(DropReason::userExcludedHost("www.blocked.example"))},
    };
    for (const auto& c : refusals) {
        OneApp app(c.bundleID, focused, c.window);
        EXPECT_EQ(app.read(), c.expected) << c.what;
    }

    // A blank page is withheld, whatever the address bar says: only the title is kept.
    OneApp blank(chrome, focused,
                 window("New Tab", R"({"role": "AXTextField", "value": "news.example", "attributes": {"AXIdentifier": {"string": "urlbar-input"}}},)" +
                                       webArea("about:blank", text("page text"))));
    EXPECT_EQ(blank.decision(), ContextReadDecision::unverifiedPage());
    const auto withheld = observationOf(blank.read());
    EXPECT_EQ(withheld.windowTitle, "New Tab");
    EXPECT_EQ(withheld.url, std::nullopt);
    EXPECT_EQ(withheld.visibleText, "");
    EXPECT_EQ(withheld.coverage,
              AccessibilityCoverage::none("Viewer did not report which site this page is on, so its content was not "
                                          "captured: site exclusions could not be checked. Only the window title was saved."));

    // Without an address from the page, the address bar's bare host gives the https address.
    OneApp bar(chrome, focused,
               window("Docs", R"({"role": "AXTextField", "value": "docs.example", "attributes": {"AXDescription": {"string": "Address and search bar"}}},)"
                              R"({"id": "web", "role": "AXWebArea", "children": [)" + text("doc text") + "]}"));
    const auto fromBar = observationOf(bar.read());
    EXPECT_EQ(fromBar.url, "https://docs.example");
    EXPECT_EQ(fromBar.visibleText, "doc text");

    // A browser window without a web area: nothing is walked.
    OneApp bare(chrome, focused, window("Settings", text("chrome ui")));
    EXPECT_EQ(observationOf(bare.read()).coverage,
              AccessibilityCoverage::none("Viewer did not expose this page's content through Accessibility. Only the "
                                          "window title and address were captured."));
}

TEST(SnapshotReader, CoverageDocumentAndFocus) {
    // A non-browser application with an embedded page takes its address from the walk.
    OneApp embedded("vud.example.mail", focused, window("Mail", webArea("https://mail.example/inbox", text("message"))));
    EXPECT_EQ(observationOf(embedded.read()).url, "https://mail.example/inbox");

    // Longer than the setting, within the 512 spare characters: kept whole, reported partial.
    OneApp longer("vud.example.editor", focused, window("Doc", text(std::string(120, 'a'))));
    auto settings = readerSettings();
    settings.maxCharactersPerObservation = 100;
    const auto partial = observationOf(longer.read(settings));
    EXPECT_EQ(partial.visibleText.size(), 120u);
    EXPECT_EQ(partial.coverage, AccessibilityCoverage::partial("This window has more text than one capture keeps; only "
                                                               "the first part was saved."));

    // No readable text, but a focused field with text: full.
    OneApp field("vud.example.editor", R"("AXFocusedWindow": {"element": "w"}, "AXFocusedUIElement": {"element": "f"})",
                 window("Form", R"({"id": "f", "role": "AXTextField", "value": " typed ", "attributes": {"AXSelectedText": {"string": "ty"}}})"));
    const auto focusedField = observationOf(field.read());
    EXPECT_EQ(focusedField.focusedFieldText, "typed");
    EXPECT_EQ(focusedField.selectedText, "ty");
    EXPECT_EQ(focusedField.coverage, AccessibilityCoverage::full());

    OneApp nothing("vud.example.canvas", focused, window("Canvas", ""));
    EXPECT_EQ(observationOf(nothing.read()).coverage.reason().value_or("").find("Viewer does not expose readable text"), 0u);

    const struct {
        std::string document;
        std::optional<std::string> path;
    } documents[] = {
        {"file:///Users/me/My%20Notes.txt", "/Users/me/My Notes.txt"},
        {"/Users/me/plain.txt", "/Users/me/plain.txt"},
        {"https://example.com/doc", "https://example.com/doc"},
        {"", std::nullopt},
    };
    for (const auto& d : documents) {
        OneApp app("vud.example.editor", focused, window("Doc", text("x"), R"("AXDocument": {"string": ")" + d.document + R"("})"));
        EXPECT_EQ(observationOf(app.read()).documentPath, d.path) << d.document;
    }

    // A password field in focus: flagged, nothing of it read.
    OneApp secure("vud.example.editor", R"("AXFocusedWindow": {"element": "w"}, "AXFocusedUIElement": {"element": "p"})",
                  window("Login", R"({"id": "p", "role": "AXTextField", "value": "hunter2", "attributes": {"AXSubrole": {"string": "AXSecureTextField"}}})"));
    const auto login = observationOf(secure.read());
    EXPECT_TRUE(login.isSecureFieldFocused);
    EXPECT_EQ(login.focusedFieldText, std::nullopt);
}

TEST(CaptureContextReadPolicy, AnswersLikeCapture) {
    OneApp blank("vud.google.Chrome", focused, window("New Tab", webArea("about:blank")));
    CaptureContextReadPolicy policy(blank.desk.system, [] { return readerSettings(); }, blank.reader());
    EXPECT_EQ(policy.decision({"vud.google.Chrome", "Chrome", 1}), ContextReadDecision::unverifiedPage());
    EXPECT_EQ(policy.decision({"vud.example.notes", "Notes", std::nullopt}), ContextReadDecision::allowed());
    EXPECT_EQ(policy.decision({"vud.bitwarden.desktop", "Bitwarden", 1}),
              ContextReadDecision::excluded(DropReason::sensitiveApp("vud.bitwarden.desktop")));
}

}  // namespace
}  // namespace daxel::readertest
