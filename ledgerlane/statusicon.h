// The notification-area status of a run: COutlookStatusBarText (the icon window, a CSystemTray)
// on a user-interface thread of its own (CStatusThread), at most one per process.
//
// The icon window: icon 202 at 16 x 16 with the start text ("Starting synchronization" when
// none is given) as its first balloon; the default menu item is "Cancel..." (32786); frames
// icon 202 then 30805 to 30814, shown in turn on timer 1010 (200 ms) while cancelling is
// possible. On each tick the pending status text (left by the runs) goes to the tooltip; a
// pending information balloon shows first, then a balloon for the text's type (1 warning,
// 2 error, higher: no icon). "Cancel..." asks 57350 "Do you really want to abort?" (a
// system-modal Yes/No question) when cancelling is possible and not asked for yet; Yes sets the
// cancel request, which stays until the window ends or the next run starts (ClearCancel). The
// question is asked while the cancel lock is held, so a run that reads the request waits until
// it is answered.
// Registered messages: "WM_SHOW_EX" / "WM_HIDE_EX" show and hide the icon, "WM_SHOW_CANCEL" /
// "WM_HIDE_CANCEL" switch cancelling on and off, "WM_KILL_THREAD" ends the window and thread.
//
// The thread: a newer status thread asks the registered older one to end (it quits at its next
// idle time) and takes its place; a thread unregisters only itself when it ends. A kill that
// arrives before the window exists ends the thread once it is there.
//
// The functions below are what runwindows (runwindows.h) does for the status window.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "base/cstring.h"
#include "base/wintypes.h"
#include "win/window.h"

namespace statusicon {

inline constexpr UINT kStatusIconId = 202;
inline constexpr UINT kFirstFrameId = 30805;
inline constexpr UINT kLastFrameId = 30814;
inline constexpr UINT kCancelCommand = 32786;
inline constexpr UINT_PTR kAnimationTimer = 1010;
inline constexpr UINT kAnimationMs = 200;

// Starts the status thread when none is registered; waits (bounded) until its window exists.
BOOL Start(const CString& initialText);
// Starts a new status thread whatever is registered (the older one is asked to end).
BOOL StartNewThread(const CString& initialText);
BOOL Exists();
HWND Handle();
BOOL Post(UINT message, WPARAM wParam, LPARAM lParam);
LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam);
void Kill(BOOL wait);

BOOL IsCancelled();
void RequestCancel();
// The start of a run: a cancel request given before it is dropped (after a question that is
// up has been answered).
void ClearCancel();
void SetText(const CString& text, int status, const CString* balloon);
// The text the runs left last (also once the window has shown it).
CString GetText();
// The registered messages the window handled ("NAME wParam"), oldest first.
std::vector<std::wstring> Received();
// How many status threads are running (started and not yet ended).
int RunningThreads();

// Tests: what stands for the person at the screen while the icon's menu is open (installed on
// each status thread as it starts; see orv::SetPopupMenuHandler).
void SetMenuPerson(std::function<void(HMENU, HWND)> person);

}  // namespace statusicon
