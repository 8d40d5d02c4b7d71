// CTraceDlg: the modal dialog that shows one traced text (dialog mode of the SQL trace).
//
// Template 3023 "Trace": a multi-line, read-only edit 3035 above an "OK" button. The module's
// own template 3023 is used when its resources have one, else a built-in one of that shape.
// The text is a pointer given at creation (not owned; SetText replaces it); OnInitDialog
// centres the dialog on its owner and puts the text, when there is one, into edit 3035.
// OK closes the dialog.
#pragma once

#include "afx/dialog.h"

class CTraceDlg : public CDialog {
    DECLARE_DYNAMIC(CTraceDlg)

public:
    enum : UINT { IDD = 3023, IDC_TRACE_TEXT = 3035 };

    explicit CTraceDlg(LPCWSTR text = nullptr, CWnd* parent = nullptr);
    ~CTraceDlg() override = default;

    BOOL OnInitDialog() override;

    void SetText(LPCWSTR text) { m_text = text; }
    LPCWSTR GetText() const { return m_text; }

protected:
    LPCWSTR m_text;
};
