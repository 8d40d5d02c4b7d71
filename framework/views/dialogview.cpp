#include "framework/views/dialogview.h"

#include <memory>

#include "framework/core/objectfactory.h"
#include "framework/core/superapp.h"
#include "framework/data/traceoptiondlg.h"
#include "framework/views/resizeobject.h"
#include "win/edit.h"
#include "win/gdi.h"
#include "win/image.h"
#include "win/keystate.h"
#include "win/message.h"
#include "win/window.h"

IMPLEMENT_DYNAMIC(CDialogView, CDialog)
IMPLEMENT_DYNAMIC(CSizingDialog, CDialogView)

namespace viewwindow {

bool IsControlColorMessage(UINT message) { return message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC; }

void GreyDisabledText(UINT message, WPARAM dc, LPARAM control) {
    if (message == WM_CTLCOLORBTN) return;
    HWND window = reinterpret_cast<HWND>(control);
    if (!window || !::IsWindow(window)) return;
    wchar_t cls[16] = L"";
    ::GetClassNameW(window, cls, 16);
    const bool readOnlyEdit = ::wcscasecmp(cls, L"Edit") == 0 && (::GetWindowLongW(window, GWL_STYLE) & ES_READONLY);
    if (!::IsWindowEnabled(window) || readOnlyEdit)
        ::SetTextColor(reinterpret_cast<HDC>(dc), ::GetSysColor(COLOR_GRAYTEXT));
}

BOOL MoveAndTellSize(HWND window, const RECT& place, BOOL repaint) {
    RECT before{};
    ::GetWindowRect(window, &before);
    const LONG width = place.right - place.left, height = place.bottom - place.top;
    if (!::MoveWindow(window, place.left, place.top, width, height, repaint)) return FALSE;
    if (before.right - before.left != width || before.bottom - before.top != height) {
        RECT client{};
        ::GetClientRect(window, &client);
        ::SendMessageW(window, WM_SIZE, 0 /* restored */, MAKELPARAM(client.right, client.bottom));
    }
    return TRUE;
}

}  // namespace viewwindow

CSizingSupport::~CSizingSupport() { Drop(); }

CResizeObject* CSizingSupport::Make(CWnd* window, int minimumPercent) {
    if (m_manager || !window) return m_manager;
    m_manager = new CResizeObject(window);
    m_manager->m_repaint = FALSE;
    if (minimumPercent > 0) {
        RECT rect{};
        ::GetWindowRect(window->GetSafeHwnd(), &rect);
        m_manager->m_minHeight = (rect.bottom - rect.top) * minimumPercent / 100;
        m_manager->m_minWidth = (rect.right - rect.left) * minimumPercent / 100;
    }
    return m_manager;
}

void CSizingSupport::Drop() {
    delete m_manager;
    m_manager = nullptr;
}

void CSizingSupport::Size(int width, int height) {
    if (m_manager) m_manager->OnParentSize(width, height);
}

CDialogView::CDialogView(UINT templateId, CWnd* parent) : CDialog(templateId, parent) {}

BOOL CDialogView::OnInitDialog() {
    CDialog::OnInitDialog();
    LoadDialogIcon();
    return TRUE;
}

BOOL CDialogView::LoadDialogIcon() {
    if (!m_iconId || !GetSafeHwnd()) return FALSE;
    HICON icon = ::LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(m_iconId));
    if (!icon) return FALSE;
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    return TRUE;
}

LRESULT CDialogView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT:
            if (m_iconId && ::IsIconic(m_hWnd)) {
                if (HICON icon = reinterpret_cast<HICON>(SendMessage(WM_QUERYDRAGICON))) {
                    PAINTSTRUCT ps;
                    HDC dc = ::BeginPaint(m_hWnd, &ps);
                    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
                    RECT client{};
                    ::GetClientRect(m_hWnd, &client);
                    const int x = (client.right - client.left - ::GetSystemMetrics(SM_CXICON) + 1) / 2;
                    const int y = (client.bottom - client.top - ::GetSystemMetrics(SM_CYICON) + 1) / 2;
                    ::DrawIcon(dc, x, y, icon);
                    ::EndPaint(m_hWnd, &ps);
                    return 0;
                }
            }
            break;
        case WM_SETTINGCHANGE: {
            const LRESULT result = CDialog::WindowProc(message, wParam, lParam);
            SendMessageToDescendants(WM_WININICHANGE, 0, lParam, TRUE, TRUE);
            return result;
        }
        case WM_LBUTTONDBLCLK:
            if ((::GetKeyState(VK_MENU) & 0x8000) && (::GetKeyState(VK_SHIFT) & 0x8000)) {
                CSuperApp* app = GetSuperApp();
                CObjectFactory* factory = app ? app->GetObjectFactory() : nullptr;
                if (factory) {
                    std::unique_ptr<CTraceOptionDlg> options(factory->CreateTraceOptionDialog(this));
                    if (options) options->DoModal();
                }
                return 0;
            }
            break;
        default:
            if (viewwindow::IsControlColorMessage(message)) {
                const LRESULT brush = CDialog::WindowProc(message, wParam, lParam);
                viewwindow::GreyDisabledText(message, wParam, lParam);
                return brush;
            }
            break;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

CSizingDialog::CSizingDialog(UINT templateId, CWnd* parent) : CDialogView(templateId, parent) {}

CSizingDialog::~CSizingDialog() = default;

BOOL CSizingDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    LoadDialogIcon();
    CreateResizer();
    return TRUE;
}

BOOL CSizingDialog::CreateResizer() {
    return AddResizeControls(m_sizing.Make(this, CSizingSupport::kMinimumPercent));
}

BOOL CSizingDialog::AddResizeControls(CResizeObject*) { return TRUE; }

LRESULT CSizingDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return m_sizing.Handle(message, lParam, [&] { return CDialogView::WindowProc(message, wParam, lParam); });
}
