// Running a text through a grammar: the cheapest path that reads the text is searched position by
// position over the grammar's own arcs. The cheapest path of a transducer OpenFst composed, trimmed
// and freed of epsilons is kept beside it, for the benchmarks that compare the two.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "fst/OpenFst.hpp"

// The core's text header is C++20 and this source, which includes OpenFst, is C++17: the one
// function used here is declared as the header declares it.
namespace daxel::Text {
std::string repairingUTF8(std::string_view bytes);
}

namespace textnorm::fst {

namespace {

using StateId = ::fst::StdArc::StateId;
using Label = ::fst::StdArc::Label;

/// The states reachable from the start, in reversed depth-first finishing order.
std::vector<StateId> processing_order(const ::fst::StdVectorFst& fst, StateId start) {
    const auto states = static_cast<std::size_t>(fst.NumStates());
    std::vector<bool> visited(states, false);
    std::vector<StateId> record;
    record.reserve(states);
    std::vector<std::pair<StateId, bool>> stack{{start, false}};
    while (!stack.empty()) {
        const auto [state, finished] = stack.back();
        stack.pop_back();
        if (finished) {
            record.push_back(state);
            continue;
        }
        if (visited[static_cast<std::size_t>(state)]) continue;
        visited[static_cast<std::size_t>(state)] = true;
        stack.emplace_back(state, true);
        for (::fst::ArcIterator<::fst::StdVectorFst> arcs(fst, state); !arcs.Done(); arcs.Next()) {
            const StateId target = arcs.Value().nextstate;
            if (!visited[static_cast<std::size_t>(target)]) stack.emplace_back(target, false);
        }
    }
    std::reverse(record.begin(), record.end());
    return record;
}

}  // namespace

Grammar::Grammar(::fst::StdVectorFst fst) : transducer(std::move(fst)) {
    const StateId states = transducer.NumStates();
    arcs.reserve(static_cast<std::size_t>(states));
    for (StateId state = 0; state < states; ++state) {
        ::fst::ArcIteratorData<::fst::StdArc> data;
        transducer.InitArcIterator(state, &data);
        arcs.push_back({data.arcs, data.arcs + data.narcs});
    }
}

namespace engine {

::fst::StdVectorFst acceptor(std::string_view text) {
    ::fst::StdVectorFst fst;
    fst.ReserveStates(static_cast<StateId>(text.size() + 1));
    StateId state = fst.AddState();
    fst.SetStart(state);
    for (const char byte : text) {
        const StateId next = fst.AddState();
        const auto label = static_cast<Label>(static_cast<unsigned char>(byte));
        fst.AddArc(state, ::fst::StdArc(label, label, ::fst::TropicalWeight::One(), next));
        state = next;
    }
    fst.SetFinal(state, ::fst::TropicalWeight::One());
    return fst;
}

std::optional<std::string> best_output(const ::fst::StdVectorFst& composed) {
    const StateId start = composed.Start();
    const StateId states = composed.NumStates();
    if (start == ::fst::kNoStateId || states == 0) return std::nullopt;
    constexpr float kInfinity = std::numeric_limits<float>::infinity();

    struct Back {
        StateId source = ::fst::kNoStateId;
        Label label = 0;
    };
    std::vector<float> distance(static_cast<std::size_t>(states), kInfinity);
    std::vector<Back> back(static_cast<std::size_t>(states));
    distance[static_cast<std::size_t>(start)] = 0.0F;
    for (const StateId state : processing_order(composed, start)) {
        const float here = distance[static_cast<std::size_t>(state)];
        if (here == kInfinity) continue;
        for (::fst::ArcIterator<::fst::StdVectorFst> arcs(composed, state); !arcs.Done(); arcs.Next()) {
            const auto& arc = arcs.Value();
            const float through = here + arc.weight.Value();
            auto& target = distance[static_cast<std::size_t>(arc.nextstate)];
            if (through < target) {
                target = through;
                back[static_cast<std::size_t>(arc.nextstate)] = {state, arc.olabel};
            }
        }
    }

    StateId best = ::fst::kNoStateId;
    float bestTotal = kInfinity;
    for (StateId state = 0; state < states; ++state) {
        const float final = composed.Final(state).Value();
        if (final == kInfinity) continue;
        const float total = distance[static_cast<std::size_t>(state)] + final;
        if (total < bestTotal) {
            bestTotal = total;
            best = state;
        }
    }
    if (best == ::fst::kNoStateId) return std::nullopt;

    // Only negative weights can make the remembered sources form a cycle: such a walk would
    // never reach the start, so it gives nothing.
    std::string bytes;
    std::vector<bool> met(static_cast<std::size_t>(states), false);
    for (StateId state = best; state != start;) {
        if (met[static_cast<std::size_t>(state)]) return std::nullopt;
        met[static_cast<std::size_t>(state)] = true;
        const Back& step = back[static_cast<std::size_t>(state)];
        if (step.source == ::fst::kNoStateId) return std::nullopt;
        if (step.label != 0) bytes.push_back(static_cast<char>(step.label & 0xFF));
        state = step.source;
    }
    std::reverse(bytes.begin(), bytes.end());
    std::string text = daxel::Text::repairingUTF8(bytes);
    if (text.empty()) return std::nullopt;
    return text;
}

namespace {

/// One way of reading the text up to `position` that ends in `state`, at its cost, with the
/// way it came from and the byte its last arc wrote.
struct Node {
    StateId state;
    float cost;
    std::int32_t previous;
    std::uint32_t position;
    std::uint32_t length;  // arcs on the way
    Label output;
};

/// Where each grammar state's node of the current position is: `slot[s]` holds when
/// `stamp[s]` is the position's stamp. Kept per thread and grown to the largest grammar it met,
/// so that a short text does not pay for clearing an array of the grammar's size.
struct Slots {
    std::vector<std::int32_t> slot;
    std::vector<std::uint32_t> stamp;
    std::uint32_t current = 0;

