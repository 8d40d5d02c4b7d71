#include "framework/controls/visual.h"

#include "framework/core/superapp.h"

CDataMessage::CDataMessage(int messageId, const CMapWordToString* values, int value, UINT_PTR data)
    : m_messageId(messageId), m_value(value), m_data(data) {
    if (values) m_values.Copy(*values);
}

CDataMessage::~CDataMessage() = default;

CWnd* CVisual::GetWindow() { return GetWnd(); }

BOOL CVisual::SendDataMessage(CDataMessage* message) {
    if (!message) return FALSE;
    message->m_sender = GetWindow();
    CSuperApp* app = GetSuperApp();
    if (!app) return FALSE;
    app->BroadcastToOpenObjects(*message);
    return message->m_continue;
}

BOOL CVisual::OnDataMessage(CDataMessage* message) {
    if (GetState() != 0) return TRUE;
    if (!message) return TRUE;
    switch (message->m_messageId) {
    case 1: return OnMessage1(message);
    case 2: return OnMessage2(message);
    case 3: return OnMessage3(message);
    case 4: return OnMessage4(message);
    case 5: return OnMessage5(message);
    case 6: return OnMessage6(message);
    case 7: return OnMessage7(message);
    case 8: return OnMessage8(message);
    case 9: return OnMessage9(message);
    case 10: return OnMessage10(message);
    case 11: return OnMessage11(message);
    case 12: return OnMessage12(message);
    case 13: return OnMessage13(message);
    case 14: return OnMessage14(message);
    case 15: return OnMessage15(message);
    case 16: return OnMessage16(message);
    case 17: return OnMessage17(message);
    case 18: return OnMessage18(message);
    case 19: return OnMessage19(message);
    default: return OnOtherMessage(message);
    }
}

BOOL CVisual::OnMessage1(CDataMessage*) { return TRUE; }
BOOL CVisual::OnMessage2(CDataMessage*) { return TRUE; }
BOOL CVisual::OnMessage3(CDataMessage*) { return TRUE; }
BOOL CVisual::OnMessage4(CDataMessage*) { return TRUE; }
BOOL CVisual::OnMessage5(CDataMessage*) { return TRUE; }
BOOL CVisual::OnMessage6(CDataMessage*) { return TRUE; }
BOOL CVisual::OnMessage7(CDataMessage*) { return TRUE; }
BOOL CVisual::OnMessage8(CDataMessage*) { return TRUE; }
BOOL CVisual::OnMessage9(CDataMessage*) { return TRUE; }
BOOL CVisual::OnMessage10(CDataMessage*) { return TRUE; }
BOOL CVisual::OnMessage11(CDataMessage*) { return TRUE; }
BOOL CVisual::OnMessage12(CDataMessage*) { return TRUE; }
BOOL CVisual::OnMessage13(CDataMessage*) { return TRUE; }
BOOL CVisual::OnMessage14(CDataMessage*) { return TRUE; }
BOOL CVisual::OnMessage15(CDataMessage*) { return TRUE; }
BOOL CVisual::OnMessage16(CDataMessage*) { return TRUE; }
BOOL CVisual::OnMessage17(CDataMessage*) { return TRUE; }
BOOL CVisual::OnMessage18(CDataMessage*) { return TRUE; }
BOOL CVisual::OnMessage19(CDataMessage*) { return TRUE; }
BOOL CVisual::OnOtherMessage(CDataMessage*) { return TRUE; }
