// Helpers of the date, time and date-time edit tests: a dialog on a frame with a status bar
// (where prompts show) holding edits made as a form makes them, the regional settings the
// "WINI" formats follow, and key scripts a person types, each step checked against the shown
// text, the value text the edit hands the framework and the text its undo brings back.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "afx/afxwin.h"
#include "afx/dialog.h"
#include "framework/controls/maskedit.h"
#include "framework/core/regmessages.h"
#include "registry/winini.h"
#include "support/window_driver.h"
#include "tests/framework/controls/control_test_util.h"
#include "ui/beep.h"
#include "win/clipboard.h"
#include "win/commctrl.h"

namespace datekeys {

using orvtest::WindowDriver;

// One step: keys, then the shown text, the value text ("" when the edit hands out none), the
// undo text (null: not checked) and the error beeps heard.
struct KeyStep {
    const wchar_t* keys;
    const wchar_t* display;
    const wchar_t* value;
    const wchar_t* undo = nullptr;
    unsigned beeps = 0;
};

// One step of the spin: the value set, the caret, the direction and the wrap flag, then the
// value text and the error beeps.
struct SpinCase {
    const wchar_t* value;
    int caret;
    bool down;
    bool wrap;
    const wchar_t* after;
    unsigned beeps;
};

// Runs keys written as text: characters are typed; "{NAME}" presses a key: BS, DEL, LEFT,
// RIGHT, HOME, END, UP, DOWN, F2, F3, ^Z, ^V (Ctrl held), "+" and "-" click the upper and the
// lower half of the spin button, "@n" puts the caret at position n, "[text]" puts the text on
// the clipboard.
inline void RunKeys(const std::wstring& keys, HWND edit, HWND button) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == L'[') {
            const std::size_t close = keys.find(L']', i);
            ASSERT_TRUE(orv::SetClipboardText(nullptr, keys.substr(i + 1, close - i - 1)));
            i = close;
            continue;
        }
        if (keys[i] != L'{') {
            WindowDriver::Type(std::wstring(1, keys[i]));
            continue;
        }
        const std::size_t close = keys.find(L'}', i);
        const std::wstring name = keys.substr(i + 1, close - i - 1);
        i = close;
        if (name.size() == 2 && name[0] == L'^') {
            WindowDriver::PressWith({VK_CONTROL}, name[1]);
        } else if (name[0] == L'@') {
            const int caret = std::stoi(name.substr(1));
            ::SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(caret), caret);
        } else if (name == L"+" || name == L"-") {
            ASSERT_NE(button, nullptr);
            RECT client{};
            ::GetClientRect(button, &client);
            WindowDriver::ClickPoint(button, POINT{client.right / 2, name == L"+" ? 1 : client.bottom - 1});
        } else {
            static const std::pair<const wchar_t*, UINT> named[] = {
                {L"BS", VK_BACK},  {L"DEL", VK_DELETE}, {L"LEFT", VK_LEFT}, {L"RIGHT", VK_RIGHT},
                {L"HOME", VK_HOME}, {L"END", VK_END},   {L"UP", VK_UP},     {L"DOWN", VK_DOWN},
                {L"F2", VK_F2},    {L"F3", VK_F3}};
            bool found = false;
            for (const auto& [text, key] : named) {
                if (name != text) continue;
                WindowDriver::Press(key);
                found = true;
            }
            if (!found) ADD_FAILURE() << "unknown key " << orv::WideToUtf8(name);
        }
    }
}

