// What the preview makes of files on disk: images, PDFs, rich documents through a scripted
// reader, plain text with its caps, binary files and files it cannot read.
#include "DaxelUI/Drops/FilePreviewContent.hpp"

#include "DaxelUITests/Panel/DropFixtures.hpp"
#include "DaxelUITests/QtTestApplication.hpp"

#include <QImage>

#include <gtest/gtest.h>

using namespace daxel;
using namespace daxel::ui;
using daxel::testing::writeFile;

namespace {

enum class Kind { image, pdf, text, unsupported };

Kind kindOf(const FilePreviewContent& content) { return static_cast<Kind>(content.value.index()); }

const FilePreviewContent::Text& textOf(const FilePreviewContent& content) {
    return std::get<FilePreviewContent::Text>(content.value);
}

std::string repeatedPiece(std::string_view piece, std::size_t count) {
    std::string out;
    out.reserve(piece.size() * count);
    for (std::size_t i = 0; i < count; ++i) out += piece;
    return out;
}

}  // namespace

TEST(FilePreviewContent, theExtensionChoosesTheKindInAnyCase) {
    daxel::test::QtTestApplication app;
    daxel::testing::TempFolder folder;
    const auto at = [&](const char* name) { return folder.path() / name; };
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(QString::fromStdString(at("Photo.PNG").string()), "PNG"));
    ASSERT_TRUE(picture.save(QString::fromStdString(at("scan.JpEg").string()), "JPEG"));
    // Read through the image-format plugins.
    ASSERT_TRUE(picture.save(QString::fromStdString(at("shot.webp").string()), "WEBP"));
    ASSERT_TRUE(picture.save(QString::fromStdString(at("fax.tif").string()), "TIFF"));
    daxel::test::writePDF(at("Report.PDF"), 3);
    writeFile(at("fake.png"), "this is not an image at all");
    writeFile(at("broken.pdf"), "%PDF-1.4 this is not a real document at all");
    writeFile(at("NOTES.TXT"), "shopping list");
    writeFile(at("README"), "a file without an extension");
    writeFile(at("archive.zip"), "PK not shown");
    writeFile(at("empty.txt"), "");

    struct Case {
        const char* name;
        Kind kind;
    };
    const Case cases[] = {
        {"Photo.PNG", Kind::image},         {"scan.JpEg", Kind::image},    {"Report.PDF", Kind::pdf},
        {"shot.webp", Kind::image},         {"fax.tif", Kind::image},
        {"fake.png", Kind::unsupported},    {"broken.pdf", Kind::unsupported}, {"NOTES.TXT", Kind::text},
        {"README", Kind::text},             {"archive.zip", Kind::unsupported}, {"empty.txt", Kind::unsupported},
        {"missing.txt", Kind::unsupported},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto content = FilePreviewContent::load(at(c.name));
        EXPECT_EQ(kindOf(content), c.kind);
    }
    const auto image = FilePreviewContent::load(at("Photo.PNG"));
    EXPECT_EQ(std::get<FilePreviewContent::Image>(image.value).image.size(), QSize(40, 30));
    const auto pdf = FilePreviewContent::load(at("Report.PDF"));
    const auto& document = *std::get<FilePreviewContent::PDF>(pdf.value).document;
    EXPECT_EQ(document.pageCount(), 3);
    const auto page = document.render(0, 300);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->width, 300);
    EXPECT_NEAR(double(page->height) / page->width, 210.0 / 148.0, 0.02) << "A5, aspect kept";
    EXPECT_FALSE(document.render(3, 300)) << "past the last page";
    EXPECT_EQ(textOf(FilePreviewContent::load(at("README"))).text, "a file without an extension");
}

TEST(FilePreviewContent, plainTextIsCappedAndBinaryFilesAreNotShown) {
    daxel::testing::TempFolder folder;
    const auto at = [&](const char* name) { return folder.path() / name; };
    std::string zeroEarly(3'000, 'x');
    zeroEarly[1'999] = '\0';
    std::string zeroLate(3'000, 'x');
    zeroLate[2'000] = '\0';
    writeFile(at("exact.txt"), std::string(400'000, 'a'));
    writeFile(at("over.log"), std::string(400'000, 'a') + "b");
    writeFile(at("zero-early.txt"), zeroEarly);
    writeFile(at("zero-late.txt"), zeroLate);
    writeFile(at("latin.txt"), "caf\xE9 cr\xE8me");
    // "a" then "é"s: byte 400,000 is the first half of an "é".
    writeFile(at("cut.md"), "a" + repeatedPiece("\u00E9", 200'000));
    // Not UTF-8 before the cut either: all of it reads as Latin-1.
    writeFile(at("cut-latin.txt"), "\xE9" + std::string(399'998, 'a') + "\u00E9");

    struct Case {
        const char* name;
        std::optional<std::size_t> bytesShown;  // none: not shown as text
        bool truncated;
    };
    const Case cases[] = {
        {"exact.txt", 400'000, false}, {"over.log", 400'000, true},   {"zero-early.txt", std::nullopt, false},
        {"zero-late.txt", 3'000, false}, {"cut.md", 399'999, true}, {"cut-latin.txt", 400'002, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto content = FilePreviewContent::load(at(c.name));
        if (!c.bytesShown) {
            EXPECT_EQ(kindOf(content), Kind::unsupported);
            continue;
        }
        ASSERT_EQ(kindOf(content), Kind::text);
        EXPECT_EQ(textOf(content).text.size(), *c.bytesShown);
        EXPECT_EQ(textOf(content).truncated, c.truncated);
    }
    EXPECT_EQ(textOf(FilePreviewContent::load(at("latin.txt"))).text, "caf\u00E9 cr\u00E8me");
    const auto cut = textOf(FilePreviewContent::load(at("cut.md"))).text;
    EXPECT_EQ(cut, "a" + repeatedPiece("\u00E9", 199'999)) << "the split character goes, the rest stays UTF-8";
}

TEST(FilePreviewContent, richDocumentsShowTheirFirstCharacters) {
    daxel::testing::TempFolder folder;
    const auto at = [&](const char* name) { return folder.path() / name; };
    for (const char* name : {"long.docx", "short.rtf", "unread.odt", "page.html", "old.doc"}) writeFile(at(name), "<p>markup</p>");
    ScriptedDocumentReader documents;
    documents.richTexts["long.docx"] = repeatedPiece("e\u0301", 400'001);  // 400,001 characters of two code points
    documents.richTexts["short.rtf"] = "A short letter.";

    const auto longText = FilePreviewContent::load(at("long.docx"), documents);
    ASSERT_EQ(kindOf(longText), Kind::text);
    EXPECT_EQ(textOf(longText).text, repeatedPiece("e\u0301", 400'000));
    EXPECT_TRUE(textOf(longText).truncated);
    EXPECT_EQ(textOf(FilePreviewContent::load(at("short.rtf"), documents)).text, "A short letter.");
    EXPECT_FALSE(textOf(FilePreviewContent::load(at("short.rtf"), documents)).truncated);
    // A rich document that does not read ends unsupported, unless its extension is a plain one too.
    EXPECT_EQ(kindOf(FilePreviewContent::load(at("unread.odt"), documents)), Kind::unsupported);
    EXPECT_EQ(kindOf(FilePreviewContent::load(at("old.doc"), documents)), Kind::unsupported);
    const auto html = FilePreviewContent::load(at("page.html"), documents);
    ASSERT_EQ(kindOf(html), Kind::text);
    EXPECT_EQ(textOf(html).text, "<p>markup</p>");
}
