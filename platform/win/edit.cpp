// The built-in edit control (win/edit.h).
#include "win/edit.h"

#include <algorithm>
#include <string>

#include "ui/beep.h"
#include "win/button.h"
#include "win/clipboard.h"
#include "win/geometry.h"
#include "win/keystate.h"
#include "win/menu.h"
#include "win/textmetrics.h"
#include "win/winimpl.h"

namespace orv::winimpl {

namespace {

constexpr DWORD kDefaultLimit = 30000;
constexpr DWORD kMaximumLimit = 0x7FFFFFFE;
constexpr int kFontMargin = 3;

enum class Step { Typing, Other, None };

struct EditState {
    DWORD anchor = 0;  // the fixed end of the selection
    DWORD caret = 0;   // the moving end
    DWORD limit = kDefaultLimit;
    int leftMargin = 0, rightMargin = 0;
    WCHAR passwordChar = 0;
    bool modified = false;
    // The undo step: the text and selection of before it.
    bool hasUndo = false;
    std::wstring undoText;
    DWORD undoAnchor = 0, undoCaret = 0;
    bool typing = false;  // the step is typing that goes on at the caret
};

EditState& StateOf(HWND hWnd) { return *ControlState<EditState>(hWnd, true); }

DWORD Style(HWND hWnd) { return static_cast<DWORD>(GetWindowLongPtrW(hWnd, GWL_STYLE)); }

DWORD SelFirst(const EditState& st) { return std::min(st.anchor, st.caret); }
DWORD SelLast(const EditState& st) { return std::max(st.anchor, st.caret); }

void NotifyChange(HWND hWnd) {
    if (RichEditWants(hWnd, EN_UPDATE)) NotifyParent(hWnd, EN_UPDATE);
    if (RichEditWants(hWnd, EN_CHANGE)) NotifyParent(hWnd, EN_CHANGE);
}

// Replaces [from, to) by `insert` as a change of kind `step`; `byUser` applies the limit
// (cutting the insertion, or refusing it whole for typing). False when nothing changed.
bool Change(HWND hWnd, DWORD from, DWORD to, std::wstring insert, Step step, bool byUser) {
    EditState& st = StateOf(hWnd);
    std::wstring text = OwnText(hWnd);
    from = std::min<DWORD>(from, static_cast<DWORD>(text.size()));
    to = std::clamp<DWORD>(to, from, static_cast<DWORD>(text.size()));
    if (byUser) {
        std::size_t kept = text.size() - (to - from);
        std::size_t room = st.limit > kept ? st.limit - kept : 0;
        if (insert.size() > room) {
            if (step == Step::Typing) {
                insert.clear();
                MessageBeep(MB_OK);
            } else {
                insert.resize(room);
            }
            NotifyParent(hWnd, EN_MAXTEXT);
            if (insert.empty() && from == to) return false;
        }
    }
    if (insert.empty() && from == to) return false;
    bool continues = step == Step::Typing && st.typing && st.hasUndo && from == to && from == st.caret;
    if (step == Step::None) {
        st.hasUndo = false;
    } else if (!continues) {
        st.hasUndo = true;
        st.undoText = text;
        st.undoAnchor = st.anchor;
        st.undoCaret = st.caret;
    }
    st.typing = step == Step::Typing;
    text.replace(from, to - from, insert);
    SetOwnText(hWnd, text);
    st.anchor = st.caret = from + static_cast<DWORD>(insert.size());
    st.modified = true;
    NotifyChange(hWnd);
    return true;
}

bool ReplaceSelection(HWND hWnd, const std::wstring& insert, Step step, bool byUser) {
    EditState& st = StateOf(hWnd);
    return Change(hWnd, SelFirst(st), SelLast(st), insert, step, byUser);
}

std::wstring SelectedText(HWND hWnd) {
    EditState& st = StateOf(hWnd);
    std::wstring text = OwnText(hWnd);
    DWORD first = std::min<DWORD>(SelFirst(st), static_cast<DWORD>(text.size()));
    DWORD last = std::min<DWORD>(SelLast(st), static_cast<DWORD>(text.size()));
    return text.substr(first, last - first);
}

bool ReadOnly(HWND hWnd) { return (Style(hWnd) & ES_READONLY) != 0; }
bool Multiline(HWND hWnd) { return (Style(hWnd) & ES_MULTILINE) != 0; }

void Copy(HWND hWnd) {
    if (StateOf(hWnd).passwordChar) return;
    std::wstring selected = SelectedText(hWnd);
    if (!selected.empty()) orv::SetClipboardText(hWnd, selected);
}

void Paste(HWND hWnd) {
    if (ReadOnly(hWnd)) return;
    std::wstring text;
    if (!orv::GetClipboardText(hWnd, text)) return;
    if (!Multiline(hWnd)) {
        std::size_t end = text.find_first_of(L"\r\n");
        if (end != std::wstring::npos) text.resize(end);
    }
    ReplaceSelection(hWnd, text, Step::Other, true);
}

// Deletes the selection, or else the character before (backward) or after the caret (a
// line break "\r\n" as one).
void Delete(HWND hWnd, bool backward) {
    EditState& st = StateOf(hWnd);
    if (st.anchor != st.caret) {
        ReplaceSelection(hWnd, L"", Step::Other, true);
        return;
    }
    std::wstring text = OwnText(hWnd);
    DWORD at = std::min<DWORD>(st.caret, static_cast<DWORD>(text.size()));
    if (backward) {
        if (at == 0) return;
        DWORD from = at - 1;
        if (from > 0 && text.compare(from - 1, 2, L"\r\n") == 0) --from;
        Change(hWnd, from, at, L"", Step::Other, true);
    } else {
        if (at >= text.size()) return;
        DWORD to = at + 1;
        if (text.compare(at, 2, L"\r\n") == 0) ++to;
        Change(hWnd, at, to, L"", Step::Other, true);
    }
}

bool Undo(HWND hWnd) {
    EditState& st = StateOf(hWnd);
    if (!st.hasUndo) return false;
    std::wstring current = OwnText(hWnd);
    SetOwnText(hWnd, st.undoText);
    st.undoText = current;
    std::swap(st.anchor, st.undoAnchor);
    std::swap(st.caret, st.undoCaret);
    st.typing = false;
    st.modified = true;
    NotifyChange(hWnd);
    return true;
}

void SetSelection(EditState& st, DWORD length, LONG_PTR start, LONG_PTR end) {
    auto clamp = [length](LONG_PTR v) { return static_cast<DWORD>(v < 0 || v > static_cast<LONG_PTR>(length) ? length : v); };
    if (static_cast<int>(start) == -1) {
        st.anchor = st.caret = std::min(st.caret, length);
        return;
    }
    st.anchor = clamp(start);
    st.caret = clamp(end);
    st.typing = false;
}

void OnChar(HWND hWnd, WCHAR ch) {
    EditState& st = StateOf(hWnd);
    switch (ch) {
    case 1:  // Ctrl+A
        st.anchor = 0;
        st.caret = static_cast<DWORD>(OwnText(hWnd).size());
        return;
    case 3: Copy(hWnd); return;
    case 0x16: Paste(hWnd); return;
    case 0x18: SendMessageW(hWnd, WM_CUT, 0, 0); return;
    case 0x1A: Undo(hWnd); return;
    default: break;
    }
    if (ReadOnly(hWnd)) {
        if (ch == 8 || ch >= 0x20) MessageBeep(MB_OK);
        return;
    }
    if (ch == 8) {
        Delete(hWnd, true);
        return;
    }
    if (ch == L'\r') {
        if (Multiline(hWnd)) ReplaceSelection(hWnd, L"\r\n", Step::Other, true);
        return;
    }
    if (ch < 0x20 || ch == 0x7F) return;
    if ((Style(hWnd) & ES_NUMBER) && (ch < L'0' || ch > L'9')) {
        MessageBeep(MB_OK);
        return;
    }
    ReplaceSelection(hWnd, std::wstring(1, ch), Step::Typing, true);
}

void OnKeyDown(HWND hWnd, UINT vk) {
    EditState& st = StateOf(hWnd);
    const DWORD length = static_cast<DWORD>(OwnText(hWnd).size());
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    auto moveTo = [&](DWORD to) {
        st.caret = std::min(to, length);
        if (!shift) st.anchor = st.caret;
        st.typing = false;
    };
    switch (vk) {
    case VK_DELETE:
        if (!ReadOnly(hWnd)) Delete(hWnd, false);
        return;
    case VK_LEFT:
        if (!shift && st.anchor != st.caret) moveTo(SelFirst(st));
        else moveTo(st.caret > 0 ? st.caret - 1 : 0);
        return;
    case VK_RIGHT:
        if (!shift && st.anchor != st.caret) moveTo(SelLast(st));
        else moveTo(st.caret + 1);
        return;
    case VK_HOME:
    case VK_END: {
        std::wstring text = OwnText(hWnd);
        DWORD at = std::min(st.caret, length);
        if (!Multiline(hWnd)) {
            moveTo(vk == VK_HOME ? 0 : length);
        } else if (vk == VK_HOME) {
            std::size_t nl = at == 0 ? std::wstring::npos : text.rfind(L'\n', at - 1);
            moveTo(nl == std::wstring::npos ? 0 : static_cast<DWORD>(nl + 1));
        } else {
            std::size_t cr = text.find(L"\r\n", at);
            moveTo(cr == std::wstring::npos ? length : static_cast<DWORD>(cr));
        }
        return;
    }
    default:
        return;
    }
}

// The edit's own context menu: its items are the messages the edit sends itself when one is
// chosen (Select All is EM_SETSEL over the whole text); any other item a hook appended while
// the menu was open is sent the same way, as a message of its id.
void ShowContextMenu(HWND hWnd, LPARAM at) {
    if (GetFocus() != hWnd) SetFocus(hWnd);
    if (!IsWindow(hWnd)) return;
    EditState& st = StateOf(hWnd);
    const bool readOnly = ReadOnly(hWnd);
    const bool selected = st.anchor != st.caret;
    const bool password = st.passwordChar != 0;
    const DWORD length = static_cast<DWORD>(OwnText(hWnd).size());
    const bool allSelected = SelFirst(st) == 0 && SelLast(st) >= length;
    auto state = [](bool enabled) { return MF_STRING | (enabled ? MF_ENABLED : MF_GRAYED); };
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, state(st.hasUndo && !readOnly), WM_UNDO, L"&Undo");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, state(selected && !readOnly && !password), WM_CUT, L"Cu&t");
    AppendMenuW(menu, state(selected && !password), WM_COPY, L"&Copy");
    AppendMenuW(menu, state(!readOnly && IsClipboardFormatAvailable(CF_UNICODETEXT)), WM_PASTE, L"&Paste");
    AppendMenuW(menu, state(selected && !readOnly), WM_CLEAR, L"&Delete");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, state(length > 0 && !allSelected), EM_SETSEL, L"Select &All");
    UINT chosen = static_cast<UINT>(TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD,
                                                   GET_X_LPARAM(at), GET_Y_LPARAM(at), 0, hWnd, nullptr));
    DestroyMenu(menu);
    if (chosen && IsWindow(hWnd)) SendMessageW(hWnd, chosen, 0, chosen == EM_SETSEL ? -1 : 0);
}

