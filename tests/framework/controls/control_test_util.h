// Helpers of the controls tests: the application object whose main window is a frame with a
// status bar (where prompts show), a small icon, and the clipboard's Unicode text.
#pragma once

#include <future>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "afx/afxwin.h"
#include "afx/frame.h"
#include "framework/core/ovapp.h"
#include "framework/views/typemixins.h"
#include "framework/views/mainview.h"
#include "process/globalmem.h"
#include "win/clipboard.h"

namespace controltest {

// The application and its main frame (of class TMain) with a one-pane status bar.
template <class TMain = CMainView>
class AppWithStatusBar {
public:
    explicit AppWithStatusBar(const wchar_t* name) : app(std::make_unique<COVApp>(name)) {
        RECT rc{0, 0, 800, 600};
        created = main.Create(nullptr, L"Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, rc) && bar.Create(&main);
        const UINT panes[] = {ID_SEPARATOR};
        if (created) bar.SetIndicators(panes, 1);
        app->m_pMainWnd = &main;
    }
    ~AppWithStatusBar() {
        app->m_pMainWnd = nullptr;
        bar.DestroyWindow();
        main.DestroyWindow();
        app->ExitInstance();
    }
    AppWithStatusBar(const AppWithStatusBar&) = delete;
    AppWithStatusBar& operator=(const AppWithStatusBar&) = delete;

    std::unique_ptr<COVApp> app;
    TMain main;
    CStatusBar bar;
    bool created = false;
};

// A 16 x 16 icon of one colour; the caller destroys it.
inline HICON MakeTestIcon() {
    std::vector<DWORD> pixels(16 * 16, 0xFF2060C0u);
    HBITMAP colour = ::CreateBitmap(16, 16, 1, 32, pixels.data());
    HBITMAP mask = ::CreateBitmap(16, 16, 1, 1, std::vector<BYTE>(32, 0).data());
    ICONINFO info{TRUE, 0, 0, mask, colour};
    HICON icon = ::CreateIconIndirect(&info);
    ::DeleteObject(colour);
    ::DeleteObject(mask);
    return icon;
}

// The clipboard's Unicode text ("<not opened>" when it cannot be opened).
inline std::wstring ClipboardText() {
    std::wstring text;
    if (!::OpenClipboard(nullptr)) return L"<not opened>";
    if (HGLOBAL memory = ::GetClipboardData(CF_UNICODETEXT)) {
        if (auto* chars = static_cast<const WCHAR*>(::GlobalLock(memory))) {
            text = chars;
            ::GlobalUnlock(memory);
        }
    }
    ::CloseClipboard();
    return text;
}

// Holds the clipboard open on another thread while it lives: every open of this thread fails.
class ClipboardHeldElsewhere {
public:
    ClipboardHeldElsewhere()
        : m_holder([this] {
              ::OpenClipboard(nullptr);
              m_opened.set_value();
              m_release.get_future().wait();
              ::CloseClipboard();
          }) {
        m_opened.get_future().wait();
    }
    ~ClipboardHeldElsewhere() {
        m_release.set_value();
        m_holder.join();
    }
    ClipboardHeldElsewhere(const ClipboardHeldElsewhere&) = delete;
    ClipboardHeldElsewhere& operator=(const ClipboardHeldElsewhere&) = delete;

private:
    std::promise<void> m_opened, m_release;
    std::thread m_holder;
};

// Gives a logical type its values, each with its text: {{value, text}, ...}.
inline void SetLogicalChoices(CBaseLogicalType& type, const std::vector<std::pair<LPCTSTR, LPCTSTR>>& choices) {
    CStringArray values;
    CStringArray texts;
    for (const auto& [value, text] : choices) {
        values.Add(value);
        texts.Add(text);
    }
    type.SetValues(values, &texts);
}

}  // namespace controltest
