#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelStore/Settings/FileDropVault.hpp"
#include "DaxelStoreTests/TempFolder.hpp"

namespace daxel {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

std::string fileURL(const fs::path& p) { return "file://" + p.string(); }

class DropVaultTest : public ::testing::Test {
protected:
    fs::path dropFolder() const { return dir / "home" / "corvan-daxel"; }
    fs::path index() const { return dir / "data" / "drops.json"; }
    std::unique_ptr<FileDropVault> open(fs::path folder = {}) {
        return std::make_unique<FileDropVault>(folder.empty() ? dropFolder() : folder, index(), clock,
                                               [this](const fs::path& p) {
                                                   trashed.push_back(p);
                                                   return true;
                                               });
    }
    fs::path source(const std::string& name, const std::string& bytes = "content") {
        fs::path p = dir / "desktop" / name;
        testing::writeFile(p, bytes);
        return p;
    }
    static std::vector<std::string> reasons(const DropResult& r) {
        std::vector<std::string> out;
        for (const auto& f : r.failures) out.push_back(f.name + ": " + f.reason);
        return out;
    }

    TempFolder dir;
    std::shared_ptr<FixedWallClock> clock = std::make_shared<FixedWallClock>(Date::fromUnixSeconds(1700000000));
    std::vector<fs::path> trashed;
};

TEST_F(DropVaultTest, SameNameTwiceGetsANumber) {
    auto vault = open();
    fs::path report = source("report.pdf");
    auto first = vault->add({fileURL(report)});
    auto second = vault->add({fileURL(report)});
    ASSERT_EQ(first.saved.size(), 1u);
    ASSERT_EQ(second.saved.size(), 1u);
    EXPECT_EQ(first.saved[0].name, "report.pdf");
    EXPECT_EQ(second.saved[0].name, "report 2.pdf");
    EXPECT_EQ(first.saved[0].originalPath, report.string());
    EXPECT_EQ(second.saved[0].originalPath, report.string());
    EXPECT_EQ(second.saved[0].storedPath, (dropFolder() / "report 2.pdf").string());
    EXPECT_EQ(testing::readFile(dropFolder() / "report 2.pdf"), "content");
    EXPECT_EQ(second.saved[0].storedURL(), fileURL(dropFolder() / "report%202.pdf"));
}

TEST_F(DropVaultTest, UniqueNames) {
    fs::create_directories(dir / "f");
    for (const char* taken : {"report.pdf", "report 2.pdf", "Photos", "archive.tar.gz", ".env", "notes."})
        testing::writeFile(dir / "f" / taken, "");
    const std::pair<const char*, const char*> table[] = {
        {"report.pdf", "report 3.pdf"}, {"Photos", "Photos 2"}, {"archive.tar.gz", "archive.tar 2.gz"},
        {".env", ".env 2"},            {"notes.", "notes. 2"}, {"fresh.txt", "fresh.txt"},
    };
    for (const auto& [name, expected] : table)
        EXPECT_EQ(FileDropVault::uniqueDestination(name, dir / "f"), dir / "f" / expected) << name;
}

TEST_F(DropVaultTest, WhatIsRefusedAndWhatIsKept) {
    auto vault = open();
    fs::create_directories(dropFolder());
    testing::writeFile(dropFolder() / "inside.txt", "x");
    testing::writeFile(dir / "home" / "corvan-daxel-old" / "sibling.txt", "sibling");
    fs::create_directory_symlink(dropFolder(), dir / "desktop-link");
    fs::path gone = source("gone.txt");
    fs::remove(gone);
    auto result = vault->add({
        fileURL(dropFolder()),
        fileURL(dropFolder() / "inside.txt"),
        fileURL(dir / "home" / "corvan-daxel" / ".." / "corvan-daxel" / "inside.txt"),
        fileURL(dir / "desktop-link" / "inside.txt"),
        fileURL(dir / "home"),
        "https://example.com/page.html",
        fileURL(gone),
        fileURL(dir / "home" / "corvan-daxel-old" / "sibling.txt"),
    });
    EXPECT_EQ(reasons(result), (std::vector<std::string>{
                                   "corvan-daxel: It is already in your corvan-daxel folder.",
                                   "inside.txt: It is already in your corvan-daxel folder.",
                                   "inside.txt: It is already in your corvan-daxel folder.",
                                   "inside.txt: It is already in your corvan-daxel folder.",
                                   "home: It holds your corvan-daxel folder.",
                                   "gone.txt: It no longer exists.",
                               }));
    ASSERT_EQ(result.saved.size(), 1u);
    EXPECT_EQ(result.saved[0].name, "sibling.txt");
    EXPECT_FALSE(result.indexFailure);
}

TEST_F(DropVaultTest, AnEmptyDropCreatesTheFolderAndWritesNothing) {
    auto vault = open();
    auto result = vault->add({});
    EXPECT_TRUE(result.saved.empty());
    EXPECT_TRUE(result.failures.empty());
    EXPECT_TRUE(fs::is_directory(dropFolder()));
    EXPECT_FALSE(fs::exists(index()));
}

TEST_F(DropVaultTest, AFolderThatCannotBeCreatedFailsEveryURL) {
    testing::writeFile(dir / "plain", "x");
    auto vault = open(dir / "plain" / "corvan-daxel");
    auto result = vault->add({fileURL(source("a.txt")), "https://example.com/b.html"});
    EXPECT_EQ(reasons(result), (std::vector<std::string>{"a.txt: Couldn't create the corvan-daxel folder.",
                                                         "b.html: Couldn't create the corvan-daxel folder."}));
    EXPECT_FALSE(fs::exists(index()));
}

TEST_F(DropVaultTest, Measuring) {
    fs::path folder = dir / "m";
    testing::writeFile(folder / "a.txt", std::string(10, 'a'));
    testing::writeFile(folder / "sub" / "b.txt", std::string(20, 'b'));
    testing::writeFile(folder / ".hidden", std::string(100, 'h'));
    testing::writeFile(folder / ".git" / "objects" / "c", std::string(1000, 'c'));
    fs::create_symlink(folder / "a.txt", folder / "link");
    auto m = FileDropVault::measure(folder, true);
    EXPECT_EQ(m.byteSize, 30);
    EXPECT_EQ(m.fileCount, 2);
    fs::create_directories(dir / "empty");
    m = FileDropVault::measure(dir / "empty", true);
    EXPECT_EQ(m.byteSize, 0);
    EXPECT_EQ(m.fileCount, 0);
    m = FileDropVault::measure(folder / "a.txt", false);
    EXPECT_EQ(m.byteSize, 10);
    EXPECT_EQ(m.fileCount, 1);
    m = FileDropVault::measure(dir / "missing", true);
    EXPECT_EQ(m.fileCount, 0);

    auto vault = open();
    auto kept = vault->add({fileURL(folder)});
    ASSERT_EQ(kept.saved.size(), 1u);
    EXPECT_TRUE(kept.saved[0].isFolder);
    EXPECT_EQ(kept.saved[0].byteSize, 30);
    EXPECT_EQ(kept.saved[0].fileCount, 2);
    EXPECT_TRUE(fs::is_symlink(dropFolder() / "m" / "link"));
}

TEST_F(DropVaultTest, AFailedCopyLeavesNothingBehind) {
    fs::path folder = dir / "with-pipe";
    testing::writeFile(folder / "a.txt", "a");
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    auto vault = open();
    auto result = vault->add({fileURL(folder), fileURL(source("ok.txt"))});
    ASSERT_EQ(result.failures.size(), 1u);
    EXPECT_EQ(result.failures[0].name, "with-pipe");
    EXPECT_FALSE(result.failures[0].reason.empty());
    EXPECT_EQ(testing::namesIn(dropFolder()), std::vector<std::string>{"ok.txt"});
    EXPECT_EQ(vault->list().size(), 1u);
}

TEST_F(DropVaultTest, LearnedCountsWriteOnlyWhenTheyChange) {
    auto vault = open();
    auto item = vault->add({fileURL(source("a.txt"))}).saved.at(0);
    auto stream = vault->updates();
    EXPECT_EQ(stream.next()->size(), 1u);
    fs::remove(index());
    vault->setLearned(item.id, 0);
    vault->setLearned(UUID::make(), 3);
    EXPECT_FALSE(fs::exists(index()));
    vault->setLearned(item.id, 1);
    EXPECT_EQ(stream.next()->at(0).learnedFileCount, 1) << "the unchanged calls sent nothing";
    EXPECT_EQ(open()->list().at(0).learnedFileCount, 1);
}

TEST_F(DropVaultTest, RemovingTrashesOnlyCopiesInsideTheDropFolder) {
    auto vault = open();
    auto item = vault->add({fileURL(source("a.txt"))}).saved.at(0);
    vault->remove(item.id);
    EXPECT_EQ(trashed, std::vector<fs::path>{dropFolder() / "a.txt"});
    EXPECT_TRUE(vault->list().empty());

    // Entries whose stored path leads outside, plainly, through "..", or through a link.
    fs::path outside = source("outside.txt");
    fs::create_directory_symlink(dir / "desktop", dropFolder() / "escape");
    const std::string stored[] = {
        outside.string(),
        (dropFolder() / ".." / ".." / "desktop" / "outside.txt").string(),
        (dropFolder() / "escape" / "outside.txt").string(),
        dropFolder().string(),
        (dropFolder().string() + "-old/outside.txt"),
    };
    std::string entries = "[";
    for (size_t i = 0; i < std::size(stored); ++i) {
        if (i) entries += ",";
        entries += R"({"id":"00000000-0000-4000-8000-00000000000)" + std::to_string(i) +
                   R"(","name":"outside.txt","isFolder":false,"originalPath":"/x","storedPath":")" + stored[i] +
                   R"(","byteSize":1,"fileCount":1,"droppedAt":"2024-01-01T00:00:00Z","learnedFileCount":0})";
    }
    testing::writeFile(index(), entries + "]");
    trashed.clear();
    auto reopened = open();
    for (size_t i = 0; i < std::size(stored); ++i)
        reopened->remove(*UUID::parse("00000000-0000-4000-8000-00000000000" + std::to_string(i)));
    EXPECT_TRUE(trashed.empty());
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_TRUE(reopened->list().empty());
    EXPECT_EQ(testing::readFile(index()), "[\n\n]");
}

