// Dialogs and data exchange.
//
// Contract:
// - CDialog(id, parent) names a template of the calling module's resources (the module
//   whose code constructs the object: AfxGetResourceHandle at construction; see
//   afx/dlgtemplate.h). DoModal creates the dialog ("#32770" class) and its controls,
//   sends WM_INITDIALOG (OnInitDialog; the base version runs UpdateData(FALSE) and gives
//   the focus to the first tab-stop control), disables the owner, shows the dialog and
//   runs a nested message loop until EndDialog; then it hides and destroys the dialog,
//   enables the owner again and returns the EndDialog code. EndDialog called during
//   OnInitDialog ends the dialog before the loop. DoModal returns -1 when the template is
//   missing or the dialog cannot be created, and ends (returning -1, WM_QUIT posted again)
//   when WM_QUIT arrives during the loop.
// - Creating a dialog from a template with a place (afx/dlgtemplate.h) gives its client area
//   the place's size and each control with a place its rectangle, left, top, width and
//   height each turned into pixels as MapDialogRect turns them (win/textmetrics.h; the one
//   font's base units, whatever font the template names). A child dialog sits at the place's position in its
//   parent, a top-level one that far from its owner's origin. Controls without a place are
//   created without a size (the painter's flow layout places them). The template's
//   initialisation data goes to its controls after the last one is created and before
//   WM_INITDIALOG; when a control is missing or refuses an entry (CB_ERR / LB_ERR, or a
//   message that is not CB_ADDSTRING or LB_ADDSTRING) the dialog is destroyed and not
//   created (ERROR_INVALID_DATA). Help ids stay in the template.
// - Create(id, parent) creates a modeless dialog (shown when its template style has
//   WS_VISIBLE); it lives until DestroyWindow.
// - IDOK runs OnOK (UpdateData(TRUE), then EndDialog(IDOK) when that succeeded), IDCANCEL
//   and WM_CLOSE run OnCancel (EndDialog(IDCANCEL)). In the loop, keyboard input of the
//   dialog goes through IsDialogMessageW (win/window.h): Tab order, arrows within a group,
//   Enter for the default button, Escape for IDCANCEL, mnemonics.
// - A modal dialog's handler (SetModalDialogHandler) runs on the dialog's thread once its
//   loop starts (the dialog shown, its controls filled); tests drive the dialog from it as a
//   person would.
// - UpdateData(FALSE) moves member values into the controls, UpdateData(TRUE) back, both
//   through DoDataExchange. A value that does not parse shows a box through the module's
//   application ("Please enter an integer." / "Please enter a positive integer." /
//   "Please enter a number."), puts the focus on the control and makes UpdateData answer
//   FALSE (the member keeps its value).
// - DDX_Text for CString, int, UINT (also DWORD), long, double; DDX_Check (0, 1 or 2);
//   DDX_LBIndex/DDX_CBIndex/DDX_LBString/DDX_CBString (below);
//   DDX_Radio (index of the checked button of the group that starts at the id and ends
//   before the next WS_GROUP control; -1 for none); DDX_Control subclasses the control;
//   DDV_MaxChars and DDV_MinMaxInt validate.
#pragma once

#include <functional>

#include "afx/dlgbinary.h"
#include "afx/dlgtemplate.h"
#include "afx/wnd.h"
#include "base/exceptions.h"
#include "module/module.h"

// The exception that ends a data exchange that failed (the user was told already).
class ORV_PLATFORM_API CUserException : public CSimpleException {
    DECLARE_DYNAMIC(CUserException)
public:
    explicit CUserException(BOOL bAutoDelete = TRUE) : CSimpleException(bAutoDelete) {}
};
[[noreturn]] ORV_PLATFORM_API void AfxThrowUserException();

class ORV_PLATFORM_API CDataExchange {
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate);

    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    HWND m_idLastControl = nullptr;
    BOOL m_bEditLastControl = FALSE;

    // The control of that id (throws CNotSupportedException when the dialog has none).
    HWND PrepareCtrl(int nIDC);
    HWND PrepareEditCtrl(int nIDC);
    // Puts the focus on the last prepared control and throws CUserException.
    [[noreturn]] void Fail();
};

