// CSuperApp: the framework's application object, the hub of a module.
//
// Every module has exactly one application object, a global instance of its own class
// derived from COVApp (ovapp.h) and so from CSuperApp. Framework code reaches it through the
// module's application pointer (GetSuperApp(): AfxGetApp() as a CSuperApp, null when the
// module has none) and calls it through its virtual operations only, so a module changes the
// framework's behaviour by overriding them.
//
// It keeps:
// - the object factory (GetObjectFactory makes a plain CObjectFactory on first use; owned,
//   deleted by ExitInstance);
// - the named connections: name -> connected SQL object, names compared case-sensitively,
//   never empty; owned; "D_CONNECT" is the default connection (FindConnection(nullptr));
// - the prototypes: one CSuperPersistentObject per record definition id, owned; a second
//   prototype of an id is refused;
// - the open objects: views and controls (CVisual) that receive data messages, not owned;
//   BroadcastToOpenObjects hands a message to them from the last added to the first, skips
//   the sender's window, stops once a receiver clears the continue flag; the receivers are
//   the objects open when it starts, less those a receiver closes on the way (each open
//   entry gets the message once, whatever the receivers close);
// - the regional masks and the decimal separator, read at construction and again by the
//   Refresh operations (the value classes ask for these instead of reading the settings);
// - the stop flag: set once by RequestStop (to the main window that was asked to end the
//   run) and never cleared; from then on the framework's boxes show nothing, connection
//   errors are not reported and the break question answers TRUE.
//
// The login of a connection:
// - ReadLoginProfile(section, user, data source or null): FALSE for a null section; else the
//   profile values "USER" and (when asked for) "DATASOURCE" of the section, empty when
//   unset; TRUE. WriteLoginProfile(section, user, data source or null): FALSE for a null
//   section or when "USER" cannot be written; "DATASOURCE" is written when given; TRUE. A
//   password is never part of the profile.
// - ShowLoginDialog(connection name): the factory's login dialog (CreateLoginDialog) run
//   modally and deleted; TRUE exactly when it ended with OK. FALSE without a factory or a
//   dialog, and when the dialog cannot be shown (the module has no template 3028).
//
// Database rights (the user's own rights on tables and columns, put into the rights masks
// of the registered prototypes and of their fields; views and grids use them to allow or refuse
// reading, adding, changing and deleting). The readers are alternatives for different databases:
// - CheckConnectionRights(name or null): the ODBC table-privilege catalogue of the connection,
//   rows of its database user only, bits added to the prototype of each table.
// - ReadPrototypePrivileges(): each prototype reads its own table's catalogue rows on its
//   connection (rebuilding its mask); a connection without that catalogue gives all rights;
//   two failing prototypes are tolerated, the third ends the run with FALSE.
// - ReadObjectPrivileges(name or null): the rows of the database view VIEW_OBJECT_PRIVILEGES
//   (name, SELECT_, UPDATE_, INSERT_, DELETE_, EXECUTE_PRIVILEGE); a column grants its right
//   unless its text is exactly "0" (an empty or NULL value grants it).
// - ReadColumnPrivileges(text id or 0, name or null): rows of VIEW_COLUMN_PRIVILEGES set the
//   mask of each matching field: insert, select, update, less select when select is not
//   granted and less insert and update when update is not granted.
// - CheckDatabaseRights(): trial statements that change nothing ("where 1=2") on a synchronous
//   copy of each prototype's SQL object; each success gives its right. The table name is the
//   prototype's statement form; an unquoted table or key column name that is not a plain
//   identifier (letters, digits, "_", "$", "#", "." between parts) is not tried (no right).
// Each reader but the column one ends with ApplyPrototypeRights (every prototype's
// CheckLinkedObjectRights); NotifyPrototypes(text id) calls every ReservedRecordHook.
// Progress texts come from LoadProgressText (empty: no progress shown). A name of
// null runs the reader for every registered connection, stopping at the first that fails.
// Failing catalogue or view statements are reported (ReportConnectionError) and give FALSE, the
// masks left as far as they were filled. Progress: string 3021 with the number of prototypes.
// RemoveConnection(null) also makes every prototype release its SQL object first.
//
// Menus: LoadMenuResource(menu, id) loads the menu of that id from the module's resources
// (menus.txt) and attaches it to the menu object; FALSE for a null object, a missing menu or
// a refused attach (the loaded menu is then destroyed, not left behind).
//
// Messages (texts by id with fallbacks, boxes, status, the break question, mail):
// - LoadMessageText(text, id): the module's string-table text; FALSE when there is none.
// - ShowMessage(text, type, help id) ends in DoMessageBox, which shows nothing and answers 0
//   while the stop flag is set. ShowInformation/ShowError/AskYesNo/AskYesNoCancel add the
//   icon and the buttons; the *ById forms load the text and, when the id has none, show
//   "Kan message niet laden. Message nummer:<id>" (information, error),
//   "Kan (Yes/No) message niet laden. Message nummer:<id>" or
//   "Kan (Yes/No/Cancel) message niet laden. Message nummer:<id>".
// - ShowDatabaseError shows the text after the last "]" (the driver prefixes removed).
// - ReportConnectionError(sql, object): the SQL object's status message (prefixes stripped)
//   in a database error box; on status 5 (the connection is gone) the run is stopped with
//   RequestStop when the object is the default connection's or none exists.
// - IsBreakRequested: TRUE once stopped; with a break question id, a waiting key-down
//   message (removed) asks the question; TRUE on Yes.
// - Status texts go to the message bar of the thread's main window (SetStatusBarText: FALSE
//   unless that is a frame window with a visible message bar; a null text shows the idle
//   prompt through WM_SETMESSAGESTRING). ShowStatusProgress(text or id, position, maximum):
//   maximum -1 shows the text alone; otherwise, when the main window is a CMainView, its
//   status progress control (range 0..100) shows the percentage and the bar the text, a
//   blank and "<percent>%"; no text, or 0 of 0, shows the idle prompt and hides the control.
//   ShowStatusMessage(0, ...) clears, another id shows its text (or the fallback text).
// - IsActiveChildMaximized: whether the active child of the main window, a multiple-document
//   frame, is maximised (FALSE without a main window or when it is no such frame).
// - Mail through Simple MAPI: IsMapiAvailable (win.ini [MAIL] "MAPI" non-zero and
//   "MAPI32.DLL" on the search path, asked once), GetMapiSendMail (loads "MAPI32.DLL" once,
//   error ids 61840 and 61841), SendMail / SendMapiMail (error id 61842).
//
// All operations run on the module's user-interface thread; nothing here is locked.
#pragma once

