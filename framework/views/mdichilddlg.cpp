#include "framework/views/mdichilddlg.h"

#include <cwchar>
#include <string_view>

#include "afx/cmdids.h"
#include "afx/menu.h"
#include "afx/winapp.h"
#include "base/binres.h"
#include "framework/core/regmessages.h"
#include "framework/core/superapp.h"
#include "framework/core/utilities.h"
#include "framework/views/dialogview.h"
#include "win/accel.h"
#include "win/cursor.h"
#include "win/edit.h"
#include "win/image.h"

IMPLEMENT_DYNAMIC(CMDIChildDlg, CMDIChildWnd)
IMPLEMENT_DYNAMIC(CMDIView, CMDIChildDlg)

const RECT CMDIChildDlg::rectDefault = {CW_USEDEFAULT, CW_USEDEFAULT, 0, 0};

namespace {

struct OrdinalClass {
    const wchar_t* written;  // as the template reader names it
    const wchar_t* name;     // as the child is made
};
constexpr OrdinalClass kOrdinalClasses[] = {{L"Button", L"BUTTON"},   {L"Edit", L"EDIT"},
                                            {L"Static", L"STATIC"},   {L"ListBox", L"LISTBOX"},
                                            {L"ScrollBar", L"SCROLLBAR"}, {L"ComboBox", L"COMBOBOX"}};

std::wstring ControlClassName(const std::wstring& read) {
    for (const auto& c : kOrdinalClasses)
        if (::wcscasecmp(read.c_str(), c.written) == 0) return c.name;
    return read;
}

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Whether the application of the module offers help (it names a help file).
bool AppOffersHelp() {
    CWinApp* app = AfxGetApp();
    return app && app->m_pszHelpFilePath && *app->m_pszHelpFilePath;
}

bool IsWindowClass(HWND window, const wchar_t* name) {
    wchar_t cls[100] = L"";
    return window && ::GetClassNameW(window, cls, 100) && ::wcscasecmp(cls, name) == 0;
}

}  // namespace

CMDIChildDlg::CMDIChildDlg(UINT templateId) : m_templateId(templateId), m_helpId(templateId) {}

CMDIChildDlg::CMDIChildDlg(LPCTSTR templateName) {
    if (IS_INTRESOURCE(templateName)) {
        m_templateId = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(templateName));
        m_helpId = m_templateId;
    } else if (templateName) {
        m_templateName = templateName;
    }
}

CMDIChildDlg::~CMDIChildDlg() {
    if (m_hWnd) {
        // The window goes with its object; nothing may delete the object again.
        m_autoDelete = FALSE;
        DestroyWindow();
    }
    m_menu.DestroyMenu();
    m_font.DeleteObject();
}

CMDIFrameWnd* CMDIChildDlg::FrameOf(CMDIFrameWnd* parentFrame) const {
    if (parentFrame) return parentFrame;
    return dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
}

BOOL CMDIChildDlg::CreateForTemplate(UINT templateId, LPCTSTR caption, UINT iconId, UINT menuId, DWORD style,
                                     const RECT& rect, CMDIFrameWnd* parentFrame) {
    m_templateId = templateId;
    m_templateName.Empty();
    return Create(0, caption, iconId, menuId, style, rect, parentFrame);
}

