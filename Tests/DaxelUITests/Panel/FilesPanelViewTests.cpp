// The files tab drawn by Qt Quick over a real dropped-files engine and drop vault: the shelf
// (empty, with kept items, with a search that matches none), a browsed folder, and previews of
// an image, a PDF, a long text and a file without preview. Each screen is saved as a PNG.
#include "DaxelUITests/Support/VisibleTexts.hpp"
#include "DaxelUI/AppKit/PlatformWordingAdapter.hpp"
#include "DaxelUI/Views/Daxel/FilesPanelAdapter.hpp"
#include "DaxelUI/Views/Shared/AccessibilityPreferences.hpp"
#include "DaxelUI/Views/Shared/PanelThemeAdapter.hpp"

#include "DaxelUITests/Panel/DropBench.hpp"
#include "DaxelUITests/Panel/DropFixtures.hpp"
#include "DaxelUITests/QtTestApplication.hpp"

#include <QAccessible>
#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace daxel;
using namespace daxel::ui;
using namespace daxel::test;
using daxel::testing::writeFile;

namespace {

/// The files tab, 360 × 440, over the bench's engine.
struct FilesSheet {
    DropBench bench;
    std::shared_ptr<DropEngine> engine;
    std::unique_ptr<FilesPanelAdapter> files;
    std::shared_ptr<AccessibilityPreferences> preferences = std::make_shared<AccessibilityPreferences>();
    std::unique_ptr<QQuickView> view = std::make_unique<QQuickView>();

    FilesSheet() {
        engine = std::shared_ptr<DropEngine>(bench.engine.get(), [](DropEngine*) {});
        files = std::make_unique<FilesPanelAdapter>(engine, bench.clock);
    }
    ~FilesSheet() {
        // The scene goes first and one more frame is drawn, so the renderer frees the icons'
        // textures; animations the panel started are finished off with the events still queued
        // for them before the application goes.
        view->setSource(QUrl());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        (void)view->grabWindow();
        view.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        files.reset();
    }
    bool load() {
        const auto dir = std::filesystem::path(DAXEL_TEST_OUTPUT_DIR);
        std::filesystem::create_directories(dir);
        const auto source = dir / "files-panel.qml";
        std::ofstream(source) << "import QtQuick\nimport \"qrc:/DaxelUI/Panel/qml\"\n"
                                 "Rectangle { width: 360; height: 440; color: \"black\"\n"
                                 "FilesPanel { objectName: \"panel\"; anchors.fill: parent; files: filesModel } }\n";
        PanelTheme::install(*view->engine(), preferences);
        FilesPanelAdapter::install(*view->engine());
        PlatformWordingAdapter::install(*view->rootContext());
        view->rootContext()->setContextProperty("filesModel", files.get());
        view->setSource(QUrl::fromLocalFile(QString::fromStdString(source.string())));
        if (view->status() != QQuickView::Ready) return false;
        view->show();
        return QTest::qWaitForWindowExposed(view.get());
    }
    QQuickItem* named(const char* name) const { return view->rootObject()->findChild<QQuickItem*>(name); }
    /// The shelf's row of the kept item, or the folder's row of the entry, with that name.
    QQuickItem* row(const QString& name) const { return rowUnder(view->rootObject(), name); }
    /// Delegates hang in the visual tree only, so the search walks child items.
    static QQuickItem* rowUnder(QQuickItem* item, const QString& name) {
        const QVariant data = item->property("item").isValid() ? item->property("item") : item->property("entry");
        if (data.isValid() && data.toMap().value("name").toString() == name && item->isVisible()) return item;
        for (auto* child : item->childItems())
            if (auto* found = rowUnder(child, name)) return found;
        return nullptr;
    }
    bool waitFor(const std::function<bool()>& done) {
        return QTest::qWaitFor([&] {
            bench.main.drainUntilIdle();
            return done();
        }, 20'000);
    }
    /// Clicks the item's centre once the window has laid out what the last step changed.
    void click(QQuickItem* item) {
        ASSERT_TRUE(item);
        ASSERT_TRUE(QQuickTest::qWaitForPolish(view.get()));
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, centre.toPoint());
        bench.main.drainUntilIdle();
    }
    /// Moves the pointer over the item's left part, from outside it.
    void hover(QQuickItem* item) {
        QTest::mouseMove(view.get(), QPoint(view->width() - 2, view->height() - 2));
        QTest::mouseMove(view.get(), item->mapToScene(QPointF(20, item->height() / 2)).toPoint());
    }
    /// The pointer leaves the panel; the tooltip it opened has closed.
    void leave() {
        QTest::mouseMove(view.get(), QPoint(view->width() - 2, view->height() - 2));
        auto* button = named("openFolder");
        QQmlExpression tip(qmlContext(button), button, "ToolTip.toolTip.visible");
        EXPECT_TRUE(QTest::qWaitFor([&] { return !tip.evaluate().toBool(); }));
    }
    bool save(const std::string& name) const {
        daxel::test::expectReadableTexts(*view, name);
        const QImage picture = view->grabWindow();
        return !picture.isNull() &&
               picture.save(QString::fromStdString((std::filesystem::path(DAXEL_TEST_OUTPUT_DIR) / (name + ".png")).string()), "PNG");
    }
    QString text(const char* name) const { return named(name)->property("text").toString(); }
};

}  // namespace

