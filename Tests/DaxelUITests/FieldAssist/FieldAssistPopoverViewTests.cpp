// Rader Ivadev's popover over the real coordinator: the options rows for each kind of field,
// fill and page, what each row, button and citation sends, the why face's citations, the
// instruction editor's Return, Fill and Escape, and every face drawn on the offscreen platform
// (saved as PNGs) over a light background, since the popover is dark whatever the appearance.
#include "DaxelUI/FieldAssist/Views/FieldAssistPopoverView.hpp"

#include "DaxelStore/Settings/JSONSettingsStore.hpp"
#include "DaxelUI/Presentation/DisplayText.hpp"
#include "DaxelStoreTests/TempFolder.hpp"
#include "DaxelUITests/FieldAssist/FieldAssistFixtures.hpp"
#include "DaxelUITests/FieldAssist/FieldAssistServiceDoubles.hpp"
#include "DaxelUITests/FieldAssist/FieldAssistViewsSupport.hpp"

#include <QQuickItem>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace daxel::ui {
namespace {

using namespace fieldassist_test;
using Action = FieldAssistPopover::RowAction;
using In = FieldAssistInput;

/// Types the text key by key into the window's focused item.
void typeInto(QWindow* window, const QString& text) {
    for (const QChar c : text) QTest::keyClick(window, c.toLatin1());
}

std::vector<std::string> titles(const std::vector<FieldAssistPopover::Row>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.title);
    return out;
}

FieldDescriptor fieldOfType(FieldInputType type, std::optional<std::string> bundleID = "com.example.mail") {
    auto f = textField();
    f.inputType = type;
    f.app.bundleID = std::move(bundleID);
    return f;
}

TEST(FieldAssistPopoverRows, RowsFollowTheFillTheFieldsTypeItsAppAndItsPage) {
    FieldAssistState withFill;
    withFill.lastFill = FieldAssistFill{textField().id, "ada@example.com", std::nullopt, FieldFillVariant::initial()};
    struct Case {
        const char* name;
        std::optional<FieldDescriptor> field;
        bool hasFill;
        std::optional<std::string> host;
        std::vector<std::string> expected;
    };
    const std::vector<std::string> tail{"Custom instruction…", "Why this?", "Ask agent about this field"};
    const auto with = [&](std::vector<std::string> head, std::vector<std::string> end) {
        head.insert(head.end(), tail.begin(), tail.end());
        head.insert(head.end(), end.begin(), end.end());
        return head;
    };
    const std::vector<std::string> settings{"Turn off Rader Ivadev", "Rader Ivadev settings…"};
    std::vector<Case> cases{
        {"no field, no fill", std::nullopt, false, std::nullopt, with({"Fill from memory"}, settings)},
        {"no field, a fill", std::nullopt, true, std::nullopt, with({"Regenerate", "Shorter", "Longer"}, settings)},
        {"email with a fill", fieldOfType(FieldInputType::email), true, std::nullopt,
         with({"Regenerate"}, {"Hide for Mail", "Turn off Rader Ivadev", "Rader Ivadev settings…"})},
        {"no bundle id, on a page", fieldOfType(FieldInputType::phone, std::nullopt), false, "example.com",
         with({"Fill from memory"}, {"Hide on example.com", "Turn off Rader Ivadev", "Rader Ivadev settings…"})},
    };
    for (auto type : {FieldInputType::search, FieldInputType::subject, FieldInputType::message,
                      FieldInputType::singleLineText, FieldInputType::multilineText, FieldInputType::unknown})
        cases.push_back({"free text", fieldOfType(type), true, std::nullopt,
                         with({"Regenerate", "Shorter", "Longer"},
                              {"Hide for Mail", "Turn off Rader Ivadev", "Rader Ivadev settings…"})});
    for (auto type : {FieldInputType::phone, FieldInputType::url, FieldInputType::number, FieldInputType::date,
                      FieldInputType::time, FieldInputType::personName, FieldInputType::organization,
                      FieldInputType::address, FieldInputType::postalCode})
        cases.push_back({"a fact", fieldOfType(type), true, std::nullopt,
                         with({"Regenerate"}, {"Hide for Mail", "Turn off Rader Ivadev", "Rader Ivadev settings…"})});
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + (c.field ? FieldAssistText::inputType(c.field->inputType) : ""));
        FieldAssistState s = c.hasFill ? withFill : FieldAssistState{};
        s.field = c.field;
        const auto rows = FieldAssistPopover::optionRows(s, c.host);
        EXPECT_EQ(titles(rows), c.expected);
        for (const auto& r : rows) {
            EXPECT_EQ(r.group == 2, r.isSecondary) << r.title;
            EXPECT_EQ(r.isEnabled, r.action != Action::why) << r.title << ": why needs a last result";
        }
    }
    withFill.lastResult = resultFor(textField(), FieldFillOutcome::filled("x"));
    for (const auto& r : FieldAssistPopover::optionRows(withFill, std::nullopt)) EXPECT_TRUE(r.isEnabled) << r.title;
}

