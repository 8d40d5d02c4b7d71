// CComboBoxCtrl: the framework's combo box control, an item control: a window joined with the
// collection interface (collectionctrl.h), served on the standard combo-box messages
// (win/combobox.h).
//
// Constructed empty, attached to nothing. SubclassControl(id, parent) subclasses the
// parent's dialog item of that id (FALSE when there is none or it is attached already).
// Without a window the operations do nothing and answer CB_ERR (GetLBText: an empty text;
// the interface's BOOL operations FALSE). The destructor frees the records the control owns
// and detaches the window (it belongs to its dialog); the window's destruction frees them too,
// even when its list went first (a dialog's destruction takes the popup list before the combo
// box): the control keeps the entries' data words as its window's messages change them.
//
// - AddItem / InsertItem: the entry with its data word; when the data cannot be stored the
//   entry goes again and -1 comes back. DeleteItem: the remaining count (CB_ERR for no such
//   entry); DeleteItem and ResetContent free the owned records of what they remove.
// - GetItemText / GetItemData / GetItem / SetItemData: FALSE for an index out of range.
// - A fill that reaches the maximum items beeps and shows "Maximum number of rows reached!"
//   in the status bar instead of a box. Scrolling the list down fetches more rows.
#pragma once

#include <vector>

#include "afx/wnd.h"
#include "framework/controls/collectionctrl.h"
#include "win/combobox.h"

class CComboBoxCtrl : public CWndControl<CWnd, CCollectionCtrl> {
    DECLARE_DYNAMIC(CComboBoxCtrl)

public:
    CComboBoxCtrl() = default;
    ~CComboBoxCtrl() override;

    BOOL SubclassControl(UINT controlId, CWnd* parent);

    // The text of entry `index`; FALSE (text empty) when there is no such entry.
    BOOL GetLBText(int index, CString& text) const;
    int AddString(LPCTSTR text);
    int SelectString(int startAfter, LPCTSTR prefix);

    void LockRedraw() override { SetRedraw(FALSE); }
    void UnlockRedraw() override;
    int AddItem(LPCTSTR text, DWORD_PTR data = 0) override;
    int InsertItem(int index, LPCTSTR text, DWORD_PTR data = 0) override;
    int DeleteItem(int index) override;
    void ResetContent() override;
    int GetCount() override;
    int GetCurSel() override;
    BOOL SetCurSel(int index) override;
    BOOL GetItem(int index, CString& text, DWORD_PTR* data) override;
    BOOL GetItemText(int index, CString& text) override { return GetLBText(index, text); }
    BOOL GetItemData(int index, DWORD_PTR* data) override;
    BOOL SetItemData(int index, DWORD_PTR data) override;
    BOOL InitStorage(int items, int bytesPerItem) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL ReportsRowLimitInStatusBar() override { return TRUE; }

private:
    // Stores the data of a new entry; the entry goes again when that fails.
    int KeepWithData(int index, DWORD_PTR data);
    // Follows a list message that went through: the data words by entry.
    void FollowEntries(UINT message, WPARAM wParam, LPARAM lParam, LRESULT result);
    void FreeOwnedRecords();

    std::vector<DWORD_PTR> m_dataWords;
};
