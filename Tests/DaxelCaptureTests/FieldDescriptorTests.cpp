#include "FieldFocusTestSupport.hpp"

#include "DaxelCapture/FieldFocus/FieldDescriptorReader.hpp"
#include "DaxelCore/Support/Text.hpp"

#include <gtest/gtest.h>

namespace daxel::fielddescriptortest {
namespace {

using fieldtest::FieldDesk;

/// A field node: a text field with a frame whose value may be written, plus `extra`.
std::string field(const std::string& id, const std::string& extra = "", const std::string& frame = "[120, 140, 300, 24]") {
    return R"({"id": ")" + id + R"(", "role": "AXTextField", "settable": ["AXValue"], "frame": )" + frame +
           (extra.empty() ? "" : ", " + extra) + "}";
}

/// One native application (pid 1) whose window holds the given nodes.
std::string nativeApp(const std::string& nodes, const std::string& bundleID = "vud.example.notes",
                      const std::string& name = "Notes", const std::string& windowExtra = R"("frame": [100, 100, 800, 600])") {
    return fieldtest::desktopOf(
        fieldtest::app(1, bundleID, name,
                       R"({"id": "app1", "role": "AXApplication", "attributes": {"AXFocusedWindow": {"element": "win1"}},
                           "children": [{"id": "win1", "role": "AXWindow", "title": "Sign up", )" + windowExtra +
                           R"(, "children": [)" + nodes + "]}]}"),
        1);
}

/// A browser (pid 1) whose window shows a page with the given nodes in its web area.
std::string browserPage(const std::optional<std::string>& url, const std::string& nodes,
                        const std::string& title = "Checkout", const std::string& bundleID = "vud.google.Chrome",
                        const std::string& windowNodes = "") {
    const std::string urlAttribute = url ? R"("attributes": {"AXURL": {"url": ")" + *url + R"("}}, )" : "";
    return fieldtest::desktopOf(
        fieldtest::app(1, bundleID, "Browser",
                       R"({"id": "app1", "role": "AXApplication", "attributes": {"AXFocusedWindow": {"element": "win1"}},
                           "children": [{"id": "win1", "role": "AXWindow", "title": ")" + title +
                           R"(", "frame": [0, 0, 1440, 900], "children": [)" + windowNodes + (windowNodes.empty() ? "" : ",") +
                           R"({"id": "web1", "role": "AXWebArea", )" + urlAttribute +
                           R"("frame": [0, 80, 1440, 820], "children": [)" + nodes + "]}]}]}"),
        1);
}

struct Reading {
    explicit Reading(const std::string& fixture) : desk(fixture) {
        reader.clock = &desk.desktop->clock();
    }
    FieldReadResult read(const std::string& id, FieldReadDetail detail = FieldReadDetail::focus) {
        auto element = desk.field(id);
        const auto front = desk.system->frontmostApplication();
        return reader.describe(element, element->fieldRole().value_or(""), front->identity,
                               desk.system->applicationElement(front->processID), settings, desk.fields->screenFrames(),
                               detail, cache, capturetest::wallStart);
    }
    FieldDesk desk;
    FieldDescriptorReader reader{FieldReadLimits::standard, CaptureExclusionPolicy{}};
    AppSettings settings;
    BrowserWindowCache cache;
};

/// The result as one word, for tables.
std::string outcome(const FieldReadResult& r) {
    if (auto* f = r.as<FieldReadResult::Field>())
        return f->candidate.visibility == FieldVisibility::visible ? "visible" : "hidden";
    if (r.as<FieldReadResult::Nothing>()) return "nothing";
    const auto& s = *r.as<FieldReadResult::Suppressed>();
    std::string text = "suppressed " + encodeToJSON(s.reason).compact();
    return s.observeApp ? text : text + " (app)";
}

const FieldDescriptor& descriptor(const FieldReadResult& r) { return r.as<FieldReadResult::Field>()->candidate.descriptor; }

TEST(FieldDescriptorReader, Results) {
    const std::string secure = R"(suppressed {"secureField":{}})";
    const std::string notEditable = R"(suppressed {"notEditable":{}})";
    const std::string noAccessibility = R"(suppressed {"noAccessibility":{}})";
    const struct {
        const char* what;
        std::string node;
        std::string outcome;
    } cases[] = {
        {"plain field", field("f"), "visible"},
        {"password subrole", field("f", R"("subrole": "AXSecureTextField")"), secure},
        {"password role", R"({"id": "f", "role": "AXSecureTextField", "frame": [120, 140, 300, 24]})", secure},
        {"password role description", field("f", R"("roleDescription": "Password text field")"), secure},
        {"placeholder names a password", field("f", R"("placeholder": "password")"), secure},
        {"title element names a one-time code",
         field("f", R"("attributes": {"AXTitleUIElement": {"element": "t"}})") +
             R"(, {"id": "t", "role": "AXStaticText", "value": "One-time code"})",
         secure},
        {"absent enabled is not false", field("f"), "visible"},
        {"disabled", field("f", R"("attributes": {"AXEnabled": {"bool": false}})"), notEditable},
        {"read-only", R"({"id": "f", "role": "AXTextField", "frame": [120, 140, 300, 24]})", notEditable},
        {"only the selection range settable",
         R"({"id": "f", "role": "AXTextField", "settable": ["AXSelectedTextRange"], "frame": [120, 140, 300, 24]})", "visible"},
        {"editable group",
         R"({"id": "f", "role": "AXGroup", "settable": ["AXValue"], "frame": [120, 140, 300, 24],
             "attributes": {"AXSelectedTextRange": {"range": [0, 0]}}})",
         "visible"},
        {"group without a selection range",
         R"({"id": "f", "role": "AXGroup", "settable": ["AXValue"], "frame": [120, 140, 300, 24]})", "nothing"},
        {"button", R"({"id": "f", "role": "AXButton", "title": "Send", "frame": [120, 140, 80, 24]})", "nothing"},
        {"no frame", R"({"id": "f", "role": "AXTextField", "settable": ["AXValue"]})", noAccessibility},
        {"11.9 wide", field("f", "", "[120, 140, 11.9, 30]"), noAccessibility},
        {"7.9 high", field("f", "", "[120, 140, 30, 7.9]"), noAccessibility},
        {"12 by 8 passes", field("f", "", "[120, 140, 12, 8]"), "visible"},
        {"outside its window", field("f", "", "[1000, 140, 100, 24]"), "hidden"},
    };
    for (const auto& c : cases) {
        Reading r(nativeApp(c.node));
        EXPECT_EQ(outcome(r.read("f")), c.outcome) << c.what;
    }
}

TEST(FieldDescriptorReader, SecureFieldsAreRefusedBeforeAnyLabelIsRead) {
    Reading r(nativeApp(field("f", R"("subrole": "AXSecureTextField", "placeholder": "Code", "title": "PIN")")));
    r.read("f");
    EXPECT_TRUE(r.desk.desktop->readMoments("AXPlaceholderValue").empty());
    EXPECT_TRUE(r.desk.desktop->readMoments("AXTitle").empty());
    EXPECT_TRUE(r.desk.desktop->readMoments("AXRoleDescription").empty());
}

TEST(FieldDescriptorReader, MinimisedWindowGivesNothing) {
    Reading r(nativeApp(field("f"), "vud.example.notes", "Notes",
                        R"("frame": [100, 100, 800, 600], "attributes": {"AXMinimized": {"bool": true}})"));
    EXPECT_EQ(outcome(r.read("f")), "nothing");
}

TEST(FieldDescriptorReader, Pages) {
    const std::string city = field("f", R"("attributes": {"AXDOMIdentifier": {"string": "city"}})", "[100, 200, 300, 24]");
    const struct {
        const char* what;
        std::string fixture;
        std::function<void(AppSettings&)> settings;
        std::string outcome;
        std::optional<std::string> url;
    } cases[] = {
        {"an ordinary page", browserPage("https://shop.example/checkout", city), {}, "visible", "https://shop.example/checkout"},
        {"no address anywhere", browserPage(std::nullopt, city), {}, R"(suppressed {"unverifiedPage":{}})", {}},
        {"an address that may not be captured", browserPage("about:blank", city), {}, R"(suppressed {"unverifiedPage":{}})", {}},
        {"the address bar's address stands in",
         browserPage(std::nullopt, city, "Checkout", "vud.google.Chrome",
                     R"({"id": "bar", "role": "AXTextField", "attributes": {"AXIdentifier": {"string": "urlbar-input"}}, "value": "shop.example/cart"})"),
         {}, "visible", "https://shop.example/cart"},
        {"the browser's own address bar",
         fieldtest::desktopOf(fieldtest::app(1, "vud.google.Chrome", "Browser", R"({"id": "app1", "role": "AXApplication",
             "children": [{"id": "win1", "role": "AXWindow", "title": "New Tab", "children": [)" + field("f") + "]}]}"), 1),
         {}, "visible", {}},
        {"private window by title", browserPage("https://shop.example/", city, "Checkout - Incognito"), {},
         R"(suppressed {"excluded":{"_0":{"privateBrowsing":{}}}})", {}},
        {"private window by badge",
         browserPage("https://shop.example/", city, "Checkout", "vud.google.Chrome",
                     R"({"id": "badge", "role": "AXButton", "title": "Incognito"})"),
         {}, R"(suppressed {"excluded":{"_0":{"privateBrowsing":{}}}})", {}},
        {"a bank", browserPage("https://www.chase.com/login", city), {},
         R"(suppressed {"excluded":{"_0":{"sensitiveHost":{"_0":"www.chase.com"}}}})", {}},
        {"a subdomain of a host the user excluded", browserPage("https://Mail.Example.org/inbox", city),
         [](AppSettings& s) { s.capture.excludedHosts = {"example.org"}; },
         R"(suppressed {"excluded":{"_0":{"userExcludedHost":{"_0":"mail.example.org"}}}})", {}},
        {"a site Rader Ivadev is off for", browserPage("https://docs.example.net/", city),
         [](AppSettings& s) { s.fieldAssist.disabledHosts = {"Example.net"}; },
         R"(suppressed {"disabledForSite":{"host":"example.net"}})", {}},
        {"a file skips the host checks", browserPage("file:///home/me/chase.com/form.html", city),
         [](AppSettings& s) { s.capture.excludedHosts = {"chase.com"}; }, "visible", "file:///home/me/chase.com/form.html"},
        {"scrolled out of its web area", browserPage("https://shop.example/", field("f", "", "[100, 40, 300, 24]")), {},
         "hidden", "https://shop.example/"},
    };
    for (const auto& c : cases) {
        Reading r(c.fixture);
        if (c.settings) c.settings(r.settings);
        const auto result = r.read("f");
        EXPECT_EQ(outcome(result), c.outcome) << c.what;
        if (result.as<FieldReadResult::Field>()) {
            EXPECT_EQ(descriptor(result).url, c.url) << c.what;
        }
    }
}

TEST(FieldDescriptorReader, FillsTheDescriptor) {
    Reading r(browserPage(
        "https://shop.example/checkout",
        R"({"id": "form", "role": "AXGroup", "subrole": "AXLandmarkForm", "children": [
             {"id": "h", "role": "AXHeading", "title": "Shipping"},
             {"id": "name", "role": "AXTextField", "title": "Full name", "value": "Ada", "frame": [100, 200, 300, 24]},
             )" + field("f", R"("value": "Lon", "placeholder": "City:", "domClassList": ["a", "b"],
                 "attributes": {"AXDOMIdentifier": {"string": "shipping-city"}, "AXSelectedTextRange": {"range": [3, 0]},
                                "AXSelectedText": {"string": ""}, "AXHelp": {"string": "Where we ship"}})",
                        "[100, 240, 300, 24]") +
            R"(, {"id": "pw", "role": "AXTextField", "title": "Password", "value": "hunter2"},
             {"id": "go", "role": "AXButton", "title": "Continue"}]})",
        "Checkout for ada token sk-ant-abcdefghijklmnopqrstuvwxyz0123"));
    const auto first = r.read("f", FieldReadDetail::full);
    ASSERT_EQ(outcome(first), "visible");
    const auto& d = descriptor(first);
    EXPECT_EQ(d.id.rawValue.size(), 36u);
    EXPECT_EQ(d.id.rawValue, Text::lowercased(d.id.rawValue));
    EXPECT_EQ(d.windowTitle, "Checkout for ada token [REDACTED:api_key]");
    EXPECT_EQ(d.role, "AXTextField");
    EXPECT_EQ(d.label, "City");
    EXPECT_EQ(d.labelSource, FieldLabelSource::placeholder);
    EXPECT_EQ(d.placeholder, "City");
    EXPECT_EQ(d.help, "Where we ship");
    EXPECT_EQ(d.inputType, FieldInputType::address);
    EXPECT_EQ(d.domIdentifier, "shipping-city");
    EXPECT_EQ(d.domClassList, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(d.groupHeading, "Shipping");  // a full read looks for it even with a label
    EXPECT_EQ(d.surroundingText, "Full name: Ada\n[Continue]");  // the password field is left out
    EXPECT_EQ(d.currentText, "Lon");
    EXPECT_EQ(d.selectedText, "");
    EXPECT_EQ(d.selectedRange, (FieldTextRange{3, 0}));
    EXPECT_FALSE(d.isMultiline);
    EXPECT_TRUE(d.isEditable);
    EXPECT_EQ(d.frame, (ScreenRect{100, 240, 300, 24}));
    EXPECT_EQ(d.observedAt, capturetest::wallStart);

    const auto second = r.read("f");
    EXPECT_NE(descriptor(second).id, d.id);
    EXPECT_EQ(descriptor(second).groupHeading, std::nullopt);  // a focus read has a label already
    EXPECT_EQ(descriptor(second).surroundingText, std::nullopt);
}

