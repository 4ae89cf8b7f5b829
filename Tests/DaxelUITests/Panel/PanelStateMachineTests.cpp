// The panel reducer over every (phase, event) pair, and the state's derived values.
#include "DaxelUI/State/DaxelStateMachine.hpp"

#include <gtest/gtest.h>

using namespace daxel::ui;

TEST(DaxelStateMachine, everyEventFromEveryPhase) {
    using P = DaxelPhase;
    struct Row {
        const char* name;
        DaxelEvent event;
        P fromIdle, fromHover, fromOpen;
    };
    const Row table[] = {
        {"backgroundActivity", DaxelEvent::backgroundActivity(true), P::idle, P::hover, P::open},
        {"pointerEntered", DaxelEvent::pointerEntered(), P::hover, P::hover, P::open},
        {"pointerExited", DaxelEvent::pointerExited(), P::idle, P::idle, P::open},
        {"clicked", DaxelEvent::clicked(), P::open, P::open, P::open},
        {"hotKey", DaxelEvent::hotKey(), P::open, P::open, P::idle},
        {"open", DaxelEvent::open(), P::open, P::open, P::open},
        {"escape", DaxelEvent::escape(), P::idle, P::hover, P::idle},
        {"dismiss", DaxelEvent::dismiss(), P::idle, P::idle, P::idle},
    };
    for (const auto& row : table) {
        const P before[] = {P::idle, P::hover, P::open};
        const P after[] = {row.fromIdle, row.fromHover, row.fromOpen};
        for (int i = 0; i < 3; ++i) {
            for (bool busy : {false, true}) {
                const auto next = DaxelStateMachine::reduce(DaxelState{before[i], busy}, row.event);
                EXPECT_EQ(next.phase, after[i]) << row.name << " from phase " << i;
                // Only backgroundActivity touches the flag (here it sets true).
                const bool flag = row.event == DaxelEvent::backgroundActivity(true) ? true : busy;
                EXPECT_EQ(next.isBackgroundActive, flag) << row.name << " from phase " << i;
            }
        }
    }
}

TEST(DaxelStateMachine, backgroundActivitySetsTheFlagEitherWayAndKeepsThePhase) {
    for (auto phase : {DaxelPhase::idle, DaxelPhase::hover, DaxelPhase::open}) {
        EXPECT_EQ(DaxelStateMachine::reduce({phase, true}, DaxelEvent::backgroundActivity(false)),
                  (DaxelState{phase, false}));
        EXPECT_EQ(DaxelStateMachine::reduce({phase, false}, DaxelEvent::backgroundActivity(true)),
                  (DaxelState{phase, true}));
    }
    EXPECT_NE(DaxelEvent::backgroundActivity(true), DaxelEvent::backgroundActivity(false));
}

TEST(DaxelState, presentationAndActivityFollowThePhase) {
    const auto opened = DaxelStateMachine::reduce({DaxelPhase::idle, true}, DaxelEvent::open());
    EXPECT_EQ(opened, (DaxelState{DaxelPhase::open, true}));
    EXPECT_TRUE(opened.isExpanded());
    EXPECT_FALSE(opened.showsActivity());
    EXPECT_EQ(opened.presentation(250), PillPresentation::results(250));

    const auto collapsed = DaxelStateMachine::reduce(
        DaxelStateMachine::reduce({DaxelPhase::open, false}, DaxelEvent::backgroundActivity(true)),
        DaxelEvent::dismiss());
    EXPECT_EQ(collapsed, (DaxelState{DaxelPhase::idle, true}));
    EXPECT_TRUE(collapsed.showsActivity());
    EXPECT_EQ(collapsed.presentation(0), PillPresentation::idle(true));

    const DaxelState hovered{DaxelPhase::hover, true};
    EXPECT_EQ(hovered.presentation(300), PillPresentation::hover());
    EXPECT_TRUE(hovered.showsActivity());
    EXPECT_FALSE(hovered.isExpanded());
    EXPECT_EQ(DaxelState{}, (DaxelState{DaxelPhase::idle, false}));
}
