// Running a text through a grammar: OpenFst composes, trims and removes epsilons; the choice of
// the cheapest path and the reading of its output are ours.

#include <fst/compose.h>
#include <fst/connect.h>
#include <fst/rmepsilon.h>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "fst/OpenFst.hpp"

// The core's text header is C++20 and this source, which includes OpenFst, is C++17: the one
// function used here is declared as the header declares it.
namespace daxel::Text {
std::string repairingUTF8(std::string_view bytes);
}

namespace textnorm::fst::engine {

namespace {

using StateId = ::fst::StdArc::StateId;
using Label = ::fst::StdArc::Label;

bool failed(const ::fst::StdVectorFst& transducer) {
    return transducer.Properties(::fst::kError, false) != 0;
}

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

std::optional<std::string> apply(const Grammar& grammar, std::string_view text) {
    make_openfst_errors_recoverable();
    const ::fst::StdVectorFst input = acceptor(text);
    ::fst::StdVectorFst composed(::fst::StdComposeFst(input, grammar.transducer));
    if (failed(composed)) return std::nullopt;
    ::fst::Connect(&composed);
    if (failed(composed)) return std::nullopt;
    if (composed.NumStates() == 0 || composed.Start() == ::fst::kNoStateId) return std::nullopt;
    ::fst::RmEpsilon(&composed);
    if (failed(composed)) return std::nullopt;
    return best_output(composed);
}

}  // namespace textnorm::fst::engine
