// The dropped-files engine over the real drop vault (in a temporary home and data folder) and a
// real memory database: the sentence of each drop, the evidence learned from kept items, and the
// files tab's navigation.
#include "DaxelUI/Drops/DropEngine.hpp"
#include "DaxelUITests/Panel/DropBench.hpp"

#include "DaxelCore/Privacy/ContentFingerprint.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "DaxelStore/Settings/FileDropVault.hpp"
#include "DaxelStore/SQLiteMemoryStore.hpp"
#include "DaxelStore/SharedStoreInterfaces.hpp"
#include "DaxelStoreTests/TempFolder.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

using namespace daxel;
using namespace daxel::ui;
using daxel::testing::writeFile;
namespace fs = std::filesystem;

using namespace daxel::test;

TEST(DropEngine, theSentenceOfADrop) {
    const DropFailure gone{"notes.txt", "It no longer exists."};
    const DropFailure other{"b.txt", "It no longer exists."};
    struct Case {
        std::size_t saved;
        std::vector<DropFailure> failures;
        std::string sentence;
    };
    const Case cases[] = {
        {1, {}, "Saved to corvan-daxel"},
        {1, {gone, other}, "Saved to corvan-daxel (2 failed)"},
        {3, {gone}, "Saved 3 items to corvan-daxel (1 failed)"},
        {2, {}, "Saved 2 items to corvan-daxel"},
        {0, {}, "Saved 0 items to corvan-daxel"},
        {0, {gone, other}, "Couldn't save notes.txt: It no longer exists."},
    };
    for (const auto& c : cases) EXPECT_EQ(DropEngine::message(c.saved, c.failures), c.sentence);
}

TEST(DropEngine, aDropIsToldAndItsItemsArriveFromTheVault) {
    DropBench bench;
    EXPECT_TRUE(bench.engine->isAvailable());
    EXPECT_EQ(bench.engine->folderURL(), bench.vault->folderURL());
    writeFile(bench.source("notes.txt"), noteText);

    bench.engine->drop({fileURL(bench.source("notes.txt")), fileURL(bench.source("gone.txt")), "https://example.test/x"});
    EXPECT_TRUE(*bench.engine->isSaving);
    bench.main.drainUntilIdle();
    EXPECT_FALSE(*bench.engine->isSaving);
    EXPECT_EQ(bench.sentences, std::vector<std::string>{"Saved to corvan-daxel (1 failed)"});
    EXPECT_EQ(*bench.engine->lastMessage, "Saved to corvan-daxel (1 failed)");
    ASSERT_TRUE(bench.settle([&] { return bench.engine->items->size() == 1 && bench.engine->items->front().learnedFileCount == 1; }));
    EXPECT_EQ(bench.engine->items->front().name, "notes.txt");

    // Nothing kept, nothing reported: a web address only.
    bench.dropAndLearn({"https://example.test/y"});
    EXPECT_EQ(bench.sentences.back(), "Saved 0 items to corvan-daxel");
    // An empty drop is no drop.
    bench.engine->drop({});
    EXPECT_FALSE(*bench.engine->isSaving);
}

TEST(DropEngine, aKeptFolderBecomesAtMostThirtyRecords) {
    DropBench bench;
    for (int i = 0; i < 50; ++i)
        writeFile(bench.source("Project/src/file" + std::to_string(i) + ".txt"), noteText + " Part " + std::to_string(i));
    for (int i = 0; i < 10; ++i) writeFile(bench.source("Project/images/p" + std::to_string(i) + ".png"), "\x89PNG....");
    writeFile(bench.source("Project/.git/config"), "[core] repositoryformatversion = 0 and more text");

    bench.dropAndLearn({fileURL(bench.source("Project"))});
    EXPECT_EQ(bench.sentences.back(), "Saved to corvan-daxel");
    const auto records = bench.records();
    ASSERT_EQ(records.size(), 30u);
    const auto kept = bench.item("Project");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->learnedFileCount, 30);

    for (const auto& r : records) {
        EXPECT_EQ(r.kind, SourceKind::importFile);
        EXPECT_EQ(r.app.name, "Dropped file");
        EXPECT_FALSE(r.app.bundleID);
        EXPECT_EQ(r.extractionState, ExtractionState::pending);
        EXPECT_EQ(r.seenCount, 1);
        EXPECT_EQ(r.capturedAt, Date(760000000));
        EXPECT_EQ(r.id.rawValue, Text::lowercased(r.id.rawValue));
        EXPECT_EQ(r.id.rawValue.size(), 36u);
        ASSERT_TRUE(r.windowTitle);
        EXPECT_TRUE(r.windowTitle->starts_with("Project/src/file")) << *r.windowTitle;
        ASSERT_TRUE(r.documentPath);
        // The kept copy, not the dropped original.
        EXPECT_EQ(*r.documentPath, (bench.vault->folderURL() / *r.windowTitle).string());
        EXPECT_EQ(r.contentHash, ContentFingerprint::hash(r.text + "|" + *r.windowTitle));
    }
}

