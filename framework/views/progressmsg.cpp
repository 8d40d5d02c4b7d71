#include "framework/views/progressmsg.h"

#include "framework/core/superapp.h"

CProgressMsg::CProgressMsg(UINT textId, int maximum) : m_maximum(maximum), m_text(orv::TextOrId(textId).Resolve()) {
    Show();
}

CProgressMsg::CProgressMsg(LPCTSTR text, int maximum) : m_maximum(maximum), m_text(orv::TextOrId(text).Resolve()) {
    Show();
}

CProgressMsg::~CProgressMsg() {
    if (CSuperApp* app = GetSuperApp()) app->ShowStatusProgress(CString(), 0, 0);
}

void CProgressMsg::Show() {
    if (CSuperApp* app = GetSuperApp()) app->ShowStatusProgress(m_text, m_position, m_maximum);
}
