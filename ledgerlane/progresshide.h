// CHideProgressDialog: keeps the progress window out of the way of a message box.
//
// The run control registers its progress window with SetProgressWindow (null: none). Made
// while that window exists and is visible, the scope object remembers whether it is the
// active window and not minimised, and hides it; otherwise it remembers nothing. Destroyed,
// it shows a window it hid again, activated when it was active before, else without
// activation. No failure.
#pragma once

#include "base/wintypes.h"

void SetProgressWindow(HWND window);
HWND GetProgressWindow();

class CHideProgressDialog {
public:
    CHideProgressDialog();
    ~CHideProgressDialog();
    CHideProgressDialog(const CHideProgressDialog&) = delete;
    CHideProgressDialog& operator=(const CHideProgressDialog&) = delete;

private:
    HWND m_hidden = nullptr;
    BOOL m_wasActive = FALSE;
};