BOOL CMDIChildDlg::LoadTemplate(CString* caption, CMenu* menu, CFont* font, RECT* rect, DWORD* style,
                                CString* className) {
    m_templateError.clear();
    HINSTANCE instance = AfxGetInstanceHandle();
    std::string_view view;
    if (!FindTemplateBytes(view)) {
        m_templateError = "no dialog template " + std::to_string(m_templateId);
        return FALSE;
    }
    orv::views::ChildTemplate read;
    std::string error;
    if (!orv::views::ReadChildTemplate(view, read, error)) {
        m_templateError = "dialog template " + std::to_string(m_templateId) + " is damaged: " + error;
        return FALSE;
    }
    const orv::afx::DialogTemplate& t = read.dialog;
    const orv::views::ChildTemplateFont described = orv::views::TemplateFont(t);
    int baseX = 0, baseY = 0;
    if (!orv::views::MeasureBaseUnits(described, baseX, baseY)) {
        m_templateError = "the font of dialog template " + std::to_string(m_templateId) + " cannot be made";
        return FALSE;
    }
    if (style) *style = t.style;
    const orv::afx::DialogTemplateParts& parts = read.parts;
    if (menu && !parts.menu.isOrdinal && !parts.menu.text.empty()) {
        menu->Attach(::LoadMenuW(instance, parts.menu.text.c_str()));
    } else if (menu && parts.menu.isOrdinal && parts.menu.ordinal > 0) {
        if (CSuperApp* app = GetSuperApp()) app->LoadMenuResource(menu, parts.menu.ordinal);
    }
    if (className) *className = parts.windowClass.text.c_str();
    if (caption) *caption = t.caption.c_str();
    // The window's own font, and the caller's copy.
    m_font.DeleteObject();
    m_font.Attach(orv::views::CreateTemplateFont(described));
    if (font && font != &m_font) {
        font->DeleteObject();
        font->Attach(orv::views::CreateTemplateFont(described));
    }
    m_extended = read.extended;
    m_baseUnitX = static_cast<WORD>(baseX);
    m_baseUnitY = static_cast<WORD>(baseY);
    m_itemCount = static_cast<int>(t.controls.size());
    if (rect) {
        *rect = RECT{0, 0, ::MulDiv(t.place.cx, baseX, 4), ::MulDiv(t.place.cy, baseY, 8)};
        ::AdjustWindowRect(rect, t.style, FALSE);
    }
    m_template = std::move(read);
    return TRUE;
}

BOOL CMDIChildDlg::FindTemplateBytes(std::string_view& bytes) {
    HINSTANCE instance = AfxGetInstanceHandle();
    LPCWSTR name = m_templateName.IsEmpty() ? MAKEINTRESOURCEW(m_templateId) : static_cast<LPCWSTR>(m_templateName);
    HRSRC found = (m_templateName.IsEmpty() && !m_templateId) ? nullptr : ::FindResourceW(instance, name, RT_DIALOG);
    HGLOBAL loaded = found ? ::LoadResource(instance, found) : nullptr;
    const void* locked = loaded ? ::LockResource(loaded) : nullptr;
    if (!locked) return FALSE;
    bytes = std::string_view(static_cast<const char*>(locked), ::SizeofResource(instance, found));
    return TRUE;
}

LPCTSTR CMDIChildDlg::RegisterDialogClass(HICON icon) {
    // One buffer for all windows: the name is used at once.
    static wchar_t s_className[64];
    if (icon)
        std::swprintf(s_className, 64, L"MDIDlgChildWnd:%x:%llx", kClassStyle,
                      static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(icon)));
    else
        std::swprintf(s_className, 64, L"MDIDlgChildWnd:%x", kClassStyle);
    HINSTANCE instance = AfxGetInstanceHandle();
    WNDCLASSW existing{};
    if (::GetClassInfoW(instance, s_className, &existing)) return s_className;
    WNDCLASSW wc{};
    wc.style = kClassStyle;
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = instance;
    wc.hIcon = icon;
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    wc.lpszClassName = s_className;
    return ::RegisterClassW(&wc) ? s_className : nullptr;
}

