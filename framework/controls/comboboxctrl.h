// CComboBoxCtrl: the framework's combo box control, as far as the dialogs use it.
//
// Constructed empty, attached to nothing. SubclassControl(id, parent) subclasses the
// parent's dialog item of that id (FALSE when there is none or it is attached already);
// from then on the operations below send the standard combo-box messages to it
// (win/combobox.h). Without a window they do nothing and answer CB_ERR (GetLBText: an
// empty text). The destructor detaches the window (it belongs to its dialog).
#pragma once

#include "afx/wnd.h"
#include "win/combobox.h"

class CComboBoxCtrl : public CWnd {
    DECLARE_DYNAMIC(CComboBoxCtrl)

public:
    CComboBoxCtrl() = default;
    ~CComboBoxCtrl() override;

    BOOL SubclassControl(UINT controlId, CWnd* parent);

    int GetCurSel() const;
    // The text of entry `index`; FALSE (text empty) when there is no such entry.
    BOOL GetLBText(int index, CString& text) const;
    void ResetContent();
    int AddString(LPCTSTR text);
    int SelectString(int startAfter, LPCTSTR prefix);
    int GetCount() const;
};
