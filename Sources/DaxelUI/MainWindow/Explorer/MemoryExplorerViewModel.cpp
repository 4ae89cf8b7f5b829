#include "DaxelUI/MainWindow/Explorer/MemoryExplorerViewModel.hpp"

#include "DaxelCore/Support/Text.hpp"
#include "DaxelUI/MainWindow/Shared/StoreCall.hpp"
#include "DaxelUI/Presentation/DisplayText.hpp"
#include "DaxelUI/ViewModels/DeletionReportText.hpp"

#include <algorithm>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace daxel::ui {

namespace {

constexpr const char* kExplorerEntityGone = "That entity no longer exists.";
constexpr const char* kExplorerMemoryGone = "That memory no longer exists.";
constexpr const char* kExplorerCaptureGone = "That capture was deleted.";

void explorerFinished(const MemoryExplorerViewModel::Done& done) {
    if (done) done();
}

}  // namespace

MemoryExplorerViewModel::MemoryExplorerViewModel(std::shared_ptr<MemoryStore> store,
                                                 std::shared_ptr<SettingsStore> settings,
                                                 std::shared_ptr<const WallClock> clock, MainActor& mainActor,
                                                 Scheduler& scheduler)
    : store_(std::move(store)),
      settings_(std::move(settings)),
      clock_(std::move(clock)),
      main_(mainActor),
      scheduler_(scheduler) {}

std::string MemoryExplorerViewModel::describe(const DeletionReport& report) { return ui::describe(report); }

template <class R>
void MemoryExplorerViewModel::call(std::function<R(MemoryStore&)> work,
                                   std::function<void(MemoryExplorerViewModel&, R)> then, Failed failed) {
    callStore<R, MemoryExplorerViewModel, MemoryStore>(main_, self_.handle(), store_, std::move(work), std::move(then),
                                                       std::move(failed));
}

void MemoryExplorerViewModel::fail(std::exception_ptr error, const Done& done) {
    errorMessage_.set(DisplayText::errorMessage(error));
    explorerFinished(done);
}

// MARK: - Loading

std::optional<DateInterval> MemoryExplorerViewModel::window() const { return interval(*timeWindow, clock_->now()); }

void MemoryExplorerViewModel::scheduleReload() {
    const uint64_t generation = ++reloadGeneration_;
    reloadTimer_ = scheduler_.scheduleAfter(debounce, [&main = main_, weak = self_.handle(), generation] {
        main.post([weak, generation] {
            auto* self = weak.get();
            if (!self || self->reloadGeneration_ != generation) return;
            self->reload();
        });
    });
}

void MemoryExplorerViewModel::reload(Done done) {
    isLoading_.set(true);
    // A change noticed while this load was under way is read by one more.
    auto followUp = [](MemoryExplorerViewModel& self) {
        if (std::exchange(self.reloadAfterLoad_, false)) self.memoryChanged();
    };
    auto failed = [done, followUp](MemoryExplorerViewModel& self, std::exception_ptr error) {
        self.errorMessage_.set(DisplayText::errorMessage(error));
        self.isLoading_.set(false);
        explorerFinished(done);
        followUp(self);
    };
    auto succeeded = [done, followUp](MemoryExplorerViewModel& self) {
        self.errorMessage_.set(std::nullopt);
        self.isLoading_.set(false);
        self.listLoaded_ = true;
        explorerFinished(done);
        followUp(self);
    };
    switch (*section) {
        case ExplorerSection::entities:
            loadNodes(
                [weak = self_.handle(), succeeded](std::vector<Node> list) {
                    auto* self = weak.get();
                    if (!self) return;
                    self->nodes_.set(std::move(list));
                    succeeded(*self);
                },
                failed);
            return;
        case ExplorerSection::memories:
            loadMemories(
                [weak = self_.handle(), succeeded](std::vector<Memory> list) {
                    auto* self = weak.get();
                    if (!self) return;
                    self->memories_.set(std::move(list));
                    succeeded(*self);
                },
                failed);
            return;
        case ExplorerSection::activity: break;
    }
    const ActivityQuery query = activityQuery(std::nullopt);
    call<std::vector<SourceRecord>>(
        [query](MemoryStore& store) { return store.activity(query); },
        [succeeded](MemoryExplorerViewModel& self, std::vector<SourceRecord> page) {
            self.hasMoreActivity_.set(static_cast<int64_t>(page.size()) == activityPageSize);
            self.activity_.set(page);
            self.rememberApps(page);
            succeeded(self);
        },
        failed);
}