TEST(FilesPanelView, theShelfListsSearchesAndRemovesKeptItems) {
    daxel::test::QtTestApplication app;
    FilesSheet sheet;
    ASSERT_TRUE(sheet.load());
    EXPECT_EQ(sheet.files->screen(), "shelf");
    EXPECT_TRUE(sheet.named("emptyState")->isVisible());
    EXPECT_EQ(sheet.text("emptyText"), "Drop files or folders on the daxel to keep them here.");
    EXPECT_TRUE(sheet.save("files-shelf-empty"));

    writeFile(sheet.bench.source("notes.txt"), noteText);
    writeFile(sheet.bench.source("project/README.md"), noteText);
    writeFile(sheet.bench.source("project/src/main.c"), "int main(void) { return 0; }\n");
    sheet.bench.engine->drop({fileURL(sheet.bench.source("notes.txt")), fileURL(sheet.bench.source("project"))});
    ASSERT_TRUE(sheet.waitFor([&] {
        const auto& items = *sheet.bench.engine->items;
        return items.size() == 2 && items[0].learnedFileCount > 0 && items[1].learnedFileCount > 0 && sheet.row("notes.txt");
    }));
    EXPECT_FALSE(sheet.named("emptyState")->isVisible());
    auto* notes = sheet.row("notes.txt");
    auto* project = sheet.row("project");
    ASSERT_TRUE(notes && project);
    const QString projectDetail = project->findChild<QQuickItem*>("detail")->property("text").toString();
    EXPECT_TRUE(projectDetail.startsWith(QString::fromUtf8("2 files · "))) << projectDetail.toStdString();
    EXPECT_TRUE(projectDetail.endsWith(QString::fromUtf8(" · in memory"))) << projectDetail.toStdString();
    EXPECT_EQ(notes->findChild<QObject*>("drag")->property("uri").toString(),
              QUrl::fromLocalFile(QString::fromStdString(sheet.bench.item("notes.txt")->storedPath)).toString())
        << "the kept copy is dragged";

    // The hover buttons show only on the row under the pointer.
    sheet.hover(notes);
    ASSERT_TRUE(QTest::qWaitFor([&] { return notes->findChild<QQuickItem*>("hoverActions")->isVisible(); }));
    EXPECT_FALSE(project->findChild<QQuickItem*>("hoverActions")->isVisible());
    EXPECT_TRUE(sheet.save("files-shelf"));

    // A search in capitals finds part of a name; one that matches nothing says so.
    auto* search = sheet.named("search");
    search->forceActiveFocus();
    const auto type = [&](const char* keys) {
        for (const char* k = keys; *k; ++k) QTest::keyClick(sheet.view.get(), *k);
    };
    type("PROJ");
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.row("project") && !sheet.row("notes.txt"); }));
    type("zz");
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.named("emptyState")->isVisible(); }));
    EXPECT_EQ(sheet.text("emptyText"), "No files match.");
    EXPECT_TRUE(sheet.save("files-shelf-nomatch"));
    sheet.files->setQuery("  ");
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.row("project") && sheet.row("notes.txt"); }));

    // "Remove copy" from the hover button removes at once, without asking.
    notes = sheet.row("notes.txt");
    sheet.hover(notes);
    ASSERT_TRUE(QTest::qWaitFor([&] { return notes->findChild<QQuickItem*>("hoverActions")->isVisible(); }));
    sheet.click(notes->findChild<QQuickItem*>("remove"));
    const bool removed = sheet.waitFor([&] { return sheet.bench.engine->items->size() == 1 && !sheet.row("notes.txt"); });
    ASSERT_TRUE(removed) << sheet.bench.engine->items->size() << " " << sheet.bench.vault->list().size() << " "
                         << (sheet.row("notes.txt") != nullptr);
    EXPECT_TRUE(sheet.row("project"));
    sheet.leave();
}

