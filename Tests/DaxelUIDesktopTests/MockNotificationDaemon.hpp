#pragma once
// python-dbusmock's notification daemon on the session bus, with the capabilities "body actions",
// for one test: started on construction, ended on destruction; its recorded calls and signals are
// reached through gdbus.

#include <csignal>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace daxel::test {

/// The mock notification server, with the capabilities "body actions", for one test.
class MockNotificationDaemon {
public:
    MockNotificationDaemon() {
        pid_ = fork();
        if (pid_ == 0) {
            execl("/usr/bin/python3", "python3", "-m", "dbusmock", "--session", "--template", "notification_daemon",
                  "-p", R"({"capabilities": "body actions"})", static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~MockNotificationDaemon() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    /// Runs a gdbus call on the mock object and answers what it printed.
    static std::string mockCall(const std::string& method, const std::string& arguments = "") {
        const std::string command = "gdbus call --session --dest org.freedesktop.Notifications --object-path "
                                    "/org/freedesktop/Notifications --method org.freedesktop.DBus.Mock." +
                                    method + " " + arguments + " 2>&1";
        std::string output;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[4096];
            while (const auto n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
            pclose(pipe);
        }
        return output;
    }

private:
    pid_t pid_ = -1;
};

}  // namespace daxel::test