void MemoryExplorerViewModel::memoryChanged() {
    if (!listLoaded_) return;
    if (*isLoading_) {
        reloadAfterLoad_ = true;
        return;
    }
    if (*section == ExplorerSection::activity) return followActivity();
    reload();
}

void MemoryExplorerViewModel::appeared() {
    if (!listLoaded_) return reload();
    memoryChanged();
}

void MemoryExplorerViewModel::followActivity() {
    isLoading_.set(true);
    const ActivityQuery query = activityQuery(std::nullopt);
    auto followUp = [](MemoryExplorerViewModel& self) {
        self.isLoading_.set(false);
        if (std::exchange(self.reloadAfterLoad_, false)) self.memoryChanged();
    };
    call<std::vector<SourceRecord>>(
        [query](MemoryStore& store) { return store.activity(query); },
        [followUp](MemoryExplorerViewModel& self, std::vector<SourceRecord> page) {
            const bool full = static_cast<int64_t>(page.size()) == activityPageSize;
            self.rememberApps(page);
            // Below a full page, the older pages already shown stay as they were.
            std::vector<SourceRecord> next = page;
            bool keptOlder = false;
            if (full) {
                std::unordered_set<TypedID<SourceRecord>> known;
                for (const auto& record : next) known.insert(record.id);
                const Date oldest = next.back().lastSeenAt;
                for (const auto& record : *self.activity_)
                    if (record.lastSeenAt < oldest && known.insert(record.id).second) {
                        next.push_back(record);
                        keptOlder = true;
                    }
            }
            self.activity_.set(std::move(next));
            if (!keptOlder) self.hasMoreActivity_.set(full);
            self.errorMessage_.set(std::nullopt);
            followUp(self);
        },
        // The list on screen stays as it was; the next notice tries again.
        [followUp](MemoryExplorerViewModel& self, std::exception_ptr) { followUp(self); });
}

void MemoryExplorerViewModel::loadNodes(std::function<void(std::vector<Node>)> then, Failed failed) {
    const std::string text(Text::trimmingSpacesAndTabs(*searchText));
    std::optional<std::set<NodeKind>> kinds;
    if (*kindFilter) kinds = std::set<NodeKind>{**kindFilter};
    NodeQuery query{kinds, text.empty() ? std::nullopt : std::optional(text), entityLimit, 0};
    call<std::vector<Node>>(
        [query](MemoryStore& store) { return store.nodes(query); },
        [text, kinds, then, failed](MemoryExplorerViewModel& self, std::vector<Node> listed) {
            if (text.empty()) {
                then(std::move(listed));
                return;
            }
            SearchFilters filters;
            filters.targetKinds = {SearchTargetKind::node};
            filters.nodeKinds = kinds;
            filters.includeInactiveMemories = false;
            TextSearchQuery search{text, filters, entitySearchLimit};
            auto shared = std::make_shared<std::vector<Node>>(std::move(listed));
            self.call<std::vector<TextSearchHit>>(
                [search](MemoryStore& store) { return store.searchText(search); },
                [shared, then, failed](MemoryExplorerViewModel& self, std::vector<TextSearchHit> hits) {
                    std::unordered_set<TypedID<Node>> known;
                    for (const auto& node : *shared) known.insert(node.id);
                    std::vector<TypedID<Node>> more;
                    for (const auto& hit : hits) {
                        if (hit.target.kind() != SearchTargetKind::node) continue;
                        TypedID<Node> id(hit.target.rawID());
                        if (known.insert(id).second) more.push_back(std::move(id));
                    }
                    self.call<std::vector<Node>>(
                        [more](MemoryStore& store) { return store.nodes(more); },
                        [shared, then](MemoryExplorerViewModel&, std::vector<Node> found) {
                            auto list = std::move(*shared);
                            list.insert(list.end(), std::make_move_iterator(found.begin()),
                                        std::make_move_iterator(found.end()));
                            then(std::move(list));
                        },
                        failed);
                },
                failed);
        },
        failed);
}