// The caret of a focused edit stands before the character at the moving end of the
// selection: the left margin plus the width of its line's text before it, one line high.
void PlaceCaret(HWND hWnd) {
    if (GetFocus() != hWnd || !IsWindow(hWnd)) return;
    EditState& st = StateOf(hWnd);
    std::wstring text = OwnText(hWnd);
    std::size_t at = std::min<std::size_t>(st.caret, text.size());
    std::size_t lineStart = at == 0 ? std::wstring::npos : text.rfind(L'\n', at - 1);
    lineStart = lineStart == std::wstring::npos ? 0 : lineStart + 1;
    int line = static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(lineStart), L'\n'));
    SetCaretPos(st.leftMargin + orv::TextExtent(std::wstring_view(text).substr(lineStart, at - lineStart)).cx,
                line * orv::kTextCharHeight);
}

LRESULT EditMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);

}  // namespace

LRESULT EditProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!IsWindow(hWnd)) return 0;
    if (msg == WM_SETFOCUS) CreateCaret(hWnd, nullptr, 1, orv::kTextCharHeight);
    LRESULT result = EditMessage(hWnd, msg, wParam, lParam);
    if (msg == WM_KILLFOCUS) {
        DestroyCaret();
    } else if (msg != WM_NCDESTROY) {
        PlaceCaret(hWnd);
    }
    return result;
}

