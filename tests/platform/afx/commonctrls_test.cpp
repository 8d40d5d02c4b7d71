// The common controls' wrappers: made by name, created over their window classes, and their
// members reaching the controls' state.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "afx/afxwin.h"

namespace {

class CommonCtrlsParent : public CWnd {
public:
    CommonCtrlsParent() { CreateEx(0, nullptr, L"common", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr); }
    ~CommonCtrlsParent() override { DestroyWindow(); }
};

TEST(CommonControlClasses, AreMadeByNameAndCreateTheirWindowClass) {
    CommonCtrlsParent parent;
    RECT rect{0, 0, 120, 40};
    struct Case {
        const char* name;
        const wchar_t* windowClass;
    };
    UINT id = 300;
    for (const Case& c : std::vector<Case>{{"CSpinButtonCtrl", UPDOWN_CLASSW},
                                           {"CSliderCtrl", TRACKBAR_CLASSW},
                                           {"CScrollBar", L"ScrollBar"},
                                           {"CMonthCalCtrl", MONTHCAL_CLASSW},
                                           {"CRichEditCtrl", MSFTEDIT_CLASS}}) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CObject> made(CRuntimeClass::CreateObject(c.name));
        ASSERT_NE(DYNAMIC_DOWNCAST(CWnd, made.get()), nullptr);
        HWND item = CreateWindowExW(0, c.windowClass, L"", WS_CHILD, 0, 0, 10, 10, parent.m_hWnd,
                                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(++id)), nullptr, nullptr);
        ASSERT_NE(item, nullptr);
        auto* wnd = static_cast<CWnd*>(made.get());
        EXPECT_TRUE(wnd->SubclassDlgItem(id, &parent));
        wnd->DestroyWindow();
    }
    std::unique_ptr<CObject> tip(CRuntimeClass::CreateObject("CToolTipCtrl"));
    EXPECT_NE(DYNAMIC_DOWNCAST(CToolTipCtrl, tip.get()), nullptr);

    CSpinButtonCtrl spin;
    CEdit buddy;
    ASSERT_TRUE(buddy.Create(0, rect, &parent, 10));
    ASSERT_TRUE(spin.Create(UDS_SETBUDDYINT | UDS_NOTHOUSANDS, rect, &parent, 11));
    spin.SetBuddy(&buddy);
    EXPECT_EQ(spin.GetBuddy()->m_hWnd, buddy.m_hWnd);
    spin.SetRange32(0, 5000);
    int lower = -1, upper = -1;
    spin.GetRange32(lower, upper);
    EXPECT_EQ(std::make_pair(lower, upper), std::make_pair(0, 5000));
    EXPECT_EQ(spin.SetPos32(1234), 0);
    CString text;
    buddy.GetWindowText(text);
    EXPECT_EQ(text, CString(L"1234"));
    BOOL error = TRUE;
    EXPECT_EQ(spin.GetPos32(&error), 1234);
    EXPECT_FALSE(error);
    spin.SetRange(0, 100);
    EXPECT_EQ(spin.GetRange(), static_cast<DWORD>(MAKELONG(100, 0)));
    EXPECT_EQ(spin.SetPos(7), 100);  // clamped into the new range first
    EXPECT_EQ(LOWORD(spin.GetPos()), 7);

    CSliderCtrl slider;
    ASSERT_TRUE(slider.Create(0, rect, &parent, 12));
    slider.SetRange(10, 20, TRUE);
    int lo = 0, hi = 0;
    slider.GetRange(lo, hi);
    EXPECT_EQ(std::make_pair(lo, hi), std::make_pair(10, 20));
    slider.SetPos(50);
    EXPECT_EQ(slider.GetPos(), 20);
    EXPECT_EQ(slider.SetLineSize(3), 1);
    EXPECT_EQ(slider.GetLineSize(), 3);
    EXPECT_EQ(slider.SetPageSize(5), 20);
    EXPECT_EQ(slider.GetPageSize(), 5);

    CScrollBar bar;
    ASSERT_TRUE(bar.Create(SBS_VERT, rect, &parent, 13));
    bar.SetScrollRange(0, 50);
    EXPECT_EQ(bar.SetScrollPos(60), 0);
    EXPECT_EQ(bar.GetScrollPos(), 50);
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_PAGE;
    si.nPage = 10;
    EXPECT_TRUE(bar.SetScrollInfo(&si));
    ASSERT_TRUE(bar.GetScrollInfo(&si));
    EXPECT_EQ(si.nPos, 41);
    EXPECT_EQ(si.nPage, 10u);
    EXPECT_TRUE(bar.EnableScrollBar(ESB_DISABLE_BOTH));
    bar.ShowScrollBar(FALSE);
    EXPECT_FALSE(bar.IsWindowVisible());

    CMonthCalCtrl calendar;
    ASSERT_TRUE(calendar.Create(MCS_WEEKNUMBERS, rect, &parent, 14));
    SYSTEMTIME day{2024, 2, 0, 29, 0, 0, 0, 0}, low{2024, 1, 0, 1, 0, 0, 0, 0};
    EXPECT_TRUE(calendar.SetCurSel(&day));
    SYSTEMTIME got{};
    EXPECT_TRUE(calendar.GetCurSel(&got));
    EXPECT_EQ(got.wDay, 29);
    EXPECT_TRUE(calendar.SetRange(&low, nullptr));
    SYSTEMTIME min{}, max{};
    EXPECT_EQ(calendar.GetRange(&min, &max), static_cast<DWORD>(GDTR_MIN));
    EXPECT_EQ(min.wMonth, 1);
    calendar.SetToday(&low);
    EXPECT_TRUE(calendar.GetToday(&got));
    EXPECT_EQ(got.wMonth, 1);
    RECT need{};
    EXPECT_TRUE(calendar.GetMinReqRect(&need));
    EXPECT_EQ(need.right, 8 * orv::kMonthCalColumnWidth);

    CRichEditCtrl rich;
    ASSERT_TRUE(rich.Create(ES_MULTILINE, rect, &parent, 15));
    rich.LimitText(100);
    EXPECT_EQ(rich.GetLimitText(), 100);
    EXPECT_EQ(rich.SetEventMask(ENM_CHANGE), static_cast<DWORD>(ENM_NONE));
    EXPECT_EQ(rich.GetEventMask(), static_cast<DWORD>(ENM_CHANGE));
    struct Source {
        std::string bytes = "{\\rtf1 rich \\b text\\b0}";
        std::size_t at = 0;
    } source;
    EDITSTREAM es{reinterpret_cast<DWORD_PTR>(&source), 0, [](DWORD_PTR cookie, LPBYTE buffer, LONG cb, LONG* pcb) -> DWORD {
                      auto* s = reinterpret_cast<Source*>(cookie);
                      LONG n = static_cast<LONG>(std::min<std::size_t>(static_cast<std::size_t>(cb), s->bytes.size() - s->at));
                      std::copy_n(s->bytes.begin() + static_cast<std::ptrdiff_t>(s->at), n, buffer);
                      s->at += static_cast<std::size_t>(n);
                      *pcb = n;
                      return 0;
                  }};
    EXPECT_EQ(rich.StreamIn(SF_RTF, es), 9);
    rich.GetWindowText(text);
    EXPECT_EQ(text, CString(L"rich text"));
    rich.SetSel(0, 4);
    rich.ReplaceSel(L"some", TRUE);
    long start = 0, end = 0;
    rich.GetSel(start, end);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(4L, 4L));
    EXPECT_TRUE(rich.GetModify());
    EXPECT_TRUE(rich.CanUndo());
    EXPECT_TRUE(rich.Undo());
    rich.GetWindowText(text);
    EXPECT_EQ(text, CString(L"rich text"));
    rich.SetModify(FALSE);
    EXPECT_FALSE(rich.GetModify());
    EXPECT_TRUE(rich.SetReadOnly(TRUE));
    EXPECT_TRUE(rich.GetStyle() & ES_READONLY);
}