    void prepare(std::size_t states) {
        if (slot.size() < states) {
            slot.resize(states, -1);
            stamp.resize(states, 0);
        }
    }
    void next() {
        if (++current == 0) {
            std::fill(stamp.begin(), stamp.end(), 0);
            current = 1;
        }
    }
    std::int32_t* find(StateId state) {
        const auto s = static_cast<std::size_t>(state);
        return stamp[s] == current ? &slot[s] : nullptr;
    }
    void set(StateId state, std::int32_t node) {
        const auto s = static_cast<std::size_t>(state);
        stamp[s] = current;
        slot[s] = node;
    }
};

}  // namespace

namespace {

/// Which node of `nodes` an entry of the search's lists is. A type of this file's own, so that
/// the lists' appends are compiled here, optimised in every build: as a plain integer they
/// would run whichever copy of the vector's code the linker met first, in a Debug build an
/// unoptimised one, which took a third of a long text's search.
struct NodeIndex {
    std::int32_t value;
};

/// A thread's vectors for `run`, emptied when a call ends.
struct Scratch {
    Slots slots;
    std::vector<Node> nodes;
    std::vector<NodeIndex> frontier, following, queue;

    class Lease {
    public:
        explicit Lease(Scratch& scratch) : scratch_(scratch) {}
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        ~Lease() {
            constexpr std::size_t kKeptNodes = std::size_t{1} << 18;
            scratch_.nodes.clear();
            if (scratch_.nodes.capacity() > kKeptNodes) std::vector<Node>().swap(scratch_.nodes);
            scratch_.frontier.clear();
            scratch_.following.clear();
            scratch_.queue.clear();
        }

