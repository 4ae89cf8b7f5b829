// The reply text view drawn by Qt Quick on the offscreen platform over the real markdown rules:
// every block kind in one picture, a citation click, and the code block's copy button.
#include "DaxelUI/AppKit/SpokenTexts.hpp"
#include "DaxelUI/Chat/Views/ChatMarkdownAdapter.hpp"
#include "DaxelUI/Chat/Views/ChatRowsModel.hpp"
#include "DaxelUITests/Chat/ChatScene.hpp"
#include "DaxelUI/Chat/Views/ChipFlowItem.hpp"
#include "DaxelUI/Views/Shared/AccessibilityPreferences.hpp"
#include "DaxelUI/Views/Shared/PanelThemeAdapter.hpp"
#include "DaxelUITests/QtTestApplication.hpp"

#include <QAccessible>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace daxel::ui {
namespace {

const char* const kEveryBlock =
    "## Release notes\n\n"
    "The build **shipped** on *Friday* with `v2.1`, see https://example.com/notes and the review [2].\n\n"
    "#### Who was there\n\n"
    "- Ann from design [1]\n"
    "  - her two sketches\n"
    "3. the numbered follow-up\n\n"
    "> Ship it before the weekend.\n\n"
    "```json\n{\"release\": \"2.1\", \"notes\": [\"a very long line that does not wrap inside the code block at all\"]}\n```\n";

struct MarkdownSheet {
    std::shared_ptr<AccessibilityPreferences> preferences = std::make_shared<AccessibilityPreferences>();
    std::unique_ptr<QQuickView> view = std::make_unique<QQuickView>();
    ChatMarkdownAdapter markdown;
    std::vector<int64_t> citations;
    std::vector<std::string> opened, copied;

    MarkdownSheet() {
        markdown.onCitation = [this](int64_t n) { citations.push_back(n); };
        markdown.openURL = [this](const std::string& url) { opened.push_back(url); };
        markdown.environment.copy = [this](const std::string& text) { copied.push_back(text); };
    }
    bool load(const std::string& text, int citationCount) {
        markdown.setText(QString::fromStdString(text));
        markdown.setCitationCount(citationCount);
        const auto source = chatscene::sheetFile("chat-markdown-sheet.qml");
        std::ofstream(source) << "import QtQuick\nimport Daxel.Panel\nimport \"qrc:/DaxelUI/Chat/qml\"\n"
                                 "Rectangle { width: 420; height: reply.height + 24; color: \"#1c1e24\"\n"
                                 "ChatMarkdownView { id: reply; objectName: \"reply\"; x: 12; y: 12; width: 396; "
                                 "markdown: md } }\n";
        PanelTheme::install(*view->engine(), preferences);
        ChatRowsModel::install();
        view->rootContext()->setContextProperty("md", &markdown);
        view->setSource(QUrl::fromLocalFile(QString::fromStdString(source.string())));
        if (view->status() != QQuickView::Ready) return false;
        view->show();
        return QTest::qWaitForWindowExposed(view.get());
    }
    /// The items of that name in the drawn tree, in drawing order.
    std::vector<QQuickItem*> items(const char* name) const { return chatscene::namedItems(view->rootObject(), name); }
    QQuickItem* item(const char* name) const {
        const auto found = items(name);
        return found.empty() ? nullptr : found.front();
    }
    bool save(const std::string& name) const {
        const QImage picture = view->grabWindow();
        return !picture.isNull() &&
               picture.save(QString::fromStdString((std::filesystem::path(DAXEL_TEST_OUTPUT_DIR) / (name + ".png")).string()),
                            "PNG");
    }
    /// A point of the text item inside whose link is `link`, in window coordinates.
    std::optional<QPoint> pointOfLink(QQuickItem* text, const QString& link) const {
        for (qreal y = 2; y < text->height(); y += 4)
            for (qreal x = 1; x < text->width(); x += 2) {
                QString found;
                QMetaObject::invokeMethod(text, "linkAt", Q_RETURN_ARG(QString, found), Q_ARG(qreal, x), Q_ARG(qreal, y));
                if (found == link) return text->mapToScene(QPointF(x, y)).toPoint();
            }
        return std::nullopt;
    }
};

TEST(ChatMarkdownView, everyBlockKindWithACitationLinkAtCountThree) {
    daxel::test::QtTestApplication app;
    MarkdownSheet sheet;
    ASSERT_TRUE(sheet.load(kEveryBlock, 3));
    QTest::qWait(50);
    EXPECT_TRUE(sheet.save("chat-markdown-blocks"));

    auto* h2 = sheet.item("heading2");
    auto* h4 = sheet.item("heading4");
    ASSERT_NE(h2, nullptr);
    ASSERT_NE(h4, nullptr);
    EXPECT_EQ(h2->property("font").value<QFont>().pointSizeF(), 14);
    EXPECT_EQ(h4->property("font").value<QFont>().pointSizeF(), DaxelTheme::titleFont().pointSize);
    EXPECT_EQ(h2->property("font").value<QFont>().weight(), QFont::DemiBold);
    EXPECT_EQ(h4->property("font").value<QFont>().weight(), QFont::DemiBold);
    // Headings stand 2 points lower in their row, which is 2 points taller; a paragraph does not.
    for (auto* heading : {h2, h4}) {
        EXPECT_EQ(heading->y(), 2);
        EXPECT_EQ(heading->parentItem()->implicitHeight(), heading->implicitHeight() + 2);
    }
    auto* paragraph = sheet.item("paragraph");
    ASSERT_NE(paragraph, nullptr);
    EXPECT_EQ(paragraph->y(), 0);
    EXPECT_EQ(paragraph->parentItem()->implicitHeight(), paragraph->implicitHeight());
    auto* code = sheet.item("codeText");
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->property("text").toString().indexOf("json"), -1) << "the fence's language is not shown";
    EXPECT_GT(code->property("implicitWidth").toDouble(), 396) << "code lines do not wrap";

