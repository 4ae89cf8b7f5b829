#pragma once
// The Wiki's model: the memory's entities as pages, listed in seven tabs by kind with a count on
// each, narrowed by a name search, and one open page of an entity with its recent active
// memories and the entities it is linked to. It only reads the memory.
//
// Main actor only. Store calls run through the main actor's blocking runner. Reloads and page
// builds may overlap; only the one started last is applied (and only its end lowers
// `isLoading`), so a quick switch of tab or a second click never shows an older answer.

#include "DaxelCore/Protocols/MemoryStore.hpp"
#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Support/Scheduler.hpp"
#include "DaxelUI/Lifecycle/MainActor.hpp"
#include "DaxelUI/Lifecycle/Observed.hpp"
#include "DaxelUI/MainWindow/Shared/WeakSelf.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace daxel::ui {

enum class WikiTab { all, people, projects, organizations, topics, sources, other };
DAXEL_ENUM(WikiTab, (all, "all"), (people, "people"), (projects, "projects"), (organizations, "organizations"),
           (topics, "topics"), (sources, "sources"), (other, "other"))

std::string_view title(WikiTab tab);
/// The kinds a tab lists; none for `all`. No tab lists style profiles.
std::optional<std::set<NodeKind>> kinds(WikiTab tab);
/// The tab a kind belongs to (`other` for a kind no tab names).
WikiTab wikiTab(NodeKind kind);

/// One entity linked to a page's entity, with the relation in words ("member of").
struct WikiLink {
    Node node;
    std::string relation;
    /// The linked entity's identifier followed by the relation.
    std::string id() const { return node.id.rawValue + relation; }
    bool operator==(const WikiLink&) const = default;
};

struct WikiPage {
    Node node;
    /// Latest first, by when they happened, else when they were last updated.
    std::vector<Memory> memories;
    std::vector<WikiLink> related;
    const TypedID<Node>& id() const { return node.id; }
    bool operator==(const WikiPage&) const = default;
};

class WikiViewModel {
public:
    using Done = std::function<void()>;
    static constexpr int64_t listLimit = 300;
    static constexpr int64_t countLimit = 1000;
    static constexpr int64_t pageMemoryLimit = 60;
    static constexpr MonotonicClock::Duration debounce = std::chrono::milliseconds(180);

    WikiViewModel(std::shared_ptr<MemoryStore> store, MainActor& mainActor, Scheduler& scheduler);
    WikiViewModel(const WikiViewModel&) = delete;
    WikiViewModel& operator=(const WikiViewModel&) = delete;

    /// The current tab's entities, those with a summary first, each group most recent first.
    const Observed<std::vector<Node>>& nodes() const { return nodes_; }
    /// Entities per tab; empty until the first unfiltered reload of `all`.
    const Observed<std::map<WikiTab, int64_t>>& counts() const { return counts_; }
    const Observed<bool>& isLoading() const { return isLoading_; }
    const Observed<std::optional<std::string>>& errorMessage() const { return errorMessage_; }
    const Observed<std::optional<WikiPage>>& page() const { return page_; }
    const Observed<WikiTab>& tab() const { return tab_; }
    /// The search text as typed.
    const Observed<std::string>& query() const { return query_; }

    /// A different tab reloads at once.
    void setTab(WikiTab tab);
    /// A different text reloads 0.18 s after the last change.
    void setQuery(std::string query);
    /// The list has come on screen: reloads.
    void appeared();
    /// The memory may hold new or changed entities (the pipeline reported): a list loaded once
    /// loads again, and the open page is built again, where the reader is.
    void memoryChanged();
    /// Loads the current tab's list (and, unfiltered on `all`, the counts).
    void reload(Done done = {});
    /// Builds the page of the entity and shows it; nothing changes when the entity is gone.
    void open(const TypedID<Node>& id, Done done = {});
    void closePage();

private:
    void refreshCounts(uint64_t serial, std::map<WikiTab, int64_t> counted, std::size_t next, Done done);
    void scheduleSearch();
    template <class R>
    void call(std::function<R(MemoryStore&)> work, std::function<void(WikiViewModel&, R)> then,
              std::function<void(WikiViewModel&, std::exception_ptr)> failed);

    std::shared_ptr<MemoryStore> store_;
    MainActor& main_;
    Scheduler& scheduler_;
    Observed<std::vector<Node>> nodes_;
    Observed<std::map<WikiTab, int64_t>> counts_;
    Observed<bool> isLoading_{false};
    Observed<std::optional<std::string>> errorMessage_;
    Observed<std::optional<WikiPage>> page_;
    Observed<WikiTab> tab_{WikiTab::all};
    Observed<std::string> query_;
    uint64_t reloadSerial_ = 0;
    bool listLoaded_ = false;
    uint64_t pageSerial_ = 0;
    uint64_t searchGeneration_ = 0;
    TimerHandle searchTimer_;
    WeakSelf<WikiViewModel> self_{this};
};

}  // namespace daxel::ui