TEST(FieldAssistPopoverRows, TheHeaderNamesTheFieldTypeAppAndHost) {
    auto field = textField();
    EXPECT_EQ(FieldAssistPopover::subtitle(field, std::nullopt), FieldAssistText::inputType(FieldInputType::email) + " · Mail");
    EXPECT_EQ(FieldAssistPopover::subtitle(field, "example.com"),
              FieldAssistText::inputType(FieldInputType::email) + " · Mail · example.com");
    FieldAssistState s;
    EXPECT_EQ(FieldAssistPopover::title(s), "This field");
    s.field = field;
    EXPECT_EQ(FieldAssistPopover::title(s), "Email");
    EXPECT_EQ(FieldAssistPopover::noMemoryHint(FieldNoMemoryReason::fieldUnclear()),
              "Tell it what this field is for, or ask the agent.");
    for (const auto& r : {FieldNoMemoryReason::nothingRelevant(), FieldNoMemoryReason::factNotInMemory("phone number")})
        EXPECT_EQ(FieldAssistPopover::noMemoryHint(r), "Nothing you've captured states this, so Rader Ivadev won't "
                                                       "guess. Ask the agent, or say what to write.");
}

TEST(FieldAssistPopoverRows, InstructionsAreTrimmedAtTheEndsOnlyAndBlankOnesAreNotSent) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"  Write a short thank-you \n", "Write a short thank-you"},
        {"\n first line\nsecond line \t", "first line\nsecond line"},
        {"   \n\t ", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [typed, sent] : cases) EXPECT_EQ(FieldAssistPopover::instruction(typed), sent) << typed;
}

TEST(FieldAssistPopoverRows, ACitationLineDropsTheGuillemetsAndReadsAsOneSentence) {
    Citation c{TypedID<SourceRecord>("source-3"), std::nullopt, "«Ada Lovelace» lives at «12 St James's Square»",
               Date(1000), "Mail", std::nullopt, std::nullopt};
    const auto line = FieldAssistPopover::citationLine(3, c, Date(1000 + 2 * 3600));
    EXPECT_EQ(line.excerpt, "Ada Lovelace lives at 12 St James's Square");
    EXPECT_EQ(line.time, DisplayText::relative(Date(1000), Date(1000 + 2 * 3600)));
    EXPECT_EQ(line.accessibilityLabel, "Source 3: Mail, " + line.time + ". Ada Lovelace lives at 12 St James's Square");
    EXPECT_EQ(FieldAssistPopover::cleanedExcerpt("«»«"), "");
}

/// Returns the preset result for every fill.
class ResultFillService final : public FieldFillService {
public:
    FieldFillResult fill(const FieldFillRequest& request, const Progress&, std::stop_token) override {
        std::lock_guard lock(mutex_);
        requests.push_back(request);
        auto r = result;
        r.requestFieldID = request.field.id;
        r.variant = request.variant;
        return r;
    }
    FieldUndoOutcome undo(const FieldInsertionReceipt&) override { return FieldUndoOutcome::restored(); }
    std::vector<FieldFillRecord> recentFills(int64_t) override { return {}; }
    FieldFillResult result;
    std::vector<FieldFillRequest> requests;

private:
    std::mutex mutex_;
};

std::vector<Citation> citations(int count) {
    std::vector<Citation> out;
    for (int i = 1; i <= count; ++i)
        out.push_back(Citation{TypedID<SourceRecord>("source-" + std::to_string(i)), std::nullopt,
                               "From «Ada» on the " + std::to_string(i) + ". day: ada@example.com is her address",
                               Date(1000 - i * 3600.0), i % 2 ? "Mail" : "Notes", std::nullopt, std::nullopt});
    return out;
}