TEST(DropEngine, anImageIsKeptButNotLearned) {
    DropBench bench;
    writeFile(bench.source("photo.png"), "\x89PNG image bytes that are not text");
    bench.dropAndLearn({fileURL(bench.source("photo.png"))});
    EXPECT_TRUE(bench.records().empty());
    ASSERT_TRUE(bench.item("photo.png"));
    EXPECT_EQ(bench.item("photo.png")->learnedFileCount, 0);
}

TEST(DropEngine, theSameFileDroppedAgainIsANewRecordUntilItsNameComesBack) {
    DropBench bench;
    writeFile(bench.source("notes.txt"), noteText);
    bench.dropAndLearn({fileURL(bench.source("notes.txt"))});
    bench.dropAndLearn({fileURL(bench.source("notes.txt"))});
    ASSERT_TRUE(bench.item("notes 2.txt"));
    EXPECT_EQ(bench.records().size(), 2u);

    bench.engine->remove(*bench.item("notes.txt"));
    bench.main.drainUntilIdle();
    ASSERT_FALSE(bench.item("notes.txt"));

    // Kept under the old name again: same title, same text, so the memory counts the earlier
    // record as seen again, and the file still counts as learned.
    bench.dropAndLearn({fileURL(bench.source("notes.txt"))});
    const auto again = bench.item("notes.txt");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->learnedFileCount, 1);
    const auto records = bench.records();
    ASSERT_EQ(records.size(), 2u);
    int64_t seen = 0;
    for (const auto& r : records) seen += r.seenCount;
    EXPECT_EQ(seen, 3);
}

TEST(DropEngine, aKeyAcrossTheCutIsStoredRedacted) {
    DropBench bench;
    const std::string key = "sk-ant-api03-ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    writeFile(bench.source("dump.log"), std::string(23'989, 'a') + " " + key + " trailing words\nmore");
    bench.dropAndLearn({fileURL(bench.source("dump.log"))});
    const auto records = bench.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].text.find("sk-ant"), std::string::npos);
    EXPECT_EQ(records[0].text.find("ABCDEFGHIJ"), std::string::npos);
}

TEST(DropEngine, recordsTheMemoryRefusesAreSkippedAndNothingIsCounted) {
    DropBench bench(/*readOnlyMemory=*/true);
    writeFile(bench.source("notes.txt"), noteText);
    bench.dropAndLearn({fileURL(bench.source("notes.txt"))});
    EXPECT_EQ(bench.sentences.back(), "Saved to corvan-daxel");
    ASSERT_TRUE(bench.item("notes.txt"));
    EXPECT_EQ(bench.item("notes.txt")->learnedFileCount, 0);
}

