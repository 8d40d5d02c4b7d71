// The interface of every view and control: data messages between them.
//
// - CDataMessage: what happened (a message id), an owned copy of the sender's record (its
//   entries only: the source's linked object is neither copied nor shared), the sender's number
//   (views pass the id of their definition), the sender's data word (a view pointer, a record
//   pointer or a small number, by message) and a text. The continue flag is TRUE when the
//   message is made; a receiver clears it to end the broadcast and the sender reads it back as
//   the answer (TRUE: nobody objected). The message lives on the sender's stack for one
//   broadcast; it is not copied.
// - CVisual: GetWnd is the object's window (abstract; window controls answer their window
//   part); GetWindow is the window that stands for the object towards other visuals (by
//   default GetWnd; embedded views answer their own window here and another from GetWnd).
//   SendDataMessage stores GetWindow as the sender and hands the message to the module's
//   application object (CSuperApp::BroadcastToOpenObjects: every open object, the last
//   opened first, except the sender, until one clears the continue flag); it answers the
//   continue flag, FALSE when there is no application object.
// - OnDataMessage dispatches: while the state word is nonzero every message is taken as
//   handled (TRUE) without being looked at; ids 1 to 19 go to OnMessage1..OnMessage19, any
//   other id to OnOtherMessage. Every handler answers TRUE by default. The state word is the
//   owner's (views set it while they are busy); it is 0 at construction.
//
// Classes that are also windows (CWnd first, CVisual second) bring CWnd::GetWindow(UINT) back
// beside CVisual::GetWindow() with a using-declaration (CWndControl in control.h does).
#pragma once

#include "base/cstring.h"
#include "base/wintypes.h"
#include "framework/core/records.h"

class CWnd;
class CVisual;

class CDataMessage {
public:
    CDataMessage(int messageId, const CMapWordToString* values = nullptr, int value = 0, UINT_PTR data = 0);
    virtual ~CDataMessage();
    CDataMessage(const CDataMessage&) = delete;
    CDataMessage& operator=(const CDataMessage&) = delete;

    int m_messageId = 0;
    CMapWordToString m_values;  // owned copy of the caller's record; empty without one
    int m_value = 0;
    BOOL m_continue = TRUE;
    UINT_PTR m_data = 0;
    CWnd* m_sender = nullptr;      // set by SendDataMessage; not owned
    CVisual* m_responder = nullptr;  // set by the receiver that answers; not owned
    CString m_text;
};

class CVisual {
public:
    static constexpr int kFirstOwnMessage = 1;
    static constexpr int kLastOwnMessage = 19;

    virtual ~CVisual() = default;
    virtual CWnd* GetWindow();
    virtual CWnd* GetWnd() = 0;
    virtual BOOL SendDataMessage(CDataMessage* message);
    virtual BOOL OnDataMessage(CDataMessage* message);
    virtual BOOL OnMessage1(CDataMessage* message);
    virtual BOOL OnMessage2(CDataMessage* message);
    virtual BOOL OnMessage3(CDataMessage* message);
    virtual BOOL OnMessage4(CDataMessage* message);
    virtual BOOL OnMessage5(CDataMessage* message);
    virtual BOOL OnMessage6(CDataMessage* message);
    virtual BOOL OnMessage7(CDataMessage* message);
    virtual BOOL OnMessage8(CDataMessage* message);
    virtual BOOL OnMessage9(CDataMessage* message);
    virtual BOOL OnMessage10(CDataMessage* message);
    virtual BOOL OnMessage11(CDataMessage* message);
    virtual BOOL OnMessage12(CDataMessage* message);
    virtual BOOL OnMessage13(CDataMessage* message);
    virtual BOOL OnMessage14(CDataMessage* message);
    virtual BOOL OnMessage15(CDataMessage* message);
    virtual BOOL OnMessage16(CDataMessage* message);
    virtual BOOL OnMessage17(CDataMessage* message);
    virtual BOOL OnMessage18(CDataMessage* message);
    virtual BOOL OnMessage19(CDataMessage* message);
    virtual BOOL OnOtherMessage(CDataMessage* message);
    virtual int GetState() { return m_state; }
    virtual void SetState(int state) { m_state = state; }

private:
    int m_state = 0;
};
