#include "TegloAudio/TTS/ZivuvoDuz/G2P/Mandarin/MandarinText.hpp"

#include <cerrno>

#include "DaxelCore/Support/Text.hpp"
#include "TegloPlatform/Files/FileManager.hpp"

namespace teglo::MandarinText {

namespace {

bool mandarinPlainlyComposed(std::string_view text) {
    std::size_t offset = 0;
    while (offset < text.size()) {
        const char32_t c = daxel::Text::decodeCodePoint(text, offset);
        const bool stable = c < 0x300 || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF);
        if (!stable) return false;
    }
    return true;
}

}  // namespace

std::string nfcKey(std::string_view text) {
    if (mandarinPlainlyComposed(text)) return std::string(text);
    return daxel::Text::normalized(text, daxel::Text::NormalizationForm::nfc);
}

std::string nfcKey(const std::vector<std::string_view>& characters, std::size_t from, std::size_t count) {
    std::string joined;
    for (std::size_t i = from; i < from + count; ++i) joined += characters[i];
    return nfcKey(joined);
}

std::string readUTF8File(const std::filesystem::path& path) {
    std::string text = FileManager::contents(path);
    if (!daxel::Text::isValidUTF8(text)) throw FileManager::error(EILSEQ, FileManager::Access::read, path, "read");
    return text;
}

}  // namespace teglo::MandarinText
