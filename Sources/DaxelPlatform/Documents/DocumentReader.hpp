#pragma once
// The text of document files: the pages of a PDF, and the plain text of rich documents (HTML,
// DOCX, ODT, RTF, legacy Word documents and web archives). One interface with a scripted backend for tests and the real one of this
// platform (Linux/). Nothing here throws: a file that cannot be read gives none.

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace daxel {

/// `doc` is a Word 97-2003 binary document; `webArchive` a web archive (a property list whose
/// main resource is the page).
enum class RichDocumentFormat { html, docx, odt, rtf, doc, webArchive };

class DocumentReader {
public:
    virtual ~DocumentReader() = default;

    /// The texts of the first `maxPages` pages in page order (a page without text is none);
    /// none when the file does not open as a PDF.
    virtual std::optional<std::vector<std::optional<std::string>>> pdfPageTexts(const std::filesystem::path& file,
                                                                                std::size_t maxPages) = 0;
    /// The visible plain text of a rich document; none when it does not read as that format.
    virtual std::optional<std::string> richText(const std::filesystem::path& file, RichDocumentFormat format) = 0;

    /// The reader of this platform: poppler, libxml2, libarchive, our own RTF reader, antiword
    /// (or catdoc when antiword is not installed) for Word documents and libplist for web archives.
    static DocumentReader& platform();
};

/// Answers from a script keyed by file name; files not in the script give none.
class ScriptedDocumentReader final : public DocumentReader {
public:
    std::map<std::string, std::vector<std::optional<std::string>>> pdfs;
    std::map<std::string, std::string> richTexts;
    /// Every call, in order: "pdf <name> <maxPages>" or "rich <name>".
    std::vector<std::string> calls;

    std::optional<std::vector<std::optional<std::string>>> pdfPageTexts(const std::filesystem::path& file,
                                                                        std::size_t maxPages) override;
    std::optional<std::string> richText(const std::filesystem::path& file, RichDocumentFormat format) override;
};

}  // namespace daxel