class ORV_PLATFORM_API CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
public:
    // Compiled into each module: the template is looked up in that module's resources.
    ORV_MODULE_LOCAL CDialog();
    ORV_MODULE_LOCAL explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    virtual INT_PTR DoModal();
    virtual BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    // Creates a modeless dialog from a template given in memory.
    BOOL CreateIndirect(const orv::afx::DialogTemplate& dialogTemplate, CWnd* pParentWnd = nullptr);
    // Makes DoModal use a template given in memory.
    void InitModalIndirect(const orv::afx::DialogTemplate& dialogTemplate, CWnd* pParentWnd = nullptr);
    // The same from a binary template and its initialisation data (null: none) that lie in
    // locked resources (afx/dlgbinary.h); FALSE with ERROR_INVALID_DATA when they cannot be read.
    BOOL CreateIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd = nullptr, void* lpDialogInit = nullptr);
    BOOL InitModalIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd = nullptr, void* lpDialogInit = nullptr);
    void EndDialog(int nResult);
    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    void NextDlgCtrl() const;
    void PrevDlgCtrl() const;
    void GotoDlgCtrl(CWnd* pWndCtrl);
    void SetDefID(UINT nID);
    DWORD GetDefID() const;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    UINT m_nIDHelp = 0;
    UINT m_nIDTemplate = 0;
    CWnd* m_pParentWnd = nullptr;
    HINSTANCE m_hResource = nullptr;

protected:
    LRESULT HandleInitDialog(WPARAM wParam, LPARAM lParam);
    BOOL CreateFromTemplate(const orv::afx::DialogTemplate& dialogTemplate, HWND hWndParent);
    const orv::afx::DialogTemplate* FindTemplate() const;

    DECLARE_MESSAGE_MAP()

private:
    bool m_bContinueModal = false;
    INT_PTR m_nModalResult = -1;
    const orv::afx::DialogTemplate* m_pIndirect = nullptr;
    orv::afx::DialogTemplate m_indirectCopy;
};

namespace orv::afx {
// The calling thread's handler of modal dialogs: called with each modal dialog of the thread
// when its loop starts. An empty handler removes it.
ORV_PLATFORM_API void SetModalDialogHandler(std::function<void(HWND hDlg)> handler);

// Runs a modal window (dialogs, property sheets): finds its owner (the parent, else the
// thread's main window, else the module's application's main window; none when that belongs
// to another thread) and disables it, makes the window with `create(owner)`, shows it and
// calls the thread's modal handler, then runs the loop while `running` stays true (keyboard
// input of the window through its PreTranslateMessage); at the end the owner is enabled and
// the window hidden and destroyed. `result` is -1 when the window could not be made or
// WM_QUIT ended the loop (WM_QUIT is posted again); otherwise what the window set.
ORV_PLATFORM_API void RunModal(CWnd* wnd, CWnd* pParentWnd, HINSTANCE module, const std::function<bool(HWND)>& create,
                               bool& running, INT_PTR& result);
}  // namespace orv::afx

ORV_PLATFORM_API void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
ORV_PLATFORM_API void DDX_Text(CDataExchange* pDX, int nIDC, int& value);
ORV_PLATFORM_API void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value);
ORV_PLATFORM_API void DDX_Text(CDataExchange* pDX, int nIDC, long& value);
ORV_PLATFORM_API void DDX_Text(CDataExchange* pDX, int nIDC, double& value);
ORV_PLATFORM_API void DDX_Check(CDataExchange* pDX, int nIDC, int& value);
ORV_PLATFORM_API void DDX_Radio(CDataExchange* pDX, int nIDC, int& value);
ORV_PLATFORM_API void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
// List and combo boxes: the selected index (-1: none) or the selected entry's text (saving a
// combo box takes its window text; loading selects the first entry beginning with the text,
// or, for a combo box with an edit and no such entry, puts the text into the edit).
ORV_PLATFORM_API void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index);
ORV_PLATFORM_API void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index);
ORV_PLATFORM_API void DDX_LBString(CDataExchange* pDX, int nIDC, CString& value);
ORV_PLATFORM_API void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value);
ORV_PLATFORM_API void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars);
ORV_PLATFORM_API void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal);
