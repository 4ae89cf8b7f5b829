#include "DaxelUI/AppKit/QtWorkspace.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace daxel::ui {

namespace {

QUrl fileURL(const std::filesystem::path& path) { return QUrl::fromLocalFile(QString::fromStdString(path.string())); }

}  // namespace

void QtWorkspace::open(const std::filesystem::path& file) { QDesktopServices::openUrl(fileURL(file)); }

void QtWorkspace::reveal(const std::filesystem::path& file) {
    auto call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                               "org.freedesktop.FileManager1", "ShowItems");
    call << QStringList{fileURL(file).toString()} << QString();
    const auto reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
    if (reply.type() != QDBusMessage::ReplyMessage) openFolder(file.parent_path());
}

void QtWorkspace::openFolder(const std::filesystem::path& folder) { QDesktopServices::openUrl(fileURL(folder)); }

}  // namespace daxel::ui