BOOL CMDIChildDlg::Create(UINT templateId, LPCTSTR caption, UINT iconId, UINT menuId, DWORD style, const RECT& rect,
                          CMDIFrameWnd* parentFrame) {
    m_template = orv::views::ChildTemplate{};
    m_itemCount = 0;
    m_savedFocus = nullptr;
    if (templateId) {
        m_templateId = templateId;
        m_templateName.Empty();
    }
    if (!m_templateId && m_templateName.IsEmpty()) {
        m_templateError = "no dialog template";
        PostNcDestroy();
        return FALSE;
    }
    if (!iconId) iconId = m_templateId;
    if (!m_helpId && m_templateName.IsEmpty()) m_helpId = m_templateId;

    const bool templateSize = SameRect(rect, rectDefault);
    CString title;
    RECT size{};
    DWORD templateStyle = 0;
    m_menu.DestroyMenu();
    if (!LoadTemplate(&title, &m_menu, nullptr, templateSize ? &size : nullptr, &templateStyle, nullptr)) {
        PostNcDestroy();
        return FALSE;
    }
    if (!m_menu.GetSafeHmenu() && menuId) {
        if (CSuperApp* app = GetSuperApp()) app->LoadMenuResource(&m_menu, menuId);
    }
    if (caption) title = caption;
    m_hMenuShared = m_menu.GetSafeHmenu();

    HINSTANCE instance = AfxGetInstanceHandle();
    HICON icon = iconId ? ::LoadIconW(instance, MAKEINTRESOURCEW(iconId)) : nullptr;
    if (!icon && menuId) icon = ::LoadIconW(instance, MAKEINTRESOURCEW(menuId));
    LPCTSTR className = RegisterDialogClass(icon);
    CMDIFrameWnd* frame = FrameOf(parentFrame);
    if (!className || !frame) {
        m_templateError = className ? "no multiple-document frame" : "the window class cannot be registered";
        PostNcDestroy();
        return FALSE;
    }
    const DWORD createStyle = style & ~static_cast<DWORD>(WS_VISIBLE | WS_MAXIMIZE | WS_MINIMIZE);
    if (templateSize) {
        // The template's size is the client area's: the frame is that of the style the window
        // is made with (the template's own style may have another frame).
        size = RECT{0, 0, ::MulDiv(m_template.dialog.place.cx, m_baseUnitX, 4),
                    ::MulDiv(m_template.dialog.place.cy, m_baseUnitY, 8)};
        ::AdjustWindowRect(&size, createStyle | WS_CHILD, FALSE);
    }
    const RECT place = templateSize ? RECT{0, 0, size.right - size.left, size.bottom - size.top} : rect;
    // A failed creation has run the post-destroy clean-up already (the window layer's
    // WM_NCDESTROY, or CreateEx's refusal).
    HWND made = nullptr;
    {
        const BOOL autoDelete = m_autoDelete;
        m_autoDelete = FALSE;  // read the handle before anything may delete the object
        const BOOL created = CMDIChildWnd::Create(className, title, createStyle, place, frame);
        made = created ? m_hWnd : nullptr;
        m_autoDelete = autoDelete;
        if (!created) {
            if (m_templateError.empty()) m_templateError = "the window or its controls cannot be made";
            PostNcDestroy();
            return FALSE;
        }
    }
    if (style & WS_VISIBLE) {
        ::SetWindowPos(made, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        ::ShowWindow(made, (style & WS_MINIMIZE) ? SW_SHOWMINIMIZED : (style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED
                                                                                              : SW_SHOWNORMAL);
        if (style & WS_MAXIMIZE) MDIMaximize();
        MDIActivate();
        ::SendMessageW(frame->m_hWnd, WM_MDIREFRESHMENU, 0, 0);
    }
    return ::IsWindow(made);
}

BOOL CMDIChildDlg::CreateControls() {
    const auto& controls = m_template.dialog.controls;
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const orv::afx::DialogControl& c = controls[i];
        const orv::afx::DialogControlParts& parts = m_template.parts.controls[i];
        const std::wstring cls = ControlClassName(c.className);
        std::wstring text = c.text;
        if (parts.textIsOrdinal && cls != L"STATIC") text.clear();
        // Every control is a child of this window, whatever its template says: a control
        // without WS_CHILD would be a window of its own beside the frame.
        DWORD style = (c.style | WS_CHILD) & ~static_cast<DWORD>(WS_POPUP);
        DWORD exStyle = c.exStyle | WS_EX_NOPARENTNOTIFY;
        if (cls != L"BUTTON" && cls != L"STATIC" && cls != L"SCROLLBAR" && (style & WS_BORDER)) {
            style &= ~static_cast<DWORD>(WS_BORDER);
            exStyle |= WS_EX_CLIENTEDGE;
        }
        const RECT r = orv::views::DialogUnitsToPixels(c.place, m_baseUnitX, m_baseUnitY);
        LPVOID data = parts.creationData.empty() ? nullptr : const_cast<char*>(parts.creationData.data());
        HWND control = CreateControl(exStyle, cls.c_str(), text.c_str(), style, r.left, r.top, r.right - r.left,
                                     r.bottom - r.top, c.id, data);
        if (!control) {
            m_templateError = "control " + std::to_string(c.id) + " cannot be made";
            return FALSE;
        }
        ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(m_font.GetSafeHandle()), FALSE);
    }
    return TRUE;
}