TEST(DropEngine, browsingAKeptFolderAndSteppingBack) {
    DropBench bench;
    writeFile(bench.source("Project/src/main.c"), noteText);
    writeFile(bench.source("Project/README.md"), noteText);
    bench.dropAndLearn({fileURL(bench.source("Project"))});
    const auto project = bench.item("Project");
    ASSERT_TRUE(project);
    int navigations = 0;
    bench.engine->onNavigate = [&] { ++navigations; };

    EXPECT_FALSE(bench.engine->goBack());  // nothing open
    EXPECT_EQ(navigations, 0);

    bench.engine->open(*project);
    EXPECT_EQ(*bench.engine->location, fs::path(project->storedPath));
    EXPECT_EQ(bench.engine->breadcrumb(), "Project");
    const auto src = fs::path(project->storedPath) / "src";
    bench.engine->enter(src);
    EXPECT_EQ(bench.engine->breadcrumb(), "Project/src");
    bench.engine->enter(src / "main.c");
    EXPECT_EQ(*bench.engine->previewing, src / "main.c");
    EXPECT_EQ(*bench.engine->location, src);  // the folder stays
    EXPECT_TRUE(bench.engine->isBrowsing());

    bench.engine->enter(src / "missing.c");  // nothing there: nothing happens
    EXPECT_EQ(navigations, 3);

    EXPECT_TRUE(bench.engine->goBack());  // closes the preview
    EXPECT_FALSE(bench.engine->previewing->has_value());
    EXPECT_EQ(*bench.engine->location, src);
    EXPECT_TRUE(bench.engine->goBack());  // one folder up
    EXPECT_EQ(*bench.engine->location, fs::path(project->storedPath));
    EXPECT_TRUE(bench.engine->goBack());  // the top of the kept folder: back to the list
    EXPECT_FALSE(bench.engine->location->has_value());
    EXPECT_FALSE(bench.engine->isBrowsing());
    EXPECT_FALSE(bench.engine->goBack());
    EXPECT_EQ(navigations, 6);

    // Outside the kept-files folder the breadcrumb is the folder's own name.
    bench.engine->enter(bench.source("Project/src"));
    EXPECT_EQ(bench.engine->breadcrumb(), "src");
    bench.engine->resetBrowsing();
    EXPECT_FALSE(bench.engine->isBrowsing());
    EXPECT_EQ(navigations, 8);
}

TEST(DropEngine, contentsListFoldersFirstThenNamesByNumberValue) {
    daxel::testing::TempFolder folder;
    fs::create_directories(folder.path() / "A");
    fs::create_directories(folder.path() / "z-folder");
    writeFile(folder.path() / "b.txt", "bb");
    writeFile(folder.path() / "file10.txt", "1234567890");
    writeFile(folder.path() / "file2.txt", "12");
    writeFile(folder.path() / ".hidden", "secret");
    const auto entries = DropEngine::contents(folder.path());
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.url.filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"A", "z-folder", "b.txt", "file2.txt", "file10.txt"}));
    EXPECT_TRUE(entries[0].isDirectory);
    EXPECT_EQ(entries[0].byteSize, 0);
    EXPECT_FALSE(entries[2].isDirectory);
    EXPECT_EQ(entries[4].byteSize, 10);
    EXPECT_TRUE(entries[4].modified.has_value());
    EXPECT_TRUE(DropEngine::contents(folder.path() / "missing").empty());
}

TEST(DropEngine, workspaceActionsOnKeptCopies) {
    DropBench bench;
    writeFile(bench.source("notes.txt"), noteText);
    bench.dropAndLearn({fileURL(bench.source("notes.txt"))});
    const auto kept = bench.item("notes.txt");
    ASSERT_TRUE(kept);
    bench.engine->openExternally(kept->storedPath);
    bench.engine->reveal(*kept);
    fs::remove_all(bench.vault->folderURL());
    bench.engine->openFolder();  // makes the folder again first
    EXPECT_TRUE(fs::is_directory(bench.vault->folderURL()));
    bench.main.drainUntilIdle();
    EXPECT_EQ(bench.workspace->calls,
              (std::vector<std::string>{"open " + kept->storedPath, "reveal " + kept->storedPath,
                                        "folder " + bench.vault->folderURL().string()}));
    EXPECT_FALSE(*bench.engine->unopenedFolder);
}

