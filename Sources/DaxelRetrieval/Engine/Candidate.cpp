#include "DaxelRetrieval/Engine/Candidate.hpp"

#include <functional>
#include <initializer_list>
#include <set>
#include <unordered_set>

#include "DaxelRetrieval/Engine/ConcurrentCalls.hpp"

namespace daxel {

MemoryLayer Candidate::layer() const {
    if (const Memory* m = memory()) return m->layer;
    if (const Node* n = node()) return n->layer;
    return MemoryLayer::evidence;
}

Date Candidate::timestamp() const {
    if (const SourceRecord* s = source()) return s->capturedAt;
    if (const Memory* m = memory()) return m->occurredAt.value_or(m->createdAt);
    return std::get<Node>(row).updatedAt;
}

Date Candidate::recencyTimestamp() const {
    if (const SourceRecord* s = source()) return s->lastSeenAt;
    return timestamp();
}

std::string Candidate::fullText() const {
    std::vector<std::string_view> pieces;
    if (const SourceRecord* s = source()) {
        if (s->windowTitle) pieces.push_back(*s->windowTitle);
        pieces.push_back(s->text);
    } else if (const Memory* m = memory()) {
        pieces.push_back(m->statement);
        for (const Node& subject : subjects) pieces.push_back(subject.name);
        for (const EvidenceRef& ref : m->provenance.evidence)
            if (ref.excerpt) pieces.push_back(*ref.excerpt);
    } else {
        const Node& n = std::get<Node>(row);
        pieces.push_back(n.name);
        for (const std::string& alias : n.aliases) pieces.push_back(alias);
        pieces.push_back(n.summary ? std::string_view(*n.summary) : std::string_view());
    }
    std::string text;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) text += '\n';
        text.append(pieces[i]);
    }
    return text;
}

namespace {

template <class Record>
void enter(std::unordered_map<TypedID<Record>, Record>& into, std::vector<Record> records) {
    for (Record& record : records) {
        auto id = record.id;
        into.insert_or_assign(std::move(id), std::move(record));
    }
}

/// Identifiers in plain string order of their text.
template <class Record>
std::vector<TypedID<Record>> sortedIDs(const std::set<std::string>& raw) {
    std::vector<TypedID<Record>> out;
    out.reserve(raw.size());
    for (const std::string& id : raw) out.emplace_back(id);
    return out;
}

/// The batch loads of one pass, as calls of one group: a load with nothing to ask, and the last
/// load that has something to ask, run on this thread; the others start on threads of their own.
/// So no thread is started for an empty list, nor only to leave this one waiting.
class PassLoads {
public:
    PassLoads(TaskGroup& group, std::initializer_list<bool> asks) : group_(group), asks_(asks) {
        for (std::size_t i = 0; i < asks_.size(); ++i)
            if (asks_[i]) last_ = i;
    }

    template <class T, class F>
    void add(CallSlot<T>& slot, F load) {
        const std::size_t i = next_++;
        if (asks_[i] && i != last_) {
            slot.start(group_, std::move(load));
        } else {
            here_.push_back([this, &slot, load = std::move(load)] { slot.runHere(load, group_.token()); });
        }
    }
    /// Runs the loads kept for this thread, after the others have started.
    void runRest() {
        for (const auto& load : here_) load();
    }

private:
    TaskGroup& group_;
    std::vector<bool> asks_;
    std::size_t last_ = 0;
    std::size_t next_ = 0;
    std::vector<std::function<void()>> here_;
};

}  // namespace