void MemoryExplorerViewModel::loadMemories(std::function<void(std::vector<Memory>)> then, Failed failed) {
    const std::string text(Text::trimmingSpacesAndTabs(*searchText));
    std::optional<std::set<MemoryLayer>> layers;
    if (*memoryLayerFilter) layers = std::set<MemoryLayer>{**memoryLayerFilter};
    if (text.empty()) {
        MemoryQuery query;
        if (*memoryKindFilter) query.kinds = std::set<MemoryKind>{**memoryKindFilter};
        query.layers = layers;
        query.statuses = {*memoryStatusFilter};
        query.updatedWithin = window();
        query.limit = memoryLimit;
        call<std::vector<Memory>>([query](MemoryStore& store) { return store.memories(query); },
                                  [then](MemoryExplorerViewModel&, std::vector<Memory> list) { then(std::move(list)); },
                                  failed);
        return;
    }
    SearchFilters filters;
    filters.targetKinds = {SearchTargetKind::memory};
    filters.layers = layers;
    filters.includeInactiveMemories = *memoryStatusFilter != MemoryStatus::active;
    TextSearchQuery search{text, filters, memoryLimit};
    call<std::vector<TextSearchHit>>(
        [search](MemoryStore& store) { return store.searchText(search); },
        [then, failed](MemoryExplorerViewModel& self, std::vector<TextSearchHit> hits) {
            std::vector<TypedID<Memory>> ids;
            auto rank = std::make_shared<std::unordered_map<TypedID<Memory>, std::size_t>>();
            for (const auto& hit : hits) {
                if (hit.target.kind() != SearchTargetKind::memory) continue;
                TypedID<Memory> id(hit.target.rawID());
                if (rank->emplace(id, ids.size()).second) ids.push_back(std::move(id));
            }
            self.call<std::vector<Memory>>(
                [ids](MemoryStore& store) { return store.memories(ids); },
                [rank, then](MemoryExplorerViewModel& self, std::vector<Memory> found) {
                    // The filters as they are now that the memories have come.
                    const auto within = self.window();
                    std::vector<Memory> kept;
                    for (auto& m : found) {
                        if (m.status != *self.memoryStatusFilter) continue;
                        if (*self.memoryKindFilter && m.kind != **self.memoryKindFilter) continue;
                        if (within && !within->contains(m.updatedAt)) continue;
                        kept.push_back(std::move(m));
                    }
                    const auto position = [&](const Memory& m) {
                        auto it = rank->find(m.id);
                        return it == rank->end() ? rank->size() : it->second;
                    };
                    std::stable_sort(kept.begin(), kept.end(),
                                     [&](const Memory& a, const Memory& b) { return position(a) < position(b); });
                    then(std::move(kept));
                },
                failed);
        },
        failed);
}

ActivityQuery MemoryExplorerViewModel::activityQuery(std::optional<Date> before) const {
    ActivityQuery query;
    query.within = window();
    if (*activityAppFilter) query.appBundleIDs = std::set<std::string>{**activityAppFilter};
    const std::string text(Text::trimmingSpacesAndTabs(*searchText));
    if (!text.empty()) query.text = text;
    query.before = before;
    query.limit = activityPageSize;
    return query;
}

void MemoryExplorerViewModel::loadMoreActivity(Done done) {
    if (!*hasMoreActivity_ || activity_->empty()) {
        explorerFinished(done);
        return;
    }
    const ActivityQuery query = activityQuery(activity_->back().lastSeenAt);
    call<std::vector<SourceRecord>>(
        [query](MemoryStore& store) { return store.activity(query); },
        [done](MemoryExplorerViewModel& self, std::vector<SourceRecord> page) {
            self.activity_.modify([&](std::vector<SourceRecord>& list) {
                std::unordered_set<TypedID<SourceRecord>> known;
                for (const auto& record : list) known.insert(record.id);
                for (const auto& record : page)
                    if (known.insert(record.id).second) list.push_back(record);
            });
            self.hasMoreActivity_.set(static_cast<int64_t>(page.size()) == activityPageSize);
            self.rememberApps(page);
            explorerFinished(done);
        },
        [done](MemoryExplorerViewModel& self, std::exception_ptr error) { self.fail(error, done); });
}

