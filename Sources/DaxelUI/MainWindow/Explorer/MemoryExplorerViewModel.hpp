#pragma once
// The model behind the Memory and Activity sections: a search text and filters, one of three
// lists loaded from the memory store (entities, memories, or captures page by page towards
// older ones), the applications seen in the loaded captures, the selection with its detail
// (an entity's memories, neighbourhood and relations; a memory's evidence and the chain of
// memories that replaced it; one capture), and the user's corrections and exclusions.
//
// Main actor only. Every store or settings call runs through the main actor's blocking runner
// and continues there; operations are neither queued nor cancelled by each other. A loaded
// detail or evidence list is applied only while what it belongs to is still selected, and
// every write re-reads the record first and changes only the fields it is about, so what the
// pipeline wrote meanwhile is kept. Each operation calls its `done` when it has ended (not
// when the model went away first).

#include "DaxelCore/Models/Dashboard/StoreStatistics.hpp"
#include "DaxelCore/Protocols/MemoryStore.hpp"
#include "DaxelCore/Protocols/SettingsStore.hpp"
#include "DaxelCore/Protocols/WallClock.hpp"
#include "DaxelCore/Support/Scheduler.hpp"
#include "DaxelUI/Lifecycle/MainActor.hpp"
#include "DaxelUI/Lifecycle/Observed.hpp"
#include "DaxelUI/MainWindow/Explorer/ExplorerSection.hpp"
#include "DaxelUI/MainWindow/Shared/TimeWindowFilter.hpp"
#include "DaxelUI/MainWindow/Shared/WeakSelf.hpp"

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace daxel::ui {

/// The loaded detail of the selected entity.
struct NodeDetail {
    Node node;
    /// About the entity, of every status, most recently updated first, at most 200.
    std::vector<Memory> memories;
    /// The entity and up to 23 directly related ones.
    GraphNeighborhood neighborhood;
    /// Every relation starting or ending at the entity, in the store's order.
    std::vector<Edge> edges;
    bool operator==(const NodeDetail&) const = default;
};

/// One evidence line of the selected memory: the reference and the capture it points at (none
/// once the capture is gone).
struct EvidenceItem {
    EvidenceRef ref;
    std::optional<SourceRecord> source;
    /// The capture's identifier, "|" and the excerpt (nothing without one).
    std::string id() const { return ref.sourceRecordID.rawValue + "|" + ref.excerpt.value_or(""); }
    bool operator==(const EvidenceItem&) const = default;
};

class MemoryExplorerViewModel {
public:
    using Done = std::function<void()>;
    enum class ExclusionTarget { app, site };

    static constexpr int64_t entityLimit = 200;
    static constexpr int64_t entitySearchLimit = 50;
    static constexpr int64_t memoryLimit = 200;
    static constexpr int64_t activityPageSize = 200;
    static constexpr int64_t neighborhoodNodes = 24;
    static constexpr std::size_t chainLimit = 8;
    static constexpr MonotonicClock::Duration debounce = std::chrono::milliseconds(180);

    MemoryExplorerViewModel(std::shared_ptr<MemoryStore> store, std::shared_ptr<SettingsStore> settings,
                            std::shared_ptr<const WallClock> clock, MainActor& mainActor, Scheduler& scheduler);
    MemoryExplorerViewModel(const MemoryExplorerViewModel&) = delete;
    MemoryExplorerViewModel& operator=(const MemoryExplorerViewModel&) = delete;

    // Written by the views; nothing loads by itself when they change.
    Observed<ExplorerSection> section{ExplorerSection::entities};
    Observed<std::string> searchText;
    Observed<std::optional<NodeKind>> kindFilter;
    Observed<MemoryStatus> memoryStatusFilter{MemoryStatus::active};
    Observed<std::optional<MemoryKind>> memoryKindFilter;
    Observed<std::optional<MemoryLayer>> memoryLayerFilter;
    Observed<TimeWindowFilter> timeWindow{TimeWindowFilter::any};
    Observed<std::optional<std::string>> activityAppFilter;

    // Written by the model.
    const Observed<std::vector<Node>>& nodes() const { return nodes_; }
    const Observed<std::vector<Memory>>& memories() const { return memories_; }
    /// Newest first, grown page by page.
    const Observed<std::vector<SourceRecord>>& activity() const { return activity_; }
    const Observed<std::optional<TypedID<Node>>>& selectedNodeID() const { return selectedNodeID_; }
    const Observed<std::optional<NodeDetail>>& nodeDetail() const { return nodeDetail_; }
    const Observed<std::optional<TypedID<Memory>>>& selectedMemoryID() const { return selectedMemoryID_; }
    const Observed<std::vector<EvidenceItem>>& evidence() const { return evidence_; }
    const Observed<std::optional<SourceRecord>>& selectedSource() const { return selectedSource_; }
    /// The memories that replaced the selected one, first its successor, at most 8.
    const Observed<std::vector<Memory>>& supersedeChain() const { return supersedeChain_; }
    const Observed<bool>& hasMoreActivity() const { return hasMoreActivity_; }
    /// Every application seen in loaded captures, by name; it only grows.
    const Observed<std::vector<AppIdentity>>& activityApps() const { return activityApps_; }
    const Observed<bool>& isLoading() const { return isLoading_; }
    const Observed<std::optional<std::string>>& message() const { return message_; }
    const Observed<std::optional<std::string>>& errorMessage() const { return errorMessage_; }

    Date now() const { return clock_->now(); }
    const std::shared_ptr<const WallClock>& clock() const { return clock_; }

    // Loading.
    /// Replaces the pending debounced reload by one 0.18 s from now.
    void scheduleReload();
    /// Loads the current section's list.
    void reload(Done done = {});
    /// The memory may hold new or changed entities, memories or captures (the pipeline
    /// reported). A list never loaded stays so; otherwise the current list loads again (once
    /// more after a reload under way), keeping the selection, and the captures keep the older
    /// pages already shown.
    void memoryChanged();
    /// The section came on screen: its list loads (again), as after a change notice, so that
    /// it is current whatever happened while it was away.
    void appeared();
    /// Appends the page of captures seen before the last one shown.
    void loadMoreActivity(Done done = {});
    void dismissMessage();

    // Selection.
    void selectNode(const std::optional<TypedID<Node>>& id, Done done = {});
    void selectMemory(const std::optional<TypedID<Memory>>& id, Done done = {});
    /// Switches to the memories and selects the memory, fetching it when no list holds it.
    void focusMemory(const TypedID<Memory>& id, Done done = {});
    /// The selected memory as the entity detail or the memory list holds it.
    std::optional<Memory> selectedMemory() const;
    void selectSource(const std::optional<SourceRecord>& source);
    /// Switches to the captures and selects the capture, fetching it when the page lacks it.
    void focusSource(const TypedID<SourceRecord>& id, Done done = {});

    // Corrections.
    void editMemory(const Memory& memory, const std::string& statement, Done done = {});
    void retractMemory(const Memory& memory, Done done = {});
    void restoreMemory(const Memory& memory, Done done = {});
    void deleteMemory(const Memory& memory, Done done = {});
    void verifyNode(const Node& node, Done done = {});
    void renameNode(const Node& node, const std::string& name, Done done = {});
    void deleteNode(const Node& node, Done done = {});
    void deleteSource(const SourceRecord& source, Done done = {});
    void exclude(const SourceRecord& source, ExclusionTarget target, bool deleteHistory, Done done = {});

    /// "Deleted 3 captures, 3 derived records that relied only on them, 4 kept with less evidence."
    static std::string describe(const DeletionReport& report);

private:
    using Failed = std::function<void(MemoryExplorerViewModel&, std::exception_ptr)>;
    template <class R>
    void call(std::function<R(MemoryStore&)> work, std::function<void(MemoryExplorerViewModel&, R)> then,
              Failed failed);
    void fail(std::exception_ptr error, const Done& done);

    void loadNodes(std::function<void(std::vector<Node>)> then, Failed failed);
    void loadMemories(std::function<void(std::vector<Memory>)> then, Failed failed);
    ActivityQuery activityQuery(std::optional<Date> before) const;
    std::optional<DateInterval> window() const;
    void rememberApps(const std::vector<SourceRecord>& page);
    /// Reads the newest page of captures again, keeping the older ones shown below it.
    void followActivity();
    void loadEvidence(const TypedID<Memory>& memory, const std::vector<EvidenceRef>& refs, Done done);
    void walkChain(TypedID<Memory> memory, std::vector<TypedID<Memory>> visited, std::vector<Memory> chain,
                   std::optional<TypedID<Memory>> next, Done done);
    void refreshSelection(Done done);
    /// Re-reads the memory or entity, changes it and saves it with the confirmation.
    template <class Record>
    void changeRecord(TypedID<Record> id, std::function<void(Record&)> change, std::string confirmation, Done done);
    /// The common end of a successful write.
    void confirm(std::string confirmation, Done done);

    std::shared_ptr<MemoryStore> store_;
    std::shared_ptr<SettingsStore> settings_;
    std::shared_ptr<const WallClock> clock_;
    MainActor& main_;
    Scheduler& scheduler_;

    Observed<std::vector<Node>> nodes_;
    Observed<std::vector<Memory>> memories_;
    Observed<std::vector<SourceRecord>> activity_;
    Observed<std::optional<TypedID<Node>>> selectedNodeID_;
    Observed<std::optional<NodeDetail>> nodeDetail_;
    Observed<std::optional<TypedID<Memory>>> selectedMemoryID_;
    Observed<std::vector<EvidenceItem>> evidence_;
    Observed<std::optional<SourceRecord>> selectedSource_;
    Observed<std::vector<Memory>> supersedeChain_;
    Observed<bool> hasMoreActivity_{false};
    Observed<std::vector<AppIdentity>> activityApps_;
    Observed<bool> isLoading_{false};
    Observed<std::optional<std::string>> message_;
    Observed<std::optional<std::string>> errorMessage_;

    uint64_t reloadGeneration_ = 0;
    /// A list has loaded once; a change notice then reloads the shown one.
    bool listLoaded_ = false;
    bool reloadAfterLoad_ = false;
    TimerHandle reloadTimer_;
    WeakSelf<MemoryExplorerViewModel> self_{this};
};

}  // namespace daxel::ui
