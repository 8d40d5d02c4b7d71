// Property sheets: CPropertySheet, a window with a tab control (id AFX_IDC_TAB_CONTROL) and
// the buttons, showing one of its CPropertyPage pages at a time.
//
// Contract:
// - Pages are added (AddPage) before or after the window exists, in order; the sheet does not
//   own them. A page's window is made from its dialog template (as a child of the sheet, the
//   template's popup and caption styles dropped) the first time it becomes active; it lives
//   until the sheet's window goes. A page's tab shows m_psp.pszTitle with PSP_USETITLE, else
//   its template's caption. A page's parent window is the sheet (GetParent, GetParentSheet).
// - The window: DoModal or Create. Before it is made, PSH_USECALLBACK calls
//   m_psh.pfnCallback(NULL, PSCB_PRECREATE, DLGTEMPLATE*) with the sheet's style, which the
//   callback may change; after the tab control, the buttons and the start page
//   (m_psh.nStartPage) exist, PSCB_INITIALIZED (with the window), then WM_INITDIALOG
//   (OnInitDialog). PSH_USEHICON gives the window m_psh.hIcon (both sizes; the
//   sheet answers WM_GETICON). Buttons: OK (IDOK, default),
//   Cancel (IDCANCEL), Apply (ID_APPLY_NOW; none with PSH_NOAPPLYNOW; disabled until a page
//   is modified), Help (IDHELP; with PSH_HASHELP). In wizard mode (PSH_WIZARD, PSH_WIZARD97 or
//   SetWizardMode): Back (ID_WIZBACK), Next (ID_WIZNEXT), Finish (ID_WIZFINISH, shown in
//   place of Next when asked for), Cancel and Help; the tab control is hidden.
// - Size: when page templates have places (afx/dlgtemplate.h), the tab control's display
//   area (TCM_ADJUSTRECT) gets the size of the largest page, in pixels as MapDialogRect
//   gives it, and the sheet's client area the tab control and the row of buttons below it,
//   with a margin of 7 pixels (at least as wide as the buttons). Without places the sheet
//   is 440 x 330 pixels. Every page fills the display area of the moment it is made and is
//   told its size there (WM_SIZE).
// - Activating a page (a click on its tab, SetActivePage, PSM_SETCURSEL, Back / Next): the
//   active page is asked first (PSN_KILLACTIVE: OnKillActive); a refusal keeps that page
//   active with the focus, and the tab stays. Then the new page is shown and told
//   (PSN_SETACTIVE: OnSetActive); a page that refuses is hidden again and the old one comes
//   back (it stays active, with its tab). The page gets the focus. CPropertyPage::OnSetActive
//   shows the page's data again (UpdateData(FALSE)) on every activation after the first and
//   refuses when that fails.
// - SetModified (PSM_CHANGED / PSM_UNCHANGED) enables Apply while a page is modified. Apply
//   (ID_APPLY_NOW, PSM_APPLY): the active page's OnKillActive, then PSN_APPLY (OnApply) to
//   every page whose window exists, in page order; a page that refuses (PSNRET_INVALID or
//   PSNRET_INVALID_NOCHANGEPAGE) stops it and becomes the active page, Apply staying enabled;
//   otherwise every page is unmodified and Apply disabled. OK: the same, then the sheet ends
//   with IDOK. Cancel (IDCANCEL, WM_CLOSE): PSN_QUERYCANCEL (OnQueryCancel) to the active
//   page; FALSE keeps the sheet open; else PSN_RESET (OnReset) to every made page, and the
//   sheet ends with IDCANCEL. A modal sheet's DoModal returns the end code (ID_WIZFINISH for
//   a finished wizard, -1 when the sheet has no pages or its window cannot be made); a
//   modeless sheet destroys its window at the end.
// - Wizard: Next sends PSN_WIZNEXT (OnWizardNext: 0 the next page, -1 stay, else the template
//   id of the page to go to), Back PSN_WIZBACK likewise, Finish PSN_WIZFINISH (OnWizardFinish
//   FALSE keeps the wizard open). PSM_SETWIZBUTTONS (SetWizardButtons: PSWIZB_BACK,
//   PSWIZB_NEXT, PSWIZB_FINISH, PSWIZB_DISABLEDFINISH) enables Back and Next and shows Finish
//   (enabled, or disabled) in place of Next.
// - PSM_PRESSBUTTON (PressButton: PSBTN_*) acts as a click on that button at once.
//   PSM_GETTABCONTROL answers the tab control, PSM_GETCURRENTPAGEHWND the active page's
//   window, PSM_SETTITLE the caption (PSH_PROPTITLE: "Properties for <title>").
// - Removing pages: RemovePage of the active page activates the next page (else the one
//   before) first, without asking the removed page; the last page of a shown sheet stays
//   (a shown sheet always has an active page) unless its object is destroyed. Indexes out of range and pages that are not
//   the sheet's are ignored (GetPage answers null, SetActivePage FALSE, GetPageIndex -1).
// - A modal sheet's loop is the dialogs' (afx/dialog.h): the active page's PreTranslateMessage
//   is asked first for what is meant for the page (its window or a control on it; a page
//   that answers TRUE took it), then keyboard input goes through the sheet's dialog
//   navigation; WM_QUIT ends it with -1, and the thread's modal handler
//   (SetModalDialogHandler) is called with the sheet's window once it is shown.
#pragma once

