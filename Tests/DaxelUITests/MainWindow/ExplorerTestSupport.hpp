#pragma once
// What the explorer and Wiki model tests share: a main actor the test pumps until a condition
// holds (so one store call can be held back while others finish), a real memory store and
// settings store in a temporary folder seen through a store that counts, fails and holds calls
// on request, and builders of records with fixed ids and times.

#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "DaxelPipelineTests/StoreDecorators.hpp"
#include "DaxelStore/SQLiteMemoryStore.hpp"
#include "DaxelStore/Settings/JSONSettingsStore.hpp"
#include "DaxelStore/SharedStoreInterfaces.hpp"
#include "DaxelStoreTests/TempFolder.hpp"
#include "DaxelUI/Lifecycle/MainActor.hpp"
#include "DaxelUITests/Support/PumpedMainActor.hpp"

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

namespace daxel::test {

/// Counts every operation; fails the operations in `failing`; holds the first call of
/// `holdOperation` until release(). It keeps the last node written, and can change what the
/// listing of memories and edges and the fetches of nodes and of one memory answer: records the
/// store itself refuses to hold (evidence naming a capture that is gone, a relation of an entity
/// to itself, a cycle of replacements) that the models must still cope with.
class ProbedStore final : public testing::ForwardingStore {
public:
    using ForwardingStore::ForwardingStore;

    /// The error text the model shows for a failed `operation`.
    static std::string failure(const std::string& operation) { return "Local database error: " + operation + " failed"; }

    std::function<void(std::vector<Memory>&)> editListedMemories;
    std::function<void(std::vector<Node>&)> editNodesByID;
    std::function<void(std::vector<Edge>&)> editEdges;
    std::function<void(std::optional<Memory>&)> editFetchedMemory;
    std::optional<Node> lastUpserted() {
        std::lock_guard lock(mutex_);
        return lastUpserted_;
    }

    std::vector<Memory> memories(const MemoryQuery& query) override {
        auto list = ForwardingStore::memories(query);
        if (editListedMemories) editListedMemories(list);
        return list;
    }
    std::vector<Memory> memories(const std::vector<TypedID<Memory>>& ids) override {
        return ForwardingStore::memories(ids);
    }
    std::vector<Node> nodes(const std::vector<TypedID<Node>>& ids) override {
        auto list = ForwardingStore::nodes(ids);
        if (editNodesByID) editNodesByID(list);
        return list;
    }
    std::vector<Node> nodes(const NodeQuery& query) override { return ForwardingStore::nodes(query); }
    std::vector<Edge> edges(const TypedID<Node>& nodeID, EdgeDirection direction,
                            const std::optional<std::set<EdgeKind>>& kinds) override {
        auto list = ForwardingStore::edges(nodeID, direction, kinds);
        if (editEdges) editEdges(list);
        return list;
    }
    std::optional<Memory> memory(const TypedID<Memory>& id) override {
        auto found = ForwardingStore::memory(id);
        if (editFetchedMemory) editFetchedMemory(found);
        return found;
    }
    Node upsertNode(const Node& node) override {
        auto stored = ForwardingStore::upsertNode(node);
        std::lock_guard lock(mutex_);
        lastUpserted_ = node;
        return stored;
    }

    void fail(const std::string& operation, bool on = true) {
        std::lock_guard lock(mutex_);
        if (on) failing_.insert(operation);
        else failing_.erase(operation);
    }
    int calls(const std::string& operation) {
        std::lock_guard lock(mutex_);
        return calls_[operation];
    }
    void resetCalls() {
        std::lock_guard lock(mutex_);
        calls_.clear();
    }
    void hold(const std::string& operation) {
        std::lock_guard lock(mutex_);
        hold_ = operation;
        held_ = released_ = false;
    }
    void waitUntilHeld() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return held_; });
    }
    bool isHeld() {
        std::lock_guard lock(mutex_);
        return held_ && !released_;
    }
    /// Told (on the store's thread) when a call has been held.
    std::function<void()> onHeld;
    void release() {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        changed_.notify_all();
    }

