#pragma once
// A store decorator for the benchmarks that records the calls passed on, to replay them alone.

#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

#include "DaxelPipelineTests/StoreDecorators.hpp"

namespace daxel::bench {

/// Records every store call a merge or a batch makes, so the same calls can be replayed alone.
class RecordingStore final : public testing::ForwardingStore {
public:
    using Call = std::function<void(MemoryStore&)>;
    using ForwardingStore::ForwardingStore;
    std::vector<Call> calls;

    Node upsertNode(const Node& n) override { return record([=](MemoryStore& s) { s.upsertNode(n); }, ForwardingStore::upsertNode(n)); }
    std::optional<Node> node(const TypedID<Node>& id) override {
        return record([=](MemoryStore& s) { s.node(id); }, ForwardingStore::node(id));
    }
    std::vector<Node> nodes(const std::vector<TypedID<Node>>& ids) override {
        return record([=](MemoryStore& s) { s.nodes(ids); }, ForwardingStore::nodes(ids));
    }
    std::vector<Node> findNodes(const std::string& name, const std::optional<NodeKind>& kind) override {
        return record([=](MemoryStore& s) { s.findNodes(name, kind); }, ForwardingStore::findNodes(name, kind));
    }
    Node mergeNode(const TypedID<Node>& a, const TypedID<Node>& b) override {
        return record([=](MemoryStore& s) { s.mergeNode(a, b); }, ForwardingStore::mergeNode(a, b));
    }
    Edge upsertEdge(const Edge& e) override { return record([=](MemoryStore& s) { s.upsertEdge(e); }, ForwardingStore::upsertEdge(e)); }
    std::vector<Edge> edges(const TypedID<Node>& id, EdgeDirection d, const std::optional<std::set<EdgeKind>>& k) override {
        return record([=](MemoryStore& s) { s.edges(id, d, k); }, ForwardingStore::edges(id, d, k));
    }
    std::vector<SourceRecord> sources(const std::vector<TypedID<SourceRecord>>& ids) override {
        return record([=](MemoryStore& s) { s.sources(ids); }, ForwardingStore::sources(ids));
    }
    std::vector<Memory> memories(const MemoryQuery& q) override {
        return record([=](MemoryStore& s) { s.memories(q); }, ForwardingStore::memories(q));
    }
    Memory insertMemory(const Memory& m) override {
        return record([=](MemoryStore& s) { s.insertMemory(m); }, ForwardingStore::insertMemory(m));
    }
    Memory updateMemory(const Memory& m) override {
        return record([=](MemoryStore& s) { s.updateMemory(m); }, ForwardingStore::updateMemory(m));
    }
    Memory supersede(const TypedID<Memory>& old, const Memory& m) override {
        return record([=](MemoryStore& s) { s.supersede(old, m); }, ForwardingStore::supersede(old, m));
    }
    // The calls a batch makes around its merge.
    std::vector<SourceRecord> sourcesPendingExtraction(int64_t limit, int64_t maxAttempts) override {
        return record([=](MemoryStore& s) { s.sourcesPendingExtraction(limit, maxAttempts); },
                      ForwardingStore::sourcesPendingExtraction(limit, maxAttempts));
    }
    void setExtractionState(ExtractionState state, const std::vector<TypedID<SourceRecord>>& ids,
                            const std::optional<std::string>& version, Date at) override {
        calls.push_back([=](MemoryStore& s) { s.setExtractionState(state, ids, version, at); });
        ForwardingStore::setExtractionState(state, ids, version, at);
    }
    void recordExtractionRun(const ExtractionRun& run) override {
        calls.push_back([=](MemoryStore& s) { s.recordExtractionRun(run); });
        ForwardingStore::recordExtractionRun(run);
    }

protected:
    void intercept(const std::string&) override {}

private:
    template <class R>
    R record(Call call, R result) {
        calls.push_back(std::move(call));
        return result;
    }
};

/// Times `calls` replayed on a store that `fresh` makes, untimed, before each iteration.
template <class Fresh>
void replay(benchmark::State& state, const std::vector<RecordingStore::Call>& calls, Fresh fresh) {
    for (auto _ : state) {
        state.PauseTiming();
        auto store = fresh();
        state.ResumeTiming();
        for (const auto& call : calls) call(*store);
    }
    state.counters["store_calls"] = static_cast<double>(calls.size());
}

}  // namespace daxel::bench
