// What the application object needs of the framework's views and controls.
//
// - CDataMessage: a data notification between views and controls: a message id, a copy of a
//   record and two numbers, the window of the sender and a continue flag (TRUE when the
//   message is made). A receiver that clears the continue flag ends the broadcast.
// - CVisual: the interface of every open view and control. GetVisualWindow is the window of
//   the view or control; OnDataMessage receives a broadcast message; SendDataMessage stores
//   the object's own window as the sender and broadcasts the message through the module's
//   application object (CSuperApp::BroadcastToOpenObjects) to the other open objects.
#pragma once

#include "base/wintypes.h"
#include "framework/core/records.h"

class CDataMessage {
public:
    CDataMessage() = default;
    CDataMessage(UINT messageId, const CMapWordToString* record, LPARAM first = 0, LPARAM second = 0);

    UINT m_messageId = 0;
    CMapWordToString m_record;
    LPARAM m_first = 0;
    LPARAM m_second = 0;
    HWND m_sender = nullptr;
    BOOL m_continue = TRUE;
};

class CVisual {
public:
    virtual ~CVisual() = default;
    virtual HWND GetVisualWindow() = 0;
    virtual void OnDataMessage(CDataMessage& message) = 0;
    // Sends the message to the other open objects; the result of the broadcast.
    virtual BOOL SendDataMessage(CDataMessage& message);
};
