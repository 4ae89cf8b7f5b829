#include "DaxelUI/Views/Settings/FolderChooser.hpp"

#include <QApplication>
#include <QFileDialog>

namespace daxel::ui {

std::optional<std::filesystem::path> QtFolderChooser::chooseFolder(const Request& request) {
    QFileDialog dialog(QApplication::activeWindow(), QString::fromStdString(request.caption));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setLabelText(QFileDialog::Accept, QString::fromStdString(request.acceptLabel));
    dialog.setObjectName("folderChooser");
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const auto files = dialog.selectedFiles();
    if (files.isEmpty() || files.front().isEmpty()) return std::nullopt;
    return std::filesystem::path(files.front().toStdString());
}

}  // namespace daxel::ui
