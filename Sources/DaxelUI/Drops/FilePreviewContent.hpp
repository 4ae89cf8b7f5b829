#pragma once
// What the files tab's preview shows of one file, decided by the name's extension: an image, a
// PDF document, the beginning of its text, or nothing. `load` never fails (every failure is a
// case) and runs off the main thread; it touches no shared state.

#include "DaxelPlatform/Documents/DocumentReader.hpp"
#include "DaxelPlatform/Documents/PDFDocument.hpp"

#include <QImage>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <variant>

namespace daxel::ui {

struct FilePreviewContent {
    struct Image {
        QImage image;
    };
    struct PDF {
        std::shared_ptr<PDFDocument> document;
    };
    struct Text {
        std::string text;
        bool truncated = false;
    };
    struct Unsupported {};

    std::variant<Image, PDF, Text, Unsupported> value = Unsupported{};

    /// Rich documents show at most this many characters.
    static constexpr std::size_t maxCharacters = 400'000;
    /// Plain files show at most this many bytes; one more is read to know there is more.
    static constexpr std::size_t maxBytes = 400'000;
    static constexpr std::size_t zeroTestBytes = 2'000;

    static const std::set<std::string>& imageExtensions();

    static FilePreviewContent load(const std::filesystem::path& url);
    static FilePreviewContent load(const std::filesystem::path& url, DocumentReader& documents);

    /// The shown text of the first bytes of a plain file: UTF-8 when they are, with a character
    /// that a cut after `maxBytes` split dropped (`truncated`); else read as ISO Latin-1.
    static std::string decodedPlainText(std::string_view bytes, bool truncated);
};

}  // namespace daxel::ui
