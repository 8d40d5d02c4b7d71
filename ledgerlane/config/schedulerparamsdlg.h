// CWinSchedulerParams ("Windows Task Scheduler parameters", template 253, help 630): the
// switches of a scheduled synchronisation task (taskparams.h), set before DoModal and read
// after it answered IDOK.
//
// | value               | control        | switch |
// | task name           | edit 357       | -n     |
// | start Outlook       | check box 377  | -s     |
// | profile             | edit 355       | -p     |
// | Outlook switch      | edit 356       | -o     |
// | exit after the run  | check box 314  | -e     |
//
// On opening and at every click on "Start Outlook" the controls are read and the profile and
// switch edits are enabled exactly while "Start Outlook" is ticked. The task-name edit is
// disabled when the task name given is empty, so that a task name only comes from the caller.
// OK stores the five values; Help shows topic 630.
#pragma once

#include "afx/dialog.h"
#include "ledgerlane/config/taskparams.h"

class CWinSchedulerParams : public CDialog {
    DECLARE_DYNAMIC(CWinSchedulerParams)
public:
    enum : UINT {
        IDD = 253,
        HELP_ID = 630,
        IDC_EXIT_AFTER_SYNC = 314,
        IDC_PROFILE = 355,
        IDC_OUTLOOK_SWITCH = 356,
        IDC_TASK_NAME = 357,
        IDC_START_OUTLOOK = 377,
    };
    explicit CWinSchedulerParams(CWnd* parent = nullptr);

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    // The five values as one set.
    CTaskParameters GetValues() const;
    void SetValues(const CTaskParameters& values);

    CString m_taskName;
    int m_startOutlook = 0;
    CString m_profile;
    CString m_outlookSwitch;
    int m_exitAfterSync = 0;

private:
    void OnStartOutlook();
    void EnableControls();

    DECLARE_MESSAGE_MAP()
};
