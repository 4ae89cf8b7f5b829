#include "DaxelPlatform/Documents/DocumentReader.hpp"

namespace daxel {

std::optional<std::vector<std::optional<std::string>>> ScriptedDocumentReader::pdfPageTexts(
    const std::filesystem::path& file, std::size_t maxPages) {
    const auto name = file.filename().string();
    calls.push_back("pdf " + name + " " + std::to_string(maxPages));
    auto found = pdfs.find(name);
    if (found == pdfs.end()) return std::nullopt;
    auto pages = found->second;
    if (pages.size() > maxPages) pages.resize(maxPages);
    return pages;
}

std::optional<std::string> ScriptedDocumentReader::richText(const std::filesystem::path& file, RichDocumentFormat) {
    const auto name = file.filename().string();
    calls.push_back("rich " + name);
    auto found = richTexts.find(name);
    if (found == richTexts.end()) return std::nullopt;
    return found->second;
}

}  // namespace daxel
