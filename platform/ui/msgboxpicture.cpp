// A message box as a picture. See ui/msgboxpicture.h.
#include "ui/msgboxpicture.h"

#include <algorithm>
#include <vector>

#include "win/painter.h"
#include "win/winuser.h"

namespace orv {

namespace {

const wchar_t* ButtonText(int id) {
    switch (id) {
    case IDOK: return L"OK";
    case IDCANCEL: return L"Cancel";
    case IDABORT: return L"&Abort";
    case IDRETRY: return L"&Retry";
    case IDIGNORE: return L"&Ignore";
    case IDYES: return L"&Yes";
    case IDNO: return L"&No";
    case IDTRYAGAIN: return L"&Try Again";
    case IDCONTINUE: return L"&Continue";
    case IDHELP: return L"Help";
    default: return L"";
    }
}

HWND AddControl(HWND box, const wchar_t* cls, const wchar_t* text, DWORD style, int id, RECT r) {
    return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                           r.bottom - r.top, box, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
}

}  // namespace

bool PaintMessageBoxToPng(const MessageBoxRecord& box, const std::filesystem::path& file) {
    std::vector<int> buttons = MessageBoxSink::Buttons(box.type);
    if (buttons.empty()) return false;
    if (box.type & MB_HELP) buttons.push_back(IDHELP);
    const int defaultButton = MessageBoxSink::DefaultButton(box.type);

    // The text's extent, line by line.
    LONG textWidth = 0;
    int lines = 0;
    for (std::size_t start = 0;;) {
        std::size_t nl = box.text.find(L'\n', start);
        textWidth = std::max(textWidth, TextExtent(std::wstring_view(box.text).substr(start, nl == std::wstring::npos ? std::wstring::npos : nl - start)).cx);
        ++lines;
        if (nl == std::wstring::npos) break;
        start = nl + 1;
    }
    const int margin = 12, gap = 6, buttonWidth = 75, buttonHeight = 23, icon = (box.type & MB_ICONMASK) ? 32 : 0;
    const int textLeft = margin + (icon ? icon + margin : 0);
    const int textHeight = std::max(lines * kTextCharHeight, icon);
    const int buttonsWidth = static_cast<int>(buttons.size()) * (buttonWidth + gap) - gap;
    const int width = std::max(textLeft + static_cast<int>(textWidth) + margin, buttonsWidth + 2 * margin);
    const int buttonsTop = margin + textHeight + 2 * margin;
    const int height = buttonsTop + buttonHeight + margin;

    HWND window = CreateWindowExW(0, L"#32770", box.caption.c_str(), WS_POPUP | WS_CAPTION, 0, 0, width, height,
                                  nullptr, nullptr, nullptr, nullptr);
    if (!window) return false;
    if (icon) AddControl(window, L"Static", L"", SS_ICON, -1, RECT{margin, margin, margin + icon, margin + icon});
    AddControl(window, L"Static", box.text.c_str(), SS_LEFT | 0x80 /* no prefix */, 0xFFFF,
               RECT{textLeft, margin, width - margin, margin + textHeight});
    int x = width - margin - buttonsWidth;
    for (int id : buttons) {
        AddControl(window, L"Button", ButtonText(id), id == defaultButton ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, id,
                   RECT{x, buttonsTop, x + buttonWidth, buttonsTop + buttonHeight});
        x += buttonWidth + gap;
    }
    bool ok = PaintWindowToPng(window, file);
    DestroyWindow(window);
    return ok;
}

}  // namespace orv
