// The framework's list control and header control: made by name, driven through their
// members, an owner-drawn list whose own object draws exactly the rows shown, and an
// owner-data list that answers its display requests through reflection.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "afx/afxwin.h"

namespace {

class CListParent : public CWnd {
public:
    CListParent() { CreateEx(0, nullptr, L"lists", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr); }
};

// An owner-drawn list: its rows are 20 pixels high and it writes down what it drew.
class COwnerDrawnList : public CListCtrl {
public:
    std::vector<UINT> drawn;
    void MeasureItem(LPMEASUREITEMSTRUCT mis) override { mis->itemHeight = 20; }
    void DrawItem(LPDRAWITEMSTRUCT dis) override { drawn.push_back(dis->itemID); }
};

// An owner-data list over its own texts; a text past 259 characters goes on in column 1.
class CTextLogList : public CListCtrl {
public:
    std::vector<std::wstring> texts;
    int requests = 0;

protected:
    void OnGetDispInfo(NMHDR* hdr, LRESULT* result) {
        auto* di = reinterpret_cast<NMLVDISPINFO*>(hdr);
        ++requests;
        *result = 0;
        if (di->item.iItem < 0 || static_cast<std::size_t>(di->item.iItem) >= texts.size()) return;
        if (!(di->item.mask & LVIF_TEXT) || !di->item.pszText || di->item.cchTextMax <= 0) return;
        const std::wstring& text = texts[static_cast<std::size_t>(di->item.iItem)];
        std::wstring part = di->item.iSubItem == 0 ? text : (text.size() > 259 ? text.substr(259) : L"");
        part.resize(std::min(part.size(), static_cast<std::size_t>(di->item.cchTextMax - 1)));
        std::copy(part.begin(), part.end(), di->item.pszText);
        di->item.pszText[part.size()] = L'\0';
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTextLogList, CListCtrl)
ON_NOTIFY_REFLECT(LVN_GETDISPINFO, OnGetDispInfo)
END_MESSAGE_MAP()

int CompareListTexts(LPARAM a, LPARAM b, LPARAM list) {
    auto* self = reinterpret_cast<CListCtrl*>(list);
    return self->GetItemText(static_cast<int>(a), 0).Compare(self->GetItemText(static_cast<int>(b), 0));
}

TEST(ListCtrl, IsMadeByNameAndItsMembersDriveTheListAndItsHeader) {
    CListParent parent;
    std::unique_ptr<CObject> made(CRuntimeClass::CreateObject("CListCtrl"));
    auto* list = DYNAMIC_DOWNCAST(CListCtrl, made.get());
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->Create(WS_VISIBLE | LVS_REPORT, RECT{0, 0, 300, 200}, &parent, 33));
    EXPECT_EQ(list->InsertColumn(0, L"Name", LVCFMT_LEFT, 100), 0);
    EXPECT_EQ(list->InsertColumn(1, L"Size", LVCFMT_RIGHT, 60), 1);
    for (const wchar_t* name : {L"pear", L"apple", L"fig"}) {
        int at = list->InsertItem(list->GetItemCount(), name);
        list->SetItemText(at, 1, L"1");
        list->SetItemData(at, static_cast<DWORD_PTR>(name[0]));
    }
    EXPECT_EQ(list->GetItemText(1, 0), CString(L"apple"));
    EXPECT_EQ(list->GetItemText(7, 0), CString(L""));

    EXPECT_TRUE(list->SortItemsEx(CompareListTexts, reinterpret_cast<DWORD_PTR>(list)));
    EXPECT_EQ(list->GetItemText(0, 0), CString(L"apple"));
    EXPECT_EQ(list->GetItemData(0), static_cast<DWORD_PTR>(L'a'));
    EXPECT_EQ(list->GetItemData(2), static_cast<DWORD_PTR>(L'p'));

    list->SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    list->SetItemState(2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    std::vector<int> selected;
    for (POSITION pos = list->GetFirstSelectedItemPosition(); pos;) selected.push_back(list->GetNextSelectedItem(pos));
    EXPECT_EQ(selected, std::vector<int>({0, 2}));
    EXPECT_EQ(list->GetNextItem(-1, LVNI_FOCUSED), 2);

    LVFINDINFO find{LVFI_STRING | LVFI_PARTIAL, L"F", 0, {0, 0}, 0};
    EXPECT_EQ(list->FindItem(&find), 1);

    // The header: id 0; an image shown right of the text, as a sort mark is.
    CHeaderCtrl* header = list->GetHeaderCtrl();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->GetDlgCtrlID(), 0);
    EXPECT_EQ(header->GetItemCount(), 2);
    CImageList marks;
    ASSERT_TRUE(marks.Create(8, 8, 0, 4, 1));
    EXPECT_EQ(header->SetImageList(&marks), nullptr);
    EXPECT_EQ(header->GetImageList(), &marks);
    HDITEM item{};
    item.mask = HDI_FORMAT | HDI_IMAGE;
    ASSERT_TRUE(header->GetItem(1, &item));
    item.fmt |= HDF_STRING | HDF_IMAGE | HDF_BITMAP_ON_RIGHT;
    item.iImage = 2;
    ASSERT_TRUE(header->SetItem(1, &item));
    HDITEM back{};
    back.mask = HDI_FORMAT | HDI_IMAGE;
    ASSERT_TRUE(header->GetItem(1, &back));
    EXPECT_EQ(back.iImage, 2);
    EXPECT_EQ(back.fmt & (HDF_IMAGE | HDF_BITMAP_ON_RIGHT | HDF_JUSTIFYMASK), HDF_IMAGE | HDF_BITMAP_ON_RIGHT | HDF_RIGHT);
    EXPECT_FALSE(header->GetItem(5, &back));

