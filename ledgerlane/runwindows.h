// The two windows of the runs: the progress window and the notification-area status window.
// Each exists at most once per process, on a user-interface thread of its own, and is shared
// by every DBInterface object of the process. The run side never touches a window object: it
// posts or sends registered messages to the window handle read under the window's lock, and
// leaves texts and reads cancel requests under the window object's own locks.
//
// - Start(kind, publish, initialText): starts the window's thread when there is none (creation
//   serialised by the kind's start lock, with a second check after taking it); the thread is
//   made suspended, the window object's publish variable set, then resumed (the window's thread
//   writes its handle into that variable once the window exists, and clears it again when the
//   window ends if it still holds the handle); Start then waits,
//   bounded (2 s), until the window exists, so that the first messages are not dropped. A
//   window whose thread is ending is waited for first. FALSE when the thread cannot be made.
// - Post/Send(kind, message, wParam, lParam): to the window's handle. While the thread exists
//   without a window yet, a "WM_KILL_THREAD" is remembered (the thread ends once its window
//   exists), "WM_SHOW_CANCEL"/"WM_HIDE_CANCEL" set the status window's cancel switch, and any
//   other message is dropped. FALSE when nothing was posted.
// - Kill(kind, wait): posts "WM_KILL_THREAD"; with wait, waits (bounded, 2 s) until the thread
//   has ended and its object is gone (on a duplicate of its handle taken before it ran), so that
//   the module may be unloaded after the last object closed its windows.
// - The progress window's state (m_bRunning, m_bCancelRequested): "WM_SET_BUTTON_TEXT" 107
//   ("&Cancel") starts a run (running, any old cancel request cleared), any other id ends it.
//   RequestProgressCancel sets the cancel request of a running window that has none yet and
//   posts "WM_CANCEL_RUN" with the number of the run; the window's thread then sets its button
//   to "&Close" and appends "Interrupted by user" (type 1) as the last message, unless a newer
//   run has started meanwhile (the message then changes nothing). Each start of a run counts
//   one: "&Cancel" on a window that was not running, and BeginProgressRun, with which a run
//   method starts: running, any older cancel request cleared whatever the window has handled
//   yet, so that a cancel given before the run never reaches it.
// - QueueProgressMessage(text, status): appends to the window's pending queue; the window
//   moves the queue into its message list on its 400 ms timer and at the end of a run.
// - The status window (statusicon.h): SetStatusText leaves the pending text and type for it
//   (GetStatusText: the text left last); RequestStatusCancel sets its cancel request.
// - Observation (tests, the main command): Received(kind) lists the registered messages the
//   window's thread handled ("NAME wParam"), Shown(kind) the messages of its list (text and
//   status), ButtonText() the progress window's button ("&Close"/"&Cancel").
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "base/cstring.h"
#include "base/wintypes.h"

namespace runwindows {

enum class Kind { Progress, Status };

BOOL Start(Kind kind, std::atomic<HWND>* publish, const CString& initialText = CString());
BOOL Exists(Kind kind);
HWND Handle(Kind kind);
BOOL Post(Kind kind, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
LRESULT Send(Kind kind, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
void Kill(Kind kind, BOOL wait);

BOOL IsProgressCancelled();
// TRUE when the cancel request was set here (a running window without one).
BOOL RequestProgressCancel();
// The start of a run method: the progress window's run begins anew (an older cancel request
// cleared); the status window's cancel request is cleared.
void BeginProgressRun();
void BeginStatusRun();
void QueueProgressMessage(const CString& text, int status);

BOOL IsStatusCancelled();
void RequestStatusCancel();
void SetStatusText(const CString& text, int status, const CString* balloon = nullptr);
CString GetStatusText();

std::vector<std::wstring> Received(Kind kind);
std::vector<std::pair<std::wstring, int>> Shown(Kind kind);
std::wstring ButtonText();

// The registered message through which a cancel reaches the progress window's thread.
UINT CancelRunMessage();
// The threads of both windows that still run the module's code (started, their object not yet
// gone): the module must stay loaded while there are any.
int RunningThreads();

// Waits until the condition holds, bounded (2 s) as the window starts and ends are; FALSE when it
// did not hold in time.
BOOL WaitBounded(const std::function<bool()>& condition);
// Waits (bounded, 2 s) until the window's thread has ended; FALSE when it has not.
BOOL WaitForEnd(Kind kind);
// Tests: called by Start between registering the suspended thread and resuming it (null: none).
void SetBeforeResumeHook(std::function<void()> hook);

// The progress window's side of what it shares with the runs (called on its own thread).
namespace progress {
using Pending = std::vector<std::pair<std::wstring, int>>;
// Takes the whole pending queue.
Pending TakePending();
// Holds the pending queue's lock (recursive on the window's thread): runs that queue wait.
std::unique_lock<std::recursive_mutex> HoldPending();
BOOL IsRunning();
BOOL IsCancelRequested();
// Button text 107 ("&Cancel") starts a run (an old cancel request is cleared); any other ends it.
void SetRunning(UINT buttonTextId);
// Whether a cancel message's run number names the run of now.
BOOL IsCurrentRun(WPARAM run);
// Sets the cancel request.
void RequestCancel();
// Observation: FALSE for a message that is not one of the runs' registered messages.
BOOL NoteReceived(UINT message, WPARAM wParam, LPARAM lParam);
void NoteShown(const std::wstring& text, int status);
void NoteButton(UINT buttonTextId);
}  // namespace progress

}  // namespace runwindows