TEST(FilesPanelView, aRowClickBrowsesAndPreviewsAndBackStepsBack) {
    daxel::test::QtTestApplication app;
    FilesSheet sheet;
    ASSERT_TRUE(sheet.load());
    writeFile(sheet.bench.source("project/README.md"), noteText);
    writeFile(sheet.bench.source("project/docs/guide.txt"), noteText);
    writeFile(sheet.bench.source("project/long.txt"), std::string(400'000, 'x') + "\nthe rest");
    QImage picture(320, 200, QImage::Format_RGB32);
    picture.fill(QColor(40, 120, 200));
    std::filesystem::create_directories(sheet.bench.source(""));
    ASSERT_TRUE(picture.save(QString::fromStdString(sheet.bench.source("Beach.PNG").string()), "PNG"));
    daxel::test::writePDF(sheet.bench.source("report.pdf"), 2);
    writeFile(sheet.bench.source("archive.zip"), "PK not a preview");
    sheet.bench.engine->drop({fileURL(sheet.bench.source("project")), fileURL(sheet.bench.source("Beach.PNG")),
                              fileURL(sheet.bench.source("report.pdf")), fileURL(sheet.bench.source("archive.zip"))});
    const bool arrived = sheet.waitFor([&] { return sheet.bench.engine->items->size() == 4 && sheet.row("project"); });
    ASSERT_TRUE(arrived) << sheet.bench.engine->items->size() << " " << sheet.files->rows().size() << " "
                         << sheet.named("rows")->property("count").toInt() << " " << sheet.bench.sentences.size();

    // A kept folder opens as a listing: folders first with a chevron, files with their size.
    sheet.click(sheet.row("project"));
    ASSERT_EQ(sheet.files->screen(), "folder");
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.row("docs") && sheet.row("README.md"); }));
    EXPECT_EQ(sheet.files->backTitle(), "project");
    auto* docs = sheet.row("docs");
    auto* readme = sheet.row("README.md");
    EXPECT_TRUE(docs->findChild<QQuickItem*>("chevron")->isVisible());
    EXPECT_FALSE(docs->findChild<QQuickItem*>("size")->isVisible());
    EXPECT_FALSE(readme->findChild<QQuickItem*>("chevron")->isVisible());
    EXPECT_EQ(readme->findChild<QQuickItem*>("size")->property("text").toString(), QString::fromUtf8("60 bytes"));
    EXPECT_LT(docs->y(), readme->y());
    const auto menuCount = [](QQuickItem* row) {
        return row->findChild<QObject*>("entryMenu")->property("count").toInt();
    };
    EXPECT_EQ(menuCount(docs), 2) << "no \"Open in its app\" for a folder";
    EXPECT_EQ(menuCount(readme), 3);
    EXPECT_TRUE(sheet.save("files-folder"));

    // Down into a sub-folder, a file there previews under the breadcrumb; Back steps out again.
    sheet.click(docs);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.row("guide.txt"); }));
    EXPECT_EQ(sheet.files->backTitle(), "project/docs");
    sheet.click(sheet.row("guide.txt"));
    ASSERT_EQ(sheet.files->screen(), "preview");
    EXPECT_EQ(sheet.files->backTitle(), "project/docs/guide.txt");
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.files->previewKind() == "text"; }));
    sheet.click(sheet.named("back"));
    EXPECT_EQ(sheet.files->screen(), "folder");
    EXPECT_EQ(sheet.files->backTitle(), "project/docs");

    // The long text shows its first part and the note.
    sheet.click(sheet.view->rootObject()->findChildren<QQuickItem*>("back").at(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.row("long.txt"); }));
    sheet.click(sheet.row("long.txt"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.files->previewKind() == "text"; }));
    EXPECT_EQ(sheet.files->backTitle(), "project/long.txt");
    EXPECT_EQ(sheet.files->previewText().size(), 400'000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.named("truncatedNote")->isVisible(); }));
    EXPECT_EQ(sheet.text("truncatedNote"), "Showing the first part. Open the file for the rest.");
    EXPECT_TRUE(sheet.save("files-preview-text"));
    while (sheet.files->screen() != "shelf") sheet.files->goBack();

    // Until its load has come back to main, a preview shows the progress indicator.
    sheet.bench.engine->enter(sheet.bench.item("Beach.PNG")->storedPath);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the last preview's items
    EXPECT_EQ(sheet.files->previewKind(), "loading");
    EXPECT_TRUE(sheet.named("loading")->isVisible());
    EXPECT_FALSE(sheet.named("image")->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.files->previewKind() == "image"; }));
    EXPECT_FALSE(sheet.named("loading")->isVisible());
    sheet.files->goBack();

    // Kept files from the shelf preview under their own name.
    struct Case {
        const char* name;
        const char* kind;
        const char* png;
    };
    const Case cases[] = {{"Beach.PNG", "image", "files-preview-image"},
                          {"report.pdf", "pdf", "files-preview-pdf"},
                          {"archive.zip", "unsupported", "files-preview-unsupported"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.row(c.name); }));
        sheet.click(sheet.row(c.name));
        ASSERT_EQ(sheet.files->screen(), "preview");
        EXPECT_EQ(sheet.files->backTitle(), c.name);
        ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.files->previewKind() == c.kind; }));
        // Looked up again on every try: the last preview's items may still be on their way out.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            auto* shown = sheet.named(c.kind);
            return shown && shown->isVisible();
        }));
        EXPECT_EQ(sheet.named("name")->property("text").toString(), c.name);
        EXPECT_TRUE(sheet.save(c.png));
        sheet.click(sheet.named("back"));
        EXPECT_EQ(sheet.files->screen(), "shelf");
    }
    EXPECT_EQ(sheet.files->pageCount(), 0) << "the preview went with Back";

    // The header's actions reach the workspace with the previewed file.
    sheet.click(sheet.row("archive.zip"));
    const auto kept = sheet.bench.item("archive.zip")->storedPath;
    sheet.click(sheet.named("open"));
    sheet.click(sheet.named("reveal"));
    EXPECT_EQ(sheet.bench.workspace->calls, (std::vector<std::string>{"open " + kept, "reveal " + kept}));
    sheet.leave();
}