    CImageList states;
    ASSERT_TRUE(states.Create(16, 16, 0, 4, 1));
    EXPECT_EQ(list->SetImageList(&states, LVSIL_STATE), nullptr);
    EXPECT_EQ(list->GetImageList(LVSIL_STATE), &states);
    EXPECT_EQ(list->SetExtendedStyle(LVS_EX_FULLROWSELECT), 0u);
    EXPECT_EQ(list->GetExtendedStyle(), static_cast<DWORD>(LVS_EX_FULLROWSELECT));
    RECT cell{};
    ASSERT_TRUE(list->GetSubItemRect(0, 1, LVIR_LABEL, cell));
    EXPECT_EQ(cell.left, 100);
    EXPECT_EQ(list->HitTest(POINT{150, cell.top + 2}), 0);  // full-row selection: anywhere on the row
    list->DestroyWindow();
}

TEST(ListCtrl, AnOwnerDrawnListsObjectDrawsExactlyTheRowsShown) {
    CListParent parent;
    COwnerDrawnList list;
    // 100 pixels: the header and four rows of 20 pixels.
    ASSERT_TRUE(list.Create(WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED, RECT{0, 0, 300, orv::kHeaderHeight + 80}, &parent, 34));
    list.InsertColumn(0, L"Name", LVCFMT_LEFT, 100);
    for (int i = 0; i < 10; ++i) list.InsertItem(i, L"row");
    EXPECT_EQ(list.GetCountPerPage(), 4);
    list.EnsureVisible(6, FALSE);
    EXPECT_EQ(orv::DrawListViewRows(list.m_hWnd, nullptr), 4);
    EXPECT_EQ(list.drawn, std::vector<UINT>({3, 4, 5, 6}));
}

TEST(ListCtrl, AnOwnerDataListAnswersItsDisplayRequestsThroughReflection) {
    CListParent parent;
    CTextLogList list;
    ASSERT_TRUE(list.Create(WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA, RECT{0, 0, 300, 200}, &parent, 35));
    list.InsertColumn(0, L"Message", LVCFMT_LEFT, 200);
    list.InsertColumn(1, L"", LVCFMT_LEFT, 100);
    list.texts = {L"first", std::wstring(259, L'a'), std::wstring(259, L'b') + L"rest"};
    EXPECT_TRUE(list.SetItemCountEx(static_cast<int>(list.texts.size()), LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL));
    EXPECT_EQ(list.GetItemCount(), 3);
    EXPECT_EQ(list.GetItemText(0, 0), CString(L"first"));
    EXPECT_EQ(list.GetItemText(1, 1), CString(L""));
    EXPECT_EQ(list.GetItemText(2, 1), CString(L"rest"));
    EXPECT_EQ(list.GetItemText(2, 0).GetLength(), 259 + 4);
    // A row counted but not yet there draws nothing and does not fail.
    list.SetItemCountEx(5);
    std::vector<std::wstring> shown;
    EXPECT_EQ(orv::DrawListViewRows(list.m_hWnd, nullptr, [&](const orv::ListViewCell& c) {
                  if (c.column == 0) shown.push_back(c.text);
              }),
              5);
    EXPECT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown[4], L"");
    EXPECT_GT(list.requests, 0);
}

}  // namespace

TEST(ListCtrl, CheckBoxesAreReadAndSetThroughGetCheckAndSetCheck) {
    CListParent parent;
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_VISIBLE | LVS_REPORT, RECT{0, 0, 300, 200}, &parent, 36));
    list.InsertColumn(0, L"Name", LVCFMT_LEFT, 100);
    list.InsertItem(0, L"one");
    EXPECT_EQ(list.GetCheck(0), -1) << "no box";
    list.SetExtendedStyle(list.GetExtendedStyle() | LVS_EX_CHECKBOXES);
    list.InsertItem(1, L"two");
    EXPECT_EQ(list.GetCheck(0), FALSE);
    EXPECT_TRUE(list.SetCheck(1));
    EXPECT_EQ(list.GetCheck(1), TRUE);
    EXPECT_TRUE(list.SetCheck(1, FALSE));
    EXPECT_EQ(list.GetCheck(1), FALSE);
    EXPECT_FALSE(list.SetCheck(5)) << "no such item";
}
