#pragma once
// Every decision of Rader Ivadev as one pure step: a state and one input give the new state and
// the effects to perform, in order. It reads no clock and waits for nothing; the only values it
// makes up are fresh identifiers. Late answers are recognised by the identifiers in the state
// (the pending intent, the active request, the reset generation) and dropped.

#include "DaxelUI/FieldAssist/State/FieldAssistState.hpp"

#include <vector>

namespace daxel::ui {

namespace FieldAssistStateMachine {

std::vector<FieldAssistEffect> reduce(FieldAssistState& state, const FieldAssistInput& input);

}  // namespace FieldAssistStateMachine

}  // namespace daxel::ui