#include <vector>

#include "afx/winapp.h"
#include "base/collections.h"
#include "base/cstring.h"
#include "base/textorid.h"
#include "framework/core/objectfactory.h"

class CSQLObject;
class CSuperPersistentObject;
class CVisual;
class CDataMessage;
class CMenu;
struct MapiMessage;

// The Simple MAPI send entry point as MAPI32.DLL exports it.
typedef ULONG (*LPMAPISENDMAIL)(ULONG_PTR session, ULONG_PTR uiParam, MapiMessage* message, ULONG flags,
                                ULONG reserved);

// Message texts of the framework.
#define IDS_MAX_ROWS_REACHED 3001u      // "Maximum number of rows reached!"
#define IDS_CHECKING_RIGHTS 3021u       // "Checking of database rights:"
#define IDS_ASK_ABORT 57350u            // "Do you really want to abort?"
#define IDS_MAIL_LOAD_FAILED 61840u     // "Unable to load mail system support."
#define IDS_MAIL_INVALID_DLL 61841u     // "Mail system DLL is invalid."
#define IDS_MAIL_SEND_FAILED 61842u     // "Send Mail failed to send message."

class CSuperApp : public CWinApp {
    DECLARE_DYNAMIC(CSuperApp)
public:
    explicit CSuperApp(LPCTSTR lpszAppName = nullptr);
    ~CSuperApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;
    int DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt) override;

    virtual BOOL InitInstanceHook();
    virtual CObjectFactory* GetObjectFactory();
    virtual CString GetAppName();
    virtual BOOL UsesStatusBar();
    virtual BOOL ReadLoginProfile(LPCTSTR section, CString& user, CString* dataSource);
    virtual BOOL WriteLoginProfile(LPCTSTR section, LPCTSTR user, LPCTSTR dataSource);
    virtual BOOL GetConnectionUserName(CString& name);
    virtual BOOL RegisterConnection(LPCTSTR name, CSQLObject* object);
    virtual BOOL RemoveConnection(LPCTSTR name);
    virtual CSQLObject* FindConnection(LPCTSTR name);
    virtual BOOL IsShiftKeyUp();
    virtual BOOL ShowLoginDialog(LPCTSTR connectionName);
    virtual BOOL LoadMessageText(CString& text, UINT id);
    // The prompt switch: controls show and hide their prompts only while it answers TRUE.
    virtual BOOL IsPromptEnabled() { return TRUE; }
    virtual int GetAppOption();
    virtual BOOL RegisterPrototype(CSuperPersistentObject* object);
    virtual BOOL UnregisterPrototype(CSuperPersistentObject* object);
    virtual BOOL DeletePrototype(CSuperPersistentObject* object);
    virtual BOOL DeletePrototypeById(WORD definitionId);
    virtual BOOL LoadMenuResource(CMenu* menu, UINT menuId);
    virtual BOOL AddOpenObject(CVisual* object);
    virtual BOOL RemoveOpenObject(CVisual* object);
    virtual BOOL BroadcastToOpenObjects(CDataMessage& message);
    virtual int ShowMessage(LPCTSTR text, UINT type, UINT helpId);
    virtual int ShowInformation(LPCTSTR text);
    virtual int ShowInformationById(UINT id);
    virtual void ShowStatusProgress(const orv::TextOrId& text, int position, int maximum);
    virtual void ShowStatusMessage(UINT id, int position, int maximum);
    virtual int ShowError(LPCTSTR text);
    virtual int ShowErrorById(UINT id);
    virtual int ShowDatabaseError(const orv::TextOrId& text, CSuperPersistentObject* object);
    virtual void ReportConnectionError(CSQLObject* sqlObject, CSuperPersistentObject* object);
    virtual int AskYesNo(LPCTSTR text);
    virtual int AskYesNoById(UINT id);
    virtual int AskYesNoCancel(LPCTSTR text);
    virtual int AskYesNoCancelById(UINT id);
    virtual BOOL IsBreakRequested();
    // Whether IsBreakRequested can answer TRUE before anything else runs on this thread: a
    // stop is pending or a break question is set. FALSE lets a statement run on the calling
    // thread (nothing could stop it while it waits). An override of IsBreakRequested keeps
    // this in step with it.
    virtual BOOL IsBreakPossible();
    virtual BOOL SendMail(LPCTSTR subject, LPCTSTR text, LPCTSTR attachmentPath, LPCTSTR attachmentName,
                          UINT helpValue, const CStringArray* toList, const CStringArray* ccList);
    virtual BOOL IsMapiAvailable();
    virtual LPMAPISENDMAIL GetMapiSendMail(UINT& errorId, LPCSTR entryName = nullptr);
    virtual CString GetReportDirectory();
    virtual BOOL IsActiveChildMaximized();
    virtual int ReservedHook();
    virtual HWND RequestStop();
    virtual CString GetDateMaskSetting();
    virtual CString GetTimeMaskSetting();
    virtual CString GetDateTimeMaskSetting();
    virtual CString GetDecimalSeparatorSetting();
    virtual void RefreshDateMask();
    virtual void RefreshTimeMask();
    virtual void RefreshDateTimeMask();
    virtual void RefreshDecimalSeparator();
    virtual UINT SendMapiMail(HWND owner, LPCTSTR subject, LPCTSTR text, LPCTSTR attachmentPath,
                              LPCTSTR attachmentName, UINT helpValue, const CStringArray* toList,
                              const CStringArray* ccList);

    // Database rights of the prototypes (see the header comment).
    virtual BOOL CheckConnectionRights(LPCTSTR connectionName);
    virtual BOOL ReadPrototypePrivileges();
    virtual BOOL ReadObjectPrivileges(LPCTSTR connectionName);
    virtual BOOL CheckDatabaseRights();
    virtual BOOL ReadColumnPrivileges(UINT textId, LPCTSTR connectionName);
    virtual BOOL ApplyPrototypeRights();
    virtual BOOL NotifyPrototypes(UINT textId);

    // The first registered prototype of the table (ignoring case) and, when a connection
    // name is given, of that connection (ignoring case); null when none.
    CSuperPersistentObject* FindObjectByTable(LPCTSTR tableName, LPCTSTR connectionName);

    // The prototype registered under the definition id; null when none.
    CSuperPersistentObject* FindPrototype(WORD definitionId) const;

    // Read access for the framework and tests.
    HWND GetStopWindow() const { return m_stopWindow; }
    UINT GetBreakQuestionId() const { return m_breakQuestionId; }
    INT_PTR GetOpenObjectCount() const { return m_openObjects.GetSize(); }
    CVisual* GetOpenObject(INT_PTR index) const;
    BOOL IsOpenObject(CVisual* object) const;

