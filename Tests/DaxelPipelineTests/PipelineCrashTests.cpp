#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "DaxelPipeline/Journal/PipelineJournal.hpp"
#include "DaxelPipelineTests/PipelineTestSupport.hpp"
#include "DaxelStore/SQLiteMemoryStore.hpp"
#include "DaxelStoreTests/TempFolder.hpp"

extern char** environ;

namespace daxel {
namespace {

/// The crash child, started through posix_spawn (never a bare fork of this threaded process),
/// with the write end of a pipe as its descriptor 3.
class Child {
public:
    Child(const std::filesystem::path& folder, const std::vector<std::string>& mode) {
        int fds[2];
        if (::pipe(fds) != 0) throw std::runtime_error("pipe");
        std::vector<std::string> args{DAXEL_PIPELINE_CRASH_CHILD, folder.string()};
        args.insert(args.end(), mode.begin(), mode.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The read end may itself be descriptor 3: it goes first, then the write end takes 3.
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        if (fds[1] != 3) posix_spawn_file_actions_addclose(&actions, fds[1]);
        const int rc = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (rc != 0) throw std::runtime_error("posix_spawn");
        in_ = ::fdopen(fds[0], "r");
    }
    ~Child() {
        if (pid_ > 0) kill();
        if (in_) std::fclose(in_);
    }

    /// Reads lines until `line` or the end; every line read is kept.
    bool readUntil(const std::string& line) {
        char* buffer = nullptr;
        std::size_t size = 0;
        bool found = false;
        while (::getline(&buffer, &size, in_) > 0) {
            std::string text(buffer);
            if (!text.empty() && text.back() == '\n') text.pop_back();
            lines.push_back(text);
            if (text == line) {
                found = true;
                break;
            }
        }
        std::free(buffer);
        return found;
    }
    void kill() {
        ::kill(pid_, SIGKILL);
        wait();
    }
    int wait() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }
    /// The ids of the lines "<word> ID".
    std::set<std::string> said(const std::string& word) const {
        std::set<std::string> out;
        for (const auto& l : lines)
            if (l.rfind(word + " ", 0) == 0) out.insert(l.substr(word.size() + 1));
        return out;
    }

    std::vector<std::string> lines;

private:
    pid_t pid_ = -1;
    FILE* in_ = nullptr;
};

/// What the graph holds, without ids and times: nodes, edges and memories with confidences.
struct GraphDump {
    std::multiset<std::string> nodes, edges, memories;
    bool operator==(const GraphDump&) const = default;
};

std::string confidence(double c) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9f", c);
    return text;
}

class PipelineCrashTest : public ::testing::Test {
protected:
    testing::TempFolder root;

    /// Record `i` of a series: "<series>-i", captured at `at`, in the notes window `title`.
    static SourceRecord note(const std::string& series, int i, double at, std::string title, std::string text) {
        SourceRecord r;
        r.id = TypedID<SourceRecord>(series + "-" + std::to_string(i));
        r.capturedAt = r.lastSeenAt = Date(at);
        r.seenCount = 1;
        r.app = AppIdentity{"com.notes", "Notes", std::nullopt};
        r.windowTitle = std::move(title);
        r.text = std::move(text);
        r.contentHash = series + "-hash-" + std::to_string(i);
        return r;
    }

