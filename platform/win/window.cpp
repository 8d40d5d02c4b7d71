// The window table: classes, windows, the window tree and window state.
#include "win/window.h"

#include <unistd.h>

#include <algorithm>
#include <cwctype>
#include <cstring>
#include <cwchar>
#include <map>
#include <string>
#include <unordered_map>

#include "base/winerror.h"
#include "win/button.h"
#include "win/commctrl.h"
#include "win/geometry.h"
#include "win/keystate.h"
#include "win/monthcal.h"
#include "win/richedit.h"
#include "win/tooltip.h"
#include "win/winimpl.h"

using namespace orv::winimpl;

namespace {

struct WndClass {
    std::wstring name;
    ATOM atom = 0;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int clsExtra = 0;
    int wndExtra = 0;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HICON iconSmall = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    LPCWSTR menuName = nullptr;
    bool system = false;
};

struct Window {
    HWND h = nullptr;
    std::shared_ptr<WndClass> cls;
    WNDPROC proc = nullptr;
    std::wstring text;
    HFONT font = nullptr;  // WM_SETFONT / WM_GETFONT
    DWORD style = 0;
    DWORD exStyle = 0;
    LONG_PTR id = 0;
    LONG_PTR userData = 0;
    HINSTANCE instance = nullptr;
    HWND container = nullptr;  // parent window, HWND_MESSAGE, or null (desktop)
    HWND owner = nullptr;
    std::vector<HWND> children;
    DWORD threadId = 0;
    std::vector<unsigned char> extra;
    RECT rect{0, 0, 0, 0};  // screen coordinates; a child's in its parent's client coordinates
    RECT frame{0, 0, 0, 0};  // the non-client area's thickness on each side (WM_NCCALCSIZE)
    bool destroying = false;
    // Control and dialog state of the built-in classes.
    int rangeLow = 0, rangeHigh = 100, position = 0;  // progress bars
    WORD defId = IDOK;
    HWND lastFocus = nullptr;  // dialogs: the control that had the focus last
    bool dlgEnded = false;
    INT_PTR dlgResult = 0;
};

std::mutex g_lock;
std::unordered_map<HWND, std::unique_ptr<Window>>& Windows() {
    static auto* w = new std::unordered_map<HWND, std::unique_ptr<Window>>();
    return *w;
}
std::vector<std::shared_ptr<WndClass>>& Classes() {
    static auto* c = new std::vector<std::shared_ptr<WndClass>>();
    return *c;
}
std::vector<HWND> g_topLevel;     // desktop children, top of the z-order first
std::vector<HWND> g_messageOnly;  // message-only windows
std::uintptr_t g_nextHandle = 0x20000;
HWND g_foreground = nullptr;
HWND const kDesktop = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x10010));

thread_local HWND t_focus = nullptr;
thread_local HWND t_active = nullptr;
thread_local orv::WindowCreateHook t_createHook = nullptr;
thread_local void* t_createHookContext = nullptr;

bool SameNoCase(const std::wstring& a, LPCWSTR b) {
    if (!b) return false;
    std::size_t n = std::wcslen(b);
    if (n != a.size()) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::towupper(static_cast<wint_t>(a[i])) != std::towupper(static_cast<wint_t>(b[i]))) return false;
    return true;
}

Window* Find(HWND h) {
    auto it = Windows().find(h);
    return it == Windows().end() ? nullptr : it->second.get();
}

Window* FindOrFail(HWND h) {
    Window* w = Find(h);
    if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return w;
}

bool IsChildOf(const Window& w) { return w.container && w.container != HWND_MESSAGE; }

// The screen position of the window's client origin (call with g_lock held).
POINT ClientOriginLocked(const Window& w) {
    POINT p{w.rect.left + w.frame.left, w.rect.top + w.frame.top};
    if (IsChildOf(w))
        if (const Window* parent = Find(w.container)) {
            POINT up = ClientOriginLocked(*parent);
            p.x += up.x;
            p.y += up.y;
        }
    return p;
}

// The style bits that shape the non-client area.
constexpr DWORD kFrameStyles = WS_CAPTION | WS_BORDER | WS_DLGFRAME | WS_THICKFRAME | WS_VSCROLL | WS_HSCROLL;
constexpr DWORD kFrameExStyles = WS_EX_DLGMODALFRAME | WS_EX_CLIENTEDGE | WS_EX_STATICEDGE | WS_EX_WINDOWEDGE;

std::vector<HWND>* SiblingList(const Window& w) {
    if (w.container == HWND_MESSAGE) return &g_messageOnly;
    if (!w.container) return &g_topLevel;
    Window* p = Find(w.container);
    return p ? &p->children : nullptr;
}

void Unlink(Window& w) {
    if (auto* list = SiblingList(w)) std::erase(*list, w.h);
}

void Link(Window& w, HWND container, bool atTop) {
    w.container = container;
    if (auto* list = SiblingList(w)) {
        if (atTop) {
            list->insert(list->begin(), w.h);
        } else {
            list->push_back(w.h);
        }
    }
}

bool ClassMatches(const Window& w, LPCWSTR className) {
    if (!className) return true;
    if (IS_INTRESOURCE(className)) return w.cls->atom == static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(className));
    return SameNoCase(w.cls->name, className);
}

bool TitleMatches(const Window& w, LPCWSTR title) { return !title || SameNoCase(w.text, title); }

std::shared_ptr<WndClass> FindClassLocked(LPCWSTR className, HINSTANCE instance) {
    if (!className) return nullptr;
    auto matches = [&](const std::shared_ptr<WndClass>& c) {
        if (IS_INTRESOURCE(className)) return c->atom == static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(className));
        return SameNoCase(c->name, className);
    };
    for (auto& c : Classes())
        if (!c->system && c->instance == instance && matches(c)) return c;
    for (auto& c : Classes())
        if (!c->system && matches(c)) return c;
    for (auto& c : Classes())
        if (c->system && matches(c)) return c;
    return nullptr;
}

void CollectDescendants(const Window& w, std::vector<HWND>& out) {
    for (HWND c : w.children) {
        out.push_back(c);
        if (Window* cw = Find(c)) CollectDescendants(*cw, out);
    }
}

LONG_PTR ReadExtra(const Window& w, int index) {
    LONG_PTR v = 0;
    std::memcpy(&v, w.extra.data() + index, sizeof(v));
    return v;
}

void WriteExtra(Window& w, int index, LONG_PTR v) { std::memcpy(w.extra.data() + index, &v, sizeof(v)); }

// Built-in control classes.

