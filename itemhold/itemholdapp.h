// CItemholdApp: the application class of Itemhold (one global instance, built when the
// module loads), and CItemholdObjectFactory, the module's object factory.
//
// The module has no window of its own, so its application base is a reduced one: it keeps the
// connections, the prototypes, the regional masks and the message operations, and has
//
// - no list of open objects: AddOpenObject, RemoveOpenObject and BroadcastToOpenObjects keep
//   and reach nothing (FALSE);
// - no status bar: UsesStatusBar is FALSE and ShowStatusProgress shows nothing (so the status
//   message operations and the long-data progress of the database layer show nothing);
// - no stop request: RequestStop posts nothing and sets no stop flag (null);
// - no mail: IsMapiAvailable, SendMail, SendMapiMail and GetMapiSendMail refuse (FALSE, null,
//   no library is loaded);
// - no user break: IsBreakRequested, IsBreakPossible and IsShiftKeyUp are FALSE without
//   looking at the stop flag or the keyboard, so no statement or long-data read is ever
//   cancelled by the user (and statements run on the calling thread);
// - no login dialog: ShowLoginDialog is FALSE and InitInstance neither registers a default
//   connection nor shows a login (folder links connect themselves);
// - no progress texts during the rights checks: LoadProgressText answers empty, so none of
//   them loads text 3021 or calls ShowStatusProgress; their statements and rights bits are
//   those of the shared base.
//
// ReportConnectionError only shows the connection's error text (driver prefixes removed),
// whatever its status: a lost connection (status 5), even the default one, never stops the
// module. Nothing is shown while the stop flag is set (nothing in the module sets it) or for
// status 0 or an empty text.
//
// Decimal separator: the first character of win.ini [intl] "sDecimal" read into a buffer of
// 4 characters ("," when the entry is missing, empty when it is present but empty).
//
// Start and end: InitInstance gives the module's COM module its object map and the type
// library id, sets the registry key "Velmora" (profile values live under
// Software\Velmora\Orvantis), reads the DEBUG flag and registers the services the module's
// own code calls (RegisterServices); ExitInstance releases the COM module's class factories.
//
// RegisterServices, whatever program hosts the module: the Outlook layer's services for the
// link connection (the linked folder's store and its owner's SMTP address through the running
// Outlook, framework/outlook/olservices.h), and the platform's crypto class that keeps the
// stored passwords (crypto/velmcrypto.h). The crypto class needs COM on the calling thread: a
// module loaded before its host started COM registers it when the first class object is asked
// for (DllGetClassObject calls RegisterComClasses; a second registration changes nothing).
// ExitInstance takes the crypto class back when the module registered it (not when the host
// had registered it before).
//
// Message boxes (DoMessageBox): a plain OK box (no button bits) answers 5 (IDIGNORE) without
// being shown while "BlockMessageBox" of Settings\AdminOptions is 1; any other box is shown
// with "Orvantis" as its caption (nothing is shown, answer 0, while the stop flag is set).
//
// Names: the application (profile) name is string 57344 "Orvantis". The
// module name is "Itemhold" whatever file it is loaded from: the SQL trace of the module goes
// to "Itemhold.TRC" in the user's temporary directory (framework/data/sqltrace.h).
//
// The factory (CItemholdObjectFactory) makes the application SQL object as every module does
// (CAppObjectFactory: "ExecInThread" of the administrator options), and no dialogs: no trace
// dialog, no trace option dialog and no login dialog. The trace of the module therefore knows
// only the modes 0 (off) and 3 (file): an entry of any other mode writes nothing.
#pragma once

#include "framework/core/appobjectfactory.h"
#include "framework/core/ovapp.h"

namespace itemhold {

class CItemholdObjectFactory : public CAppObjectFactory {
    DECLARE_DYNAMIC(CItemholdObjectFactory)

public:
    CTraceOptionDlg* CreateTraceOptionDialog(CWnd* parent) override;
    CTraceDlg* CreateTraceDialog(LPCTSTR text, CWnd* parent) override;
    CLoginDlg* CreateLoginDialog(LPCTSTR connectionName) override;
};

class CItemholdApp : public COVApp {
    DECLARE_DYNAMIC(CItemholdApp)

public:
    CItemholdApp();
    ~CItemholdApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;
    CObjectFactory* GetObjectFactory() override;
    int DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt) override;
    // Reads "DEBUG" of Settings\AdminOptions (default 0) into the application object.
    void ReadDebugFlag();
    // The services the module's code calls, and the COM classes among them (see above).
    static void RegisterServices();
    static void RegisterComClasses();
    int GetDebugFlag() const { return m_debug; }

    BOOL UsesStatusBar() override;
    void ShowStatusProgress(const orv::TextOrId& text, int position, int maximum) override;
    void ReportConnectionError(CSQLObject* sqlObject, CSuperPersistentObject* object) override;
    HWND RequestStop() override;
    BOOL AddOpenObject(CVisual* object) override;
    BOOL RemoveOpenObject(CVisual* object) override;
    BOOL BroadcastToOpenObjects(CDataMessage& message) override;
    BOOL SendMail(LPCTSTR subject, LPCTSTR text, LPCTSTR attachmentPath, LPCTSTR attachmentName, UINT helpValue,
                  const CStringArray* toList, const CStringArray* ccList) override;
    BOOL IsMapiAvailable() override;
    LPMAPISENDMAIL GetMapiSendMail(UINT& errorId, LPCSTR entryName = nullptr) override;
    UINT SendMapiMail(HWND owner, LPCTSTR subject, LPCTSTR text, LPCTSTR attachmentPath, LPCTSTR attachmentName,
                      UINT helpValue, const CStringArray* toList, const CStringArray* ccList) override;
    BOOL IsBreakRequested() override;
    BOOL IsBreakPossible() override;
    BOOL IsShiftKeyUp() override;
    BOOL ShowLoginDialog(LPCTSTR connectionName) override;
    void RefreshDecimalSeparator() override;

protected:
    CString LoadProgressText(UINT textId) override;

private:
    int m_debug = 0;
};

// The module's application object as a CItemholdApp; null when the module has none.
CItemholdApp* GetItemholdApp();

}  // namespace itemhold
