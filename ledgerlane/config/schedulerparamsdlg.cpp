#include "ledgerlane/config/schedulerparamsdlg.h"

IMPLEMENT_DYNAMIC(CWinSchedulerParams, CDialog)

BEGIN_MESSAGE_MAP(CWinSchedulerParams, CDialog)
ON_BN_CLICKED(IDC_START_OUTLOOK, OnStartOutlook)
END_MESSAGE_MAP()

CWinSchedulerParams::CWinSchedulerParams(CWnd* parent) : CDialog(IDD, parent) { m_nIDHelp = HELP_ID; }

void CWinSchedulerParams::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_TASK_NAME, m_taskName);
    DDX_Check(pDX, IDC_START_OUTLOOK, m_startOutlook);
    DDX_Text(pDX, IDC_PROFILE, m_profile);
    DDX_Text(pDX, IDC_OUTLOOK_SWITCH, m_outlookSwitch);
    DDX_Check(pDX, IDC_EXIT_AFTER_SYNC, m_exitAfterSync);
}

BOOL CWinSchedulerParams::OnInitDialog() {
    CDialog::OnInitDialog();
    EnableControls();
    return TRUE;
}

void CWinSchedulerParams::OnStartOutlook() { EnableControls(); }

void CWinSchedulerParams::EnableControls() {
    UpdateData(TRUE);
    const BOOL start = m_startOutlook == 1;
    for (UINT id : {IDC_PROFILE, IDC_OUTLOOK_SWITCH})
        if (CWnd* edit = GetDlgItem(id)) edit->EnableWindow(start);
    if (CWnd* edit = GetDlgItem(IDC_TASK_NAME)) edit->EnableWindow(!m_taskName.IsEmpty());
}

CTaskParameters CWinSchedulerParams::GetValues() const {
    CTaskParameters values;
    values.profile = m_profile;
    values.startOutlook = m_startOutlook == 1;
    values.exitAfterSync = m_exitAfterSync == 1;
    values.outlookSwitch = m_outlookSwitch;
    values.taskName = m_taskName;
    return values;
}

void CWinSchedulerParams::SetValues(const CTaskParameters& values) {
    m_profile = values.profile;
    m_startOutlook = values.startOutlook ? 1 : 0;
    m_exitAfterSync = values.exitAfterSync ? 1 : 0;
    m_outlookSwitch = values.outlookSwitch;
    m_taskName = values.taskName;
}
