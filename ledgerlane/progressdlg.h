// CProgressDialog: the progress window of the runs (dialog 202), on the progress thread.
//
// It understands the registered messages of the runs ("WM_ADD_MESSAGE", "WM_SET_BUTTON_TEXT",
// "WM_SET_USE_PROGRESS", "WM_INCREASE_PROGRESS_RANGE", "WM_SET_PROGRESS_POSITION" (queued
// positions coalesced to the last), "WM_SET_PROGRESS_RANGE", "WM_SHOW_REDRAW",
// "WM_KILL_THREAD") and the cancel of CancelAll. Texts queued by the runs
// (runwindows::QueueProgressMessage) are moved into the lists every 400 ms (timer 1200), on
// "WM_ADD_MESSAGE" and before a button text changes:
// - "Log all" (211, a virtual list) holds every message with its image (4 information,
//   1 success, 2 warning, 3 error; none for an empty text); "Errors" (212, a grid) the
//   warnings and errors, a text of 260 characters or more as its first 259 characters plus
//   the rest in the second column, its row data the message's row in "Log all" (a double click
//   makes that row current there). CR and LF are removed and tabs become spaces.
// - Row limit "MaxProgressRows" in "Settings" (below 100 or unset: 4000, written back): a
//   batch larger than the limit empties "Log all" and keeps the newest limit-many; a batch of
//   more than 100 trims the oldest rows to make room; timer 1300 (2 s) trims "Log all";
//   "Errors" loses its first row when it grows past the limit.
// - The first error shows the details part when it is hidden.
// - Cancel (217, Esc, close box): "&Close" hides the window; during a run the question
//   "Do you really want to abort?" is asked while the pending queue's lock is held (a run that
//   queues a message meanwhile waits for the answer); Yes sets the cancel request, changes the
//   button to "&Close" and logs "Interrupted by user (pressed cancel button)." as a warning.
// - Details (301), tabs "Log all"/"Errors" (373), "Clear list" (242), "Auto scroll" (392),
//   "Bring to top" (280) and "Don't show this dialog box during Load/Store" (288, entry 3 of
//   "Options") keep their settings in "Settings".
// - Both lists are column-customising grids: their header and their rows open the menu 30137
//   ("Export..."), whose command the list itself carries out; their column widths are kept
//   in "Settings\Progress".
#pragma once

#include <utility>
#include <vector>

#include "afx/frame.h"
#include "afx/imagelist.h"
#include "afx/treectrl.h"
#include "framework/controls/gridcolcustomize.h"
#include "framework/controls/virtuallistctrl.h"
#include "framework/views/dialogview.h"

class CProgressDialog : public CDialogView {
public:
    enum { IDD = 202 };
    enum : UINT {
        kIdCancel = 217, kIdDetails = 301, kIdDontShow = 288, kIdBringToTop = 280, kIdAutoScroll = 392,
        kIdClearList = 242, kIdLogAll = 211, kIdErrors = 212, kIdProgressBar = 209, kIdLine = 302,
        kIdErrorsHint = 374, kIdTabs = 373, kIdStatusLine = 375
    };
    static constexpr UINT_PTR kFlushTimer = 1200;
    static constexpr UINT_PTR kTrimTimer = 1300;

    CProgressDialog();
    ~CProgressDialog() override;

    // Creates the window (hidden) with `owner` (null: the desktop), centres it, shows it and
    // starts the timers; FALSE when it cannot be made.
    BOOL Open(HWND owner);

    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void OnOK() override {}
    void OnCancel() override { OnCancelButton(); }

    void SetButtonText(UINT id);
    void ShowLogMessage(const CString& text, int type, BOOL last, int index = -1);
    void FlushPendingMessages();
    void OnCancelButton();
    void SetStatusLine(const CString& text);
    void SetUseProgress(BOOL use);
    void ShowRedraw();

    // The row limit of both lists: "MaxProgressRows", 4000 (written back) when below 100.
    static int ReadMaxRows();

private:
    // Places the controls for the client size from their template places: the lists and the
    // tabs grow with the window, the buttons keep their size and move with its right (and
    // bottom) edge.
    void Layout();
    void SetupMessageList(CGridColCustomize& list, UINT id);
    void ApplyDetails();
    void OnTabChange();
    void OnDetails();
    void OnDontShow();
    void OnClearList();
    // Makes the "Log all" row of the double-clicked "Errors" row (-1: the current one) current.
    void OnErrorDblClk(int row);
    void TrimLogAll();
    // Removes the oldest `count` rows of "Log all"; the "Errors" rows keep pointing at theirs
    // (-1 when theirs went), the current and the top row move up with the rows.
    void RemoveLogAllHead(int count);
    // Empties "Log all"; no "Errors" row points into it any more.
    void ClearLogAll();
    BOOL CheckOf(UINT id) const;

    CVirtualListCtrl m_logAll;
    CGridColCustomize m_errors;
    CProgressCtrl m_progress;
    CTabCtrl m_tabs;
    UINT m_nPendingButtonText = 0;
    int m_nMaxRows = 4000;
    int m_nExtraWidth = 4;
    int m_nFullHeight = 0;
    int m_nCollapsedHeight = 0;
    int m_nMinWidth = 0;
    // The template's client size and the controls' places in it, in pixels; the client height
    // of the collapsed window (the bottom of the etched line).
    SIZE m_designedClient{0, 0};
    std::vector<std::pair<UINT, RECT>> m_places;
    LONG m_nCollapsedClient = 0;
    BOOL m_bUseProgress = FALSE;
    BOOL m_bAutoScroll = TRUE;
    BOOL m_bBringToTop = TRUE;
    BOOL m_bDontShow = FALSE;
    BOOL m_bShowDetails = TRUE;
    BOOL m_bFlushing = FALSE;
    CString m_strStatusFormat;
};
