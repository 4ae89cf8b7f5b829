#include "DaxelUI/Views/Daxel/FilesPanelText.hpp"

#include "DaxelCore/Support/Text.hpp"
#include "DaxelUI/Presentation/DisplayText.hpp"

namespace daxel::ui::FilesPanelText {

namespace {

/// A path's last component, also for a folder path ending in a separator.
std::string lastComponent(const std::filesystem::path& path) {
    const auto name = path.filename();
    return name.empty() ? path.parent_path().filename().string() : name.string();
}

}  // namespace

std::vector<DroppedItem> filtered(const std::vector<DroppedItem>& items, std::string_view query) {
    const std::string_view trimmed = Text::trimmingSpacesAndTabs(query);
    if (trimmed.empty()) return items;
    const std::string needle = Text::caseFolded(trimmed);
    std::vector<DroppedItem> out;
    for (const auto& item : items)
        if (Text::caseFolded(item.name).find(needle) != std::string::npos) out.push_back(item);
    return out;
}

std::string detail(const DroppedItem& item, Date now, std::string_view locale) {
    std::vector<std::string> parts;
    if (item.isFolder) parts.push_back(std::to_string(item.fileCount) + (item.fileCount == 1 ? " file" : " files"));
    parts.push_back(DisplayText::byteCount(item.byteSize, locale));
    parts.push_back(DisplayText::relative(item.droppedAt, now, locale));
    if (item.learnedFileCount > 0) parts.emplace_back("in memory");
    std::string out;
    for (const auto& part : parts) out += (out.empty() ? "" : " \u00B7 ") + part;
    return out;
}

std::string previewTitle(const std::optional<std::string>& breadcrumb, const std::filesystem::path& previewing) {
    const std::string name = lastComponent(previewing);
    return breadcrumb ? *breadcrumb + "/" + name : name;
}

std::string folderTitle(const std::optional<std::string>& breadcrumb, const std::filesystem::path& location) {
    return breadcrumb ? *breadcrumb : lastComponent(location);
}

}  // namespace daxel::ui::FilesPanelText
