// The header control on its own: items, their order and places, a change the parent
// refuses, the narrow notifications a parent can ask for, and bad input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "message_answers.h"
#include "uithread.h"
#include "win/commctrl.h"
#include "win/winuser.h"

namespace {

// A parent that records its header's notifications (code and, for item changes, the width
// and text it was told) and answers WM_NOTIFYFORMAT and the notifications as set.
class HeaderParent {
public:
    HeaderParent() { m_hwnd = wintest::CreateHandlerWindow(&m_handler, nullptr, WS_OVERLAPPEDWINDOW, 0, L"Head"); }
    ~HeaderParent() { DestroyWindow(m_hwnd); }
    HWND Make(DWORD style = HDS_BUTTONS) {
        return CreateWindowExW(0, WC_HEADERW, L"", WS_CHILD | WS_VISIBLE | style, 0, 0, 400, 20, m_hwnd,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(370)), nullptr, nullptr);
    }
    LRESULT format = 0;      // answer to WM_NOTIFYFORMAT (0: the default, wide)
    UINT refuse = 0;         // a notification code answered TRUE
    std::vector<std::string> log;

private:
    wintest::Handler m_handler = [this](HWND hw, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
        if (msg == WM_NOTIFYFORMAT) return format;
        if (msg == WM_NOTIFY) {
            auto* hdr = reinterpret_cast<NMHDR*>(lp);
            std::string line = std::to_string(static_cast<int>(HDN_FIRST - hdr->code)) + " id" +
                               std::to_string(hdr->idFrom);
            bool narrow = hdr->code >= HDN_TRACKA && hdr->code <= HDN_ITEMCHANGINGA;
            if (narrow) {
                auto* nm = reinterpret_cast<NMHEADERA*>(lp);
                if (nm->pitem && (nm->pitem->mask & HDI_TEXT)) line += std::string(" '") + nm->pitem->pszText + "'";
            } else {
                auto* nm = reinterpret_cast<NMHEADERW*>(lp);
                if (nm->pitem && (nm->pitem->mask & HDI_WIDTH)) line += " w" + std::to_string(nm->pitem->cxy);
            }
            log.push_back(line);
            return hdr->code == refuse ? TRUE : 0;
        }
        return DefWindowProcW(hw, msg, wp, lp);
    };
    HWND m_hwnd = nullptr;
};

int HeaderAdd(HWND header, int at, const wchar_t* text, int width) {
    HDITEMW item{};
    item.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
    item.pszText = const_cast<LPWSTR>(text);
    item.cxy = width;
    item.fmt = HDF_STRING;
    return static_cast<int>(SendMessageW(header, HDM_INSERTITEMW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&item)));
}

int HeaderWidth(HWND header, int index) {
    HDITEMW item{};
    item.mask = HDI_WIDTH;
    SendMessageW(header, HDM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    return item.cxy;
}

TEST(HeaderControl, ItemsLieSideBySideInDisplayOrder) {
    HeaderParent parent;
    HWND header = parent.Make();
    EXPECT_EQ(HeaderAdd(header, 0, L"A", 50), 0);
    EXPECT_EQ(HeaderAdd(header, 9, L"C", 70), 1);
    EXPECT_EQ(HeaderAdd(header, 1, L"B", 60), 1);
    EXPECT_EQ(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0), 3);
    int order[3] = {2, 0, 1};
    ASSERT_TRUE(SendMessageW(header, HDM_SETORDERARRAY, 3, reinterpret_cast<LPARAM>(order)));
    EXPECT_EQ(SendMessageW(header, HDM_ORDERTOINDEX, 0, 0), 2);
    RECT r{};
    ASSERT_TRUE(SendMessageW(header, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r)));
    EXPECT_EQ(r.left, 70);  // after C
    EXPECT_EQ(r.right, 120);
    struct Hit {
        int x, y, item;
        UINT flags;
    } hits[] = {
        {10, 5, 2, HHT_ONHEADER},  {69, 5, 2, HHT_ONDIVIDER}, {100, 5, 0, HHT_ONHEADER},
        {300, 5, -1, HHT_NOWHERE}, {-1, 5, -1, HHT_TOLEFT},   {10, 30, -1, HHT_BELOW},
    };
    for (const auto& h : hits) {
        HDHITTESTINFO info{{h.x, h.y}, 0, 0};
        EXPECT_EQ(SendMessageW(header, HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)), h.item) << h.x;
        EXPECT_EQ(info.flags, h.flags) << h.x;
    }
    EXPECT_TRUE(SendMessageW(header, HDM_DELETEITEM, 2, 0));
    int back[2] = {};
    ASSERT_TRUE(SendMessageW(header, HDM_GETORDERARRAY, 2, reinterpret_cast<LPARAM>(back)));
    EXPECT_EQ(std::vector<int>(back, back + 2), std::vector<int>({0, 1}));
    EXPECT_TRUE(parent.log.empty());  // messages alone never notify
}