TEST(FilesPanelView, aFolderNothingOpensIsShownWithItsPathToCopyAndTheButtonsTipStaysInThePanel) {
    daxel::test::QtTestApplication app;
    FilesSheet sheet;
    std::vector<std::string> copied;
    sheet.bench.engine->copyText = [&](const std::string& text) { copied.push_back(text); };
    ASSERT_TRUE(sheet.load());
    auto* search = sheet.named("search");
    ASSERT_TRUE(search);
    EXPECT_EQ(QQmlExpression(qmlContext(search), search, "Accessible.name").evaluate().toString(), "Search your files");

    // The button's tip, whole, inside the panel's width.
    auto* button = sheet.named("openFolder");
    ASSERT_TRUE(button);
    auto* tip = button->findChild<QObject*>("openFolderTip");
    ASSERT_TRUE(tip);
    sheet.hover(button);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tip->property("opened").toBool(); }, 5000));
    auto* tipText = tip->property("contentItem").value<QQuickItem*>();
    ASSERT_TRUE(tipText);
    EXPECT_EQ(tipText->property("text").toString(), "Show the corvan-daxel folder in file manager");
    EXPECT_FALSE(tipText->property("truncated").toBool());
    const QRectF shown = tipText->mapRectToScene(QRectF(0, 0, tipText->width(), tipText->height()));
    EXPECT_GE(shown.left(), 0);
    EXPECT_LE(shown.right(), sheet.view->width());
    EXPECT_TRUE(sheet.save("files-open-folder-tip"));
    sheet.leave();

    // Nothing opens it: where it is, with its path to copy, until dismissed.
    EXPECT_FALSE(sheet.named("folderNotice")->isVisible());
    sheet.bench.workspace->answer = false;
    sheet.click(button);
    ASSERT_TRUE(sheet.waitFor([&] { return sheet.named("folderNotice")->isVisible(); }));
    const std::string folder = sheet.bench.vault->folderURL().string();
    EXPECT_EQ(sheet.text("folderNoticePath").toStdString(), folder);
    EXPECT_EQ(sheet.text("folderNoticeText"), "No application opened the folder. It is here:");
    EXPECT_TRUE(sheet.save("files-folder-not-opened"));
    sheet.click(sheet.named("copyFolderPath"));
    EXPECT_EQ(copied, std::vector<std::string>{folder});
    sheet.click(sheet.named("dismissFolderNotice"));
    EXPECT_FALSE(sheet.named("folderNotice")->isVisible());
    // A folder that opens leaves no notice.
    sheet.bench.workspace->answer = true;
    sheet.click(button);
    EXPECT_FALSE(sheet.named("folderNotice")->isVisible());
}