TEST(DropEngine, aFolderNothingOpensIsNamedUntilTheNextTryAndItsPathCopies) {
    DropBench bench;
    std::vector<std::string> copied;
    bench.engine->copyText = [&](const std::string& text) { copied.push_back(text); };
    const fs::path folder = bench.vault->folderURL();
    struct Case {
        bool opens;
        std::optional<fs::path> named;
    };
    // Each try starts without the notice; a failing one leaves it, a later success clears it.
    for (const Case& c : {Case{false, folder}, Case{false, folder}, Case{true, std::nullopt}, Case{false, folder}}) {
        bench.workspace->answer = c.opens;
        bench.engine->openFolder();
        EXPECT_FALSE(*bench.engine->unopenedFolder) << "a try under way names nothing yet";
        bench.main.drainUntilIdle();
        EXPECT_EQ(*bench.engine->unopenedFolder, c.named) << "opens " << c.opens;
    }
    bench.engine->copyFolderPath();
    EXPECT_EQ(copied, std::vector<std::string>{folder.string()});
    bench.engine->dismissFolderNotice();
    EXPECT_FALSE(*bench.engine->unopenedFolder);
}

TEST(DropEngine, withoutAStoreTheFeatureDoesNothing) {
    ManualMainActor main;
    auto workspace = std::make_shared<ScriptedWorkspace>();
    DropEngine engine(servicesWith(nullptr, nullptr, std::make_shared<FixedWallClock>()), main, workspace);
    engine.start();
    engine.drop({"file:///tmp/x"});
    EXPECT_FALSE(*engine.isSaving);
    EXPECT_FALSE(engine.isAvailable());
    EXPECT_FALSE(engine.folderURL());
    engine.openFolder();
    EXPECT_TRUE(workspace->calls.empty());
    engine.enter("/");
    EXPECT_FALSE(engine.breadcrumb());
    main.drainUntilIdle();
}

namespace {

/// A drop store that answers each drop (by its first file's name) when the test releases it.
class GatedDrops final : public DropStoring {
public:
    explicit GatedDrops(fs::path folder) : folder_(std::move(folder)) {}
    const fs::path& folderURL() const override { return folder_; }
    std::vector<DroppedItem> list() override { return {}; }
    DropResult add(const std::vector<std::string>& urls) override {
        const std::string name = fs::path(urls.front()).filename().string();
        std::unique_lock lock(mutex_);
        ++calls_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return released_.contains(name); });
        return DropResult{{}, {DropFailure{name, "It no longer exists."}}, {}};
    }
    void setLearned(const UUID&, int64_t) override {}
    void remove(const UUID&) override {}
    AsyncStream<std::vector<DroppedItem>> updates() override {
        auto made = AsyncStream<std::vector<DroppedItem>>::makeStream();
        return std::move(made.stream);
    }

    void waitForCalls(std::size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return calls_ >= count; });
    }
    void release(const std::string& name) {
        std::lock_guard lock(mutex_);
        released_.insert(name);
        changed_.notify_all();
    }

private:
    fs::path folder_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t calls_ = 0;
    std::set<std::string> released_;
};

}  // namespace

TEST(DropEngine, overlappingDropsClearTheSavingFlagWithTheFirstAnswer) {
    ManualMainActor main;
    auto drops = std::make_shared<GatedDrops>("/nonexistent/corvan-daxel");
    DropEngine engine(servicesWith(nullptr, drops, std::make_shared<FixedWallClock>()), main, nullptr);
    std::vector<std::string> told;
    engine.onSaved = [&](const std::string& s) { told.push_back(s); };

    engine.drop({"file:///desk/first.txt"});
    engine.drop({"file:///desk/second.txt"});
    drops->waitForCalls(2);
    EXPECT_TRUE(*engine.isSaving);

    drops->release("second.txt");  // the later drop answers first
    while (main.pending() == 0) std::this_thread::yield();
    main.drain();
    EXPECT_FALSE(*engine.isSaving);
    EXPECT_EQ(told, std::vector<std::string>{"Couldn't save second.txt: It no longer exists."});

    drops->release("first.txt");
    main.drainUntilIdle();
    EXPECT_EQ(*engine.lastMessage, "Couldn't save first.txt: It no longer exists.");
    EXPECT_EQ(told.size(), 2u);
}
