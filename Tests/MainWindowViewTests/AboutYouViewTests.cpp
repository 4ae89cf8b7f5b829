// The About You page offscreen over the real engine, fact store and memory database with a
// scripted curator: empty (with and without a curator), learning, a failed run, facts in three
// categories, a row being edited, the clear dialog, and what Return does in the add field.

#include "DaxelUI/AboutYou/AboutYouPageAdapter.hpp"

#include "DaxelUITests/AboutYou/AboutYouBench.hpp"
#include "MainWindowViewTests/QuickPageProbe.hpp"

#include <QAccessible>
#include <QApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

QApplication& mainWindowViewTestApplication();

namespace daxel::test {
namespace {

using daxel::testing::AboutYouBench;
using ui::AboutYouPageAdapter;

struct PageBench {
    QApplication& app = mainWindowViewTestApplication();
    AboutYouBench bench;
    std::shared_ptr<ui::AboutYouEngine> engine;
    std::unique_ptr<AboutYouPageAdapter> adapter;
    QQmlEngine qml;
    std::unique_ptr<QQuickWindow> window;
    QQuickItem* page = nullptr;

    explicit PageBench(AboutYouBench::Options options = {}) : bench(options) {
        engine = std::shared_ptr<ui::AboutYouEngine>(bench.engine.release());
        engine->start();
        bench.main.drainUntilIdle();
        adapter = std::make_unique<AboutYouPageAdapter>(engine, bench.clock);
        adapter->setLocale("en_US");
        QQmlComponent component(&qml, QUrl("qrc:/DaxelUI/AboutYou/qml/AboutYouView.qml"));
        auto* made = qobject_cast<QQuickItem*>(component.createWithInitialProperties(
            {{"model", QVariant::fromValue(static_cast<QObject*>(adapter.get()))}}));
        EXPECT_NE(made, nullptr) << component.errorString().toStdString();
        if (!made) return;
        page = made;
        window = quickpage::windowAround(made, QSize(720, 640));
        settle();
    }
    ~PageBench() {
        window.reset();
        adapter.reset();
        bench.main.drainUntilIdle();
        engine.reset();
    }
    void settle() {
        if (engine->isStarted())
            daxel::testing::drainUntil(bench.main, [&] { return *engine->facts == bench.facts->facts(); });
        bench.main.drainUntilIdle();
        QCoreApplication::processEvents();
        bench.main.drainUntilIdle();
    }
    std::vector<QQuickItem*> items(const QString& name) { return quickpage::items(*window, name); }
    QQuickItem* item(const QString& name) { return quickpage::item(*window, name); }
    bool shown(const QString& name) { return quickpage::shown(*window, name); }
    QString text(const QString& name) {
        auto* i = item(name);
        return i ? i->property("text").toString() : QString();
    }
    void click(QQuickItem* target) {
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier,
                          target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
        settle();
    }
    void typeInAddField(const char* typed) {
        auto* field = page->property("addField").value<QQuickItem*>();
        ASSERT_NE(field, nullptr);
        field->forceActiveFocus();
        for (const char* c = typed; *c; ++c) QTest::keyClick(window.get(), *c);
        QTest::keyClick(window.get(), Qt::Key_Return);
        settle();
    }
    void save(const std::string& name) { quickpage::save(*window, name); }
    void addFact(AboutCategory category, const std::string& text, AboutFact::Origin origin,
                 std::optional<std::string> evidence = std::nullopt) {
        bench.facts->add(category, text, origin, {}, evidence);
        settle();
    }
};

TEST(AboutYouPage, emptyWithACuratorInvitesLearningAndWithoutOneOnlyAdding) {
    {
        PageBench page;
        ASSERT_NE(page.page, nullptr);
        EXPECT_TRUE(page.shown("emptyCard"));
        EXPECT_TRUE(page.text("emptyText").startsWith("Nothing yet. As Daxel learns from your screen"));
        EXPECT_FALSE(page.shown("clearEverything"));
        EXPECT_TRUE(page.item("updateNow")->property("enabled").toBool());
        EXPECT_EQ(page.text("learnedLine"), "Learns from what you do, a little at a time.");
        page.save("about-you-empty.png");

        // Before anything was learned, turning learning off says so.
        page.click(page.item("learnsSwitch"));
        ASSERT_TRUE(page.bench.settle([&] { return !page.engine->learns(); }));
        page.settle();
        EXPECT_EQ(page.text("learnedLine"), "Paused.");
    }
    PageBench page({.withCurator = false});
    ASSERT_NE(page.page, nullptr);
    EXPECT_EQ(page.text("emptyText"), "Nothing yet. Add anything you'd like the agent to know about you.");
    EXPECT_FALSE(page.item("updateNow")->property("enabled").toBool());
    page.save("about-you-empty-no-curator.png");
}

TEST(AboutYouPage, learningShowsTheSpinnerAndAFailedRunItsErrorInOrange) {
    PageBench page;
    ASSERT_NE(page.page, nullptr);
    page.bench.memories("m", 2);
    page.bench.curator->failing(true);
    page.engine->learn(true);  // in flight until the main actor hears back
    QCoreApplication::processEvents();
    EXPECT_TRUE(page.shown("learningSpinner"));
    EXPECT_FALSE(page.item("updateNow")->property("enabled").toBool());
    page.save("about-you-learning.png");
    page.settle();
    EXPECT_FALSE(page.shown("learningSpinner"));
    EXPECT_EQ(page.text("learningError"), "The model is unreachable.");
    EXPECT_TRUE(page.item("updateNow")->property("enabled").toBool());
    page.save("about-you-error.png");
}

TEST(AboutYouPage, factsShowInTheirCategoriesWithTheirMarksAndRowsEditInPlace) {
    PageBench page;
    ASSERT_NE(page.page, nullptr);
    page.addFact(AboutCategory::identity, "Lives in Porto.", AboutFact::Origin::user);
    page.addFact(AboutCategory::work, "Designs onboarding flows at Acme.", AboutFact::Origin::learned,
                 "The user said they design onboarding at Acme");
    page.addFact(AboutCategory::preferences, "Prefers morning meetings.", AboutFact::Origin::learned);
    EXPECT_FALSE(page.shown("emptyCard"));
    EXPECT_TRUE(page.shown("clearEverything"));
    ASSERT_EQ(page.items("categoryCard").size(), 3u);
    const auto cards = page.adapter->cards();
    QStringList titles;
    for (const auto& card : cards) titles << card.toMap()["title"].toString();
    EXPECT_EQ(titles, (QStringList{"You", "Work", "Preferences"}));
    const auto fact = [&](int card) { return cards[card].toMap()["facts"].toList()[0].toMap(); };
    EXPECT_EQ(fact(0)["mark"].toString(), "pencil");
    EXPECT_EQ(fact(0)["tip"].toString(), "You wrote or changed this");
    EXPECT_EQ(fact(1)["mark"].toString(), "sparkles");
    EXPECT_EQ(fact(1)["tip"].toString(), "Learned from: \u201CThe user said they design onboarding at Acme\u201D");
    EXPECT_EQ(fact(2)["mark"].toString(), "");
    QStringList targets;
    for (const auto& t : fact(1)["moveTargets"].toList()) targets << t.toMap()["title"].toString();
    EXPECT_EQ(targets, (QStringList{"You", "Projects", "People", "Preferences", "Habits", "Goals"}));
    page.save("about-you-facts.png");

    // Edit mode on the first row; an unchanged text only leaves it, a new one is saved.
    auto* row = page.items("factRow").at(0);
    QMetaObject::invokeMethod(row, "startEditing");
    page.settle();
    EXPECT_TRUE(row->property("editing").toBool());
    page.save("about-you-edit-row.png");
    QMetaObject::invokeMethod(row, "commit");
    page.settle();
    EXPECT_FALSE(row->property("editing").toBool());
    page.adapter->edit(fact(0)["id"].toString(), "  Lives in Lisbon. ");
    page.adapter->edit(fact(2)["id"].toString(), "   ");  // empty: nothing
    page.settle();
    EXPECT_EQ(page.engine->factsIn(AboutCategory::identity).at(0).text, "Lives in Lisbon.");
    EXPECT_EQ(page.engine->factsIn(AboutCategory::preferences).at(0).text, "Prefers morning meetings.");

    page.adapter->move(fact(2)["id"].toString(), "habits");
    page.settle();
    EXPECT_TRUE(page.engine->factsIn(AboutCategory::preferences).empty());
    EXPECT_EQ(page.engine->factsIn(AboutCategory::habits).size(), 1u);
}

// The add field is reached with Tab, as the section's other controls are.
TEST(AboutYouPage, tabReachesTheAddField) {
    PageBench page;
    ASSERT_NE(page.page, nullptr);
    auto* field = page.page->property("addField").value<QQuickItem*>();
    ASSERT_NE(field, nullptr);
    for (int press = 0; press < 30 && !field->hasActiveFocus(); ++press) QTest::keyClick(page.window.get(), Qt::Key_Tab);
    EXPECT_TRUE(field->hasActiveFocus());
}

// The kind picker beside the field is the next Tab stop, and Space or Return opens its menu as a
// click does.
TEST(AboutYouPage, tabGoesOnFromTheAddFieldToTheKindPickerWhichSpaceAndReturnOpen) {
    PageBench page;
    ASSERT_NE(page.page, nullptr);
    auto* field = page.page->property("addField").value<QQuickItem*>();
    auto* picker = page.item("categoryPicker");
    ASSERT_NE(field, nullptr);
    ASSERT_NE(picker, nullptr);
    field->forceActiveFocus();
    QTest::keyClick(page.window.get(), Qt::Key_Tab);
    ASSERT_TRUE(picker->hasActiveFocus());
    EXPECT_TRUE(page.shown("pickerFocusRing"));
    QObject* menu = nullptr;
    for (QObject* child : picker->findChildren<QObject*>("categoryMenu")) menu = child;
    ASSERT_NE(menu, nullptr);
    for (const auto key : {Qt::Key_Space, Qt::Key_Return}) {
        picker->forceActiveFocus();
        QTest::keyClick(page.window.get(), key);
        page.settle();
        EXPECT_TRUE(menu->property("opened").toBool() || menu->property("visible").toBool()) << key;
        QMetaObject::invokeMethod(menu, "close");
        page.settle();
    }
}

TEST(AboutYouPage, theKindMenuIsReachedByTabAndWalkedAndChosenFromByTheKeys) {
    PageBench page;
    ASSERT_NE(page.page, nullptr);
    auto* picker = page.item("categoryPicker");
    ASSERT_NE(picker, nullptr);
    for (int press = 0; press < 30 && !picker->hasActiveFocus(); ++press) QTest::keyClick(page.window.get(), Qt::Key_Tab);
    ASSERT_TRUE(picker->hasActiveFocus());
    const auto press = [&](Qt::Key key) {
        QTest::keyClick(page.window.get(), key);
        page.settle();
    };
    const auto keysOn = [&]() -> QString {
        auto* menu = picker->findChild<QObject*>("categoryMenu");
        auto* column = menu ? menu->property("contentItem").value<QQuickItem*>() : nullptr;
        auto* on = column ? column->property("keysOn").value<QQuickItem*>() : nullptr;
        if (!on) return {};
        auto* iface = QAccessible::queryAccessibleInterface(on);
        EXPECT_TRUE(iface && iface->state().focused) << "a screen reader follows the keys";
        return on->property("title").toString();
    };
    // From the chosen kind down one, chosen by Return; opened again on it, End and Space.
    press(Qt::Key_Space);
    EXPECT_EQ(keysOn(), "You");
    press(Qt::Key_Down);
    EXPECT_EQ(keysOn(), "Work");
    page.save("about-you-kind-menu-by-keys.png");
    press(Qt::Key_Return);
    EXPECT_EQ(page.page->property("draftCategory").toString(), "work");
    EXPECT_EQ(keysOn(), "") << "the menu closed";
    picker->forceActiveFocus();
    press(Qt::Key_Return);
    EXPECT_EQ(keysOn(), "Work");
    press(Qt::Key_End);
    press(Qt::Key_Space);
    EXPECT_EQ(page.page->property("draftCategory").toString(), "goals");
}

/// The About You page with two facts and the keys on the first one's "…", reached by Tab from the
/// kind picker as a keyboard user reaches it; null when it is not.
QQuickItem* tabToTheFirstFactsMenu(PageBench& page) {
    page.addFact(AboutCategory::identity, "Lives in Porto.", AboutFact::Origin::user);
    page.addFact(AboutCategory::work, "Designs onboarding flows at Acme.", AboutFact::Origin::learned);
    auto* picker = page.item("categoryPicker");
    if (!picker) return nullptr;
    picker->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(page.window.get(), Qt::Key_Tab);
    page.settle();
    const auto buttons = page.items("factMenuButton");
    return buttons.size() == 2 && buttons[0]->hasActiveFocus() ? buttons[0] : nullptr;
}

/// The entry of the fact's menu the keys are on, by its title; "" while the menu is closed.
QString factMenuKeysOn(QQuickItem* button) {
    auto* menu = button->findChild<QObject*>("factMenu");
    if (!menu || !menu->property("visible").toBool()) return {};
    auto* column = menu->property("contentItem").value<QQuickItem*>();
    auto* on = column ? column->property("keysOn").value<QQuickItem*>() : nullptr;
    if (!on) return "(none)";
    auto* iface = QAccessible::queryAccessibleInterface(on);
    EXPECT_TRUE(iface && iface->state().focused) << "a screen reader follows the keys";
    return on->property("title").toString().trimmed();
}

// A fact's "…" is a Tab stop after the kind picker, hidden until the pointer or the keys are on
// it and then shown with its ring; Space, Return or Enter opens its menu on "Edit", the keys walk
// its entries past the "Move to" heading, and what they choose is done; Escape closes it with
// the keys back on the "…". Tab goes on to the next fact's.
TEST(AboutYouPage, aFactsMenuIsReachedByTabAndWalkedAndChosenFromByTheKeys) {
    const struct Walk {
        const char* name;
        std::vector<Qt::Key> keys;  ///< after the one that opens the menu
        const char* onTitle;        ///< where the keys are before the last of them
        std::function<bool(PageBench&)> done;
    } walks[] = {
        {"Escape closes it, nothing changes", {Qt::Key_Escape}, "Edit",
         [](PageBench& p) { return p.engine->factsIn(AboutCategory::identity).size() == 1; }},
        {"Down passes the heading to the first other kind, Return moves it there", {Qt::Key_Down, Qt::Key_Return}, "Work",
         [](PageBench& p) { return p.engine->factsIn(AboutCategory::identity).empty() && p.engine->factsIn(AboutCategory::work).size() == 2; }},
        {"End and Space delete it", {Qt::Key_End, Qt::Key_Space}, "Delete",
         [](PageBench& p) { return p.engine->factsIn(AboutCategory::identity).empty() && p.engine->facts->size() == 1; }},
        {"Return on Edit edits it in place", {Qt::Key_Return}, "Edit",
         [](PageBench& p) {
             auto* row = p.items("factRow").at(0);
             auto* field = p.item("editField");
             return row->property("editing").toBool() && field && field->hasActiveFocus();
         }},
    };
    for (const Qt::Key opening : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter})
        for (const auto& walk : walks) {
            SCOPED_TRACE(std::string(walk.name) + ", opened by key " + std::to_string(opening));
            PageBench page;
            ASSERT_NE(page.page, nullptr);
            auto* button = tabToTheFirstFactsMenu(page);
            ASSERT_NE(button, nullptr) << "Tab from the kind picker goes to the first fact's menu";
            EXPECT_EQ(button->opacity(), 1.0) << "shown while the keys are on it";
            EXPECT_TRUE(page.shown("factMenuFocusRing"));
            EXPECT_EQ(page.items("factMenuButton")[1]->opacity(), 0.0) << "the other fact's stays hidden";
            EXPECT_GE(std::min(button->width(), button->height()), 24.0);
            EXPECT_EQ(quickpage::accessibleName(button), "More");
            if (opening == Qt::Key_Space && walk.keys.size() == 1 && walk.keys[0] == Qt::Key_Escape)
                page.save("about-you-fact-menu-button-by-tab.png");
            QTest::keyClick(page.window.get(), opening);
            page.settle();
            for (std::size_t i = 0; i < walk.keys.size(); ++i) {
                if (i + 1 == walk.keys.size()) {
                    EXPECT_EQ(factMenuKeysOn(button), walk.onTitle);
                    if (opening == Qt::Key_Space && i == 1) page.save("about-you-fact-menu-by-keys.png");
                }
                QTest::keyClick(page.window.get(), walk.keys[i]);
                page.settle();
            }
            EXPECT_TRUE(walk.done(page));
            if (walk.keys == std::vector<Qt::Key>{Qt::Key_Escape}) {
                EXPECT_EQ(factMenuKeysOn(button), "") << "closed";
                EXPECT_TRUE(button->hasActiveFocus()) << "the keys are back on the …";
                QTest::keyClick(page.window.get(), Qt::Key_Tab);
                page.settle();
                EXPECT_TRUE(page.items("factMenuButton")[1]->hasActiveFocus()) << "Tab goes on to the next fact's";
                EXPECT_EQ(button->opacity(), 0.0) << "hidden again once the keys left it";
            }
        }
}

// A fact's menu opens below its "…", and above it where the window ends too soon below.
TEST(AboutYouPage, aFactsMenuOpensWhereTheWindowHasRoomForIt) {
    PageBench page;
    ASSERT_NE(page.page, nullptr);
    for (const auto category : {AboutCategory::identity, AboutCategory::work, AboutCategory::projects, AboutCategory::people,
                                AboutCategory::preferences, AboutCategory::habits, AboutCategory::goals})
        for (const char* text : {"The first thing.", "The second thing."})
            page.addFact(category, std::string(text) + " " + std::to_string(int(category)), AboutFact::Origin::user);
    const auto open = [&](QQuickItem* button) {
        button->forceActiveFocus(Qt::TabFocusReason);
        page.settle();
        QTest::keyClick(page.window.get(), Qt::Key_Space);
        page.settle();
        auto* menu = button->findChild<QObject*>("factMenu");
        auto* content = menu ? menu->property("contentItem").value<QQuickItem*>() : nullptr;
        return content ? quickpage::sceneRect(content->parentItem()) : QRectF();
    };
    // The page scrolled to its end puts the last fact at the window's foot.
    auto* scroll = page.page->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(scroll, nullptr);
    const auto buttons = page.items("factMenuButton");
    ASSERT_EQ(buttons.size(), 14u);
    const QRectF window(0, 0, page.window->width(), page.window->height());
    {
        const QRectF menu = open(buttons.front()), button = quickpage::sceneRect(buttons.front());
        EXPECT_TRUE(window.contains(menu)) << quickpage::place(menu);
        EXPECT_GE(menu.top(), button.bottom()) << quickpage::place(menu) << " below " << quickpage::place(button);
        QTest::keyClick(page.window.get(), Qt::Key_Escape);
        page.settle();
    }
    scroll->setProperty("contentY", scroll->property("contentHeight").toDouble() - scroll->height());
    page.settle();
    const QRectF button = quickpage::sceneRect(buttons.back());
    ASSERT_GT(button.bottom(), window.height() - 150) << quickpage::place(button);
    const QRectF menu = open(buttons.back());
    EXPECT_TRUE(window.contains(menu)) << quickpage::place(menu);
    EXPECT_LE(menu.bottom(), button.top()) << quickpage::place(menu) << " above " << quickpage::place(button);
    page.save("about-you-fact-menu-above.png");
}

TEST(AboutYouPage, returnAddsTheTrimmedFactKeepingTheCategoryAndBlankTextStays) {
    PageBench page;
    ASSERT_NE(page.page, nullptr);
    page.page->setProperty("draftCategory", "goals");
    page.typeInAddField("   ");
    auto* field = page.page->property("addField").value<QQuickItem*>();
    EXPECT_EQ(field->property("text").toString(), "   ");
    EXPECT_TRUE(page.engine->facts->empty());
    field->setProperty("text", "");
    page.typeInAddField(" Run a marathon ");
    ASSERT_EQ(page.engine->facts->size(), 1u);
    const AboutFact added = page.engine->facts->front();
    EXPECT_EQ(added.text, "Run a marathon");
    EXPECT_EQ(added.category, AboutCategory::goals);
    EXPECT_TRUE(added.isUserEdited);
    EXPECT_EQ(field->property("text").toString(), "");
    EXPECT_TRUE(field->hasActiveFocus());
    EXPECT_EQ(page.page->property("draftCategory").toString(), "goals");
}

TEST(AboutYouPage, clearingAsksFirstAndThenEmptiesThePage) {
    PageBench page;
    ASSERT_NE(page.page, nullptr);
    page.addFact(AboutCategory::people, "Anna is my sister.", AboutFact::Origin::user);
    page.click(page.item("clearEverything"));
    auto* dialog = page.page->property("clearDialog").value<QObject*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->property("visible").toBool());
    QTest::qWait(250);
    page.save("about-you-clear-dialog.png");
    // Cancel changes nothing.
    QMetaObject::invokeMethod(dialog, "close");
    page.settle();
    EXPECT_EQ(page.engine->facts->size(), 1u);
    page.adapter->clearAll();
    page.settle();
    EXPECT_TRUE(page.engine->facts->empty());
    EXPECT_TRUE(page.shown("emptyCard"));
}