    const auto lists = sheet.items("listItem");
    ASSERT_EQ(lists.size(), 3);
    EXPECT_EQ(lists[0]->x(), 0);
    EXPECT_EQ(lists[1]->x(), 14);
    const auto markers = sheet.items("listMarker");
    ASSERT_EQ(markers.size(), 3);
    EXPECT_GE(markers[0]->width(), 12);
    const QString mono = QString::fromStdString(DaxelTheme::monoFont().family);
    EXPECT_NE(markers[0]->property("font").value<QFont>().family(), mono) << "a bullet is in the body font";
    EXPECT_EQ(markers[2]->property("font").value<QFont>().family(), mono) << "a number is in the monospaced font";
}

/// The accessible properties the view gives the item, if any.
QObject* accessibleOf(QQuickItem* item) {
    for (QObject* child : item->children())
        if (qstrcmp(child->metaObject()->className(), "QQuickAccessibleAttached") == 0) return child;
    return nullptr;
}
int accessibleRole(QQuickItem* item) {
    QObject* accessible = accessibleOf(item);
    return accessible ? accessible->property("role").toInt() : int(QAccessible::NoRole);
}

// A screen reader finds an answer's headings as headings, its list's items as list items named
// by their words, and its paragraphs as static text.
TEST(ChatMarkdownView, headingsListItemsAndParagraphsHaveTheirRoles) {
    daxel::test::QtTestApplication app;
    MarkdownSheet sheet;
    ASSERT_TRUE(sheet.load(kEveryBlock, 3));
    daxel::ui::SpokenTexts::watch(sheet.view->rootObject());
    QTest::qWait(50);
    for (const char* heading : {"heading2", "heading4"}) {
        ASSERT_NE(sheet.item(heading), nullptr) << heading;
        EXPECT_EQ(accessibleRole(sheet.item(heading)), QAccessible::Heading) << heading;
    }
    ASSERT_NE(sheet.item("paragraph"), nullptr);
    EXPECT_EQ(accessibleRole(sheet.item("paragraph")), QAccessible::StaticText);
    QStringList names;
    for (auto* row : sheet.items("listItem")) {
        EXPECT_EQ(accessibleRole(row), QAccessible::ListItem);
        names << (accessibleOf(row) ? accessibleOf(row)->property("name").toString() : QString());
    }
    EXPECT_EQ(names, (QStringList{"Ann from design [1]", "her two sketches", "the numbered follow-up"}));
}

