#pragma once
// The rules of the files tab that need no view: the search over the kept items, a kept item's
// detail line, and the back bar's titles.

#include "DaxelCore/Drops/DroppedItem.hpp"
#include "DaxelCore/Support/Date.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace daxel::ui::FilesPanelText {

/// The items whose name holds the query, trimmed of spaces and tabs, in any case, in the given
/// order; all of them for an empty query.
std::vector<DroppedItem> filtered(const std::vector<DroppedItem>& items, std::string_view query);

/// "N files · size · age" for a folder, "size · age" for a file, and " · in memory" once any of
/// its text was learned. `locale` as in DisplayText (empty: the user's).
std::string detail(const DroppedItem& item, Date now, std::string_view locale = {});

/// Back bar over a preview: the breadcrumb, "/" and the file name; the file name alone without
/// a breadcrumb.
std::string previewTitle(const std::optional<std::string>& breadcrumb, const std::filesystem::path& previewing);
/// Back bar over a folder: the breadcrumb, else the folder's name.
std::string folderTitle(const std::optional<std::string>& breadcrumb, const std::filesystem::path& location);

}  // namespace daxel::ui::FilesPanelText
