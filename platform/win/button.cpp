// The built-in button and static controls (win/button.h).
#include "win/button.h"

#include <string>
#include <vector>

#include "win/image.h"
#include "win/keystate.h"
#include "win/winimpl.h"

namespace orv::winimpl {

namespace {

struct ButtonState {
    UINT check = BST_UNCHECKED;
    bool pushed = false;
    HANDLE icon = nullptr;
    HANDLE bitmap = nullptr;
    bool ownBitmap = false;  // a static's bitmap loaded from its text, freed with it
};

DWORD StyleOf(HWND hWnd) { return static_cast<DWORD>(GetWindowLongPtrW(hWnd, GWL_STYLE)); }
DWORD TypeOf(HWND hWnd) { return StyleOf(hWnd) & BS_TYPEMASK; }

bool IsRadio(DWORD type) { return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON; }
bool IsCheckable(DWORD type) {
    return IsRadio(type) || type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE ||
           type == BS_AUTO3STATE;
}

// The siblings of a control's group: from the one with WS_GROUP at or before it up to the
// next one with WS_GROUP.
std::vector<HWND> GroupOf(HWND hWnd) {
    HWND first = hWnd;
    while (!(StyleOf(first) & WS_GROUP)) {
        HWND prev = GetWindow(first, GW_HWNDPREV);
        if (!prev) break;
        first = prev;
    }
    std::vector<HWND> group{first};
    for (HWND h = GetWindow(first, GW_HWNDNEXT); h && !(StyleOf(h) & WS_GROUP); h = GetWindow(h, GW_HWNDNEXT))
        group.push_back(h);
    return group;
}

HANDLE SwapHandle(HANDLE& slot, LPARAM value) {
    HANDLE old = slot;
    slot = reinterpret_cast<HANDLE>(value);
    return old;
}

void Click(HWND hWnd) {
    DWORD type = TypeOf(hWnd);
    if (type == BS_GROUPBOX || !IsWindowEnabled(hWnd)) return;
    ButtonState& st = *ControlState<ButtonState>(hWnd, true);
    if (type == BS_AUTOCHECKBOX) {
        st.check = st.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
    } else if (type == BS_AUTO3STATE) {
        st.check = (st.check + 1) % 3;
    } else if (type == BS_AUTORADIOBUTTON) {
        for (HWND other : GroupOf(hWnd))
            if (other != hWnd && TypeOf(other) == BS_AUTORADIOBUTTON) SendMessageW(other, BM_SETCHECK, BST_UNCHECKED, 0);
        st.check = BST_CHECKED;
    }
    NotifyParent(hWnd, BN_CLICKED);
}

}  // namespace

LRESULT ButtonProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!IsWindow(hWnd)) return 0;
    switch (msg) {
    case WM_NCDESTROY:
        FreeControlState<ButtonState>(hWnd);
        return DefWindowProcW(hWnd, msg, wParam, lParam);
    case BM_GETCHECK:
        return IsCheckable(TypeOf(hWnd)) ? ControlState<ButtonState>(hWnd, true)->check : BST_UNCHECKED;
    case BM_SETCHECK: {
        DWORD type = TypeOf(hWnd);
        if (!IsCheckable(type)) return 0;
        UINT check = static_cast<UINT>(wParam);
        if (check == BST_INDETERMINATE && type != BS_3STATE && type != BS_AUTO3STATE) check = BST_CHECKED;
        ControlState<ButtonState>(hWnd, true)->check = check > BST_INDETERMINATE ? BST_UNCHECKED : check;
        return 0;
    }
    case BM_GETSTATE: {
        ButtonState& st = *ControlState<ButtonState>(hWnd, true);
        return static_cast<LRESULT>((IsCheckable(TypeOf(hWnd)) ? st.check : 0) | (st.pushed ? BST_PUSHED : 0) |
                                    (GetFocus() == hWnd ? BST_FOCUS : 0));
    }
    case BM_SETSTATE:
        ControlState<ButtonState>(hWnd, true)->pushed = wParam != 0;
        return 0;
    case BM_SETSTYLE: {
        DWORD style = (StyleOf(hWnd) & ~static_cast<DWORD>(0xFFFF)) | (static_cast<DWORD>(wParam) & 0xFFFF);
        SetWindowLongPtrW(hWnd, GWL_STYLE, static_cast<LONG_PTR>(style));
        return 0;
    }
    case BM_SETIMAGE: {
        ButtonState& st = *ControlState<ButtonState>(hWnd, true);
        if (wParam == IMAGE_ICON) return reinterpret_cast<LRESULT>(SwapHandle(st.icon, lParam));
        if (wParam == IMAGE_BITMAP) return reinterpret_cast<LRESULT>(SwapHandle(st.bitmap, lParam));
        return 0;
    }
    case BM_GETIMAGE: {
        ButtonState& st = *ControlState<ButtonState>(hWnd, true);
        if (wParam == IMAGE_ICON) return reinterpret_cast<LRESULT>(st.icon);
        if (wParam == IMAGE_BITMAP) return reinterpret_cast<LRESULT>(st.bitmap);
        return 0;
    }
    case BM_CLICK:
        Click(hWnd);
        return 0;
    case WM_LBUTTONDOWN:
        if (TypeOf(hWnd) == BS_GROUPBOX || !IsWindowEnabled(hWnd)) return 0;
        SetFocus(hWnd);
        ControlState<ButtonState>(hWnd, true)->pushed = true;
        return 0;
    case WM_LBUTTONDBLCLK: {
        DWORD type = TypeOf(hWnd);
        if (IsRadio(type) || type == BS_OWNERDRAW || (StyleOf(hWnd) & BS_NOTIFY)) {
            if (IsWindowEnabled(hWnd)) NotifyParent(hWnd, BN_DOUBLECLICKED);
            return 0;
        }
        return ButtonProc(hWnd, WM_LBUTTONDOWN, wParam, lParam);
    }
    case WM_LBUTTONUP: {
        ButtonState& st = *ControlState<ButtonState>(hWnd, true);
        if (!st.pushed) return 0;
        st.pushed = false;
        Click(hWnd);
        return 0;
    }
    case WM_KEYDOWN:
        if (wParam == VK_SPACE && TypeOf(hWnd) != BS_GROUPBOX) ControlState<ButtonState>(hWnd, true)->pushed = true;
        return 0;
    case WM_KEYUP:
        if (wParam == VK_SPACE) return ButtonProc(hWnd, WM_LBUTTONUP, 0, 0);
        return DefWindowProcW(hWnd, msg, wParam, lParam);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        if (msg == WM_KILLFOCUS) ControlState<ButtonState>(hWnd, true)->pushed = false;
        if (StyleOf(hWnd) & BS_NOTIFY) NotifyParent(hWnd, msg == WM_SETFOCUS ? BN_SETFOCUS : BN_KILLFOCUS);
        return 0;
    case WM_GETDLGCODE: {
        DWORD type = TypeOf(hWnd);
        if (type == BS_GROUPBOX) return DLGC_STATIC;
        if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        if (type == BS_PUSHBUTTON) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        if (IsRadio(type)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
        return DLGC_BUTTON;
    }
    default:
        return DefWindowProcW(hWnd, msg, wParam, lParam);
    }
}

