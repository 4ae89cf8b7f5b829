#include "DaxelUI/Views/Settings/DataSettingsPane.hpp"

#include "DaxelUI/Presentation/DisplayText.hpp"
#include "DaxelUI/ViewModels/SettingsViewModel.hpp"

#include <utility>

namespace daxel::ui {

DataSettingsPaneModel::DataSettingsPaneModel(SettingsViewModel& model, Sources sources)
    : model_(model), sources_(std::move(sources)) {}

std::vector<DataSettingsPaneModel::Row> DataSettingsPaneModel::rows(const StoreStatistics& s, std::string_view locale,
                                                                    std::string_view timeZone) {
    // Counts are plain digits, without grouping.
    std::vector<Row> out{
        {"Captures", std::to_string(s.sourceCount) + " (" + std::to_string(s.pendingExtractionCount) +
                         " waiting for extraction)"},
        {"Entities", std::to_string(s.nodeCount)},
        {"Relationships", std::to_string(s.edgeCount)},
        {"Memories", std::to_string(s.memoryCount)},
        {"Database size", DisplayText::byteCount(s.databaseBytes, locale)},
    };
    if (s.oldestSourceAt)
        out.push_back({"Oldest capture", DisplayText::date(*s.oldestSourceAt, locale, timeZone) + ", " +
                                             DisplayText::time(*s.oldestSourceAt, locale, timeZone)});
    return out;
}

std::string DataSettingsPaneModel::exportFolderName(Date now, std::string_view locale, std::string_view timeZone) {
    return "corvan-daxel Export " + DisplayText::patterned(now, "yyyy-MM-dd HHmm", locale, timeZone);
}

void DataSettingsPaneModel::exportEverything() {
    if (!sources_.chooser) return;
    auto folder = sources_.chooser->chooseFolder({"Export Here", "Choose a folder for the export."});
    if (!folder || folder->empty()) return;
    const Date now = sources_.clock ? sources_.clock->now() : Date::systemNow();
    model_.exportTo(*folder / exportFolderName(now));
}

bool DataSettingsPaneModel::revealDatabase() {
    const std::filesystem::path database = DaxelPaths::databaseURL(sources_.environment());
    unrevealed.reset();
    if (sources_.workspace && sources_.workspace->reveal(database)) return true;
    unrevealed = database;
    return false;
}

void DataSettingsPaneModel::copyUnrevealedPath() const {
    if (unrevealed && sources_.copyText) sources_.copyText(unrevealed->string());
}

void DataSettingsPaneModel::confirmRebuild() {
    confirmReset = false;
    model_.resetDerivedKnowledge();
}

void DataSettingsPaneModel::confirmDeleteEverything() {
    confirmWipe = false;
    model_.deleteEverything();
}

}  // namespace daxel::ui
