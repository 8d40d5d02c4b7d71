// CDialogView: the dialog base of the framework's views and dialogs; CSizingDialog: a
// resizable one.
//
// CDialogView:
// - The icon id (the host creators set the template id; SetIconId changes it). WM_INITDIALOG:
//   the dialog's initialisation, then LoadDialogIcon: with an icon id and a window, the icon
//   of that id from the module's resources becomes the window's big and small icon
//   (WM_SETICON ICON_BIG, then ICON_SMALL); FALSE without an id, a window or such an icon.
// - WM_PAINT of an iconic window with an icon id whose WM_QUERYDRAGICON gives an icon:
//   WM_ICONERASEBKGND, then the icon centred in the client area; otherwise the dialog's own.
// - WM_CTLCOLOR* (every kind but buttons): a disabled control, or an edit with ES_READONLY,
//   gets its text in COLOR_GRAYTEXT; the base handling's brush is answered.
// - WM_SETTINGCHANGE: the default handling, then WM_WININICHANGE (the section) to every
//   descendant.
// - A double click with Alt and Shift held opens the trace options (the object factory's
//   CreateTraceOptionDialog, modal, then deleted).
//
// CSizingDialog: WM_INITDIALOG also runs CreateResizer: once, a CResizeObject for the dialog
// with repaint off and minimum sizes of 60 percent (truncated) of the window's size at that
// moment, then AddResizeControls(manager), which a resizable dialog overrides to register its
// controls. WM_SIZE: the default handling, then the manager's OnParentSize. WM_DESTROY and
// the destructor delete the manager.
#pragma once

#include "afx/dialog.h"

class CResizeObject;

class CDialogView : public CDialog {
    DECLARE_DYNAMIC(CDialogView)

public:
    CDialogView(UINT templateId, CWnd* parent);
    ~CDialogView() override = default;

    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    UINT GetIconId() const { return m_iconId; }
    virtual void SetIconId(UINT iconId) { m_iconId = iconId; }
    virtual BOOL LoadDialogIcon();

protected:
    UINT m_iconId = 0;
};

// The shared parts of the views' window handling (also used by the property page views).
namespace viewwindow {
// WM_CTLCOLOR*: grey text for a disabled control or a read-only edit (not for buttons).
void GreyDisabledText(UINT message, WPARAM dc, LPARAM control);
bool IsControlColorMessage(UINT message);
// 60 percent of the window's current size as the manager's minimum, repaint off.
void TakeMinimumSize(CResizeObject& manager, CWnd& window);
}  // namespace viewwindow

class CSizingDialog : public CDialogView {
    DECLARE_DYNAMIC(CSizingDialog)

public:
    CSizingDialog(UINT templateId, CWnd* parent);
    ~CSizingDialog() override;

    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    virtual BOOL CreateResizer();
    virtual BOOL AddResizeControls(CResizeObject* manager);
    CResizeObject* GetResizer() const { return m_resizer; }

protected:
    CResizeObject* m_resizer = nullptr;  // owned
};
