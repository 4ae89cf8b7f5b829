#pragma once
// Orca, the desktop's screen reader, started on the test's display for what it says of a
// program's windows.

#include "DesktopTestSupport.hpp"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/file.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace daxel::test {

/// Orca runs once for a user on the whole machine: started while another process of its user is
/// named "orca" (a test run beside this one, of another build folder; the Orca a test before this
/// one stopped, still going), it ends at once and says nothing. Every Orca of these tests takes its
/// turn under one lock of the machine, for a few minutes at most, and starts once no other is left
/// (a minute at most).
class OrcaTurn {
public:
    OrcaTurn() : fd_(::open("/tmp/corvan-daxel-orca.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666)) {
        for (int tries = 0; fd_ >= 0 && tries < 1500 && ::flock(fd_, LOCK_EX | LOCK_NB) != 0; ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        for (int tries = 0; tries < 300 && !othersOfThisUser().empty(); ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }

    /// The processes of this user named "orca", as Orca looks for them when it starts.
    static std::vector<std::string> othersOfThisUser() {
        std::vector<std::string> found;
        const QString owner = QString::number(::getuid());
        for (const QString& pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile comm("/proc/" + pid + "/comm"), status("/proc/" + pid + "/status");
            if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != "orca") continue;
            if (!status.open(QIODevice::ReadOnly)) continue;
            for (const QByteArray& line : status.readAll().split('\n'))
                if (line.startsWith("Uid:") && line.mid(4).simplified().split(' ').value(1) == owner.toLatin1())
                    found.push_back(pid.toStdString());
        }
        return found;
    }
    ~OrcaTurn() {
        if (fd_ >= 0) ::close(fd_);
    }
    OrcaTurn(const OrcaTurn&) = delete;
    OrcaTurn& operator=(const OrcaTurn&) = delete;

private:
    int fd_;
};

/// Orca, the desktop's screen reader, on the test's display: its preferences and home its own,
/// what it says written to its debug log (with no speech synthesizer behind it, the log is all
/// there is to hear). The log goes to a terminal of the test's own, which Orca writes a line at
/// a time (to a file it writes in blocks, so its last words would wait for the next ones), and a
/// thread of the test keeps reading it.
class Orca {
public:
    Orca() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0) {
            const char* name = ::ptsname(master_);
            terminal_ = name ? ::open(name, O_RDWR | O_NOCTTY) : -1;
            if (terminal_ >= 0) {
                termios raw{};
                ::tcgetattr(terminal_, &raw);
                ::cfmakeraw(&raw);
                ::tcsetattr(terminal_, TCSANOW, &raw);
                reader_ = std::thread([this] { read(); });
                terminalName_ = QString::fromLocal8Bit(name);
                auto environment = QProcessEnvironment::systemEnvironment();
                for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
                    environment.insert(variable, home_.path());
                process_.setProcessEnvironment(environment);
                process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
                allowALongerStart();
                start();
            }
        }
    }
    ~Orca() {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(10000)) process_.kill();
            process_.waitForFinished();
        }
        stop_ = true;
        if (reader_.joinable()) reader_.join();
        if (qEnvironmentVariableIsSet("DAXEL_KEEP_ORCA_LOG")) {
            QFile kept(qEnvironmentVariable("DAXEL_KEEP_ORCA_LOG"));
            if (kept.open(QIODevice::WriteOnly)) kept.write(log());
        }
        if (terminal_ >= 0) ::close(terminal_);
        if (master_ >= 0) ::close(master_);
    }
    Orca(const Orca&) = delete;
    Orca& operator=(const Orca&) = delete;

    bool started() { return process_.waitForStarted(); }

    /// Waits, up to `limit`, for Orca's first words. Orca quits at once, saying so on its output,
    /// when it finds another Orca of the user running; the turn waits for none to be left, but one
    /// may come between (the user's own, a run beside this one that takes no turn). And Orca ends
    /// itself, logging that something has hung, when its start takes longer than its check allows
    /// (`allowALongerStart`) (on a machine busy with other work, or while the speech service of an Orca just
    /// stopped goes away). Such an Orca is started again, within the same wait. A failure says what
    /// Orca did and the last lines of its log.
    ::testing::AssertionResult cameUp(std::chrono::seconds limit = std::chrono::seconds(120)) {
        if (!started()) return ::testing::AssertionFailure() << "orca is installed (scripts/install-deps)";
        const auto end = std::chrono::steady_clock::now() + limit;
        int starts = 1, hangs = 0;
        const auto spoke = [&] { return times("Screen reader on") > 0; };
        const auto ended = [&] { return process_.state() == QProcess::NotRunning || process_.waitForFinished(0); };
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !waitFor([&] { return spoke() || ended(); }, left) || spoke()) break;
            output_ = process_.readAllStandardOutput();
            // Its last lines are on the terminal still: the reader takes them within a tenth of a second.
            waitFor([] { return false; }, std::chrono::milliseconds(300));
            const bool another = output_.contains("Another screen reader process is already running");
            const int hung = static_cast<int>(log().count("TIMEOUT: something has hung"));
            if (!another && hung == hangs) break;
            hangs = hung;
            waitFor([] { return false; }, std::chrono::milliseconds(500));
            start();
            ++starts;
            if (!started()) break;
        }
        if (spoke()) return ::testing::AssertionSuccess();
        const bool running = process_.state() != QProcess::NotRunning;
        if (!running) output_ += process_.readAllStandardOutput();
        std::string last;
        const QList<QByteArray> lines = log().trimmed().split('\n');
        for (qsizetype k = std::max<qsizetype>(0, lines.size() - 15); k < lines.size(); ++k) last += "\n  | " + lines[k].left(200).toStdString();
        return ::testing::AssertionFailure()
               << "Orca came up (started " << starts << " time(s), " << hangs << " of them ended by its own hang check; "
               << (running ? std::string("still running")
                           : std::string(process_.exitStatus() == QProcess::CrashExit ? "killed by signal " : "ended with ") +
                                 std::to_string(process_.exitCode()))
               << "; what it printed when it last ended: \"" << output_.trimmed().toStdString() << "\"; it said:" << transcript()
               << "\n its log ended:" << last << ")";
    }

    /// Each utterance so far, in order.
    std::vector<std::string> spoken() const {
        std::vector<std::string> said;
        static const QByteArray mark = "SPEECH OUTPUT: '";
        for (const QByteArray& line : log().split('\n')) {
            const auto at = line.indexOf(mark);
            if (at < 0) continue;
            const QByteArray rest = line.mid(at + mark.size());
            // The words, then Orca's voice settings: 'Screen reader on.'{'established': False}
            const auto end = rest.indexOf("'{");
            said.push_back(rest.left(end < 0 ? rest.lastIndexOf('\'') : end).toStdString());
        }
        return said;
    }
    /// How many utterances so far contain `words`.
    std::size_t times(const std::string& words) const {
        std::size_t n = 0;
        for (const auto& line : spoken()) n += line.find(words) != std::string::npos;
        return n;
    }
    /// How many lines of its log say it found itself flooded with events.
    std::size_t floods() const {
        std::size_t n = 0;
        for (const QByteArray& line : log().split('\n')) n += line.contains("FLOOD");
        return n;
    }
    std::string transcript() const {
        std::string all;
        for (const auto& line : spoken()) all += "\n  " + line;
        return all;
    }