class FieldAssistPopoverTest : public ::testing::Test {
protected:
    void SetUp() override {
        coordinator = std::make_shared<FieldAssistCoordinator>(sheet.mainActor, sheet.scheduler, focus, fills, store,
                                                               std::make_shared<FixedWallClock>(Date(1000)));
        coordinator->openWindow = [this](const WindowRequest& r) { opened.push_back(r); };
    }
    void TearDown() override {
        // The drawing goes before the views it reads.
        sheet.view.reset();
        views.clear();
        sheet.mainActor.drainUntilIdle();
    }
    /// Focuses the field and runs one fill to its end with the given explanation.
    void fillWith(FieldDescriptor field, FieldFillExplanation explanation, std::string text = "ada@example.com") {
        fills->result = resultFor(field, FieldFillOutcome::filled(text, receiptFor(field)));
        fills->result.explanation = std::move(explanation);
        coordinator->send(In::focus(FieldFocusEvent{FieldFocusEvent::Focused{field}}));
        focus->answer(field);
        coordinator->send(In::activate(intentOf()));
        sheet.mainActor.drainUntilIdle();
        ASSERT_TRUE(coordinator->state()->lastFill);
    }
    FieldAssistPopoverView* popover(FieldAssistPopoverMode mode) {
        views.push_back(std::make_unique<FieldAssistPopoverView>(coordinator, std::move(mode), Date(1000)));
        return views.back().get();
    }
    /// Draws the popover on a light sheet; false when the view did not load.
    bool show(const std::string& name, FieldAssistPopoverView* view, int height = 420) {
        return sheet.load(name,
                          "Rectangle { anchors.fill: parent; color: \"#f4f4f6\" }\n"
                          "FieldAssistPopoverView { objectName: \"popover\"; x: 16; y: 16; view: popoverModel }",
                          320, height, {{"popoverModel", view}});
    }
    /// Lets an instructed fill read the focused field after its refocus pause and run to its end.
    void finishInstructedFill() {
        focus->answer(textField());
        ASSERT_TRUE(sheet.scheduler.waitForSleepers(1));
        sheet.scheduler.advance(std::chrono::milliseconds(160));
        sheet.mainActor.drainUntilIdle();
    }
    QQuickItem* popoverItem() { return sheet.item("popover"); }
    /// The visible items under the popover, in drawing order (a repeater's rows are items of its
    /// column, not QObject children of it).
    std::vector<QQuickItem*> drawn() {
        std::vector<QQuickItem*> out;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* at) {
            for (auto* child : at->childItems())
                if (child->isVisible()) {
                    out.push_back(child);
                    walk(child);
                }
        };
        if (auto* root = popoverItem()) walk(root);
        return out;
    }
    std::vector<QQuickItem*> named(const QString& prefix) {
        std::vector<QQuickItem*> out;
        for (auto* item : drawn())
            if (item->objectName().startsWith(prefix)) out.push_back(item);
        return out;
    }
    QQuickItem* one(const QString& name) {
        for (auto* item : drawn())
            if (item->objectName() == name) return item;
        return nullptr;
    }
    /// Clicks the item's centre once the window has laid out what the last step changed.
    void click(QQuickItem* item) {
        ASSERT_TRUE(item);
        ASSERT_TRUE(QQuickTest::qWaitForPolish(sheet.view.get()));
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(sheet.view.get(), Qt::LeftButton, {}, centre.toPoint());
        sheet.mainActor.drain();
    }

    daxel::test::ViewSheet sheet;
    daxel::testing::TempFolder folder;
    std::shared_ptr<FedFocusSource> focus = std::make_shared<FedFocusSource>();
    std::shared_ptr<ResultFillService> fills = std::make_shared<ResultFillService>();
    std::shared_ptr<JSONSettingsStore> store = std::make_shared<JSONSettingsStore>(folder.path() / "settings.json");
    std::shared_ptr<FieldAssistCoordinator> coordinator;
    std::vector<std::unique_ptr<FieldAssistPopoverView>> views;
    std::vector<WindowRequest> opened;
};

TEST_F(FieldAssistPopoverTest, OptionsWithAFillInAnEmailFieldOfferRegenerateAndTheirRowsAct) {
    fillWith(textField(), {});
    coordinator->send(In::openPopover(FieldAssistPopoverMode::options()));
    auto* view = popover(FieldAssistPopoverMode::options());
    ASSERT_TRUE(show("field-assist-popover-options", view));
    EXPECT_EQ(popoverItem()->width(), 288);
    EXPECT_EQ(one("title")->property("text").toString(), "Email");
    EXPECT_TRUE(one("row:Regenerate"));
    EXPECT_FALSE(one("row:Shorter"));
    EXPECT_TRUE(one("row:Hide for Mail"));
    ASSERT_TRUE(sheet.save("field-assist-popover-options"));

    focus->answer(textField());
    click(one("row:Regenerate"));
    sheet.mainActor.drainUntilIdle();
    // The second fill regenerates the first and replaces its text.
    ASSERT_EQ(fills->requests.size(), 2u);
    EXPECT_EQ(fills->requests.back().variant, FieldFillVariant::regenerate());
    EXPECT_TRUE(fills->requests.back().replacing.has_value());
    // The settings row closes the popover first, then opens the pane.
    coordinator->send(In::openPopover(FieldAssistPopoverMode::options()));
    click(one("row:Rader Ivadev settings…"));
    EXPECT_FALSE(coordinator->state()->popover);
    EXPECT_EQ(opened, (std::vector{WindowRequest::mainWindow(NavigationDestination::fieldAssist())}));
    // Hide for the app writes the settings through the coordinator.
    click(one("row:Hide for Mail"));
    sheet.mainActor.drainUntilIdle();
    EXPECT_TRUE(store->current().fieldAssist.disabledBundleIDs.contains("com.example.mail"));
}

