// CDialogView: the dialog base of the framework's views and dialogs (the login and trace
// dialogs among them), made on a dialog template of the module and a parent window.
//
// It holds an icon id, 0 unless a derived dialog sets one. Modules keep no icon resources
// in this build (nothing is drawn), so OnInitDialog runs the dialog initialisation of the
// window framework and leaves the window's icons as they are whatever the id.
#pragma once

#include "afx/dialog.h"

class CDialogView : public CDialog {
    DECLARE_DYNAMIC(CDialogView)

public:
    CDialogView(UINT templateId, CWnd* parent);
    ~CDialogView() override = default;

    BOOL OnInitDialog() override;

    UINT GetIconId() const { return m_iconId; }
    void SetIconId(UINT iconId) { m_iconId = iconId; }

protected:
    UINT m_iconId = 0;
};
