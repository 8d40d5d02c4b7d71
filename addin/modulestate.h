// The add-in's process-wide state: the start timer (start delay or retry) with the object it
// starts and the connect mode it starts with, whether the one retry has been used, the closing
// poll with the object it serves, the relay watch with the object whose relay it watches, and
// whether the creation error of the in-process connection may still be shown. Everything runs on
// Outlook's thread.
#pragma once

#include "base/wintypes.h"

namespace addin {

class CConnect;

struct ModuleState {
    UINT_PTR startTimer = 0;
    CConnect* startObject = nullptr;
    int startMode = 1;  // start-up
    bool startRetried = false;
    UINT_PTR pollTimer = 0;
    CConnect* pollObject = nullptr;
    UINT_PTR watchTimer = 0;
    CConnect* watchObject = nullptr;
    bool showTetherlinkError = true;
};

ModuleState& State();

// Back to a freshly loaded module's state (timers killed): each test starts as a new process.
void ResetProcessState();

}  // namespace addin
