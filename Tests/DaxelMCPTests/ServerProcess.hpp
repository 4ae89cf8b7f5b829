#pragma once
// The built daxel-mcp program run as a child process with pipes on its three standard streams
// and an environment given in full, the way an MCP client starts it.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace daxel::testing {

class ServerProcess {
public:
    ServerProcess(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment) {
        int in[2], out[2], err[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0) return;
        std::vector<std::string> envText;
        for (const auto& [k, v] : environment) envText.push_back(k + "=" + v);
        std::vector<char*> argv{const_cast<char*>(DAXEL_MCP_EXECUTABLE)}, envp;
        for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (auto& e : envText) envp.push_back(e.data());
        envp.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::dup2(err[1], 2);
            for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        ::close(err[1]);
        stdin_ = in[1];
        stdout_ = out[0];
        stderr_ = err[0];
    }
    ~ServerProcess() {
        closeInput();
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        for (int fd : {stdout_, stderr_})
            if (fd >= 0) ::close(fd);
    }

    void write(const std::string& bytes) {
        std::string_view rest = bytes;
        while (!rest.empty()) {
            ssize_t n = ::write(stdin_, rest.data(), rest.size());
            if (n <= 0) return;
            rest.remove_prefix(static_cast<size_t>(n));
        }
    }
    void closeInput() {
        if (stdin_ >= 0) ::close(stdin_);
        stdin_ = -1;
    }
    /// One line of standard output without its "\n"; empty at the end of output.
    std::string readLine() {
        for (;;) {
            if (auto nl = pendingOut_.find('\n'); nl != std::string::npos) {
                std::string line = pendingOut_.substr(0, nl);
                pendingOut_.erase(0, nl + 1);
                return line;
            }
            if (!pump()) return {};
        }
    }
    /// Closes the input, reads both outputs to their end and waits; the exit status.
    int finish() {
        closeInput();
        while (pump()) {
        }
        int status = 0;
        ::waitpid(pid_, &status, 0);
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    /// The most memory the running process has held resident so far, in kB; 0 when unknown.
    long peakResidentKB() const {
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
        return 0;
    }
    /// The memory the running process holds resident now, in kB; 0 when unknown.
    long residentKB() const {
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
        return 0;
    }
    /// Everything written to standard output that no readLine took, and standard error.
    const std::string& output() const { return pendingOut_; }
    const std::string& errors() const { return errors_; }

private:
    // Reads whatever either stream has; false once both have ended.
    bool pump() {
        pollfd fds[2] = {{stdout_, POLLIN, 0}, {stderr_, POLLIN, 0}};
        if (stdout_ < 0 && stderr_ < 0) return false;
        if (::poll(fds, 2, 30000) <= 0) return false;
        char buf[65536];
        for (int i = 0; i < 2; ++i) {
            int& fd = i == 0 ? stdout_ : stderr_;
            if (fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0) {
                ::close(fd);
                fd = -1;
                continue;
            }
            (i == 0 ? pendingOut_ : errors_).append(buf, static_cast<size_t>(n));
        }
        return true;
    }

    pid_t pid_ = -1;
    int stdin_ = -1, stdout_ = -1, stderr_ = -1;
    bool exited_ = false;
    std::string pendingOut_, errors_;
};

}  // namespace daxel::testing