// The files tab read as a screen reader reads it (a process of its own: Qt Quick's accessibility
// serves only the first application of a process): every text it shows is on the bus where it is
// drawn, with a role, on the empty shelf (the drop hint), with the folder's notice, in an empty
// folder and with the notice of a file nothing showed; the button's tip never covers the notice,
// and Copy says that it copied.
TEST(FilesPanelScreenReader, everyTextOfTheFilesTabAndItsNoticesIsOnTheBus) {
    daxel::test::QtTestApplication app;
    QAccessible::setActive(true);
    struct Off {
        ~Off() { QAccessible::setActive(false); }
    } off;
    FilesSheet sheet;
    std::vector<std::string> copied;
    sheet.bench.engine->copyText = [&](const std::string& text) { copied.push_back(text); };
    ASSERT_TRUE(sheet.load());
    const auto unheard = [&](const char* where) {
        EXPECT_EQ(daxel::test::textsOffTheBus(*sheet.view), std::vector<std::string>{}) << where;
    };
    const auto name = [](QQuickItem* item) {
        auto* iface = QAccessible::queryAccessibleInterface(item);
        return iface ? iface->text(QAccessible::Name) : QString();
    };
    const auto role = [](QQuickItem* item) {
        auto* iface = QAccessible::queryAccessibleInterface(item);
        return iface ? iface->role() : QAccessible::NoRole;
    };

    // The empty shelf's drop hint.
    ASSERT_TRUE(sheet.named("emptyText")->isVisible());
    EXPECT_EQ(name(sheet.named("emptyText")), "Drop files or folders on the daxel to keep them here.");
    EXPECT_EQ(role(sheet.named("emptyText")), QAccessible::StaticText);
    unheard("the empty shelf");

    // The folder nothing opened: the notice's sentence and path, each on the bus.
    sheet.bench.workspace->answer = false;
    auto* button = sheet.named("openFolder");
    sheet.click(button);
    ASSERT_TRUE(sheet.waitFor([&] { return sheet.named("folderNotice")->isVisible(); }));
    auto* notice = sheet.named("folderNotice");
    EXPECT_EQ(role(notice), QAccessible::AlertMessage);
    EXPECT_EQ(name(sheet.named("folderNoticeText")), "No application opened the folder. It is here:");
    EXPECT_EQ(name(sheet.named("folderNoticePath")).toStdString(), sheet.bench.vault->folderURL().string());
    unheard("the folder's notice");

    // The button's tip, with the pointer on the button, stands clear of the notice.
    auto* tip = button->findChild<QObject*>("openFolderTip");
    sheet.hover(button);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tip->property("opened").toBool(); }, 5000));
    auto* tipText = tip->property("contentItem").value<QQuickItem*>();
    const QRectF tipRect = tipText->mapRectToScene(QRectF(0, 0, tipText->width(), tipText->height()));
    const QRectF noticeRect = notice->mapRectToScene(QRectF(0, 0, notice->width(), notice->height()));
    EXPECT_FALSE(tipRect.intersects(noticeRect)) << tipRect.top() << " within " << noticeRect.bottom();
    EXPECT_TRUE(sheet.save("files-folder-notice-with-tip"));
    sheet.leave();

    // Copy copies and says so, to the eye and to the ear.
    auto* copy = sheet.named("copyFolderPath");
    sheet.click(copy);
    EXPECT_EQ(copied, std::vector<std::string>{sheet.bench.vault->folderURL().string()});
    EXPECT_EQ(name(copy), "Copied.");
    EXPECT_TRUE(sheet.save("files-folder-notice-copied"));
    sheet.click(sheet.named("dismissFolderNotice"));
    EXPECT_FALSE(notice->isVisible());

    // An empty folder says so on the bus too.
    std::filesystem::create_directories(sheet.bench.source("empty"));
    sheet.bench.engine->enter(sheet.bench.source("empty"));
    ASSERT_TRUE(sheet.waitFor([&] { return sheet.named("emptyFolder")->isVisible(); }));
    EXPECT_EQ(role(sheet.named("emptyFolder")), QAccessible::StaticText);
    EXPECT_EQ(name(sheet.named("emptyFolder")), "This folder is empty.");
    unheard("an empty folder");

    // Shown in the file manager where none is: the notice with the path, over the folder's screen.
    sheet.files->reveal(QString::fromStdString(sheet.bench.source("empty").string()));
    ASSERT_TRUE(sheet.waitFor([&] { return sheet.named("revealNotice")->isVisible(); }));
    EXPECT_EQ(name(sheet.named("revealNoticePath")).toStdString(), sheet.bench.source("empty").string());
    unheard("the notice of a file nothing showed");
    EXPECT_TRUE(sheet.save("files-reveal-notice"));
    copied.clear();
    sheet.click(sheet.named("revealNoticeCopy"));
    EXPECT_EQ(copied, std::vector<std::string>{sheet.bench.source("empty").string()});

    // The walk hears what a screen reader hears: a text drawn with no role of its own is not.
    QQmlComponent plain(sheet.view->engine());
    plain.setData("import QtQuick\nText { text: \"Words with no role\" }", QUrl());
    auto* added = qobject_cast<QQuickItem*>(plain.create(qmlContext(sheet.view->rootObject())));
    ASSERT_TRUE(added) << plain.errorString().toStdString();
    added->setParentItem(sheet.view->rootObject());
    EXPECT_EQ(daxel::test::textsOffTheBus(*sheet.view), std::vector<std::string>{"Words with no role"});
    delete added;
}