HWND CMDIChildDlg::CreateControl(DWORD exStyle, LPCTSTR className, LPCTSTR text, DWORD style, int x, int y,
                                 int width, int height, int id, LPVOID creationData) {
    return ::CreateWindowExW(exStyle, className, text, style, x, y, width, height, m_hWnd,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), AfxGetInstanceHandle(),
                             creationData);
}

BOOL CMDIChildDlg::InitChild() {
    if (m_templateName.IsEmpty() && m_templateId &&
        !ExecuteDlgInit(MAKEINTRESOURCEW(m_templateId)))
        return FALSE;
    if (!UpdateData(FALSE)) return FALSE;
    if (HWND help = ::GetDlgItem(m_hWnd, kHelpCommand)) ::ShowWindow(help, AppOffersHelp() ? SW_SHOW : SW_HIDE);
    return TRUE;
}

void CMDIChildDlg::OnOK() {
    if (UpdateData(TRUE)) DestroyWindow();
}

void CMDIChildDlg::OnCancel() { DestroyWindow(); }

void CMDIChildDlg::PostNcDestroy() {
    if (m_autoDelete) delete this;
}

BOOL CMDIChildDlg::SaveFocus() {
    HWND focus = ::GetFocus();
    if (!focus || !m_hWnd || focus == m_hWnd || !::IsChild(m_hWnd, focus)) return FALSE;
    m_savedFocus = focus;
    return TRUE;
}

BOOL CMDIChildDlg::RestoreFocus() {
    HWND focus = ::GetFocus();
    if (focus && focus != m_hWnd && ::IsChild(m_hWnd, focus)) {
        m_savedFocus = focus;
        return TRUE;
    }
    CMDIFrameWnd* frame = GetMDIFrame();
    if (!frame || frame->MDIGetActive() != this || !m_savedFocus || !::IsWindow(m_savedFocus) || ::IsIconic(m_hWnd))
        return FALSE;
    HWND target = m_savedFocus;
    if (!::IsWindowEnabled(target)) target = ::GetNextDlgTabItem(m_hWnd, target, FALSE);
    if (!target) return FALSE;
    ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(target), TRUE);
    return TRUE;
}

BOOL CMDIChildDlg::IsPushButtonWindow(HWND window) const {
    if (!IsWindowClass(window, L"BUTTON")) return FALSE;
    const DWORD type = static_cast<DWORD>(::GetWindowLongW(window, GWL_STYLE)) & BS_TYPEMASK;
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

LRESULT CMDIChildDlg::OnNextDlgCtl(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(lParam)) {
        HWND control = reinterpret_cast<HWND>(wParam);
        if (!control || !::IsWindow(control)) return 0;
        ::SetFocus(control);
        if (::SendMessageW(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) ::SendMessageW(control, EM_SETSEL, 0, -1);
        HWND focus = ::GetFocus();
        if (focus && ::IsChild(m_hWnd, focus)) ::SendMessageW(m_hWnd, DM_SETDEFID, m_defaultButtonId, 0);
        return 0;
    }
    CWnd* from = CWnd::FromHandle(::GetFocus());
    if (from && from->m_hWnd && !::IsChild(m_hWnd, from->m_hWnd)) from = nullptr;
    CWnd* next = GetNextTabStopControl(this, from, wParam != 0);
    if (next) ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(next->m_hWnd), TRUE);
    return 0;
}

