// One fill and its undo through the real text inserter on the scripted desktop.

#include <gtest/gtest.h>

#include "DaxelAITests/FieldFill/FieldFillWorld.hpp"
#include "DaxelInsertionTests/ScriptedInsertionDesk.hpp"

namespace daxel {
namespace filldesktest {

using namespace fieldfilltest;
namespace ins = insertion::testing;

class FieldFillOnTheDesk : public FieldFillWorld {};

TEST_F(FieldFillOnTheDesk, TheAddressIsTypedIntoTheFieldAndTakenBackOut) {
    ins::Desk desk({ins::application(101, "com.example.forms", "Forms", {ins::textField("f", "", 0, 0)})});
    clock->set(desk.now());  // the inserter checks each authorization against its own clock
    noModel();
    FieldDescriptor field = emailField();
    field.app = AppIdentity{"com.example.forms", "Forms", 101};
    focus->set(field);
    GroundedFieldFillService s(retriever, providers, store, store, store, desk.inserter, focus, nullptr,
                               [this] { return settings; }, clock, FieldQueryBuilder(12), 120, 0, 50, nullptr, nullptr,
                               ledger, servicetest::scriptedPrompts());
    FieldFillService& fills = s;

    const auto result = fills.fill(request(field), {});
    ASSERT_TRUE(filledOf(result) && filledOf(result)->receipt) << encodeToString(result.outcome);
    EXPECT_EQ(desk.value("f"), "jane@doe.example");
    EXPECT_EQ(filledOf(result)->receipt->app.processID, 101);

    EXPECT_EQ(fills.undo(*filledOf(result)->receipt), FieldUndoOutcome::restored());
    EXPECT_EQ(desk.value("f"), "");
    EXPECT_EQ(fills.undo(*filledOf(result)->receipt),
              FieldUndoOutcome::unavailable("This fill is too old to undo here. Press \u2318Z in Forms."));
}

}  // namespace filldesktest
}  // namespace daxel
