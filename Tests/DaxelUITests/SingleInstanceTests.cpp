#include "DaxelUI/AppKit/SingleInstance.hpp"
#include "DaxelUI/Lifecycle/InstanceMessages.hpp"
#include "DaxelStoreTests/TempFolder.hpp"

#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <sys/stat.h>

using namespace daxel::ui;
using daxel::testing::TempFolder;
namespace fs = std::filesystem;

TEST(InstanceMessages, linesOfASecondStartAndWhatTheFirstTakes) {
    EXPECT_EQ(InstanceMessages::lines({}), std::vector<std::string>{"reopen"});
    EXPECT_EQ(InstanceMessages::lines({"corvan-daxel://auth?code=1", "corvan-daxel://x"}),
              (std::vector<std::string>{"open corvan-daxel://auth?code=1", "open corvan-daxel://x"}));

    using Kind = InstanceMessage::Kind;
    const std::string longURL(InstanceMessages::maximumLine, 'a');
    struct Case {
        std::string line;
        std::optional<InstanceMessage> message;
    };
    const Case cases[] = {
        {"open corvan-daxel://auth", InstanceMessage{Kind::open, "corvan-daxel://auth"}},
        {"open corvan-daxel://auth\r", InstanceMessage{Kind::open, "corvan-daxel://auth"}},
        {"reopen", InstanceMessage{Kind::reopen, {}}},
        {"open ", std::nullopt},
        {"open", std::nullopt},
        {"OPEN corvan-daxel://auth", std::nullopt},
        {"quit", std::nullopt},
        {"", std::nullopt},
        {"open " + longURL.substr(5), InstanceMessage{Kind::open, longURL.substr(5)}},  // exactly 4 KiB
        {"open " + longURL, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(InstanceMessages::parse(c.line), c.message) << c.line.substr(0, 40);
}

TEST(InstanceMessages, theLineReaderDropsOverlongLinesWhileTheyArrive) {
    InstanceMessages::LineReader reader;
    EXPECT_TRUE(reader.feed("open corvan-").empty());
    EXPECT_EQ(reader.feed("daxel://a\nreo"), std::vector<std::string>{"open corvan-daxel://a"});
    EXPECT_EQ(reader.feed("pen\n"), std::vector<std::string>{"reopen"});
    // An endless line is not kept: it is dropped up to its line feed, the next line counts.
    const std::string chunk(3000, 'x');
    EXPECT_TRUE(reader.feed("open " + chunk).empty());
    EXPECT_TRUE(reader.feed(chunk).empty());
    EXPECT_TRUE(reader.feed(chunk).empty());
    EXPECT_EQ(reader.feed(chunk + "\nreopen\n"), std::vector<std::string>{"reopen"});
}

namespace {

struct Probe {
    QProcess process;
    fs::path folder;

    void startFirst(const fs::path& dataFolder) {
        folder = dataFolder;
        process.start(DAXEL_SINGLE_INSTANCE_PROBE, {QString::fromStdString(folder.string())});
        ASSERT_TRUE(process.waitForStarted());
        ASSERT_EQ(readLine(), "listening");
    }
    std::string readLine() {
        while (!process.canReadLine())
            if (!process.waitForReadyRead(10000)) return "<nothing>";
        return process.readLine().trimmed().toStdString();
    }
    ~Probe() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
            // A killed instance leaves its socket, which is not in the data folder.
            std::error_code ignored;
            fs::remove(SingleInstance::socketPath(folder), ignored);
        }
    }
};

int secondStart(const fs::path& folder, const QStringList& urls) {
    QProcess second;
    second.start(DAXEL_SINGLE_INSTANCE_PROBE, QStringList{QString::fromStdString(folder.string())} + urls);
    if (!second.waitForFinished(20000)) return -1;
    return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
}

}  // namespace

/// The probes are driven through QProcess, which wants an application object.
struct SingleInstanceTest : ::testing::Test {
    int argc = 1;
    char name[13] = "DaxelUITests";
    char* argv[2] = {name, nullptr};
    QCoreApplication app{argc, argv};
};