private:
    /// Orca ends itself as hung when its start (its settings, the speech service) takes longer
    /// than ten seconds, which a machine busy with the rest of the suite takes at times. Orca reads
    /// the customizations file of its preferences folder before that check is armed; there the
    /// tests' Orca allows forty.
    void allowALongerStart() {
        QDir().mkpath(home_.filePath("orca"));
        QFile customizations(home_.filePath("orca/orca-customizations.py"));
        if (customizations.open(QIODevice::WriteOnly))
            customizations.write("import orca.settings\norca.settings.timeoutTime = 40\n");
    }
    void start() {
        process_.start("orca", {"--debug-file", terminalName_, "-u", home_.filePath("orca")});
    }
    QByteArray log() const {
        std::lock_guard lock(mutex_);
        return log_;
    }
    /// Until the end, what Orca wrote so far, a look every tenth of a second.
    void read() {
        char buffer[8192];
        while (!stop_) {
            pollfd ready{master_, POLLIN, 0};
            if (::poll(&ready, 1, 100) <= 0 || !(ready.revents & POLLIN)) continue;
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n <= 0) continue;
            std::lock_guard lock(mutex_);
            log_.append(buffer, n);
        }
    }

    OrcaTurn turn_;
    QTemporaryDir home_;
    QProcess process_;
    QString terminalName_;
    QByteArray output_;
    int master_ = -1, terminal_ = -1;
    std::atomic<bool> stop_{false};
    std::thread reader_;
    mutable std::mutex mutex_;
    QByteArray log_;
};

}  // namespace daxel::test
