// CMDIChildDlg: a multiple-document child window whose contents come from a dialog template;
// CMDIView: the same with grey text for disabled controls and read-only edits.
//
// - The template (a numeric id below 0x10000, or a name) is read from the module's RT_DIALOG
//   resource, plain or extended form (childtemplate.h), by LoadTemplate: style, place,
//   menu, window class, caption and font. The window's font is made from the template's
//   (an empty face: "System" 10); its base units are the width of the 52 letters divided by
//   49 and the font's height. With a rectangle asked for, it is (0, 0, cx * base x / 4,
//   cy * base y / 8) grown by the frame of the style (AdjustWindowRect, no menu). A missing
//   or damaged template makes LoadTemplate answer FALSE with the reason kept
//   (GetTemplateError), and nothing is created.
// - Create(template, caption, icon, menu, style, rect, frame): the window class is
//   "MDIDlgChildWnd:%x" (the class style 0xB) or "MDIDlgChildWnd:%x:%x" (and the icon
//   handle), registered once per module; the menu is the template's, else `menuId`'s (it
//   becomes the child's menu in the frame); the icon is `iconId`'s (default: the template
//   id), else `menuId`'s. A `caption` replaces the template's. With rectDefault the window
//   takes the template's size at the top left of the frame; otherwise `rect`. The style's
//   WS_VISIBLE shows the window (minimised, maximised or normal) and activates it. FALSE on
//   any failure, after the post-destroy clean-up (PostNcDestroy).
// - WM_CREATE makes the controls of the template (CreateControls): ordinal classes 0x80..0x85
//   as "BUTTON", "EDIT", "STATIC", "LISTBOX", "SCROLLBAR", "COMBOBOX"; an ordinal text is
//   "#<n>" for a static and no text otherwise; creation data passed on; WS_EX_NOPARENTNOTIFY
//   added; every control made a child (WS_CHILD, never WS_POPUP); WS_BORDER of other classes than buttons, statics and scroll bars turned into
//   WS_EX_CLIENTEDGE; positions x, cx * base x / 4 and y, cy * base y / 8 (MulDiv); each gets
//   the dialog font. Then the default button is read (DM_GETDEFID) and the first enabled,
//   visible tab stop is the saved focus, handed with WM_INITDIALOG (InitChild: the
//   template's init data, UpdateData(FALSE), the help button 57670 shown only with help).
// - Keys (PreTranslateMessage): the frame's accelerators, the frame's multiple-document keys,
//   then the dialog keyboard (Tab, arrows, Enter to the default button, Escape to IDCANCEL).
//   WM_NEXTDLGCTL moves the focus (a handle: that control, with its text selected when it
//   takes a selection; a direction: the next or previous tab stop). DM_GETDEFID answers the
//   default push button shown (else the stored id) with DC_HASDEFID; DM_SETDEFID makes a
//   push button the default and draws the others as normal push buttons.
//   IDOK: OnOK (UpdateData(TRUE), then the window goes); IDCANCEL and WM_CLOSE: OnCancel.
// - Focus memory: the focus control is saved when the child loses activation or its caption
//   turns inactive, and given back when it is activated again (RestoreFocus).
// - Edit commands ID_EDIT_COPY, CUT, PASTE, UNDO go to the focus window as WM_COPY... and
//   are enabled by the focus edit's selection, read-only style and undo state, or by the
//   focus window's answer to "WM_ISMSGENABLED".
// - WM_GETFONT: the dialog font. WM_SETTINGCHANGE: WM_WININICHANGE to every descendant.
//   WM_COMMANDHELP / WM_HELPHITTEST: the help context 0x20000 + the help id.
// - The object deletes itself when its window is gone (PostNcDestroy) unless
//   SetAutoDelete(FALSE) was called.
#pragma once

#include <string>
#include <string_view>

#include "afx/dc.h"
#include "afx/frame.h"
#include "afx/menu.h"
#include "base/cstring.h"
#include "framework/views/childtemplate.h"