HydratedRows CandidateHydrator::hydrate(const std::vector<SearchTarget>& targets, const KnownRows& known,
                                        std::stop_token token) const {
    HydratedRows out{{}, known};
    KnownRows& copy = out.rowsKnown;

    // First pass: the target rows not already in hand, in target order.
    std::vector<TypedID<SourceRecord>> sourceIDs;
    std::vector<TypedID<Memory>> memoryIDs;
    std::vector<TypedID<Node>> nodeIDs;
    std::unordered_set<std::string> listed[3];
    for (const SearchTarget& target : targets) {
        const std::string& raw = target.rawID();
        const auto kind = static_cast<std::size_t>(target.kind());
        switch (target.kind()) {
            case SearchTargetKind::source:
                if (!copy.sources.contains(TypedID<SourceRecord>(raw)) && listed[kind].insert(raw).second)
                    sourceIDs.emplace_back(raw);
                break;
            case SearchTargetKind::memory:
                if (!copy.memories.contains(TypedID<Memory>(raw)) && listed[kind].insert(raw).second)
                    memoryIDs.emplace_back(raw);
                break;
            case SearchTargetKind::node:
                if (!copy.nodes.contains(TypedID<Node>(raw)) && listed[kind].insert(raw).second)
                    nodeIDs.emplace_back(raw);
                break;
        }
    }
    {
        CallSlot<std::vector<SourceRecord>> sources;
        CallSlot<std::vector<Memory>> memories;
        CallSlot<std::vector<Node>> nodes;
        TaskGroup group(token);
        PassLoads loads(group, {!sourceIDs.empty(), !memoryIDs.empty(), !nodeIDs.empty()});
        loads.add(sources, [&](std::stop_token t) {
            return sourceIDs.empty() ? std::vector<SourceRecord>{} : store_->sources(sourceIDs, t);
        });
        loads.add(memories, [&](std::stop_token t) {
            return memoryIDs.empty() ? std::vector<Memory>{} : store_->memories(memoryIDs, t);
        });
        loads.add(nodes, [&](std::stop_token t) {
            return nodeIDs.empty() ? std::vector<Node>{} : store_->nodes(nodeIDs, t);
        });
        loads.runRest();
        enter(copy.sources, sources.await());
        enter(copy.memories, memories.await());
        enter(copy.nodes, nodes.await());
    }

    for (const SearchTarget& target : targets) {
        const std::string& raw = target.rawID();
        switch (target.kind()) {
            case SearchTargetKind::source:
                if (auto it = copy.sources.find(TypedID<SourceRecord>(raw)); it != copy.sources.end())
                    out.rows.try_emplace(target, it->second);
                break;
            case SearchTargetKind::memory:
                if (auto it = copy.memories.find(TypedID<Memory>(raw)); it != copy.memories.end())
                    out.rows.try_emplace(target, it->second);
                break;
            case SearchTargetKind::node:
                if (auto it = copy.nodes.find(TypedID<Node>(raw)); it != copy.nodes.end())
                    out.rows.try_emplace(target, it->second);
                break;
        }
    }

    // Second pass: the evidence and subjects of the rows, not already in hand, by identifier.
    std::set<std::string> evidence, subjectIDs;
    for (const auto& [target, row] : out.rows) {
        if (const Memory* m = std::get_if<Memory>(&row)) {
            for (const auto& id : m->provenance.sourceRecordIDs()) evidence.insert(id.rawValue);
            for (const auto& id : m->subjects) subjectIDs.insert(id.rawValue);
        } else if (const Node* n = std::get_if<Node>(&row)) {
            for (const auto& id : n->provenance.sourceRecordIDs()) evidence.insert(id.rawValue);
        }
    }
    std::erase_if(evidence, [&](const std::string& id) { return copy.sources.contains(TypedID<SourceRecord>(id)); });
    std::erase_if(subjectIDs, [&](const std::string& id) { return copy.nodes.contains(TypedID<Node>(id)); });
    const auto evidenceList = sortedIDs<SourceRecord>(evidence);
    const auto subjectList = sortedIDs<Node>(subjectIDs);
    {
        CallSlot<std::vector<SourceRecord>> sources;
        CallSlot<std::vector<Node>> nodes;
        TaskGroup group(token);
        PassLoads loads(group, {!evidenceList.empty(), !subjectList.empty()});
        loads.add(sources, [&](std::stop_token t) {
            return evidenceList.empty() ? std::vector<SourceRecord>{} : store_->sources(evidenceList, t);
        });
        loads.add(nodes, [&](std::stop_token t) {
            return subjectList.empty() ? std::vector<Node>{} : store_->nodes(subjectList, t);
        });
        loads.runRest();
        enter(copy.sources, sources.await());
        enter(copy.nodes, nodes.await());
    }
    return out;
}

Candidate CandidateHydrator::candidate(const SearchTarget& target, const CandidateRow& row, const KnownRows& known) {
    Candidate c{target, row, {}, {}, {}, std::nullopt, std::nullopt};
    auto evidenceOf = [&](const Provenance& provenance) {
        for (const auto& id : provenance.sourceRecordIDs())
            if (auto it = known.sources.find(id); it != known.sources.end()) c.evidenceSources.push_back(it->second);
    };
    if (const SourceRecord* s = std::get_if<SourceRecord>(&row)) {
        c.evidenceSources.push_back(*s);
    } else if (const Memory* m = std::get_if<Memory>(&row)) {
        evidenceOf(m->provenance);
        for (const auto& id : m->subjects)
            if (auto it = known.nodes.find(id); it != known.nodes.end()) c.subjects.push_back(it->second);
    } else {
        evidenceOf(std::get<Node>(row).provenance);
    }
    return c;
}

}  // namespace daxel