protected:
    // The text of a *ById box: the string-table text, else the fallback text and the id.
    CString LoadTextOrFallback(UINT id, LPCTSTR fallback);
    // The registered prototypes in the map's order (null entries left out).
    std::vector<CSuperPersistentObject*> RegisteredPrototypes() const;
    // The registered connection names.
    std::vector<CString> RegisteredConnectionNames() const;
    // Runs `operation` for the name, or without one for every registered name until one fails.
    BOOL ForEachConnection(LPCTSTR name, BOOL (CSuperApp::*operation)(LPCTSTR));
    // One connection's part of CheckConnectionRights, ReadObjectPrivileges, ReadColumnPrivileges.
    BOOL CheckOneConnectionRights(LPCTSTR name);
    BOOL ReadOneObjectPrivileges(LPCTSTR name);
    BOOL ReadOneColumnPrivileges(UINT textId, LPCTSTR name);
    // Every prototype's `visit`, with the progress text of `textId` (none for 0); TRUE.
    BOOL VisitPrototypesWithProgress(UINT textId, BOOL (CSuperPersistentObject::*visit)());
    // The text of `textId` for a progress display; empty for 0 or a missing text. Every
    // progress text of the rights checks comes from here, so a module that shows no progress
    // answers empty and none is loaded or shown.
    virtual CString LoadProgressText(UINT textId);

    UINT m_breakQuestionId = 0;
    int m_mapiAvailable = -1;
    HMODULE m_mapiLibrary = nullptr;
    int m_appOption = 1;
    CMapStringToOb m_connections;
    CObjectFactory* m_objectFactory = nullptr;  // owned: deleted by ExitInstance or the destructor
    CMapWordToOb m_prototypes;
    CPtrArray m_openObjects;
    CString m_dateMask;
    CString m_timeMask;
    CString m_dateTimeMask;
    CString m_decimalSeparator;
    CString m_reportDirectory;
    HWND m_stopWindow = nullptr;
};

// The module's application object as a CSuperApp; null when the module has none.
CSuperApp* GetSuperApp();
// The object factory of the module's application object; null when the module has none.
CObjectFactory* GetAppObjectFactory();

// Status-bar text of the current thread's main window (see the header comment).
BOOL SetStatusBarText(LPCTSTR text);
BOOL ShowMaxRowsMessage();
// The progress of a status text: 100 when the position is the maximum, else the integer part
// of (1.0 / maximum) x position x 100 for a positive maximum, else 0; and the text shown
// with it: the text, a blank, the percentage and "%".
int StatusProgressPercentage(int position, int maximum);
CString StatusProgressText(const CString& text, int position, int maximum);

// The default connection's name.
extern const wchar_t kDefaultConnectionName[];  // "D_CONNECT"
