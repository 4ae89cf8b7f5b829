#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <mutex>

#include "DaxelCore/Support/Log.hpp"

#include "DaxelStore/Database/FileProtection.hpp"
#include "DaxelStore/Settings/DocumentFile.hpp"
#include "DaxelStoreTests/TempFolder.hpp"

namespace daxel {
namespace {

using testing::TempFolder;
namespace fs = std::filesystem;

TEST(DocumentFile, QuarantineNames) {
    struct Case {
        const char* file;
        double unixSeconds;
        const char* expected;
    };
    const Case cases[] = {
        {"/data/settings.json", 1700000000.0, "/data/settings.json.corrupt-1700000000"},
        {"/data/settings.json", 1700000000.999, "/data/settings.json.corrupt-1700000000"},
        {"/data/about-you.json", 1.5, "/data/about-you.json.corrupt-1"},
        {"/d/reminders.json", 978307200.0, "/d/reminders.json.corrupt-978307200"},
        {"relative.json", 42.0, "relative.json.corrupt-42"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(quarantineURL(c.file, Date::fromUnixSeconds(c.unixSeconds)), fs::path(c.expected)) << c.file;
}

TEST(DocumentFile, ReadsMissingAndPresentFilesWithoutMovingThem) {
    TempFolder dir;
    auto clock = std::make_shared<FixedWallClock>(Date::fromUnixSeconds(1000));
    DocumentFile missing(dir / "none.json", clock);
    EXPECT_FALSE(missing.read());
    EXPECT_FALSE(missing.isBlocked());
    testing::writeFile(dir / "doc.json", "{}");
    DocumentFile present(dir / "doc.json", clock);
    EXPECT_EQ(present.read(), "{}");
    EXPECT_EQ(testing::namesIn(dir.path()), std::vector<std::string>{"doc.json"});
}

TEST(DocumentFile, AnUnreadableFileIsSetAsideAndNeverReplaced) {
    TempFolder dir;
    auto clock = std::make_shared<FixedWallClock>(Date::fromUnixSeconds(1000));
    // A folder where the document should be cannot be read, whoever runs the test.
    fs::create_directories(dir / "doc.json" / "inner");
    DocumentFile file(dir / "doc.json", clock);
    EXPECT_FALSE(file.read());
    EXPECT_FALSE(file.isBlocked());
    EXPECT_EQ(testing::namesIn(dir.path()), std::vector<std::string>{"doc.json.corrupt-1000"});
    EXPECT_TRUE(fs::exists(dir / "doc.json.corrupt-1000" / "inner"));
}

TEST(DocumentFile, ATakenQuarantineNameBlocksWritesUntilTheFileIsMoved) {
    TempFolder dir;
    auto clock = std::make_shared<FixedWallClock>(Date::fromUnixSeconds(1000));
    testing::writeFile(dir / "doc.json", "damaged");
    testing::writeFile(dir / "doc.json.corrupt-1000", "older damage");
    DocumentFile file(dir / "doc.json", clock);
    file.setAside();
    EXPECT_TRUE(file.isBlocked());
    EXPECT_EQ(testing::readFile(dir / "doc.json.corrupt-1000"), "older damage");
    EXPECT_THROW(file.prepareForWrite(), fs::filesystem_error);
    EXPECT_EQ(testing::readFile(dir / "doc.json"), "damaged");

    clock->advance(1);
    file.prepareForWrite();
    EXPECT_FALSE(file.isBlocked());
    EXPECT_EQ(testing::readFile(dir / "doc.json.corrupt-1001"), "damaged");
    EXPECT_FALSE(fs::exists(dir / "doc.json"));
}

/// What the system log received while it lives.
class CapturedLog {
public:
    CapturedLog()
        : sink_([this](Log::Level level, std::string_view category, std::string_view message) {
              std::lock_guard lock(mutex_);
              lines_.push_back(std::string(level == Log::Level::warning ? "warning " : "other ") +
                               std::string(category) + ": " + std::string(message));
          }) {}
    std::vector<std::string> lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
    Log::ScopedSink sink_;
};

TEST(DocumentFile, WhatIsNoRegularFileOrTooLargeIsSetAsideLinkAndAll) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& doc, const fs::path& dir)> make;
        bool isLink;
    };
    const Case cases[] = {
        // A FIFO would block an ordinary open until a writer came.
        {"fifo", [](const fs::path& doc, const fs::path&) { ASSERT_EQ(::mkfifo(doc.c_str(), 0600), 0); }, false},
        // A device that never ends.
        {"link to /dev/zero", [](const fs::path& doc, const fs::path&) { fs::create_symlink("/dev/zero", doc); }, true},
        {"link to a folder", [](const fs::path& doc, const fs::path& dir) {
             fs::create_directory(dir / "folder");
             fs::create_symlink(dir / "folder", doc);
         }, true},
        // Sparse, so it costs no disk: one byte past the cap.
        {"file over the cap", [](const fs::path& doc, const fs::path&) {
             { std::ofstream(doc) << "{}"; }
             fs::resize_file(doc, DocumentFile::maximumSize + 1);
         }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        auto clock = std::make_shared<FixedWallClock>(Date::fromUnixSeconds(1000));
        fs::path doc = dir / "settings.json";
        c.make(doc, dir.path());
        CapturedLog log;
        DocumentFile file(doc, clock);
        EXPECT_FALSE(file.read());
        EXPECT_FALSE(file.isBlocked());
        fs::path aside = dir / "settings.json.corrupt-1000";
        EXPECT_FALSE(fs::exists(fs::symlink_status(doc)));
        EXPECT_EQ(fs::is_symlink(fs::symlink_status(aside)), c.isLink) << "the link itself is moved";
        EXPECT_EQ(log.lines(), std::vector<std::string>{"warning documents: A damaged document was set aside as \u201c" +
                                                        aside.string() + "\u201d; its defaults are in use."});
    }
    // A file of exactly the cap is still a document.
    TempFolder dir;
    fs::path doc = dir / "doc.json";
    { std::ofstream(doc) << "{}"; }
    fs::resize_file(doc, DocumentFile::maximumSize);
    DocumentFile file(doc, nullptr);
    auto bytes = file.read();
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->size(), DocumentFile::maximumSize);
}

TEST(DocumentFile, SettingAsideLogsTheNewNameButNeverTheContent) {
    TempFolder dir;
    testing::writeFile(dir / "doc.json", "secret-token-123");
    CapturedLog log;
    DocumentFile file(dir / "doc.json", std::make_shared<FixedWallClock>(Date::fromUnixSeconds(7)));
    file.setAside();
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("doc.json.corrupt-7"), std::string::npos);
    EXPECT_EQ(log.lines()[0].find("secret-token"), std::string::npos);
}

