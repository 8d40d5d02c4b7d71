#include "win/combobox.h"

#include <cwctype>
#include <string>
#include <vector>

#include "win/window.h"
#include "win/winimpl.h"

namespace orv::winimpl {

namespace {

struct ComboState {
    std::vector<std::wstring> items;
    int selection = CB_ERR;
};

// The list lives behind the first extra slot of the window, made on first use.
ComboState* State(HWND hWnd, bool create) {
    auto* state = reinterpret_cast<ComboState*>(GetWindowLongPtrW(hWnd, 0));
    if (!state && create) {
        state = new ComboState;
        SetWindowLongPtrW(hWnd, 0, reinterpret_cast<LONG_PTR>(state));
    }
    return state;
}

// Selects `index` (CB_ERR: nothing) and makes the window text follow.
LRESULT Select(HWND hWnd, ComboState& state, int index) {
    state.selection = index;
    std::wstring text = index == CB_ERR ? std::wstring() : state.items[static_cast<std::size_t>(index)];
    DefWindowProcW(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    return index;
}

bool InRange(const ComboState& state, WPARAM index) { return index < state.items.size(); }

}  // namespace

LRESULT ComboBoxProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case CB_ADDSTRING: {
        auto* text = reinterpret_cast<LPCWSTR>(lParam);
        if (!text) return CB_ERR;
        ComboState& state = *State(hWnd, true);
        std::wstring item(text);
        std::size_t at = state.items.size();
        if (GetWindowLongPtrW(hWnd, GWL_STYLE) & CBS_SORT) {
            at = 0;
            while (at < state.items.size() && CompareNoCase(state.items[at], item) <= 0) ++at;
        }
        state.items.insert(state.items.begin() + static_cast<std::ptrdiff_t>(at), item);
        if (state.selection != CB_ERR && static_cast<std::size_t>(state.selection) >= at) ++state.selection;
        return static_cast<LRESULT>(at);
    }
    case CB_RESETCONTENT: {
        ComboState& state = *State(hWnd, true);
        state.items.clear();
        Select(hWnd, state, CB_ERR);
        return TRUE;
    }
    case CB_GETCOUNT: {
        ComboState* state = State(hWnd, false);
        return state ? static_cast<LRESULT>(state->items.size()) : 0;
    }
    case CB_GETCURSEL: {
        ComboState* state = State(hWnd, false);
        return state ? state->selection : CB_ERR;
    }
    case CB_SETCURSEL: {
        ComboState& state = *State(hWnd, true);
        if (!InRange(state, wParam)) {
            Select(hWnd, state, CB_ERR);
            return CB_ERR;
        }
        return Select(hWnd, state, static_cast<int>(wParam));
    }
    case CB_GETLBTEXTLEN:
    case CB_GETLBTEXT: {
        ComboState* state = State(hWnd, false);
        if (!state || !InRange(*state, wParam)) return CB_ERR;
        const std::wstring& item = state->items[wParam];
        if (msg == CB_GETLBTEXT) {
            auto* buffer = reinterpret_cast<LPWSTR>(lParam);
            if (!buffer) return CB_ERR;
            std::copy(item.begin(), item.end(), buffer);
            buffer[item.size()] = L'\0';
        }
        return static_cast<LRESULT>(item.size());
    }
    case CB_SELECTSTRING: {
        auto* prefix = reinterpret_cast<LPCWSTR>(lParam);
        ComboState* state = State(hWnd, false);
        if (!prefix || !state || state->items.empty()) return CB_ERR;
        const std::size_t count = state->items.size();
        const int start = static_cast<int>(wParam);
        const std::size_t first = start < 0 || static_cast<std::size_t>(start) >= count ? 0 : static_cast<std::size_t>(start) + 1;
        for (std::size_t step = 0; step < count; ++step) {
            std::size_t i = (first + step) % count;
            if (StartsWithNoCase(state->items[i], prefix)) return Select(hWnd, *state, static_cast<int>(i));
        }
        return CB_ERR;
    }
    case CB_SHOWDROPDOWN: {
        HWND parent = GetParent(hWnd);
        if (wParam && parent)
            SendMessageW(parent, WM_COMMAND, MAKELONG(static_cast<WORD>(GetDlgCtrlID(hWnd)), CBN_DROPDOWN),
                         reinterpret_cast<LPARAM>(hWnd));
        return TRUE;
    }
    case WM_NCDESTROY: {
        delete State(hWnd, false);
        SetWindowLongPtrW(hWnd, 0, 0);
        return DefWindowProcW(hWnd, msg, wParam, lParam);
    }
    default:
        return DefWindowProcW(hWnd, msg, wParam, lParam);
    }
}

}  // namespace orv::winimpl
