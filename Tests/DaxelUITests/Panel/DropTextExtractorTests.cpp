// Which files of a kept item are read and what text comes back, over trees and documents made
// in the test, read through the platform's real document reader.
#include "DaxelUI/Drops/DropTextExtractor.hpp"

#include "DaxelCore/Privacy/CredentialRedactor.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "DaxelPlatform/Documents/RTFReader.hpp"
#include "DaxelUITests/Panel/DropFixtures.hpp"
#include "DaxelUITests/QtTestApplication.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>

using namespace daxel;
using namespace daxel::ui;
using daxel::testing::writeFile;
namespace fs = std::filesystem;

namespace {

const std::string walkedText = "Quarterly planning notes for the team offsite.";

std::set<std::string> relativeNames(const std::vector<fs::path>& files, const fs::path& root) {
    std::set<std::string> names;
    for (const auto& f : files) names.insert(f.lexically_relative(root).string());
    return names;
}

}  // namespace

TEST(DropTextExtractor, theSetsHoldExactlyTheirEntries) {
    EXPECT_EQ(DropTextExtractor::plainExtensions().size(), 44u);
    EXPECT_TRUE(DropTextExtractor::plainExtensions().contains("env.example"));
    EXPECT_EQ(DropTextExtractor::richExtensions().size(), 8u);
    EXPECT_EQ(DropTextExtractor::skippedFolders().size(), 11u);
    EXPECT_EQ(DropTextExtractor::secretNames().size(), 9u);
    EXPECT_EQ(DropTextExtractor::secretExtensions().size(), 9u);
}

TEST(DropTextExtractor, secretFiles) {
    const std::pair<const char*, bool> cases[] = {
        {".env", true},           {".env.local", true},  {".ENV.production", true}, {".env.example", false},
        {".envrc", true},         {"id_rsa", true},      {"ID_RSA", true},          {"secrets.json", true},
        {"Credentials", true},    {".npmrc", true},      {"server.pem", true},      {"server.PEM", true},
        {"vault.kdbx", true},     {"notes.txt", false},  {"env.txt", false},        {"id_rsa.pub", false},
        {"profile.mobileconfig", true},
    };
    for (const auto& [name, secret] : cases) EXPECT_EQ(DropTextExtractor::isSecretFile(fs::path("/x") / name), secret) << name;
}

