// CListBoxCtrl: the plain list box as an item control: the platform's list box
// (afx/controls.h) joined with the collection interface (collectionctrl.h), which it serves on
// its own list box messages. TListBoxCtrl<TListBox> holds what every list box control shares
// (the plain list box and the check list box, checklistboxctrl.h).
//
// - Constructed with the adjust-width flag on: every fill from a result set ends by fitting
//   the horizontal extent (AdjustWidth). SubclassControl(id, parent) takes over a dialog's
//   list box (FALSE when there is none or the control is attached already).
// - AddItem(text, data): LB_ADDSTRING, then the data; when the data cannot be stored the entry
//   goes again and -1 comes back; otherwise its index (a list box error as it comes).
//   InsertItem(index, text, data) the same with LB_INSERTSTRING. The column forms join with
//   a tab (the collection interface's).
// - DeleteItem(index): frees the item's owned record first; the remaining count (LB_ERR for no
//   such entry); with no entry left the control no longer owns records. ResetContent frees
//   every owned record, then empties.
// - GetItemText / GetItemData / GetItem / SetItemData: FALSE for an index out of range.
//   SetCurSel(index): LB_SETCURSEL (-1 clears the selection, TRUE); with a multiple or
//   extended selection style, where LB_SETCURSEL fails, that entry alone is selected and gets
//   the caret. GetSelItems / GetSelCount: the list box's own selection in those styles, else
//   the current entry (collection interface). SetSel: LB_SETSEL (-1 on an error).
// - FindItemText(text): LB_FINDSTRING from the start: the first entry that begins with the
//   text, ignoring case; -1 for none. SelectItemText: LB_SELECTSTRING from the start.
// - InitStorage(count, bytes): LB_INITSTORAGE for count entries and count x bytes; FALSE when
//   the list box answers LB_ERRSPACE.
// - AdjustWidth: AdjustListBoxExtent of the control's own window.
// - Fetching while a result set is attached: Page Down fetches 50 more rows, End every row
//   left, the Down arrow 2, before the key's own handling; the mouse wheel fetches as many
//   rows as the top index moved down; a vertical scroll fetches through FetchOnScroll with
//   the requested position minus the top index (a difference of 1 to 19 counts as 20) before
//   the list scrolls.
// - Messages: the focus shows and hides the prompt; WM_CONTEXTMENU opens the context menu;
//   WM_COPY copies the selected entries; "WM_ISMSGENABLED" is answered by IsMessageEnabled;
//   WM_DESTROY frees the owned records.
//
// AdjustListBoxExtent(list box, width out): FALSE without a window. Measures every entry with
// the list box's font: an entry holding a tab with tab expansion at the default stops, any
// other as plain text. With a width out only the widest + 2 is stored there; without, the
// horizontal extent becomes the widest + 14 for a check list box (room for the check box) or
// + 2 for any other list, and a selected entry is scrolled to the top. Works on any list box
// window (the open list of a combo box too).
#pragma once

#include <algorithm>

#include "afx/controls.h"
#include "base/collections.h"
#include "framework/controls/collectionctrl.h"
#include "win/listbox.h"

BOOL AdjustListBoxExtent(CWnd* listBox, int* widthOut = nullptr);

template <class TListBox>
class TListBoxCtrl : public CWndControl<TListBox, CCollectionCtrl> {
public:
    TListBoxCtrl() { this->SetAdjustWidthAfterFill(TRUE); }
    ~TListBoxCtrl() override {
        if (this->m_hWnd) {
            this->DeleteAllItemData();
            this->UnsubclassWindow();
        }
    }

    BOOL SubclassControl(UINT controlId, CWnd* parent) {
        if (this->m_hWnd || !parent) return FALSE;
        return this->SubclassDlgItem(controlId, parent);
    }