/// A form around the focused field "f" whose other nodes are given.
std::string formAround(const std::string& nodes) {
    return nativeApp(R"({"id": "form", "role": "AXGroup", "roleDescription": "form", "children": [)" + field("f") + "," +
                     nodes + "]}");
}

TEST(FieldDescriptorReader, SurroundingFormText) {
    const std::string key = "sk-ant-abcdefghijklmnopqrstuvwxyz0123";
    std::string thirteen;
    for (int i = 1; i <= 13; ++i)
        thirteen += R"(,{"role": "AXTextField", "title": "F)" + std::to_string(i) + R"(", "value": "v"})";
    const struct {
        const char* what;
        std::string nodes;
        int64_t maximum;
        std::optional<std::string> text;
    } cases[] = {
        {"filled, empty, button, password left out",
         R"({"role": "AXTextField", "title": "Name:", "value": "Ada"}, {"role": "AXTextField", "placeholder": "Email"},
            {"role": "AXButton", "title": "Send"}, {"role": "AXSecureTextField", "value": "pw"},
            {"role": "AXTextField", "subrole": "AXSecureTextField", "value": "pw2"})",
         1500, "Name: Ada\nEmail: (empty)\n[Send]"},
        // A password field known only by its role description is as secret as one known by its subrole.
        {"password by role description",
         R"({"role": "AXTextField", "roleDescription": "secure text field", "title": "Entry", "value": "opensesame"},
            {"role": "AXStaticText", "value": "after"})",
         1500, "after"},
        {"a thirteenth field is left out", thirteen.substr(1), 1500,
         "F1: v\nF2: v\nF3: v\nF4: v\nF5: v\nF6: v\nF7: v\nF8: v\nF9: v\nF10: v\nF11: v\nF12: v"},
        {"repeated static texts give one line",
         R"({"role": "AXStaticText", "value": "Note"}, {"role": "AXStaticText", "value": "Note"})", 1500, "Note"},
        {"depth six is written, seven is not",
         R"({"role": "AXGroup", "children": [{"role": "AXGroup", "children": [{"role": "AXGroup", "children": [
            {"role": "AXGroup", "children": [{"role": "AXGroup", "children": [
              {"role": "AXStaticText", "value": "six"},
              {"role": "AXGroup", "children": [{"role": "AXStaticText", "value": "seven"}]}]}]}]}]}]})",
         1500, "six"},
        // Values are redacted before their 200-character cut, the whole before its cut to the maximum.
        {"a key straddling a value's cut", R"({"role": "AXTextField", "title": "Notes", "value": ")" + std::string(185, 'a') + " " + key + R"("})",
         1500, "Notes: " + std::string(185, 'a')},
        {"a key straddling the maximum", R"({"role": "AXStaticText", "value": "Intro text here"}, {"role": "AXButton", "title": "Use )" + key + R"("})",
         30, "Intro text here\n[Use "},
        {"no maximum", R"({"role": "AXStaticText", "value": "Note"})", 0, std::nullopt},
    };
    for (const auto& c : cases) {
        Reading r(formAround(c.nodes));
        r.settings.fieldAssist.maxSurroundingCharacters = c.maximum;
        const auto result = r.read("f", FieldReadDetail::full);
        ASSERT_EQ(outcome(result), "visible") << c.what;
        const auto& text = descriptor(result).surroundingText;
        EXPECT_EQ(text, c.text) << c.what;
        if (text) {
            EXPECT_EQ(text->find("sk-ant"), std::string::npos) << c.what;
            EXPECT_LE(static_cast<int64_t>(Text::graphemeCount(*text)), c.maximum) << c.what;
        }
    }
    Reading off(formAround(R"({"role": "AXStaticText", "value": "Note"})"));
    off.settings.fieldAssist.includeSurroundingFormText = false;
    EXPECT_EQ(descriptor(off.read("f", FieldReadDetail::full)).surroundingText, std::nullopt);
}