TEST(ChatMarkdownView, clickingACitationCallsBackAndOpensNothing) {
    daxel::test::QtTestApplication app;
    MarkdownSheet sheet;
    ASSERT_TRUE(sheet.load("Due Friday [2], details at https://example.com/x.", 3));
    auto* paragraph = sheet.item("paragraph");
    ASSERT_NE(paragraph, nullptr);
    const auto cite = sheet.pointOfLink(paragraph, "corvanelle-cite://2");
    ASSERT_TRUE(cite.has_value());
    QTest::mouseClick(sheet.view.get(), Qt::LeftButton, Qt::NoModifier, *cite);
    EXPECT_EQ(sheet.citations, std::vector<int64_t>{2});
    EXPECT_TRUE(sheet.opened.empty());

    const auto web = sheet.pointOfLink(paragraph, "https://example.com/x");
    ASSERT_TRUE(web.has_value());
    QTest::mouseClick(sheet.view.get(), Qt::LeftButton, Qt::NoModifier, *web);
    EXPECT_EQ(sheet.opened, std::vector<std::string>{"https://example.com/x"});
    EXPECT_EQ(sheet.citations.size(), 1u);
    EXPECT_TRUE(sheet.save("chat-markdown-citation"));

    sheet.markdown.setCitationCount(0);
    QTest::qWait(20);
    paragraph = sheet.item("paragraph");
    ASSERT_NE(paragraph, nullptr);
    EXPECT_FALSE(sheet.pointOfLink(paragraph, "corvanelle-cite://2").has_value()) << "with a count of 0 [2] is text";
}