    void LockRedraw() override { this->SetRedraw(FALSE); }
    void UnlockRedraw() override {
        this->SetRedraw(TRUE);
        this->Invalidate();
    }
    int AddItem(LPCTSTR text, DWORD_PTR data = 0) override {
        if (!this->m_hWnd) return LB_ERR;
        return KeepWithData(this->AddString(text), data);
    }
    int InsertItem(int index, LPCTSTR text, DWORD_PTR data = 0) override {
        if (!this->m_hWnd) return LB_ERR;
        return KeepWithData(this->InsertString(index, text), data);
    }
    using CListBox::DeleteItem;
    int DeleteItem(int index) override {
        if (!this->m_hWnd || index < 0) return LB_ERR;
        this->DeleteItemData(index);
        const int left = this->DeleteString(static_cast<UINT>(index));
        if (left == 0) this->SetOwnsRecords(FALSE);
        return left;
    }
    void ResetContent() override {
        if (!this->m_hWnd) return;
        this->DeleteAllItemData();
        CListBox::ResetContent();
    }
    int GetCount() override { return this->m_hWnd ? CListBox::GetCount() : LB_ERR; }
    int GetCurSel() override { return this->m_hWnd ? CListBox::GetCurSel() : LB_ERR; }
    BOOL SetCurSel(int index) override {
        if (!this->m_hWnd) return FALSE;
        if (!HasMultipleSelection()) return CListBox::SetCurSel(index) != LB_ERR || index == -1;
        CListBox::SetSel(-1, FALSE);
        if (index < 0) return TRUE;
        if (CListBox::SetSel(index, TRUE) == LB_ERR) return FALSE;
        this->SetCaretIndex(index);
        return TRUE;
    }
    BOOL GetItemText(int index, CString& text) override {
        text.Empty();
        if (!this->m_hWnd || index < 0 || index >= GetCount()) return FALSE;
        this->GetText(index, text);
        return TRUE;
    }
    using CListBox::GetItemData;
    BOOL GetItemData(int index, DWORD_PTR* data) override {
        if (!this->m_hWnd || !data || index < 0 || index >= GetCount()) return FALSE;
        const LRESULT value = this->SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(index));
        if (value == LB_ERR) return FALSE;
        *data = static_cast<DWORD_PTR>(value);
        return TRUE;
    }
    BOOL SetItemData(int index, DWORD_PTR data) override {
        return this->m_hWnd && CListBox::SetItemData(index, data) != LB_ERR;
    }
    BOOL GetItem(int index, CString& text, DWORD_PTR* data) override {
        return GetItemText(index, text) && GetItemData(index, data);
    }
    int FindItemText(LPCTSTR text) override {
        if (!this->m_hWnd || !text) return -1;
        const int found = this->FindString(-1, text);
        return found == LB_ERR ? -1 : found;
    }
    int SelectItemText(LPCTSTR text) override {
        if (!this->m_hWnd || !text) return -1;
        const int found = this->SelectString(-1, text);
        return found == LB_ERR ? -1 : found;
    }
    BOOL InitStorage(int items, int bytesPerItem) override {
        return this->m_hWnd && CListBox::InitStorage(items, static_cast<UINT>(items * bytesPerItem)) != LB_ERRSPACE;
    }
    BOOL AdjustWidth() override { return AdjustListBoxExtent(this); }
    int GetSelItems(int max, int* indexes) override {
        if (!this->m_hWnd || !HasMultipleSelection()) return CCollectionCtrl::GetSelItems(max, indexes);
        const int written = CListBox::GetSelItems(max, indexes);
        return written < 0 ? 0 : written;
    }
    int GetSelCount() override {
        if (!this->m_hWnd || !HasMultipleSelection()) return CCollectionCtrl::GetSelCount();
        const int count = CListBox::GetSelCount();
        return count < 0 ? 0 : count;
    }
    int SetSel(int index, BOOL select = TRUE) override {
        if (!this->m_hWnd) return -1;
        const int result = CListBox::SetSel(index, select);
        return result == LB_ERR ? -1 : result;
    }

    BOOL GetAdjustWidth() const { return this->GetAdjustWidthAfterFill(); }
    void SetAdjustWidth(BOOL adjust) { this->SetAdjustWidthAfterFill(adjust); }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        using Base = CWndControl<TListBox, CCollectionCtrl>;
        if (message == CCollectionCtrl::IsMsgEnabledMessage()) return this->IsMessageEnabled(static_cast<UINT>(wParam));
        switch (message) {
        case WM_KEYDOWN:
            if (this->IsAttached()) {
                if (wParam == VK_NEXT) this->FetchRows(50);
                else if (wParam == VK_END) this->FetchRows(-1);
                else if (wParam == VK_DOWN) this->FetchRows(2);
            }
            break;
        case WM_MOUSEWHEEL: {
            const int top = this->GetTopIndex();
            const LRESULT result = Base::WindowProc(message, wParam, lParam);
            const int moved = this->m_hWnd ? this->GetTopIndex() - top : 0;
            if (moved >= 1 && this->IsAttached()) this->FetchRows(moved);
            return result;
        }
        case WM_VSCROLL: {
            int rows = static_cast<SHORT>(HIWORD(wParam)) - this->GetTopIndex();
            if (rows >= 1 && rows < 20) rows = 20;
            this->FetchOnScroll(LOWORD(wParam), rows);
            break;
        }
        case WM_SETFOCUS: {
            const LRESULT result = Base::WindowProc(message, wParam, lParam);
            this->ShowPrompt();
            return result;
        }
        case WM_KILLFOCUS:
            this->HidePrompt();
            break;
        case WM_CONTEXTMENU:
            this->ShowContextMenu(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)),
                                  POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
            return 0;
        case WM_COPY:
            this->CopyToClipboard();
            return 0;
        case WM_DESTROY:
            this->DeleteAllItemData();
            break;
        default:
            break;
        }
        return Base::WindowProc(message, wParam, lParam);
    }
    BOOL HasMultipleSelection() { return (this->GetStyle() & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }

private:
    // Stores the data of a new entry; the entry goes again when that fails.
    int KeepWithData(int index, DWORD_PTR data) {
        if (index < 0) return index;
        if (CListBox::SetItemData(index, data) == LB_ERR) {
            this->DeleteString(static_cast<UINT>(index));
            return -1;
        }
        return index;
    }
};

class CListBoxCtrl : public TListBoxCtrl<CListBox> {
    DECLARE_DYNAMIC(CListBoxCtrl)

public:
    CListBoxCtrl() = default;
    ~CListBoxCtrl() override = default;
};