void MemoryExplorerViewModel::rememberApps(const std::vector<SourceRecord>& page) {
    activityApps_.modify([&](std::vector<AppIdentity>& apps) {
        std::unordered_set<std::string> known;
        for (const auto& app : apps)
            if (app.bundleID) known.insert(*app.bundleID);
        for (const auto& record : page) {
            if (!record.app.bundleID || !known.insert(*record.app.bundleID).second) continue;
            apps.push_back(AppIdentity{record.app.bundleID, record.app.name, std::nullopt});
        }
        std::stable_sort(apps.begin(), apps.end(), [](const AppIdentity& a, const AppIdentity& b) {
            return Text::localizedCaseInsensitiveCompare(a.name, b.name) < 0;
        });
    });
}

void MemoryExplorerViewModel::dismissMessage() {
    message_.set(std::nullopt);
    errorMessage_.set(std::nullopt);
}

// MARK: - Selection

void MemoryExplorerViewModel::selectNode(const std::optional<TypedID<Node>>& id, Done done) {
    selectedNodeID_.set(id);
    selectedMemoryID_.set(std::nullopt);
    evidence_.set({});
    if (!id) {
        nodeDetail_.set(std::nullopt);
        explorerFinished(done);
        return;
    }
    const TypedID<Node> nodeID = *id;
    // A result for an entity that is no longer the selection is dropped: it would show one
    // entity's detail under another and send that pane's actions to the wrong entity.
    auto current = [nodeID](MemoryExplorerViewModel& self) { return *self.selectedNodeID_ == nodeID; };
    call<std::optional<Node>>(
        [nodeID](MemoryStore& store) { return store.node(nodeID); },
        [nodeID, current, done](MemoryExplorerViewModel& self, std::optional<Node> node) {
            if (!current(self)) return explorerFinished(done);
            if (!node) {
                self.nodeDetail_.set(std::nullopt);
                self.errorMessage_.set(kExplorerEntityGone);
                return explorerFinished(done);
            }
            struct Join {
                Node node;
                std::optional<std::vector<Memory>> memories;
                std::optional<GraphNeighborhood> neighborhood;
                std::optional<std::vector<Edge>> edges;
                std::exception_ptr errors[3];
                int left = 3;
            };
            auto join = std::make_shared<Join>();
            join->node = std::move(*node);
            auto arrived = [join, current, done](MemoryExplorerViewModel& self) {
                if (--join->left > 0) return;
                if (!current(self)) return explorerFinished(done);
                for (const auto& error : join->errors)
                    if (error) return self.fail(error, done);
                self.nodeDetail_.set(NodeDetail{std::move(join->node), std::move(*join->memories),
                                                std::move(*join->neighborhood), std::move(*join->edges)});
                self.errorMessage_.set(std::nullopt);
                explorerFinished(done);
            };
            auto failedAt = [join, arrived](int index) {
                return [join, arrived, index](MemoryExplorerViewModel& self, std::exception_ptr error) {
                    join->errors[index] = error;
                    arrived(self);
                };
            };
            MemoryQuery query;
            query.subject = nodeID;
            query.statuses = {MemoryStatus::active, MemoryStatus::superseded, MemoryStatus::retracted};
            query.limit = memoryLimit;
            self.call<std::vector<Memory>>(
                [query](MemoryStore& store) { return store.memories(query); },
                [join, arrived](MemoryExplorerViewModel& self, std::vector<Memory> list) {
                    join->memories = std::move(list);
                    arrived(self);
                },
                failedAt(0));
            self.call<GraphNeighborhood>(
                [nodeID](MemoryStore& store) {
                    return store.neighborhood({nodeID}, 1, neighborhoodNodes, std::nullopt);
                },
                [join, arrived](MemoryExplorerViewModel& self, GraphNeighborhood around) {
                    join->neighborhood = std::move(around);
                    arrived(self);
                },
                failedAt(1));
            self.call<std::vector<Edge>>(
                [nodeID](MemoryStore& store) { return store.edges(nodeID, EdgeDirection::both, std::nullopt); },
                [join, arrived](MemoryExplorerViewModel& self, std::vector<Edge> list) {
                    join->edges = std::move(list);
                    arrived(self);
                },
                failedAt(2));
        },
        [current, done](MemoryExplorerViewModel& self, std::exception_ptr error) {
            if (!current(self)) return explorerFinished(done);
            self.fail(error, done);
        });
}

