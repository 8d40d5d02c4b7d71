// CComboBoxCtrl: the framework's combo box, an item control: the platform's combo box
// (afx/controls.h, win/combobox.h) joined with the collection interface (collectionctrl.h),
// served on the combo box messages, with a read-only mode, the lookup drop-down and selection
// reports through "CLN_SELCHANGE".
//
// Constructed empty, attached to nothing. SubclassControl(id, parent) subclasses the parent's
// dialog item of that id (FALSE when there is none or it is attached already); Create makes
// the combo box and gives it the requested id when the new window lacks it. Without a window
// the interface's operations answer CB_ERR / FALSE. The destructor frees the records the
// control owns and detaches the window (it belongs to its dialog); the window's destruction
// frees them too, even when its list went first (a dialog's destruction takes the popup list
// before the combo box): the control keeps the entries' data words as its window's messages
// change them.
//
// - AddItem / InsertItem: the entry with its data word; when the data cannot be stored the
//   entry goes again and -1 comes back. InsertItemColumns joins the columns with one space
//   (adding and setting columns join with a tab). DeleteItem: the remaining count (CB_ERR for
//   no such entry; with none left the control no longer owns records); DeleteItem and
//   ResetContent free the owned records of what they remove.
// - GetItemText / GetItemData / GetItem / SetItemData: FALSE for an index out of range.
//   FindItemText: the first entry that begins with the text, ignoring case (CB_FINDSTRING);
//   SelectItemText selects it (CB_SELECTSTRING). InitStorage(count, bytes) reserves count
//   entries of count x bytes (FALSE on CB_ERRSPACE). AdjustWidth fits the horizontal extent
//   of a simple combo box's list to its widest entry (AdjustListBoxExtent); other styles keep
//   theirs.
// - A fill that reaches the maximum items beeps and shows "Maximum number of rows reached!"
//   in the status bar instead of a box. The mouse wheel on the open list fetches as many rows
//   as its top index moved down.
// - Selection reports: a user's change (CBN_SELCHANGE handed back by the parent) and a
//   CB_SETCURSEL that changes the selection of a box that is not read-only report
//   "CLN_SELCHANGE" to the parent; with notify on close-up, changes made while the list is
//   open are reported once, when it closes (that CBN_CLOSEUP is then consumed).
// - Lookup drop-down (fill on drop-down): the parent's CBN_DROPDOWN comes in two phases. The
//   first (the list opening) is consumed: an editable box with fewer typed characters than
//   the minimum search characters beeps and shows string 3056 (its "%1" the minimum) as the
//   prompt and asks nobody; otherwise the selection (and, with none, the typed text) is
//   remembered and CBN_DROPDOWN is posted to the parent. When that comes back handed over by
//   the parent, the remembered selection or text is restored and the parent's own handler
//   fills the list. "WM_SETCOMBOHEXTENT" then fits the open list: as wide as its widest entry
//   and, while it is shorter than the dropped rectangle, as high as its entries need (at most
//   the dropped rectangle's height).
// - Type-ahead lookup: a letter, digit or Down arrow typed into a closed box with fewer than
//   two entries sends CBN_DROPDOWN to the parent (as a second phase) before the key is
//   handled.
// - ValidateText runs when the box loses the focus (not during a fill): an editable box
//   without a selection reports the cleared selection when its text is empty, and otherwise
//   (with enough characters) sends CBN_DROPDOWN so the parent looks the text up.
// - Read-only (SetReadOnly): the edit child is read-only, the background is the button face,
//   and every change a person makes is undone: a selection change puts the remembered
//   selection back, an opening list is closed again; every notification the parent hands
//   back, except the colour messages, is consumed.
// - Focus shows and hides the prompt; WM_CONTEXTMENU opens the context menu; WM_COPY copies
//   the selected entry; "WM_ISMSGENABLED" is answered by IsMessageEnabled.
//
// IsComboBoxCtrlStyle(window, style): FALSE for no window; for a CComboBoxCtrl its cached
// style (1 simple, 2 drop-down, 3 drop-down list); for another window whether it is a combo
// box of that style.
#pragma once

#include <vector>

#include "afx/controls.h"
#include "framework/controls/collectionctrl.h"
#include "win/combobox.h"

