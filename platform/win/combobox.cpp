// The built-in combo box (win/combobox.h): the entries live in its "ComboLBox" list.
#include "win/combobox.h"

#include <algorithm>
#include <string>

#include "win/edit.h"
#include "win/keystate.h"
#include "win/listbox.h"
#include "win/window.h"
#include "win/winimpl.h"

namespace orv::winimpl {

namespace {

struct ComboState {
    HWND list = nullptr;
    HWND edit = nullptr;
    bool dropped = false;
    bool extendedUi = false;
    bool settingEdit = false;  // the combo itself sets the edit's text: no CBN_EDIT*
    int droppedHeight = 0;
    int droppedWidth = 0;
};

// The drop-down button at the right edge of the box.
constexpr int kComboButtonWidth = 16;

ComboState* StateOf(HWND hWnd) { return ControlState<ComboState>(hWnd, false); }
DWORD TypeOf(HWND hWnd) { return static_cast<DWORD>(GetWindowLongPtrW(hWnd, GWL_STYLE)) & 3u; }

LRESULT ToList(ComboState& st, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
    return IsWindow(st.list) ? SendMessageW(st.list, msg, wParam, lParam) : CB_ERR;
}

std::wstring EntryText(ComboState& st, int index) {
    LRESULT n = ToList(st, LB_GETTEXTLEN, static_cast<WPARAM>(index));
    if (n < 0) return std::wstring();
    std::wstring text(static_cast<std::size_t>(n) + 1, L'\0');
    ToList(st, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(n));
    return text;
}

void SetEditText(HWND hWnd, ComboState& st, const std::wstring& text) {
    SetOwnText(hWnd, text);
    if (!IsWindow(st.edit)) return;
    st.settingEdit = true;
    SendMessageW(st.edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    st.settingEdit = false;
    SendMessageW(st.edit, EM_SETSEL, 0, -1);
}

// Selects `index` (CB_ERR: nothing), makes the text follow, and tells the parent when the
// user did it.
LRESULT Select(HWND hWnd, ComboState& st, int index, bool byUser) {
    int before = static_cast<int>(ToList(st, LB_GETCURSEL));
    ToList(st, LB_SETCURSEL, static_cast<WPARAM>(index));
    int now = static_cast<int>(ToList(st, LB_GETCURSEL));
    SetEditText(hWnd, st, now == CB_ERR ? std::wstring() : EntryText(st, now));
    if (byUser && now != before) NotifyParent(hWnd, CBN_SELCHANGE);
    return now;
}

void DropDown(HWND hWnd, ComboState& st) {
    if (st.dropped || TypeOf(hWnd) == CBS_SIMPLE || !IsWindow(st.list)) return;
    NotifyParent(hWnd, CBN_DROPDOWN);
    if (!IsWindow(hWnd) || !IsWindow(st.list)) return;
    st.dropped = true;
    RECT r{};
    GetWindowRect(hWnd, &r);
    int width = st.droppedWidth > r.right - r.left ? st.droppedWidth : static_cast<int>(r.right - r.left);
    const LONG below = std::min<LONG>(r.bottom, r.top + ORV_COMBO_FIELD_HEIGHT);
    SetWindowPos(st.list, HWND_TOP, r.left, below, width, st.droppedHeight, SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void CloseUp(HWND hWnd, ComboState& st, bool keep) {
    if (!st.dropped) return;
    st.dropped = false;
    NotifyParent(hWnd, keep ? CBN_SELENDOK : CBN_SELENDCANCEL);
    if (IsWindow(st.list)) ShowWindow(st.list, SW_HIDE);
    NotifyParent(hWnd, CBN_CLOSEUP);
}

void Toggle(HWND hWnd, ComboState& st) {
    if (st.dropped) CloseUp(hWnd, st, true);
    else DropDown(hWnd, st);
}

// A key for the combo (pressed on it or on its edit); true when the combo took it.
bool OnKey(HWND hWnd, ComboState& st, UINT vk) {
    bool alt = GetKeyState(VK_MENU) < 0;
    switch (vk) {
    case VK_F4:
        if (st.extendedUi) return false;
        Toggle(hWnd, st);
        return true;
    case VK_UP:
    case VK_DOWN: {
        if (alt || (vk == VK_DOWN && st.extendedUi && !st.dropped)) {
            Toggle(hWnd, st);
            return true;
        }
        int count = static_cast<int>(ToList(st, LB_GETCOUNT));
        if (count <= 0) return true;
        int cur = static_cast<int>(ToList(st, LB_GETCURSEL));
        int next = vk == VK_DOWN ? (cur < 0 ? 0 : std::min(count - 1, cur + 1)) : (cur <= 0 ? 0 : cur - 1);
        Select(hWnd, st, next, true);
        return true;
    }
    case VK_RETURN:
    case VK_ESCAPE:
        if (!st.dropped) return false;
        CloseUp(hWnd, st, vk == VK_RETURN);
        return true;
    default:
        return false;
    }
}

ComboState* ComboOfEdit(HWND edit, HWND* combo) {
    HWND parent = GetParent(edit);
    if (!parent || GetDlgCtrlID(edit) != ORV_COMBO_EDIT_ID) return nullptr;
    wchar_t cls[16] = {};
    GetClassNameW(parent, cls, 16);
    if (CompareNoCase(cls, L"ComboBox") != 0) return nullptr;
    ComboState* st = StateOf(parent);
    if (!st || st->edit != edit) return nullptr;
    *combo = parent;
    return st;
}

void Create(HWND hWnd, const CREATESTRUCTW* cs) {
    ComboState& st = *ControlState<ComboState>(hWnd, true);
    DWORD style = static_cast<DWORD>(cs->style);
    DWORD type = style & 3u;
    st.droppedHeight = cs->cy;
    DWORD listStyle = LBS_NOTIFY | LBS_HASSTRINGS | ((style & CBS_SORT) ? LBS_SORT : 0);
    if (type == CBS_SIMPLE) {
        st.list = CreateWindowExW(0, L"ComboLBox", L"", WS_CHILD | WS_VISIBLE | listStyle, 0, 0, cs->cx, cs->cy, hWnd,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(ORV_COMBO_LIST_ID)), nullptr, nullptr);
    } else {
        st.list = CreateWindowExW(WS_EX_TOOLWINDOW, L"ComboLBox", L"", WS_POPUP | WS_BORDER | listStyle, 0, 0, cs->cx,
                                  cs->cy, hWnd, nullptr, nullptr, nullptr);
    }
    if (type != CBS_DROPDOWNLIST) {
        st.edit = CreateWindowExW(0, L"Edit", cs->lpszName && !IS_INTRESOURCE(cs->lpszName) ? cs->lpszName : L"",
                                  WS_CHILD | WS_VISIBLE | ((style & CBS_AUTOHSCROLL) ? ES_AUTOHSCROLL : 0), 0, 0, cs->cx,
                                  kListItemHeight, hWnd,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(ORV_COMBO_EDIT_ID)), nullptr, nullptr);
    }
    SetListBoxCombo(st.list, type == CBS_SIMPLE ? nullptr : hWnd);
}

}  // namespace

bool ComboEditKey(HWND edit, UINT vk) {
    HWND combo = nullptr;
    ComboState* st = ComboOfEdit(edit, &combo);
    return st && OnKey(combo, *st, vk);
}

bool ComboEditDropped(HWND edit) {
    HWND combo = nullptr;
    ComboState* st = ComboOfEdit(edit, &combo);
    return st && st->dropped;
}

void ComboListPicked(HWND combo) {
    ComboState* st = StateOf(combo);
    if (!st) return;
    Select(combo, *st, static_cast<int>(ToList(*st, LB_GETCURSEL)), false);
    NotifyParent(combo, CBN_SELCHANGE);
    CloseUp(combo, *st, true);
}

LRESULT ComboBoxProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!IsWindow(hWnd)) return msg == WM_GETDLGCODE ? 0 : CB_ERR;
    if (msg == WM_NCCALCSIZE) return 0;  // no frame: the scroll styles are the list's
    if (msg == WM_CREATE) {
        if (lParam) Create(hWnd, reinterpret_cast<const CREATESTRUCTW*>(lParam));
        return 0;
    }
    ComboState* pst = StateOf(hWnd);
    if (!pst) return DefWindowProcW(hWnd, msg, wParam, lParam);
    ComboState& st = *pst;
    switch (msg) {
    case WM_DESTROY:
        if (IsWindow(st.list) && !(GetWindowLongPtrW(st.list, GWL_STYLE) & WS_CHILD)) DestroyWindow(st.list);
        return 0;
    case WM_NCDESTROY:
        FreeControlState<ComboState>(hWnd);
        return DefWindowProcW(hWnd, msg, wParam, lParam);
    case CB_ADDSTRING:
        return ToList(st, LB_ADDSTRING, 0, lParam);
    case CB_INSERTSTRING:
        return ToList(st, LB_INSERTSTRING, wParam, lParam);
    case CB_DELETESTRING: {
        LRESULT left = ToList(st, LB_DELETESTRING, wParam);
        if (left != CB_ERR && TypeOf(hWnd) == CBS_DROPDOWNLIST && ToList(st, LB_GETCURSEL) == CB_ERR)
            SetOwnText(hWnd, L"");
        return left;
    }
    case CB_RESETCONTENT:
        ToList(st, LB_RESETCONTENT);
        if (TypeOf(hWnd) == CBS_DROPDOWNLIST) SetOwnText(hWnd, L"");
        return CB_OKAY;
    case CB_GETCOUNT:
        return ToList(st, LB_GETCOUNT);
    case CB_GETCURSEL:
        return ToList(st, LB_GETCURSEL);
    case CB_SETCURSEL: {
        LRESULT count = ToList(st, LB_GETCOUNT);
        if (count < 0 || wParam >= static_cast<WPARAM>(count)) {
            Select(hWnd, st, CB_ERR, false);
            return CB_ERR;
        }
        return Select(hWnd, st, static_cast<int>(wParam), false);
    }
    case CB_GETLBTEXT:
        return ToList(st, LB_GETTEXT, wParam, lParam);
    case CB_GETLBTEXTLEN:
        return ToList(st, LB_GETTEXTLEN, wParam);
    case CB_GETITEMDATA:
        return ToList(st, LB_GETITEMDATA, wParam);
    case CB_SETITEMDATA:
        return ToList(st, LB_SETITEMDATA, wParam, lParam) == CB_ERR ? CB_ERR : TRUE;
    case CB_FINDSTRING:
        return ToList(st, LB_FINDSTRING, wParam, lParam);
    case CB_FINDSTRINGEXACT:
        return ToList(st, LB_FINDSTRINGEXACT, wParam, lParam);
    case CB_SELECTSTRING: {
        LRESULT found = ToList(st, LB_FINDSTRING, wParam, lParam);
        return found == CB_ERR ? CB_ERR : Select(hWnd, st, static_cast<int>(found), false);
    }
    case CB_INITSTORAGE:
        return ToList(st, LB_INITSTORAGE, wParam, lParam);
    case CB_GETTOPINDEX:
        return ToList(st, LB_GETTOPINDEX);
    case CB_SETTOPINDEX:
        return ToList(st, LB_SETTOPINDEX, wParam) == LB_ERR ? CB_ERR : CB_OKAY;
    case CB_GETITEMHEIGHT:
        return ToList(st, LB_GETITEMHEIGHT);
    case CB_SETITEMHEIGHT:
        return ToList(st, LB_SETITEMHEIGHT, 0, lParam);
    case CB_SHOWDROPDOWN:
        if (wParam) DropDown(hWnd, st);
        else CloseUp(hWnd, st, false);
        return TRUE;
    case CB_GETDROPPEDSTATE:
        return st.dropped ? TRUE : FALSE;
    case CB_GETCOMBOBOXINFO: {
        auto* info = reinterpret_cast<COMBOBOXINFO*>(lParam);
        if (!info || info->cbSize != sizeof(COMBOBOXINFO)) return FALSE;
        GetClientRect(hWnd, &info->rcItem);
        info->rcButton = RECT{info->rcItem.right - kComboButtonWidth, info->rcItem.top, info->rcItem.right, info->rcItem.bottom};
        info->stateButton = 0;
        info->hwndCombo = hWnd;
        info->hwndItem = st.edit;
        info->hwndList = st.list;
        return TRUE;
    }
    case WM_MOUSEWHEEL:
        if (st.dropped) ToList(st, WM_MOUSEWHEEL, wParam, lParam);
        return 0;
    case CB_GETDROPPEDCONTROLRECT: {
        auto* rect = reinterpret_cast<RECT*>(lParam);
        if (!rect) return CB_ERR;
        GetWindowRect(hWnd, rect);
        rect->bottom = rect->top + st.droppedHeight;
        return TRUE;
    }
    case CB_SETDROPPEDWIDTH:
        st.droppedWidth = static_cast<int>(wParam);
        return st.droppedWidth;
    case CB_GETDROPPEDWIDTH: {
        RECT r{};
        GetWindowRect(hWnd, &r);
        return std::max<LRESULT>(st.droppedWidth, r.right - r.left);
    }
    case CB_SETEXTENDEDUI:
        st.extendedUi = wParam != 0;
        return CB_OKAY;
    case CB_GETEXTENDEDUI:
        return st.extendedUi ? TRUE : FALSE;
    case CB_LIMITTEXT:
        if (!IsWindow(st.edit)) return CB_ERR;
        SendMessageW(st.edit, EM_LIMITTEXT, wParam, 0);
        return TRUE;
    case CB_GETEDITSEL:
        if (!IsWindow(st.edit)) return CB_ERR;
        return SendMessageW(st.edit, EM_GETSEL, wParam, lParam);
    case CB_SETEDITSEL:
        if (!IsWindow(st.edit)) return CB_ERR;
        SendMessageW(st.edit, EM_SETSEL, static_cast<WPARAM>(static_cast<SHORT>(LOWORD(lParam))),
                     static_cast<SHORT>(HIWORD(lParam)));
        return TRUE;
    case WM_SETTEXT:
        if (!IsWindow(st.edit)) return DefWindowProcW(hWnd, msg, wParam, lParam);
        SetEditText(hWnd, st, lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"");
        return TRUE;
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
        return IsWindow(st.edit) ? SendMessageW(st.edit, msg, wParam, lParam) : DefWindowProcW(hWnd, msg, wParam, lParam);
    case WM_COMMAND: {
        if (reinterpret_cast<HWND>(lParam) == st.edit && st.edit) {
            switch (HIWORD(wParam)) {
            case EN_UPDATE:
                if (!st.settingEdit) NotifyParent(hWnd, CBN_EDITUPDATE);
                break;
            case EN_CHANGE:
                if (!st.settingEdit) {
                    SetOwnText(hWnd, OwnText(st.edit));
                    NotifyParent(hWnd, CBN_EDITCHANGE);
                }
                break;
            case EN_SETFOCUS:
                NotifyParent(hWnd, CBN_SETFOCUS);
                break;
            case EN_KILLFOCUS:
                CloseUp(hWnd, st, false);
                NotifyParent(hWnd, CBN_KILLFOCUS);
                break;
            default:
                break;
            }
        } else if (reinterpret_cast<HWND>(lParam) == st.list && HIWORD(wParam) == LBN_SELCHANGE) {
            Select(hWnd, st, static_cast<int>(ToList(st, LB_GETCURSEL)), false);
            NotifyParent(hWnd, CBN_SELCHANGE);
        }
        return 0;
    }
    case WM_SETFOCUS:
        if (IsWindow(st.edit)) {
            SetFocus(st.edit);
        } else {
            NotifyParent(hWnd, CBN_SETFOCUS);
        }
        return 0;
    case WM_KILLFOCUS:
        if (!IsWindow(st.edit) && reinterpret_cast<HWND>(wParam) != st.list) {
            CloseUp(hWnd, st, false);
            NotifyParent(hWnd, CBN_KILLFOCUS);
        }
        return 0;
    case WM_LBUTTONDOWN: {
        if (!IsWindowEnabled(hWnd)) return 0;
        if (GetFocus() != hWnd && GetFocus() != st.edit) SetFocus(hWnd);
        RECT client{};
        GetClientRect(hWnd, &client);
        const bool onButton = GET_X_LPARAM(lParam) >= client.right - kComboButtonWidth;
        if (st.dropped || !IsWindow(st.edit) || onButton) Toggle(hWnd, st);
        return 0;
    }
    case WM_KEYDOWN:
        OnKey(hWnd, st, static_cast<UINT>(wParam));
        return 0;
    case WM_CHAR: {
        if (TypeOf(hWnd) != CBS_DROPDOWNLIST || wParam < 0x20) return 0;
        std::wstring prefix(1, static_cast<wchar_t>(wParam));
        LRESULT found = ToList(st, LB_FINDSTRING, static_cast<WPARAM>(ToList(st, LB_GETCURSEL)),
                               reinterpret_cast<LPARAM>(prefix.c_str()));
        if (found != CB_ERR) Select(hWnd, st, static_cast<int>(found), true);
        return 0;
    }
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS | (st.dropped ? DLGC_WANTMESSAGE : 0);
    default:
        return DefWindowProcW(hWnd, msg, wParam, lParam);
    }
}

}  // namespace orv::winimpl

BOOL GetComboBoxInfo(HWND hwndCombo, PCOMBOBOXINFO info) {
    return IsWindow(hwndCombo) && SendMessageW(hwndCombo, CB_GETCOMBOBOXINFO, 0, reinterpret_cast<LPARAM>(info)) == TRUE;
}
