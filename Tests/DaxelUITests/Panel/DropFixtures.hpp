#pragma once
// Files made in a test: text of a given size, PDFs written by QPdfWriter, and DOCX and ODT
// packages zipped by libarchive.

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QString>

#include "DaxelStoreTests/TempFolder.hpp"

#include <archive.h>
#include <archive_entry.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace daxel::test {

/// A PDF with one line "Page n of the report" on each of `pages` pages.
inline void writePDF(const std::filesystem::path& path, int pages) {
    QPdfWriter writer(QString::fromStdString(path.string()));
    writer.setPageSize(QPageSize(QPageSize::A5));
    QPainter painter(&writer);
    for (int i = 1; i <= pages; ++i) {
        if (i > 1) writer.newPage();
        painter.drawText(200, 400, QString("Page %1 of the report").arg(i));
    }
    painter.end();
}

/// A zip file holding the given entries.
inline void writeZip(const std::filesystem::path& path, const std::vector<std::pair<std::string, std::string>>& entries) {
    archive* zip = archive_write_new();
    archive_write_set_format_zip(zip);
    archive_write_open_filename(zip, path.c_str());
    for (const auto& [name, bytes] : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, name.c_str());
        archive_entry_set_size(entry, static_cast<la_int64_t>(bytes.size()));
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_write_header(zip, entry);
        archive_write_data(zip, bytes.data(), bytes.size());
        archive_entry_free(entry);
    }
    archive_write_close(zip);
    archive_write_free(zip);
}

inline void writeDOCX(const std::filesystem::path& path, const std::string& bodyXML) {
    writeZip(path, {{"[Content_Types].xml", "<?xml version=\"1.0\"?><Types/>"},
                    {"word/document.xml",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                     "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
                         bodyXML + "</w:body></w:document>"}});
}

inline void writeODT(const std::filesystem::path& path, const std::string& textXML) {
    writeZip(path, {{"mimetype", "application/vnd.oasis.opendocument.text"},
                    {"content.xml",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                     "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                     "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:text>" +
                         textXML + "</office:text></office:body></office:document-content>"}});
}

}  // namespace daxel::test