class CComboBoxCtrl : public CWndControl<CComboBox, CCollectionCtrl> {
    DECLARE_DYNAMIC(CComboBoxCtrl)

public:
    enum : UINT { IDS_MIN_SEARCH_CHARS = 3056 };

    CComboBoxCtrl() = default;
    ~CComboBoxCtrl() override;

    BOOL SubclassControl(UINT controlId, CWnd* parent);
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) override;

    // The text of entry `index`; FALSE (text empty) when there is no such entry.
    BOOL GetLBText(int index, CString& text) const;
    using CComboBox::GetLBText;

    void LockRedraw() override { SetRedraw(FALSE); }
    void UnlockRedraw() override;
    int AddItem(LPCTSTR text, DWORD_PTR data = 0) override;
    int InsertItem(int index, LPCTSTR text, DWORD_PTR data = 0) override;
    int InsertItemColumns(int index, const CStringArray& columns, DWORD_PTR data = 0) override;
    int DeleteItem(int index) override;
    void ResetContent() override;
    int GetCount() override;
    int GetCurSel() override;
    BOOL SetCurSel(int index) override;
    BOOL GetItem(int index, CString& text, DWORD_PTR* data) override;
    BOOL GetItemText(int index, CString& text) override { return GetLBText(index, text); }
    using CComboBox::GetItemData;
    BOOL GetItemData(int index, DWORD_PTR* data) override;
    BOOL SetItemData(int index, DWORD_PTR data) override;
    int FindItemText(LPCTSTR text) override;
    int SelectItemText(LPCTSTR text) override;
    BOOL InitStorage(int items, int bytesPerItem) override;
    BOOL AdjustWidth() override;

    virtual BOOL IsTypeAheadLookup() { return m_typeAheadLookup; }
    virtual void ValidateText();
    virtual BOOL IsValidating() { return m_validating; }
    virtual BOOL IsFillOnDropDown() { return m_fillOnDropDown; }
    virtual BOOL IsNotifyOnCloseUp() { return m_notifyOnCloseUp; }
    virtual void SetReadOnly(BOOL readOnly);

    void SetFillOnDropDown(BOOL fill) { m_fillOnDropDown = fill; }
    void SetTypeAheadLookup(BOOL typeAhead) { m_typeAheadLookup = typeAhead; }
    void SetNotifyOnCloseUp(BOOL notify) { m_notifyOnCloseUp = notify; }
    BOOL IsReadOnly() const { return m_readOnly; }
    short GetMinSearchChars() const { return m_minSearchChars; }
    void SetMinSearchChars(short count) { m_minSearchChars = count; }
    // 1 simple, 2 drop-down (editable), 3 drop-down list; found once from the window, 0 while
    // it cannot be known.
    int GetComboStyle();

    BOOL PreTranslateMessage(MSG* message) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL ReportsRowLimitInStatusBar() override { return TRUE; }

private:
    // Stores the data of a new entry; the entry goes again when that fails.
    int KeepWithData(int index, DWORD_PTR data);
    // Follows a list message that went through: the data words by entry.
    void FollowEntries(UINT message, WPARAM wParam, LPARAM lParam, LRESULT result);
    void FreeOwnedRecords();
    // A selection change: reported now, or marked for the list's closing.
    void CanNotifySelChange();
    // Selects without reporting (the box's own restoring).
    void SelectQuietly(int index);
    BOOL OnDropDown();
    void TypeAhead(UINT virtualKey);
    void FitOpenList();
    void PostToParent(UINT code);
    HWND EditChild();
    HWND ListWindow();
    BOOL IsEditable() { return GetComboStyle() == CBS_DROPDOWN; }
    BOOL ReadOnlyColors(UINT message, WPARAM wParam, LRESULT* result);
    BOOL OnReadOnlyNotify(UINT message, WPARAM wParam);

    std::vector<DWORD_PTR> m_dataWords;
    BOOL m_fillOnDropDown = FALSE;
    BOOL m_readOnly = FALSE;
    BOOL m_firstPhase = TRUE;
    BOOL m_typeAheadLookup = FALSE;
    BOOL m_notifyOnCloseUp = FALSE;
    BOOL m_notifyPending = FALSE;
    short m_minSearchChars = 0;
    short m_comboStyle = -1;
    int m_lastSel = -1;
    CString m_rememberedText;
    BOOL m_validating = FALSE;
};

BOOL IsComboBoxCtrlStyle(CWnd* window, int style);