#include <vector>

#include "afx/cmdids.h"
#include "afx/dialog.h"
#include "afx/dlgbinary.h"
#include "afx/treectrl.h"

#ifndef DS_3DLOOK
#define DS_3DLOOK 0x0004L
#endif
#ifndef DS_CONTEXTHELP
#define DS_CONTEXTHELP 0x2000L
#endif

#define AFX_IDC_TAB_CONTROL 0x3020

#define PSH_DEFAULT 0x00000000
#define PSH_PROPTITLE 0x00000001
#define PSH_USEHICON 0x00000002
#define PSH_USEICONID 0x00000004
#define PSH_PROPSHEETPAGE 0x00000008
#define PSH_WIZARDHASFINISH 0x00000010
#define PSH_WIZARD 0x00000020
#define PSH_USEPSTARTPAGE 0x00000040
#define PSH_NOAPPLYNOW 0x00000080
#define PSH_USECALLBACK 0x00000100
#define PSH_HASHELP 0x00000200
#define PSH_MODELESS 0x00000400
#define PSH_WIZARD97 0x01000000
#define PSH_NOCONTEXTHELP 0x02000000

#define PSP_DEFAULT 0x00000000
#define PSP_DLGINDIRECT 0x00000001
#define PSP_USEHICON 0x00000002
#define PSP_USEICONID 0x00000004
#define PSP_USETITLE 0x00000008
#define PSP_HASHELP 0x00000020
#define PSP_PREMATURE 0x00000400

#define PSCB_INITIALIZED 1
#define PSCB_PRECREATE 2

#define PSBTN_BACK 0
#define PSBTN_NEXT 1
#define PSBTN_FINISH 2
#define PSBTN_OK 3
#define PSBTN_APPLYNOW 4
#define PSBTN_CANCEL 5
#define PSBTN_HELP 6

#define PSWIZB_BACK 0x00000001
#define PSWIZB_NEXT 0x00000002
#define PSWIZB_FINISH 0x00000004
#define PSWIZB_DISABLEDFINISH 0x00000008

#define PSNRET_NOERROR 0
#define PSNRET_INVALID 1
#define PSNRET_INVALID_NOCHANGEPAGE 2

#define PSM_SETCURSEL (WM_USER + 101)
#define PSM_REMOVEPAGE (WM_USER + 102)
#define PSM_ADDPAGE (WM_USER + 103)
#define PSM_CHANGED (WM_USER + 104)
#define PSM_CANCELTOCLOSE (WM_USER + 107)
#define PSM_QUERYSIBLINGS (WM_USER + 108)
#define PSM_UNCHANGED (WM_USER + 109)
#define PSM_APPLY (WM_USER + 110)
#define PSM_SETTITLEW (WM_USER + 120)
#define PSM_SETTITLE PSM_SETTITLEW
#define PSM_SETWIZBUTTONS (WM_USER + 112)
#define PSM_PRESSBUTTON (WM_USER + 113)
#define PSM_SETFINISHTEXTW (WM_USER + 121)
#define PSM_SETFINISHTEXT PSM_SETFINISHTEXTW
#define PSM_GETTABCONTROL (WM_USER + 116)
#define PSM_GETCURRENTPAGEHWND (WM_USER + 118)

#define PSN_FIRST (0U - 200U)
#define PSN_SETACTIVE (PSN_FIRST - 0)
#define PSN_KILLACTIVE (PSN_FIRST - 1)
#define PSN_APPLY (PSN_FIRST - 2)
#define PSN_RESET (PSN_FIRST - 3)
#define PSN_HELP (PSN_FIRST - 5)
#define PSN_WIZBACK (PSN_FIRST - 6)
#define PSN_WIZNEXT (PSN_FIRST - 7)
#define PSN_WIZFINISH (PSN_FIRST - 8)
#define PSN_QUERYCANCEL (PSN_FIRST - 9)

struct PSHNOTIFY {
    NMHDR hdr;
    LPARAM lParam;
};
typedef PSHNOTIFY* LPPSHNOTIFY;

typedef int(CALLBACK* PFNPROPSHEETCALLBACK)(HWND hwndDlg, UINT uMsg, LPARAM lParam);

struct PROPSHEETPAGEW {
    DWORD dwSize;
    DWORD dwFlags;
    HINSTANCE hInstance;
    LPCWSTR pszTemplate;
    LPCWSTR pszIcon;
    LPCWSTR pszTitle;
    LPARAM lParam;
};
typedef PROPSHEETPAGEW PROPSHEETPAGE;

