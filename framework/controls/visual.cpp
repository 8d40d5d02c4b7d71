#include "framework/controls/visual.h"

#include "framework/core/superapp.h"

CDataMessage::CDataMessage(UINT messageId, const CMapWordToString* record, LPARAM first, LPARAM second)
    : m_messageId(messageId), m_first(first), m_second(second) {
    if (record) m_record.Copy(*record);
}

BOOL CVisual::SendDataMessage(CDataMessage& message) {
    message.m_sender = GetVisualWindow();
    CSuperApp* app = GetSuperApp();
    return app ? app->BroadcastToOpenObjects(message) : FALSE;
}
