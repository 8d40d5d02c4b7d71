// CTraceOptionDlg: the modal dialog in which the user chooses the mode of the SQL trace.
//
// Template 3029 "Trace options": radio buttons 3037 "NO TRACE", 3038 "TRACE MESSAGEBOX",
// 3040 "TRACE FILE" and 3039 "TRACE DEBUGWIN" (always disabled and hidden), "OK" and
// "Cancel". The module's own template 3029 is used when its resources have one, else a
// built-in one of that shape.
// - Into the dialog: the trace mode (read under the trace lock) checks 3038 for mode 1,
//   3040 for mode 3 and 3037 for any other mode.
// - Out of the dialog (OK): 3038 gives mode 1, else 3040 mode 3, else mode 0, written under
//   the trace lock. The profile is not changed: an application SQL object made later sets
//   the mode again from "SQLTrace" unless that setting is unset.
#pragma once

#include "afx/dialog.h"

class CTraceOptionDlg : public CDialog {
    DECLARE_DYNAMIC(CTraceOptionDlg)

public:
    enum : UINT {
        IDD = 3029,
        IDC_NO_TRACE = 3037,
        IDC_TRACE_MESSAGEBOX = 3038,
        IDC_TRACE_DEBUGWIN = 3039,
        IDC_TRACE_FILE = 3040,
    };

    explicit CTraceOptionDlg(CWnd* parent = nullptr);
    ~CTraceOptionDlg() override = default;

    void DoDataExchange(CDataExchange* pDX) override;
};
