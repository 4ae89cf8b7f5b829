#include "DaxelCore/Support/Log.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

using namespace daxel;

namespace {

/// A system log of our own: a datagram socket bound at a path in a fresh folder.
struct FakeSystemLog {
    std::filesystem::path folder;
    std::filesystem::path path;
    int fd = -1;

    FakeSystemLog() {
        char pattern[] = "/tmp/daxel-log-XXXXXX";
        folder = ::mkdtemp(pattern);
        path = folder / "log";
    }
    ~FakeSystemLog() {
        stop();
        std::filesystem::remove_all(folder);
    }
    void start() {
        fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, path.c_str());
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    }
    /// The daemon goes away: its socket is closed and removed.
    void stop() {
        if (fd >= 0) ::close(fd);
        fd = -1;
        std::filesystem::remove(path);
    }
    /// What reached the log so far, one datagram after another.
    std::string received() {
        std::string all;
        char buffer[4096];
        for (ssize_t n; fd >= 0 && (n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;)
            all.append(buffer, size_t(n)) += '\n';
        return all;
    }
};

/// Standard error as a pipe (not a terminal) or as a pseudo-terminal: `fd` is what the sink
/// writes to, `reader` where the test reads it.
struct StandardError {
    int fd = -1;
    int reader = -1;

    explicit StandardError(bool terminal) {
        if (terminal) {
            reader = ::posix_openpt(O_RDWR | O_NOCTTY);
            EXPECT_GE(reader, 0);
            ::grantpt(reader);
            ::unlockpt(reader);
            fd = ::open(::ptsname(reader), O_RDWR | O_NOCTTY);
            EXPECT_TRUE(::isatty(fd));
        } else {
            int ends[2];
            EXPECT_EQ(::pipe(ends), 0);
            reader = ends[0];
            fd = ends[1];
        }
        ::fcntl(reader, F_SETFL, O_NONBLOCK);
    }
    ~StandardError() {
        ::close(fd);
        ::close(reader);
    }
    /// Everything written so far; a terminal's output arrives a moment later, so this waits for
    /// `expected` when it is not there yet.
    std::string read(const std::string& expected = {}) {
        std::string all;
        char buffer[4096];
        for (;;) {
            ssize_t n = ::read(reader, buffer, sizeof buffer);
            if (n > 0) {
                all.append(buffer, size_t(n));
                continue;
            }
            if (expected.empty() || all.find(expected) != std::string::npos) return all;
            pollfd p{reader, POLLIN, 0};
            if (::poll(&p, 1, 10000) <= 0) return all;
        }
    }
};

}  // namespace

TEST(Log, warningsReachStandardErrorWhenItIsATerminalOrTheSystemLogIsGone) {
    struct Case {
        const char* name;
        bool systemLog;
        bool terminal;
        Log::Level level;
        bool onStandardError;
    };
    using L = Log::Level;
    const Case cases[] = {
        {"no system log, a warning", false, false, L::warning, true},
        {"no system log, an error", false, false, L::error, true},
        {"no system log, information", false, false, L::info, false},
        {"a system log, standard error a pipe", true, false, L::warning, false},
        {"a system log, information to a pipe", true, false, L::info, false},
        {"a system log, standard error a terminal", true, true, L::error, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSystemLog log;
        if (c.systemLog) log.start();
        StandardError standardError(c.terminal);
        auto sink = Log::systemSink({log.path.string(), standardError.fd});
        sink(c.level, "settings", "settings.json was damaged and set aside");

        const std::string tag = c.level == L::error ? "error: " : "warning: ";
        const std::string line = "vud.corvanelle.daxel [settings] " + tag + "settings.json was damaged and set aside";
        const std::string written = standardError.read(c.onStandardError ? line : "");
        if (c.onStandardError) { EXPECT_NE(written.find(line), std::string::npos) << written; }
        else EXPECT_EQ(written, "");

        const std::string logged = log.received();
        if (c.systemLog) {
            const std::string priority = c.level == L::error ? "<11>" : c.level == L::warning ? "<12>" : "<14>";
            EXPECT_EQ(logged.rfind(priority, 0), 0u) << logged;
            EXPECT_NE(logged.find(" vud.corvanelle.daxel[" + std::to_string(::getpid()) +
                                  "]: [settings] settings.json was damaged and set aside"),
                      std::string::npos)
                << logged;
        }
    }
}

TEST(Log, aSystemLogThatGoesAwayLeavesTheNextWarningsOnStandardError) {
    FakeSystemLog log;
    log.start();
    StandardError standardError(false);
    auto sink = Log::systemSink({log.path.string(), standardError.fd});
    sink(Log::Level::warning, "journal", "first");
    EXPECT_NE(log.received().find("[journal] first"), std::string::npos);
    EXPECT_EQ(standardError.read(), "");

    log.stop();
    sink(Log::Level::warning, "journal", "the journal was reset");
    EXPECT_EQ(standardError.read(), "vud.corvanelle.daxel [journal] warning: the journal was reset\n");

    // Back again, the log gets the messages and standard error no longer does.
    log.start();
    sink(Log::Level::warning, "journal", "third");
    EXPECT_NE(log.received().find("[journal] third"), std::string::npos);
    EXPECT_EQ(standardError.read(), "");
}
