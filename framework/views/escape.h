// CheckEscapeAbort: the keyboard break test of long runs.
//
// TRUE when the Esc key is down while the focus window is a valid window. Otherwise it
// dispatches at most one waiting paint message of the calling thread (only when no focus
// window was remembered from the previous call), remembers the current focus window and
// answers FALSE. The remembered window is per thread.
#pragma once

#include "base/wintypes.h"

BOOL CheckEscapeAbort();