TEST_F(DropVaultTest, SubscribersGetTheCurrentListThenTheNewest) {
    auto vault = open();
    vault->add({fileURL(source("a.txt"))});
    auto stream = vault->updates();
    EXPECT_EQ(stream.next()->size(), 1u);
    vault->add({fileURL(source("b.txt"))});
    clock->advance(1);
    vault->add({fileURL(source("c.txt"))});
    auto latest = *stream.next();
    ASSERT_EQ(latest.size(), 3u);
    EXPECT_EQ(latest[0].name, "c.txt");
    EXPECT_EQ(vault->subscriberCount(), 1u);
    {
        auto gone = std::move(stream);
    }
    EXPECT_EQ(vault->subscriberCount(), 0u);
}

TEST_F(DropVaultTest, IndexFormatAndOrderAfterARestart) {
    auto vault = open();
    clock->set(Date::fromUnixSeconds(1700000000.2));
    vault->add({fileURL(source("first.txt"))});
    clock->set(Date::fromUnixSeconds(1700000000.7));
    vault->add({fileURL(source("second.txt"))});
    EXPECT_EQ(vault->list().at(0).name, "second.txt");
    JSONValue json = JSONValue::parse(testing::readFile(index()));
    ASSERT_EQ(json.arrayValue()->size(), 2u);
    EXPECT_EQ((*json.arrayValue())[0].find("droppedAt")->compact(), R"("2023-11-14T22:13:20Z")");
    EXPECT_EQ(testing::modeOf(index()), 0600u);
    std::string text = testing::readFile(index());
    EXPECT_EQ(text.rfind("[\n  {\n    \"byteSize\" : 7,\n    \"droppedAt\"", 0), 0u) << text;
    auto reopened = open();
    EXPECT_EQ(reopened->list().at(0).name, "first.txt") << "equal times keep the order they were added in";
    fs::remove(dropFolder() / "first.txt");
    EXPECT_EQ(reopened->list().size(), 1u);
    testing::writeFile(dropFolder() / "first.txt", "back");
    EXPECT_EQ(reopened->list().size(), 2u);
}