TEST(CommonControlClasses, ToolTipToolsByWindowAndById) {
    CommonCtrlsParent parent;
    CButton button;
    RECT rect{0, 0, 50, 20};
    ASSERT_TRUE(button.Create(L"OK", WS_VISIBLE, rect, &parent, 20));
    CToolTipCtrl tip;
    ASSERT_TRUE(tip.Create(&parent, TTS_ALWAYSTIP));
    EXPECT_EQ(tip.GetStyle() & WS_CHILD, 0u);
    ASSERT_TRUE(tip.AddTool(&button, L"Confirms"));
    RECT area{0, 30, 100, 60};
    ASSERT_TRUE(tip.AddTool(&parent, L"Area", &area, 5));
    EXPECT_FALSE(tip.AddTool(nullptr, L"none"));
    EXPECT_EQ(tip.GetToolCount(), 2);
    CString text;
    tip.GetText(text, &button);
    EXPECT_EQ(text, CString(L"Confirms"));
    tip.UpdateTipText(L"Area two", &parent, 5);
    tip.GetText(text, &parent, 5);
    EXPECT_EQ(text, CString(L"Area two"));
    tip.SetDelayTime(TTDT_AUTOPOP, 32767);
    tip.SetDelayTime(TTDT_INITIAL, 0);
    tip.SetDelayTime(TTDT_RESHOW, 1);
    EXPECT_EQ(tip.GetDelayTime(TTDT_AUTOPOP), 32767);
    EXPECT_EQ(tip.GetDelayTime(TTDT_RESHOW), 1);
    tip.SetDelayTime(TTDT_INITIAL, -1);
    EXPECT_EQ(tip.GetDelayTime(TTDT_INITIAL), 500);
    tip.SetDelayTime(100);
    EXPECT_EQ(tip.GetDelayTime(TTDT_AUTOPOP), 1000);
    EXPECT_EQ(tip.SetMaxTipWidth(200), -1);
    EXPECT_EQ(tip.GetMaxTipWidth(), 200);
    MSG move{button.m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(3, 3), 0, {}};
    tip.RelayEvent(&move);
    tip.GetWindowText(text);
    EXPECT_EQ(text, CString(L"Confirms"));
    tip.Pop();
    tip.GetWindowText(text);
    EXPECT_TRUE(text.IsEmpty());
    tip.Activate(FALSE);
    tip.RelayEvent(&move);
    tip.GetWindowText(text);
    EXPECT_TRUE(text.IsEmpty());
    tip.DelTool(&button);
    EXPECT_EQ(tip.GetToolCount(), 1);
    tip.DestroyWindow();
}

}  // namespace