TEST(ChatMarkdownView, theCopyButtonShowsOnHoverAndCopiesTheWholeCode) {
    daxel::test::QtTestApplication app;
    MarkdownSheet sheet;
    ASSERT_TRUE(sheet.load("```\nlet x = 1\nprint(x)\n```", 0));
    auto* button = sheet.item("copyCodeButton");
    auto* block = sheet.item("codeBlock");
    ASSERT_NE(button, nullptr);
    ASSERT_NE(block, nullptr);
    // Drawn only on hover or while it has the keyboard focus; it stays in the Tab order.
    EXPECT_EQ(button->opacity(), 0);
    EXPECT_TRUE(button->activeFocusOnTab());
    QTest::mouseMove(sheet.view.get(), block->mapToScene(QPointF(40, 10)).toPoint());
    QTest::qWait(30);
    EXPECT_EQ(button->opacity(), 1);
    auto* tip = sheet.item("copyCodeToolTip");
    ASSERT_NE(tip, nullptr);
    EXPECT_FALSE(tip->isVisible()) << "the tip waits for the pointer on the button itself";
    QTest::mouseMove(sheet.view.get(), button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
    QTest::qWait(30);
    EXPECT_TRUE(tip->isVisible());
    ASSERT_NE(sheet.item("copyCodeToolTipText"), nullptr);
    EXPECT_EQ(sheet.item("copyCodeToolTipText")->property("text").toString(), "Copy code");
    EXPECT_TRUE(sheet.save("chat-markdown-code-hover"));
    QTest::mouseClick(sheet.view.get(), Qt::LeftButton, Qt::NoModifier,
                      button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
    EXPECT_EQ(sheet.copied, std::vector<std::string>{"let x = 1\nprint(x)"});
}

TEST(ChatMarkdownView, anEmptyReplyIsAnEmptyStackAndAGrowingReplyRedraws) {
    daxel::test::QtTestApplication app;
    MarkdownSheet sheet;
    ASSERT_TRUE(sheet.load("", 0));
    auto* reply = sheet.item("reply");
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->height(), 0);
    EXPECT_EQ(sheet.item("paragraph"), nullptr);
    sheet.markdown.setText("First words");
    QTest::qWait(20);
    EXPECT_GT(reply->height(), 0);
    sheet.markdown.setText("First words\n\n```\ncode\n```");
    QTest::qWait(20);
    EXPECT_NE(sheet.item("codeBlock"), nullptr);
}

TEST(ChatMarkdownView, aStreamedReplyKeepsTheBlocksBeforeAndRedrawsOnlyTheOneThatGrew) {
    daxel::test::QtTestApplication app;
    MarkdownSheet sheet;
    ASSERT_TRUE(sheet.load("## Plan\n\nShip on", 0));
    auto* heading = sheet.item("heading2");
    auto* paragraph = sheet.item("paragraph");
    ASSERT_NE(heading, nullptr);
    ASSERT_NE(paragraph, nullptr);

    sheet.markdown.setText("## Plan\n\nShip on Friday.\n\n- review");
    QTest::qWait(20);
    EXPECT_EQ(sheet.item("heading2"), heading) << "an unchanged block keeps its item";
    EXPECT_EQ(sheet.item("paragraph"), paragraph) << "the growing block is redrawn in place";
    EXPECT_TRUE(paragraph->property("text").toString().contains("Friday"));
    ASSERT_EQ(sheet.items("listItem").size(), 1u);

    // A block that turns into another kind is drawn as that kind.
    sheet.markdown.setText("## Plan\n\n> Ship on Friday.");
    QTest::qWait(20);
    EXPECT_EQ(sheet.item("paragraph"), nullptr);
    EXPECT_NE(sheet.item("quote"), nullptr);
    EXPECT_TRUE(sheet.items("listItem").empty());
}

/// A reply of megabytes, one unbroken word or many words, streamed in and then whole: the view
/// draws its first part in bounded pieces and says the rest is left out, the window keeps
/// drawing frames, and the text itself stays whole for copying.
TEST(ChatMarkdownView, aVeryLongReplyIsDrawnInPiecesAndTheWindowAnswers) {
    daxel::test::QtTestApplication app;
    std::string words;
    while (words.size() < (2u << 20)) words += "the quick brown fox jumps over the lazy dog ";
    for (const std::string& reply : {std::string(2 << 20, 'w'), words}) {
        SCOPED_TRACE(reply.substr(0, 12));
        MarkdownSheet sheet;
        ASSERT_TRUE(sheet.load("", 0));
        const auto started = std::chrono::steady_clock::now();
        // Streamed in pieces of 256 KB, a frame drawn after each.
        for (std::size_t sent = 0; sent < reply.size();) {
            sent = std::min(reply.size(), sent + (256u << 10));
            sheet.markdown.setText(QString::fromStdString(reply.substr(0, sent)));
            QTest::qWait(1);
            ASSERT_FALSE(sheet.view->grabWindow().isNull()) << "the window draws a frame at " << sent;
        }
        // A bound on a hang, far above any frame time; the frame times are the benchmark's.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));

        const auto paragraphs = sheet.items("paragraph");
        ASSERT_FALSE(paragraphs.empty());
        std::size_t shown = 0;
        // An unbroken run in pieces of at most half the limit; words on one line up to the line
        // limit.
        const std::size_t bound = reply[1] == 'w' ? ChatTextLayout::pieceBytes : ChatTextLayout::lineBytes;
        for (auto* piece : paragraphs) {
            const QString html = piece->property("text").toString();
            EXPECT_LT(html.size(), qsizetype(bound) + 200) << "one piece, one bounded layout";
            shown += std::size_t(html.size());
        }
        EXPECT_LT(shown, ChatTextLayout::shownBytes + paragraphs.size() * 200);
        auto* note = sheet.item("replyCutNote");
        ASSERT_NE(note, nullptr);
        EXPECT_TRUE(note->property("text").toString().contains("is too long to show here"));
        EXPECT_EQ(sheet.markdown.text().size(), qsizetype(reply.size())) << "the reply itself is kept whole";
        EXPECT_TRUE(sheet.save(reply[1] == 'w' ? "chat-markdown-2mb-word" : "chat-markdown-2mb-words"));
    }
}

/// The pieces of one long paragraph follow each other without the gap between blocks (each
/// over the text item's margin below the one before), and a piece of code copies its whole
/// block.
TEST(ChatMarkdownView, thePiecesOfALongBlockSitTogetherAndCodeCopiesWhole) {
    daxel::test::QtTestApplication app;
    MarkdownSheet sheet;
    const std::string code(5000, 'c');
    ASSERT_TRUE(sheet.load(std::string(5000, 'p') + "\n\n```\n" + code + "\n```", 0));
    const auto paragraphs = sheet.items("paragraph");
    ASSERT_EQ(paragraphs.size(), 4u) << "an unbroken run, in pieces of half the limit";
    const double margin = sheet.item("reply")->property("pieceOverlap").toDouble();
    EXPECT_LT(margin, 8) << "less than the gap between blocks";
    for (std::size_t i = 1; i < paragraphs.size(); ++i) {
        const QPointF above = paragraphs[i - 1]->mapToScene(QPointF(0, paragraphs[i - 1]->height()));
        const QPointF top = paragraphs[i]->mapToScene(QPointF(0, 0));
        EXPECT_NEAR(top.y(), above.y() - margin, 0.5) << "piece " << i;
    }
    const auto codes = sheet.items("codeBlock");
    ASSERT_EQ(codes.size(), 4u);
    QMetaObject::invokeMethod(codes[2], "copyRequested", Q_ARG(QString, codes[2]->property("code").toString()));
    ASSERT_EQ(sheet.copied.size(), 1u);
    EXPECT_EQ(sheet.copied[0], code);
    EXPECT_EQ(sheet.item("replyCutNote"), nullptr) << "nothing is left out of a reply this size";
}

/// A paragraph longer than a piece reads as one: cut only where its text breaks a line, the
/// first line of each piece sits one line under the last line of the one before, the lines of
/// the pieces are the paragraph's lines (none added at a cut, none lost), and a long line of
/// words is one piece however many lines it wraps to.
TEST(ChatMarkdownView, aLongParagraphIsCutOnlyWhereItsTextBreaksALine) {
    daxel::test::QtTestApplication app;
    std::string paragraph;
    const int shortLines = 70;
    for (int i = 1; i <= shortLines; ++i) paragraph += "Line " + std::to_string(i) + ": the release moves to Friday.\n";
    std::string words;
    while (words.size() < 5000) words += "the quick brown fox jumps over the lazy dog ";
    paragraph += words + "end";
    MarkdownSheet sheet;
    ASSERT_TRUE(sheet.load(paragraph + "\n\nAfter it.", 0));
    const auto items = sheet.items("paragraph");
    ASSERT_EQ(items.size(), 4u) << "the short lines in two pieces, the long line whole, the next paragraph";
    EXPECT_TRUE(items[2]->property("text").toString().contains(QString::fromStdString(words + "end")));

    // Every line of reply text is one fixed height, and a text item is its lines and a margin
    // the same for each; the pieces together are as tall as one item holding all their lines:
    // the first line of a piece follows the last line of the one before as lines in one piece
    // do, with no gap and no empty line where a piece ends.
    const double lineHeight = items[0]->property("lineHeight").toDouble();
    ASSERT_GT(lineHeight, 10);
    const double margin = std::fmod(items[0]->height(), lineHeight);
    int lines[3] = {};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(std::fmod(items[i]->height(), lineHeight), margin, 0.01) << "piece " << i;
        lines[i] = int(std::floor(items[i]->height() / lineHeight));
        EXPECT_NEAR(items[i]->mapToScene(QPointF(0, 0)).x(), items[0]->mapToScene(QPointF(0, 0)).x(), 0.5);
    }
    const double top = items[0]->mapToScene(QPointF(0, 0)).y();
    const double bottom = items[2]->mapToScene(QPointF(0, items[2]->height())).y();
    EXPECT_NEAR(bottom - top, (lines[0] + lines[1] + lines[2]) * lineHeight + margin, 0.5);
    EXPECT_EQ(lines[0] + lines[1], shortLines) << "each short line is a line: none added where a piece ends, none lost";
    EXPECT_GT(lines[2], 40) << "the long line wraps inside its one piece";
    EXPECT_TRUE(sheet.save("chat-markdown-long-paragraph"));
}