    /// Thirty-six records, each naming two people of its own, with a meeting and a decision.
    /// Or, `superseding`, twenty-four records in which twelve people each take a decision and
    /// later replace it by another.
    std::filesystem::path seeded(const std::string& name, bool superseding = false) {
        static const char* firsts[] = {"Kalon", "Mirela", "Tobin", "Seraphine", "Orrin", "Petra", "Quillan", "Rosalind",
                                       "Soren", "Talia", "Ulric", "Verena", "Wystan", "Xanthe", "Yorick", "Zelda",
                                       "Anselm", "Brisa", "Caspian", "Delphine", "Emrys", "Fenella", "Gideon", "Honora",
                                       "Ignatius", "Juno", "Lazarus", "Marisol", "Nestor", "Ottoline", "Percival",
                                       "Quenby", "Rafferty", "Sabine", "Thaddeus", "Ursula"};
        static const char* lasts[] = {"Ruvet", "Tesk", "Halloway", "Brindle", "Castellan", "Dunmore", "Ellery", "Farrow",
                                      "Garrick", "Holloway", "Inchbald", "Jessop", "Kestrel", "Lockwood", "Merriweather",
                                      "Nightingale", "Ormsby", "Pemberton", "Quarrie", "Rookwood", "Sallow", "Thistle",
                                      "Underhill", "Varga", "Whitlock", "Yarrow", "Zabini", "Ashgrove", "Blackthorn",
                                      "Coldwell", "Dimmock", "Eastlake", "Fairweather", "Greaves", "Hartigan", "Ivers"};
        const auto folder = root / name;
        std::filesystem::create_directories(folder);
        SQLiteMemoryStore store(StoreLocation::file(folder / "daxel.sqlite"), false, std::make_shared<SystemWallClock>());
        if (superseding) {
            // Twelve decisions, each taken back later by its own person for another decision.
            static const char* plans[] = {"Atlas", "Borealis", "Cobalt", "Dynamo", "Ember", "Fjord", "Garnet", "Harbor",
                                          "Indigo", "Juniper", "Kestrel", "Lantern", "Meridian", "Nimbus", "Obsidian",
                                          "Pinnacle", "Quasar", "Radiant", "Sequoia", "Tundra", "Umber", "Vortex",
                                          "Willow", "Zephyr"};
            for (int i = 0; i < 24; ++i) {
                const int pair = i % 12;
                const std::string person = std::string(firsts[pair]) + " " + lasts[(pair + 17) % 36];
                const std::string p = "p" + std::to_string(pair);
                store.insertSource(note("plan", i, 500 + i, "plans " + std::to_string(i),
                                        person + " decided " + (i < 12 ? "" : "instead ") + "the " + plans[i] +
                                            " Decision uses " + p + "a " + p + "b " + p + "c " + p + "d."));
            }
            return folder;
        }
        for (int i = 0; i < 36; ++i) {
            const std::string a = std::string(firsts[i]) + " " + lasts[i];
            const std::string b = std::string(firsts[(i + 11) % 36]) + " " + lasts[(i + 5) % 36];
            const std::string w = "w" + std::to_string(i);
            store.insertSource(note("seed", i, 1000 + i, "notes " + std::to_string(i),
                                    a + " met " + b + " in the north office. " + a + " decided " + w + "a " + w + "b " + w +
                                        "c " + w + "d. nothing else happened that afternoon, and the notes end here."));
        }
        return folder;
    }

    static GraphDump dump(const std::filesystem::path& folder) {
        SQLiteMemoryStore store(StoreLocation::file(folder / "daxel.sqlite"), false, std::make_shared<SystemWallClock>());
        GraphDump d;
        NodeQuery all;
        all.limit = 10000;
        std::map<TypedID<Node>, std::string> names;
        for (const auto& n : store.nodes(all)) names[n.id] = n.name;
        for (const auto& [id, name] : names) {
            const auto n = store.node(id);
            d.nodes.insert(name + " " + std::string(enumText(n->kind)) + " " + confidence(n->confidence.rawValue()));
            for (const auto& e : store.edges(id, EdgeDirection::outgoing, std::nullopt))
                d.edges.insert(name + " " + e.kind.rawValue() + " " + names[e.to] + " " +
                               confidence(e.confidence.rawValue()));
        }
        MemoryQuery memories;
        memories.statuses = {MemoryStatus::active, MemoryStatus::superseded, MemoryStatus::retracted};
        memories.limit = 10000;
        for (const auto& m : store.memories(memories))
            d.memories.insert(m.statement + " " + std::string(enumText(m.status)) + " " +
                              confidence(m.confidence.rawValue()));
        return d;
    }

