#pragma once
// Which files of a kept file or folder can be learned, and their text: plain text and source
// code, PDF pages and rich documents, trimmed, capped at 24,000 characters and redacted. Files
// that usually hold keys or passwords are never read. No state; callable from any thread.

#include "DaxelPlatform/Documents/DocumentReader.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace daxel {
class CredentialRedactor;
}

namespace daxel::ui {

class DropTextExtractor {
public:
    DropTextExtractor() = delete;

    static const std::set<std::string>& plainExtensions();
    static const std::set<std::string>& richExtensions();
    static const std::set<std::string>& skippedFolders();
    static const std::set<std::string>& secretNames();
    static const std::set<std::string>& secretExtensions();

    static constexpr std::size_t maxWalkFiles = 120;
    static constexpr int maxDepth = 6;
    static constexpr std::uintmax_t maxFileBytes = 5'000'000;
    static constexpr std::size_t maxPDFPages = 40;
    static constexpr std::size_t zeroTestBytes = 2'000;
    static constexpr std::size_t minCharacters = 20;
    static constexpr std::size_t maxCharacters = 24'000;
    /// How far past the cut the redaction still reads, to the end of the cut's line.
    static constexpr std::size_t redactionLookahead = 4'096;

    /// The item itself for a file; for a folder its regular files in the walk's order, without
    /// hidden entries, skipped folders or anything 7 or more levels down, at most 120.
    static std::vector<std::filesystem::path> readableFiles(const std::filesystem::path& url);
    static bool isSecretFile(const std::filesystem::path& url);
    /// The trimmed, capped and redacted text, or none.
    static std::optional<std::string> text(const std::filesystem::path& url);
    static std::optional<std::string> text(const std::filesystem::path& url, DocumentReader& documents,
                                           const CredentialRedactor& redactor);

    /// The first 24,000 characters of a trimmed text, redacted: the redaction reads on to the end
    /// of the line holding the cut (at most 4,096 characters more), so that a secret across the
    /// cut is still recognised, and the redacted text is cut again, before any marker the cut
    /// would split. None when the redactor fails.
    static std::optional<std::string> cappedRedacted(std::string_view trimmed, const CredentialRedactor& redactor);

    /// The reader's format for a rich-text extension; none for one without a reader here.
    static std::optional<RichDocumentFormat> richFormat(const std::string& extension);

    /// Bytes read as ISO Latin-1, in UTF-8.
    static std::string latin1ToUTF8(std::string_view bytes);

    /// The lower-cased extension after the name's last dot; empty without one (".env" has none).
    static std::string extensionOf(const std::filesystem::path& url);
};

}  // namespace daxel::ui
