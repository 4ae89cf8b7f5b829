#pragma once
// The files tab for QML over the shared dropped-files engine: which screen shows (preview,
// folder, shelf), the back bar's title, the searched kept items with their detail lines, the
// browsed folder's entries, the previewed file's content (loaded off the main thread), and the
// engine's operations. Its own state is only the search text. Main actor only.
//
// `FileIconProvider` serves the workspace icon of any path as "image://fileicon/<path>";
// `PixelImage` draws a QImage fitted into its box, aspect kept. `FilesPanelAdapter::install`
// registers both with an engine.

#include "DaxelUI/Lifecycle/Observed.hpp"

#include <QImage>
#include <QObject>
#include <QQuickImageProvider>
#include <QQuickPaintedItem>
#include <QString>
#include <QVariantList>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

class QQmlEngine;

namespace daxel {
class WallClock;
struct DroppedItem;
}  // namespace daxel

namespace daxel::ui {

class DropEngine;
struct FilePreviewContent;

class FileIconProvider final : public QQuickImageProvider {
public:
    FileIconProvider();
    QPixmap requestPixmap(const QString& id, QSize* size, const QSize& requestedSize) override;
    /// The provider's address of a path's icon.
    static QString source(const std::filesystem::path& path);
};

class PixelImage : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QImage image READ image WRITE setImage NOTIFY imageChanged)
    Q_PROPERTY(QRectF paintedRect READ paintedRect NOTIFY imageChanged)

public:
    explicit PixelImage(QQuickItem* parent = nullptr);
    QImage image() const { return image_; }
    void setImage(const QImage& image);
    /// Where the image lands inside the item: fitted, centred, aspect kept.
    QRectF paintedRect() const;
    void paint(QPainter* painter) override;

Q_SIGNALS:
    void imageChanged();

private:
    QImage image_;
};

class FilesPanelAdapter final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString screen READ screen NOTIFY navigationChanged)
    Q_PROPERTY(QString backTitle READ backTitle NOTIFY navigationChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY itemsChanged)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY itemsChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY itemsChanged)
    Q_PROPERTY(QVariantList entries READ entries NOTIFY navigationChanged)
    Q_PROPERTY(QString previewPath READ previewPath NOTIFY navigationChanged)
    Q_PROPERTY(QString previewName READ previewName NOTIFY navigationChanged)
    Q_PROPERTY(QString previewIcon READ previewIcon NOTIFY navigationChanged)
    Q_PROPERTY(QString previewURI READ previewURI NOTIFY navigationChanged)
    Q_PROPERTY(QString previewKind READ previewKind NOTIFY previewChanged)
    Q_PROPERTY(QString previewText READ previewText NOTIFY previewChanged)
    Q_PROPERTY(bool previewTruncated READ previewTruncated NOTIFY previewChanged)
    Q_PROPERTY(QImage previewImage READ previewImage NOTIFY previewChanged)
    Q_PROPERTY(int pageCount READ pageCount NOTIFY previewChanged)
    Q_PROPERTY(QString unopenedFolder READ unopenedFolder NOTIFY unopenedFolderChanged)

public:
    FilesPanelAdapter(std::shared_ptr<DropEngine> engine, std::shared_ptr<const WallClock> clock,
                      QObject* parent = nullptr);
    ~FilesPanelAdapter() override;

    /// Registers `PixelImage` in "Daxel.Files" and the icon provider "fileicon" with the engine.
    static void install(QQmlEngine& engine);

    /// "preview", "folder" or "shelf".
    QString screen() const;
    QString backTitle() const;
    QString query() const { return query_; }
    void setQuery(const QString& query);
    /// Per kept item in the filtered order: id, name, detail, path, uri, icon, isFolder, hint.
    QVariantList rows() const;
    QString emptyText() const;
    /// Per entry of the browsed folder: path, uri, name, icon, isDirectory, size.
    QVariantList entries() const;

    QString previewPath() const;
    QString previewName() const;
    QString previewIcon() const;
    QString previewURI() const;
    /// "loading", "image", "pdf", "text" or "unsupported".
    QString previewKind() const;
    QString previewText() const;
    bool previewTruncated() const;
    QImage previewImage() const;
    int pageCount() const;
    /// A PDF page's height over its width; 0 without one.
    Q_INVOKABLE double pageAspect(int page) const;
    Q_INVOKABLE QImage pageImage(int page, int pixelWidth) const;

    Q_INVOKABLE void goBack();
    Q_INVOKABLE void openFolder();
    /// The kept-files folder when nothing could open it; empty otherwise.
    QString unopenedFolder() const;
    Q_INVOKABLE void copyFolderPath() const;
    Q_INVOKABLE void dismissFolderNotice();
    Q_INVOKABLE void openItem(const QString& id);
    Q_INVOKABLE void revealItem(const QString& id);
    Q_INVOKABLE void removeItem(const QString& id);
    Q_INVOKABLE void enter(const QString& path);
    Q_INVOKABLE void openExternally(const QString& path);
    Q_INVOKABLE void reveal(const QString& path);

Q_SIGNALS:
    void navigationChanged();
    void itemsChanged();
    void previewChanged();
    void unopenedFolderChanged();

private:
    const DroppedItem* itemWithID(const QString& id) const;
    void startPreview();

    std::shared_ptr<DropEngine> engine_;
    std::shared_ptr<const WallClock> clock_;
    QString query_;
    std::shared_ptr<const FilePreviewContent> content_;  ///< none while loading
    std::uint64_t loads_ = 0;
    std::shared_ptr<FilesPanelAdapter*> self_ = std::make_shared<FilesPanelAdapter*>(this);
    std::vector<Observation> watches_;
};

}  // namespace daxel::ui
