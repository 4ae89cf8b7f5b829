#pragma once
// Orca, the desktop's screen reader, started on the test's display for what it says of a
// program's windows.

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace daxel::test {

/// Orca, the desktop's screen reader, on the test's display: its preferences and home its own,
/// what it says written to its debug log (with no speech synthesizer behind it, the log is all
/// there is to hear).
class Orca {
public:
    Orca() {
        auto environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            environment.insert(name, home_.path());
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start("orca", {"--debug-file", log(), "-u", home_.filePath("orca")});
    }
    ~Orca() {
        if (qEnvironmentVariableIsSet("DAXEL_KEEP_ORCA_LOG")) QFile::copy(log(), qEnvironmentVariable("DAXEL_KEEP_ORCA_LOG"));
        process_.terminate();
        if (!process_.waitForFinished(10000)) process_.kill();
        process_.waitForFinished();
    }
    bool started() { return process_.waitForStarted(); }

    /// Each utterance so far, in order.
    std::vector<std::string> spoken() const {
        std::vector<std::string> said;
        QFile file(log());
        if (!file.open(QIODevice::ReadOnly)) return said;
        static const QByteArray mark = "SPEECH OUTPUT: '";
        for (const QByteArray& line : file.readAll().split('\n')) {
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
    std::string transcript() const {
        std::string all;
        for (const auto& line : spoken()) all += "\n  " + line;
        return all;
    }

private:
    QString log() const { return home_.filePath("orca-debug.out"); }
    QTemporaryDir home_;
    QProcess process_;
};

}  // namespace daxel::test