TEST_F(SingleInstanceTest, aSecondStartHandsItsURLsToTheRunningOneAndExitsZero) {
    const TempFolder scratch;
    const fs::path& folder = scratch.path();
    Probe first;
    first.startFirst(folder);

    EXPECT_EQ(secondStart(folder, {"corvan-daxel://auth"}), 0);
    EXPECT_EQ(first.readLine(), "open corvan-daxel://auth");
    EXPECT_EQ(secondStart(folder, {}), 0);
    EXPECT_EQ(first.readLine(), "reopen");
    EXPECT_EQ(secondStart(folder, {"corvan-daxel://a", "corvan-daxel://b"}), 0);
    EXPECT_EQ(first.readLine(), "open corvan-daxel://a");
    EXPECT_EQ(first.readLine(), "open corvan-daxel://b");

    // The socket is the user's only.
    struct stat info {};
    ASSERT_EQ(::stat(SingleInstance::socketPath(folder).c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 0077, 0u);
    EXPECT_TRUE(fs::exists(folder / ".corvan-daxel.lock"));
}

TEST_F(SingleInstanceTest, twoDataFoldersRunSideBySide) {
    const TempFolder aScratch, bScratch;
    const fs::path& a = aScratch.path();
    const fs::path& b = bScratch.path();
    EXPECT_NE(SingleInstance::socketPath(a), SingleInstance::socketPath(b));
    Probe first;
    first.startFirst(a);
    Probe other;
    other.startFirst(b);
    EXPECT_EQ(secondStart(b, {"corvan-daxel://b"}), 0);
    EXPECT_EQ(other.readLine(), "open corvan-daxel://b");
    EXPECT_EQ(secondStart(a, {"corvan-daxel://a"}), 0);
    EXPECT_EQ(first.readLine(), "open corvan-daxel://a");
}

TEST_F(SingleInstanceTest, aSocketLeftByAKilledInstanceIsRecovered) {
    const TempFolder scratch;
    const fs::path& folder = scratch.path();
    {
        Probe first;
        first.startFirst(folder);
        ::kill(pid_t(first.process.processId()), SIGKILL);
        first.process.waitForFinished();
    }
    ASSERT_TRUE(fs::exists(SingleInstance::socketPath(folder)));
    Probe next;
    next.startFirst(folder);
    EXPECT_EQ(secondStart(folder, {"corvan-daxel://auth"}), 0);
    EXPECT_EQ(next.readLine(), "open corvan-daxel://auth");
}

TEST(SingleInstance, aSecondStartWithNobodyListeningFails) {
    const TempFolder scratch;
    const fs::path& folder = scratch.path();
    // Another start holds the lock but never listens.
    SingleInstance holder(folder);
    ASSERT_TRUE(holder.isFirst());
    SingleInstance later(folder);
    EXPECT_FALSE(later.isFirst());
    EXPECT_FALSE(later.forward({"corvan-daxel://auth"}, std::chrono::milliseconds(200)));
}

TEST(SingleInstance, aLockThatCannotBeOpenedIsAFailureNotAnotherInstance) {
    const TempFolder scratch;
    const fs::path& folder = scratch.path();
    SingleInstance holder(folder);
    EXPECT_FALSE(holder.lockFailure()) << "held by another start is no failure";
    SingleInstance later(folder);
    EXPECT_FALSE(later.isFirst());
    EXPECT_FALSE(later.lockFailure());

    // Even root cannot open a folder as the lock file.
    const TempFolder blockedScratch;
    const fs::path& blocked = blockedScratch.path();
    fs::create_directories(blocked / ".corvan-daxel.lock");
    SingleInstance start(blocked);
    EXPECT_FALSE(start.isFirst());
    ASSERT_TRUE(start.lockFailure());
    EXPECT_EQ(*start.lockFailure(), "The data folder can't be written: opening .corvan-daxel.lock failed (Is a directory).");
}
