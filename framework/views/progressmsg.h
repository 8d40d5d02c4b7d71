// CProgressMsg: a status-bar progress for the length of an operation. Construction shows its
// text (a string-table id is loaded) at 0 of `maximum` through the application's status
// progress (CSuperApp::ShowStatusProgress); StepIt advances it by one and shows it again;
// destruction clears it (no text, 0 of 0). Lives on the stack; without an application object
// it does nothing.
#pragma once

#include "base/cstring.h"
#include "base/textorid.h"

class CProgressMsg {
public:
    CProgressMsg(UINT textId, int maximum);
    CProgressMsg(LPCTSTR text, int maximum);
    ~CProgressMsg();
    CProgressMsg(const CProgressMsg&) = delete;
    CProgressMsg& operator=(const CProgressMsg&) = delete;

    void StepIt() {
        ++m_position;
        Show();
    }

private:
    void Show();

    int m_maximum = 0;
    int m_position = 0;
    CString m_text;
};
