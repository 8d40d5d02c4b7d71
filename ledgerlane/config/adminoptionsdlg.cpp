#include "ledgerlane/config/adminoptionsdlg.h"

#include <map>
#include <mutex>

#include "framework/core/adminoptions.h"

IMPLEMENT_DYNAMIC(CAdvancedAdminOptionsDlg, CDialog)

BEGIN_MESSAGE_MAP(CAdvancedAdminOptionsDlg, CDialog)
ON_EN_CHANGE(IDC_BLOCKED_SEPARATOR, OnBlockedSeparatorChanged)
ON_EN_CHANGE(IDC_INCLUDE_SEPARATOR, OnIncludeSeparatorChanged)
END_MESSAGE_MAP()

namespace {

using S = SettingsSection;

int IsOn(int value) { return value == 1 ? 1 : 0; }

CString SeparatorOrComma(const CString& separator) { return separator.IsEmpty() ? CString(L",") : separator; }

}  // namespace

CAdvancedAdminOptionsDlg::CAdvancedAdminOptionsDlg(CWnd* parent) : CDialog(IDD, parent) {
    m_nIDHelp = HELP_ID;
    m_showReadonlyFields = IsOn(PeekSettingsInt(S::Settings, L"ShowReadonlyFields"));
    m_showMapiNamedFields = IsOn(PeekSettingsInt(S::Settings, L"ShowMapiNamedFields"));
    m_debug = IsOn(PeekSettingsInt(S::AdminOptions, L"DEBUG"));
    m_changeDelay = PeekSettingsInt(S::AdminOptions, L"OutlookChangeDelay");
    m_timeTolerance = PeekSettingsInt(S::AdminOptions, L"MaxTimeDifferenceSeconds");
    m_blockInspectorRefresh = IsOn(PeekSettingsInt(S::AdminOptions, L"BlockInspectorRefresh"));
    m_sqlTrace = IsOn(PeekSettingsInt(S::AdminOptions, L"SQLTrace"));
    m_cacheFile = ReadSettingsText(S::Settings, L"CacheFile");
    m_scanCache = IsOn(PeekSettingsInt(S::Settings, L"ScanCache"));
    m_blockedFolders = ReadSettingsText(S::AdminOptions, L"BlockedFolders");
    m_includeFoldersPath = ReadSettingsText(S::AdminOptions, L"IncludeFoldersPath");
    m_blockedSeparator = ReadSettingsText(S::AdminOptions, L"BlockedFoldersSep");
    m_includeSeparator = ReadSettingsText(S::AdminOptions, L"IncludeFoldersPathSep");
    m_changeDelayEdit.SetRange(0, kMaxChangeDelay);
    m_timeToleranceEdit.SetRange(0, kMaxTimeTolerance);
    m_blockFastForward = IsOn(PeekSettingsInt(S::AdminOptions, L"BlockSQLServerFastForward"));
    m_forceForwardOnly = IsOn(PeekSettingsInt(S::AdminOptions, L"ForceForwardOnly"));
    m_execInThread = IsOn(PeekSettingsInt(S::AdminOptions, L"ExecInThread"));
    m_blockCount = IsOn(PeekSettingsInt(S::AdminOptions, L"BlockCountSQLStmt"));
    m_ignoreRowsAffected = IsOn(PeekSettingsInt(S::Settings, L"IgnoreRowsAffected"));
    m_ignoreStoresCheck = IsOn(PeekSettingsInt(S::AdminOptions, L"IgnoreStoresCheck"));
    m_cacheFileBox.SetFolderMode(FALSE);
    m_cacheFileBox.SetFilterId(IDS_CACHE_FILE_FILTER);
    m_cacheFileBox.SetTitleId(IDS_CACHE_FILE_TITLE);
    m_cacheFileBox.SetDialogFlags(CSelectFileEditBox::kDefaultDialogFlags);
}

void CAdvancedAdminOptionsDlg::TakeNumber(CLongEdit& edit, int maximum, int& member) {
    double value = 0;
    if (edit.GetSafeHwnd() && edit.GetNumber(&value) && value >= 0 && value <= maximum) member = static_cast<int>(value);
}

void CAdvancedAdminOptionsDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_CACHE_FILE, m_cacheFileBox);
    DDX_Control(pDX, IDC_CHANGE_DELAY, m_changeDelayEdit);
    DDX_Control(pDX, IDC_TIME_TOLERANCE, m_timeToleranceEdit);
    DDX_Text(pDX, IDC_BLOCKED_FOLDERS, m_blockedFolders);
    DDX_Text(pDX, IDC_BLOCKED_SEPARATOR, m_blockedSeparator);
    DDX_Text(pDX, IDC_INCLUDE_PATHS, m_includeFoldersPath);
    DDX_Text(pDX, IDC_INCLUDE_SEPARATOR, m_includeSeparator);
    DDX_Text(pDX, IDC_CACHE_FILE, m_cacheFile);
    DDX_Check(pDX, IDC_SCAN_CACHE, m_scanCache);
    DDX_Check(pDX, IDC_FORWARD_ONLY, m_forceForwardOnly);
    DDX_Check(pDX, IDC_NO_FAST_FORWARD, m_blockFastForward);
    DDX_Check(pDX, IDC_IGNORE_ROWS, m_ignoreRowsAffected);
    DDX_Check(pDX, IDC_EXEC_IN_THREAD, m_execInThread);
    DDX_Check(pDX, IDC_SHOW_READONLY, m_showReadonlyFields);
    DDX_Check(pDX, IDC_SHOW_MAPI_NAMED, m_showMapiNamedFields);
    DDX_Check(pDX, IDC_SQL_TRACE, m_sqlTrace);
    DDX_Check(pDX, IDC_DEBUG, m_debug);
    DDX_Check(pDX, IDC_BLOCK_INSPECTOR, m_blockInspectorRefresh);
    DDX_Check(pDX, IDC_BLOCK_COUNT, m_blockCount);
    DDX_Check(pDX, IDC_IGNORE_STORES, m_ignoreStoresCheck);
    if (pDX->m_bSaveAndValidate) {
        // A number outside its range keeps the value read when the dialog opened.
        TakeNumber(m_changeDelayEdit, kMaxChangeDelay, m_changeDelay);
        TakeNumber(m_timeToleranceEdit, kMaxTimeTolerance, m_timeTolerance);
    } else {
        m_changeDelayEdit.SetValue(m_changeDelay);
        m_timeToleranceEdit.SetValue(m_timeTolerance);
    }
}