/// A reply handed anew as it changes keeps what it drew of the blocks that stayed: after each
/// change its blocks are those of a model made afresh in that state, and of its sections the
/// view hears of exactly those whose blocks changed (so nothing shown goes stale and nothing
/// unchanged is redrawn).
TEST(ChatMarkdownView, aChangedReplyRedrawsTheSectionsWhoseBlocksChangedAndNoOthers) {
    daxel::test::QtTestApplication app;
    std::string list;
    for (int i = 1; i <= 30; ++i) list += "- item " + std::to_string(i) + " of the plan [1]\n";
    std::string same;
    for (int i = 0; i < 30; ++i) same += "- the same item\n";
    const auto oneCharacterLines = [](int count) {
        std::string lines;
        for (int i = 0; i < count; ++i) lines += "x\n";
        return lines;
    };
    struct Step {
        const char* what;
        std::string text;
        int citations = 0;
        bool arriving = false;
        qint64 omitted = 0;
    };
    const std::vector<Step> steps = {
        {"first", "## Plan\n\n" + list + "\nShip on", 0, true},
        {"the last block grows", "## Plan\n\n" + list + "\nShip on Friday.", 0, true},
        {"a new block after it", "## Plan\n\n" + list + "\nShip on Friday.\n\n```\nship\n```", 0, true},
        {"citations counted", "## Plan\n\n" + list + "\nShip on Friday.\n\n```\nship\n```", 2, true},
        {"whole", "## Plan\n\n" + list + "\nShip on Friday.\n\n```\nship\n```", 2, false},
        {"more left out", "## Plan\n\n" + list + "\nShip on Friday.\n\n```\nship\n```", 2, false, 5000},
        {"a block in the middle turns into a quote", "## Plan\n\n> " + list.substr(2) + "\nShip on Friday.", 2},
        {"blocks alike", same + "\n" + same, 2},
        // One paragraph of hundreds of one-character lines, many sections long, growing: only
        // its last section changes.
        {"a paragraph of short lines", "Ship\n\n" + oneCharacterLines(400), 2, true},
        {"that paragraph grows", "Ship\n\n" + oneCharacterLines(430), 2, true},
        {"shorter", "## Plan", 2},
        {"empty", ""},
    };
    ChatMarkdownAdapter markdown;
    auto* rows = markdown.sectionRows();
    std::set<int> signalled;
    QObject::connect(rows, &QAbstractItemModel::dataChanged, [&](const QModelIndex& from, const QModelIndex& to) {
        for (int i = from.row(); i <= to.row(); ++i) signalled.insert(i);
    });
    const auto sectionBlocks = [](const ChatMarkdownAdapter& m) {
        std::vector<QVariantList> out;
        for (const auto& row : m.sectionRows()->rows())
            out.push_back(m.blocksOf(row.toMap()["first"].toInt(), row.toMap()["count"].toInt()));
        return out;
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        const auto before = sectionBlocks(markdown);
        signalled.clear();
        markdown.setText(QString::fromStdString(step.text));
        markdown.setCitationCount(step.citations);
        markdown.setArriving(step.arriving);
        markdown.setOmittedBytes(step.omitted);

        ChatMarkdownAdapter fresh;
        fresh.setText(QString::fromStdString(step.text));
        fresh.setCitationCount(step.citations);
        fresh.setArriving(step.arriving);
        fresh.setOmittedBytes(step.omitted);
        EXPECT_EQ(markdown.blocks(), fresh.blocks());
        const auto after = sectionBlocks(markdown);
        EXPECT_EQ(after, sectionBlocks(fresh));
        for (std::size_t i = 0; i < std::min(before.size(), after.size()); ++i)
            EXPECT_EQ(signalled.count(int(i)) == 1, before[i] != after[i]) << "section " << i;
    }
}

