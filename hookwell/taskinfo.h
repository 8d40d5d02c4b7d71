// The administration task window: a small captioned window over Outlook in which a long task
// of the event manager's thread runs and shows its progress.
//
// - CModalCall: a task; Run(window) does the work and may write progress into the window.
// - CDlgTaskInfo (template 249, "Orvantis-Administration Task", text control 239): shown
//   modally, it runs its task from the first tick of its 1 ms timer 2020, inside its own
//   message loop (other timers and messages of the thread are dispatched where the task lets
//   the thread pump), then closes with IDCANCEL; a window without a task closes at once.
//   Hidden (the connection object runs without the add-in) the window is never shown,
//   SetInfoText changes nothing and no icon is loaded: the creator runs the task directly with
//   the unshown window (RunTaskWindow does both).
// - SetInfoText(text): the text (empty for null) goes into control 239 at once, and the
//   window's waiting WM_PAINT messages are dispatched, so the text is drawn while the task
//   keeps the thread busy.
#pragma once

#include "afx/dialog.h"
#include "base/cstring.h"

namespace hookwell {

class CDlgTaskInfo;

class CModalCall {
public:
    virtual ~CModalCall() = default;
    virtual void Run(CDlgTaskInfo* window) = 0;
};

inline constexpr UINT kTaskInfoTemplate = 249;
inline constexpr int kTaskInfoTextId = 239;
inline constexpr UINT_PTR TIMER_TASKINFO_RUN = 2020;
inline constexpr UINT kTaskInfoIcon = 222;

class CDlgTaskInfo : public CDialog {
public:
    CDlgTaskInfo(BOOL outside, BOOL hidden, CWnd* parent);
    ~CDlgTaskInfo() override;

    void SetTask(CModalCall* task) { m_task = task; }
    void SetInfoText(LPCWSTR text);
    const CString& GetInfoText() const { return m_text; }
    BOOL IsHidden() const { return m_hidden; }
    BOOL IsOutside() const { return m_outside; }
    HICON GetIcon() const { return m_icon; }

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnTimer(UINT_PTR id);

private:
    BOOL m_outside;
    BOOL m_hidden;
    CModalCall* m_task = nullptr;
    CString m_text;
    HICON m_icon = nullptr;

    DECLARE_MESSAGE_MAP()
};

// Runs a task with the window: hidden, directly; otherwise shown modally, owned by Outlook's
// main window when the connection object runs outside Outlook and that window exists, else by
// the desktop window. Answers the window's end code (IDCANCEL; 0 when run hidden).
INT_PTR RunTaskWindow(CModalCall& task, BOOL outside, BOOL hidden);

}  // namespace hookwell