class CMDIChildDlg : public CMDIChildWnd {
    DECLARE_DYNAMIC(CMDIChildDlg)

public:
    explicit CMDIChildDlg(UINT templateId = 0);
    explicit CMDIChildDlg(LPCTSTR templateName);
    ~CMDIChildDlg() override;

    // The frame's default rectangle: the window takes its template's size.
    static const RECT rectDefault;
    static constexpr UINT kClassStyle = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    static constexpr UINT kHelpCommand = 57670;
    static constexpr DWORD kHelpContextBase = 0x20000;

    virtual BOOL CreateForTemplate(UINT templateId, LPCTSTR caption = nullptr, UINT iconId = 0, UINT menuId = 0,
                                   DWORD style = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                                   const RECT& rect = rectDefault, CMDIFrameWnd* parentFrame = nullptr);
    virtual BOOL Create(UINT templateId, LPCTSTR caption = nullptr, UINT iconId = 0, UINT menuId = 0,
                        DWORD style = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, const RECT& rect = rectDefault,
                        CMDIFrameWnd* parentFrame = nullptr);
    virtual BOOL SaveFocus();
    virtual BOOL RestoreFocus();
    virtual LPCTSTR RegisterDialogClass(HICON icon);
    virtual BOOL LoadTemplate(CString* caption, CMenu* menu, CFont* font, RECT* rect, DWORD* style,
                              CString* className);
    virtual BOOL CreateControls();
    virtual HWND CreateControl(DWORD exStyle, LPCTSTR className, LPCTSTR text, DWORD style, int x, int y, int width,
                               int height, int id, LPVOID creationData);
    virtual void OnOK();
    virtual void OnCancel();
    virtual BOOL InitChild();

    BOOL PreTranslateMessage(MSG* pMsg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    void PostNcDestroy() override;

    void SetAutoDelete(BOOL autoDelete) { m_autoDelete = autoDelete; }
    void SetHelpId(DWORD helpId) { m_helpId = helpId; }
    DWORD GetHelpId() const { return m_helpId; }
    int GetBaseUnitX() const { return m_baseUnitX; }
    int GetBaseUnitY() const { return m_baseUnitY; }
    BOOL IsExtendedTemplate() const { return m_extended; }
    int GetItemCount() const { return m_itemCount; }
    int GetDefaultButtonId() const { return m_defaultButtonId; }
    HWND GetSavedFocus() const { return m_savedFocus; }
    // Why the last LoadTemplate failed (empty after a success).
    const std::string& GetTemplateError() const { return m_templateError; }

protected:
    // The template's bytes: the module's RT_DIALOG resource of the template, locked for the
    // life of the process; FALSE when there is none.
    virtual BOOL FindTemplateBytes(std::string_view& bytes);
    // The frame this child lives in (the main window when none was given).
    CMDIFrameWnd* FrameOf(CMDIFrameWnd* parentFrame) const;
    LRESULT OnNextDlgCtl(WPARAM wParam, LPARAM lParam);
    LRESULT OnGetDefId();
    LRESULT OnSetDefId(WPARAM id);
    LRESULT OnControlColor(UINT message, WPARAM wParam, LPARAM lParam);
    BOOL OnEditCommand(UINT id);
    BOOL UpdateEditCommand(CCmdUI* cmdUI);
    BOOL IsPushButtonWindow(HWND window) const;

    CString m_templateName;  // a name, or empty for a numeric template
    UINT m_templateId = 0;
    CFont m_font;
    CMenu m_menu;
    int m_itemCount = 0;
    orv::views::ChildTemplate m_template;  // the controls of the template read last
    BOOL m_extended = FALSE;
    WORD m_baseUnitX = 0;
    WORD m_baseUnitY = 0;
    DWORD m_helpId = 0;
    HWND m_savedFocus = nullptr;
    int m_defaultButtonId = 0;
    BOOL m_autoDelete = TRUE;
    std::string m_templateError;
};

class CMDIView : public CMDIChildDlg {
    DECLARE_DYNAMIC(CMDIView)

public:
    explicit CMDIView(UINT templateId = 0) : CMDIChildDlg(templateId) {}
    ~CMDIView() override = default;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};
