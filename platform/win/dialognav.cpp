// Dialog navigation: IsDialogMessageW and the group walk (win/window.h).
#include <cwctype>
#include <string>
#include <vector>

#include "win/button.h"
#include "win/edit.h"
#include "win/keystate.h"
#include "win/window.h"
#include "win/winimpl.h"

namespace {

DWORD StyleOf(HWND h) { return static_cast<DWORD>(GetWindowLongPtrW(h, GWL_STYLE)); }
bool Usable(HWND h) { return IsWindowVisible(h) && IsWindowEnabled(h); }

// The direct child of the dialog that holds `h` (h itself for a direct child).
HWND DialogChild(HWND hDlg, HWND h) {
    while (h && GetParent(h) != hDlg) h = GetParent(h);
    return h;
}

// The mnemonic of a control text: the character after a single '&', or 0.
wchar_t Mnemonic(const std::wstring& text) {
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != L'&') continue;
        if (text[i + 1] == L'&') {
            ++i;
            continue;
        }
        return static_cast<wchar_t>(std::towlower(static_cast<wint_t>(text[i + 1])));
    }
    return 0;
}

void ClickDefault(HWND hDlg, int id) {
    HWND button = GetDlgItem(hDlg, id);
    if (button && !IsWindowEnabled(button)) return;
    SendMessageW(hDlg, WM_COMMAND, MAKELONG(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

// A press of the mnemonic `ch`: true when a control of the dialog has it.
bool PressMnemonic(HWND hDlg, wchar_t ch) {
    ch = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(ch)));
    for (HWND c = GetWindow(hDlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (!Usable(c) || Mnemonic(orv::winimpl::OwnText(c)) != ch) continue;
        LRESULT code = SendMessageW(c, WM_GETDLGCODE, 0, 0);
        if (code & DLGC_STATIC) {
            // A label: the focus goes to the next tab stop after it.
            for (HWND n = GetWindow(c, GW_HWNDNEXT); n; n = GetWindow(n, GW_HWNDNEXT)) {
                if ((StyleOf(n) & WS_TABSTOP) && Usable(n)) {
                    SendMessageW(hDlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(n), TRUE);
                    break;
                }
            }
        } else if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
            ClickDefault(hDlg, GetDlgCtrlID(c));
        } else if (code & DLGC_BUTTON) {
            SetFocus(c);
            SendMessageW(c, BM_CLICK, 0, 0);
        } else {
            SendMessageW(hDlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(c), TRUE);
        }
        return true;
    }
    return false;
}

}  // namespace

HWND GetNextDlgGroupItem(HWND hDlg, HWND ctl, BOOL previous) {
    if (!IsWindow(hDlg)) return nullptr;
    HWND start = DialogChild(hDlg, ctl);
    if (!start) return GetNextDlgTabItem(hDlg, nullptr, previous);
    HWND first = start;
    while (!(StyleOf(first) & WS_GROUP)) {
        HWND prev = GetWindow(first, GW_HWNDPREV);
        if (!prev) break;
        first = prev;
    }
    std::vector<HWND> group;
    for (HWND h = first; h; h = GetWindow(h, GW_HWNDNEXT)) {
        if (h != first && (StyleOf(h) & WS_GROUP)) break;
        if (h == start || Usable(h)) group.push_back(h);
    }
    auto pos = std::find(group.begin(), group.end(), start) - group.begin();
    auto n = static_cast<std::ptrdiff_t>(group.size());
    return group[static_cast<std::size_t>(previous ? (pos + n - 1) % n : (pos + 1) % n)];
}

BOOL IsDialogMessageW(HWND hDlg, LPMSG msg) {
    if (!msg || !IsWindow(hDlg) || (msg->hwnd != hDlg && !IsChild(hDlg, msg->hwnd))) return FALSE;
    HWND focus = GetFocus();
    HWND target = focus && (focus == hDlg || IsChild(hDlg, focus)) ? focus : msg->hwnd;
    switch (msg->message) {
    case WM_KEYDOWN: {
        LRESULT code = SendMessageW(target, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
        const bool wantsAll = (code & DLGC_WANTALLKEYS) != 0;
        switch (msg->wParam) {
        case VK_TAB:
            if (wantsAll || (code & DLGC_WANTTAB)) break;
            SendMessageW(hDlg, WM_NEXTDLGCTL, GetKeyState(VK_SHIFT) < 0 ? 1 : 0, FALSE);
            return TRUE;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
            if (wantsAll || (code & DLGC_WANTARROWS)) break;
            HWND next = GetNextDlgGroupItem(hDlg, target, msg->wParam == VK_LEFT || msg->wParam == VK_UP);
            if (next && next != DialogChild(hDlg, target)) {
                SendMessageW(hDlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(next), TRUE);
                if ((StyleOf(next) & BS_TYPEMASK) == BS_AUTORADIOBUTTON &&
                    (SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON))
                    SendMessageW(next, BM_CLICK, 0, 0);
            }
            return TRUE;
        }
        case VK_RETURN: {
            if (wantsAll || (code & DLGC_WANTMESSAGE)) break;
            if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
                ClickDefault(hDlg, GetDlgCtrlID(target));
            } else {
                LRESULT def = SendMessageW(hDlg, DM_GETDEFID, 0, 0);
                ClickDefault(hDlg, HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK);
            }
            return TRUE;
        }
        case VK_ESCAPE:
            if (wantsAll || (code & DLGC_WANTMESSAGE)) break;
            ClickDefault(hDlg, IDCANCEL);
            return TRUE;
        default:
            break;
        }
        break;
    }
    case WM_CHAR: {
        if (msg->wParam < 0x20) break;  // Tab, Enter, Escape... went through WM_KEYDOWN
        LRESULT code = SendMessageW(target, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
        if ((code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS)) == 0 && PressMnemonic(hDlg, static_cast<wchar_t>(msg->wParam)))
            return TRUE;
        break;
    }
    case WM_SYSCHAR:
        if (PressMnemonic(hDlg, static_cast<wchar_t>(msg->wParam))) return TRUE;
        break;
    default:
        break;
    }
    TranslateMessage(msg);
    DispatchMessageW(msg);
    return TRUE;
}
