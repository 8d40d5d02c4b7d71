// CPersistentObjectView: the view base of record forms and row lists: a view that works on
// persistent objects.
//
// - Objects: element 0 is the view's record (or list object). GetObject answers null for an
//   index outside the array; DeleteObject / RemoveObject (with or without deleting) answer
//   FALSE for such an index, -1 acts on all of them (TRUE). With the owns-objects flag (the
//   default) the destructor deletes them, last first. GetRecordState is object 0's state, 7
//   without one.
// - The view is an open object of the application (data messages reach it) from its
//   construction to its destruction.
// - Data message 14 (close if you can): ActivateView, then OnCancel; a refusal clears the
//   message's continue flag so the broadcast stops here. 15 (close without questions):
//   CloseCancelled.
// - InitView: the window resources for `resource test size` windows must be there
//   (CheckWindowResources, an error box "Not enough memory!" (3002) with the system's text
//   otherwise); then the factory's resize manager for the window, with the list window's
//   standard rules (AddListViewRules), replaces the view's.
// - GetSettingsSection: "<connection user>\Views\V<definition id>" ("ALL_USERS" without a
//   default connection).
// - Commands: while CanRunReport(1) answers TRUE, print (57607), preview (57609) and the
//   export commands 3071 and 3072 run RunReport(1..4); the send-mail command (57612) runs
//   OnSendMailCommand. Their items are enabled by CanRunReport(mode) and CanSendMail. The
//   rest goes to the view base's routing (triggers, linked windows).
// - OpenEntryViewById / OpenListViewById make the new record on the connection of object 0.
// - CreateHost, CloseAccepted and CloseCancelled are the host's (the window half).
#pragma once

#include "framework/views/baseview.h"

enum : UINT {
    ID_VIEW_PRINT = 57607,
    ID_VIEW_PRINT_PREVIEW = 57609,
    ID_VIEW_SEND_MAIL = 57612,
    ID_VIEW_EXPORT_FIRST = 3071,
    ID_VIEW_EXPORT_SECOND = 3072,
    IDS_NOT_ENOUGH_MEMORY = 3002,
};

class CPersistentObjectView : public CBaseView {
public:
    CPersistentObjectView();
    ~CPersistentObjectView() override;

    BOOL OnMessage14(CDataMessage* message) override;
    BOOL OnMessage15(CDataMessage* message) override;
    CPersistentObjectView* OpenEntryViewById(int prototypeId, int definitionId, CMapWordToString* values) override;
    CPersistentObjectView* OpenListViewById(int prototypeId, int definitionId) override;
    BOOL OnViewCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnViewCommandUI(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;

    virtual BOOL InitView();
    virtual BOOL GetTitleText(CString& /*title*/) { return FALSE; }
    virtual BOOL OnOK() { return CloseAccepted(); }
    virtual BOOL OnCancel() { return CloseCancelled(nullptr); }
    // The host's: makes the window for the definition; FALSE when it cannot.
    virtual BOOL CreateHost(int definitionId) = 0;
    virtual void SetOwnsObjects(BOOL owns) { m_ownsObjects = owns; }
    virtual BOOL GetOwnsObjects() const { return m_ownsObjects; }
    virtual CSuperPersistentObject* GetObject(INT_PTR index) const;
    virtual INT_PTR AddObject(CSuperPersistentObject* object);
    virtual BOOL DeleteObject(INT_PTR index);
    virtual BOOL RemoveObject(INT_PTR index);
    virtual int GetRecordState() const;
    virtual void SetReadOnly(BOOL readOnly);
    virtual BOOL CanRunReport(int /*mode*/) { return FALSE; }
    virtual BOOL RunReport(int /*mode*/) { return FALSE; }
    virtual BOOL OnSendMailCommand() { return SendMail(0); }
    virtual BOOL SendMail(UINT /*id*/) { return FALSE; }
    virtual BOOL CanSendMail() { return FALSE; }
    virtual int SetTransferMode(int mode);
    virtual int GetTransferMode() const { return m_transferMode; }
    virtual int SetRefreshMode(int mode);
    virtual int GetRefreshMode() const { return m_refreshMode; }
    // The host's: close the window as after OK / after Cancel.
    virtual BOOL CloseAccepted() = 0;
    virtual BOOL CloseCancelled(CDataMessage* message) = 0;
    virtual BOOL CloseView() { return CloseCancelled(nullptr); }
    virtual BOOL Save(BOOL /*refresh*/) { return TRUE; }
    virtual BOOL CanSave() { return TRUE; }
    virtual BOOL GetSettingsSection(CString& section);
    virtual BOOL CheckWindowResources(BOOL showError, int windowCount);

    void SetDefinitionId(int id) { m_definitionId = id; }
    int GetDefinitionId() const { return m_definitionId; }
    INT_PTR GetObjectCount() const { return m_objects.GetSize(); }

protected:
    CSuperPersistentObject* CreateRecordForView(int prototypeId) override;

    int m_sendMailCommand = ID_VIEW_SEND_MAIL;
    int m_resourceTestSize = 20;
    CPtrArray m_objects;
    int m_definitionId = 0;
    BOOL m_ownsObjects = TRUE;
    int m_transferMode = 1;
    int m_refreshMode = 7;
};
