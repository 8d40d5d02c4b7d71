// CPropPageSynchronize ("Synchronize Schedule", template 109, help 630): whether and when
// synchronisation starts by itself, and every linked folder in a grid with its direction, its
// task name and its place in the order of scheduled runs.
//
// Values and where they are kept (the current user's profile):
// - Settings "Synchronize": "automatic,mode,,interval" in decimal (e.g. "1,1,,60"); read: a
//   mode outside 0..2 is 0, an interval outside 1..1440 is 60 (ReadScheduleSettings).
//   Check box 221 automatic, radio group 228 / 227 / 229 mode 0 (at start-up), 1 (every
//   interval minutes), 2 (outside scheduler), edit 224 the interval (1 to 1440, checked when
//   the controls are read).
// - Settings "SynchronizeGridSortCol" / "SynchronizeGridSortType": the grid's sort column
//   and direction (3 and 0 when unset).
// - Per linked folder ("Folders\<entry id>"): "SyncDirection" (index of "Load all", "Store
//   all", "Load all/Store all", "Store all/Load all", "None"; empty reads as "None", 5 or
//   more and a negative number as "Load all"), "SyncOrder" (read with the default number of
//   linked folders - 1), "TaskName" (every blank removed). A link with "Disabled" 1 or an
//   empty "FolderPath" is left out, and so is one whose folder the held namespace cannot find
//   unless its path begins with "(Shared)".
//
// The grid 276 (CDBEditGrid): "Folder" (read-only), "Direction" (drop-down list), "Task
// Name" (text), "Sync order" (read-only, 1..n); each row's record holds the entry id under
// key kEntryIdKey. It is filled again at every activation in "SyncOrder" order (equal numbers
// keep the registry's order), numbered 1..n, then sorted as stored. Up (261) and Down (262)
// swap the selected row with its neighbour while the numbers stay with the places; both are
// disabled while automatic synchronisation is off. The task names of the rows (blanks
// removed, each once, the empty one too) fill combo box 389, shown with its label 390 only
// while some name is not empty. Timer 10 (500 ms) keeps the information edit 281 on the text
// of the mode (string 33047; mode 1 with the interval as typed, mode 2 with the scheduler
// program's path). "Use Windows Scheduler" (376) sets mode 2 and adds or edits the task of
// the selected task name ("Orvantis" for the empty one) through CTaskSchedulerWrapper.
//
// Apply, and leaving the page, first read and check everything, then store: the controls (an
// interval out of range is refused by the data exchange), the open grid editor's text, and
// with automatic synchronisation on at least one direction other than "None" (else message
// 61992). A refusal stores nothing and keeps the page. Then "Synchronize", the grid's sort,
// and per row with a direction "SyncDirection", "SyncOrder" and "TaskName", in this order.
//
// HasScheduleChanged: the links were moved or a grid edit was taken (SetScheduleChanged sets
// that flag), or automatic, interval or mode differ from what was read.
#pragma once

#include "framework/controls/dbeditgrid.h"
#include "ledgerlane/configpage.h"

class CPropPageSynchronize : public CSizingPage {
    DECLARE_DYNAMIC(CPropPageSynchronize)
public:
    enum : UINT {
        IDD = 109,
        HELP_ID = 630,
        IDC_AUTOMATIC = 221,
        IDC_INTERVAL = 224,
        IDC_MINUTES = 226,
        IDC_MODE_EVERY = 227,
        IDC_MODE_STARTUP = 228,
        IDC_MODE_EXTERN = 229,
        IDC_GROUP = 230,
        IDC_UP = 261,
        IDC_DOWN = 262,
        IDC_GRID = 276,
        IDC_INFO = 281,
        IDC_USE_WINDOWS_SCHEDULER = 376,
        IDC_DIRECTION_LABEL = 378,
        IDC_TASK_NAMES = 389,
        IDC_TASK_NAMES_LABEL = 390,
        IDS_GRID_HEADERS = 108,
        IDS_DIRECTIONS = 109,
        IDS_MODE_TEXTS = 33047,
        IDS_NO_DIRECTION = 61992,
        IDI_UP = 34038,
        IDI_DOWN = 34216,
        kTimerId = 10,
        kTimerMs = 500,
        kMaxInterval = 1440,
    };
    enum : int { kColFolder = 0, kColDirection = 1, kColTaskName = 2, kColOrder = 3, kDirectionNone = 4 };
    static constexpr WORD kEntryIdKey = 1;

    CPropPageSynchronize();
    ~CPropPageSynchronize() override;

    BOOL HasScheduleChanged() const;
    void SetScheduleChanged(BOOL changed) { m_linksChanged = changed; }

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;
    BOOL OnApply() override;
    BOOL AddResizeControls(CResizeObject* manager) override;

    // The scheduler program beside a module file: its directory and "OVScheduler.exe" when
    // that file exists, else the bare name.
    static CString FindSchedulerProgram(const CString& modulePath);
    // The scheduler program beside this module, cached until the page is shown again.
    CString GetSchedulerPath();
    CDBEditGrid& GetGrid() { return m_grid; }

    int m_automatic = 0;
    int m_mode = 0;
    int m_interval = 60;
    int m_loadAutomatic = 0;
    int m_loadMode = 0;
    int m_loadInterval = 60;
    BOOL m_linksChanged = FALSE;

protected:
    void FillLinkGrid();
    void EnableScheduleControls(BOOL enable);
    // Up (-1) or down (+1); in button mode only the button's state is set.
    void MoveLink(int step, BOOL buttonMode);
    void UpdateMoveButtons();
    void CollectTaskNames(CStringArray& names, BOOL takeEditor);
    void RefreshTaskNames(BOOL takeEditor);
    void OnAutomatic();
    void OnModified();
    void OnMoveUp();
    void OnMoveDown();
    void OnLinkSelChange();
    void OnUseWindowsScheduler();
    void OnTimer(UINT_PTR id);
    void OnDestroy();
    LRESULT OnGridEditPosChange(WPARAM wParam, LPARAM lParam);
    // The mode the radio group shows, -1 for none.
    int CheckedMode();

    CDBEditGrid m_grid;
    BOOL m_gridAttached = FALSE;
    CStringArray m_modeTexts;
    CStringArray m_directions;
    CString m_schedulerPath;
    CEdit m_info;
    CComboBox m_taskNames;
    CStatic m_taskNamesLabel;

    DECLARE_MESSAGE_MAP()
};
