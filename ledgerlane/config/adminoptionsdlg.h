// CAdvancedAdminOptionsDlg ("Advanced Admin settings", template 236, help 443): the
// administrator options, one member per value, read in the constructor (without writing
// anything, adminoptions.h PeekSettingsInt) and written by OK, in this order: Settings
// "ShowReadonlyFields", "ShowMapiNamedFields"; AdminOptions "SQLTrace",
// "BlockInspectorRefresh"; Settings "CacheFile", "ScanCache"; AdminOptions "BlockedFolders",
// "IncludeFoldersPath", "BlockedFoldersSep", "IncludeFoldersPathSep" (an empty separator is
// stored as ","), "DEBUG", "OutlookChangeDelay", "MaxTimeDifferenceSeconds",
// "BlockSQLServerFastForward", "ForceForwardOnly", "BlockCountSQLStmt", "ExecInThread";
// Settings "IgnoreRowsAffected"; AdminOptions "IgnoreStoresCheck". Check boxes are written 1
// or 0 and show only a stored 1 as on. Cancel writes nothing.
//
// The two number edits (CLongEdit with spin buttons): 355 "OutlookChangeDelay" (0 to 216000)
// and 384 "MaxTimeDifferenceSeconds" (0 to 3600; a negative value shows as 1). OK takes a
// number over only when it lies in its range; otherwise the value read when the dialog
// opened is written again. The file edit 313 chooses "CacheFile" (filter string 156, title
// 157, an existing path but not an existing file). The example texts 418 and 419 show their
// template text with every "," replaced by the separator typed in 420 and 421.
#pragma once

#include "afx/dialog.h"
#include "framework/controls/numericedit.h"
#include "framework/controls/selectfileedit.h"

class CAdvancedAdminOptionsDlg : public CDialog {
    DECLARE_DYNAMIC(CAdvancedAdminOptionsDlg)
public:
    enum : UINT {
        IDD = 236,
        HELP_ID = 443,
        IDC_BLOCKED_FOLDERS = 310,
        IDC_SHOW_READONLY = 311,
        IDC_SQL_TRACE = 312,
        IDC_CACHE_FILE = 313,
        IDC_DEBUG = 314,
        IDC_INCLUDE_PATHS = 315,
        IDC_BLOCK_INSPECTOR = 316,
        IDC_BLOCK_COUNT = 317,
        IDC_IGNORE_STORES = 318,
        IDC_SHOW_MAPI_NAMED = 319,
        IDC_CHANGE_DELAY = 355,
        IDC_TIME_TOLERANCE = 384,
        IDC_FORWARD_ONLY = 385,
        IDC_NO_FAST_FORWARD = 386,
        IDC_IGNORE_ROWS = 387,
        IDC_SCAN_CACHE = 388,
        IDC_EXEC_IN_THREAD = 389,
        IDC_BLOCKED_EXAMPLE = 418,
        IDC_INCLUDE_EXAMPLE = 419,
        IDC_BLOCKED_SEPARATOR = 420,
        IDC_INCLUDE_SEPARATOR = 421,
        IDS_CACHE_FILE_FILTER = 156,
        IDS_CACHE_FILE_TITLE = 157,
        kMaxChangeDelay = 216000,
        kMaxTimeTolerance = 3600,
    };
    explicit CAdvancedAdminOptionsDlg(CWnd* parent);

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    int m_showReadonlyFields = 1;
    int m_showMapiNamedFields = 0;
    int m_debug = 0;
    int m_changeDelay = 0;
    int m_timeTolerance = 1;
    int m_blockInspectorRefresh = 0;
    int m_sqlTrace = 0;
    CString m_cacheFile;
    int m_scanCache = 0;
    CString m_blockedFolders;
    CString m_includeFoldersPath;
    CString m_blockedSeparator = L",";
    CString m_includeSeparator = L",";
    int m_blockFastForward = 0;
    int m_forceForwardOnly = 0;
    int m_execInThread = 0;
    int m_blockCount = 0;
    int m_ignoreRowsAffected = 0;
    int m_ignoreStoresCheck = 0;

private:
    void UpdateExample(UINT separatorId, UINT exampleId);
    void OnBlockedSeparatorChanged();
    void OnIncludeSeparatorChanged();
    // Takes a number edit's value over when it holds a number in [0, maximum].
    static void TakeNumber(CLongEdit& edit, int maximum, int& member);

    CLongEdit m_changeDelayEdit;
    CLongEdit m_timeToleranceEdit;
    CSelectFileEditBox m_cacheFileBox;

    DECLARE_MESSAGE_MAP()
};