// The frame, one dialog on it and the settings; each test makes its edits with MakeDialog.
class DateEditFixture : public testing::Test {
protected:
    void SetUp() override {
        orv::ResetRegionalSettings();
        UseSettings(L"dd/MM/yyyy", L":", L"1");
        orv::BeepSink::Reset();
    }
    void TearDown() override {
        if (m_dialog.m_hWnd) m_dialog.DestroyWindow();
        orv::ResetRegionalSettings();
        orv::BeepSink::Reset();
    }
    // [intl] "sShortDate", "sTime" and "iTime" (1: 24-hour clock).
    static void UseSettings(const wchar_t* shortDate, const wchar_t* timeSeparator, const wchar_t* clock) {
        ASSERT_TRUE(orv::SetRegionalSettings({{L"sShortDate", shortDate}, {L"sTime", timeSeparator}, {L"iTime", clock}}));
    }
    // A dialog with the edits created on it (their windows come with their spin buttons); the
    // first gets the focus.
    void MakeDialog(const std::vector<std::pair<CMaskEdit*, UINT>>& edits) {
        if (m_dialog.m_hWnd) m_dialog.DestroyWindow();
        orv::afx::DialogTemplate dialog;
        dialog.id = 1;
        dialog.caption = L"Dates";
        dialog.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
        ASSERT_TRUE(m_dialog.CreateIndirect(dialog, &m_frame.main));
        int top = 10;
        for (const auto& [edit, id] : edits) {
            const RECT rect{10, top, 200, top + 22};
            ASSERT_TRUE(edit->Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, rect, &m_dialog, id));
            edit->SetSelectAllOnFocus(FALSE);
            top += 30;
        }
        edits.front().first->SetFocus();
        WindowDriver::Pump();
        orv::BeepSink::Reset();
    }
    static std::wstring ShownText(CWnd& edit) {
        CString text;
        edit.GetWindowText(text);
        return text.GetString();
    }
    static std::wstring ValueText(CEditCtrl& edit) {
        CString text;
        return edit.GetValueText(text) ? std::wstring(text.GetString()) : std::wstring();
    }
    // Runs the steps on a focused edit: keys, then what it shows, hands out and would undo.
    static void RunSteps(CMaskEdit& edit, const std::vector<KeyStep>& steps) {
        int index = 0;
        for (const KeyStep& step : steps) {
            SCOPED_TRACE(testing::Message() << "step " << index++ << " keys " << orv::WideToUtf8(step.keys));
            orv::BeepSink::Reset();
            RunKeys(step.keys, edit.m_hWnd, edit.GetSpinButton().m_hWnd);
            EXPECT_EQ(ShownText(edit), step.display);
            EXPECT_EQ(std::wstring(edit.GetDisplayText().GetString()), step.display);
            EXPECT_EQ(ValueText(edit), step.value);
            if (step.undo) {
                EXPECT_EQ(std::wstring(edit.GetUndoText().GetString()), step.undo);
            }
            EXPECT_EQ(orv::BeepSink::HeardCount(), step.beeps);
        }
    }
    // Each case on a focused edit: the value set, the caret placed, Up or Down pressed; the caret
    // stays in its field.
    static void RunSpinCases(CMaskEdit& edit, const std::vector<SpinCase>& cases) {
        for (const SpinCase& c : cases) {
            SCOPED_TRACE(testing::Message() << orv::WideToUtf8(c.value) << " at " << c.caret << (c.down ? " down" : " up"));
            edit.SetWrap(c.wrap);
            ASSERT_TRUE(edit.SetValueText(c.value));
            edit.SetSel(c.caret, c.caret);
            orv::BeepSink::Reset();
            WindowDriver::Press(c.down ? VK_DOWN : VK_UP);
            EXPECT_EQ(ValueText(edit), c.after);
            EXPECT_EQ(orv::BeepSink::HeardCount(), c.beeps);
            int start = -1, end = -1;
            edit.GetSel(start, end);
            EXPECT_EQ(start, c.caret);
        }
    }
    // Sends the edit a day as the date picker does; its answer.
    static LRESULT SendPickedDay(CWnd& edit, WORD year, WORD month, WORD day) {
        SYSTEMTIME picked{};
        picked.wYear = year;
        picked.wMonth = month;
        picked.wDay = day;
        return edit.SendMessage(DPM_CHANGE, 0, reinterpret_cast<LPARAM>(&picked));
    }
    std::wstring Pane() { return m_frame.bar.GetPaneText(0).GetString(); }

    controltest::AppWithStatusBar<> m_frame{L"DateEditTest"};
    CDialog m_dialog;
};

}  // namespace datekeys