LRESULT ProgressProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case PBM_SETRANGE:
    case PBM_SETRANGE32:
    case PBM_SETPOS:
    case PBM_GETPOS:
    case PBM_GETRANGE: {
        std::lock_guard<std::mutex> lk(g_lock);
        Window* w = Find(hWnd);
        if (!w) return 0;
        auto clamp = [w] { w->position = std::clamp(w->position, std::min(w->rangeLow, w->rangeHigh),
                                                    std::max(w->rangeLow, w->rangeHigh)); };
        switch (msg) {
        case PBM_SETRANGE: {
            LRESULT old = MAKELONG(w->rangeLow, w->rangeHigh);
            w->rangeLow = LOWORD(lParam);
            w->rangeHigh = HIWORD(lParam);
            clamp();
            return old;
        }
        case PBM_SETRANGE32: {
            LRESULT old = MAKELONG(w->rangeLow, w->rangeHigh);
            w->rangeLow = static_cast<int>(wParam);
            w->rangeHigh = static_cast<int>(lParam);
            clamp();
            return old;
        }
        case PBM_SETPOS: {
            int old = w->position;
            w->position = static_cast<int>(wParam);
            clamp();
            return old;
        }
        case PBM_GETPOS:
            return w->position;
        default:
            if (auto* range = reinterpret_cast<PBRANGE*>(lParam)) *range = PBRANGE{w->rangeLow, w->rangeHigh};
            return wParam ? w->rangeLow : w->rangeHigh;
        }
    }
    default:
        return DefWindowProcW(hWnd, msg, wParam, lParam);
    }
}

void RegisterSystemClassesLocked() {
    if (!Classes().empty()) return;
    auto add = [](LPCWSTR name, WNDPROC proc, int extra) {
        auto c = std::make_shared<WndClass>();
        c->name = name;
        c->atom = AddAtom(name);
        c->proc = proc;
        c->wndExtra = extra;
        c->system = true;
        c->style = CS_GLOBALCLASS;
        Classes().push_back(c);
    };
    const int slot = static_cast<int>(sizeof(LONG_PTR));
    add(L"Button", orv::winimpl::ButtonProc, slot);
    add(L"Edit", orv::winimpl::EditProc, slot);
    add(L"Static", orv::winimpl::StaticProc, slot);
    add(PROGRESS_CLASSW, ProgressProc, 0);
    add(L"ComboBox", orv::winimpl::ComboBoxProc, slot);
    add(L"ListBox", orv::winimpl::ListBoxProc, slot);
    add(L"ComboLBox", orv::winimpl::ListBoxProc, slot);
    add(UPDOWN_CLASSW, orv::winimpl::UpDownProc, slot);
    add(TRACKBAR_CLASSW, orv::winimpl::TrackbarProc, slot);
    add(L"ScrollBar", orv::winimpl::ScrollBarProc, slot);
    // List view and header.
    add(WC_LISTVIEWW, orv::winimpl::ListViewProc, slot);
    add(WC_HEADERW, orv::winimpl::HeaderProc, slot);
    // Tree view and tab control.
    add(WC_TREEVIEWW, orv::winimpl::TreeViewProc, slot);
    add(WC_TABCONTROLW, orv::winimpl::TabControlProc, slot);
    add(L"#32770", DefDlgProcW, 4 * static_cast<int>(sizeof(LONG_PTR)));
    // Month calendar, rich edit and tool tips.
    add(MONTHCAL_CLASSW, orv::winimpl::MonthCalProc, slot);
    add(MSFTEDIT_CLASS, orv::winimpl::RichEditProc, 2 * slot);
    add(RICHEDIT_CLASSW, orv::winimpl::RichEditProc, 2 * slot);
    add(TOOLTIPS_CLASSW, orv::winimpl::ToolTipProc, slot);
}

