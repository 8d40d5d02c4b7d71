#include "support/window_driver.h"

#include <cstdlib>
#include <vector>

#include "support/test_env.h"
#include "win/painter.h"

namespace orvtest {

namespace {

std::wstring WithoutMarks(const std::wstring& text) {
    std::wstring out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'&' && i + 1 < text.size()) ++i;
        out.push_back(text[i]);
    }
    return out;
}

std::wstring TextOf(HWND h) {
    int n = GetWindowTextLengthW(h);
    std::wstring text(static_cast<std::size_t>(n) + 1, L'\0');
    GetWindowTextW(h, text.data(), n + 1);
    text.resize(static_cast<std::size_t>(n));
    return text;
}

HWND Search(HWND root, const std::function<bool(HWND)>& match) {
    for (HWND c = GetWindow(root, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (match(c)) return c;
        if (HWND inner = Search(c, match)) return inner;
    }
    return nullptr;
}

void Post(UINT msg, WPARAM wParam, LPARAM lParam, HWND to = nullptr) {
    HWND target = to ? to : GetFocus();
    if (target) PostMessageW(target, msg, wParam, lParam);
}

void ClickAt(HWND h, LPARAM at) {
    Post(WM_LBUTTONDOWN, MK_LBUTTON, at, h);
    Post(WM_LBUTTONUP, 0, at, h);
    WindowDriver::Pump();
}

int EntryIndex(HWND h, bool combo, const std::wstring& text) {
    return static_cast<int>(SendMessageW(h, combo ? CB_FINDSTRINGEXACT : LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                         reinterpret_cast<LPARAM>(text.c_str())));
}

}  // namespace

HWND WindowDriver::Find(HWND root, int id) {
    return Search(root, [id](HWND h) { return GetDlgCtrlID(h) == id; });
}

HWND WindowDriver::FindByText(HWND root, const std::wstring& text) {
    return Search(root, [&](HWND h) { return WithoutMarks(TextOf(h)) == text; });
}

void WindowDriver::Type(const std::wstring& text, HWND target) {
    if (target && GetFocus() != target) SetFocus(target);
    for (wchar_t c : text) Post(WM_CHAR, static_cast<WPARAM>(c), 1);
    Pump();
}

void WindowDriver::Press(UINT vk, bool shift) {
    if (shift) orv::SetKeyStateForTest(VK_SHIFT, true);
    Post(WM_KEYDOWN, vk, 1);
    Post(WM_KEYUP, vk, 1);
    Pump();
    if (shift) orv::SetKeyStateForTest(VK_SHIFT, false);
}

void WindowDriver::PressLater(UINT vk) {
    Post(WM_KEYDOWN, vk, 1);
    Post(WM_KEYUP, vk, 1);
}

void WindowDriver::PressWith(const std::vector<UINT>& held, UINT vk) {
    bool alt = false;
    for (UINT k : held) {
        orv::SetKeyStateForTest(static_cast<int>(k), true);
        alt = alt || k == VK_MENU;
    }
    const LPARAM context = alt ? (1 | (LPARAM{1} << 29)) : 1;
    Post(alt ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, context);
    Post(alt ? WM_SYSKEYUP : WM_KEYUP, vk, context);
    Pump();
    for (UINT k : held) orv::SetKeyStateForTest(static_cast<int>(k), false);
}

void WindowDriver::Click(HWND control) {
    RECT r{};
    GetClientRect(control, &r);
    ClickAt(control, MAKELPARAM(r.right / 2, 1));
}

void WindowDriver::DoubleClick(HWND window, const std::vector<UINT>& held) {
    RECT r{};
    GetClientRect(window, &r);
    const LPARAM at = MAKELPARAM(r.right / 2, r.bottom / 2);
    for (UINT key : held) orv::SetKeyStateForTest(static_cast<int>(key), true);
    Post(WM_LBUTTONDOWN, MK_LBUTTON, at, window);
    Post(WM_LBUTTONUP, 0, at, window);
    Post(WM_LBUTTONDBLCLK, MK_LBUTTON, at, window);
    Post(WM_LBUTTONUP, 0, at, window);
    Pump();
    for (UINT key : held) orv::SetKeyStateForTest(static_cast<int>(key), false);
}

