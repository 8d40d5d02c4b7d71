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
// the destructor delete the manager (CSizingSupport, shared with the sizing page and sheet).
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
// Moves a window to `place` (in its parent's client coordinates); when its size changed it is
// told its new client size (WM_SIZE), which the window layer leaves to whoever changes a size,
// so that a sizing page or dialog inside lays its own children out. FALSE when the move fails.
BOOL MoveAndTellSize(HWND window, const RECT& place, BOOL repaint);
}  // namespace viewwindow

// The resize manager a sizing window owns (CSizingDialog, CSizingPage, CPropertySheetSizeble):
// - Make(window, minimumPercent): on the first call a CResizeObject for the window with
//   repaint off and, with a percentage above 0, that share (truncated) of the window's size
//   at that moment as its minimum width and height; later calls answer the same manager.
// - Handle(message, lParam, base): runs the window's own handling (`base`) of a message:
//   WM_DESTROY deletes the manager first; after WM_SIZE the manager lays the children out
//   for the new client size.
// The manager goes with this object at the latest.
class CSizingSupport {
public:
    CSizingSupport() = default;
    ~CSizingSupport();
    CSizingSupport(const CSizingSupport&) = delete;
    CSizingSupport& operator=(const CSizingSupport&) = delete;

    CResizeObject* Make(CWnd* window, int minimumPercent);
    CResizeObject* Get() const { return m_manager; }

    template <class Base>
    LRESULT Handle(UINT message, LPARAM lParam, Base&& base) {
        if (message == WM_DESTROY) Drop();
        const LRESULT result = base();
        if (message == WM_SIZE) Size(LOWORD(lParam), HIWORD(lParam));
        return result;
    }

    static constexpr int kMinimumPercent = 60;

private:
    void Drop();
    void Size(int width, int height);

    CResizeObject* m_manager = nullptr;  // owned
};

class CSizingDialog : public CDialogView {
    DECLARE_DYNAMIC(CSizingDialog)

public:
    CSizingDialog(UINT templateId, CWnd* parent);
    ~CSizingDialog() override;

    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    virtual BOOL CreateResizer();
    virtual BOOL AddResizeControls(CResizeObject* manager);
    CResizeObject* GetResizer() const { return m_sizing.Get(); }

protected:
    CSizingSupport m_sizing;
};
