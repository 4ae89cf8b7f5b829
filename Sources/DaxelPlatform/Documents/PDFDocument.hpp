#pragma once
// A PDF document opened for showing: its page count, each page's size and the page drawn at a
// scale. The backend of this platform is poppler (Linux/). Nothing here throws: a file that does
// not open as an unlocked PDF gives none, a page that cannot be drawn gives none.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace daxel {

class PDFDocument {
public:
    struct PageSize {
        double width = 0;  ///< points
        double height = 0;
    };
    /// Opaque 32-bit ARGB pixels in native byte order (Qt's ARGB32), rows of `stride` bytes.
    struct RenderedPage {
        int width = 0;
        int height = 0;
        int stride = 0;
        std::vector<std::uint8_t> pixels;
    };

    virtual ~PDFDocument() = default;
    virtual int pageCount() const = 0;
    /// The page's size in points, its rotation applied; none for a page out of range.
    virtual std::optional<PageSize> pageSize(int page) const = 0;
    /// The page drawn `pixelWidth` pixels wide on white, its aspect kept.
    virtual std::optional<RenderedPage> render(int page, int pixelWidth) const = 0;

    static std::shared_ptr<PDFDocument> open(const std::filesystem::path& file);
};

}  // namespace daxel