/// The nodes inside a group of the window, so that they have an ancestor to search.
std::string inGroup(const std::string& nodes) {
    return nativeApp(R"({"role": "AXGroup", "children": [)" + nodes + "]}");
}

TEST(FieldDescriptorReader, LabelsFromNearbyText) {
    const struct {
        const char* what;
        std::string fixture;
        FieldReadDetail detail;
        std::optional<std::string> label;
        FieldLabelSource source;
        std::optional<std::string> heading;
    } cases[] = {
        {"static text just before", inGroup(R"({"role": "AXStaticText", "value": "City"}, )" + field("f")),
         FieldReadDetail::focus, "City", FieldLabelSource::precedingText, std::nullopt},
        {"81 characters is too long; the earlier one is taken",
         inGroup(R"({"role": "AXStaticText", "value": "Town"}, {"role": "AXStaticText", "value": ")" + std::string(81, 't') +
                   R"("}, )" + field("f")),
         FieldReadDetail::focus, "Town", FieldLabelSource::precedingText, std::nullopt},
        {"another field in between", inGroup(R"({"role": "AXStaticText", "value": "City"}, {"role": "AXTextField"}, )" + field("f")),
         FieldReadDetail::focus, std::nullopt, FieldLabelSource::none, std::nullopt},
        {"a group's last static text",
         inGroup(R"({"role": "AXGroup", "children": [{"role": "AXStaticText", "value": "Zip"}]}, )" + field("f")),
         FieldReadDetail::focus, "Zip", FieldLabelSource::precedingText, std::nullopt},
        {"a group ending in a field stops the search",
         inGroup(R"({"role": "AXStaticText", "value": "City"}, {"role": "AXGroup", "children": [{"role": "AXTextField"}]}, )" + field("f")),
         FieldReadDetail::focus, std::nullopt, FieldLabelSource::none, std::nullopt},
        {"a titled group is the heading",
         inGroup(R"({"role": "AXHeading", "title": "Other"}, {"role": "AXGroup", "title": "Billing", "children": [)" + field("f") + "]}"),
         FieldReadDetail::focus, "Billing", FieldLabelSource::groupHeading, "Billing"},
        {"a heading before the field", inGroup(R"({"role": "AXHeading", "title": "Billing"}, )" + field("f")),
         FieldReadDetail::focus, "Billing", FieldLabelSource::groupHeading, "Billing"},
        {"a placeholder label: no heading for focus",
         inGroup(R"({"role": "AXHeading", "title": "Billing"}, )" + field("f", R"("placeholder": "Street")")),
         FieldReadDetail::focus, "Street", FieldLabelSource::placeholder, std::nullopt},
        {"a placeholder label: the heading for full",
         inGroup(R"({"role": "AXHeading", "title": "Billing"}, )" + field("f", R"("placeholder": "Street")")),
         FieldReadDetail::full, "Street", FieldLabelSource::placeholder, "Billing"},
        {"nothing beyond the web area",
         browserPage("https://shop.example/", field("f", "", "[100, 200, 300, 24]"), "Checkout", "vud.google.Chrome",
                     R"({"role": "AXStaticText", "value": "Outside"})"),
         FieldReadDetail::full, std::nullopt, FieldLabelSource::none, std::nullopt},
    };
    for (const auto& c : cases) {
        Reading r(c.fixture);
        const auto result = r.read("f", c.detail);
        ASSERT_EQ(outcome(result), "visible") << c.what;
        EXPECT_EQ(descriptor(result).label, c.label) << c.what;
        EXPECT_EQ(descriptor(result).labelSource, c.source) << c.what;
        EXPECT_EQ(descriptor(result).groupHeading, c.heading) << c.what;
    }
}