TEST(FileProtection, AWriteRemovesOnlyItsOwnLeftoverTemporaryFiles) {
    TempFolder dir;
    const std::vector<std::string> others = {
        ".doc.json.tmp-abc12",     // not six characters
        ".doc.json.tmp-abc1234",   // nor seven
        ".other.json.tmp-abc123",  // another document's
        "doc.json.tmp-abc123",     // not hidden
        ".doc.json.tmp-ab.123",    // not the pattern's characters
    };
    for (const auto& name : others) testing::writeFile(dir / name, "x");
    testing::writeFile(dir / ".doc.json.tmp-Ab12Zz", "left by a kill");
    testing::writeFile(dir / ".doc.json.tmp-000000", "another");
    fs::create_directory(dir / ".doc.json.tmp-dir123");  // a folder is never ours
    FileProtection::writeAtomically(dir / "doc.json", "new");
    auto expected = others;
    expected.push_back(".doc.json.tmp-dir123");
    expected.push_back("doc.json");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(testing::namesIn(dir.path()), expected);
    EXPECT_EQ(testing::readFile(dir / "doc.json"), "new");
}

TEST(FileProtection, AnAtomicWriteThroughALinkReplacesItsTargetAndKeepsTheLink) {
    TempFolder dir;
    testing::writeFile(dir / "real" / "settings.json", "old");
    fs::create_directory(dir / "data");
    // A relative link, read from the link's own folder, through a second link.
    fs::create_symlink("../real/settings.json", dir / "data" / "middle.json");
    fs::create_symlink("middle.json", dir / "data" / "settings.json");
    FileProtection::writeAtomically(dir / "data" / "settings.json", "new");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "data" / "settings.json")));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "data" / "middle.json")));
    EXPECT_EQ(testing::readFile(dir / "real" / "settings.json"), "new");
    EXPECT_EQ(testing::namesIn(dir / "real"), std::vector<std::string>{"settings.json"});
    EXPECT_EQ(testing::namesIn(dir / "data"), (std::vector<std::string>{"middle.json", "settings.json"}));

    // A link whose target does not exist yet: the target is created.
    fs::create_symlink(dir / "real" / "new.json", dir / "data" / "dangling.json");
    FileProtection::writeAtomically(dir / "data" / "dangling.json", "made");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "data" / "dangling.json")));
    EXPECT_EQ(testing::readFile(dir / "real" / "new.json"), "made");

    // A loop of links is refused, not followed for ever.
    fs::create_symlink("loop-b", dir / "data" / "loop-a");
    fs::create_symlink("loop-a", dir / "data" / "loop-b");
    EXPECT_THROW(FileProtection::writeAtomically(dir / "data" / "loop-a", "x"), fs::filesystem_error);
}

TEST(FileProtection, AtomicWritesArePrivateAndLeaveNoTemporaryFile) {
    TempFolder dir;
    FileProtection::prepareDirectory(dir / "a" / "b");
    EXPECT_EQ(testing::modeOf(dir / "a"), 0700u);
    EXPECT_EQ(testing::modeOf(dir / "a" / "b"), 0700u);
    fs::path file = dir / "a" / "b" / "doc.json";
    FileProtection::writeAtomically(file, "one");
    FileProtection::writeAtomically(file, "two");
    EXPECT_EQ(testing::readFile(file), "two");
    EXPECT_EQ(testing::modeOf(file), 0600u);
    EXPECT_EQ(testing::namesIn(dir / "a" / "b"), std::vector<std::string>{"doc.json"});

    testing::writeFile(dir / "plain", "x");
    EXPECT_THROW(FileProtection::prepareDirectory(dir / "plain" / "sub"), fs::filesystem_error);
    try {
        FileProtection::writeAtomically(dir / "missing" / "doc.json", "x");
        ADD_FAILURE() << "wrote into a missing folder";
    } catch (const fs::filesystem_error& e) {
        EXPECT_EQ(describeFailure(e), "Could not create a temporary file \u201c" + (dir / "missing").string() +
                                          "\u201d: No such file or directory.");
    }
}

}  // namespace
}  // namespace daxel
