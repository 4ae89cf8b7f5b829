#include "DaxelUI/MainWindow/Wiki/WikiViewModel.hpp"

#include "DaxelCore/Support/Text.hpp"
#include "DaxelUI/MainWindow/Shared/StoreCall.hpp"
#include "DaxelUI/Presentation/DisplayText.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace daxel::ui {

namespace {

void wikiFinished(const WikiViewModel::Done& done) {
    if (done) done();
}

bool hasSummary(const Node& node) { return node.summary && !node.summary->empty(); }

/// "MEMBER_OF" reads "member of".
std::string relationWords(const EdgeKind& kind) {
    std::string text = Text::lowercased(kind.rawValue());
    std::replace(text.begin(), text.end(), '_', ' ');
    return text;
}

}  // namespace

std::string_view title(WikiTab tab) {
    switch (tab) {
        case WikiTab::all: return "All pages";
        case WikiTab::people: return "People";
        case WikiTab::projects: return "Projects";
        case WikiTab::organizations: return "Organizations";
        case WikiTab::topics: return "Topics";
        case WikiTab::sources: return "Sites & docs";
        case WikiTab::other: break;
    }
    return "Other";
}

std::optional<std::set<NodeKind>> kinds(WikiTab tab) {
    switch (tab) {
        case WikiTab::all: return std::nullopt;
        case WikiTab::people: return std::set{NodeKind::person};
        case WikiTab::projects: return std::set{NodeKind::project};
        case WikiTab::organizations: return std::set{NodeKind::organization};
        case WikiTab::topics: return std::set{NodeKind::topic};
        case WikiTab::sources: return std::set{NodeKind::website, NodeKind::document};
        case WikiTab::other: break;
    }
    return std::set{NodeKind::event, NodeKind::conversation, NodeKind::decision, NodeKind::commitment,
                    NodeKind::preference};
}

WikiTab wikiTab(NodeKind kind) {
    for (WikiTab tab : allCases<WikiTab>())
        if (auto set = kinds(tab); set && set->contains(kind)) return tab;
    return WikiTab::other;
}

WikiViewModel::WikiViewModel(std::shared_ptr<MemoryStore> store, MainActor& mainActor, Scheduler& scheduler)
    : store_(std::move(store)), main_(mainActor), scheduler_(scheduler) {}

template <class R>
void WikiViewModel::call(std::function<R(MemoryStore&)> work, std::function<void(WikiViewModel&, R)> then,
                         std::function<void(WikiViewModel&, std::exception_ptr)> failed) {
    callStore<R, WikiViewModel, MemoryStore>(main_, self_.handle(), store_, std::move(work), std::move(then),
                                             std::move(failed));
}

void WikiViewModel::setTab(WikiTab tab) {
    if (!tab_.set(tab)) return;
    main_.post([weak = self_.handle()] {
        if (auto* self = weak.get()) self->reload();
    });
}

void WikiViewModel::setQuery(std::string query) {
    if (!query_.set(std::move(query))) return;
    scheduleSearch();
}

void WikiViewModel::scheduleSearch() {
    const uint64_t generation = ++searchGeneration_;
    searchTimer_ = scheduler_.scheduleAfter(debounce, [&main = main_, weak = self_.handle(), generation] {
        main.post([weak, generation] {
            auto* self = weak.get();
            if (!self || self->searchGeneration_ != generation) return;
            self->reload();
        });
    });
}

void WikiViewModel::appeared() {
    main_.post([weak = self_.handle()] {
        if (auto* self = weak.get()) self->reload();
    });
}

void WikiViewModel::memoryChanged() {
    if (!listLoaded_) return;
    reload();
    if (*page_) open((*page_)->node.id);
}

void WikiViewModel::reload(Done done) {
    listLoaded_ = true;
    const uint64_t serial = ++reloadSerial_;
    isLoading_.set(true);
    const std::string text(Text::trimmingWhiteSpace(*query_));
    const WikiTab tab = *tab_;
    const NodeQuery query{kinds(tab), text.empty() ? std::nullopt : std::optional(text), listLimit, 0};
    call<std::vector<Node>>(
        [query](MemoryStore& store) { return store.nodes(query); },
        [serial, text, done](WikiViewModel& self, std::vector<Node> found) {
            if (serial != self.reloadSerial_) return wikiFinished(done);
            std::erase_if(found, [](const Node& n) { return n.kind == NodeKind::styleProfile; });
            std::stable_sort(found.begin(), found.end(), [](const Node& a, const Node& b) {
                if (hasSummary(a) != hasSummary(b)) return hasSummary(a);
                return a.updatedAt > b.updatedAt;
            });
            self.nodes_.set(std::move(found));
            self.errorMessage_.set(std::nullopt);
            if (text.empty() && *self.tab_ == WikiTab::all) return self.refreshCounts(serial, {}, 0, done);
            self.isLoading_.set(false);
            wikiFinished(done);
        },
        [serial, done](WikiViewModel& self, std::exception_ptr error) {
            if (serial != self.reloadSerial_) return wikiFinished(done);
            self.errorMessage_.set(DisplayText::errorMessage(error));
            self.isLoading_.set(false);
            wikiFinished(done);
        });
}

