// The platform's document reader: PDF pages through poppler-cpp, HTML through libxml2's HTML
// parser with the network off, DOCX and ODT unzipped by libarchive with a bounded inflate and
// parsed by libxml2, RTF through our own reader.
#include "DaxelPlatform/Documents/DocumentReader.hpp"
#include "DaxelPlatform/Documents/MarkupText.hpp"
#include "DaxelPlatform/Documents/RTFReader.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

namespace daxel {

namespace {

// Beyond this an entry of a DOCX or ODT counts as a decompression bomb and the file as unread.
constexpr std::size_t maxInflatedBytes = 64u << 20;

std::optional<std::string> readWhole(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return std::move(bytes).str();
}

/// The inflated bytes of one entry of a zip file; none when the file is no zip, the entry is
/// missing or it inflates beyond the bound.
std::optional<std::string> zipEntry(const std::filesystem::path& file, std::string_view entryName) {
    std::unique_ptr<archive, decltype(&archive_read_free)> reader(archive_read_new(), archive_read_free);
    if (!reader) return std::nullopt;
    archive_read_support_format_zip(reader.get());
    if (archive_read_open_filename(reader.get(), file.c_str(), 64 * 1024) != ARCHIVE_OK) return std::nullopt;
    archive_entry* entry = nullptr;
    while (archive_read_next_header(reader.get(), &entry) == ARCHIVE_OK) {
        const char* name = archive_entry_pathname(entry);
        if (!name || entryName != name) {
            archive_read_data_skip(reader.get());
            continue;
        }
        std::string bytes;
        char buffer[64 * 1024];
        for (;;) {
            const la_ssize_t n = archive_read_data(reader.get(), buffer, sizeof buffer);
            if (n < 0) return std::nullopt;
            if (n == 0) break;
            if (bytes.size() + static_cast<std::size_t>(n) > maxInflatedBytes) return std::nullopt;
            bytes.append(buffer, static_cast<std::size_t>(n));
        }
        return bytes;
    }
    return std::nullopt;
}

void silence(const std::string&, void*) {}

class PlatformDocumentReader final : public DocumentReader {
public:
    PlatformDocumentReader() {
        // poppler writes its complaints about damaged files to standard error otherwise.
        poppler::set_debug_error_function(&silence, nullptr);
    }

    std::optional<std::vector<std::optional<std::string>>> pdfPageTexts(const std::filesystem::path& file,
                                                                        std::size_t maxPages) override {
        std::unique_ptr<poppler::document> document(poppler::document::load_from_file(file.string()));
        if (!document || document->is_locked()) return std::nullopt;
        const int count = document->pages();
        std::vector<std::optional<std::string>> pages;
        for (int i = 0; i < count && static_cast<std::size_t>(i) < maxPages; ++i) {
            std::unique_ptr<poppler::page> page(document->create_page(i));
            if (!page) {
                pages.emplace_back();
                continue;
            }
            const auto utf8 = page->text().to_utf8();
            pages.emplace_back(std::string(utf8.begin(), utf8.end()));
        }
        return pages;
    }

    std::optional<std::string> richText(const std::filesystem::path& file, RichDocumentFormat format) override {
        switch (format) {
            case RichDocumentFormat::html: {
                auto bytes = readWhole(file);
                if (!bytes) return std::nullopt;
                return MarkupText::htmlVisibleText(*bytes);
            }
            case RichDocumentFormat::rtf: {
                auto bytes = readWhole(file);
                if (!bytes) return std::nullopt;
                return RTFReader::plainText(*bytes);
            }
            case RichDocumentFormat::docx: {
                auto xml = zipEntry(file, "word/document.xml");
                if (!xml) return std::nullopt;
                return MarkupText::wordprocessingText(*xml);
            }
            case RichDocumentFormat::odt: {
                auto xml = zipEntry(file, "content.xml");
                if (!xml) return std::nullopt;
                return MarkupText::openDocumentText(*xml);
            }
        }
        return std::nullopt;
    }
};

}  // namespace

DocumentReader& DocumentReader::platform() {
    static PlatformDocumentReader reader;
    return reader;
}

}  // namespace daxel
