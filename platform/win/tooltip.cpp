// The built-in tool tip control (win/tooltip.h).
#include "win/tooltip.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "win/button.h"
#include "win/timer.h"
#include "win/winimpl.h"

namespace orv::winimpl {

namespace {

constexpr UINT_PTR kAutoPopTimer = 1;
constexpr int kDefaultInitial = 500, kDefaultAutoPop = 5000, kDefaultReshow = 100;

struct Tool {
    TOOLINFOW info{};
    bool callback = false;
    std::wstring text;
};

struct ToolTipState {
    std::vector<Tool> tools;
    bool active = true;
    int initial = kDefaultInitial, autoPop = kDefaultAutoPop, reshow = kDefaultReshow;
    int maxWidth = -1;
    int shown = -1;  // index of the tool whose tip is shown
};

ToolTipState* StateOf(HWND hWnd) { return ControlState<ToolTipState>(hWnd, true); }

int FindTool(const ToolTipState& st, const TOOLINFOW* ti) {
    if (!ti) return -1;
    for (std::size_t i = 0; i < st.tools.size(); ++i)
        if (st.tools[i].info.hwnd == ti->hwnd && st.tools[i].info.uId == ti->uId) return static_cast<int>(i);
    return -1;
}

void SetText(Tool& tool, LPCWSTR text) {
    tool.callback = text == LPSTR_TEXTCALLBACKW;
    tool.text = tool.callback || !text || IS_INTRESOURCE(text) ? L"" : text;
}

NMHDR ToolHeader(HWND hWnd, const Tool& tool, UINT code) {
    return NMHDR{hWnd, tool.info.uId, code};
}

void SendToTool(const Tool& tool, NMHDR* hdr) {
    if (IsWindow(tool.info.hwnd)) SendMessageW(tool.info.hwnd, WM_NOTIFY, hdr->idFrom, reinterpret_cast<LPARAM>(hdr));
}

void Pop(HWND hWnd) {
    ToolTipState* st = StateOf(hWnd);
    if (!st || st->shown < 0) return;
    Tool tool = st->tools[static_cast<std::size_t>(st->shown)];
    st->shown = -1;
    KillTimer(hWnd, kAutoPopTimer);
    SetOwnText(hWnd, L"");
    NMHDR hdr = ToolHeader(hWnd, tool, TTN_POP);
    SendToTool(tool, &hdr);
}

// The text a tool shows now (asking its window for a callback text).
std::wstring TipText(HWND hWnd, std::size_t index) {
    ToolTipState* st = StateOf(hWnd);
    Tool tool = st->tools[index];
    if (!tool.callback) return tool.text;
    NMTTDISPINFOW info{};
    info.hdr = ToolHeader(hWnd, tool, TTN_GETDISPINFOW);
    info.uFlags = tool.info.uFlags;
    info.lParam = tool.info.lParam;
    info.lpszText = info.szText;
    SendToTool(tool, &info.hdr);
    std::wstring text;
    if (info.lpszText && info.lpszText != LPSTR_TEXTCALLBACKW && !IS_INTRESOURCE(info.lpszText)) {
        const std::size_t max = info.lpszText == info.szText ? std::size(info.szText) : static_cast<std::size_t>(-1);
        text.assign(info.lpszText, std::wcslen(info.lpszText) < max ? std::wcslen(info.lpszText) : max);
    }
    st = StateOf(hWnd);
    if (st && (info.uFlags & TTF_DI_SETITEM)) {
        int again = FindTool(*st, &tool.info);
        if (again >= 0) SetText(st->tools[static_cast<std::size_t>(again)], text.c_str());
    }
    return text;
}

void Show(HWND hWnd, std::size_t index) {
    ToolTipState* st = StateOf(hWnd);
    if (static_cast<int>(index) == st->shown) return;
    Pop(hWnd);
    std::wstring text = TipText(hWnd, index);
    st = StateOf(hWnd);
    if (!st || index >= st->tools.size() || text.empty()) return;
    st->shown = static_cast<int>(index);
    SetOwnText(hWnd, text);
    if (st->autoPop > 0) SetTimer(hWnd, kAutoPopTimer, static_cast<UINT>(st->autoPop), nullptr);
    Tool tool = st->tools[index];
    NMHDR hdr = ToolHeader(hWnd, tool, TTN_SHOW);
    SendToTool(tool, &hdr);
}

int ToolAt(const ToolTipState& st, const MSG& msg) {
    for (std::size_t i = 0; i < st.tools.size(); ++i) {
        const TOOLINFOW& ti = st.tools[i].info;
        if (ti.uFlags & TTF_IDISHWND) {
            if (reinterpret_cast<HWND>(ti.uId) == msg.hwnd) return static_cast<int>(i);
            continue;
        }
        const int x = GET_X_LPARAM(msg.lParam), y = GET_Y_LPARAM(msg.lParam);
        if (ti.hwnd == msg.hwnd && x >= ti.rect.left && x < ti.rect.right && y >= ti.rect.top && y < ti.rect.bottom)
            return static_cast<int>(i);
    }
    return -1;
}

void Relay(HWND hWnd, const MSG* msg) {
    ToolTipState* st = StateOf(hWnd);
    if (!msg || !st) return;
    if (msg->message == WM_MOUSEMOVE) {
        int tool = st->active ? ToolAt(*st, *msg) : -1;
        if (tool >= 0) Show(hWnd, static_cast<std::size_t>(tool));
        else Pop(hWnd);
    } else if (msg->message >= WM_LBUTTONDOWN && msg->message <= WM_MOUSELAST) {
        Pop(hWnd);
    }
}

int DelayOf(const ToolTipState& st, WPARAM which) {
    switch (which) {
    case TTDT_RESHOW: return st.reshow;
    case TTDT_AUTOPOP: return st.autoPop;
    case TTDT_INITIAL: return st.initial;
    default: return st.initial;
    }
}

void SetDelay(ToolTipState& st, WPARAM which, LPARAM lParam) {
    const bool reset = static_cast<SHORT>(LOWORD(lParam)) < 0;
    const int ms = static_cast<int>(LOWORD(lParam));
    switch (which) {
    case TTDT_RESHOW: st.reshow = reset ? kDefaultReshow : ms; break;
    case TTDT_AUTOPOP: st.autoPop = reset ? kDefaultAutoPop : ms; break;
    case TTDT_INITIAL: st.initial = reset ? kDefaultInitial : ms; break;
    case TTDT_AUTOMATIC:
        st.initial = reset ? kDefaultInitial : ms;
        st.autoPop = reset ? kDefaultAutoPop : ms * 10;
        st.reshow = reset ? kDefaultReshow : ms / 5;
        break;
    default: break;
    }
}

}  // namespace

LRESULT ToolTipProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!IsWindow(hWnd)) return 0;
    if (msg == WM_NCDESTROY) {
        FreeControlState<ToolTipState>(hWnd);
        return DefWindowProcW(hWnd, msg, wParam, lParam);
    }
    ToolTipState* pst = StateOf(hWnd);
    if (!pst) return 0;
    ToolTipState& st = *pst;
    auto* ti = reinterpret_cast<TOOLINFOW*>(lParam);
    switch (msg) {
    case TTM_ADDTOOLW: {
        if (!ti || FindTool(st, ti) >= 0) return FALSE;
        Tool tool;
        tool.info = *ti;
        tool.info.lpszText = nullptr;
        SetText(tool, ti->lpszText);
        st.tools.push_back(std::move(tool));
        return TRUE;
    }
    case TTM_DELTOOLW: {
        int at = FindTool(st, ti);
        if (at < 0) return 0;
        if (at == st.shown) Pop(hWnd);
        ToolTipState* now = StateOf(hWnd);
        at = FindTool(*now, ti);
        if (at < 0) return 0;
        now->tools.erase(now->tools.begin() + at);
        if (now->shown > at) --now->shown;
        return 0;
    }
    case TTM_UPDATETIPTEXTW: {
        int at = FindTool(st, ti);
        if (at < 0) return 0;
        SetText(st.tools[static_cast<std::size_t>(at)], ti->lpszText);
        if (at == st.shown) SetOwnText(hWnd, st.tools[static_cast<std::size_t>(at)].text);
        return 0;
    }
    case TTM_NEWTOOLRECTW: {
        int at = FindTool(st, ti);
        if (at >= 0) st.tools[static_cast<std::size_t>(at)].info.rect = ti->rect;
        return 0;
    }
    case TTM_GETTEXTW: {
        int at = FindTool(st, ti);
        if (at < 0 || !ti->lpszText) return 0;
        const std::wstring& text = st.tools[static_cast<std::size_t>(at)].text;
        std::size_t size = wParam ? static_cast<std::size_t>(wParam) : static_cast<std::size_t>(kToolTipTextMax);
        std::size_t n = std::min(text.size(), size - 1);
        std::wmemcpy(ti->lpszText, text.data(), n);
        ti->lpszText[n] = L'\0';
        return static_cast<LRESULT>(n);
    }
    case TTM_GETTOOLINFOW:
    case TTM_GETCURRENTTOOLW: {
        int at = msg == TTM_GETTOOLINFOW ? FindTool(st, ti) : st.shown;
        if (at < 0) return FALSE;
        if (ti) {
            LPWSTR buffer = ti->lpszText;
            *ti = st.tools[static_cast<std::size_t>(at)].info;
            ti->lpszText = st.tools[static_cast<std::size_t>(at)].callback ? LPSTR_TEXTCALLBACKW : buffer;
        }
        return TRUE;
    }
    case TTM_SETTOOLINFOW: {
        int at = FindTool(st, ti);
        if (at < 0) return 0;
        Tool& tool = st.tools[static_cast<std::size_t>(at)];
        tool.info = *ti;
        tool.info.lpszText = nullptr;
        return 0;
    }
    case TTM_GETTOOLCOUNT:
        return static_cast<LRESULT>(st.tools.size());
    case TTM_ACTIVATE:
        st.active = wParam != 0;
        if (!st.active) Pop(hWnd);
        return 0;
    case TTM_RELAYEVENT:
        Relay(hWnd, reinterpret_cast<const MSG*>(lParam));
        return 0;
    case TTM_POP:
        Pop(hWnd);
        return 0;
    case TTM_SETDELAYTIME:
        SetDelay(st, wParam, lParam);
        return 0;
    case TTM_GETDELAYTIME:
        return DelayOf(st, wParam);
    case TTM_SETMAXTIPWIDTH: {
        int old = st.maxWidth;
        st.maxWidth = static_cast<int>(lParam) < 0 ? -1 : static_cast<int>(lParam);
        return old;
    }
    case TTM_GETMAXTIPWIDTH:
        return st.maxWidth;
    case WM_TIMER:
        if (wParam == kAutoPopTimer) Pop(hWnd);
        return 0;
    default:
        return DefWindowProcW(hWnd, msg, wParam, lParam);
    }
}

}  // namespace orv::winimpl
