// CCheckItDlg: a dialog that shows a message and a list of texts, each with a check box (all
// checked when the dialog opens), and hands back the indexes of the entries left checked.
//
// The template (any module's; the ledgerlane's 223 is one) holds: 1241 an owner-drawn list
// box with strings and extended selection (the check list), 422 the message, 355 the search
// box, 423 the check box "Check/Uncheck All", 1 and 2 the confirming and cancelling buttons.
//
// - Constructed with the template id, the texts (copied; null for none), the caption (empty
//   keeps the template's) and the parent. The message starts empty (the template's is kept)
//   and is set with SetMessage before DoModal.
// - Opening fills the list in order, each entry with the initial check (1); a non-empty
//   caption and message replace the template's texts; the list's width fits its entries.
// - Confirming (IDOK) collects into GetResult the indexes of the checked entries, first to
//   last. Cancelling leaves the result empty.
// - Typing in the search box selects every entry that contains the text, ignoring case, and
//   scrolls the first to the top; an empty text selects nothing. Searching never changes a
//   check.
// - "Check/Uncheck All" starts as the entries do; clicking it gives every entry its state.
// - The dialog is resizable: the list grows with it (0x24) and the two buttons move down with
//   its bottom edge (0x21), keeping their horizontal place.
#pragma once

#include "base/collections.h"
#include "framework/controls/checklistboxctrl.h"
#include "framework/views/dialogview.h"

class CCheckItDlg : public CSizingDialog {
    DECLARE_DYNAMIC(CCheckItDlg)

public:
    enum : UINT {
        IDC_CHECK_LIST = 1241,
        IDC_MESSAGE = 422,
        IDC_SEARCH = 355,
        IDC_CHECK_ALL = 423,
    };
    static constexpr WORD kStretchRightBottom = 0x24;
    static constexpr WORD kMoveWithBottom = 0x21;

    CCheckItDlg(UINT templateId, const CStringArray* items, LPCTSTR caption, CWnd* parent);
    ~CCheckItDlg() override = default;

    void SetMessage(LPCTSTR message) { m_message = message ? message : L""; }
    const CString& GetMessage() const { return m_message; }
    void SetInitialCheck(int check) { m_initialCheck = check; }
    const CArray<UINT, UINT>& GetResult() const { return m_result; }

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL AddResizeControls(CResizeObject* manager) override;

protected:
    void OnSearchChange();
    void OnCheckAll();

    CCheckListBoxCtrl m_checkList;
    CStringArray m_items;
    CArray<UINT, UINT> m_result;
    CString m_caption;
    CString m_message;
    int m_initialCheck = 1;

    DECLARE_MESSAGE_MAP()
};