TEST(HeaderControl, AChangeTheParentRefusesLeavesTheItem) {
    HeaderParent parent;
    HWND header = parent.Make();
    HeaderAdd(header, 0, L"Name", 50);
    HDITEMW item{};
    item.mask = HDI_WIDTH;
    item.cxy = 80;
    parent.refuse = HDN_ITEMCHANGINGW;
    EXPECT_FALSE(SendMessageW(header, HDM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    EXPECT_EQ(HeaderWidth(header, 0), 50);
    parent.refuse = 0;
    EXPECT_TRUE(SendMessageW(header, HDM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    EXPECT_EQ(HeaderWidth(header, 0), 80);
    EXPECT_EQ(parent.log, std::vector<std::string>({"20 id370 w80", "20 id370 w80", "21 id370 w80"}));
    // HDN_TRACK answered TRUE ends the drag and keeps the width.
    parent.log.clear();
    parent.refuse = HDN_TRACKW;
    SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(80, 5));
    SendMessageW(header, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(100, 5));
    SendMessageW(header, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(150, 5));
    SendMessageW(header, WM_LBUTTONUP, 0, MAKELPARAM(150, 5));
    EXPECT_EQ(parent.log, std::vector<std::string>({"26 id370 w80", "28 id370 w100", "27 id370 w100"}));
    EXPECT_EQ(HeaderWidth(header, 0), 80);
}

TEST(HeaderControl, AParentThatAsksForNarrowNotificationsGetsThem) {
    HeaderParent parent;
    parent.format = NFR_ANSI;
    HWND header = parent.Make();
    HeaderAdd(header, 0, L"Name", 50);
    HDITEMW item{};
    item.mask = HDI_TEXT;
    item.pszText = const_cast<LPWSTR>(L"Größe");
    EXPECT_TRUE(SendMessageW(header, HDM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 5));
    SendMessageW(header, WM_LBUTTONUP, 0, MAKELPARAM(10, 5));
    EXPECT_EQ(parent.log, std::vector<std::string>({"0 id370 'Größe'", "1 id370 'Größe'", "2 id370"}));
}

TEST(HeaderControl, BadInputGetsTheErrorAnswer) {
    HeaderParent parent;
    HWND header = parent.Make(0);  // no HDS_BUTTONS: clicks tell nothing
    HeaderAdd(header, 0, L"Name", 50);
    HDITEMW item{};
    item.mask = HDI_TEXT;  // no width
    RECT r{};
    int order[2] = {0, 1};
    wintest::ExpectAnswers(header, {
        {"insert without a width", HDM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item), -1},
        {"insert nothing", HDM_INSERTITEMW, 0, 0, -1},
        {"get a missing item", HDM_GETITEMW, 1, reinterpret_cast<LPARAM>(&item), FALSE},
        {"set a missing item", HDM_SETITEMW, 5, reinterpret_cast<LPARAM>(&item), FALSE},
        {"set nothing", HDM_SETITEMW, 0, 0, FALSE},
        {"delete a missing item", HDM_DELETEITEM, 1, 0, FALSE},
        {"rectangle of a missing item", HDM_GETITEMRECT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&r), FALSE},
        {"order of the wrong size", HDM_SETORDERARRAY, 2, reinterpret_cast<LPARAM>(order), FALSE},
        {"hit test without a point", HDM_HITTEST, 0, 0, -1},
    });
    SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 5));
    SendMessageW(header, WM_LBUTTONUP, 0, MAKELPARAM(10, 5));
    EXPECT_TRUE(parent.log.empty());
    EXPECT_EQ(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0), 1);
}

}  // namespace
