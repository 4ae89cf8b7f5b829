#include "DaxelUI/Drops/FilePreviewContent.hpp"

#include "DaxelCore/Support/Text.hpp"
#include "DaxelUI/Drops/DropTextExtractor.hpp"

#include <QImageReader>
#include <QString>

#include <cstdio>
#include <memory>

namespace daxel::ui {

namespace {

/// Bytes a UTF-8 sequence with this lead byte has; 0 for a byte that cannot lead one.
std::size_t previewSequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

/// The bytes without an incomplete sequence at their end (at most 3 bytes go).
std::string_view withoutCutSequence(std::string_view bytes) {
    for (std::size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
        const auto c = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if ((c & 0xC0) == 0x80) continue;  // a continuation byte: look further back
        const std::size_t length = previewSequenceLength(c);
        return length > back ? bytes.substr(0, bytes.size() - back) : bytes;
    }
    return bytes;
}

/// At most `limit` bytes of the file; none when it cannot be opened or read, or gives nothing.
std::optional<std::string> previewBytes(const std::filesystem::path& url, std::size_t limit) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(url.c_str(), "rb"), &std::fclose);
    if (!file) return std::nullopt;
    std::string bytes(limit, '\0');
    std::size_t filled = 0;
    while (filled < limit) {
        const std::size_t n = std::fread(bytes.data() + filled, 1, limit - filled, file.get());
        if (n == 0) break;
        filled += n;
    }
    if (std::ferror(file.get()) || filled == 0) return std::nullopt;
    bytes.resize(filled);
    return bytes;
}

}  // namespace

const std::set<std::string>& FilePreviewContent::imageExtensions() {
    static const std::set<std::string> set = {"png",  "jpg", "jpeg", "gif", "heic", "heif",
                                              "tiff", "tif", "bmp",  "webp", "icns"};
    return set;
}

FilePreviewContent FilePreviewContent::load(const std::filesystem::path& url) {
    return load(url, DocumentReader::platform());
}

std::string FilePreviewContent::decodedPlainText(std::string_view bytes, bool truncated) {
    const std::string_view shown = truncated ? withoutCutSequence(bytes) : bytes;
    if (daxel::Text::isValidUTF8(shown)) return std::string(shown);
    return DropTextExtractor::latin1ToUTF8(bytes);
}

FilePreviewContent FilePreviewContent::load(const std::filesystem::path& url, DocumentReader& documents) {
    const std::string extension = DropTextExtractor::extensionOf(url);

    if (imageExtensions().contains(extension)) {
        QImageReader reader(QString::fromStdString(url.string()));
        reader.setAutoTransform(true);
        QImage image = reader.read();
        if (!image.isNull()) return {Image{std::move(image)}};
    }
    if (extension == "pdf") {
        if (auto document = PDFDocument::open(url)) return {PDF{std::move(document)}};
    }
    if (DropTextExtractor::richExtensions().contains(extension)) {
        const auto format = DropTextExtractor::richFormat(extension);
        if (const auto text = format ? documents.richText(url, *format) : std::nullopt) {
            const std::string_view head = daxel::Text::graphemePrefix(*text, maxCharacters);
            return {Text{std::string(head), head.size() < text->size()}};
        }
    }
    if (extension.empty() || DropTextExtractor::plainExtensions().contains(extension)) {
        if (const auto bytes = previewBytes(url, maxBytes + 1)) {
            if (std::string_view(*bytes).substr(0, zeroTestBytes).find('\0') == std::string_view::npos) {
                const bool truncated = bytes->size() > maxBytes;
                return {Text{decodedPlainText(std::string_view(*bytes).substr(0, maxBytes), truncated), truncated}};
            }
        }
    }
    return {Unsupported{}};
}

}  // namespace daxel::ui