    private:
        Scratch& scratch_;
    };
};

/// Keeps only the nodes the frontier's ways go back through, in their order, and points the
/// frontier, the ways back and the current position's slots at their new places.
void compact(std::vector<Node>& nodes, std::vector<NodeIndex>& frontier, Slots& slots) {
    constexpr std::int32_t kDropped = -1;
    constexpr std::int32_t kKept = -2;
    std::vector<std::int32_t> place(nodes.size(), kDropped);
    for (const NodeIndex start : frontier) {
        for (std::int32_t index = start.value; index >= 0 && place[static_cast<std::size_t>(index)] == kDropped;
             index = nodes[static_cast<std::size_t>(index)].previous)
            place[static_cast<std::size_t>(index)] = kKept;
    }
    std::int32_t kept = 0;
    for (std::size_t index = 0; index < nodes.size(); ++index)
        if (place[index] == kKept) place[index] = kept++;
    std::size_t to = 0;
    for (std::size_t index = 0; index < nodes.size(); ++index) {
        if (place[index] < 0) continue;
        Node node = nodes[index];
        if (node.previous >= 0) node.previous = place[static_cast<std::size_t>(node.previous)];
        nodes[to++] = node;
    }
    nodes.resize(to);
    for (NodeIndex& index : frontier) {
        index.value = place[static_cast<std::size_t>(index.value)];
        slots.set(nodes[static_cast<std::size_t>(index.value)].state, index.value);
    }
}

}  // namespace

std::optional<Output> run(const Grammar& grammar, std::string_view text) {
    const ::fst::StdVectorFst& fst = grammar.transducer;
    const StateId start = fst.Start();
    if (start == ::fst::kNoStateId || fst.Properties(::fst::kError, false) != 0) return std::nullopt;
    // Arcs sorted by input label put the ones that read nothing first and let a byte's arcs be
    // found by halving; other transducers are scanned arc by arc.
    const bool sorted = fst.Properties(::fst::kILabelSorted, false) != 0;
    const ArcRange* const table = grammar.arcs.data();

    // The thread's working memory, kept from call to call so that a sentence does not grow its
    // vectors from nothing each time; what a long text grew beyond a few megabytes is given back.
    thread_local Scratch scratch;
    const Scratch::Lease lease(scratch);
    Slots& slots = scratch.slots;
    slots.prepare(static_cast<std::size_t>(fst.NumStates()));
    std::vector<Node>& nodes = scratch.nodes;
    std::vector<NodeIndex>& frontier = scratch.frontier;
    std::vector<NodeIndex>& following = scratch.following;
    std::vector<NodeIndex>& queue = scratch.queue;
    // The ways no state of the current position goes back through are dropped whenever the
    // nodes have doubled since the last time, so that a long text holds only its live ways.
    constexpr std::size_t kFewestToCompact = std::size_t{1} << 16;
    std::size_t compactAt = kFewestToCompact;

    const auto add = [&](StateId state, float cost, std::int32_t previous, std::uint32_t position, Label output,
                         std::vector<NodeIndex>& into) {
        if (std::int32_t* known = slots.find(state)) {
            Node& node = nodes[static_cast<std::size_t>(*known)];
            if (!(cost < node.cost)) return std::int32_t{-1};
            node.cost = cost;
            node.previous = previous;
            node.length = previous >= 0 ? nodes[static_cast<std::size_t>(previous)].length + 1 : 0;
            node.output = output;
            return *known;
        }
        const auto index = static_cast<std::int32_t>(nodes.size());
        const std::uint32_t length = previous >= 0 ? nodes[static_cast<std::size_t>(previous)].length + 1 : 0;
        nodes.push_back({state, cost, previous, position, length, output});
        slots.set(state, index);
        into.push_back({index});
        return index;
    };
    // The paths through arcs that read nothing, in the order their nodes were found (so that
    // among equally cheap ways the one found first stays); a node made cheaper after it was
    // expanded is expanded again. A position that needs more expansions than any set of
    // shortest paths through its nodes could (their number squared) holds a cycle of negative
    // cost, where no path is cheapest.
    const auto close = [&](std::uint32_t position) {
        queue.assign(frontier.begin(), frontier.end());
        std::size_t expansions = 0;
        for (std::size_t next = 0; next < queue.size(); ++next) {
            const std::int32_t index = queue[next].value;
            const Node from = nodes[static_cast<std::size_t>(index)];
            const ArcRange arcs = table[from.state];
            bool any = false;
            for (const ::fst::StdArc* arc = arcs.begin; arc != arcs.end; ++arc) {
                if (arc->ilabel != 0) {
                    if (sorted) break;
                    continue;
                }
                any = true;
                const std::int32_t changed =
                    add(arc->nextstate, from.cost + arc->weight.Value(), index, position, arc->olabel, frontier);
                if (changed >= 0) queue.push_back({changed});
            }
            if (any && ++expansions > frontier.size() * frontier.size() + 1) return false;
        }
        return true;
    };

    slots.next();
    add(start, 0.0F, -1, 0, 0, frontier);
    for (std::size_t at = 0;; ++at) {
        if (!close(static_cast<std::uint32_t>(at))) return std::nullopt;
        if (at == text.size()) break;
        const auto byte = static_cast<Label>(static_cast<unsigned char>(text[at]));
        const auto position = static_cast<std::uint32_t>(at + 1);
        slots.next();
        following.clear();
        for (const NodeIndex at : frontier) {
            const std::int32_t index = at.value;
            const Node from = nodes[static_cast<std::size_t>(index)];
            const ArcRange arcs = table[from.state];
            const ::fst::StdArc* arc = arcs.begin;
            if (sorted) {
                arc = std::lower_bound(arcs.begin, arcs.end, byte,
                                       [](const ::fst::StdArc& a, Label label) { return a.ilabel < label; });
            }
            for (; arc != arcs.end; ++arc) {
                if (arc->ilabel != byte) {
                    if (sorted) break;
                    continue;
                }
                add(arc->nextstate, from.cost + arc->weight.Value(), index, position, arc->olabel, following);
            }
        }
        if (following.empty()) return std::nullopt;
        frontier.swap(following);
        if (nodes.size() > compactAt) {
            compact(nodes, frontier, slots);
            compactAt = std::max(kFewestToCompact, 2 * nodes.size());
        }
    }

    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    std::int32_t best = -1;
    float bestTotal = kInfinity;
    for (const NodeIndex at : frontier) {
        const std::int32_t index = at.value;
        const Node& node = nodes[static_cast<std::size_t>(index)];
        const float final = fst.Final(node.state).Value();
        if (final == kInfinity) continue;
        const float total = node.cost + final;
        if (total < bestTotal ||
            (total == bestTotal && node.length < nodes[static_cast<std::size_t>(best)].length)) {
            bestTotal = total;
            best = index;
        }
    }
    if (best < 0) return std::nullopt;

    std::string bytes;
    std::vector<std::size_t> read;
    for (std::int32_t index = best; index >= 0;) {
        const Node& node = nodes[static_cast<std::size_t>(index)];
        if (node.output != 0) {
            bytes.push_back(static_cast<char>(node.output & 0xFF));
            if (bytes.back() == '}') read.push_back(node.position);
        }
        index = node.previous;
    }
    std::reverse(bytes.begin(), bytes.end());
    std::reverse(read.begin(), read.end());
    Output out{daxel::Text::repairingUTF8(bytes), std::move(read)};
    if (out.text.empty()) return std::nullopt;
    return out;
}

std::optional<std::string> apply(const Grammar& grammar, std::string_view text) {
    std::optional<Output> out = run(grammar, text);
    if (!out) return std::nullopt;
    return std::move(out->text);
}

}  // namespace engine

}  // namespace textnorm::fst
