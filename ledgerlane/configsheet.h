// The configuration property sheet of the module (CPropPageSheet) with its four pages, and the
// yes/no check list (CYesNoCheckDlg) that the database interface object shows. The password
// asked before the sheet opens: config/adminpassword.h.
//
// CPropPageSheet: caption string 2045 "Orvantis Configuration", start page 0, the parent
// given. Its pages, in tab order: options (template 107), database (102), synchronize (109),
// about (31030). Every page holds what the sheet hands it (the Folders collection and its
// session, CSuperPropPage::SetFolder, for the database, synchronize and about pages; the
// pages' bases are in configpage.h). The synchronize page is config/synchronizepage.h, the
// about page config/aboutpage.h; the others are empty in this build. The sheet keeps a copy of the Outlook user and of the two
// run-outside flags; a page finds them through FindSheet (null outside such a sheet: both
// flags 0, the user empty).
//
// CYesNoCheckDlg (template 223, help 444): the check-it dialog (framework/controls/checkitdlg.h)
// whose "&Yes" is IDOK and "&No" IDCANCEL.
#pragma once

#include "afx/propsheet.h"
#include "framework/controls/checkitdlg.h"
#include "framework/data/linkinfo.h"
#include "ledgerlane/config/aboutpage.h"
#include "ledgerlane/config/synchronizepage.h"
#include "ledgerlane/configpage.h"

// The options page: "Config. &Password..." (261) shows the configuration password dialog
// (CCreateAdminPasswordDlg, help 555) and "&Advanced options..." (262) the administrator
// options (CAdvancedAdminOptionsDlg), each modal over the page; they store what they edit
// themselves.
class CPropPageOptions : public CSuperPropPage {
public:
    enum : UINT { IDD = 107, IDC_CONFIG_PASSWORD = 261, IDC_ADVANCED_OPTIONS = 262, HELP_ID = 555 };
    CPropPageOptions() : CSuperPropPage(IDD) { m_nIDHelp = HELP_ID; }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};

class CPropPageDatabase : public CSuperPropPage {
public:
    enum : UINT { IDD = 102 };
    CPropPageDatabase() : CSuperPropPage(IDD) {}
};

class CPropPageSheet : public CPropertySheet {
    DECLARE_DYNAMIC(CPropPageSheet)
public:
    enum : UINT { IDS_CAPTION = 2045, IDI_SHEET = 222 };
    explicit CPropPageSheet(CWnd* parent);
    ~CPropPageSheet() override = default;

    // The sheet around a page's window; null when the page is not in one.
    static CPropPageSheet* FindSheet(CWnd* page);

    CPropPageOptions m_optionsPage;
    CPropPageSynchronize m_synchronizePage;
    CPropPageDatabase m_databasePage;
    CAboutPropPage m_aboutPage;
    BOOL m_bRunningOutside = FALSE;
    BOOL m_bNoAddin = FALSE;
    COutlookUserInfo m_user;
};

class CYesNoCheckDlg : public CCheckItDlg {
    DECLARE_DYNAMIC(CYesNoCheckDlg)
public:
    enum : UINT { IDD = 223, HELP_ID = 444 };
    CYesNoCheckDlg(const CStringArray* items, LPCTSTR caption, CWnd* parent);
};
