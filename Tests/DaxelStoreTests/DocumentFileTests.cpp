#include <gtest/gtest.h>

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
