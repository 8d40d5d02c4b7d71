#include "addin/modulestate.h"

#include "win/timer.h"

namespace addin {

ModuleState& State() {
    static ModuleState state;
    return state;
}

void ResetProcessState() {
    ModuleState& state = State();
    if (state.startTimer) KillTimer(nullptr, state.startTimer);
    if (state.pollTimer) KillTimer(nullptr, state.pollTimer);
    state = ModuleState{};
}

}  // namespace addin