/// A static text node with a frame.
std::string text(const std::string& value, const std::string& frame) {
    return R"({"role": "AXStaticText", "value": ")" + value + R"(", "frame": )" + frame + "}";
}

// Toolkits list a grid's children in any order (GTK: the last added first), so the text before a
// field is the one before it on screen: on its line to its left, else on the nearest line above.
TEST(FieldDescriptorReader, TheTextBeforeAFieldIsTheOneBeforeItOnScreen) {
    const struct {
        const char* what;
        std::string nodes;  ///< inside one group
        std::vector<std::pair<std::string, std::optional<std::string>>> labels;  ///< field id, its label
    } cases[] = {
        {"labels left of entries, listed last added first",
         field("street", "", "[200, 180, 300, 24]") + ", " + text("Street address", "[100, 184, 90, 17]") + ", " +
             field("phone", "", "[200, 140, 300, 24]") + ", " + text("Phone", "[100, 144, 40, 17]") + ", " +
             field("email", "", "[200, 100, 300, 24]") + ", " + text("Email", "[100, 104, 40, 17]"),
         {{"email", "Email"}, {"phone", "Phone"}, {"street", "Street address"}}},
        {"labels above entries, listed last added first",
         field("phone", "", "[100, 180, 300, 24]") + ", " + text("Phone", "[100, 160, 40, 17]") + ", " +
             field("email", "", "[100, 120, 300, 24]") + ", " + text("Email", "[100, 100, 40, 17]"),
         {{"email", "Email"}, {"phone", "Phone"}}},
        {"two columns: the label on the field's own line, not the one right of it",
         text("Last name", "[420, 104, 70, 17]") + ", " + field("last", "", "[500, 100, 150, 24]") + ", " +
             text("First name", "[100, 104, 70, 17]") + ", " + field("first", "", "[180, 100, 150, 24]"),
         {{"first", "First name"}, {"last", "Last name"}}},
        {"a field on the line above stops the search; a text below is never the label",
         text("Name", "[100, 104, 40, 17]") + ", " + field("name", "", "[200, 100, 300, 24]") + ", " +
             field("second", "", "[200, 140, 300, 24]") + ", " + text("Below", "[200, 170, 40, 17]"),
         {{"name", "Name"}, {"second", std::nullopt}}},
    };
    for (const auto& c : cases) {
        for (const auto& [id, label] : c.labels) {
            Reading r(inGroup(c.nodes));
            const auto result = r.read(id);
            ASSERT_EQ(outcome(result), "visible") << c.what << ": " << id;
            EXPECT_EQ(descriptor(result).label, label) << c.what << ": " << id;
            EXPECT_EQ(descriptor(result).labelSource, label ? FieldLabelSource::precedingText : FieldLabelSource::none)
                << c.what << ": " << id;
        }
    }
    // The label's place is kept for what is drawn beside the field.
    Reading r(inGroup(cases[0].nodes));
    EXPECT_EQ(descriptor(r.read("phone")).labelFrame, (ScreenRect{100, 144, 40, 17}));
    // A label the field names (labelled-by) comes before any text around it, with its own place.
    Reading named(inGroup(text("Phone", "[100, 104, 40, 17]") + ", " +
                          field("f", R"("attributes": {"AXTitleUIElement": {"element": "t"}})", "[200, 100, 300, 24]") +
                          R"(, {"id": "t", "role": "AXStaticText", "value": "Email", "frame": [100, 60, 40, 17]})"));
    const auto labelled = descriptor(named.read("f"));
    EXPECT_EQ(labelled.label, "Email");
    EXPECT_EQ(labelled.labelSource, FieldLabelSource::titleElement);
    EXPECT_EQ(labelled.labelFrame, (ScreenRect{100, 60, 40, 17}));
}

