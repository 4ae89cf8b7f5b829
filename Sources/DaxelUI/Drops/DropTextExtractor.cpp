#include "DaxelUI/Drops/DropTextExtractor.hpp"

#include "DaxelCore/Privacy/CredentialRedactor.hpp"
#include "DaxelCore/Support/Text.hpp"

#include <fstream>
#include <system_error>

namespace daxel::ui {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view markerStart = "[REDACTED:";

std::optional<std::string> readPlain(const fs::path& url) {
    std::ifstream in(url, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes;
    std::error_code error;
    const auto size = fs::file_size(url, error);
    if (!error) bytes.reserve(size);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    if (bytes.substr(0, DropTextExtractor::zeroTestBytes).find('\0') != std::string::npos) return std::nullopt;
    if (Text::isValidUTF8(bytes)) return bytes;
    return DropTextExtractor::latin1ToUTF8(bytes);
}


}  // namespace

const std::set<std::string>& DropTextExtractor::plainExtensions() {
    // "env.example" can never match: an extension is what follows the name's last dot.
    static const std::set<std::string> set = {
        "txt", "md", "markdown", "csv", "tsv", "json", "yaml", "yml", "toml", "xml", "log", "ini", "rst", "tex", "swift",
        "py", "js", "ts", "tsx", "jsx", "java", "kt", "go", "rs", "rb", "php", "c", "h", "cpp", "hpp", "cs", "sh", "zsh",
        "sql", "html", "css", "scss", "vue", "svelte", "r", "m", "mm", "gradle", "env.example",
    };
    return set;
}

std::optional<RichDocumentFormat> DropTextExtractor::richFormat(const std::string& extension) {
    if (extension == "html" || extension == "htm") return RichDocumentFormat::html;
    if (extension == "docx") return RichDocumentFormat::docx;
    if (extension == "odt") return RichDocumentFormat::odt;
    // An RTFD is a package whose body is an RTF file; kept as one file, it is read as RTF.
    if (extension == "rtf" || extension == "rtfd") return RichDocumentFormat::rtf;
    if (extension == "doc") return RichDocumentFormat::doc;
    if (extension == "webarchive") return RichDocumentFormat::webArchive;
    return std::nullopt;
}

const std::set<std::string>& DropTextExtractor::richExtensions() {
    static const std::set<std::string> set = {"rtf", "rtfd", "docx", "doc", "odt", "html", "htm", "webarchive"};
    return set;
}

std::string DropTextExtractor::latin1ToUTF8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (unsigned char c : bytes) Text::appendCodePoint(out, c);
    return out;
}

const std::set<std::string>& DropTextExtractor::skippedFolders() {
    static const std::set<std::string> set = {".git",  "node_modules", ".build",      "build", "dist",       "Pods",
                                              ".venv", "venv",         "__pycache__", ".next", "DerivedData"};
    return set;
}

const std::set<std::string>& DropTextExtractor::secretNames() {
    static const std::set<std::string> set = {"id_rsa",       "id_ed25519", "id_ecdsa", "credentials", "credentials.json",
                                              "secrets.json", ".npmrc",     ".netrc",   ".pgpass"};
    return set;
}

const std::set<std::string>& DropTextExtractor::secretExtensions() {
    static const std::set<std::string> set = {"pem", "key", "p8", "p12", "pfx", "keystore", "jks", "kdbx", "mobileconfig"};
    return set;
}

std::string DropTextExtractor::extensionOf(const fs::path& url) {
    const std::string extension = url.filename().extension().string();
    if (extension.size() <= 1) return {};
    return Text::lowercased(std::string_view(extension).substr(1));
}

