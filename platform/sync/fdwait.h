// Waiting for a file descriptor of this process with the waiting engine of sync/kernelobj.h:
// a thread that reads a socket itself still sees what orv::NotifyWaiters() announces (its
// message queue, say; see win/fdmsgwait.h).
#pragma once

#include <functional>

#include "sync/kernelobj.h"

namespace orv {

// Waits until fd is readable (or has hung up or failed): WAIT_OBJECT_0; or until extraReady()
// is true (called as WaitForObjectsOrCondition calls it, first each time the wait wakes up):
// WAIT_OBJECT_0 + 1; WAIT_TIMEOUT when the time has passed.
ORV_PLATFORM_API DWORD WaitForReadableOrCondition(int fd, DWORD timeoutMs, const std::function<bool()>& extraReady);

}  // namespace orv