TEST_F(FieldAssistPopoverTest, WithoutALastResultWhyIsDisabledAndFillFromMemoryUsesTheClickGesture) {
    coordinator->send(In::focus(FieldFocusEvent{FieldFocusEvent::Focused{textField()}}));
    auto* view = popover(FieldAssistPopoverMode::options());
    ASSERT_TRUE(show("field-assist-popover-options-empty", view));
    auto* why = one("row:Why this?");
    ASSERT_TRUE(why);
    EXPECT_DOUBLE_EQ(why->opacity(), 0.45);
    click(why);
    EXPECT_FALSE(coordinator->state()->popover);
    EXPECT_TRUE(fills->requests.empty()) << "the disabled row does nothing";
    focus->answer(textField());
    click(one("row:Fill from memory"));
    sheet.mainActor.drainUntilIdle();
    ASSERT_EQ(fills->requests.size(), 1u);
    EXPECT_EQ(fills->requests.back().variant, FieldFillVariant::initial());
}

TEST_F(FieldAssistPopoverTest, WhyListsEightOfTwelveCitationsScrollingPast220AndEachOpensItsEvidence) {
    FieldFillExplanation e;
    e.query = "Ada's email address";
    e.citations = citations(12);
    e.rationale = "Her address as she gave it in her last message.";
    e.modelID = "local-model-7b";
    fillWith(textField(), e);
    coordinator->send(In::openPopover(FieldAssistPopoverMode::why()));
    auto* view = popover(FieldAssistPopoverMode::why());
    ASSERT_TRUE(show("field-assist-popover-why", view, 520));
    const auto rows = named("citation:");
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows.front()->objectName(), "citation:1");
    EXPECT_EQ(rows.back()->objectName(), "citation:8");
    auto* list = one("citations");
    ASSERT_TRUE(list);
    EXPECT_DOUBLE_EQ(list->height(), 220);
    EXPECT_GT(list->property("contentHeight").toDouble(), 220);
    EXPECT_EQ(view->searchedFor(), "Searched for “Ada's email address”");
    ASSERT_TRUE(sheet.save("field-assist-popover-why"));
    click(rows.front());
    EXPECT_FALSE(coordinator->state()->popover);
    EXPECT_EQ(opened, (std::vector{WindowRequest::mainWindow(
                           NavigationDestination::activity(TypedID<SourceRecord>("source-1")))}));
}

TEST_F(FieldAssistPopoverTest, TheInstructionEditorHasTheFocusAndReturnOrFillSendTheTrimmedText) {
    coordinator->send(In::focus(FieldFocusEvent{FieldFocusEvent::Focused{textField()}}));
    coordinator->send(In::openPopover(FieldAssistPopoverMode::instruction()));
    auto* view = popover(FieldAssistPopoverMode::instruction());
    ASSERT_TRUE(show("field-assist-popover-instruction", view, 260));
    auto* editor = one("instruction");
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->hasActiveFocus());
    auto* fill = one("button:Fill");
    ASSERT_TRUE(fill);
    EXPECT_DOUBLE_EQ(fill->opacity(), 0.45);
    // Blank: Return sends nothing and the popover stays.
    typeInto(sheet.view.get(), "   ");
    QTest::keyClick(sheet.view.get(), Qt::Key_Return);
    EXPECT_TRUE(coordinator->state()->popover);
    EXPECT_FALSE(coordinator->state()->pendingIntent);
    typeInto(sheet.view.get(), "Say thanks ");
    EXPECT_DOUBLE_EQ(fill->opacity(), 1);
    ASSERT_TRUE(sheet.save("field-assist-popover-instruction"));
    QTest::keyClick(sheet.view.get(), Qt::Key_Return);
    ASSERT_TRUE(coordinator->state()->pendingIntent);
    EXPECT_EQ(coordinator->state()->pendingIntent->variant, FieldFillVariant::custom("Say thanks"));
    EXPECT_EQ(editor->property("text").toString(), "   Say thanks ") << "the typed text stays";
    // The field is read again after the pause that lets its application take the keyboard back.
    finishInstructedFill();
    ASSERT_EQ(fills->requests.size(), 1u);
    EXPECT_EQ(fills->requests.back().variant, FieldFillVariant::custom("Say thanks"));

    // The Fill button sends the same.
    coordinator->send(In::openPopover(FieldAssistPopoverMode::instruction()));
    auto* again = popover(FieldAssistPopoverMode::instruction());
    ASSERT_TRUE(show("field-assist-popover-instruction-2", again, 260));
    typeInto(sheet.view.get(), " Use my work address");
    click(one("button:Fill"));
    ASSERT_TRUE(coordinator->state()->pendingIntent);
    EXPECT_EQ(coordinator->state()->pendingIntent->variant, FieldFillVariant::custom("Use my work address"));
    finishInstructedFill();
    ASSERT_EQ(fills->requests.size(), 2u);
    EXPECT_EQ(fills->requests.back().variant, FieldFillVariant::custom("Use my work address"));
}