TEST_F(DropVaultTest, ADamagedIndexIsSetAsideAndReplaced) {
    testing::writeFile(index(), R"([{"id":"00000000-0000-4000-8000-000000000001","name":"a","isFolder":false,)"
                                R"("originalPath":"/a","storedPath":"/a","byteSize":1,"fileCount":1,)"
                                R"("droppedAt":"2024-01-01T00:00:00.5Z","learnedFileCount":0}])");
    std::string damaged = testing::readFile(index());
    auto vault = open();
    EXPECT_TRUE(vault->list().empty());
    vault->add({fileURL(source("a.txt"))});
    EXPECT_EQ(testing::readFile(dir / "data" / "drops.json.corrupt-1700000000"), damaged);
    EXPECT_EQ(open()->list().size(), 1u);
}

TEST_F(DropVaultTest, AFailedIndexWriteIsReported) {
    testing::writeFile(dir / "plain", "x");
    FileDropVault vault(dropFolder(), dir / "plain" / "drops.json", clock, [](const fs::path&) { return true; });
    auto stream = vault.updates();
    (void)stream.next();
    auto result = vault.add({fileURL(source("a.txt"))});
    ASSERT_EQ(result.saved.size(), 1u);
    ASSERT_TRUE(result.indexFailure);
    EXPECT_EQ(stream.next()->size(), 1u) << "subscribers are told all the same";
    EXPECT_THROW(vault.setLearned(result.saved[0].id, 1), DaxelError);
    EXPECT_EQ(vault.list().at(0).learnedFileCount, 1);
    EXPECT_THROW(vault.remove(result.saved[0].id), DaxelError);
    EXPECT_TRUE(vault.list().empty());
}

