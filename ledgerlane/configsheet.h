// The configuration property sheet of the module (CPropPageSheet) with its four pages, and the
// yes/no check list (CYesNoCheckDlg) that the database interface object shows. The password
// asked before the sheet opens: config/adminpassword.h.
//
// CPropPageSheet: caption string 2045 "Orvantis Configuration", start page 0, the parent
// given. Its pages, in tab order: options (template 107), database (102), synchronize (109),
// about (31030). The pages are empty in this build: they hold what the sheet hands them (the
// Folders collection and its session, CSuperPropPage::SetFolder, for the database, synchronize
// and about pages) and the synchronize page reports whether its schedule or its list of
// scheduled folders changed (HasScheduleChanged; SetScheduleChanged is what its controls
// call). The sheet keeps a copy of the Outlook user and of the two run-outside flags; a page
// finds them through FindSheet (null outside such a sheet: both flags 0, the user empty).
//
// CSuperPropPage::SetFolder(folders): a new collection is referenced (the old released); the
// collection's Session replaces the session held. A null collection raises E_POINTER, a
// failing Session call raises its HRESULT (_com_error).
//
// CYesNoCheckDlg (template 223, help 444): the check-it dialog (framework/controls/checkitdlg.h)
// whose "&Yes" is IDOK and "&No" IDCANCEL.
#pragma once

#include "afx/propsheet.h"
#include "com/automation.h"
#include "framework/controls/checkitdlg.h"
#include "framework/data/linkinfo.h"
#include "framework/views/dialogview.h"
#include "framework/views/propertypageview.h"

// A configuration page: the Folders collection it is given and its session (released with
// the page). SetFolder(folders): a new collection is referenced (the old released); its
// Session replaces the session held. A null collection raises E_POINTER, a failing Session
// call raises its HRESULT (_com_error).
class CSuperPropPage : public CPropertyPageView {
    DECLARE_DYNAMIC(CSuperPropPage)
public:
    explicit CSuperPropPage(UINT templateId, UINT captionId = 0);
    ~CSuperPropPage() override;

    void SetFolder(IDispatch* folders);
    IDispatch* GetFolders() const { return m_folders; }
    IDispatch* GetSession() const { return m_session; }

protected:
    IDispatch* m_session = nullptr;
    IDispatch* m_folders = nullptr;
};

// A resizable page: WM_INITDIALOG makes the manager (as CSizingDialog, 60 percent minimum,
// repaint off) and calls AddResizeControls; WM_SIZE applies it and, on the first page, moves
// every other made page onto this page's rectangle; WM_DESTROY deletes it.
class CSizingPage : public CSuperPropPage {
    DECLARE_DYNAMIC(CSizingPage)
public:
    explicit CSizingPage(UINT templateId, UINT captionId = 0);
    ~CSizingPage() override;

    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    virtual BOOL CreateResizer();
    virtual BOOL AddResizeControls(CResizeObject* manager);
    CResizeObject* GetResizer() const { return m_sizing.Get(); }

protected:
    CSizingSupport m_sizing;
};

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

class CPropPageSynchronize : public CSuperPropPage {
public:
    enum : UINT { IDD = 109 };
    CPropPageSynchronize() : CSuperPropPage(IDD) {}
    BOOL HasScheduleChanged() const { return m_scheduleChanged; }
    void SetScheduleChanged(BOOL changed) { m_scheduleChanged = changed; }

private:
    BOOL m_scheduleChanged = FALSE;
};

class CAboutPropPage : public CSuperPropPage {
public:
    enum : UINT { IDD = 31030 };
    CAboutPropPage() : CSuperPropPage(IDD) {}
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
