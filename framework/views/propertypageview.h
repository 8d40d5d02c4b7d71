// CPropertyPageView: the property page base of the framework; CPropertySheetSizeble: a property
// sheet with a sizing border. (The configuration pages' CSuperPropPage and CSizingPage build on
// CPropertyPageView where the configuration lives.)
//
// CPropertyPageView:
// - GetSheet: the sheet, found on first use as the parent window when that is a property
//   sheet (null otherwise); SetSheet sets it. GetPageIndex: the page's index, -1 without a
//   sheet. A page outside a sheet answers FALSE or null from every sheet operation.
// - SetCaption(text) / SetCaptionById(id): the tab title (PSP_USETITLE when not empty);
//   SetIconId(id): the tab icon (PSP_USEICONID).
// - ActivatePage, SetStartPage and GetActivePage act only on a property sheet view
//   (propertysheetview.h), else FALSE / -1 / null: ActivatePage is TRUE for the active page,
//   else the sheet's SetActivePageSafe of this page; SetStartPage makes this page the sheet's
//   start page (its index answered); GetActivePage the sheet's. AddSiblingPage adds a page to
//   this page's sheet (a page view first gets the sheet as its own). CancelSheet switches a
//   sheet view's close checks off, then posts IDCANCEL to the sheet.
// - WM_CREATE records the page's client rectangle (WM_INITDIALOG, when the page was still
//   empty at WM_CREATE); every page after the first takes the first page's rectangle when that
//   is a page view, so all pages share one (the resize manager's initial rectangle,
//   GetInitialClientRect).
// - OnSetActive: FALSE without a sheet. In a wizard the sheet's buttons are set (posted):
//   Next on the first page, Back and Finish on the last, Back and Next between. Then the
//   page's own activation; a refusal shows error 3002 "Not enough memory!", cancels the sheet
//   and answers FALSE. A page after the first is moved onto the first page's rectangle.
// - OnOK / OnCancel (Enter, Escape on the page): when the sheet has no IDOK control, IDOK /
//   IDCANCEL is posted to the sheet; nothing else. Not when the sheet's apply or reset runs
//   them (OnApply, OnReset): the sheet is already doing that.
// - Enter in a sheet without IDOK: the page's default button (DM_GETDEFID) when it exists and
//   is enabled or is not IDOK, or a focused push button, takes the key (dialog keyboard
//   handling); otherwise the page's IDCANCEL is pressed (posted) when it is an enabled
//   default push button. The key counts as handled either way.
// - OnCmdMsg is not re-entered: a command routed back to the page while it routes one is not
//   handled again.
// - WM_CTLCOLOR*: grey text as in CDialogView.
#pragma once

#include "afx/propsheet.h"
#include "framework/views/dialogview.h"

class CPropertyPageView : public CPropertyPage {
    DECLARE_DYNAMIC(CPropertyPageView)
public:
    explicit CPropertyPageView(UINT templateId, UINT captionId = 0);
    ~CPropertyPageView() override = default;

    virtual CPropertySheet* GetSheet();
    virtual void SetSheet(CPropertySheet* sheet) { m_sheet = sheet; }
    virtual void SetCaptionById(UINT id);
    virtual void SetCaption(LPCTSTR text);
    virtual void SetIconId(UINT id);
    virtual BOOL ActivatePage();
    virtual int SetStartPage();
    virtual CPropertyPage* GetActivePage();
    virtual void AddSiblingPage(CPropertyPage* page);
    virtual int GetPageIndex();
    virtual void CancelSheet();

    const RECT& GetInitialClientRect() const { return m_initialClient; }

    BOOL OnSetActive() override;
    // Apply and reset run OnOK / OnCancel as the sheet's own steps: those post nothing back to
    // the sheet (which would apply or cancel it again without end).
    BOOL OnApply() override;
    void OnReset() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Moves `window` onto `target`'s rectangle (children of one sheet) when they differ; a page
    // whose size changes is told it (WM_SIZE).
    static bool MoveOntoRect(HWND window, HWND target);

protected:
    // Moves the page onto `page`'s window rectangle (in the sheet's client coordinates) when
    // they differ; TRUE when it moved.
    BOOL MoveOnto(CWnd* page, CWnd* toMove);
    // The page's client rectangle, or the first page's for a later page of a sheet.
    void RecordInitialClient();
    bool SheetHasOk();

    CPropertySheet* m_sheet = nullptr;
    bool m_sheetLooked = false;
    RECT m_initialClient{};
    BOOL m_routing = FALSE;
    bool m_sheetStep = false;  // inside OnApply / OnReset
    CString m_caption;
};

// A property sheet with a sizing border and minimise and maximise boxes. WM_INITDIALOG: a
// manager (repaint off, no minimum) and AddResizeControls: the buttons move with the bottom
// right corner (0x25), pages after the first are skipped, the first page and the tab control
// stretch (0x24). WM_SIZE applies it; WM_DESTROY deletes it. WM_HELPHITTEST goes to the
// active page (0 without one).
class CPropertySheetSizeble : public CPropertySheet {
    DECLARE_DYNAMIC(CPropertySheetSizeble)
public:
    explicit CPropertySheetSizeble(UINT captionId, CWnd* parent = nullptr, UINT startPage = 0);
    explicit CPropertySheetSizeble(LPCTSTR caption, CWnd* parent = nullptr, UINT startPage = 0);
    ~CPropertySheetSizeble() override;

    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    virtual void AddResizeControls();
    CResizeObject* GetResizer() const { return m_sizing.Get(); }

protected:
    static int CALLBACK SheetCallback(HWND window, UINT message, LPARAM param);

    CSizingSupport m_sizing;
};
