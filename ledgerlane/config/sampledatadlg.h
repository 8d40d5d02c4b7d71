// CSampleDataDlg (template 203 "Database data", help 337): the floating window beside the
// folder link page that shows the sample values of the selected grid row's column. Modeless,
// owned by the page; its list (208, a CGridBox with the one column header string 147
// "Database values (max. 25)") follows the window's size.
//
// - CreateFor(owner): the window, hidden; its caption is kept as the title.
// - ShowValues(column, rows): the caption becomes the title, ":" and the column name, the
//   list one row per fetched row (its first value; the empty text for a row without values)
//   in the order fetched.
// - ClearValues(): the list emptied, the caption back to the title.
// - The user's close (the close box, Escape) hides the window and posts kValuesWindowMessage
//   (WM_USER + 101) with wParam 0 to the owner, which unchecks its "show values" box.
#pragma once

#include "framework/controls/gridbox.h"
#include "framework/views/dialogview.h"

class CRowsArray;

class CSampleDataDlg : public CSizingDialog {
    DECLARE_DYNAMIC(CSampleDataDlg)
public:
    enum : UINT { IDD = 203, IDC_VALUES = 208, IDS_VALUES_HEADER = 147, HELP_ID = 337 };
    static constexpr UINT kValuesWindowMessage = WM_USER + 101;

    CSampleDataDlg();
    BOOL CreateFor(CWnd* owner);
    BOOL OnInitDialog() override;
    BOOL AddResizeControls(CResizeObject* manager) override;
    void OnCancel() override;

    void ShowValues(const CString& column, const CRowsArray& rows);
    void ClearValues();
    CGridBox& Values() { return m_values; }
    const CString& GetTitle() const { return m_title; }

private:
    CGridBox m_values;
    CString m_title;
    CWnd* m_owner = nullptr;
};