namespace {

LRESULT EditMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_NCCREATE: {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
        EditState& st = StateOf(hWnd);
        if (cs && (static_cast<DWORD>(cs->style) & ES_PASSWORD)) st.passwordChar = L'*';
        return DefWindowProcW(hWnd, msg, wParam, lParam);
    }
    case WM_NCDESTROY:
        FreeControlState<EditState>(hWnd);
        return DefWindowProcW(hWnd, msg, wParam, lParam);
    case WM_SETTEXT: {
        LRESULT r = DefWindowProcW(hWnd, msg, wParam, lParam);
        EditState& st = StateOf(hWnd);
        st.modified = false;
        st.hasUndo = false;
        st.typing = false;
        st.anchor = st.caret = 0;
        if (!Multiline(hWnd) && RichEditWants(hWnd, EN_CHANGE)) NotifyParent(hWnd, EN_CHANGE);
        return r;
    }
    case WM_CHAR:
        OnChar(hWnd, static_cast<WCHAR>(wParam));
        return 0;
    case WM_KEYDOWN:
        if (!ComboEditKey(hWnd, static_cast<UINT>(wParam))) OnKeyDown(hWnd, static_cast<UINT>(wParam));
        return 0;
    case WM_LBUTTONDOWN:
        if (IsWindowEnabled(hWnd) && GetFocus() != hWnd) SetFocus(hWnd);
        return 0;
    case WM_SETFOCUS:
        NotifyParent(hWnd, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        NotifyParent(hWnd, EN_KILLFOCUS);
        return 0;
    case WM_CONTEXTMENU:
        ShowContextMenu(hWnd, lParam);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS |
               (Multiline(hWnd) || ComboEditDropped(hWnd) ? DLGC_WANTALLKEYS : 0);
    case WM_COPY:
        Copy(hWnd);
        return 0;
    case WM_CUT:
        if (!ReadOnly(hWnd) && !StateOf(hWnd).passwordChar && StateOf(hWnd).anchor != StateOf(hWnd).caret) {
            Copy(hWnd);
            ReplaceSelection(hWnd, L"", Step::Other, true);
        }
        return 0;
    case WM_PASTE:
        Paste(hWnd);
        return 0;
    case WM_CLEAR:
        if (!ReadOnly(hWnd)) ReplaceSelection(hWnd, L"", Step::Other, true);
        return 0;
    case WM_UNDO:
    case EM_UNDO:
        return Undo(hWnd) ? TRUE : FALSE;
    case EM_CANUNDO:
        return StateOf(hWnd).hasUndo ? TRUE : FALSE;
    case EM_EMPTYUNDOBUFFER:
        StateOf(hWnd).hasUndo = false;
        StateOf(hWnd).typing = false;
        return 0;
    case EM_REPLACESEL: {
        auto* text = reinterpret_cast<LPCWSTR>(lParam);
        ReplaceSelection(hWnd, text ? text : L"", wParam ? Step::Other : Step::None, true);
        return 0;
    }
    case EM_SETSEL:
        SetSelection(StateOf(hWnd), static_cast<DWORD>(OwnText(hWnd).size()), static_cast<LONG_PTR>(wParam), lParam);
        return 0;
    case EM_GETSEL: {
        EditState& st = StateOf(hWnd);
        if (auto* first = reinterpret_cast<DWORD*>(wParam)) *first = SelFirst(st);
        if (auto* last = reinterpret_cast<DWORD*>(lParam)) *last = SelLast(st);
        return MAKELONG(SelFirst(st), SelLast(st));
    }
    case EM_SCROLLCARET:
        return TRUE;
    case EM_GETMODIFY:
        return StateOf(hWnd).modified ? TRUE : FALSE;
    case EM_SETMODIFY:
        StateOf(hWnd).modified = wParam != 0;
        return 0;
    case EM_LIMITTEXT:
        StateOf(hWnd).limit = wParam == 0 || wParam > kMaximumLimit ? kMaximumLimit : static_cast<DWORD>(wParam);
        return 0;
    case EM_GETLIMITTEXT:
        return StateOf(hWnd).limit;
    case EM_SETMARGINS: {
        EditState& st = StateOf(hWnd);
        if (wParam == EC_USEFONTINFO) {
            st.leftMargin = st.rightMargin = kFontMargin;
            return 0;
        }
        if (wParam & EC_LEFTMARGIN) st.leftMargin = static_cast<SHORT>(LOWORD(lParam));
        if (wParam & EC_RIGHTMARGIN) st.rightMargin = static_cast<SHORT>(HIWORD(lParam));
        return 0;
    }
    case EM_GETMARGINS: {
        EditState& st = StateOf(hWnd);
        return MAKELONG(st.leftMargin, st.rightMargin);
    }
    case EM_SETPASSWORDCHAR:
        StateOf(hWnd).passwordChar = static_cast<WCHAR>(wParam);
        return 0;
    case EM_GETPASSWORDCHAR:
        return StateOf(hWnd).passwordChar;
    case EM_SETREADONLY: {
        DWORD style = Style(hWnd);
        style = wParam ? (style | ES_READONLY) : (style & ~static_cast<DWORD>(ES_READONLY));
        SetWindowLongPtrW(hWnd, GWL_STYLE, static_cast<LONG_PTR>(style));
        return TRUE;
    }
    default:
        return DefWindowProcW(hWnd, msg, wParam, lParam);
    }
}

}  // namespace

}  // namespace orv::winimpl
