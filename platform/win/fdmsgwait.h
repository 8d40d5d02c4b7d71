// MsgWaitForMultipleObjects for a file descriptor of this process instead of handles: a thread
// that reads a socket itself and still serves its message queue and timers.
#pragma once

#include "base/wintypes.h"
#include "sync/kernelobj.h"  // WAIT_* results

namespace orv {

// WAIT_OBJECT_0 when fd is readable (or has hung up), WAIT_OBJECT_0 + 1 for queue input of the
// wake mask (input that arrived since the queue was last read), WAIT_TIMEOUT.
ORV_PLATFORM_API DWORD MsgWaitForReadable(int fd, DWORD timeoutMs, DWORD wakeMask);

}  // namespace orv
