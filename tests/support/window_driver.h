// Drives windows as a person would, through the platform's input: keys and characters are
// posted to the focus window and run through the thread's loop steps (keyboard hooks,
// dialog navigation, dispatch), clicks are a button-down and a button-up on the control.
// Everything happens on the calling thread, which owns the windows.
#pragma once

#include <functional>
#include <string>

#include "afx/afxwin.h"

namespace orvtest {

class WindowDriver {
public:
    // A control of `root` (at any depth) by id, or by its text without the '&' marks.
    static HWND Find(HWND root, int id);
    static HWND FindByText(HWND root, const std::wstring& text);

    // Types text into the focus window (the target first gets the focus when given).
    static void Type(const std::wstring& text, HWND target = nullptr);
    // Presses and releases a key on the focus window; `shift` holds Shift meanwhile.
    static void Press(UINT vk, bool shift = false);
    // Clicks a control (a button, a static, a combo box) in its middle.
    static void Click(HWND control);
    // Clicks a check box until it shows `check`.
    static void Check(HWND box, UINT check);
    // Picks the entry of that text in a list box (a click on its row) or a combo box (opens
    // the list and clicks the entry); false when there is no such entry.
    static bool Pick(HWND listOrCombo, const std::wstring& text);
    // Clicks the tab of that index of a tab control (a property sheet's tabs); false when
    // there is no such tab.
    static bool PickTab(HWND tab, int index);
    // Runs every waiting message of the calling thread as the thread's loop would.
    static void Pump();
    // Calls `handler` with each modal dialog of this thread when its loop starts, while the
    // object lives.
    class ModalAnswer {
    public:
        explicit ModalAnswer(std::function<void(HWND)> handler) { orv::afx::SetModalDialogHandler(std::move(handler)); }
        ~ModalAnswer() { orv::afx::SetModalDialogHandler(nullptr); }
        ModalAnswer(const ModalAnswer&) = delete;
        ModalAnswer& operator=(const ModalAnswer&) = delete;
    };
};

}  // namespace orvtest