LRESULT CMDIChildDlg::OnGetDefId() {
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if ((::SendMessageW(child, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) && IsPushButtonWindow(child))
            return MAKELONG(::GetDlgCtrlID(child), DC_HASDEFID);
    }
    return m_defaultButtonId ? MAKELONG(m_defaultButtonId, DC_HASDEFID) : 0;
}

LRESULT CMDIChildDlg::OnSetDefId(WPARAM id) {
    HWND focus = ::GetFocus();
    const LRESULT current = ::SendMessageW(m_hWnd, DM_GETDEFID, 0, 0);
    if (HIWORD(current) == DC_HASDEFID) {
        HWND old = ::GetDlgItem(m_hWnd, LOWORD(current));
        if (old && old != focus && IsPushButtonWindow(old)) ::SendMessageW(old, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    }
    HWND button = id ? ::GetDlgItem(m_hWnd, static_cast<int>(id)) : nullptr;
    if (!id)
        m_defaultButtonId = 0;
    else if (button && IsPushButtonWindow(button))
        m_defaultButtonId = static_cast<int>(id);
    if (focus && focus != button && ::IsChild(m_hWnd, focus) && IsPushButtonWindow(focus)) {
        ::SendMessageW(focus, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
        if (button && IsPushButtonWindow(button)) ::SendMessageW(button, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    } else if (button && IsPushButtonWindow(button)) {
        ::SendMessageW(button, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    }
    return TRUE;
}

BOOL CMDIChildDlg::OnEditCommand(UINT id) {
    HWND focus = ::GetFocus();
    if (!focus) return FALSE;
    const UINT message = id == ID_EDIT_COPY ? WM_COPY : id == ID_EDIT_CUT ? WM_CUT : id == ID_EDIT_PASTE ? WM_PASTE
                                                                                                      : WM_UNDO;
    ::SendMessageW(focus, message, 0, 0);
    return TRUE;
}

BOOL CMDIChildDlg::UpdateEditCommand(CCmdUI* cmdUI) {
    HWND focus = ::GetFocus();
    BOOL enable = FALSE;
    const UINT id = cmdUI->m_nID;
    const UINT message = id == ID_EDIT_COPY ? WM_COPY : id == ID_EDIT_CUT ? WM_CUT : id == ID_EDIT_PASTE ? WM_PASTE
                                                                                                      : WM_UNDO;
    if (focus && IsWindowClass(focus, L"EDIT")) {
        DWORD start = 0, end = 0;
        ::SendMessageW(focus, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        const bool readOnly = (::GetWindowLongW(focus, GWL_STYLE) & ES_READONLY) != 0;
        if (message == WM_COPY) enable = start != end;
        else if (message == WM_CUT) enable = start != end && !readOnly;
        else if (message == WM_PASTE) enable = !readOnly;
        else enable = ::SendMessageW(focus, EM_CANUNDO, 0, 0) != 0;
    } else if (focus) {
        enable = ::SendMessageW(focus, WM_ISMSGENABLED, message, 0) != 0;
    }
    cmdUI->Enable(enable);
    return TRUE;
}

BOOL CMDIChildDlg::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    const bool edit = nID == ID_EDIT_COPY || nID == ID_EDIT_CUT || nID == ID_EDIT_PASTE || nID == ID_EDIT_UNDO;
    if (edit && !pHandlerInfo) {
        if (nCode == CN_COMMAND) return OnEditCommand(nID);
        if (nCode == CN_UPDATE_COMMAND_UI && pExtra) return UpdateEditCommand(static_cast<CCmdUI*>(pExtra));
    }
    if (edit && pHandlerInfo) return TRUE;
    return CMDIChildWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CMDIChildDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    switch (LOWORD(wParam)) {
        case IDOK:
            OnOK();
            return TRUE;
        case IDCANCEL:
            OnCancel();
            return TRUE;
        case kHelpCommand:
            if (CMDIFrameWnd* frame = GetMDIFrame()) frame->OnHelp();
            return TRUE;
        default:
            return CMDIChildWnd::OnCommand(wParam, lParam);
    }
}

BOOL CMDIChildDlg::PreTranslateMessage(MSG* pMsg) {
    CMDIFrameWnd* frame = GetMDIFrame();
    if (frame && frame->m_bHelpMode) return FALSE;
    const bool key = pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST;
    if (key && frame && frame->m_hAccelTable &&
        ::TranslateAcceleratorW(frame->m_hWnd, frame->m_hAccelTable, pMsg))
        return TRUE;
    if ((pMsg->message == WM_KEYDOWN && frame) || pMsg->message == WM_SYSKEYDOWN) {
        if (frame && ::TranslateMDISysAccel(frame->m_hWndMDIClient, pMsg)) return TRUE;
    }
    return ::IsDialogMessageW(m_hWnd, pMsg);
}

LRESULT CMDIChildDlg::OnControlColor(UINT message, WPARAM wParam, LPARAM lParam) {
    SaveFocus();
    return CMDIChildWnd::WindowProc(message, wParam, lParam);
}

LRESULT CMDIChildDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE: {
            m_savedFocus = nullptr;
            if (CMDIChildWnd::WindowProc(message, wParam, lParam) == -1) return -1;
            ::SendMessageW(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(m_font.GetSafeHandle()), FALSE);
            if (!CreateControls()) return -1;
            const LRESULT def = ::SendMessageW(m_hWnd, DM_GETDEFID, 0, 0);
            m_defaultButtonId = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : 0;
            CWnd* first = GetNextTabStopControl(this, nullptr, FALSE);
            m_savedFocus = first ? first->m_hWnd : nullptr;
            ::SendMessageW(m_hWnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(m_savedFocus), 0);
            return 0;
        }
        case WM_INITDIALOG:
            if (!InitChild()) {
                SaveFocus();
                return FALSE;
            }
            return TRUE;
        case WM_MDIACTIVATE: {
            const bool activated = reinterpret_cast<HWND>(lParam) == m_hWnd;
            if (!activated) SaveFocus();
            const LRESULT result = CMDIChildWnd::WindowProc(message, wParam, lParam);
            if (activated) ::SetFocus(m_hWnd);
            return result;
        }
        case WM_SETFOCUS: {
            const LRESULT result = CMDIChildWnd::WindowProc(message, wParam, lParam);
            RestoreFocus();
            return result;
        }
        case WM_NCACTIVATE:
            if (!wParam) SaveFocus();
            break;
        case WM_NEXTDLGCTL:
            return OnNextDlgCtl(wParam, lParam);
        case DM_GETDEFID:
            return OnGetDefId();
        case DM_SETDEFID:
            return OnSetDefId(wParam);
        case WM_CLOSE:
            OnCancel();
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(m_font.GetSafeHandle());
        case WM_SETTINGCHANGE: {
            const LRESULT result = CMDIChildWnd::WindowProc(message, wParam, lParam);
            SendMessageToDescendants(WM_WININICHANGE, 0, lParam, TRUE, FALSE);
            return result;
        }
        case WM_COMMANDHELP: {
            // lParam: the context asked for; 0 asks for the window's own.
            if (lParam == 0 && !m_helpId) return FALSE;
            const DWORD_PTR context = lParam ? static_cast<DWORD_PTR>(lParam) : kHelpContextBase + m_helpId;
            if (CWinApp* app = AfxGetApp()) app->WinHelp(context, HELP_CONTEXT);
            return TRUE;
        }
        case WM_HELPHITTEST:
            return m_helpId ? kHelpContextBase + m_helpId : 0;
        default:
            if (viewwindow::IsControlColorMessage(message)) return OnControlColor(message, wParam, lParam);
            break;
    }
    return CMDIChildWnd::WindowProc(message, wParam, lParam);
}

LRESULT CMDIView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (viewwindow::IsControlColorMessage(message)) {
        const LRESULT brush = CMDIChildDlg::WindowProc(message, wParam, lParam);
        viewwindow::GreyDisabledText(message, wParam, lParam);
        return brush;
    }
    return CMDIChildDlg::WindowProc(message, wParam, lParam);
}