// An icon or bitmap static created with a text names its image in the creating module:
// "#<number>" or a name. A missing one leaves the static without an image (the loader says so).
void LoadStaticImage(HWND hWnd, const CREATESTRUCTW* cs) {
    const DWORD type = StyleOf(hWnd) & 0x1F;
    if (!cs || (type != SS_ICON && type != SS_BITMAP) || !cs->lpszName || !cs->lpszName[0]) return;
    std::wstring name(cs->lpszName);
    LPCWSTR resource = name.c_str();
    if (name[0] == L'#' && name.size() > 1 && name.size() <= 6 &&
        name.find_first_not_of(L"0123456789", 1) == std::wstring::npos && std::stoul(name.substr(1)) <= 0xFFFF)
        resource = MAKEINTRESOURCEW(std::stoul(name.substr(1)));
    ButtonState& st = *ControlState<ButtonState>(hWnd, true);
    if (type == SS_ICON) {
        st.icon = LoadImageW(cs->hInstance, resource, IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED);
    } else {
        st.bitmap = LoadImageW(cs->hInstance, resource, IMAGE_BITMAP, 0, 0, 0);
        st.ownBitmap = st.bitmap != nullptr;
    }
}

LRESULT StaticProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!IsWindow(hWnd)) return 0;
    switch (msg) {
    case WM_CREATE:
        LoadStaticImage(hWnd, reinterpret_cast<const CREATESTRUCTW*>(lParam));
        return 0;
    case WM_NCDESTROY:
        if (ButtonState* st = ControlState<ButtonState>(hWnd, false); st && st->ownBitmap) DeleteObject(st->bitmap);
        FreeControlState<ButtonState>(hWnd);
        return DefWindowProcW(hWnd, msg, wParam, lParam);
    case STM_SETICON:
        return reinterpret_cast<LRESULT>(SwapHandle(ControlState<ButtonState>(hWnd, true)->icon, static_cast<LPARAM>(wParam)));
    case STM_GETICON:
        return reinterpret_cast<LRESULT>(ControlState<ButtonState>(hWnd, true)->icon);
    case STM_SETIMAGE:
    case STM_GETIMAGE: {
        ButtonState& st = *ControlState<ButtonState>(hWnd, true);
        HANDLE* slot = wParam == IMAGE_ICON ? &st.icon : wParam == IMAGE_BITMAP ? &st.bitmap : nullptr;
        if (!slot) return 0;
        if (msg == STM_SETIMAGE && slot == &st.bitmap) st.ownBitmap = false;  // the old one is the caller's now
        return reinterpret_cast<LRESULT>(msg == STM_SETIMAGE ? SwapHandle(*slot, lParam) : *slot);
    }
    case WM_LBUTTONUP:
        if (StyleOf(hWnd) & SS_NOTIFY) NotifyParent(hWnd, STN_CLICKED);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    default:
        return DefWindowProcW(hWnd, msg, wParam, lParam);
    }
}

}  // namespace orv::winimpl
