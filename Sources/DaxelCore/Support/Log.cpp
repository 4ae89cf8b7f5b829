#include "DaxelCore/Support/Log.hpp"

#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "DaxelCore/Support/DaxelPaths.hpp"

namespace daxel::Log {

namespace {
std::mutex& sinkLock() {
    static std::mutex lock;
    return lock;
}

/// A client of the system log's datagram socket, connected on first use and again after a
/// failed send (the log's daemon may have restarted).
class SystemLogClient {
public:
    explicit SystemLogClient(SystemLogTarget target) : target_(std::move(target)) {}
    ~SystemLogClient() {
        if (fd_ >= 0) ::close(fd_);
    }
    SystemLogClient(const SystemLogClient&) = delete;
    SystemLogClient& operator=(const SystemLogClient&) = delete;

    void write(Level level, std::string_view category, std::string_view message) {
        std::lock_guard lock(mutex_);
        const bool logged = send(level, category, message);
        if (level == Level::info || (logged && !::isatty(target_.standardError))) return;
        std::string line(DaxelPaths::bundleIdentifier);
        line += " [";
        line += category;
        line += "] ";
        line += level == Level::error ? "error: " : "warning: ";
        line += message;
        line += '\n';
        for (size_t written = 0; written < line.size();) {
            const ssize_t n = ::write(target_.standardError, line.data() + written, line.size() - written);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            written += size_t(n);
        }
    }

private:
    /// "<priority>Mmm dd hh:mm:ss ident[pid]: [category] message", the form syslog(3) sends.
    std::string datagram(Level level, std::string_view category, std::string_view message) const {
        static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        const int severity = level == Level::error ? LOG_ERR : level == Level::warning ? LOG_WARNING : LOG_INFO;
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        ::localtime_r(&now, &local);
        char head[64];
        std::snprintf(head, sizeof head, "<%d>%s %2d %02d:%02d:%02d ", LOG_USER | severity, months[local.tm_mon % 12],
                      local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
        std::string out(head);
        out += DaxelPaths::bundleIdentifier;
        out += "[" + std::to_string(::getpid()) + "]: [";
        out += category;
        out += "] ";
        out += message;
        return out;
    }

    bool connect() {
        if (fd_ >= 0) return true;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (target_.socketPath.size() >= sizeof address.sun_path) return false;
        std::memcpy(address.sun_path, target_.socketPath.c_str(), target_.socketPath.size() + 1);
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0) return false;
        if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd_);
            fd_ = -1;
            return false;
        }
        return true;
    }

    bool send(Level level, std::string_view category, std::string_view message) {
        const std::string bytes = datagram(level, category, message);
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (!connect()) return false;
            if (::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size())) return true;
            ::close(fd_);
            fd_ = -1;
        }
        return false;
    }

    SystemLogTarget target_;
    std::mutex mutex_;
    int fd_ = -1;
};

Sink& currentSink() {
    static Sink sink = systemSink();
    return sink;
}

void emit(Level level, std::string_view category, std::string_view message) {
    Sink sink;
    {
        std::lock_guard lock(sinkLock());
        sink = currentSink();
    }
    if (sink) sink(level, category, message);
}
}  // namespace

Sink systemSink(SystemLogTarget target) {
    auto client = std::make_shared<SystemLogClient>(std::move(target));
    return [client](Level level, std::string_view category, std::string_view message) {
        client->write(level, category, message);
    };
}

void info(std::string_view category, std::string_view message) { emit(Level::info, category, message); }
void warning(std::string_view category, std::string_view message) { emit(Level::warning, category, message); }
void error(std::string_view category, std::string_view message) { emit(Level::error, category, message); }

ScopedSink::ScopedSink(Sink sink) {
    std::lock_guard lock(sinkLock());
    previous_ = std::exchange(currentSink(), std::move(sink));
}

ScopedSink::~ScopedSink() {
    std::lock_guard lock(sinkLock());
    currentSink() = std::move(previous_);
}

}  // namespace daxel::Log
