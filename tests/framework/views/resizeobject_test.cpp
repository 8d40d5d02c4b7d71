// The resize manager: children kept in place by their rules when their window changes size.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "afx/afxwin.h"
#include "framework/core/objectfactory.h"
#include "framework/views/resizeobject.h"
#include "win/commctrl.h"
#include "win/listview.h"
#include "win/window.h"

namespace {

RECT RectOf(HWND child) {
    RECT rect{};
    ::GetWindowRect(child, &rect);
    ::MapWindowPoints(HWND_DESKTOP, ::GetParent(child), reinterpret_cast<LPPOINT>(&rect), 2);
    return rect;
}

// A rectangle as text, so that comparisons show both sides.
std::string Text(const RECT& r) {
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ")-(" + std::to_string(r.right) + ", " +
           std::to_string(r.bottom) + ")";
}

class ResizeObjectTest : public testing::Test {
protected:
    void SetUp() override {
        // A parent without a frame: its client area is its window, 400 x 300.
        ASSERT_TRUE(m_parent.CreateEx(0, nullptr, L"parent", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr));
    }
    void TearDown() override { m_parent.DestroyWindow(); }

    HWND Child(LPCWSTR cls, int id, RECT place, DWORD style = 0) {
        return ::CreateWindowExW(0, cls, L"", WS_CHILD | WS_VISIBLE | style, place.left, place.top,
                                 place.right - place.left, place.bottom - place.top, m_parent.m_hWnd,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    }

    CWnd m_parent;
};

// The parent grows from 400 x 300 to 800 x 600 (or to 200 x 150): each rule's rectangle.
TEST_F(ResizeObjectTest, RulesGiveTheRectanglesOfTheirEdgesAndScales) {
    struct Case {
        WORD rule;
        RECT before;
        int width, height;
        RECT after;
    } cases[] = {
        {0x24, {10, 10, 390, 290}, 800, 600, {10, 10, 790, 590}},       // stretch right and bottom
        {0x25, {340, 276, 390, 290}, 800, 600, {740, 576, 790, 590}},   // move with the corner
        {0x05, {340, 276, 390, 290}, 800, 600, {740, 276, 790, 290}},   // move with the right edge
        {0x3F, {175, 143, 225, 157}, 800, 600, {375, 293, 425, 307}},   // centre (200,150) -> (400,300)
        {0x3E, {10, 10, 390, 290}, 800, 600, {20, 20, 780, 580}},       // margins double
        {0x3E, {10, 10, 390, 290}, 200, 150, {5, 5, 195, 145}},         // margins halve
        {0x00, {10, 10, 390, 290}, 800, 600, {10, 10, 390, 290}},       // no edge follows
        {0x18, {10, 10, 390, 290}, 800, 600, {10, 10, 390, 290}},       // left and top at 1.0
        {0x1A, {10, 10, 390, 290}, 800, 600, {20, 20, 390, 290}},       // left and top scaled
    };
    for (const Case& c : cases) {
        HWND child = Child(L"Static", 100, c.before);
        ASSERT_NE(child, nullptr);
        CResizeObject manager(&m_parent);
        ASSERT_TRUE(manager.AddControl(child, c.rule));
        manager.OnParentSize(c.width, c.height);
        EXPECT_EQ(Text(RectOf(child)), Text(c.after)) << "rule " << c.rule;
        ::DestroyWindow(child);
    }
}

TEST_F(ResizeObjectTest, ZeroSizeChangesNothingAndMinimumSizesHold) {
    HWND child = Child(L"Static", 100, {10, 10, 390, 290});
    CResizeObject manager(&m_parent);
    ASSERT_TRUE(manager.AddControl(child, 0x24));
    manager.OnParentSize(0, 0);
    EXPECT_EQ(Text(RectOf(child)), Text(RECT{10, 10, 390, 290}));
    EXPECT_EQ(Text(manager.GetClientRect()), Text(RECT{0, 0, 400, 300}));

    manager.m_minWidth = 500;
    manager.m_minHeight = 350;
    manager.OnParentSize(0, 0);
    EXPECT_EQ(Text(RectOf(child)), Text(RECT{10, 10, 490, 340}));
    manager.OnParentSize(450, 900);
    EXPECT_EQ(Text(RectOf(child)), Text(RECT{10, 10, 490, 890}));
}

// A window registered twice keeps its first rule; null windows and records are refused; a
// destroyed child stays registered and its move fails harmlessly.
TEST_F(ResizeObjectTest, RegistrationKeepsTheFirstRuleAndRefusesNull) {
    HWND child = Child(L"Static", 100, {340, 276, 390, 290});
    CResizeObject manager(&m_parent);
    EXPECT_TRUE(manager.AddControl(child, 0x25));
    EXPECT_FALSE(manager.AddControl(child, 0x24));
    ASSERT_NE(manager.FindControl(child), nullptr);
    EXPECT_EQ(manager.FindControl(child)->rule, 0x25);
    EXPECT_EQ(Text(manager.FindControl(child)->margins), Text(RECT{340, 276, 10, 10}));
    EXPECT_FALSE(manager.AddControl(static_cast<HWND>(nullptr), 0x24));
    EXPECT_FALSE(manager.ApplyRule(nullptr));
    EXPECT_FALSE(manager.Stretch(nullptr, CResizeObject::kScaleOne, CResizeObject::kScaleOne));
    EXPECT_FALSE(manager.InitResizeInfo(nullptr, child, 0x24));
    EXPECT_EQ(manager.FindControl(m_parent.m_hWnd), nullptr);

    ::DestroyWindow(child);
    manager.OnParentSize(800, 600);
    EXPECT_NE(manager.FindControl(child), nullptr);
}

// Rule 0 chooses by class: group boxes, multi-line edits and lists stretch in proportion, other
// buttons, edits, combo boxes and statics move their centres, up-down controls are left out.
TEST_F(ResizeObjectTest, ChildrenTakeTheRuleOfTheirClass) {
    struct Case {
        LPCWSTR cls;
        DWORD style;
        int rule;  // -1: not registered
    } cases[] = {
        {L"Button", BS_GROUPBOX, 0x3E},     {L"Button", BS_PUSHBUTTON, 0x3F}, {L"Button", BS_AUTOCHECKBOX, 0x3F},
        {L"Edit", ES_MULTILINE, 0x3E},      {L"Edit", 0, 0x3F},               {L"ComboBox", CBS_DROPDOWNLIST, 0x3F},
        {L"Static", 0, 0x3F},               {WC_LISTVIEWW, LVS_REPORT, 0x3E}, {L"ListBox", 0, 0x3E},
        {UPDOWN_CLASSW, 0, -1},
    };
    std::vector<HWND> children;
    int id = 100;
    for (const Case& c : cases) children.push_back(Child(c.cls, id++, {10, 10, 60, 24}, c.style));
    HWND preset = Child(L"Static", id++, {10, 30, 60, 44});
    CResizeObject manager(&m_parent);
    ASSERT_TRUE(manager.AddControl(preset, 0x05));
    manager.AddChildControls(0);
    for (size_t i = 0; i < children.size(); ++i) {
        ASSERT_NE(children[i], nullptr) << i;
        const RESIZEINFO* info = manager.FindControl(children[i]);
        if (cases[i].rule < 0) {
            EXPECT_EQ(info, nullptr) << i;
        } else {
            ASSERT_NE(info, nullptr) << i;
            EXPECT_EQ(info->rule, cases[i].rule) << i;
        }
    }
    EXPECT_EQ(manager.FindControl(preset)->rule, 0x05);

    // A non-zero rule is given to every child not registered yet.
    CResizeObject all(&m_parent);
    all.AddChildControls(0x24);
    for (HWND child : children) EXPECT_EQ(all.FindControl(child)->rule, 0x24);
}

TEST_F(ResizeObjectTest, ListRulesTakeTheMainListAndItsButtons) {
    struct Case {
        std::vector<int> lists;
        bool marker;
        int mainList;  // 0: nothing registered
    } cases[] = {
        {{3049}, false, 3049},
        {{3047}, false, 3047},
        {{3047, 3049}, true, 3049},
        {{3047, 3049}, false, 0},
        {{3047, 3049, 3051}, true, 0},
    };
    for (const Case& c : cases) {
        std::vector<HWND> made;
        for (int id : c.lists) made.push_back(Child(WC_LISTVIEWW, id, {10, 10, 300, 200}, LVS_REPORT));
        if (c.marker) made.push_back(Child(L"Static", 3048, {10, 210, 100, 220}));
        made.push_back(Child(L"Static", 3063, {10, 230, 300, 244}));
        if (std::find(c.lists.begin(), c.lists.end(), 3051) == c.lists.end())
            made.push_back(Child(L"Button", 3051, {310, 10, 390, 24}));
        made.push_back(Child(L"Button", 3102, {310, 30, 390, 44}));
        CResizeObject manager(&m_parent);
        int last = -1;
        EXPECT_EQ(manager.CountListViews(last), static_cast<int>(c.lists.size()));
        EXPECT_EQ(last, c.lists.back());
        manager.AddListViewRules();
        const HWND list = c.mainList ? ::GetDlgItem(m_parent.m_hWnd, c.mainList) : nullptr;
        if (c.mainList) {
            ASSERT_NE(manager.FindControl(list), nullptr);
            EXPECT_EQ(manager.FindControl(list)->rule, 0x24);
            EXPECT_EQ(manager.FindControl(::GetDlgItem(m_parent.m_hWnd, 3063))->rule, 0x24);
            EXPECT_EQ(manager.FindControl(::GetDlgItem(m_parent.m_hWnd, 3102))->rule, 0x05);
        } else {
            EXPECT_EQ(manager.FindControl(::GetDlgItem(m_parent.m_hWnd, 3063)), nullptr);
            EXPECT_EQ(manager.FindControl(::GetDlgItem(m_parent.m_hWnd, 3102)), nullptr);
        }
        for (HWND h : made) ::DestroyWindow(h);
    }
}

TEST_F(ResizeObjectTest, TheFactoryMakesAManagerWithRepaintOnAndNoMinimum) {
    CObjectFactory factory;
    std::unique_ptr<CResizeObject> manager(factory.CreateResizeManager(&m_parent));
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(manager->m_repaint);
    EXPECT_EQ(manager->m_minWidth, 0);
    EXPECT_EQ(manager->m_minHeight, 0);
    EXPECT_EQ(Text(manager->GetInitialClientRect()), Text(RECT{0, 0, 400, 300}));
}

}  // namespace
