#include "DaxelUI/Views/Daxel/FilesPanelAdapter.hpp"

#include "DaxelCore/Protocols/WallClock.hpp"
#include "DaxelUI/AppKit/PlatformWordingAdapter.hpp"
#include "DaxelUI/Drops/DropEngine.hpp"
#include "DaxelUI/Drops/FilePreviewContent.hpp"
#include "DaxelUI/Presentation/DisplayText.hpp"
#include "DaxelUI/Views/Daxel/FilesPanelText.hpp"

#include <QCoreApplication>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QPainter>
#include <QQmlEngine>
#include <QUrl>

#include <thread>

namespace daxel::ui {

namespace fs = std::filesystem;

namespace {

QString qPath(const fs::path& path) { return QString::fromStdString(path.string()); }
fs::path stdPath(const QString& path) { return fs::path(path.toStdString()); }
QString fileURI(const fs::path& path) { return QUrl::fromLocalFile(qPath(path)).toString(QUrl::FullyEncoded); }

/// A plain page or folder shape, for when the desktop's icon theme has no icon.
QPixmap drawnFileIcon(bool folder, QSize size) {
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(size.width() * 0.15, size.height() * 0.1, size.width() * 0.7, size.height() * 0.8);
    painter.setPen(QPen(QColor(255, 255, 255, 200), std::max(1.0, size.width() / 24.0)));
    painter.setBrush(folder ? QColor(110, 160, 230) : QColor(235, 235, 240));
    if (folder) painter.drawRoundedRect(box.adjusted(0, box.height() * 0.2, 0, 0), 3, 3);
    else painter.drawRoundedRect(box, 2, 2);
    return pixmap;
}

}  // namespace

FileIconProvider::FileIconProvider() : QQuickImageProvider(QQuickImageProvider::Pixmap) {}

QString FileIconProvider::source(const fs::path& path) {
    return "image://fileicon/" + QString::fromUtf8(QUrl::toPercentEncoding(qPath(path)));
}

QPixmap FileIconProvider::requestPixmap(const QString& id, QSize* size, const QSize& requestedSize) {
    const QSize wanted = requestedSize.isValid() && !requestedSize.isEmpty() ? requestedSize : QSize(32, 32);
    const QFileInfo info(QUrl::fromPercentEncoding(id.toUtf8()));
    QFileIconProvider icons;
    QPixmap pixmap = icons.icon(info).pixmap(wanted);
    if (pixmap.isNull()) pixmap = drawnFileIcon(info.isDir(), wanted);
    if (size) *size = pixmap.size();
    return pixmap;
}

PixelImage::PixelImage(QQuickItem* parent) : QQuickPaintedItem(parent) {
    connect(this, &QQuickItem::widthChanged, this, &PixelImage::imageChanged);
    connect(this, &QQuickItem::heightChanged, this, &PixelImage::imageChanged);
}

void PixelImage::setImage(const QImage& image) {
    image_ = image;
    Q_EMIT imageChanged();
    update();
}

QRectF PixelImage::paintedRect() const {
    if (image_.isNull() || width() <= 0 || height() <= 0) return {};
    const QSizeF fitted = QSizeF(image_.size()).scaled(QSizeF(width(), height()), Qt::KeepAspectRatio);
    return {(width() - fitted.width()) / 2, (height() - fitted.height()) / 2, fitted.width(), fitted.height()};
}

void PixelImage::paint(QPainter* painter) {
    if (image_.isNull()) return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(paintedRect(), image_);
}

FilesPanelAdapter::FilesPanelAdapter(std::shared_ptr<DropEngine> engine, std::shared_ptr<const WallClock> clock,
                                     QObject* parent)
    : QObject(parent), engine_(std::move(engine)), clock_(std::move(clock)) {
    watches_.push_back(engine_->items.observe([this](const auto&) {
        Q_EMIT itemsChanged();
        Q_EMIT navigationChanged();
    }));
    watches_.push_back(engine_->location.observe([this](const auto&) { Q_EMIT navigationChanged(); }));
    watches_.push_back(engine_->previewing.observe([this](const auto&) {
        Q_EMIT navigationChanged();
        startPreview();
    }));
    watches_.push_back(engine_->unopenedFolder.observe([this](const auto&) { Q_EMIT unopenedFolderChanged(); }));
    if (engine_->previewing->has_value()) startPreview();
}

FilesPanelAdapter::~FilesPanelAdapter() = default;

void FilesPanelAdapter::install(QQmlEngine& engine) {
    static const bool registered = [] {
        qmlRegisterType<PixelImage>("Daxel.Files", 1, 0, "PixelImage");
        return true;
    }();
    (void)registered;
    if (!engine.imageProvider("fileicon")) engine.addImageProvider("fileicon", new FileIconProvider);
}

QString FilesPanelAdapter::screen() const {
    if (engine_->previewing->has_value()) return "preview";
    if (engine_->location->has_value()) return "folder";
    return "shelf";
}

QString FilesPanelAdapter::backTitle() const {
    if (const auto& previewing = *engine_->previewing)
        return QString::fromStdString(FilesPanelText::previewTitle(engine_->breadcrumb(), *previewing));
    if (const auto& location = *engine_->location)
        return QString::fromStdString(FilesPanelText::folderTitle(engine_->breadcrumb(), *location));
    return {};
}

void FilesPanelAdapter::setQuery(const QString& query) {
    if (query == query_) return;
    query_ = query;
    Q_EMIT itemsChanged();
}

QVariantList FilesPanelAdapter::rows() const {
    QVariantList out;
    const Date now = clock_ ? clock_->now() : Date::systemNow();
    for (const auto& item : FilesPanelText::filtered(*engine_->items, query_.toStdString())) {
        out.push_back(QVariantMap{
            {"id", QString::fromStdString(item.id.uuidString())},
            {"name", QString::fromStdString(item.name)},
            {"detail", displayQString(FilesPanelText::detail(item, now))},
            {"path", QString::fromStdString(item.storedPath)},
            {"uri", fileURI(item.storedPath)},
            {"icon", FileIconProvider::source(item.storedPath)},
            {"isFolder", item.isFolder},
            {"hint", displayQString(item.isFolder ? "Opens the folder here" : "Opens the file here")},
        });
    }
    return out;
}

QString FilesPanelAdapter::emptyText() const {
    if (engine_->items->empty()) return displayQString("Drop files or folders on the daxel to keep them here.");
    return displayQString("No files match.");
}

QVariantList FilesPanelAdapter::entries() const {
    QVariantList out;
    const auto& location = *engine_->location;
    if (!location) return out;
    for (const auto& entry : DropEngine::contents(*location)) {
        out.push_back(QVariantMap{
            {"path", qPath(entry.url)},
            {"uri", fileURI(entry.url)},
            {"name", qPath(entry.url.filename())},
            {"icon", FileIconProvider::source(entry.url)},
            {"isDirectory", entry.isDirectory},
            {"size", entry.isDirectory ? QString() : QString::fromStdString(DisplayText::byteCount(entry.byteSize))},
        });
    }
    return out;
}

QString FilesPanelAdapter::previewPath() const {
    const auto& previewing = *engine_->previewing;
    return previewing ? qPath(*previewing) : QString();
}

QString FilesPanelAdapter::previewName() const {
    const auto& previewing = *engine_->previewing;
    return previewing ? qPath(previewing->filename()) : QString();
}

QString FilesPanelAdapter::previewIcon() const {
    const auto& previewing = *engine_->previewing;
    return previewing ? FileIconProvider::source(*previewing) : QString();
}

QString FilesPanelAdapter::previewURI() const {
    const auto& previewing = *engine_->previewing;
    return previewing ? fileURI(*previewing) : QString();
}

QString FilesPanelAdapter::previewKind() const {
    if (!content_) return "loading";
    switch (content_->value.index()) {
        case 0: return "image";
        case 1: return "pdf";
        case 2: return "text";
        default: return "unsupported";
    }
}

QString FilesPanelAdapter::previewText() const {
    const auto* text = content_ ? std::get_if<FilePreviewContent::Text>(&content_->value) : nullptr;
    return text ? QString::fromStdString(text->text) : QString();
}

bool FilesPanelAdapter::previewTruncated() const {
    const auto* text = content_ ? std::get_if<FilePreviewContent::Text>(&content_->value) : nullptr;
    return text && text->truncated;
}

QImage FilesPanelAdapter::previewImage() const {
    const auto* image = content_ ? std::get_if<FilePreviewContent::Image>(&content_->value) : nullptr;
    return image ? image->image : QImage();
}

int FilesPanelAdapter::pageCount() const {
    const auto* pdf = content_ ? std::get_if<FilePreviewContent::PDF>(&content_->value) : nullptr;
    return pdf ? pdf->document->pageCount() : 0;
}

double FilesPanelAdapter::pageAspect(int page) const {
    const auto* pdf = content_ ? std::get_if<FilePreviewContent::PDF>(&content_->value) : nullptr;
    const auto size = pdf ? pdf->document->pageSize(page) : std::nullopt;
    return size && size->width > 0 ? size->height / size->width : 0;
}

QImage FilesPanelAdapter::pageImage(int page, int pixelWidth) const {
    const auto* pdf = content_ ? std::get_if<FilePreviewContent::PDF>(&content_->value) : nullptr;
    const auto rendered = pdf ? pdf->document->render(page, pixelWidth) : std::nullopt;
    if (!rendered) return {};
    return QImage(rendered->pixels.data(), rendered->width, rendered->height, rendered->stride, QImage::Format_ARGB32)
        .copy();
}

const DroppedItem* FilesPanelAdapter::itemWithID(const QString& id) const {
    for (const auto& item : *engine_->items)
        if (QString::fromStdString(item.id.uuidString()) == id) return &item;
    return nullptr;
}

void FilesPanelAdapter::goBack() { engine_->goBack(); }
void FilesPanelAdapter::openFolder() { engine_->openFolder(); }
QString FilesPanelAdapter::unopenedFolder() const {
    const auto& folder = *engine_->unopenedFolder;
    return folder ? QString::fromStdString(folder->string()) : QString();
}
void FilesPanelAdapter::copyFolderPath() const { engine_->copyFolderPath(); }
void FilesPanelAdapter::dismissFolderNotice() { engine_->dismissFolderNotice(); }

void FilesPanelAdapter::openItem(const QString& id) {
    if (const auto* item = itemWithID(id)) engine_->open(DroppedItem(*item));
}

void FilesPanelAdapter::revealItem(const QString& id) {
    if (const auto* item = itemWithID(id)) engine_->reveal(DroppedItem(*item));
}

void FilesPanelAdapter::removeItem(const QString& id) {
    if (const auto* item = itemWithID(id)) engine_->remove(DroppedItem(*item));
}

void FilesPanelAdapter::enter(const QString& path) { engine_->enter(stdPath(path)); }
void FilesPanelAdapter::openExternally(const QString& path) { engine_->openExternally(stdPath(path)); }
void FilesPanelAdapter::reveal(const QString& path) { engine_->reveal(stdPath(path)); }

void FilesPanelAdapter::startPreview() {
    const auto generation = ++loads_;
    content_.reset();
    Q_EMIT previewChanged();
    const auto& previewing = *engine_->previewing;
    if (!previewing) return;
    // The load runs to its end; a result for a file no longer previewed is dropped on main.
    std::weak_ptr<FilesPanelAdapter*> weak = self_;
    std::thread([weak, generation, file = *previewing] {
        auto content = std::make_shared<const FilePreviewContent>(FilePreviewContent::load(file));
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weak, generation, content] {
                const auto self = weak.lock();
                if (!self || (*self)->loads_ != generation) return;
                (*self)->content_ = content;
                Q_EMIT (*self)->previewChanged();
            },
            Qt::QueuedConnection);
    }).detach();
}

}  // namespace daxel::ui