void WindowDriver::ClickPoint(HWND window, POINT at) { ClickAt(window, MAKELPARAM(at.x, at.y)); }

void WindowDriver::DoubleClickPoint(HWND window, POINT at) {
    const LPARAM where = MAKELPARAM(at.x, at.y);
    Post(WM_LBUTTONDOWN, MK_LBUTTON, where, window);
    Post(WM_LBUTTONUP, 0, where, window);
    Post(WM_LBUTTONDBLCLK, MK_LBUTTON, where, window);
    Post(WM_LBUTTONUP, 0, where, window);
    Pump();
}

void WindowDriver::Wheel(HWND window, int notches) {
    Post(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(static_cast<SHORT>(notches * WHEEL_DELTA))), 0, window);
    Pump();
}

void WindowDriver::DragSize(HWND window, int width, int height) {
    SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    Pump();
}

void WindowDriver::Check(HWND box, UINT check) {
    for (int i = 0; i < 3 && static_cast<UINT>(SendMessageW(box, BM_GETCHECK, 0, 0)) != check; ++i) Click(box);
}

bool WindowDriver::Pick(HWND control, const std::wstring& text) {
    wchar_t cls[16] = {};
    GetClassNameW(control, cls, 16);
    const bool combo = std::wstring(cls) == L"ComboBox";
    int index = EntryIndex(control, combo, text);
    if (index < 0) return false;
    HWND list = control;
    if (combo) {
        if (!SendMessageW(control, CB_GETDROPPEDSTATE, 0, 0)) {
            RECT r{};
            GetClientRect(control, &r);
            ClickAt(control, MAKELPARAM(r.right - 4, 1));  // on the drop-down button
        }
        list = nullptr;
        for (HWND h = FindWindowExW(nullptr, nullptr, L"ComboLBox", nullptr); h;
             h = FindWindowExW(nullptr, h, L"ComboLBox", nullptr))
            if (IsWindowVisible(h)) list = h;
        if (!list) list = GetDlgItem(control, ORV_COMBO_LIST_ID);  // a simple combo
        if (!list) return false;
    }
    int top = static_cast<int>(SendMessageW(list, LB_GETTOPINDEX, 0, 0));
    if (index < top) {
        SendMessageW(list, LB_SETTOPINDEX, static_cast<WPARAM>(index), 0);
        top = index;
    }
    int height = static_cast<int>(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
    ClickAt(list, MAKELPARAM(2, (index - top) * height + 1));
    return true;
}

bool WindowDriver::PickTab(HWND tab, int index) {
    RECT r{};
    if (!SendMessageW(tab, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r))) return false;
    ClickAt(tab, MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    return true;
}

void WindowDriver::RightClick(HWND control) {
    RECT r{};
    GetClientRect(control, &r);
    const LPARAM at = MAKELPARAM(r.right / 2, r.bottom / 2);
    Post(WM_RBUTTONDOWN, MK_RBUTTON, at, control);
    Post(WM_RBUTTONUP, 0, at, control);
    Pump();
}

bool WindowDriver::Scroll(HWND window, int bar, WORD code, int thumb) {
    bool taken = orv::ScrollBarAction(window, bar, code, thumb);
    Pump();
    return taken;
}

void WindowDriver::ClickDay(HWND calendar, int day) {
    SYSTEMTIME first{};
    SendMessageW(calendar, MCM_GETCURSEL, 0, reinterpret_cast<LPARAM>(&first));
    first.wDay = 1;
    FILETIME ft{};
    SystemTimeToFileTime(&first, &ft);
    FileTimeToSystemTime(&ft, &first);  // gives the weekday
    const int cell = (first.wDayOfWeek + 6) % 7 + day - 1;  // weeks start on Monday
    const int left = (GetWindowLongPtrW(calendar, GWL_STYLE) & MCS_WEEKNUMBERS) ? orv::kMonthCalColumnWidth : 0;
    const int x = left + (cell % 7) * orv::kMonthCalColumnWidth + orv::kMonthCalColumnWidth / 2;
    const int y = (2 + cell / 7) * orv::kMonthCalRowHeight + orv::kMonthCalRowHeight / 2;
    ClickAt(calendar, MAKELPARAM(x, y));
}

WindowDriver::MenuAnswer::MenuAnswer(std::vector<std::wstring> path) : m_path(std::move(path)) {
    orv::SetPopupMenuHandler([this](HMENU menu, HWND owner) { Look(menu, owner); });
}

WindowDriver::MenuAnswer::~MenuAnswer() { orv::SetPopupMenuHandler(nullptr); }

const WindowDriver::MenuAnswer::Entry* WindowDriver::MenuAnswer::Find(const std::wstring& text) const {
    for (auto list = m_seen.rbegin(); list != m_seen.rend(); ++list)
        for (const Entry& e : *list)
            if (WithoutMarks(e.text) == text) return &e;
    return nullptr;
}

void WindowDriver::MenuAnswer::Look(HMENU menu, HWND owner) {
    const int count = GetMenuItemCount(menu);
    std::vector<Entry> shown;
    int highlighted = -1, target = -1;
    std::vector<int> selectable;  // positions the arrow keys stop at
    for (int i = 0; i < count; ++i) {
        Entry e;
        e.state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        e.id = GetMenuItemID(menu, i);
        int n = GetMenuStringW(menu, static_cast<UINT>(i), nullptr, 0, MF_BYPOSITION);
        e.text.assign(static_cast<std::size_t>(n) + 1, L'\0');
        GetMenuStringW(menu, static_cast<UINT>(i), e.text.data(), n + 1, MF_BYPOSITION);
        e.text.resize(static_cast<std::size_t>(n));
        if (!(e.state & MF_SEPARATOR)) {
            if (e.state & MF_HILITE) highlighted = static_cast<int>(selectable.size());
            if (m_next < m_path.size() && target < 0 && WithoutMarks(e.text) == m_path[m_next])
                target = static_cast<int>(selectable.size());
            selectable.push_back(i);
        }
        shown.push_back(std::move(e));
    }
    m_seen.push_back(std::move(shown));
    // A press and its release: a key left down would stay down for everything after.
    auto key = [owner](UINT vk) {
        PostMessageW(owner, WM_KEYDOWN, vk, 1);
        PostMessageW(owner, WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001u));
    };
    if (m_next < m_path.size() && target < 0) m_missed = true;
    if (m_next >= m_path.size() || target < 0) {
        m_next = m_path.size();
        key(VK_ESCAPE);
        return;
    }
    ++m_next;
    int steps = highlighted < 0 ? target + 1 : target - highlighted;
    for (int i = 0; i < std::abs(steps); ++i) key(steps > 0 ? VK_DOWN : VK_UP);
    key(VK_RETURN);
}

std::filesystem::path WindowDriver::SavePicture(HWND window, const std::string& name) {
    const char* dir = std::getenv("ORVANTIS_PICTURE_DIR");
    std::filesystem::path folder = dir && *dir ? std::filesystem::path(dir) : TestRoot() / "pictures";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::filesystem::path file = folder / (name + ".png");
    return orv::PaintWindowToPng(window, file) ? file : std::filesystem::path();
}

void WindowDriver::Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        // The dialogs around the window see it first, as the loop's pre-translation does.
        bool handled = false;
        for (HWND h = msg.hwnd; h && !handled; h = GetParent(h)) {
            CWnd* wnd = CWnd::FromHandlePermanent(h);
            if (wnd && wnd->PreTranslateMessage(&msg)) handled = true;
            if (!(GetWindowLongPtrW(h, GWL_STYLE) & WS_CHILD)) break;
        }
        if (!handled) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

}  // namespace orvtest
