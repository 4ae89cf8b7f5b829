#include "DaxelUI/AppKit/SingleInstance.hpp"

#include "DaxelCore/Privacy/SHA256Digest.hpp"
#include "DaxelCore/Support/Log.hpp"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace daxel::ui {

namespace fs = std::filesystem;

struct SingleInstance::Impl {
    fs::path folder;
    int lockFd = -1;
    std::optional<std::string> lockFailure;
    std::unique_ptr<QLocalServer> server;
    Handler handler;
};

SingleInstance::SingleInstance(const fs::path& dataFolder) : impl_(std::make_unique<Impl>()) {
    impl_->folder = dataFolder;
    std::error_code ignored;
    fs::create_directories(dataFolder, ignored);
    const auto lockPath = dataFolder / ".corvan-daxel.lock";
    impl_->lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (impl_->lockFd < 0) {
        const int error = errno;
        impl_->lockFailure = "The data folder can't be written: opening " + lockPath.filename().string() +
                             " failed (" + std::strerror(error) + ").";
        Log::error("app", "Cannot open the instance lock " + lockPath.string() + ": " + std::strerror(error));
        return;
    }
    if (::flock(impl_->lockFd, LOCK_EX | LOCK_NB) != 0) {
        ::close(impl_->lockFd);
        impl_->lockFd = -1;
    }
}

SingleInstance::~SingleInstance() {
    if (impl_->server) {
        impl_->server->close();
        QLocalServer::removeServer(QString::fromStdString(socketPath(impl_->folder)));
    }
    if (impl_->lockFd >= 0) ::close(impl_->lockFd);
}

bool SingleInstance::isFirst() const { return impl_->lockFd >= 0; }

const std::optional<std::string>& SingleInstance::lockFailure() const { return impl_->lockFailure; }

std::string SingleInstance::socketPath(const fs::path& dataFolder) {
    std::error_code ignored;
    auto absolute = fs::weakly_canonical(fs::absolute(dataFolder), ignored);
    if (absolute.empty()) absolute = fs::absolute(dataFolder);
    const auto name = "corvan-daxel-" + SHA256Digest::hexString(absolute.string()).substr(0, 24) + ".socket";
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) return (fs::path(runtime) / name).string();
    // Without a runtime folder, a folder of the user's own under the temporary folder.
    auto dir = fs::temp_directory_path() / ("corvan-daxel-" + std::to_string(::getuid()));
    fs::create_directories(dir, ignored);
    fs::permissions(dir, fs::perms::owner_all, ignored);
    return (dir / name).string();
}

bool SingleInstance::listen(Handler handler) {
    if (!isFirst()) return false;
    impl_->handler = std::move(handler);
    const auto path = QString::fromStdString(socketPath(impl_->folder));
    // We hold the lock, so a socket file there was left by an instance that is gone.
    QLocalServer::removeServer(path);
    impl_->server = std::make_unique<QLocalServer>();
    impl_->server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!impl_->server->listen(path)) {
        Log::error("app", "Cannot listen for later starts: " + impl_->server->errorString().toStdString());
        impl_->server.reset();
        return false;
    }
    auto* server = impl_->server.get();
    QObject::connect(server, &QLocalServer::newConnection, server, [this, server] {
        while (QLocalSocket* socket = server->nextPendingConnection()) {
            auto reader = std::make_shared<InstanceMessages::LineReader>();
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket, reader] {
                const QByteArray bytes = socket->readAll();
                for (const auto& line : reader->feed(std::string_view(bytes.constData(), size_t(bytes.size()))))
                    if (auto message = InstanceMessages::parse(line); message && impl_->handler)
                        impl_->handler(*message);
            });
        }
    });
    return true;
}

bool SingleInstance::forward(const std::vector<std::string>& urls, std::chrono::milliseconds timeout) {
    const auto path = QString::fromStdString(socketPath(impl_->folder));
    QByteArray payload;
    for (const auto& line : InstanceMessages::lines(urls)) {
        if (line.size() > InstanceMessages::maximumLine) continue;  // the running instance drops it anyway
        payload += QByteArray::fromStdString(line) + '\n';
    }
    QDeadlineTimer deadline(timeout.count());
    for (;;) {
        QLocalSocket socket;
        socket.connectToServer(path);
        if (socket.waitForConnected(int(std::max<qint64>(deadline.remainingTime(), 1)))) {
            socket.write(payload);
            bool sent = socket.waitForBytesWritten(int(std::max<qint64>(deadline.remainingTime(), 1))) ||
                        socket.bytesToWrite() == 0;
            socket.disconnectFromServer();
            if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(1000);
            return sent;
        }
        if (deadline.hasExpired()) return false;
        QThread::msleep(20);
    }
}

}  // namespace daxel::ui