    static std::set<std::string> doneSources(const std::filesystem::path& folder) {
        SQLiteMemoryStore store(StoreLocation::file(folder / "daxel.sqlite"), false, std::make_shared<SystemWallClock>());
        ActivityQuery all;
        all.limit = 10000;
        std::set<std::string> done;
        for (const auto& r : store.activity(all))
            if (r.extractionState == ExtractionState::done) done.insert(r.id.rawValue);
        return done;
    }

    /// Runs the child to the end and checks what a finished run leaves.
    static Child finish(const std::filesystem::path& folder) {
        Child child(folder, {"run"});
        EXPECT_TRUE(child.readUntil("finished"));
        EXPECT_EQ(child.wait(), 0);
        const auto [journal, warning] = PipelineJournalFile{folder / "pipeline-journal.json"}.load();
        EXPECT_EQ(warning, std::nullopt);
        EXPECT_FALSE(journal.inFlight);
        SQLiteMemoryStore store(StoreLocation::file(folder / "daxel.sqlite"), false, std::make_shared<SystemWallClock>());
        EXPECT_EQ(store.statistics().pendingExtractionCount, 0);
        return child;
    }
};

TEST_F(PipelineCrashTest, AnExtractionKilledAnywhereEndsAsIfItHadRunThrough) {
    const auto reference = seeded("reference");
    finish(reference);
    const GraphDump expected = dump(reference);
    ASSERT_EQ(expected.nodes.size(), 72u);
    ASSERT_EQ(expected.memories.size(), 36u);

    const std::vector<std::vector<std::string>> points = {{"call"}, {"write", "3"}, {"done"}};
    for (const auto& point : points) {
        SCOPED_TRACE(point[0]);
        const auto folder = seeded("killed-" + point[0]);
        {
            Child first(folder, point);
            ASSERT_TRUE(first.readUntil("halted"));
            first.kill();
        }
        const auto doneBefore = doneSources(folder);
        const Child second = finish(folder);
        for (const auto& id : second.said("sent")) EXPECT_EQ(doneBefore.count(id), 0u) << id << " was sent again";

        SQLiteMemoryStore store(StoreLocation::file(folder / "daxel.sqlite"), false, std::make_shared<SystemWallClock>());
        const auto runs = store.extractionRuns(100);
        const auto interrupted = std::count_if(runs.begin(), runs.end(), [](const ExtractionRun& r) {
            return r.status == ExtractionRunStatus::failed &&
                   r.error == "Interrupted: the app quit or crashed during extraction.";
        });
        EXPECT_EQ(interrupted, 1);
        EXPECT_EQ(dump(folder), expected);
    }
}

TEST_F(PipelineCrashTest, AMergeKilledBetweenASupersessionAndItsLinkDrawsTheLinkAfterTheRestart) {
    const auto reference = seeded("reference", true);
    finish(reference);
    const GraphDump expected = dump(reference);
    const auto links = std::count_if(expected.edges.begin(), expected.edges.end(),
                                     [](const std::string& e) { return e.find(" SUPERSEDED_BY ") != std::string::npos; });
    ASSERT_EQ(links, 12);
    ASSERT_EQ(expected.memories.size(), 24u);

    const auto folder = seeded("killed-supersede", true);
    {
        Child first(folder, {"supersede"});
        ASSERT_TRUE(first.readUntil("halted"));
        first.kill();
    }
    finish(folder);
    EXPECT_EQ(dump(folder), expected);
}

TEST_F(PipelineCrashTest, EveryRecordWhoseInsertReturnedSurvivesAKilledBurst) {
    const auto folder = root / "burst";
    std::filesystem::create_directories(folder);
    std::set<std::string> stored;
    {
        Child first(folder, {"burst", "40"});
        ASSERT_TRUE(first.readUntil("halted"));
        first.kill();
        stored = first.said("stored");
    }
    EXPECT_GE(stored.size(), 40u);
    finish(folder);
    SQLiteMemoryStore store(StoreLocation::file(folder / "daxel.sqlite"), false, std::make_shared<SystemWallClock>());
    for (const auto& id : stored) EXPECT_TRUE(store.source(TypedID<SourceRecord>(id))) << id;
}

}  // namespace
}  // namespace daxel