struct PROPSHEETHEADERW {
    DWORD dwSize;
    DWORD dwFlags;
    HWND hwndParent;
    HINSTANCE hInstance;
    HICON hIcon;
    LPCWSTR pszCaption;
    UINT nPages;
    UINT nStartPage;
    PFNPROPSHEETCALLBACK pfnCallback;
};
typedef PROPSHEETHEADERW PROPSHEETHEADER;

class CPropertySheet;

class ORV_PLATFORM_API CPropertyPage : public CDialog {
    DECLARE_DYNAMIC(CPropertyPage)
public:
    // Compiled into each module: the template and the caption come from that module.
    ORV_MODULE_LOCAL CPropertyPage();
    ORV_MODULE_LOCAL explicit CPropertyPage(UINT nIDTemplate, UINT nIDCaption = 0);
    ~CPropertyPage() override;

    virtual BOOL OnSetActive();
    virtual BOOL OnKillActive();
    virtual BOOL OnApply();
    virtual void OnReset();
    void OnOK() override;
    void OnCancel() override;
    virtual BOOL OnQueryCancel();
    virtual LRESULT OnWizardBack();
    virtual LRESULT OnWizardNext();
    virtual BOOL OnWizardFinish();

    void SetModified(BOOL bChanged = TRUE);
    BOOL IsModified() const { return m_bModified; }
    void CancelToClose();
    LRESULT QuerySiblings(WPARAM wParam, LPARAM lParam);
    // The sheet that holds the page (null before it is added).
    CPropertySheet* GetParentSheet() const { return m_pSheet; }

    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    // Inside a shown sheet the sheet's dialog navigation takes the keys.
    BOOL PreTranslateMessage(MSG* pMsg) override;

    PROPSHEETPAGE m_psp{};

protected:
    // The tab's text: the title, else the template's caption.
    CString PageTitle() const;

private:
    friend class CPropertySheet;
    CString m_strCaption;
    CPropertySheet* m_pSheet = nullptr;
    BOOL m_bModified = FALSE;
    bool m_bFirstSetActive = true;
};

class ORV_PLATFORM_API CPropertySheet : public CWnd {
    DECLARE_DYNAMIC(CPropertySheet)
public:
    ORV_MODULE_LOCAL CPropertySheet();
    ORV_MODULE_LOCAL explicit CPropertySheet(UINT nIDCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
    ORV_MODULE_LOCAL explicit CPropertySheet(LPCTSTR pszCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
    ~CPropertySheet() override;

    void AddPage(CPropertyPage* pPage);
    void RemovePage(CPropertyPage* pPage);
    void RemovePage(int nPage);
    int GetPageCount() const;
    CPropertyPage* GetPage(int nPage) const;
    int GetPageIndex(CPropertyPage* pPage) const;
    CPropertyPage* GetActivePage() const;
    int GetActiveIndex() const;
    BOOL SetActivePage(int nPage);
    BOOL SetActivePage(CPropertyPage* pPage);
    void SetTitle(LPCTSTR lpszText, UINT nStyle = 0);
    CTabCtrl* GetTabControl() const;
    void SetWizardMode();
    BOOL IsWizard() const;
    void SetWizardButtons(DWORD dwFlags);
    void SetFinishText(LPCTSTR lpszText);
    void EnableStackedTabs(BOOL bStacked) { m_bStacked = bStacked; }
    void PressButton(int nButton);
    void EndDialog(int nEndID);

    virtual INT_PTR DoModal();
    virtual BOOL Create(CWnd* pParentWnd = nullptr, DWORD dwStyle = static_cast<DWORD>(-1), DWORD dwExStyle = 0);
    virtual BOOL OnInitDialog();
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    PROPSHEETHEADER m_psh{};
    CWnd* m_pParentWnd = nullptr;
    HINSTANCE m_hResource = nullptr;

protected:
    CString m_strCaption;
    BOOL m_bStacked = TRUE;

private:
    friend class CPropertyPage;
    // Removes a page; `pageGoes`: the page object is being destroyed, so even the last page
    // of a shown sheet leaves it.
    void RemoveAt(int nPage, bool pageGoes);
    bool Build(HWND hWndParent, DWORD style, DWORD exStyle);
    CPropertyPage* MakePage(int nPage);
    // The size in pixels of the largest page template with a place; 0 x 0 when none has one.
    SIZE LargestPage() const;
    bool Activate(int nPage);
    bool ApplyAll();
    void Finish(int nResult);
    LRESULT NotifyPage(CPropertyPage* pPage, UINT code);
    LRESULT SheetMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void UpdateApply();
    void ShowWizardButtons(DWORD flags);
    void DropWindowState();

    std::vector<CPropertyPage*> m_pages;
    int m_nActive = -1;
    bool m_bModal = false;
    bool m_bContinueModal = false;
    INT_PTR m_nModalResult = -1;
    HICON m_icons[2] = {nullptr, nullptr};  // small, big (WM_SETICON / WM_GETICON)
    mutable CTabCtrl m_tabProxy;  // stands for the tab control when no object of its own holds it
};