std::optional<Memory> MemoryExplorerViewModel::selectedMemory() const {
    if (!*selectedMemoryID_) return std::nullopt;
    const auto& id = **selectedMemoryID_;
    if (*nodeDetail_)
        for (const auto& m : (*nodeDetail_)->memories)
            if (m.id == id) return m;
    for (const auto& m : *memories_)
        if (m.id == id) return m;
    return std::nullopt;
}

void MemoryExplorerViewModel::selectMemory(const std::optional<TypedID<Memory>>& id, Done done) {
    selectedMemoryID_.set(id);
    evidence_.set({});
    supersedeChain_.set({});
    const auto memory = selectedMemory();
    if (!memory) return explorerFinished(done);
    loadEvidence(memory->id, memory->provenance.evidence,
                 [weak = self_.handle(), memory = *memory, done] {
                     auto* self = weak.get();
                     if (!self) return;
                     self->walkChain(memory.id, {memory.id}, {}, memory.supersededBy, done);
                 });
}

void MemoryExplorerViewModel::loadEvidence(const TypedID<Memory>& memory, const std::vector<EvidenceRef>& refs,
                                           Done done) {
    std::vector<TypedID<SourceRecord>> ids;
    std::unordered_set<TypedID<SourceRecord>> seen;
    for (const auto& ref : refs)
        if (seen.insert(ref.sourceRecordID).second) ids.push_back(ref.sourceRecordID);
    auto current = [memory](MemoryExplorerViewModel& self) { return *self.selectedMemoryID_ == memory; };
    call<std::vector<SourceRecord>>(
        [ids](MemoryStore& store) { return store.sources(ids); },
        [refs, current, done](MemoryExplorerViewModel& self, std::vector<SourceRecord> found) {
            if (!current(self)) return explorerFinished(done);
            std::unordered_map<TypedID<SourceRecord>, SourceRecord> byID;
            for (auto& record : found) byID.emplace(record.id, std::move(record));
            std::vector<EvidenceItem> items;
            for (const auto& ref : refs) {
                auto it = byID.find(ref.sourceRecordID);
                items.push_back(EvidenceItem{ref, it == byID.end() ? std::nullopt : std::optional(it->second)});
            }
            self.evidence_.set(std::move(items));
            explorerFinished(done);
        },
        [current, done](MemoryExplorerViewModel& self, std::exception_ptr error) {
            if (!current(self)) return explorerFinished(done);
            self.fail(error, done);
        });
}

void MemoryExplorerViewModel::walkChain(TypedID<Memory> memory, std::vector<TypedID<Memory>> visited,
                                        std::vector<Memory> chain, std::optional<TypedID<Memory>> next,
                                        Done done) {
    const bool goesOn = next && chain.size() < chainLimit &&
                        std::find(visited.begin(), visited.end(), *next) == visited.end();
    if (!goesOn) {
        if (*selectedMemoryID_ == memory) supersedeChain_.set(std::move(chain));
        return explorerFinished(done);
    }
    visited.push_back(*next);
    auto shared = std::make_shared<std::pair<std::vector<TypedID<Memory>>, std::vector<Memory>>>(std::move(visited),
                                                                                                  std::move(chain));
    const TypedID<Memory> id = *next;
    call<std::optional<Memory>>(
        [id](MemoryStore& store) { return store.memory(id); },
        [memory, shared, done](MemoryExplorerViewModel& self, std::optional<Memory> found) {
            std::optional<TypedID<Memory>> after;
            if (found) {
                after = found->supersededBy;
                shared->second.push_back(std::move(*found));
            }
            self.walkChain(memory, std::move(shared->first), std::move(shared->second), after, done);
        },
        [memory, shared, done](MemoryExplorerViewModel& self, std::exception_ptr) {
            self.walkChain(memory, std::move(shared->first), std::move(shared->second), std::nullopt, done);
        });
}