TEST(ChipFlowView, threeChipsWrapAtOneHundredPoints) {
    daxel::test::QtTestApplication app;
    ChipFlowItem::install();
    const auto source = chatscene::sheetFile("chip-flow-sheet.qml");
    const auto dir = source.parent_path();
    std::ofstream(source) << "import QtQuick\nimport Daxel.Chat\n"
                             "Rectangle { width: 240; height: 120; color: \"#1c1e24\"\n"
                             "Rectangle { x: 10; y: 10; width: 100; height: flow.implicitHeight; color: \"#2a2d35\" }\n"
                             "ChipFlow { id: flow; objectName: \"flow\"; x: 10; y: 10; width: 100; spacing: 6; lineSpacing: 6\n"
                             "Repeater { model: 3; Rectangle { implicitWidth: 40; implicitHeight: 20; radius: 10; "
                             "color: \"#85b3ff\" } } }\n"
                             "ChipFlow { id: open; objectName: \"open\"; x: 10; y: 80; spacing: 6; lineSpacing: 6\n"
                             "Repeater { model: 3; Rectangle { implicitWidth: 40; implicitHeight: 20; radius: 10; "
                             "color: \"#ffbd61\" } } } }\n";
    QQuickView view;
    view.setSource(QUrl::fromLocalFile(QString::fromStdString(source.string())));
    ASSERT_EQ(view.status(), QQuickView::Ready);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QTest::qWait(30);
    auto* flow = view.rootObject()->findChild<QQuickItem*>("flow");
    ASSERT_NE(flow, nullptr);
    std::vector<QPointF> placed;
    for (auto* chip : flow->childItems())
        if (!chip->inherits("QQuickRepeater")) placed.push_back(chip->position());
    EXPECT_EQ(placed, (std::vector<QPointF>{{0, 0}, {46, 0}, {0, 26}}));
    EXPECT_EQ(flow->implicitWidth(), 86);
    EXPECT_EQ(flow->implicitHeight(), 46);
    auto* open = view.rootObject()->findChild<QQuickItem*>("open");
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->implicitWidth(), 132) << "an open width keeps one line";
    EXPECT_EQ(open->implicitHeight(), 20);
    const QImage picture = view.grabWindow();
    EXPECT_TRUE(picture.save(QString::fromStdString((dir / "chip-flow.png").string()), "PNG"));
}

}  // namespace
}  // namespace daxel::ui