protected:
    void intercept(const std::string& operation) override {
        std::unique_lock lock(mutex_);
        ++calls_[operation];
        if (failing_.contains(operation)) throw DaxelError::storage(operation + " failed");
        if (hold_ == operation) {
            hold_.reset();
            held_ = true;
            changed_.notify_all();
            if (onHeld) {
                lock.unlock();
                onHeld();
                lock.lock();
            }
            changed_.wait(lock, [&] { return released_; });
        }
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::set<std::string> failing_;
    std::map<std::string, int> calls_;
    std::optional<std::string> hold_;
    std::optional<Node> lastUpserted_;
    bool held_ = false, released_ = false;
};

/// The stores of one test, in a temporary folder.
struct StoreBench {
    daxel::testing::TempFolder folder;
    std::shared_ptr<FixedWallClock> clock = std::make_shared<FixedWallClock>(Date(800000000));
    std::shared_ptr<SQLiteMemoryStore> sqlite =
        std::make_shared<SQLiteMemoryStore>(StoreLocation::file(folder.path() / "daxel.sqlite"), false, clock);
    std::shared_ptr<SharedStoreInterfaces> real = std::make_shared<SharedStoreInterfaces>(sqlite);
    std::shared_ptr<ProbedStore> store = std::make_shared<ProbedStore>(real);
    std::shared_ptr<JSONSettingsStore> settings =
        std::make_shared<JSONSettingsStore>(folder.path() / "settings.json", clock);

    /// `age` seconds before the clock's time.
    Date ago(double age) const { return clock->now().adding(-age); }

    Node node(const std::string& id, NodeKind kind, const std::string& name, double age = 100,
              std::optional<std::string> summary = std::nullopt, std::vector<std::string> aliases = {}) {
        Node n;
        n.id = TypedID<Node>(id);
        n.kind = kind;
        n.name = name;
        n.summary = std::move(summary);
        n.aliases = std::move(aliases);
        n.createdAt = n.updatedAt = ago(age);
        return real->upsertNode(n);
    }
    Memory memory(const std::string& id, const std::string& statement, double age = 100,
                  std::vector<TypedID<Node>> subjects = {}, MemoryStatus status = MemoryStatus::active,
                  MemoryKind kind = MemoryKind::fact, std::vector<EvidenceRef> evidence = {}) {
        Memory m;
        m.id = TypedID<Memory>(id);
        m.statement = statement;
        m.kind = kind;
        m.status = status;
        m.subjects = std::move(subjects);
        m.provenance.evidence = std::move(evidence);
        m.createdAt = m.updatedAt = ago(age);
        return real->insertMemory(m);
    }
    Edge edge(const std::string& id, const std::string& from, const std::string& to, const std::string& kind,
              double age = 100) {
        Edge e;
        e.id = TypedID<Edge>(id);
        e.kind = EdgeKind(kind);
        e.from = TypedID<Node>(from);
        e.to = TypedID<Node>(to);
        e.confidence = Confidence(0.8);
        e.createdAt = e.updatedAt = ago(age);
        return real->upsertEdge(e);
    }
    SourceRecord source(const std::string& id, double age, std::optional<std::string> bundleID,
                        const std::string& appName, std::optional<std::string> url = std::nullopt,
                        const std::string& text = "captured text") {
        SourceRecord r;
        r.id = TypedID<SourceRecord>(id);
        r.capturedAt = r.lastSeenAt = ago(age);
        r.app = AppIdentity{std::move(bundleID), appName, std::nullopt};
        r.url = std::move(url);
        r.text = text + " " + id;
        r.contentHash = "hash-" + id;
        real->insertSource(r);
        return *real->source(r.id);
    }
};

}  // namespace daxel::test