void MemoryExplorerViewModel::focusMemory(const TypedID<Memory>& id, Done done) {
    if (*section != ExplorerSection::memories) section.set(ExplorerSection::memories);
    const auto holds = [&id](const std::vector<Memory>& list) {
        return std::any_of(list.begin(), list.end(), [&](const Memory& m) { return m.id == id; });
    };
    if (holds(*memories_) || (*nodeDetail_ && holds((*nodeDetail_)->memories))) return selectMemory(id, done);
    call<std::optional<Memory>>(
        [id](MemoryStore& store) { return store.memory(id); },
        [done](MemoryExplorerViewModel& self, std::optional<Memory> found) {
            if (!found) {
                self.errorMessage_.set(kExplorerMemoryGone);
                return explorerFinished(done);
            }
            const auto foundID = found->id;
            // A reload that ended meanwhile may list it already.
            if (std::none_of(self.memories_->begin(), self.memories_->end(),
                             [&](const Memory& m) { return m.id == foundID; })) {
                auto list = *self.memories_;
                list.insert(list.begin(), std::move(*found));
                self.memories_.set(std::move(list));
            }
            self.selectMemory(foundID, done);
        },
        [done](MemoryExplorerViewModel& self, std::exception_ptr error) { self.fail(error, done); });
}

void MemoryExplorerViewModel::selectSource(const std::optional<SourceRecord>& source) { selectedSource_.set(source); }

void MemoryExplorerViewModel::focusSource(const TypedID<SourceRecord>& id, Done done) {
    if (*section != ExplorerSection::activity) section.set(ExplorerSection::activity);
    for (const auto& record : *activity_)
        if (record.id == id) {
            selectedSource_.set(record);
            return explorerFinished(done);
        }
    call<std::optional<SourceRecord>>(
        [id](MemoryStore& store) { return store.source(id); },
        [done](MemoryExplorerViewModel& self, std::optional<SourceRecord> found) {
            if (!found) {
                self.errorMessage_.set(kExplorerCaptureGone);
                return explorerFinished(done);
            }
            // A reload that ended meanwhile may list it already.
            if (std::none_of(self.activity_->begin(), self.activity_->end(),
                             [&](const SourceRecord& r) { return r.id == found->id; })) {
                auto list = *self.activity_;
                list.insert(list.begin(), *found);
                self.activity_.set(std::move(list));
            }
            self.selectedSource_.set(std::move(found));
            explorerFinished(done);
        },
        [done](MemoryExplorerViewModel& self, std::exception_ptr error) { self.fail(error, done); });
}

void MemoryExplorerViewModel::refreshSelection(Done done) {
    const auto noted = *selectedMemoryID_;
    auto reselectMemory = [weak = self_.handle(), noted, done] {
        auto* self = weak.get();
        if (!self) return;
        if (noted) return self->selectMemory(noted, done);
        explorerFinished(done);
    };
    auto reselectNode = [weak = self_.handle(), reselectMemory] {
        auto* self = weak.get();
        if (!self) return;
        if (const auto node = *self->selectedNodeID_) return self->selectNode(node, reselectMemory);
        reselectMemory();
    };
    if (*section == ExplorerSection::memories) return reload(reselectNode);
    reselectNode();
}

// MARK: - Corrections

void MemoryExplorerViewModel::confirm(std::string confirmation, Done done) {
    message_.set(std::move(confirmation));
    errorMessage_.set(std::nullopt);
    refreshSelection(std::move(done));
}

template <class Record>
void MemoryExplorerViewModel::changeRecord(TypedID<Record> id, std::function<void(Record&)> change,
                                           std::string confirmation, Done done) {
    // The stored record, not the one the view was drawn from: a supersede, a summary or an edit
    // that reached the store meanwhile stays.
    constexpr bool isMemory = std::is_same_v<Record, Memory>;
    call<std::optional<Record>>(
        [id](MemoryStore& store) {
            if constexpr (isMemory) return store.memory(id);
            else return store.node(id);
        },
        [change, confirmation, done](MemoryExplorerViewModel& self, std::optional<Record> stored) {
            if (!stored) {
                self.errorMessage_.set(isMemory ? kExplorerMemoryGone : kExplorerEntityGone);
                return explorerFinished(done);
            }
            change(*stored);
            self.call<bool>(
                [copy = std::move(*stored)](MemoryStore& store) {
                    if constexpr (isMemory) store.updateMemory(copy);
                    else store.upsertNode(copy);
                    return true;
                },
                [confirmation, done](MemoryExplorerViewModel& self, bool) { self.confirm(confirmation, done); },
                [done](MemoryExplorerViewModel& self, std::exception_ptr error) { self.fail(error, done); });
        },
        [done](MemoryExplorerViewModel& self, std::exception_ptr error) { self.fail(error, done); });
}

