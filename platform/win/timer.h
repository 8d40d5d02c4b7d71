// Timers.
//
// Contract:
// - SetTimer/KillTimer: a window timer belongs to the window's thread and is delivered as
//   WM_TIMER (wParam = id, lParam = callback or 0) by that thread's GetMessageW/PeekMessageW
//   only (a low-priority synthesised message: after sent and posted messages and WM_QUIT; at
//   most one pending per timer; the next period counts from the retrieval). With a window,
//   SetTimer(hWnd, id, ...) returns id (nonzero) and replaces a timer of the same window and
//   id. Without a window, the timer belongs to the calling thread, SetTimer returns a new id
//   (or replaces the thread's timer whose id is given) and DispatchMessageW calls the
//   TIMERPROC. Intervals below 10 ms count as 10 ms. KillTimer stops the timer and drops a
//   WM_TIMER not yet retrieved; FALSE when there is no such timer.
// - CreateTimerQueueTimer runs its callback on a thread of its own timer (never the
//   caller's), first after dueTime ms, then every period ms (0: once).
//   DeleteTimerQueueTimer stops it; with INVALID_HANDLE_VALUE as completion event it waits
//   until a running callback has returned (except when called from that callback, which
//   would wait for itself); with NULL it returns at once (FALSE and ERROR_IO_PENDING when a
//   callback is running). Bad timer handles fail with ERROR_INVALID_PARAMETER.
#pragma once

#include "base/wintypes.h"
#include "win/message.h"

typedef void (*TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);
typedef BYTE BOOLEAN;
typedef void (*WAITORTIMERCALLBACK)(PVOID, BOOLEAN);

#define USER_TIMER_MINIMUM 0x0000000A
#define USER_TIMER_MAXIMUM 0x7FFFFFFF

#define WT_EXECUTEDEFAULT 0x00000000
#define WT_EXECUTEINTIMERTHREAD 0x00000020
#define WT_EXECUTELONGFUNCTION 0x00000010
#define WT_EXECUTEONLYONCE 0x00000008

#ifndef ERROR_IO_PENDING
#define ERROR_IO_PENDING 997L
#endif

ORV_PLATFORM_API UINT_PTR SetTimer(HWND hWnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc);
ORV_PLATFORM_API BOOL KillTimer(HWND hWnd, UINT_PTR id);

ORV_PLATFORM_API HANDLE CreateTimerQueue();
ORV_PLATFORM_API BOOL DeleteTimerQueueEx(HANDLE queue, HANDLE completionEvent);
ORV_PLATFORM_API BOOL DeleteTimerQueue(HANDLE queue);
ORV_PLATFORM_API BOOL CreateTimerQueueTimer(HANDLE* newTimer, HANDLE queue, WAITORTIMERCALLBACK callback,
                                            PVOID parameter, DWORD dueTimeMs, DWORD periodMs, ULONG flags);
ORV_PLATFORM_API BOOL ChangeTimerQueueTimer(HANDLE queue, HANDLE timer, ULONG dueTimeMs, ULONG periodMs);
ORV_PLATFORM_API BOOL DeleteTimerQueueTimer(HANDLE queue, HANDLE timer, HANDLE completionEvent);
