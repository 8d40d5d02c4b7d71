#include <gtest/gtest.h>

#include <vector>

#include "afx/afxwin.h"
#include "support/window_driver.h"

namespace dc_test {

// What the framework objects' drawing code saw while the painter ran.
struct DcDrawLog {
    std::vector<UINT> rows;  // rows the list's DrawItem drew
    int paints = 0;          // OnPaint calls of the self-drawn window
    bool onPicture = true;   // every context drew on the picture
    bool stateKept = true;   // colours came back after RestoreDC
};

// Draws as the framework's owner-drawn lists do: through CDC, with a font of its own.
void DrawRowLikeAGrid(CDC* dc, RECT rc, const CString& text, DcDrawLog& log) {
    log.onPicture = log.onPicture && orv::DeviceContextDraws(dc->GetSafeHdc());
    int saved = dc->SaveDC();
    CFont font;
    EXPECT_TRUE(font.CreatePointFont(90, L"Sans"));
    CFont* old = dc->SelectObject(&font);
    EXPECT_NE(old, nullptr);
    dc->FillSolidRect(&rc, ::GetSysColor(COLOR_HIGHLIGHT));
    dc->SetTextColor(::GetSysColor(COLOR_HIGHLIGHTTEXT));
    EXPECT_EQ(dc->GetTextExtent(text).cx, orv::TextExtent(text.GetString()).cx);
    EXPECT_EQ(dc->GetTabbedTextExtent(L"a\tb", 3, 0, nullptr).cx, orv::TabbedTextExtent(L"a\tb", {}).cx);
    dc->DrawText(text, &rc, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    dc->DrawFocusRect(&rc);
    dc->SelectObject(old);
    EXPECT_TRUE(dc->RestoreDC(saved));
    log.stateKept = log.stateKept && dc->GetBkColor() != ::GetSysColor(COLOR_HIGHLIGHT);
}

class CDcDrawnList : public CListCtrl {
public:
    DcDrawLog* log = nullptr;
    void DrawItem(LPDRAWITEMSTRUCT dis) override {
        log->rows.push_back(dis->itemID);
        DrawRowLikeAGrid(CDC::FromHandle(static_cast<HDC>(dis->hDC)), dis->rcItem, GetItemText(static_cast<int>(dis->itemID), 0), *log);
    }
};

class CDcSelfDrawn : public CWnd {
public:
    DcDrawLog* log = nullptr;

protected:
    void OnPaint() {
        ++log->paints;
        CPaintDC dc(this);
        DrawRowLikeAGrid(&dc, dc.m_ps.rcPaint, L"painted by OnPaint", *log);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CDcSelfDrawn, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

class CDcParent : public CWnd {
public:
    CDcParent() { CreateEx(0, nullptr, L"Drawn by the framework", WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0, 320, 200, nullptr, nullptr); }
};

TEST(FrameworkDrawing, OwnerDrawnListAndOnPaintDrawThroughCdcOnThePicture) {
    DcDrawLog log;
    CDcParent parent;
    CDcDrawnList list;
    list.log = &log;
    ASSERT_TRUE(list.Create(WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED, RECT{0, 0, 300, 120}, &parent, 10));
    list.InsertColumn(0, L"Name", LVCFMT_LEFT, 200);
    for (const wchar_t* s : {L"Ada", L"Grace", L"Edsger"}) list.InsertItem(list.GetItemCount(), s);
    CDcSelfDrawn self;
    self.log = &log;
    ASSERT_TRUE(self.Create(nullptr, L"", WS_CHILD | WS_VISIBLE, RECT{0, 130, 300, 160}, &parent, 11));

    ASSERT_FALSE(orvtest::WindowDriver::SavePicture(parent.GetSafeHwnd(), "framework-drawing").empty());
    EXPECT_EQ(log.rows, (std::vector<UINT>{0, 1, 2}));
    EXPECT_EQ(log.paints, 1);
    EXPECT_TRUE(log.onPicture);
    EXPECT_TRUE(log.stateKept);

    // Outside the painter the same code runs on a measuring context and draws nothing.
    log = DcDrawLog{};
    self.SendMessage(WM_PAINT);
    EXPECT_EQ(log.paints, 1);
    EXPECT_FALSE(log.onPicture);
}

TEST(FrameworkDrawing, ObjectsOwnTheirHandlesAndTemporaryWrappersDoNot) {
    HBRUSH handle = nullptr;
    {
        CBrush brush(RGB(1, 2, 3));
        handle = brush;
        ASSERT_NE(handle, nullptr);
        CBrush* temporary = CBrush::FromHandle(handle);
        EXPECT_EQ(temporary->GetSafeHandle(), handle);
        EXPECT_EQ(CBrush::FromHandle(handle), temporary);  // one wrapper per handle
    }
    EXPECT_FALSE(::DeleteObject(handle));  // deleted with its owner
    CBrush system;
    EXPECT_TRUE(system.CreateSysColorBrush(COLOR_WINDOW));
    EXPECT_FALSE(system.DeleteObject());   // a system colour brush stays
    EXPECT_EQ(CDC::FromHandle(nullptr), nullptr);
    CDC none;
    EXPECT_EQ(none.GetTextExtent(L"abc", 3).cx, 0);  // no context: nothing measured
    EXPECT_EQ(none.SetTextColor(0), CLR_INVALID);
}

}  // namespace dc_test