ATOM RegisterClassCommon(const WNDCLASSEXW& wc) {
    if (!wc.lpszClassName || !wc.lpfnWndProc || wc.cbWndExtra < 0 || wc.cbClsExtra < 0 ||
        IS_INTRESOURCE(wc.lpszClassName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard<std::mutex> lk(g_lock);
    RegisterSystemClassesLocked();
    for (auto& c : Classes())
        if (!c->system && c->instance == wc.hInstance && SameNoCase(c->name, wc.lpszClassName)) {
            SetLastError(ERROR_CLASS_ALREADY_EXISTS);
            return 0;
        }
    auto c = std::make_shared<WndClass>();
    c->name = wc.lpszClassName;
    c->atom = AddAtom(wc.lpszClassName);
    if (!c->atom) return 0;
    c->style = wc.style;
    c->proc = wc.lpfnWndProc;
    c->clsExtra = wc.cbClsExtra;
    c->wndExtra = wc.cbWndExtra;
    c->instance = wc.hInstance;
    c->icon = wc.hIcon;
    c->iconSmall = wc.hIconSm;
    c->cursor = wc.hCursor;
    c->background = wc.hbrBackground;
    c->menuName = wc.lpszMenuName;
    Classes().push_back(c);
    return c->atom;
}

void FillClassInfo(const WndClass& c, WNDCLASSEXW* wc) {
    wc->style = c.style;
    wc->lpfnWndProc = c.proc;
    wc->cbClsExtra = c.clsExtra;
    wc->cbWndExtra = c.wndExtra;
    wc->hInstance = c.instance;
    wc->hIcon = c.icon;
    wc->hCursor = c.cursor;
    wc->hbrBackground = c.background;
    wc->lpszMenuName = c.menuName;
    wc->lpszClassName = c.name.c_str();
    wc->hIconSm = c.iconSmall;
}

void RemoveWindowLocked(Window& w) {
    Unlink(w);
    if (t_focus == w.h) t_focus = nullptr;
    if (t_active == w.h) t_active = nullptr;
    if (g_foreground == w.h) g_foreground = nullptr;
    Windows().erase(w.h);
}

void SendDestroyTree(HWND h) {
    SendMessageW(h, WM_DESTROY, 0, 0);
    std::vector<HWND> children;
    {
        std::lock_guard<std::mutex> lk(g_lock);
        if (Window* w = Find(h)) children = w->children;
    }
    for (HWND c : children) {
        {
            std::lock_guard<std::mutex> lk(g_lock);
            Window* cw = Find(c);
            if (!cw || cw->destroying) continue;
            cw->destroying = true;
        }
        SendDestroyTree(c);
    }
}

void FreeTree(HWND h) {
    std::vector<HWND> children;
    DWORD tid = 0;
    {
        std::lock_guard<std::mutex> lk(g_lock);
        Window* w = Find(h);
        if (!w) return;
        children = w->children;
        tid = w->threadId;
    }
    for (HWND c : children) FreeTree(c);
    KillWindowTimers(tid, h);
    SendMessageW(h, WM_NCDESTROY, 0, 0);
    orv::winimpl::DropWindowMenu(h);
    std::lock_guard<std::mutex> lk(g_lock);
    if (Window* w = Find(h)) {
        for (HWND c : std::vector<HWND>(w->children)) {
            // Children of another thread that were not freed above.
            if (Window* cw = Find(c)) RemoveWindowLocked(*cw);
        }
        RemoveWindowLocked(*w);
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Services for the queue code.

namespace orv::winimpl {

void NotifyParent(HWND hWnd, WORD code) {
    HWND parent = nullptr;
    LONG_PTR id = 0;
    {
        std::lock_guard<std::mutex> lk(g_lock);
        Window* w = Find(hWnd);
        if (!w || !(w->style & WS_CHILD) || !w->container || w->container == HWND_MESSAGE) return;
        parent = w->container;
        id = w->id;
    }
    SendMessageW(parent, WM_COMMAND, MAKELONG(static_cast<WORD>(id), code), reinterpret_cast<LPARAM>(hWnd));
}

std::wstring OwnText(HWND hWnd) {
    std::lock_guard<std::mutex> lk(g_lock);
    Window* w = Find(hWnd);
    return w ? w->text : std::wstring();
}

void SetOwnText(HWND hWnd, const std::wstring& text) {
    std::lock_guard<std::mutex> lk(g_lock);
    if (Window* w = Find(hWnd)) w->text = text;
}

int CompareNoCase(const std::wstring& a, const std::wstring& b) {
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        wint_t x = std::towlower(static_cast<wint_t>(a[i])), y = std::towlower(static_cast<wint_t>(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool StartsWithNoCase(const std::wstring& text, const std::wstring& prefix) {
    return text.size() >= prefix.size() && CompareNoCase(text.substr(0, prefix.size()), prefix) == 0;
}

DWORD WindowThreadId(HWND hWnd) {
    std::lock_guard<std::mutex> lk(g_lock);
    Window* w = Find(hWnd);
    return w ? w->threadId : 0;
}

WNDPROC WindowProcOf(HWND hWnd) {
    std::lock_guard<std::mutex> lk(g_lock);
    Window* w = Find(hWnd);
    return w ? w->proc : nullptr;
}

std::vector<HWND> WindowAndDescendants(HWND hWnd) {
    std::lock_guard<std::mutex> lk(g_lock);
    std::vector<HWND> out;
    Window* w = Find(hWnd);
    if (!w) return out;
    out.push_back(hWnd);
    CollectDescendants(*w, out);
    return out;
}

std::vector<HWND> TopLevelWindows() {
    std::lock_guard<std::mutex> lk(g_lock);
    return g_topLevel;
}

bool ClientOrigin(HWND hWnd, POINT* origin) {
    std::lock_guard<std::mutex> lk(g_lock);
    Window* w = FindOrFail(hWnd);
    if (!w) return false;
    *origin = ClientOriginLocked(*w);
    return true;
}

void RecalcFrame(HWND hWnd) {
    RECT outer{};
    RECT inner{};
    {
        std::lock_guard<std::mutex> lk(g_lock);
        Window* w = Find(hWnd);
        if (!w) return;
        outer = w->rect;
        if (w->threadId != orv::WinCurrentThreadId()) {
            // Another thread's window is not asked (its thread may be waiting for this one):
            // it gets the frame of its style.
            w->frame = FrameInsets(w->style, w->exStyle, false, true);
            return;
        }
    }
    inner = outer;
    SendMessageW(hWnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&inner));
    std::lock_guard<std::mutex> lk(g_lock);
    if (Window* w = Find(hWnd))
        w->frame = RECT{std::max<LONG>(0, inner.left - outer.left), std::max<LONG>(0, inner.top - outer.top),
                        std::max<LONG>(0, outer.right - inner.right), std::max<LONG>(0, outer.bottom - inner.bottom)};
}

void DropThreadWindows(DWORD threadId) {
    std::lock_guard<std::mutex> lk(g_lock);
    std::vector<HWND> doomed;
    for (auto& [h, w] : Windows())
        if (w->threadId == threadId) doomed.push_back(h);
    for (HWND h : doomed) {
        Window* w = Find(h);
        if (!w) continue;
        std::vector<HWND> all{h};
        CollectDescendants(*w, all);
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if (Window* d = Find(*it)) RemoveWindowLocked(*d);
    }
}

}  // namespace orv::winimpl

namespace orv {

void SetWindowCreateHook(WindowCreateHook hook, void* context) {
    t_createHook = hook;
    t_createHookContext = context;
}

BOOL GetDialogEndState(HWND hDlg, INT_PTR* result) {
    std::lock_guard<std::mutex> lk(g_lock);
    Window* w = Find(hDlg);
    if (!w || !w->dlgEnded) return FALSE;
    if (result) *result = w->dlgResult;
    return TRUE;
}

}  // namespace orv

// ---------------------------------------------------------------------------------------
// Classes.

ATOM RegisterClassExW(const WNDCLASSEXW* wc) {
    if (!wc || wc->cbSize != sizeof(WNDCLASSEXW)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return RegisterClassCommon(*wc);
}

ATOM RegisterClassW(const WNDCLASSW* wc) {
    if (!wc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    WNDCLASSEXW ex{sizeof(WNDCLASSEXW), wc->style,         wc->lpfnWndProc,  wc->cbClsExtra,
                   wc->cbWndExtra,      wc->hInstance,     wc->hIcon,        wc->hCursor,
                   wc->hbrBackground,   wc->lpszMenuName,  wc->lpszClassName, nullptr};
    return RegisterClassCommon(ex);
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance) {
    std::lock_guard<std::mutex> lk(g_lock);
    auto& classes = Classes();
    for (auto it = classes.begin(); it != classes.end(); ++it) {
        auto& c = *it;
        bool nameMatch = IS_INTRESOURCE(className)
                             ? c->atom == static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(className))
                             : SameNoCase(c->name, className);
        if (c->system || c->instance != instance || !nameMatch) continue;
        for (auto& [h, w] : Windows())
            if (w->cls == c) {
                SetLastError(ERROR_CLASS_HAS_WINDOWS);
                return FALSE;
            }
        classes.erase(it);
        return TRUE;
    }
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
}

BOOL GetClassInfoExW(HINSTANCE instance, LPCWSTR className, WNDCLASSEXW* wc) {
    if (!wc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> lk(g_lock);
    RegisterSystemClassesLocked();
    auto c = FindClassLocked(className, instance);
    if (!c || (!c->system && c->instance != instance && !(c->style & CS_GLOBALCLASS))) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    FillClassInfo(*c, wc);
    return TRUE;
}

BOOL GetClassInfoW(HINSTANCE instance, LPCWSTR className, WNDCLASSW* wc) {
    WNDCLASSEXW ex{};
    ex.cbSize = sizeof(ex);
    if (!wc || !GetClassInfoExW(instance, className, &ex)) return FALSE;
    *wc = WNDCLASSW{ex.style,   ex.lpfnWndProc,   ex.cbClsExtra,    ex.cbWndExtra,   ex.hInstance,
                    ex.hIcon,   ex.hCursor,       ex.hbrBackground, ex.lpszMenuName, ex.lpszClassName};
    return TRUE;
}

// ---------------------------------------------------------------------------------------
// Creation and destruction.

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    orv::EnsureMessageQueue();
    HWND h = nullptr;
    {
        std::lock_guard<std::mutex> lk(g_lock);
        RegisterSystemClassesLocked();
        auto cls = FindClassLocked(className, instance);
        if (!cls) {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        HWND container = nullptr;
        HWND owner = nullptr;
        if (parent == HWND_MESSAGE) {
            container = HWND_MESSAGE;
        } else if (parent && parent != kDesktop) {
            Window* p = Find(parent);
            if (!p) {
                SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                return nullptr;
            }
            if (style & WS_CHILD) {
                container = parent;
            } else {
                // The owner of a top-level window is the top-level ancestor of the given window.
                while (p->container && p->container != HWND_MESSAGE && (p->style & WS_CHILD)) {
                    Window* up = Find(p->container);
                    if (!up) break;
                    p = up;
                }
                owner = p->h;
            }
        } else if (style & WS_CHILD) {
            SetLastError(ERROR_TLW_WITH_WSCHILD);
            return nullptr;
        }
        auto w = std::make_unique<Window>();
        h = reinterpret_cast<HWND>(g_nextHandle);
        g_nextHandle += 2;
        w->h = h;
        w->cls = cls;
        w->proc = cls->proc;
        w->style = style & ~static_cast<DWORD>(WS_VISIBLE);
        // A dialog's modal frame is the extended style's.
        if (cls->system && cls->name == L"#32770" && (style & DS_MODALFRAME)) exStyle |= WS_EX_DLGMODALFRAME;
        w->exStyle = exStyle;
        w->frame = FrameInsets(style, exStyle, false, true);
        w->id = (style & WS_CHILD) ? reinterpret_cast<LONG_PTR>(menu) : 0;
        w->instance = instance;
        w->owner = owner;
        w->threadId = orv::WinCurrentThreadId();
        w->extra.assign(static_cast<std::size_t>(cls->wndExtra), 0);
        w->rect = RECT{x == CW_USEDEFAULT ? 0 : x, y == CW_USEDEFAULT ? 0 : y,
                       (x == CW_USEDEFAULT ? 0 : x) + (width == CW_USEDEFAULT ? 0 : width),
                       (y == CW_USEDEFAULT ? 0 : y) + (height == CW_USEDEFAULT ? 0 : height)};
        Window* raw = w.get();
        Windows().emplace(h, std::move(w));
        Link(*raw, container, container == nullptr);
    }
    if (menu && !(style & WS_CHILD)) orv::winimpl::AttachWindowMenu(h, menu);
    CREATESTRUCTW cs{param, instance, menu, parent == HWND_MESSAGE ? HWND_MESSAGE : parent,
                     height, width, y, x, static_cast<LONG>(style), windowName, className, exStyle};
    if (auto hook = t_createHook) {
        void* context = t_createHookContext;
        t_createHook = nullptr;
        t_createHookContext = nullptr;
        hook(h, &cs, context);
    }
    if (!SendMessageW(h, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        FreeTree(h);
        return nullptr;
    }
    RecalcFrame(h);
    if (SendMessageW(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(h);
        return nullptr;
    }
    if (!IsWindow(h)) return nullptr;
    if (style & WS_VISIBLE) ShowWindow(h, SW_SHOW);
    return h;
}

BOOL DestroyWindow(HWND hWnd) {
    std::vector<HWND> owned;
    {
        std::lock_guard<std::mutex> lk(g_lock);
        Window* w = FindOrFail(hWnd);
        if (!w) return FALSE;
        if (w->threadId != orv::WinCurrentThreadId()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        if (w->destroying) return FALSE;
        w->destroying = true;
        for (auto& [h, other] : Windows())
            if (other->owner == hWnd && !other->destroying) owned.push_back(h);
    }
    for (HWND o : owned) DestroyWindow(o);
    {
        std::lock_guard<std::mutex> lk(g_lock);
        Window* w = Find(hWnd);
        if (!w) return TRUE;
        w->style &= ~static_cast<DWORD>(WS_VISIBLE);
        // Focus inside the window goes away.
        if (t_focus && (t_focus == hWnd)) t_focus = nullptr;
        if (t_focus) {
            std::vector<HWND> all;
            CollectDescendants(*w, all);
            if (std::find(all.begin(), all.end(), t_focus) != all.end()) t_focus = nullptr;
        }
    }
    SendDestroyTree(hWnd);
    FreeTree(hWnd);
    return TRUE;
}

BOOL IsWindow(HWND hWnd) {
    std::lock_guard<std::mutex> lk(g_lock);
    return Find(hWnd) != nullptr;
}

// ---------------------------------------------------------------------------------------
// Window procedures.

LRESULT DefWindowProcW(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_NCCREATE: {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
        std::lock_guard<std::mutex> lk(g_lock);
        Window* w = Find(hWnd);
        if (w && cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) w->text = cs->lpszName;
        return TRUE;
    }
    case WM_SETTEXT: {
        std::lock_guard<std::mutex> lk(g_lock);
        Window* w = Find(hWnd);
        if (!w) return FALSE;
        auto* text = reinterpret_cast<LPCWSTR>(lParam);
        w->text = text ? text : L"";
        return TRUE;
    }
    case WM_GETTEXT: {
        auto* buffer = reinterpret_cast<LPWSTR>(lParam);
        auto max = static_cast<std::size_t>(wParam);
        if (!buffer || max == 0) return 0;
        std::lock_guard<std::mutex> lk(g_lock);
        Window* w = Find(hWnd);
        if (!w) {
            buffer[0] = 0;
            return 0;
        }
        std::size_t n = std::min(w->text.size(), max - 1);
        std::wmemcpy(buffer, w->text.data(), n);
        buffer[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: {
        std::lock_guard<std::mutex> lk(g_lock);
        Window* w = Find(hWnd);
        return w ? static_cast<LRESULT>(w->text.size()) : 0;
    }
    case WM_SETFONT: {
        std::lock_guard<std::mutex> lk(g_lock);
        if (Window* w = Find(hWnd)) w->font = reinterpret_cast<HFONT>(wParam);
        return 0;
    }
    case WM_GETFONT: {
        std::lock_guard<std::mutex> lk(g_lock);
        Window* w = Find(hWnd);
        return w ? reinterpret_cast<LRESULT>(w->font) : 0;
    }
    case WM_CLOSE:
        DestroyWindow(hWnd);
        return 0;
    case WM_MOUSEACTIVATE: {
        // A child asks its parent first.
        const HWND parent = (GetWindowLongW(hWnd, GWL_STYLE) & WS_CHILD) ? GetParent(hWnd) : nullptr;
        const LRESULT answer = parent ? SendMessageW(parent, msg, wParam, lParam) : 0;
        return answer ? answer : MA_ACTIVATE;
    }
    case WM_RBUTTONUP: {
        // A right click asks for a context menu (at the point in screen coordinates).
        POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(hWnd, &at);
        SendMessageW(hWnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hWnd), MAKELPARAM(at.x, at.y));
        return 0;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP:
        // The menu key asks for a context menu from the keyboard (at no point: -1, -1): the
        // window places it.
        if (wParam == VK_APPS) {
            SendMessageW(hWnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hWnd), MAKELPARAM(-1, -1));
            return 0;
        }
        return orv::winimpl::DefSystemProc(hWnd, msg, wParam, lParam);
    case WM_SYSKEYDOWN:
        // So does Shift+F10 (F10 comes as a system key).
        if (wParam == VK_F10 && GetKeyState(VK_SHIFT) < 0)
            SendMessageW(hWnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hWnd), MAKELPARAM(-1, -1));
        return orv::winimpl::DefSystemProc(hWnd, msg, wParam, lParam);
    case WM_NCCALCSIZE: {
        // The frame of the style (and the standard scroll bars) around the client area.
        RECT* r = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
        if (!r) return 0;
        RECT frame = FrameInsets(static_cast<DWORD>(GetWindowLongPtrW(hWnd, GWL_STYLE)),
                                 static_cast<DWORD>(GetWindowLongPtrW(hWnd, GWL_EXSTYLE)), false, true);
        r->left += frame.left;
        r->top += frame.top;
        r->right = std::max(r->left, r->right - frame.right);
        r->bottom = std::max(r->top, r->bottom - frame.bottom);
        return 0;
    }
    case WM_SETREDRAW:
        SetRedrawState(hWnd, wParam != 0);
        return 0;
    case WM_PAINT:
        ValidateRect(hWnd, nullptr);
        return 0;
    case WM_CONTEXTMENU:
        // A child that does not show one leaves it to its parent.
        if ((GetWindowLongPtrW(hWnd, GWL_STYLE) & WS_CHILD) && GetParent(hWnd))
            return SendMessageW(GetParent(hWnd), WM_CONTEXTMENU, wParam, lParam);
        return 0;
    default:
        return orv::winimpl::DefSystemProc(hWnd, msg, wParam, lParam);
    }
}

LRESULT CallWindowProcW(WNDPROC proc, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!proc) return 0;
    return proc(hWnd, msg, wParam, lParam);
}

LRESULT DefDlgProcW(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto dlgProc = reinterpret_cast<DLGPROC>(GetWindowLongPtrW(hWnd, DWLP_DLGPROC));
    if (dlgProc) {
        SetWindowLongPtrW(hWnd, DWLP_MSGRESULT, 0);
        INT_PTR handled = dlgProc(hWnd, msg, wParam, lParam);
        if (handled) {
            if (msg == WM_INITDIALOG || msg == WM_CTLCOLORDLG || msg == WM_CTLCOLORSTATIC ||
                msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORBTN)
                return handled;
            return GetWindowLongPtrW(hWnd, DWLP_MSGRESULT);
        }
    }
    switch (msg) {
    case WM_CLOSE:
        SendMessageW(hWnd, WM_COMMAND, IDCANCEL, reinterpret_cast<LPARAM>(GetDlgItem(hWnd, IDCANCEL)));
        return 0;
    case DM_GETDEFID: {
        std::lock_guard<std::mutex> lk(g_lock);
        Window* w = Find(hWnd);
        return w ? MAKELONG(w->defId, DC_HASDEFID) : 0;
    }
    case DM_SETDEFID: {
        WORD old = 0;
        {
            std::lock_guard<std::mutex> lk(g_lock);
            Window* w = Find(hWnd);
            if (!w) return FALSE;
            old = w->defId;
            w->defId = static_cast<WORD>(wParam);
        }
        // The buttons show which one is the default.
        auto restyle = [hWnd](WORD id, DWORD from, DWORD to) {
            HWND button = GetDlgItem(hWnd, id);
            if (button && (SendMessageW(button, WM_GETDLGCODE, 0, 0) & DLGC_BUTTON) &&
                (GetWindowLongPtrW(button, GWL_STYLE) & BS_TYPEMASK) == static_cast<LONG_PTR>(from))
                SendMessageW(button, BM_SETSTYLE, to, TRUE);
        };
        if (old != static_cast<WORD>(wParam)) restyle(old, BS_DEFPUSHBUTTON, BS_PUSHBUTTON);
        restyle(static_cast<WORD>(wParam), BS_PUSHBUTTON, BS_DEFPUSHBUTTON);
        return TRUE;
    }
    case WM_NEXTDLGCTL: {
        HWND target = lParam ? reinterpret_cast<HWND>(wParam) : GetNextDlgTabItem(hWnd, GetFocus(), wParam != 0);
        if (target) {
            SetFocus(target);
            if (SendMessageW(target, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageW(target, EM_SETSEL, 0, -1);
        }
        return 0;
    }
    case WM_SETFOCUS: {
        // The focus goes back to the control that had it, else to the first tab stop.
        HWND target = nullptr;
        {
            std::lock_guard<std::mutex> lk(g_lock);
            if (Window* w = Find(hWnd)) target = w->lastFocus;
        }
        if (!target || !IsChild(hWnd, target) || !IsWindowEnabled(target)) target = GetNextDlgTabItem(hWnd, nullptr, FALSE);
        if (target) SetFocus(target);
        return 0;
    }
    case WM_INITDIALOG:
        return TRUE;
    default:
        return DefWindowProcW(hWnd, msg, wParam, lParam);
    }
}

// ---------------------------------------------------------------------------------------
// Window data.

LONG_PTR GetWindowLongPtrW(HWND hWnd, int index) {
    std::lock_guard<std::mutex> lk(g_lock);
    Window* w = FindOrFail(hWnd);
    if (!w) return 0;
    switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT:
        return reinterpret_cast<LONG_PTR>((w->style & WS_CHILD) && w->container != HWND_MESSAGE ? w->container
                                                                                                 : w->owner);
    case GWLP_ID: return w->id;
    case GWL_STYLE: return static_cast<LONG_PTR>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(w->exStyle);
    case GWLP_USERDATA: return w->userData;
    default:
        if (index < 0 || static_cast<std::size_t>(index) + sizeof(LONG_PTR) > w->extra.size()) {
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
        }
        return ReadExtra(*w, index);
    }
}

LONG_PTR SetWindowLongPtrW(HWND hWnd, int index, LONG_PTR value) {
    LONG_PTR old = 0;
    if (index == GWL_STYLE || index == GWL_EXSTYLE) {
        // The non-client area follows a change of the frame's style bits at once.
        {
            std::lock_guard<std::mutex> lk(g_lock);
            Window* w = FindOrFail(hWnd);
            if (!w) return 0;
            DWORD& bits = index == GWL_STYLE ? w->style : w->exStyle;
            const DWORD mask = index == GWL_STYLE ? kFrameStyles : kFrameExStyles;
            old = static_cast<LONG_PTR>(bits);
            bits = static_cast<DWORD>(value);
            if (((static_cast<DWORD>(old) ^ bits) & mask) == 0) return old;
        }
        RecalcFrame(hWnd);
        return old;
    }
    std::lock_guard<std::mutex> lk(g_lock);
    Window* w = FindOrFail(hWnd);
    if (!w) return 0;
    switch (index) {
    case GWLP_WNDPROC:
        old = reinterpret_cast<LONG_PTR>(w->proc);
        w->proc = reinterpret_cast<WNDPROC>(value);
        return old;
    case GWLP_HINSTANCE:
        old = reinterpret_cast<LONG_PTR>(w->instance);
        w->instance = reinterpret_cast<HINSTANCE>(value);
        return old;
    case GWLP_HWNDPARENT:
        old = reinterpret_cast<LONG_PTR>(w->owner);
        w->owner = reinterpret_cast<HWND>(value);
        return old;
    case GWLP_ID:
        old = w->id;
        w->id = value;
        return old;
    case GWLP_USERDATA:
        old = w->userData;
        w->userData = value;
        return old;
    default:
        if (index < 0 || static_cast<std::size_t>(index) + sizeof(LONG_PTR) > w->extra.size()) {
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
        }
        old = ReadExtra(*w, index);
        WriteExtra(*w, index, value);
        return old;
    }
}

LONG GetWindowLongW(HWND hWnd, int index) { return static_cast<LONG>(GetWindowLongPtrW(hWnd, index)); }

LONG SetWindowLongW(HWND hWnd, int index, LONG value) {
    if (index == GWL_STYLE || index == GWL_EXSTYLE)
        return static_cast<LONG>(SetWindowLongPtrW(hWnd, index, static_cast<LONG_PTR>(static_cast<DWORD>(value))));
    return static_cast<LONG>(SetWindowLongPtrW(hWnd, index, value));
}

// ---------------------------------------------------------------------------------------
// The window tree.

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) { return FindWindowExW(nullptr, nullptr, className, windowName); }

HWND FindWindowExW(HWND parent, HWND childAfter, LPCWSTR className, LPCWSTR windowName) {
    std::lock_guard<std::mutex> lk(g_lock);
    const std::vector<HWND>* list = nullptr;
    if (!parent || parent == kDesktop) {
        list = &g_topLevel;
    } else if (parent == HWND_MESSAGE) {
        list = &g_messageOnly;
    } else {
        Window* p = FindOrFail(parent);
        if (!p) return nullptr;
        list = &p->children;
    }
    auto it = list->begin();
    if (childAfter) {
        it = std::find(list->begin(), list->end(), childAfter);
        if (it == list->end()) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        ++it;
    }
    for (; it != list->end(); ++it) {
        Window* w = Find(*it);
        if (w && !w->destroying && ClassMatches(*w, className) && TitleMatches(*w, windowName)) return *it;
    }
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
}

HWND GetParent(HWND hWnd) {
    std::lock_guard<std::mutex> lk(g_lock);
    Window* w = FindOrFail(hWnd);
    if (!w) return nullptr;
    if (w->style & WS_CHILD) return (w->container && w->container != HWND_MESSAGE) ? w->container : nullptr;
    if (w->style & WS_POPUP) return w->owner;
    return nullptr;
}

HWND SetParent(HWND hWnd, HWND newParent) {
    std::lock_guard<std::mutex> lk(g_lock);
    Window* w = FindOrFail(hWnd);
    if (!w) return nullptr;
    HWND container = nullptr;
    if (newParent == HWND_MESSAGE) {
        container = HWND_MESSAGE;
    } else if (newParent && newParent != kDesktop) {
        if (!FindOrFail(newParent)) return nullptr;
        // A window cannot become its own descendant.
        std::vector<HWND> all{hWnd};
        CollectDescendants(*w, all);
        if (std::find(all.begin(), all.end(), newParent) != all.end()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        container = newParent;
    }
    HWND old = w->container && w->container != HWND_MESSAGE ? w->container : kDesktop;
    Unlink(*w);
    Link(*w, container, container == nullptr);
    return old;
}

HWND GetAncestor(HWND hWnd, UINT flags) {
    std::lock_guard<std::mutex> lk(g_lock);
    Window* w = FindOrFail(hWnd);
    if (!w) return nullptr;
    if (flags == GA_PARENT) return w->container && w->container != HWND_MESSAGE ? w->container : kDesktop;
    while (w->container && w->container != HWND_MESSAGE) {
        Window* up = Find(w->container);
        if (!up) break;
        w = up;
    }
    if (flags == GA_ROOTOWNER) {
        while (w->owner) {
            Window* up = Find(w->owner);
            if (!up) break;
            w = up;
        }
    }
    return w->h;
}

HWND GetWindow(HWND hWnd, UINT cmd) {
    std::lock_guard<std::mutex> lk(g_lock);
    Window* w = FindOrFail(hWnd);
    if (!w) return nullptr;
    if (cmd == GW_OWNER) return w->owner;
    if (cmd == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
    if (cmd == GW_ENABLEDPOPUP) return nullptr;
    const auto* list = SiblingList(*w);
    if (!list || list->empty()) return nullptr;
    auto pos = std::find(list->begin(), list->end(), hWnd);
    switch (cmd) {
    case GW_HWNDFIRST: return list->front();
    case GW_HWNDLAST: return list->back();
    case GW_HWNDNEXT: return (pos == list->end() || pos + 1 == list->end()) ? nullptr : *(pos + 1);
    case GW_HWNDPREV: return (pos == list->end() || pos == list->begin()) ? nullptr : *(pos - 1);
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
}

HWND GetTopWindow(HWND hWnd) {
    if (!hWnd) {
        std::lock_guard<std::mutex> lk(g_lock);
        return g_topLevel.empty() ? nullptr : g_topLevel.front();
    }
    return GetWindow(hWnd, GW_CHILD);
}

BOOL IsChild(HWND parent, HWND hWnd) {
    std::lock_guard<std::mutex> lk(g_lock);
    Window* w = Find(hWnd);
    while (w && (w->style & WS_CHILD) && w->container && w->container != HWND_MESSAGE) {
        if (w->container == parent) return TRUE;
        w = Find(w->container);
    }
    return FALSE;
}

HWND GetDlgItem(HWND hDlg, int id) {
    std::lock_guard<std::mutex> lk(g_lock);
    Window* w = FindOrFail(hDlg);
    if (!w) return nullptr;
    for (HWND c : w->children) {
        Window* cw = Find(c);
        if (cw && static_cast<int>(cw->id) == id) return c;
    }
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return nullptr;
}

int GetDlgCtrlID(HWND hWnd) {
    std::lock_guard<std::mutex> lk(g_lock);
    Window* w = FindOrFail(hWnd);
    return w ? static_cast<int>(w->id) : 0;
}

HWND GetDesktopWindow() { return kDesktop; }

// ---------------------------------------------------------------------------------------
// Text, class name, thread.

BOOL SetWindowTextW(HWND hWnd, LPCWSTR text) {
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return SendMessageW(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int GetWindowTextW(HWND hWnd, LPWSTR buffer, int maxCount) {
    if (!buffer || maxCount <= 0) return 0;
    buffer[0] = 0;
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return static_cast<int>(SendMessageW(hWnd, WM_GETTEXT, static_cast<WPARAM>(maxCount), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthW(HWND hWnd) {
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return static_cast<int>(SendMessageW(hWnd, WM_GETTEXTLENGTH, 0, 0));
}

int GetClassNameW(HWND hWnd, LPWSTR buffer, int maxCount) {
    if (!buffer || maxCount <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard<std::mutex> lk(g_lock);
    Window* w = FindOrFail(hWnd);
    if (!w) {
        buffer[0] = 0;
        return 0;
    }
    std::size_t n = std::min(w->cls->name.size(), static_cast<std::size_t>(maxCount - 1));
    std::wmemcpy(buffer, w->cls->name.data(), n);
    buffer[n] = 0;
    return static_cast<int>(n);
}

DWORD GetWindowThreadProcessId(HWND hWnd, LPDWORD processId) {
    std::lock_guard<std::mutex> lk(g_lock);
    Window* w = FindOrFail(hWnd);
    if (!w) return 0;
    if (processId) *processId = static_cast<DWORD>(::getpid());
    return w->threadId;
}

// ---------------------------------------------------------------------------------------
// State.

BOOL EnableWindow(HWND hWnd, BOOL enable) {
    bool wasDisabled;
    {
        std::lock_guard<std::mutex> lk(g_lock);
        Window* w = FindOrFail(hWnd);
        if (!w) return FALSE;
        wasDisabled = (w->style & WS_DISABLED) != 0;
        if (wasDisabled == !enable) return wasDisabled;
        if (enable) {
            w->style &= ~static_cast<DWORD>(WS_DISABLED);
        } else {
            w->style |= WS_DISABLED;
            if (t_focus == hWnd) t_focus = nullptr;
        }
    }
    SendMessageW(hWnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND hWnd) {
    std::lock_guard<std::mutex> lk(g_lock);
    Window* w = Find(hWnd);
    return w && !(w->style & WS_DISABLED);
}

BOOL ShowWindow(HWND hWnd, int cmd) {
    bool wasVisible;
    bool visible;
    {
        std::lock_guard<std::mutex> lk(g_lock);
        Window* w = FindOrFail(hWnd);
        if (!w) return FALSE;
        wasVisible = (w->style & WS_VISIBLE) != 0;
        visible = cmd != SW_HIDE;
        switch (cmd) {
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE:
        case SW_SHOWMINNOACTIVE:
            w->style = (w->style | WS_MINIMIZE) & ~static_cast<DWORD>(WS_MAXIMIZE);
            break;
        case SW_SHOWMAXIMIZED:
            w->style = (w->style | WS_MAXIMIZE) & ~static_cast<DWORD>(WS_MINIMIZE);
            break;
        case SW_SHOWNORMAL:
        case SW_RESTORE:
        case SW_SHOWDEFAULT:
            w->style &= ~static_cast<DWORD>(WS_MINIMIZE | WS_MAXIMIZE);
            break;
        default:
            break;
        }
        if (visible) {
            w->style |= WS_VISIBLE;
        } else {
            w->style &= ~static_cast<DWORD>(WS_VISIBLE);
        }
    }
    if (wasVisible != visible) SendMessageW(hWnd, WM_SHOWWINDOW, visible ? TRUE : FALSE, 0);
    return wasVisible;
}

BOOL IsWindowVisible(HWND hWnd) {
    std::lock_guard<std::mutex> lk(g_lock);
    Window* w = Find(hWnd);
    while (w) {
        if (!(w->style & WS_VISIBLE)) return FALSE;
        if (!(w->style & WS_CHILD) || !w->container || w->container == HWND_MESSAGE) return TRUE;
        w = Find(w->container);
    }
    return FALSE;
}

BOOL IsIconic(HWND hWnd) {
    std::lock_guard<std::mutex> lk(g_lock);
    Window* w = Find(hWnd);
    return w && (w->style & WS_MINIMIZE);
}

BOOL IsZoomed(HWND hWnd) {
    std::lock_guard<std::mutex> lk(g_lock);
    Window* w = Find(hWnd);
    return w && (w->style & WS_MAXIMIZE);
}

BOOL SetWindowPos(HWND hWnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    bool resized = false;
    bool moved = false;
    bool ownThread = false;
    {
        std::lock_guard<std::mutex> lk(g_lock);
        Window* w = FindOrFail(hWnd);
        if (!w) return FALSE;
        const RECT before = w->rect;
        if (!(flags & SWP_NOMOVE)) {
            LONG width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
            w->rect = RECT{x, y, x + width, y + height};
        }
        if (!(flags & SWP_NOSIZE)) {
            w->rect.right = w->rect.left + std::max(0, cx);
            w->rect.bottom = w->rect.top + std::max(0, cy);
        }
        resized = w->rect.right - w->rect.left != before.right - before.left ||
                  w->rect.bottom - w->rect.top != before.bottom - before.top;
        moved = w->rect.left != before.left || w->rect.top != before.top;
        ownThread = w->threadId == orv::WinCurrentThreadId();
        if (!(flags & SWP_NOZORDER)) {
            if (auto* list = SiblingList(*w)) {
                std::erase(*list, hWnd);
                if (insertAfter == HWND_BOTTOM) {
                    list->push_back(hWnd);
                } else if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
                    list->insert(list->begin(), hWnd);
                } else {
                    auto pos = std::find(list->begin(), list->end(), insertAfter);
                    list->insert(pos == list->end() ? list->end() : pos + 1, hWnd);
                }
            }
        }
    }
    if (resized || (flags & SWP_FRAMECHANGED)) RecalcFrame(hWnd);
    // The window learns its new place and size as it would from the default handling of
    // WM_WINDOWPOSCHANGED (a window of another thread is not waited for).
    if (ownThread && (moved || resized)) {
        RECT client{};
        GetClientRect(hWnd, &client);
        if (moved) {
            POINT origin{0, 0};
            ClientToScreen(hWnd, &origin);
            if (HWND parent = GetParent(hWnd); parent && (GetWindowLongW(hWnd, GWL_STYLE) & WS_CHILD))
                ScreenToClient(parent, &origin);
            SendMessageW(hWnd, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
        }
        if (resized) {
            const DWORD style = static_cast<DWORD>(GetWindowLongW(hWnd, GWL_STYLE));
            const WPARAM kind = (style & WS_MINIMIZE) ? 1 /* minimised */ : (style & WS_MAXIMIZE) ? 2 /* maximised */ : 0;
            SendMessageW(hWnd, WM_SIZE, kind, MAKELPARAM(client.right, client.bottom));
        }
    }
    if (flags & SWP_SHOWWINDOW) ShowWindow(hWnd, SW_SHOWNA);
    if (flags & SWP_HIDEWINDOW) ShowWindow(hWnd, SW_HIDE);
    return TRUE;
}

BOOL MoveWindow(HWND hWnd, int x, int y, int width, int height, BOOL) {
    return SetWindowPos(hWnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL GetWindowRect(HWND hWnd, LPRECT rect) {
    std::lock_guard<std::mutex> lk(g_lock);
    Window* w = FindOrFail(hWnd);
    if (!w || !rect) return FALSE;
    // A child's rectangle is kept in its parent's client coordinates.
    POINT origin{0, 0};
    if (IsChildOf(*w))
        if (const Window* parent = Find(w->container)) origin = ClientOriginLocked(*parent);
    *rect = RECT{w->rect.left + origin.x, w->rect.top + origin.y, w->rect.right + origin.x, w->rect.bottom + origin.y};
    return TRUE;
}

BOOL GetClientRect(HWND hWnd, LPRECT rect) {
    std::lock_guard<std::mutex> lk(g_lock);
    Window* w = FindOrFail(hWnd);
    if (!w || !rect) return FALSE;
    LONG width = w->rect.right - w->rect.left - w->frame.left - w->frame.right;
    LONG height = w->rect.bottom - w->rect.top - w->frame.top - w->frame.bottom;
    *rect = RECT{0, 0, std::max<LONG>(0, width), std::max<LONG>(0, height)};
    return TRUE;
}

HWND SetFocus(HWND hWnd) {
    HWND old = t_focus;
    if (hWnd) {
        std::lock_guard<std::mutex> lk(g_lock);
        Window* w = FindOrFail(hWnd);
        if (!w || w->threadId != orv::WinCurrentThreadId()) return nullptr;
    }
    if (old == hWnd) return old;
    t_focus = hWnd;
    if (hWnd) {
        // The nearest dialog around the window remembers it.
        std::lock_guard<std::mutex> lk(g_lock);
        for (Window* w = Find(hWnd); w && (w->style & WS_CHILD) && w->container && w->container != HWND_MESSAGE;) {
            Window* up = Find(w->container);
            if (!up) break;
            if (SameNoCase(up->cls->name, L"#32770")) {
                up->lastFocus = hWnd;
                break;
            }
            w = up;
        }
    }
    if (old && IsWindow(old)) SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hWnd), 0);
    if (hWnd && t_focus == hWnd) SendMessageW(hWnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

HWND GetFocus() { return t_focus && IsWindow(t_focus) ? t_focus : nullptr; }

HWND GetActiveWindow() { return t_active && IsWindow(t_active) ? t_active : nullptr; }

HWND SetActiveWindow(HWND hWnd) {
    HWND old = GetActiveWindow();
    if (hWnd && !IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    t_active = hWnd;
    return old;
}

HWND GetForegroundWindow() {
    std::lock_guard<std::mutex> lk(g_lock);
    return Find(g_foreground) ? g_foreground : nullptr;
}

BOOL SetForegroundWindow(HWND hWnd) {
    {
        std::lock_guard<std::mutex> lk(g_lock);
        if (!Find(hWnd)) return FALSE;
        g_foreground = hWnd;
    }
    if (WindowThreadId(hWnd) == orv::WinCurrentThreadId()) t_active = hWnd;
    return TRUE;
}

HWND GetLastActivePopup(HWND hWnd) { return IsWindow(hWnd) ? hWnd : nullptr; }

BOOL FlashWindow(HWND hWnd, BOOL) { return IsWindowVisible(hWnd); }

// ---------------------------------------------------------------------------------------
// Dialog helpers.

BOOL EndDialog(HWND hDlg, INT_PTR result) {
    {
        std::lock_guard<std::mutex> lk(g_lock);
        Window* w = FindOrFail(hDlg);
        if (!w) return FALSE;
        w->dlgEnded = true;
        w->dlgResult = result;
    }
    // Wake the modal loop of the dialog's thread.
    PostMessageW(hDlg, WM_NULL, 0, 0);
    return TRUE;
}

LRESULT SendDlgItemMessageW(HWND hDlg, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND item = GetDlgItem(hDlg, id);
    return item ? SendMessageW(item, msg, wParam, lParam) : 0;
}

BOOL SetDlgItemTextW(HWND hDlg, int id, LPCWSTR text) {
    HWND item = GetDlgItem(hDlg, id);
    return item ? SetWindowTextW(item, text) : FALSE;
}

UINT GetDlgItemTextW(HWND hDlg, int id, LPWSTR buffer, int maxCount) {
    if (buffer && maxCount > 0) buffer[0] = 0;
    HWND item = GetDlgItem(hDlg, id);
    return item ? static_cast<UINT>(GetWindowTextW(item, buffer, maxCount)) : 0;
}

BOOL SetDlgItemInt(HWND hDlg, int id, UINT value, BOOL isSigned) {
    std::wstring text = isSigned ? std::to_wstring(static_cast<int>(value)) : std::to_wstring(value);
    return SetDlgItemTextW(hDlg, id, text.c_str());
}

UINT GetDlgItemInt(HWND hDlg, int id, BOOL* translated, BOOL isSigned) {
    if (translated) *translated = FALSE;
    HWND item = GetDlgItem(hDlg, id);
    if (!item) return 0;
    int len = GetWindowTextLengthW(item);
    std::wstring text(static_cast<std::size_t>(len) + 1, L'\0');
    GetWindowTextW(item, text.data(), len + 1);
    text.resize(static_cast<std::size_t>(len));
    std::size_t i = 0;
    while (i < text.size() && std::iswspace(static_cast<wint_t>(text[i]))) ++i;
    bool negative = false;
    if (isSigned && i < text.size() && (text[i] == L'-' || text[i] == L'+')) negative = text[i++] == L'-';
    std::size_t digitsStart = i;
    unsigned long long v = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        v = v * 10 + static_cast<unsigned>(text[i] - L'0');
        if (v > 0xFFFFFFFFull) return 0;
    }
    while (i < text.size() && std::iswspace(static_cast<wint_t>(text[i]))) ++i;
    if (i == digitsStart || i != text.size()) return 0;
    if (isSigned) {
        if (negative ? v > 0x80000000ull : v > 0x7FFFFFFFull) return 0;
        if (translated) *translated = TRUE;
        return negative ? static_cast<UINT>(-static_cast<long long>(v)) : static_cast<UINT>(v);
    }
    if (translated) *translated = TRUE;
    return static_cast<UINT>(v);
}

BOOL CheckDlgButton(HWND hDlg, int id, UINT check) {
    HWND item = GetDlgItem(hDlg, id);
    if (!item) return FALSE;
    SendMessageW(item, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND hDlg, int id) {
    HWND item = GetDlgItem(hDlg, id);
    return item ? static_cast<UINT>(SendMessageW(item, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckRadioButton(HWND hDlg, int firstId, int lastId, int checkId) {
    if (!IsWindow(hDlg)) return FALSE;
    for (int id = firstId; id <= lastId; ++id) {
        HWND item = GetDlgItem(hDlg, id);
        if (item) SendMessageW(item, BM_SETCHECK, id == checkId ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    return TRUE;
}

HWND GetNextDlgTabItem(HWND hDlg, HWND ctl, BOOL previous) {
    std::vector<HWND> children;
    std::vector<bool> stops;
    {
        std::lock_guard<std::mutex> lk(g_lock);
        Window* d = FindOrFail(hDlg);
        if (!d) return nullptr;
        // The dialog's own child that holds ctl.
        for (Window* c = Find(ctl); c && c->container && c->container != HWND_MESSAGE && c->container != hDlg;) {
            c = Find(c->container);
            ctl = c ? c->h : nullptr;
        }
        for (HWND c : d->children) {
            Window* cw = Find(c);
            children.push_back(c);
            stops.push_back(cw && (cw->style & WS_TABSTOP) && (cw->style & WS_VISIBLE) && !(cw->style & WS_DISABLED));
        }
    }
    const std::size_t n = children.size();
    if (n == 0) return nullptr;
    auto pos = std::find(children.begin(), children.end(), ctl);
    // Without a known control the walk starts before the first (after the last).
    std::size_t start = pos == children.end() ? (previous ? 0 : n - 1) : static_cast<std::size_t>(pos - children.begin());
    for (std::size_t step = 1; step <= n; ++step) {
        std::size_t i = previous ? (start + n - step) % n : (start + step) % n;
        if (stops[i]) return children[i];
    }
    return nullptr;
}