TEST(DropTextExtractor, plainFilesBySizeContentAndKind) {
    daxel::testing::TempFolder folder;
    const auto at = [&](const char* name) { return folder.path() / name; };
    writeFile(at("empty.txt"), "");
    writeFile(at("exact.txt"), std::string(5'000'000, 'a'));
    writeFile(at("over.txt"), std::string(5'000'001, 'a'));
    writeFile(at("nineteen.txt"), "  \n" + std::string(19, 'x') + "\n\t ");
    writeFile(at("twenty.txt"), "  \n" + std::string(20, 'x') + "\n\t ");
    writeFile(at("emoji.md"), std::string(19, 'x') + "\U0001F44D\U0001F3FD");  // 20 characters, 27 code points
    writeFile(at("Makefile"), "all:\n\tcc -o program main.c util.c\n");
    writeFile(at("binary"), "header" + std::string(1, '\0') + std::string(100, 'x'));
    writeFile(at("late-zero.txt"), std::string(2'000, 'x') + std::string(1, '\0') + "tail");
    writeFile(at("legacy.txt"), "Caf\xE9 cr\xE8me br\xFBl\xE9\x65 for the whole team");
    writeFile(at("photo.png"), "\x89PNG not really an image but long enough");
    writeFile(at(".env.example"), "API_URL=https://example.test/endpoint");
    writeFile(at(".env"), "API_URL=https://example.test/endpoint");
    writeFile(at("server.pem"), "-----BEGIN CERTIFICATE----- abcdefghijklmnop");
    fs::create_directories(at("folder.txt"));

    struct Case {
        const char* name;
        std::optional<std::size_t> characters;  // none: no text
    };
    const Case cases[] = {
        {"empty.txt", std::nullopt},     {"exact.txt", 24'000},          {"over.txt", std::nullopt},
        {"nineteen.txt", std::nullopt},  {"twenty.txt", 20},             {"emoji.md", 20},
        {"Makefile", 33},                {"binary", std::nullopt},       {"late-zero.txt", 2'005},
        {"legacy.txt", 36},              {"photo.png", std::nullopt},    {".env.example", std::nullopt},
        {".env", std::nullopt},          {"server.pem", std::nullopt},   {"folder.txt", std::nullopt},
        {"missing.txt", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto text = DropTextExtractor::text(at(c.name));
        ASSERT_EQ(text.has_value(), c.characters.has_value()) << c.name;
        if (text) {
            EXPECT_EQ(Text::graphemeCount(*text), *c.characters) << c.name;
        }
    }
    EXPECT_EQ(*DropTextExtractor::text(at("twenty.txt")), std::string(20, 'x'));
    EXPECT_EQ(*DropTextExtractor::text(at("legacy.txt")), "Café crème brûlée for the whole team");
}

TEST(DropTextExtractor, longTextsAreCutAndRedacted) {
    daxel::testing::TempFolder folder;
    std::string text;
    while (text.size() < 30'000) text += "token sk-ant-api03-ABCDEFGHIJKLMNOPQRSTUVWX in line\n";
    writeFile(folder.path() / "long.log", text);
    const auto read = DropTextExtractor::text(folder.path() / "long.log");
    ASSERT_TRUE(read);
    EXPECT_LE(Text::graphemeCount(*read), 24'000u);
    EXPECT_EQ(read->find("sk-ant-"), std::string::npos);
    EXPECT_NE(read->find("[REDACTED:api_key]"), std::string::npos);
}

TEST(DropTextExtractor, aKeyAcrossTheCutIsRedactedNotHalfKept) {
    // The key starts at character 23,990: only 10 of its characters fall before the cut, too
    // few for its rule on their own.
    const std::string key = "sk-ant-api03-ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string text = std::string(23'989, 'a') + " " + key + " and more words after the key\nnext line";
    const auto& redactor = CredentialRedactor::shared();
    const auto capped = DropTextExtractor::cappedRedacted(text, redactor);
    ASSERT_TRUE(capped);
    EXPECT_EQ(capped->find("sk-ant"), std::string::npos);
    EXPECT_EQ(capped->find("ABCDEFGHIJ"), std::string::npos);
    // The cut falls inside the marker, which goes whole: the text ends before it.
    EXPECT_EQ(*capped, std::string(23'989, 'a') + " ");

    // A marker that ends before the cut stays; the text after it is cut at 24,000.
    std::string early = std::string(100, 'b') + " " + key + " " + std::string(30'000, 'c');
    const auto kept = DropTextExtractor::cappedRedacted(early, redactor);
    ASSERT_TRUE(kept);
    EXPECT_EQ(Text::graphemeCount(*kept), 24'000u);
    EXPECT_NE(kept->find("[REDACTED:api_key]"), std::string::npos);

    // Through a file, the same.
    daxel::testing::TempFolder folder;
    writeFile(folder.path() / "cut.txt", text);
    const auto read = DropTextExtractor::text(folder.path() / "cut.txt");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->find("sk-ant"), std::string::npos);
}

/// Whatever a reader hands back, the text is UTF-8: each ill-formed sequence is one U+FFFD.
TEST(DropTextExtractor, aReaderGivingInvalidUTF8GivesRepairedText) {
    daxel::test::QtTestApplication app;
    daxel::testing::TempFolder folder;
    ScriptedDocumentReader scripted;
    scripted.richTexts["notes.html"] = "Fish &\xE9 chips \xF0\x9F for the whole team, \xC3 on Friday.";
    writeFile(folder.path() / "notes.html", "<p>placeholder</p>");
    EXPECT_EQ(DropTextExtractor::text(folder.path() / "notes.html", scripted, CredentialRedactor::shared()),
              "Fish &\uFFFD chips \uFFFD for the whole team, \uFFFD on Friday.");

    // The real reader, on an entity's ampersand followed by a byte of another encoding.
    writeFile(folder.path() / "page.html", "<html><body><p>Fish &\xE9 chips for the whole team on Friday.</p></body></html>");
    const auto real = DropTextExtractor::text(folder.path() / "page.html");
    ASSERT_TRUE(real);
    EXPECT_TRUE(Text::isValidUTF8(*real)) << *real;
    EXPECT_NE(real->find("chips for the whole team on Friday."), std::string::npos) << *real;
}

TEST(DropTextExtractor, aRedactorThatFailsGivesNoText) {
    const CredentialRedactor failing({RedactionRule{
        "secret", Regex("^(a+)+$", RegexFlags::none, RegexLimits{.timeLimit = 1, .stackLimit = 0}), {}, nullptr}});
    daxel::testing::TempFolder folder;
    writeFile(folder.path() / "a.txt", std::string(40, 'a') + "!");
    EXPECT_FALSE(DropTextExtractor::text(folder.path() / "a.txt", DocumentReader::platform(), failing));
    EXPECT_FALSE(DropTextExtractor::cappedRedacted(std::string(40, 'a') + "!", failing));
}

TEST(DropTextExtractor, theWalkSkipsHiddenSkippedDeepAndLinkedEntries) {
    daxel::testing::TempFolder folder;
    const auto root = folder.path() / "Project";
    writeFile(root / "README.md", walkedText);
    writeFile(root / "src" / "main.c", walkedText);
    writeFile(root / "node_modules" / "lib" / "index.js", walkedText);
    writeFile(root / "build" / "out.txt", walkedText);
    writeFile(root / "Build" / "kept.txt", walkedText);  // names compare with their case
    writeFile(root / ".cache" / "data.txt", walkedText);
    writeFile(root / ".hidden.txt", walkedText);
    writeFile(root / "src" / ".git" / "HEAD", walkedText);
    writeFile(root / "1" / "2" / "3" / "4" / "5" / "six.txt", walkedText);          // level 6
    writeFile(root / "1" / "2" / "3" / "4" / "5" / "6" / "seven.txt", walkedText);  // level 7
    writeFile(root / "a" / "b" / "c" / "d" / "e" / "f" / "g" / "eight.txt", walkedText);
    fs::create_symlink(root / "README.md", root / "link.md");
    fs::create_symlink(root / "src", root / "linked-src");

    const auto files = DropTextExtractor::readableFiles(root);
    EXPECT_EQ(relativeNames(files, root),
              (std::set<std::string>{"README.md", "src/main.c", "Build/kept.txt", "1/2/3/4/5/six.txt"}));

    // A single file is the list, whatever it is; nothing there gives none.
    EXPECT_EQ(DropTextExtractor::readableFiles(root / ".hidden.txt"), std::vector<fs::path>{root / ".hidden.txt"});
    EXPECT_TRUE(DropTextExtractor::readableFiles(root / "missing").empty());
}

TEST(DropTextExtractor, theWalkStopsAt120Files) {
    daxel::testing::TempFolder folder;
    for (int i = 0; i < 500; ++i) writeFile(folder.path() / ("file" + std::to_string(i) + ".txt"), walkedText);
    const auto files = DropTextExtractor::readableFiles(folder.path());
    EXPECT_EQ(files.size(), 120u);
    // In the walk's own order: the first 120 it delivers.
    std::vector<fs::path> walked;
    for (const auto& e : fs::directory_iterator(folder.path())) walked.push_back(e.path());
    walked.resize(120);
    EXPECT_EQ(files, walked);
}

TEST(DropTextExtractor, documentsGiveTheirText) {
    daxel::test::QtTestApplication app;
    daxel::testing::TempFolder folder;
    const auto at = [&](const char* name) { return folder.path() / name; };
    daxel::test::writePDF(at("report.pdf"), 60);
    writeFile(at("broken.pdf"), "%PDF-1.4 this is not a real document at all");
    writeFile(at("page.html"),
              "<html><head><title>Hidden title</title><style>p{color:red}</style>"
              "<script>var secret = 1;</script></head><body><h1>Release   notes</h1>"
              "<p>The <b>new</b> build ships on Friday.</p><img src=\"http://example.invalid/x.png\"></body></html>");
    daxel::test::writeDOCX(at("letter.docx"),
                           "<w:p><w:r><w:t>Dear team,</w:t></w:r></w:p>"
                           "<w:p><w:r><w:t xml:space=\"preserve\">the budget </w:t></w:r><w:r><w:t>is approved.</w:t>"
                           "</w:r><w:r><w:tab/><w:t>Thanks</w:t></w:r></w:p>");
    daxel::test::writeODT(at("minutes.odt"),
                          "<text:h>Minutes of the meeting</text:h><text:p>Alice<text:s text:c=\"2\"/>"
                          "presented the roadmap.</text:p>");
    writeFile(at("not-a-zip.docx"), "this file only pretends to be a word document");
    writeFile(at("memo.rtf"),
              "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Helvetica;}}{\\colortbl;\\red0\\green0\\blue0;}"
              "{\\*\\generator Writer;}\\f0 Caf\\'e9 meeting moved to \\b Thursday\\b0 .\\par "
              "Price: \\u8364? 5 \\uc2\\u8220 ab quoted\\u8221 cd}");
    writeFile(at("old.doc"), "a plain text file that only pretends to be a Word document");
    writeFile(at("fake.webarchive"), "not a property list, only its name says so");
    writeFile(at("page.webarchive"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>WebMainResource</key>"
              "<dict><key>WebResourceMIMEType</key><string>text/plain</string><key>WebResourceData</key>"
              "<data>UGxhaW4gdGV4dCBzYXZlZCBmcm9tIGEgYnJvd3Nlci4=</data></dict></dict></plist>");

    const auto pdf = DropTextExtractor::text(at("report.pdf"));
    ASSERT_TRUE(pdf);
    EXPECT_NE(pdf->find("Page 1 of the report"), std::string::npos);
    EXPECT_NE(pdf->find("Page 40 of the report"), std::string::npos);
    EXPECT_EQ(pdf->find("Page 41 of the report"), std::string::npos);
    EXPECT_GE(std::count(pdf->begin(), pdf->end(), '\n'), 39);
    EXPECT_FALSE(DropTextExtractor::text(at("broken.pdf")));

    const auto html = DropTextExtractor::text(at("page.html"));
    ASSERT_TRUE(html);
    EXPECT_EQ(*html, "Release notes\nThe new build ships on Friday.");

    EXPECT_EQ(DropTextExtractor::text(at("letter.docx")), "Dear team,\nthe budget is approved.\tThanks");
    EXPECT_EQ(DropTextExtractor::text(at("minutes.odt")), "Minutes of the meeting\nAlice  presented the roadmap.");
    EXPECT_FALSE(DropTextExtractor::text(at("not-a-zip.docx")));
    EXPECT_EQ(DropTextExtractor::text(at("memo.rtf")),
              "Café meeting moved to Thursday.\nPrice: \u20AC 5 \u201C quoted\u201D");
    EXPECT_FALSE(DropTextExtractor::text(at("old.doc"))) << "the Word reader finds no document in it";

    // A web archive's main page, binary or XML property list; its scripts and images stay out.
    EXPECT_EQ(DropTextExtractor::text(fs::path(DAXEL_FIXTURES_DIR) / "drops/trip.webarchive"),
              "Harbour walk\nMeet at the north pier at ten.");
    EXPECT_EQ(DropTextExtractor::text(at("page.webarchive")), "Plain text saved from a browser.");
    EXPECT_FALSE(DropTextExtractor::text(at("fake.webarchive")));
}

TEST(DropTextExtractor, wordDocumentsAreReadByTheConverterOnThePath) {
    // A stand-in converter on PATH shows what the reader runs: no shell, the absolute path as the
    // last argument (a name starting with "-" is no option), and only a successful run counts.
    daxel::testing::TempFolder folder;
    const auto bin = folder.path() / "bin";
    fs::create_directories(bin);
    const auto script = [&](const char* name, const std::string& body) {
        writeFile(bin / name, "#!/bin/sh\n" + body);
        fs::permissions(bin / name, fs::perms::owner_all);
    };
    script("antiword", "[ \"$1 $2 $3 $4\" = \"-m UTF-8.txt -w 0\" ] || exit 3\n"
                       "case \"$5\" in /*) ;; *) exit 4;; esac\n"
                       "case \"$5\" in *broken*) echo partial; exit 1;; esac\n"
                       "printf 'Read by antiword from %s\\n' \"${5##*/}\"\n");
    const auto dir = folder.path() / "docs";
    fs::create_directories(dir);
    writeFile(dir / "-n letter; rm.doc", "word bytes");
    writeFile(dir / "broken.doc", "broken word bytes");
    const char* saved = std::getenv("PATH");
    const std::string previous = saved ? saved : "";
    const auto restore = [&] { ::setenv("PATH", previous.c_str(), 1); };
    ::setenv("PATH", bin.c_str(), 1);
    EXPECT_EQ(DropTextExtractor::text(dir / "-n letter; rm.doc"), "Read by antiword from -n letter; rm.doc");
    EXPECT_FALSE(DropTextExtractor::text(dir / "broken.doc")) << "a failed run gives nothing, not its partial output";

    // Without antiword, catdoc reads it.
    fs::remove(bin / "antiword");
    script("catdoc", "[ \"$1 $2 $3\" = \"-d utf-8 -w\" ] || exit 3\nprintf 'Read by catdoc, words enough\\n'\n");
    EXPECT_EQ(DropTextExtractor::text(dir / "broken.doc"), "Read by catdoc, words enough");
    fs::remove(bin / "catdoc");
    EXPECT_FALSE(DropTextExtractor::text(dir / "broken.doc")) << "no converter installed";
    restore();
}

TEST(RTFReader, codePagesUnicodeAndSkippedGroups) {
    struct Case {
        const char* name;
        std::string rtf;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {"not RTF", "plain text", std::nullopt},
        {"Cyrillic code page", "{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2}", "Привет"},
        {"default code page", "{\\rtf1\\ansi na\\'efve}", "naïve"},
        {"uc0 skips nothing", "{\\rtf1\\uc0\\u233 t\\u233 }", "été"},
        {"fallback hex skipped", "{\\rtf1\\uc1\\u233\\'e9t\\u233\\'e9}", "été"},
        {"negative code unit", "{\\rtf1\\u-4064?}", "\uF020"},
        {"surrogate pair", "{\\rtf1\\u-10179?\\u-8704?}", "\U0001F600"},
        {"uc scoped to its group", "{\\rtf1{\\uc2\\u233 xx}\\u233 y}", "éé"},
        {"escapes", "{\\rtf1 a\\{b\\}c\\\\d\\tab e\\line f}", "a{b}c\\d\te\nf"},
        {"ignored destinations", "{\\rtf1{\\info{\\title T}}{\\*\\unknown x}{\\pict 0102}body}", "body"},
        {"field result kept, instruction not",
         "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt link text}}}", "link text"},
    };
    for (const auto& c : cases) EXPECT_EQ(RTFReader::plainText(c.rtf), c.text) << c.name;
}
