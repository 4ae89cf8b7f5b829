// PDF documents for showing, drawn by poppler's Splash renderer.
#include "DaxelPlatform/Documents/PDFDocument.hpp"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace daxel {

namespace {

void quietPopplerShown(const std::string&, void*) {}

/// poppler's document and pages are not safe to share between threads; one lock per document.
class PopplerShownDocument final : public PDFDocument {
public:
    explicit PopplerShownDocument(std::unique_ptr<poppler::document> document) : document_(std::move(document)) {}

    int pageCount() const override {
        std::lock_guard lock(mutex_);
        return document_->pages();
    }

    std::optional<PageSize> pageSize(int index) const override {
        std::lock_guard lock(mutex_);
        std::unique_ptr<poppler::page> page(index >= 0 && index < document_->pages() ? document_->create_page(index) : nullptr);
        if (!page) return std::nullopt;
        const auto rect = page->page_rect(poppler::media_box);
        const bool turned = page->orientation() == poppler::page::landscape || page->orientation() == poppler::page::seascape;
        return turned ? PageSize{rect.height(), rect.width()} : PageSize{rect.width(), rect.height()};
    }

    std::optional<RenderedPage> render(int index, int pixelWidth) const override {
        const auto size = pageSize(index);
        if (!size || size->width <= 0 || pixelWidth <= 0) return std::nullopt;
        std::lock_guard lock(mutex_);
        std::unique_ptr<poppler::page> page(document_->create_page(index));
        if (!page) return std::nullopt;
        const double dpi = 72.0 * pixelWidth / size->width;
        poppler::page_renderer renderer;
        renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
        renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
        renderer.set_paper_color(0xffffffff);
        renderer.set_image_format(poppler::image::format_argb32);
        const poppler::image image = renderer.render_page(page.get(), dpi, dpi);
        if (!image.is_valid() || image.width() <= 0 || image.height() <= 0) return std::nullopt;
        RenderedPage out;
        out.width = image.width();
        out.height = image.height();
        out.stride = image.bytes_per_row();
        const auto* data = reinterpret_cast<const std::uint8_t*>(image.const_data());
        out.pixels.assign(data, data + static_cast<std::size_t>(out.stride) * static_cast<std::size_t>(out.height));
        return out;
    }

private:
    mutable std::mutex mutex_;
    std::unique_ptr<poppler::document> document_;
};

}  // namespace

std::shared_ptr<PDFDocument> PDFDocument::open(const std::filesystem::path& file) {
    static std::once_flag quiet;
    std::call_once(quiet, [] { poppler::set_debug_error_function(&quietPopplerShown, nullptr); });
    std::unique_ptr<poppler::document> document(poppler::document::load_from_file(file.string()));
    if (!document || document->is_locked() || document->pages() <= 0) return nullptr;
    return std::make_shared<PopplerShownDocument>(std::move(document));
}

}  // namespace daxel