// The panel's lists from the keyboard: Down in the search field moves into the kept items, the
// arrows move the focused row (with its ring), Return opens it; the folder's entries likewise.
TEST(FilesPanelView, theKeyboardWalksTheKeptItemsAndTheFoldersEntries) {
    daxel::test::QtTestApplication app;
    FilesSheet sheet;
    ASSERT_TRUE(sheet.load());
    writeFile(sheet.bench.source("keys/a.txt"), noteText);
    writeFile(sheet.bench.source("keys/b.txt"), noteText);
    writeFile(sheet.bench.source("notes.txt"), noteText);
    sheet.bench.engine->drop({fileURL(sheet.bench.source("keys")), fileURL(sheet.bench.source("notes.txt"))});
    ASSERT_TRUE(sheet.waitFor([&] { return sheet.row("keys") && sheet.row("notes.txt"); }));
    const auto focused = [&]() -> QQuickItem* {
        QQuickItem* at = sheet.view->activeFocusItem();
        while (at && !at->property("item").isValid() && !at->property("entry").isValid()) at = at->parentItem();
        return at;
    };
    const auto focusedName = [&] {
        auto* row = focused();
        if (!row) return QString();
        const QVariant data = row->property("item").isValid() ? row->property("item") : row->property("entry");
        return data.toMap().value("name").toString();
    };
    sheet.click(sheet.named("search"));
    QTest::keyClick(sheet.view.get(), Qt::Key_Down);
    const QString first = focusedName();
    ASSERT_FALSE(first.isEmpty());
    ASSERT_TRUE(focused()->findChild<QQuickItem*>("rowRing")->isVisible());
    QTest::keyClick(sheet.view.get(), Qt::Key_Down);
    const QString second = focusedName();
    EXPECT_NE(second, first);
    QTest::keyClick(sheet.view.get(), Qt::Key_Up);
    EXPECT_EQ(focusedName(), first);
    if (first != "keys") QTest::keyClick(sheet.view.get(), Qt::Key_Down);
    EXPECT_TRUE(sheet.save("files-keys-shelf"));
    QTest::keyClick(sheet.view.get(), Qt::Key_Return);
    sheet.bench.main.drainUntilIdle();
    ASSERT_EQ(sheet.files->screen(), "folder");
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.row("a.txt") && sheet.row("b.txt"); }));

    // Tab reaches the folder's entries; Down steps to the next one.
    bool reached = false;
    for (int press = 0; press < 10 && !reached; ++press) {
        QTest::keyClick(sheet.view.get(), Qt::Key_Tab);
        reached = !focusedName().isEmpty();
    }
    ASSERT_TRUE(reached);
    EXPECT_EQ(focusedName(), "a.txt");
    QTest::keyClick(sheet.view.get(), Qt::Key_Down);
    EXPECT_EQ(focusedName(), "b.txt");
    EXPECT_TRUE(sheet.save("files-keys-folder"));
    QTest::keyClick(sheet.view.get(), Qt::Key_Return);
    sheet.bench.main.drainUntilIdle();
    EXPECT_EQ(sheet.files->screen(), "preview");
}