void MemoryExplorerViewModel::editMemory(const Memory& memory, const std::string& statement, Done done) {
    const std::string text(Text::trimmingWhiteSpace(statement));
    if (text.empty() || text == memory.statement) return explorerFinished(done);
    auto clock = clock_;
    changeRecord<Memory>(
        memory.id,
        [text, clock](Memory& m) {
            m.statement = text;
            m.isUserEdited = true;
            m.confidence = Confidence::userAsserted;
            m.updatedAt = clock->now();
            m.provenance = Provenance{ProvenanceOrigin::userEdit, "user", clock->now(), m.provenance.evidence};
        },
        "Memory updated.", std::move(done));
}

void MemoryExplorerViewModel::retractMemory(const Memory& memory, Done done) {
    const Date now = clock_->now();
    changeRecord<Memory>(
        memory.id,
        [now](Memory& m) {
            m.status = MemoryStatus::retracted;
            m.isUserEdited = true;
            m.updatedAt = now;
        },
        "Marked as wrong. It won't be learned again.", std::move(done));
}

void MemoryExplorerViewModel::restoreMemory(const Memory& memory, Done done) {
    const Date now = clock_->now();
    changeRecord<Memory>(
        memory.id,
        [now](Memory& m) {
            m.status = MemoryStatus::active;
            m.updatedAt = now;
        },
        "Memory restored.", std::move(done));
}

void MemoryExplorerViewModel::deleteMemory(const Memory& memory, Done done) {
    const TypedID<Memory> id = memory.id;
    auto deselect = [id, done](MemoryExplorerViewModel& self) {
        if (*self.selectedMemoryID_ == id) {
            self.selectedMemoryID_.set(std::nullopt);
            self.evidence_.set({});
        }
        explorerFinished(done);
    };
    call<bool>(
        [id](MemoryStore& store) {
            store.deleteMemory(id);
            return true;
        },
        [deselect, weak = self_.handle()](MemoryExplorerViewModel& self, bool) {
            self.confirm("Memory deleted. Its source captures were kept.", [weak, deselect] {
                if (auto* s = weak.get()) deselect(*s);
            });
        },
        [deselect](MemoryExplorerViewModel& self, std::exception_ptr error) {
            self.errorMessage_.set(DisplayText::errorMessage(error));
            deselect(self);
        });
}

void MemoryExplorerViewModel::verifyNode(const Node& node, Done done) {
    const Date now = clock_->now();
    changeRecord<Node>(
        node.id,
        [now](Node& n) {
            n.isUserVerified = true;
            n.updatedAt = now;
        },
        "Marked as correct.", std::move(done));
}

void MemoryExplorerViewModel::renameNode(const Node& node, const std::string& name, Done done) {
    const std::string text(Text::trimmingWhiteSpace(name));
    if (text.empty() || text == node.name) return explorerFinished(done);
    const Date now = clock_->now();
    changeRecord<Node>(
        node.id,
        [text, now](Node& n) {
            if (std::find(n.aliases.begin(), n.aliases.end(), n.name) == n.aliases.end()) n.aliases.push_back(n.name);
            n.name = text;
            n.isUserVerified = true;
            n.updatedAt = now;
        },
        "Renamed.", std::move(done));
}

