#pragma once
// The state behind the command palette: the typed query, the rows shown, the selected row and
// whether a store search runs. The built-in rows (sections, commands, panes) are ranked on every
// keystroke; after a pause of 140 ms the conversation history and the memory store are searched
// and their rows appended below. Main actor only; the store calls run off it and continue on
// it, and a search that has been replaced writes nothing.

#include "DaxelCore/Protocols/DaxelServices.hpp"
#include "DaxelCore/Support/Scheduler.hpp"
#include "DaxelUI/Lifecycle/MainActor.hpp"
#include "DaxelUI/Lifecycle/Observed.hpp"
#include "DaxelUI/MainWindow/Navigation/MainWindowAvailability.hpp"
#include "DaxelUI/MainWindow/Palette/PaletteItem.hpp"
#include "DaxelUI/MainWindow/Shared/WeakSelf.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace daxel::ui {

class CommandPaletteModel {
public:
    using Availability = std::function<MainWindowAvailability()>;

    CommandPaletteModel(DaxelServices services, Availability availability, MainActor& mainActor,
                        Scheduler& scheduler);
    ~CommandPaletteModel();
    CommandPaletteModel(const CommandPaletteModel&) = delete;
    CommandPaletteModel& operator=(const CommandPaletteModel&) = delete;

    // The observed fields, for observing: only the model writes them.
    Observed<std::string>& query() { return query_; }
    /// A different text rebuilds the rows and restarts the search; the same text does nothing.
    void setQuery(std::string text);
    Observed<std::vector<PaletteItem>>& items() { return items_; }
    Observed<int64_t>& selectedIndex() { return selectedIndex_; }
    Observed<bool>& isSearching() { return isSearching_; }
    std::optional<PaletteItem> selectedItem() const;

    /// A newly opened palette: empty query, the rows of the last search dropped.
    void reset();
    /// Moves the selection, wrapping around at either end.
    void moveSelection(int64_t delta);
    /// Selects the first row equal to the item; nothing when there is none.
    void select(const PaletteItem& item);

    /// The built-in rows, with the current availability.
    std::vector<PaletteItem> localItems() const;
    /// The rows the conversation history and the memory store give for a trimmed query; a
    /// failing store call leaves out only its own group. Blocking.
    std::vector<PaletteItem> search(const std::string& query) const;
    static std::vector<PaletteItem> search(const DaxelServices& services, const MainWindowAvailability& availability,
                                           const std::string& query);
    static std::vector<PaletteItem> localItems(const MainWindowAvailability& availability);

    /// The pause before a search of a non-empty query.
    MonotonicClock::Duration debounce = std::chrono::milliseconds(140);
    const std::vector<PaletteItem>& remote() const { return remote_; }

private:
    void rebuild();
    void scheduleSearch();
    void cancelSearch();

    Observed<std::string> query_;
    Observed<std::vector<PaletteItem>> items_;
    Observed<int64_t> selectedIndex_{0};
    Observed<bool> isSearching_{false};
    DaxelServices services_;
    Availability availability_;
    MainActor& main_;
    Scheduler& scheduler_;
    std::vector<PaletteItem> remote_;
    /// Raised by every new search; a search whose number is no longer current writes nothing.
    uint64_t searchGeneration_ = 0;
    TimerHandle pause_;
    WeakSelf<CommandPaletteModel> self_{this};
};

}  // namespace daxel::ui