TEST(FieldDescriptorReader, LongValuesAreCut) {
    const std::string value = std::string(19999, 'v') + "\u00e9" + "tail";  // 20004 characters, one of two bytes
    Reading r(nativeApp(field("f", R"("value": ")" + value + R"(", "attributes": {"AXSelectedText": {"string": ")" + value + R"("}})")));
    const auto result = r.read("f");
    ASSERT_EQ(outcome(result), "visible");
    EXPECT_EQ(descriptor(result).currentText, std::string(19999, 'v') + "\u00e9");
    EXPECT_EQ(descriptor(result).selectedText, descriptor(result).currentText);
}

TEST(FieldDescriptorReader, WebStyleIdentifiers) {
    const struct {
        std::optional<std::string> identifier, result;
    } cases[] = {{"_NSTextField1", std::nullopt}, {"12345", std::nullopt}, {"first name", std::nullopt},
                 {"billing-zip", "billing-zip"},  {std::nullopt, std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(FieldDescriptorReader::webStyleIdentifier(c.identifier), c.result) << c.identifier.value_or("(none)");
}

TEST(FieldDescriptorReader, TerminalPromptBand) {
    using R = ScreenRect;
    const struct {
        const char* what;
        R field;
        std::optional<R> window, caret;
        R band;
    } cases[] = {
        {"caret height clamped up to 18", {0, 0, 600, 400}, std::nullopt, R{10, 100, 0, 12}, {0, 100, 600, 18}},
        {"caret height clamped down to 40", {0, 0, 600, 400}, std::nullopt, R{10, 100, 0, 60}, {0, 100, 600, 40}},
        {"band cut by the area", {0, 0, 600, 400}, std::nullopt, R{10, 390, 0, 20}, {0, 390, 600, 10}},
        {"no caret: bottom band", {0, 0, 600, 400}, std::nullopt, std::nullopt, {0, 364, 600, 28}},
        {"caret outside: bottom band", {0, 0, 600, 400}, std::nullopt, R{10, 500, 0, 20}, {0, 364, 600, 28}},
        {"short area", {0, 0, 600, 20}, std::nullopt, std::nullopt, {0, -8, 600, 20}},
        {"the window bounds the area", {0, 0, 600, 800}, R{0, 0, 600, 500}, std::nullopt, {0, 464, 600, 28}},
        {"a window apart is ignored", {0, 0, 600, 400}, R{1000, 0, 10, 10}, std::nullopt, {0, 364, 600, 28}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FieldDescriptorReader::terminalPromptFrame(c.field, c.window, c.caret), c.band) << c.what;
}

TEST(FieldDescriptorReader, TerminalsGetThePromptBandAndNoText) {
    // A terminal is known by its app, or by the field's own subrole where the identities miss it.
    const struct {
        const char* what;
        std::string subrole, bundleID, name;
        bool terminal;
    } cases[] = {
        {"a known terminal app", "", "vud.apple.Terminal", "Terminal", true},
        {"a terminal field in an unknown app", R"("subrole": "AXTerminal", )", "org.example.Shell", "Shell", true},
        {"a text area in an unknown app", "", "org.example.Shell", "Shell", false},
    };
    for (const auto& c : cases) {
        Reading r(nativeApp(R"({"id": "f", "role": "AXTextArea", )" + c.subrole +
                                R"("settable": ["AXValue"], "frame": [100, 100, 800, 600],
                               "value": "$ ls", "attributes": {"AXSelectedTextRange": {"range": [4, 0]},
                               "AXSelectedText": {"string": "ls"}, "AXBoundsForRange": {"rect": [130, 500, 8, 14]}}})",
                            c.bundleID, c.name));
        const auto result = r.read("f");
        ASSERT_EQ(outcome(result), "visible") << c.what;
        const auto& d = descriptor(result);
        EXPECT_EQ(d.frame, (c.terminal ? ScreenRect{100, 500, 800, 18} : ScreenRect{100, 100, 800, 600})) << c.what;
        EXPECT_EQ(d.currentText, c.terminal ? std::nullopt : std::optional<std::string>("$ ls")) << c.what;
        EXPECT_EQ(d.selectedText, c.terminal ? std::nullopt : std::optional<std::string>("ls")) << c.what;
        EXPECT_TRUE(d.isMultiline) << c.what;
    }
}

TEST(FieldDescriptorReader, Visibility) {
    const std::vector<ScreenRect> screens{{0, 0, 1440, 900}};
    const struct {
        const char* what;
        ScreenRect frame;
        std::vector<ScreenRect> screens;
        FieldVisibility visibility;
    } cases[] = {
        {"3.9 points on screen", {1436.1, 100, 100, 20}, screens, FieldVisibility::hidden},
        {"4 points on screen", {1436, 100, 100, 20}, screens, FieldVisibility::visible},
        {"5 points tall, fully on screen", {100, 100, 100, 5}, screens, FieldVisibility::visible},
        {"half under the bottom edge", {100, 896, 100, 20}, screens, FieldVisibility::hidden},
        {"on the second screen", {1500, 100, 100, 20}, {{0, 0, 1440, 900}, {1440, 0, 1920, 1080}}, FieldVisibility::visible},
        {"no screens known", {-5000, 0, 100, 20}, {}, FieldVisibility::visible},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FieldDescriptorReader::visibility(c.frame, nullptr, c.screens, 8.0), c.visibility) << c.what;
}

TEST(BrowserWindowCache, KeepsLandmarksPerWindowAndTitle) {
    std::string windows;
    for (int i = 0; i < 9; ++i) windows += std::string(i ? "," : "") + R"({"id": "w)" + std::to_string(i) + R"(", "role": "AXWindow"})";
    FieldDesk desk(fieldtest::desktopOf(fieldtest::app(1, "vud.google.Chrome", "Browser",
                                                       R"({"id": "app1", "role": "AXApplication", "children": [)" + windows + "]}"),
                                        1));
    BrowserWindowCache cache;
    int reads = 0;
    auto read = [&] {
        ++reads;
        return std::pair<bool, std::optional<std::string>>{false, std::nullopt};
    };
    auto at = [&](double s) { return desk.scheduler.now() + std::chrono::milliseconds(static_cast<int>(s * 1000)); };
    cache.entry(desk.field("w0"), "A", read, at(0));
    cache.entry(desk.field("w0"), "A", read, at(4.9));
    EXPECT_EQ(reads, 1);
    cache.entry(desk.field("w0"), "B", read, at(4.9));  // a changed title reads again
    EXPECT_EQ(reads, 2);
    cache.entry(desk.field("w0"), "A", read, at(5.1));  // older than 5 s: the hit was not renewed
    EXPECT_EQ(reads, 3);
    for (int i = 1; i < 9; ++i) cache.entry(desk.field("w" + std::to_string(i)), std::nullopt, read, at(5.2));
    EXPECT_EQ(cache.entries.size(), 8u);
    EXPECT_EQ(reads, 11);
    cache.entry(desk.field("w1"), std::nullopt, read, at(5.3));
    EXPECT_EQ(reads, 11);
    cache.entry(desk.field("w0"), "B", read, at(5.3));  // dropped as the oldest
    EXPECT_EQ(reads, 12);
}

TEST(FieldDescriptorReader, LandmarksAreReadOncePerWindow) {
    Reading r(browserPage("https://shop.example/", field("f", "", "[100, 200, 300, 24]")));
    auto listReads = [&](auto read) {
        const auto before = r.desk.desktop->counters().listReads;
        read();
        return r.desk.desktop->counters().listReads - before;
    };
    const auto miss = listReads([&] { r.read("f"); });
    const auto hit = listReads([&] { r.read("f"); });
    EXPECT_LT(hit, miss);
    r.cache.entries.clear();  // as the tracker does on a settings change
    EXPECT_EQ(listReads([&] { r.read("f"); }), miss);
}

}  // namespace
}  // namespace daxel::fielddescriptortest