void MemoryExplorerViewModel::deleteNode(const Node& node, Done done) {
    const std::string confirmation = "Deleted " + node.name + ". Source captures and memories about others were kept.";
    const TypedID<Node> id = node.id;
    auto cleanUp = [id, done](MemoryExplorerViewModel& self) {
        auto list = *self.nodes_;
        std::erase_if(list, [&](const Node& n) { return n.id == id; });
        self.nodes_.set(std::move(list));
        if (*self.selectedNodeID_ == id) {
            self.selectedNodeID_.set(std::nullopt);
            self.nodeDetail_.set(std::nullopt);
        }
        explorerFinished(done);
    };
    call<bool>(
        [id](MemoryStore& store) {
            store.deleteNode(id);
            return true;
        },
        [confirmation, cleanUp, weak = self_.handle()](MemoryExplorerViewModel& self, bool) {
            self.confirm(confirmation, [weak, cleanUp] {
                if (auto* s = weak.get()) cleanUp(*s);
            });
        },
        [cleanUp](MemoryExplorerViewModel& self, std::exception_ptr error) {
            self.errorMessage_.set(DisplayText::errorMessage(error));
            cleanUp(self);
        });
}

void MemoryExplorerViewModel::deleteSource(const SourceRecord& source, Done done) {
    const TypedID<SourceRecord> id = source.id;
    call<DeletionReport>(
        [id](MemoryStore& store) { return store.deleteSources({id}); },
        [id, done](MemoryExplorerViewModel& self, DeletionReport report) {
            self.message_.set(describe(report));
            auto list = *self.activity_;
            std::erase_if(list, [&](const SourceRecord& r) { return r.id == id; });
            self.activity_.set(std::move(list));
            if (*self.selectedSource_ && (*self.selectedSource_)->id == id) self.selectedSource_.set(std::nullopt);
            self.refreshSelection(done);
        },
        [done](MemoryExplorerViewModel& self, std::exception_ptr error) { self.fail(error, done); });
}

void MemoryExplorerViewModel::exclude(const SourceRecord& source, ExclusionTarget target, bool deleteHistory,
                                      Done done) {
    std::string key, shownName;
    if (target == ExclusionTarget::app) {
        if (!source.app.bundleID) {
            errorMessage_.set("This app has no bundle identifier, so it can't be excluded.");
            return explorerFinished(done);
        }
        key = *source.app.bundleID;
        shownName = source.app.name;
    } else {
        const auto host = source.url ? DisplayText::normalizedHost(*source.url) : std::nullopt;
        if (!host) {
            errorMessage_.set("This capture has no website to exclude.");
            return explorerFinished(done);
        }
        key = shownName = *host;
    }
    const bool app = target == ExclusionTarget::app;
    auto weak = self_.handle();
    auto finish = [done](MemoryExplorerViewModel& self) {
        self.errorMessage_.set(std::nullopt);
        self.reload(done);
    };
    main_.runBlocking<bool>(
        [settings = settings_, key, app] {
            settings->update([&](AppSettings& s) {
                (app ? s.capture.excludedBundleIDs : s.capture.excludedHosts).insert(key);
            });
            return true;
        },
        [weak, key, shownName, app, deleteHistory, finish, done](bool) {
            auto* self = weak.get();
            if (!self) return;
            if (!deleteHistory) {
                self->message_.set(shownName + " won't be captured again.");
                return finish(*self);
            }
            self->call<DeletionReport>(
                [key, app](MemoryStore& store) {
                    return app ? store.deleteSourcesFrom(key, std::nullopt) : store.deleteSourcesFrom(std::nullopt, key);
                },
                [finish, done](MemoryExplorerViewModel& self, DeletionReport report) {
                    self.message_.set(describe(report));
                    const auto& selected = *self.selectedSource_;
                    if (!selected) return finish(self);
                    // The open capture may have been among those deleted: it is no longer shown then.
                    self.call<bool>(
                        [id = selected->id](MemoryStore& store) { return store.source(id).has_value(); },
                        [finish, id = selected->id](MemoryExplorerViewModel& self, bool kept) {
                            if (!kept && *self.selectedSource_ && (*self.selectedSource_)->id == id)
                                self.selectedSource_.set(std::nullopt);
                            finish(self);
                        },
                        [done](MemoryExplorerViewModel& self, std::exception_ptr error) { self.fail(error, done); });
                },
                [done](MemoryExplorerViewModel& self, std::exception_ptr error) { self.fail(error, done); });
        },
        [weak, done](std::exception_ptr error) {
            if (auto* self = weak.get()) self->fail(error, done);
        });
}

}  // namespace daxel::ui