void WikiViewModel::refreshCounts(uint64_t serial, std::map<WikiTab, int64_t> counted, std::size_t next, Done done) {
    static const std::vector<WikiTab> counted_tabs = [] {
        auto tabs = allCases<WikiTab>();
        tabs.erase(tabs.begin());  // `all` is the sum
        return tabs;
    }();
    if (serial != reloadSerial_) return wikiFinished(done);
    if (next == counted_tabs.size()) {
        int64_t sum = 0;
        for (const auto& [tab, count] : counted) sum += count;
        counted[WikiTab::all] = sum;
        counts_.set(std::move(counted));
        isLoading_.set(false);
        return wikiFinished(done);
    }
    const WikiTab tab = counted_tabs[next];
    const NodeQuery query{kinds(tab), std::nullopt, countLimit, 0};
    auto shared = std::make_shared<std::map<WikiTab, int64_t>>(std::move(counted));
    call<int64_t>(
        [query](MemoryStore& store) { return store.countNodes(query); },
        [serial, shared, tab, next, done](WikiViewModel& self, int64_t count) {
            (*shared)[tab] = count;
            self.refreshCounts(serial, std::move(*shared), next + 1, done);
        },
        [serial, shared, tab, next, done](WikiViewModel& self, std::exception_ptr) {
            (*shared)[tab] = 0;
            self.refreshCounts(serial, std::move(*shared), next + 1, done);
        });
}

void WikiViewModel::open(const TypedID<Node>& id, Done done) {
    main_.post([weak = self_.handle(), id, done] {
        auto* self = weak.get();
        if (!self) return;
        const uint64_t serial = ++self->pageSerial_;
        struct Build {
            Node node;
            std::vector<Memory> memories;
            std::vector<Edge> edges;
        };
        auto build = std::make_shared<Build>();
        auto failed = [serial, done](WikiViewModel& self, std::exception_ptr error) {
            if (serial == self.pageSerial_) self.errorMessage_.set(DisplayText::errorMessage(error));
            wikiFinished(done);
        };
        auto linked = [serial, build, id, done](WikiViewModel& self, std::vector<Node> ends) {
            if (serial != self.pageSerial_) return wikiFinished(done);
            std::unordered_map<TypedID<Node>, Node> byID;
            for (auto& n : ends) byID.emplace(n.id, std::move(n));
            WikiPage page{std::move(build->node), std::move(build->memories), {}};
            std::unordered_set<std::string> seen;
            for (const auto& edge : build->edges) {
                const auto& other = edge.from == id ? edge.to : edge.from;
                auto it = byID.find(other);
                if (it == byID.end() || it->second.kind == NodeKind::styleProfile) continue;
                WikiLink link{it->second, relationWords(edge.kind)};
                if (seen.insert(link.id()).second) page.related.push_back(std::move(link));
            }
            const auto when = [](const Memory& m) { return m.occurredAt.value_or(m.updatedAt); };
            std::stable_sort(page.memories.begin(), page.memories.end(),
                             [&](const Memory& a, const Memory& b) { return when(a) > when(b); });
            self.page_.set(std::move(page));
            wikiFinished(done);
        };
        auto edged = [build, id, linked, failed](WikiViewModel& self, std::vector<Edge> edges) {
            std::vector<TypedID<Node>> ends;
            std::unordered_set<TypedID<Node>> seen;
            for (const auto& edge : edges) {
                const auto& other = edge.from == id ? edge.to : edge.from;
                if (seen.insert(other).second) ends.push_back(other);
            }
            build->edges = std::move(edges);
            self.call<std::vector<Node>>([ends](MemoryStore& store) { return store.nodes(ends); }, linked, failed);
        };
        auto remembered = [build, id, edged, failed](WikiViewModel& self, std::vector<Memory> memories) {
            build->memories = std::move(memories);
            self.call<std::vector<Edge>>(
                [id](MemoryStore& store) { return store.edges(id, EdgeDirection::both, std::nullopt); }, edged,
                failed);
        };
        self->call<std::optional<Node>>(
            [id](MemoryStore& store) { return store.node(id); },
            [build, id, remembered, failed, done](WikiViewModel& self, std::optional<Node> node) {
                if (!node) return wikiFinished(done);
                build->node = std::move(*node);
                MemoryQuery query;
                query.subject = id;
                query.statuses = {MemoryStatus::active};
                query.limit = pageMemoryLimit;
                self.call<std::vector<Memory>>([query](MemoryStore& store) { return store.memories(query); },
                                               remembered, failed);
            },
            failed);
    });
}

void WikiViewModel::closePage() { page_.set(std::nullopt); }

}  // namespace daxel::ui