class DropVaultHomeTest : public DropVaultTest {
protected:
    void SetUp() override {
        if (const char* home = std::getenv("HOME")) savedHome = home;
        ::setenv("HOME", (dir / "home").c_str(), 1);
        fs::create_directories(dir / "home");
    }
    void TearDown() override {
        if (savedHome) ::setenv("HOME", savedHome->c_str(), 1);
        else ::unsetenv("HOME");
    }
    std::optional<std::string> savedHome;
};

TEST_F(DropVaultHomeTest, TheLegacyFolderMovesIntoPlaceOnce) {
    EXPECT_EQ(FileDropVault::defaultFolder(), dir / "home" / "corvan-daxel");
    fs::path legacy = dir / "home" / "Corvanelle Daxel";
    testing::writeFile(legacy / "old.txt", "old");
    testing::writeFile(dir / "home" / "Corvanelle Daxel 2" / "other.txt", "other");
    auto entry = [](int n, const fs::path& stored) {
        return R"({"id":"00000000-0000-4000-8000-00000000000)" + std::to_string(n) +
               R"(","name":"x","isFolder":false,"originalPath":"/x","storedPath":")" + stored.string() +
               R"(","byteSize":1,"fileCount":1,"droppedAt":"2024-01-01T00:00:00Z","learnedFileCount":0})";
    };
    testing::writeFile(index(), "[" + entry(1, legacy / "old.txt") + "," +
                                    entry(2, dir / "home" / "Corvanelle Daxel 2" / "other.txt") + "]");
    auto vault = open(FileDropVault::defaultFolder());
    EXPECT_FALSE(fs::exists(legacy));
    EXPECT_EQ(testing::readFile(dropFolder() / "old.txt"), "old");
    auto items = vault->list();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].storedPath, (dropFolder() / "old.txt").string());
    EXPECT_EQ(items[1].storedPath, (dir / "home" / "Corvanelle Daxel 2" / "other.txt").string());

    // With both folders present nothing moves.
    testing::writeFile(legacy / "new-old.txt", "x");
    auto again = open(FileDropVault::defaultFolder());
    EXPECT_TRUE(fs::exists(legacy / "new-old.txt"));
    EXPECT_FALSE(fs::exists(dropFolder() / "new-old.txt"));
}

TEST_F(DropVaultHomeTest, RemovedCopiesGoToTheTrash) {
    ::setenv("XDG_DATA_HOME", (dir / "home" / ".local" / "share").c_str(), 1);
    FileDropVault vault(dropFolder(), index(), clock);
    auto item = vault.add({fileURL(source("a.txt"))}).saved.at(0);
    vault.remove(item.id);
    EXPECT_FALSE(fs::exists(dropFolder() / "a.txt"));
    EXPECT_EQ(testing::readFile(dir / "home" / ".local" / "share" / "Trash" / "files" / "a.txt"), "content");
    EXPECT_TRUE(fs::exists(dir / "home" / ".local" / "share" / "Trash" / "info" / "a.txt.trashinfo"));
}

}  // namespace
}  // namespace daxel
