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
    if (state.watchTimer) KillTimer(nullptr, state.watchTimer);
    state = ModuleState{};
}

}  // namespace addin
