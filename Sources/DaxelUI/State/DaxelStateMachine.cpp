#include "DaxelUI/State/DaxelStateMachine.hpp"

namespace daxel::ui {

PillPresentation DaxelState::presentation(double chatContentHeight) const {
    switch (phase) {
        case DaxelPhase::idle: return PillPresentation::idle(isBackgroundActive);
        case DaxelPhase::hover: return PillPresentation::hover();
        case DaxelPhase::open: return PillPresentation::results(chatContentHeight);
    }
    return PillPresentation::idle(isBackgroundActive);
}

size_t hashValue(const DaxelEvent& event) {
    size_t h = event.value.index();
    if (auto* activity = std::get_if<DaxelEvent::BackgroundActivity>(&event.value)) hashCombine(h, activity->busy);
    return h;
}

DaxelState DaxelStateMachine::reduce(const DaxelState& state, const DaxelEvent& event) {
    using P = DaxelPhase;
    DaxelState next = state;
    const P phase = state.phase;
    std::visit(
        [&](const auto& e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, DaxelEvent::BackgroundActivity>) {
                next.isBackgroundActive = e.busy;
            } else if constexpr (std::is_same_v<E, DaxelEvent::PointerEntered>) {
                next.phase = phase == P::open ? P::open : P::hover;
            } else if constexpr (std::is_same_v<E, DaxelEvent::PointerExited>) {
                next.phase = phase == P::open ? P::open : P::idle;
            } else if constexpr (std::is_same_v<E, DaxelEvent::Clicked> || std::is_same_v<E, DaxelEvent::Open>) {
                next.phase = P::open;
            } else if constexpr (std::is_same_v<E, DaxelEvent::HotKey>) {
                next.phase = phase == P::open ? P::idle : P::open;
            } else if constexpr (std::is_same_v<E, DaxelEvent::Escape>) {
                next.phase = phase == P::open ? P::idle : phase;
            } else {
                next.phase = P::idle;
            }
        },
        event.value);
    return next;
}

}  // namespace daxel::ui
