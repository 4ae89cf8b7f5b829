#pragma once
// A dropped-files engine over the real drop vault (in a temporary home and data folder) and a
// real memory database, on a manual main actor and a scripted workspace.

#include "DaxelUI/Drops/DropEngine.hpp"
#include "DaxelStore/Settings/FileDropVault.hpp"
#include "DaxelStore/SQLiteMemoryStore.hpp"
#include "DaxelStore/SharedStoreInterfaces.hpp"
#include "DaxelStoreTests/TempFolder.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

namespace daxel::test {

using namespace daxel;
using namespace daxel::ui;
namespace fs = std::filesystem;


inline const std::string noteText = "Meeting notes: ship the beta on Friday and call the printer.";

inline DaxelServices servicesWith(std::shared_ptr<MemoryStore> store, std::shared_ptr<DropStoring> drops,
                           std::shared_ptr<const WallClock> clock) {
    return DaxelServices(std::move(store), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr, std::move(clock), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, std::move(drops), nullptr, nullptr, false);
}

inline std::string fileURL(const fs::path& path) { return "file://" + path.string(); }

/// A home with its corvan-daxel folder, a data folder with the vault's index and the memory, and
/// a Trash that takes removed copies.
struct DropBench {
    daxel::testing::TempFolder root;
    std::shared_ptr<const WallClock> clock = std::make_shared<FixedWallClock>(Date(760000000));
    std::shared_ptr<FileDropVault> vault = std::make_shared<FileDropVault>(
        root.path() / "home" / "corvan-daxel", root.path() / "data" / "drops.json", clock,
        [this](const fs::path& item) {
            std::error_code error;
            fs::create_directories(root.path() / "trash", error);
            fs::rename(item, root.path() / "trash" / item.filename(), error);
            return !error;
        });
    std::shared_ptr<SQLiteMemoryStore> sqlite;
    std::shared_ptr<SharedStoreInterfaces> memory;
    ManualMainActor main;
    std::shared_ptr<ScriptedWorkspace> workspace = std::make_shared<ScriptedWorkspace>();
    std::unique_ptr<DropEngine> engine;
    std::vector<std::string> sentences;

    explicit DropBench(bool readOnlyMemory = false) {
        fs::create_directories(root.path() / "data");
        const auto database = root.path() / "data" / "daxel.sqlite";
        if (readOnlyMemory) SQLiteMemoryStore(StoreLocation::file(database), false, clock);  // created, then reopened
        sqlite = std::make_shared<SQLiteMemoryStore>(StoreLocation::file(database), readOnlyMemory, clock);
        memory = std::make_shared<SharedStoreInterfaces>(sqlite);
        engine = std::make_unique<DropEngine>(servicesWith(memory, vault, clock), main, workspace);
        engine->onSaved = [this](const std::string& s) { sentences.push_back(s); };
        engine->start();
    }
    ~DropBench() { engine.reset(); }

    fs::path source(const std::string& relative) const { return root.path() / "desk" / relative; }

    /// Runs the main actor until `done` holds (the vault's list arrives on a thread of its own).
    bool settle(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            main.drainUntilIdle();
            if (done()) return true;
            std::this_thread::yield();
        }
        return false;
    }

    void dropAndLearn(std::vector<std::string> urls) {
        const auto before = sentences.size();
        engine->drop(std::move(urls));
        main.drainUntilIdle();
        ASSERT_EQ(sentences.size(), before + 1);
    }

    std::vector<SourceRecord> records() { return sqlite->sourcesPendingExtraction(1000, 100); }

    std::optional<DroppedItem> item(const std::string& name) {
        for (const auto& i : vault->list())
            if (i.name == name) return i;
        return std::nullopt;
    }
};


}  // namespace daxel::test