BOOL CAdvancedAdminOptionsDlg::OnInitDialog() {
    const BOOL result = CDialog::OnInitDialog();
    m_changeDelayEdit.SendMessage(WM_INITIALUPDATE);  // the spin buttons
    m_timeToleranceEdit.SendMessage(WM_INITIALUPDATE);
    m_cacheFileBox.SendMessage(WM_INITIALUPDATE);  // the browse button
    UpdateExample(IDC_BLOCKED_SEPARATOR, IDC_BLOCKED_EXAMPLE);
    UpdateExample(IDC_INCLUDE_SEPARATOR, IDC_INCLUDE_EXAMPLE);
    return result;
}

void CAdvancedAdminOptionsDlg::UpdateExample(UINT separatorId, UINT exampleId) {
    CWnd* example = GetDlgItem(exampleId);
    if (!example) return;
    // The template's example text, read the first time and kept for the process.
    static std::mutex lock;
    static std::map<UINT, CString> templates;
    CString text;
    {
        std::lock_guard<std::mutex> guard(lock);
        auto it = templates.find(exampleId);
        if (it == templates.end()) {
            CString original;
            example->GetWindowText(original);
            it = templates.emplace(exampleId, original).first;
        }
        text = it->second;
    }
    CString separator;
    GetDlgItemText(separatorId, separator);
    text.Replace(L",", separator);
    example->SetWindowText(text);
}

void CAdvancedAdminOptionsDlg::OnBlockedSeparatorChanged() { UpdateExample(IDC_BLOCKED_SEPARATOR, IDC_BLOCKED_EXAMPLE); }

void CAdvancedAdminOptionsDlg::OnIncludeSeparatorChanged() { UpdateExample(IDC_INCLUDE_SEPARATOR, IDC_INCLUDE_EXAMPLE); }

void CAdvancedAdminOptionsDlg::OnOK() {
    if (!UpdateData(TRUE)) return;
    WriteSettingsInt(S::Settings, L"ShowReadonlyFields", IsOn(m_showReadonlyFields));
    WriteSettingsInt(S::Settings, L"ShowMapiNamedFields", IsOn(m_showMapiNamedFields));
    WriteSettingsInt(S::AdminOptions, L"SQLTrace", IsOn(m_sqlTrace));
    WriteSettingsInt(S::AdminOptions, L"BlockInspectorRefresh", IsOn(m_blockInspectorRefresh));
    WriteSettingsText(S::Settings, L"CacheFile", m_cacheFile);
    WriteSettingsInt(S::Settings, L"ScanCache", IsOn(m_scanCache));
    WriteSettingsText(S::AdminOptions, L"BlockedFolders", m_blockedFolders);
    WriteSettingsText(S::AdminOptions, L"IncludeFoldersPath", m_includeFoldersPath);
    WriteSettingsText(S::AdminOptions, L"BlockedFoldersSep", SeparatorOrComma(m_blockedSeparator));
    WriteSettingsText(S::AdminOptions, L"IncludeFoldersPathSep", SeparatorOrComma(m_includeSeparator));
    WriteSettingsInt(S::AdminOptions, L"DEBUG", IsOn(m_debug));
    WriteSettingsInt(S::AdminOptions, L"OutlookChangeDelay", m_changeDelay);
    WriteSettingsInt(S::AdminOptions, L"MaxTimeDifferenceSeconds", m_timeTolerance);
    WriteSettingsInt(S::AdminOptions, L"BlockSQLServerFastForward", IsOn(m_blockFastForward));
    WriteSettingsInt(S::AdminOptions, L"ForceForwardOnly", IsOn(m_forceForwardOnly));
    WriteSettingsInt(S::AdminOptions, L"BlockCountSQLStmt", IsOn(m_blockCount));
    WriteSettingsInt(S::AdminOptions, L"ExecInThread", IsOn(m_execInThread));
    WriteSettingsInt(S::Settings, L"IgnoreRowsAffected", IsOn(m_ignoreRowsAffected));
    WriteSettingsInt(S::AdminOptions, L"IgnoreStoresCheck", IsOn(m_ignoreStoresCheck));
    EndDialog(IDOK);
}