TEST_F(FieldAssistPopoverTest, EscapeSendsCancelInEveryFace) {
    const std::vector<FieldAssistPopoverMode> modes{
        FieldAssistPopoverMode::options(), FieldAssistPopoverMode::instruction(), FieldAssistPopoverMode::preview(),
        FieldAssistPopoverMode::noMemory(FieldNoMemoryReason::fieldUnclear())};
    fillWith(textField(), {});
    for (const auto& mode : modes) {
        coordinator->send(In::openPopover(FieldAssistPopoverMode::options()));
        ASSERT_TRUE(coordinator->state()->popover);
        auto* view = popover(mode);
        ASSERT_TRUE(show("field-assist-popover-escape", view));
        popoverItem()->forceActiveFocus();
        if (auto* editor = one("instruction")) editor->forceActiveFocus();
        QTest::keyClick(sheet.view.get(), Qt::Key_Escape);
        // cancel closes an open popover (closePopover would too; a running fill shows the difference).
        EXPECT_FALSE(coordinator->state()->popover) << view->mode().toStdString();
    }
}

TEST_F(FieldAssistPopoverTest, PreviewNoMemoryAndNoticeFacesDrawTheirTextsAndButtons) {
    fillWith(textField(), {}, "Thanks so much for the quick reply!\nBest, Ada");
    struct Face {
        const char* picture;
        FieldAssistPopoverMode mode;
        std::vector<QString> buttons;
    };
    const std::vector<Face> faces{
        {"field-assist-popover-preview", FieldAssistPopoverMode::preview(), {"button:Copy", "button:Dismiss"}},
        {"field-assist-popover-no-memory", FieldAssistPopoverMode::noMemory(FieldNoMemoryReason::fieldUnclear()),
         {"button:Ask agent", "button:Add instruction", "button:Dismiss"}},
        {"field-assist-popover-notice",
         FieldAssistPopoverMode::notice(FieldAssistNotice::modelUnavailable(RecallDegradation{RecallDegradation::NoProvider{}})),
         {"button:Open Settings", "button:Dismiss"}},
    };
    for (const auto& face : faces) {
        SCOPED_TRACE(face.picture);
        auto* view = popover(face.mode);
        ASSERT_TRUE(show(face.picture, view, 300));
        for (const auto& b : face.buttons) EXPECT_TRUE(one(b)) << b.toStdString();
        EXPECT_EQ(static_cast<int>(named("button:").size()), static_cast<int>(face.buttons.size()));
        ASSERT_TRUE(sheet.save(face.picture));
    }
    auto* noMemory = popover(FieldAssistPopoverMode::noMemory(FieldNoMemoryReason::fieldUnclear()));
    EXPECT_EQ(noMemory->message().toStdString(), FieldAssistText::noMemory(FieldNoMemoryReason::fieldUnclear(), "Email"));
    EXPECT_EQ(noMemory->hint(), "Tell it what this field is for, or ask the agent.");
    // Open Settings closes, then opens the models pane.
    coordinator->send(In::openPopover(FieldAssistPopoverMode::options()));
    click(one("button:Open Settings"));
    EXPECT_FALSE(coordinator->state()->popover);
    EXPECT_EQ(opened, (std::vector{WindowRequest::mainWindow(NavigationDestination::settings(SettingsPane::models))}));
}

}  // namespace
}  // namespace daxel::ui