// "Clear everything…" is the Tab stop after the last fact's "…", a 24-high target with its ring;
// Return asks with the keys on Cancel, Escape closes the question with the keys back on the link,
// and Tab then Space on "Clear everything" empties the page with the keys in the add field.
TEST(AboutYouPage, clearingIsReachedAndAnsweredByTheKeys) {
    PageBench page;
    ASSERT_NE(page.page, nullptr);
    auto* menu = tabToTheFirstFactsMenu(page);
    ASSERT_NE(menu, nullptr);
    const auto press = [&](Qt::Key key) {
        QTest::keyClick(page.window.get(), key);
        page.settle();
    };
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    auto* link = page.item("clearEverything");
    ASSERT_NE(link, nullptr);
    ASSERT_TRUE(link->hasActiveFocus());
    EXPECT_TRUE(page.shown("clearFocusRing"));
    EXPECT_GE(link->height(), 24.0);
    page.save("about-you-clear-everything-by-tab.png");
    auto* dialog = page.page->property("clearDialog").value<QObject*>();
    ASSERT_NE(dialog, nullptr);
    press(Qt::Key_Return);
    ASSERT_TRUE(dialog->property("visible").toBool());
    EXPECT_TRUE(page.item("cancelClear")->hasActiveFocus()) << "the keys are on the safe choice";
    press(Qt::Key_Escape);
    EXPECT_FALSE(dialog->property("visible").toBool());
    EXPECT_TRUE(link->hasActiveFocus());
    EXPECT_EQ(page.engine->facts->size(), 2u);
    press(Qt::Key_Space);
    ASSERT_TRUE(dialog->property("visible").toBool());
    press(Qt::Key_Tab);
    ASSERT_TRUE(page.item("confirmClear")->hasActiveFocus());
    press(Qt::Key_Space);
    EXPECT_FALSE(dialog->property("visible").toBool());
    EXPECT_TRUE(page.engine->facts->empty());
    EXPECT_TRUE(page.page->property("addField").value<QQuickItem*>()->hasActiveFocus());
}

}  // namespace
}  // namespace daxel::test
