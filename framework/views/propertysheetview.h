// CPropertySheetView: a property sheet that is also a view; CMDIPropertySheet: the
// multiple-document child window that hosts one.
//
// CPropertySheetView (pages are property pages, usually views; the sheet owns and deletes
// them):
// - Made with an empty caption, one row of tabs (no stacked tabs) and no Apply button
//   (PSH_NOAPPLYNOW); an open object of the application for its life.
// - SetShowButtons(FALSE) before the window exists: OK, Cancel, Apply and Help are destroyed
//   when the sheet is made and the window ends where the buttons began; the pages handle
//   Enter, OK and Cancel themselves (CPropertyPageView). With the buttons, Help goes when the
//   application offers no help. A sheet that is no child window is centred.
// - WM_INITDIALOG also takes over the tab control (CTabCtrlEx, hot tracking), makes the
//   resize manager (buttons 0x25, page 0 and the tab control 0x24, other pages skipped) and
//   posts "WM_PSH_FINISCH_CREATE", on which the start page (SetActivePageSafe before the
//   window, or SetStartPage) becomes active, else page 0, and the active page gets the focus.
// - Closing (WM_CLOSE, the close command 57602, IDCANCEL, the system menu's close): when
//   CanCloseWithCancel accepts, CloseSheet(IDCANCEL); IDOK: CanCloseWithOK, CloseSheet(IDOK).
//   CanCloseWith...: with skip-close-checks set (Cancel only) TRUE at once; without an active
//   page or with the sheet's own button every page is asked, else only the active page: a page
//   that is a persistent object view must accept OnCancel / OnOK; a page that is no page view
//   gets the property page's own OnCancel / OnOK. CloseSheet(code): state 1 (views, pages and
//   linked windows ignore data messages from then on), the result `code`; the hosting MDI
//   child goes, a modeless sheet destroys its window, a modal one ends with the code.
// - Save (57603): SaveAllPages: with the OK button every persistent object view page that
//   CanSave must Save(TRUE) (FALSE at the first failure); without, only the active page.
//   IsModified enables the command: a page that CanSave (the active one without OK).
// - Data messages: 14 activates the sheet and closes it when CanCloseWithCancel accepts (else
//   the broadcast stops here); 15 closes without asking. SetState reaches the pages and a
//   parent that is a view too.
// - Unhandled commands go to the active page; Enter in a sheet without OK goes to the active
//   page. DM_GETDEFID without the buttons posts "WM_CHECKDEFBUTTON" and answers 0;
//   CheckDefButton gives the active page's default button its look.
// - ShowInMDIChild(template, icon, menu): the factory's CMDIPropertySheet takes the sheet and
//   is made from the template; the sheet is made inside it as a visible child; the child is
//   sized to fit the sheet, maximised when the active child was, and activated. A failure
//   shows "Not enough memory!" (3002) and answers FALSE; the sheet is deleted then.
//
// CMDIPropertySheet owns its sheet: it is deleted with the window. WM_SIZE lays the sheet
// over the client area; WM_CLOSE goes to the sheet (its close checks decide); commands go to
// the frame first, then to the sheet; focus memory keeps the control inside the sheet.
#pragma once

#include "afx/propsheet.h"
#include "framework/views/baseview.h"
#include "framework/views/mdichilddlg.h"

class CMDIPropertySheet;

class CPropertySheetView : public CPropertySheet, public CBaseView {
    DECLARE_DYNAMIC(CPropertySheetView)

public:
    CPropertySheetView();
    ~CPropertySheetView() override;

    using CWnd::GetWindow;
    CWnd* GetWnd() override { return this; }

    virtual BOOL ShowInMDIChild(UINT templateId, UINT iconId, UINT menuId);
    virtual BOOL SetActivePageSafe(int index);
    virtual BOOL CreateResizer();
    virtual void ArrangeButtons();
    virtual void AddPage(CPropertyPage* page);
    virtual void SetShowButtons(BOOL show) { m_showButtons = show; }
    virtual BOOL GetShowButtons() const { return m_showButtons; }
    virtual void SetSkipCloseChecks(BOOL skip) { m_skipCloseChecks = skip; }
    virtual BOOL GetSkipCloseChecks() const { return m_skipCloseChecks; }
    virtual BOOL CanCloseWithOK();
    virtual BOOL CanCloseWithCancel();
    virtual BOOL SaveAllPages();
    virtual BOOL IsModified();
    virtual BOOL CloseSheet(int code);
    virtual void OnFinishCreate();
    virtual void CheckDefButton();

    int GetStartPage() const { return m_startPage; }
    void SetStartPage(int index) { m_startPage = index; }
    INT_PTR GetResult() const { return m_result; }

    BOOL OnMessage14(CDataMessage* message) override;
    BOOL OnMessage15(CDataMessage* message) override;
    void SetState(int state) override;

    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    // Whether the sheet has its own button of that id.
    BOOL HasButton(int id) const;
    // Asks the pages to close (OK or Cancel; see above).
    BOOL AskPages(BOOL ok);
    CMDIPropertySheet* ParentMDISheet() const;

    BOOL m_showButtons = TRUE;
    BOOL m_skipCloseChecks = FALSE;
    int m_startPage = -1;
    bool m_modal = false;
    INT_PTR m_result = 0;
};

class CMDIPropertySheet : public CMDIChildDlg {
    DECLARE_DYNAMIC(CMDIPropertySheet)

public:
    CMDIPropertySheet() = default;
    ~CMDIPropertySheet() override;

    virtual void SetSheet(CPropertySheetView* sheet) { m_sheet = sheet; }
    CPropertySheetView* GetSheet() const { return m_sheet; }

    BOOL SaveFocus() override;
    BOOL RestoreFocus() override;
    BOOL CreateControls() override { return TRUE; }
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    bool SheetHasWindow() const { return m_sheet && ::IsWindow(m_sheet->m_hWnd); }

    CPropertySheetView* m_sheet = nullptr;  // owned
    BOOL m_routing = FALSE;
};