std::vector<fs::path> DropTextExtractor::readableFiles(const fs::path& url) {
    std::error_code error;
    const auto status = fs::status(url, error);
    if (error || !fs::exists(status)) return {};
    if (!fs::is_directory(status)) return {url};

    std::vector<fs::path> files;
    fs::recursive_directory_iterator walk(url, fs::directory_options::skip_permission_denied, error);
    if (error) return {};
    for (auto end = fs::recursive_directory_iterator(); walk != end; walk.increment(error)) {
        if (error) break;
        const auto& entry = *walk;
        const std::string name = entry.path().filename().string();
        const bool hidden = !name.empty() && name.front() == '.';
        const int level = walk.depth() + 1;
        std::error_code typeError;
        const bool isFolder = entry.is_directory(typeError) && !entry.is_symlink(typeError);
        if (hidden || skippedFolders().contains(name) || level >= maxDepth + 1) {
            if (isFolder) walk.disable_recursion_pending();
            continue;
        }
        // Regular files only: a symbolic link is neither collected nor entered.
        const auto type = entry.symlink_status(typeError);
        if (typeError || !fs::is_regular_file(type)) continue;
        files.push_back(entry.path());
        if (files.size() >= maxWalkFiles) break;
    }
    return files;
}

bool DropTextExtractor::isSecretFile(const fs::path& url) {
    const std::string name = Text::lowercased(url.filename().string());
    if (name.starts_with(".env") && !name.ends_with(".example")) return true;
    if (secretNames().contains(name)) return true;
    return secretExtensions().contains(extensionOf(url));
}

std::optional<std::string> DropTextExtractor::text(const fs::path& url) {
    return text(url, DocumentReader::platform(), CredentialRedactor::shared());
}

std::optional<std::string> DropTextExtractor::text(const fs::path& url, DocumentReader& documents,
                                                   const CredentialRedactor& redactor) {
    if (isSecretFile(url)) return std::nullopt;
    const std::string extension = extensionOf(url);
    std::error_code error;
    if (!fs::is_regular_file(url, error)) return std::nullopt;
    const auto size = fs::file_size(url, error);
    if (error || size < 1 || size > maxFileBytes) return std::nullopt;

    std::optional<std::string> content;
    if (extension == "pdf") {
        const auto pages = documents.pdfPageTexts(url, maxPDFPages);
        if (!pages) return std::nullopt;
        std::string joined;
        bool first = true;
        for (const auto& page : *pages) {
            if (!page) continue;
            if (!first) joined += '\n';
            joined += *page;
            first = false;
        }
        content = std::move(joined);
    } else if (richExtensions().contains(extension)) {
        const auto format = richFormat(extension);
        if (!format) return std::nullopt;
        content = documents.richText(url, *format);
    } else if (!extension.empty() && !plainExtensions().contains(extension)) {
        return std::nullopt;
    } else {
        content = readPlain(url);
    }
    if (!content) return std::nullopt;
    // A reader may hand back bytes that are not UTF-8 (an entity next to a stray byte of another
    // encoding): each ill-formed sequence becomes U+FFFD, as the store would keep it.
    if (!Text::isValidUTF8(*content)) content = Text::repairingUTF8(*content);

    const std::string_view trimmed = Text::trimmingWhiteSpace(*content);
    if (Text::graphemeCount(Text::graphemePrefix(trimmed, minCharacters)) < minCharacters) return std::nullopt;
    return cappedRedacted(trimmed, redactor);
}

std::optional<std::string> DropTextExtractor::cappedRedacted(std::string_view trimmed,
                                                             const CredentialRedactor& redactor) {
    try {
        const std::string_view kept = Text::graphemePrefix(trimmed, maxCharacters);
        if (kept.size() == trimmed.size()) return redactor.redact(trimmed).text;

        // Read on to the end of the line that holds the cut, so that a secret across it keeps
        // enough characters for its rule.
        const std::string_view rest = Text::graphemePrefix(trimmed.substr(kept.size()), redactionLookahead);
        std::size_t lineEnd = 0;
        while (lineEnd < rest.size()) {
            std::size_t next = lineEnd;
            if (Text::isLineBreak(Text::decodeCodePoint(rest, next))) break;
            lineEnd = next;
        }
        const std::string redacted = redactor.redact(trimmed.substr(0, kept.size() + lineEnd)).text;

        std::string_view cut = Text::graphemePrefix(redacted, maxCharacters);
        // Never keep part of a marker: a marker that the cut splits goes whole.
        const auto marker = cut.rfind(markerStart);
        if (marker != std::string_view::npos && cut.find(']', marker) == std::string_view::npos)
            cut = cut.substr(0, marker);
        return std::string(cut);
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace daxel::ui
