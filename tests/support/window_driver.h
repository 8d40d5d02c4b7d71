// Drives windows as a person would, through the platform's input: keys and characters are
// posted to the focus window and run through the thread's loop steps (keyboard hooks,
// dialog navigation, dispatch), clicks are a button-down and a button-up on the control.
// Everything happens on the calling thread, which owns the windows.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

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
    // Presses and releases a key on the focus window without running it: the loop of the
    // modal window that runs (a dialog's, a sheet's) takes it, with that loop's own
    // pre-translation, once the modal handler returns.
    static void PressLater(UINT vk);
    // Presses and releases a key while other keys are held (VK_SHIFT, VK_CONTROL, VK_MENU);
    // with VK_MENU held the key goes as WM_SYSKEYDOWN / WM_SYSKEYUP with the Alt bit (29).
    static void PressWith(const std::vector<UINT>& held, UINT vk);
    // Clicks a control (a button, a static, a combo box) in its middle.
    static void Click(HWND control);
    // Double-clicks a window in its middle while the keys `held` (VK_SHIFT, VK_CONTROL,
    // VK_MENU) are down: down, up, WM_LBUTTONDBLCLK, up.
    static void DoubleClick(HWND window, const std::vector<UINT>& held = {});
    // Clicks / double-clicks a window at a point of its client area (a row's check box, a
    // combo box's edit part): as Click / DoubleClick do, at that point.
    static void ClickPoint(HWND window, POINT at);
    static void DoubleClickPoint(HWND window, POINT at);
    // Turns the mouse wheel over a window: `notches` forward (positive, away from the
    // person: up) or back (negative), WM_MOUSEWHEEL with WHEEL_DELTA a notch.
    static void Wheel(HWND window, int notches);
    // Gives a window a new outer size as a drag of its sizing border does: its top-left
    // corner stays, and the window layer tells it its new client size (WM_SIZE).
    static void DragSize(HWND window, int width, int height);
    // Clicks a check box until it shows `check`.
    static void Check(HWND box, UINT check);
    // Picks the entry of that text in a list box (a click on its row) or a combo box (opens
    // the list and clicks the entry); false when there is no such entry.
    static bool Pick(HWND listOrCombo, const std::wstring& text);
    // Clicks the tab of that index of a tab control (a property sheet's tabs); false when
    // there is no such tab.
    static bool PickTab(HWND tab, int index);
    // Right-clicks a control in its middle (a context menu opens through WM_CONTEXTMENU).
    static void RightClick(HWND control);
    // Acts on a scroll bar as a person's click or drag does (orv::ScrollBarAction): the
    // window's own SB_HORZ / SB_VERT bar, or a scroll bar control with SB_CTL; `thumb` is
    // where the thumb is dragged to for SB_THUMBTRACK / SB_THUMBPOSITION. False when the
    // bar took nothing (hidden or disabled).
    static bool Scroll(HWND window, int bar, WORD code, int thumb = 0);
    // Clicks day `day` of the month a month calendar shows (its cell in the calendar's
    // layout, win/monthcal.h).
    static void ClickDay(HWND calendar, int day);
    // Runs every waiting message of the calling thread as the thread's loop would.
    static void Pump();
    // Saves a picture of a window (a dialog, a sheet) as "<name>.png" (win/painter.h) in the
    // folder ORVANTIS_PICTURE_DIR names, else in the test's own directory; answers the file,
    // empty when the picture could not be written.
    static std::filesystem::path SavePicture(HWND window, const std::string& name);
    // Calls `handler` with each modal dialog of this thread when its loop starts, while the
    // object lives.
    class ModalAnswer {
    public:
        explicit ModalAnswer(std::function<void(HWND)> handler) { orv::afx::SetModalDialogHandler(std::move(handler)); }
        ~ModalAnswer() { orv::afx::SetModalDialogHandler(nullptr); }
        ModalAnswer(const ModalAnswer&) = delete;
        ModalAnswer& operator=(const ModalAnswer&) = delete;
    };
    // Answers the popup menus this thread opens while the object lives, as a person would
    // with the keys (each pressed and released): in the open menu it goes down (or up) to the
    // entry whose text (without the '&' marks) is the next of `path` and presses Enter (a
    // command is chosen, a pop-up opens and the next text is picked in it). An empty path,
    // the end of the path with the menu still open, or a text the menu lacks press Escape
    // until the menu is closed.
    class MenuAnswer {
    public:
        struct Entry {
            std::wstring text;  // as shown, with its '&' marks
            UINT state = 0;     // GetMenuState by position
            UINT id = 0;        // GetMenuItemID: (UINT)-1 for a pop-up
        };
        explicit MenuAnswer(std::vector<std::wstring> path);
        ~MenuAnswer();
        MenuAnswer(const MenuAnswer&) = delete;
        MenuAnswer& operator=(const MenuAnswer&) = delete;
        // The entries of each menu as the answer saw it, one list per look, in order.
        const std::vector<std::vector<Entry>>& Seen() const { return m_seen; }
        // The last list seen whose menu had an entry of that text (without '&'), or null.
        const Entry* Find(const std::wstring& text) const;
        // True when a text of the path was not in its menu.
        bool Missed() const { return m_missed; }

    private:
        void Look(HMENU menu, HWND owner);
        std::vector<std::wstring> m_path;
        std::size_t m_next = 0;
        bool m_missed = false;
        std::vector<std::vector<Entry>> m_seen;
    };
};

}  // namespace orvtest
