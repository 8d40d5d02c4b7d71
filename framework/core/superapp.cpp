#include "framework/core/superapp.h"

#include <clocale>
#include <cwctype>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "afx/frame.h"
#include "afx/menu.h"
#include "afx/wnd.h"
#include "base/codepage.h"
#include "framework/controls/visual.h"
#include "framework/core/datemask.h"
#include "framework/core/regional.h"
#include "framework/core/regmessages.h"
#include "framework/data/identquote.h"
#include "framework/data/fieldinfo.h"
#include "framework/data/logindlg.h"
#include "framework/data/sqlobject.h"
#include "framework/data/superpersistent.h"
#include "framework/views/mainview.h"
#include "framework/views/restorelocal.h"
#include "mapi/simplemapi.h"
#include "process/process.h"
#include "registry/winini.h"
#include "ui/msgbox.h"
#include "win/keystate.h"
#include "win/message.h"
#include "win/window.h"

IMPLEMENT_DYNAMIC(CSuperApp, CWinApp)

const wchar_t kDefaultConnectionName[] = L"D_CONNECT";

namespace {

const wchar_t kFallbackText[] = L"Kan message niet laden. Message nummer:";
const wchar_t kFallbackYesNo[] = L"Kan (Yes/No) message niet laden. Message nummer:";
const wchar_t kFallbackYesNoCancel[] = L"Kan (Yes/No/Cancel) message niet laden. Message nummer:";
const wchar_t kMapiLibrary[] = L"MAPI32.DLL";

// Removes and dispatches the waiting messages of the calling thread in [first, last].
void DispatchWaiting(UINT first, UINT last) {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, first, last, PM_REMOVE)) ::DispatchMessageW(&msg);
}

std::string Narrow(LPCTSTR text) {
    if (!text) return std::string();
    CW2A narrow(text, CP_THREAD_ACP);
    return std::string(static_cast<const char*>(narrow));
}


}  // namespace

CSuperApp* GetSuperApp() { return dynamic_cast<CSuperApp*>(AfxGetApp()); }

CObjectFactory* GetAppObjectFactory() {
    CSuperApp* app = GetSuperApp();
    return app ? app->GetObjectFactory() : nullptr;
}

CSuperApp::CSuperApp(LPCTSTR lpszAppName) : CWinApp(lpszAppName), m_connections(10), m_prototypes(10) {
    m_dateMask = GetShortDateMask(nullptr);
    m_timeMask = GetTimeMask(FALSE);
    m_dateTimeMask = GetDateTimeMask();
    RefreshDecimalSeparator();
}

// The objects in the containers are deleted by ExitInstance, not here; the object factory,
// made on first use, goes with the application when ExitInstance did not run.
CSuperApp::~CSuperApp() { delete m_objectFactory; }

BOOL CSuperApp::InitInstanceHook() { return TRUE; }

CObjectFactory* CSuperApp::GetObjectFactory() {
    if (!m_objectFactory) m_objectFactory = new CObjectFactory();
    return m_objectFactory;
}

CString CSuperApp::GetAppName() { return CString(m_pszAppName ? m_pszAppName : L""); }

BOOL CSuperApp::UsesStatusBar() { return TRUE; }

BOOL CSuperApp::IsShiftKeyUp() { return (static_cast<USHORT>(::GetKeyState(VK_SHIFT)) & 0xFF00) == 0; }

int CSuperApp::GetAppOption() { return m_appOption; }

CString CSuperApp::GetReportDirectory() { return m_reportDirectory; }

int CSuperApp::ReservedHook() { return 0; }

// ---- start and end --------------------------------------------------------------------------

BOOL CSuperApp::InitInstance() {
    CObjectFactory* factory = GetObjectFactory();
    if (!factory) return FALSE;
    CSQLObject* connection = factory->CreateSQLObject(nullptr);
    if (!connection) return FALSE;
    if (!RegisterConnection(kDefaultConnectionName, connection)) {
        delete connection;
        return FALSE;
    }
    if (!ShowLoginDialog(kDefaultConnectionName)) return FALSE;
    return InitInstanceHook();
}

int CSuperApp::ExitInstance() {
    delete m_objectFactory;
    m_objectFactory = nullptr;
    DeletePrototype(nullptr);
    RemoveConnection(nullptr);
    if (m_mapiLibrary) {
        ::FreeLibrary(m_mapiLibrary);
        m_mapiLibrary = nullptr;
    }
    return CWinApp::ExitInstance();
}

// ---- connections ----------------------------------------------------------------------------

BOOL CSuperApp::RegisterConnection(LPCTSTR name, CSQLObject* object) {
    if (!object || !name || !*name) return FALSE;
    CObject* existing = nullptr;
    if (m_connections.Lookup(name, existing)) return FALSE;
    m_connections.SetAt(name, object);
    return TRUE;
}

CSQLObject* CSuperApp::FindConnection(LPCTSTR name) {
    if (!name) name = kDefaultConnectionName;
    if (!*name) return nullptr;
    CObject* object = nullptr;
    if (!m_connections.Lookup(name, object)) return nullptr;
    return static_cast<CSQLObject*>(object);
}

BOOL CSuperApp::RemoveConnection(LPCTSTR name) {
    // Prototypes on the connection give up their copies of it first, the last one first.
    if (name) {
        std::vector<CSuperPersistentObject*> prototypes = RegisteredPrototypes();
        for (auto it = prototypes.rbegin(); it != prototypes.rend(); ++it)
            if ((*it)->GetConnectionName() == name) (*it)->ReleaseSQLObject();
        CObject* object = nullptr;
        if (!m_connections.Lookup(name, object)) return FALSE;
        m_connections.RemoveKey(name);
        delete object;
        return TRUE;
    }
    // No prototype keeps a copy of a connection that is about to go.
    std::vector<CSuperPersistentObject*> prototypes = RegisteredPrototypes();
    for (auto it = prototypes.rbegin(); it != prototypes.rend(); ++it) (*it)->ReleaseSQLObject();
    std::vector<CObject*> objects;
    for (POSITION pos = m_connections.GetStartPosition(); pos;) {
        CString key;
        CObject* object = nullptr;
        m_connections.GetNextAssoc(pos, key, object);
        objects.push_back(object);
    }
    m_connections.RemoveAll();
    for (CObject* object : objects) delete object;
    return TRUE;
}

BOOL CSuperApp::GetConnectionUserName(CString& name) {
    name.Empty();
    if (CSQLObject* connection = FindConnection(nullptr)) connection->GetDatabaseUserName(name);
    if (name.IsEmpty()) name = L"ALL_USERS";
    return TRUE;
}

BOOL CSuperApp::ShowLoginDialog(LPCTSTR connectionName) {
    CObjectFactory* factory = GetObjectFactory();
    if (!factory) return FALSE;
    std::unique_ptr<CLoginDlg> dialog(factory->CreateLoginDialog(connectionName));
    if (!dialog) return FALSE;
    return dialog->DoModal() == IDOK;
}

BOOL CSuperApp::ReadLoginProfile(LPCTSTR section, CString& user, CString* dataSource) {
    if (!section) return FALSE;
    user = GetProfileString(section, L"USER", L"");
    if (dataSource) *dataSource = GetProfileString(section, L"DATASOURCE", L"");
    return TRUE;
}

BOOL CSuperApp::WriteLoginProfile(LPCTSTR section, LPCTSTR user, LPCTSTR dataSource) {
    if (!section || !WriteProfileString(section, L"USER", user ? user : L"")) return FALSE;
    if (dataSource) WriteProfileString(section, L"DATASOURCE", dataSource);
    return TRUE;
}

// ---- database rights -------------------------------------------------------------------------

namespace {

// A table or column name that can stand unquoted in a statement: parts of letters, digits,
// "_", "$" and "#", joined by single "." (schema-qualified names).
bool IsPlainIdentifier(const CString& name) {
    if (name.IsEmpty()) return false;
    bool partStart = true;
    for (int i = 0; i < name.GetLength(); ++i) {
        wchar_t c = name[i];
        if (c == L'.') {
            if (partStart) return false;
            partStart = true;
            continue;
        }
        if (!(std::iswalnum(c) || c == L'_' || c == L'$' || c == L'#')) return false;
        partStart = false;
    }
    return !partStart;
}

// The name as the prototype writes it into statements: enclosed in its quote string (a quote
// inside doubled) when it quotes identifiers, else as it is when it is a plain identifier;
// false when it can be neither.
bool StatementName(const CSuperPersistentObject& object, const CString& name, CString& out) {
    if (!object.UsesQuoteIdentifiers()) {
        out = name;
        return IsPlainIdentifier(name);
    }
    CString quote;
    object.GetQuoteString(quote);
    if (name.IsEmpty() || quote.IsEmpty()) return false;
    out = orv::data::QuoteIdentifier(name, quote);
    return true;
}

// The table name of the prototype for statements, each part of a schema-qualified name quoted
// when the prototype quotes identifiers.
bool StatementTableName(const CSuperPersistentObject& object, CString& out) {
    const CString raw = object.GetRawTableName();
    if (!object.UsesQuoteIdentifiers()) return StatementName(object, raw, out);
    out.Empty();
    int start = 0;
    for (;;) {
        int dot = raw.Find(L'.', start);
        CString part = dot < 0 ? raw.Mid(start) : raw.Mid(start, dot - start);
        CString quoted;
        if (!StatementName(object, part, quoted)) return false;
        out += quoted;
        if (dot < 0) return true;
        out += L".";
        start = dot + 1;
    }
}

// A right column of a privilege view grants the right unless its text is exactly "0".
bool Grants(const CString& text) { return text != L"0"; }

// The walk over the rows of a table-rights result of one connection: each row's rights go to
// the prototype of its table; a table is looked up again unless the previous row was of the
// same table and found none; the progress advances with each new table found.
class CTableRightsWalk {
public:
    CTableRightsWalk(CSuperApp& app, LPCTSTR connectionName, int maximum, const CString& text)
        : m_app(app), m_connectionName(connectionName), m_maximum(maximum), m_text(text) {
        Progress(0);
    }
    void Add(const CString& table, DWORD bits) {
        const bool newTable = table != m_previous;
        if (newTable || m_previousFound) {
            CSuperPersistentObject* prototype = m_app.FindObjectByTable(table, m_connectionName);
            m_previousFound = prototype != nullptr;
            if (prototype) {
                prototype->SetPermissionBits(bits, TRUE);
                if (newTable) Progress(++m_position);
            }
        }
        m_previous = table;
    }
    void Clear() {
        if (!m_text.IsEmpty()) m_app.ShowStatusMessage(0, 0, 0);
    }

private:
    void Progress(int position) {
        if (!m_text.IsEmpty()) m_app.ShowStatusProgress(m_text, position, m_maximum);
    }

    CSuperApp& m_app;
    LPCTSTR m_connectionName;
    int m_maximum;
    CString m_text;
    CString m_previous;
    bool m_previousFound = false;
    int m_position = 0;
};

}  // namespace

std::vector<CString> CSuperApp::RegisteredConnectionNames() const {
    std::vector<CString> names;
    for (POSITION pos = m_connections.GetStartPosition(); pos;) {
        CString key;
        CObject* object = nullptr;
        m_connections.GetNextAssoc(pos, key, object);
        names.push_back(key);
    }
    return names;
}

BOOL CSuperApp::ForEachConnection(LPCTSTR name, BOOL (CSuperApp::*operation)(LPCTSTR)) {
    if (name) return (this->*operation)(name);
    for (const CString& each : RegisteredConnectionNames())
        if (!(this->*operation)(each)) return FALSE;
    return TRUE;
}

CString CSuperApp::LoadProgressText(UINT textId) {
    CString text;
    if (textId != 0 && !LoadMessageText(text, textId)) text.Empty();
    return text;
}

BOOL CSuperApp::CheckConnectionRights(LPCTSTR connectionName) {
    return ForEachConnection(connectionName, &CSuperApp::CheckOneConnectionRights);
}

BOOL CSuperApp::CheckOneConnectionRights(LPCTSTR name) {
    [[maybe_unused]] CWaitCursor wait;
    CSQLObject* connection = FindConnection(name);
    if (!connection) return FALSE;
    CTableRightsWalk walk(*this, name, static_cast<int>(m_prototypes.GetCount()),
                          LoadProgressText(IDS_CHECKING_RIGHTS));
    CString user;
    connection->GetDatabaseUserName(user);
    if (!connection->QueryTablePrivileges(nullptr)) {
        ReportConnectionError(connection, nullptr);
        return FALSE;
    }
    CString table;
    int bit = 0;
    while (connection->FetchNext() && connection->FetchTablePrivilege(table, &bit, user))
        walk.Add(table, static_cast<DWORD>(bit));
    connection->CloseStatement();
    return ApplyPrototypeRights();
}

BOOL CSuperApp::ReadPrototypePrivileges() {
    [[maybe_unused]] CWaitCursor wait;
    std::map<CString, CString> users;
    for (const CString& name : RegisteredConnectionNames()) {
        CString user;
        if (CSQLObject* connection = FindConnection(name)) connection->GetDatabaseUserName(user);
        users[name] = user;
    }
    const CString text = LoadProgressText(IDS_CHECKING_RIGHTS);
    std::vector<CSuperPersistentObject*> prototypes = RegisteredPrototypes();
    const int maximum = static_cast<int>(prototypes.size());
    if (!text.IsEmpty()) ShowStatusProgress(text, 0, maximum);
    CString previousName;
    CSQLObject* connection = nullptr;
    bool withCatalogue = false;
    int position = 0;
    int failures = 0;
    for (CSuperPersistentObject* prototype : prototypes) {
        if (!text.IsEmpty()) ShowStatusProgress(text, ++position, maximum);
        const CString name = prototype->GetConnectionName();
        if (!connection || name != previousName) {
            connection = FindConnection(name);
            withCatalogue = connection && connection->SupportsTablePrivileges();
        }
        previousName = name;
        if (withCatalogue) {
            auto user = users.find(name);
            if (!prototype->ReadTablePrivileges(connection, user != users.end() ? user->second : CString())) {
                ReportConnectionError(connection, nullptr);
                if (++failures > 2) return FALSE;
            }
        } else {
            prototype->SetPermission(DBRIGHT_ALL, TRUE);
        }
    }
    return ApplyPrototypeRights();
}

BOOL CSuperApp::ReadObjectPrivileges(LPCTSTR connectionName) {
    return ForEachConnection(connectionName, &CSuperApp::ReadOneObjectPrivileges);
}

BOOL CSuperApp::ReadOneObjectPrivileges(LPCTSTR name) {
    [[maybe_unused]] CWaitCursor wait;
    CSQLObject* connection = FindConnection(name);
    if (!connection) return FALSE;
    CTableRightsWalk walk(*this, name, static_cast<int>(m_prototypes.GetCount()),
                          LoadProgressText(IDS_CHECKING_RIGHTS));
    if (!connection->ExecDirect(L"select name, SELECT_PRIVILEGE, UPDATE_PRIVILEGE, INSERT_PRIVILEGE, "
                                L"DELETE_PRIVILEGE, EXECUTE_PRIVILEGE from VIEW_OBJECT_PRIVILEGES",
                                TRUE, TRUE, DBCURSOR_BEST)) {
        ReportConnectionError(connection, nullptr);
        return FALSE;
    }
    static const DWORD kBits[] = {DBRIGHT_SELECT, DBRIGHT_UPDATE, DBRIGHT_INSERT, DBRIGHT_DELETE, DBRIGHT_EXECUTE};
    while (connection->FetchNext()) {
        CString table;
        if (!connection->GetColumnText(1, table, DBFT_VARCHAR)) continue;
        DWORD mask = 0;
        bool readable = true;
        for (int i = 0; i < 5 && readable; ++i) {
            CString value;
            readable = connection->GetColumnText(i + 2, value, DBFT_VARCHAR) != FALSE;
            if (readable && Grants(value)) mask |= kBits[i];
        }
        if (readable) walk.Add(table, mask);
    }
    connection->CloseStatement();
    walk.Clear();
    return ApplyPrototypeRights();
}

BOOL CSuperApp::ReadColumnPrivileges(UINT textId, LPCTSTR connectionName) {
    if (connectionName) return ReadOneColumnPrivileges(textId, connectionName);
    for (const CString& each : RegisteredConnectionNames())
        if (!ReadOneColumnPrivileges(textId, each)) return FALSE;
    return TRUE;
}

BOOL CSuperApp::ReadOneColumnPrivileges(UINT textId, LPCTSTR name) {
    [[maybe_unused]] CWaitCursor wait;
    CSQLObject* connection = FindConnection(name);
    if (!connection) return FALSE;
    const CString text = LoadProgressText(textId);
    const int maximum = static_cast<int>(m_prototypes.GetCount());
    if (!text.IsEmpty()) ShowStatusProgress(text, 0, maximum);
    if (!connection->ExecDirect(L"select TableName,ColumnName, SELECT_PRIVILEGE, UPDATE_PRIVILEGE from "
                                L"VIEW_COLUMN_PRIVILEGES order by Tableid",
                                TRUE, TRUE, DBCURSOR_BEST)) {
        ReportConnectionError(connection, nullptr);
        return FALSE;
    }
    CString previous;
    CSuperPersistentObject* prototype = nullptr;
    int position = 0;
    while (connection->FetchNext()) {
        CString table, column, select, update;
        if (!connection->GetColumnText(1, table, DBFT_VARCHAR) || !connection->GetColumnText(2, column, DBFT_VARCHAR) ||
            !connection->GetColumnText(3, select, DBFT_VARCHAR) || !connection->GetColumnText(4, update, DBFT_VARCHAR))
            continue;
        const bool newTable = table != previous;
        if (newTable)
            prototype = FindObjectByTable(table, name);
        else if (!prototype)
            continue;
        if (prototype) {
            if (CFieldInformation* field = prototype->FindFieldByColumnName(column)) {
                DWORD mask = DBRIGHT_INSERT | DBRIGHT_SELECT | DBRIGHT_UPDATE;
                if (!Grants(select)) mask &= ~DBRIGHT_SELECT;
                if (!Grants(update)) mask &= ~(DBRIGHT_UPDATE | DBRIGHT_INSERT);
                field->SetPermission(DBRIGHT_ALL, FALSE);
                field->SetPermission(mask, TRUE);
            }
            if (newTable && !text.IsEmpty()) ShowStatusProgress(text, ++position, maximum);
        }
        previous = table;
    }
    connection->CloseStatement();
    if (!text.IsEmpty()) ShowStatusMessage(0, 0, 0);
    return TRUE;
}

BOOL CSuperApp::CheckDatabaseRights() {
    [[maybe_unused]] CWaitCursor wait;
    const CString text = LoadProgressText(IDS_CHECKING_RIGHTS);
    std::vector<CSuperPersistentObject*> prototypes = RegisteredPrototypes();
    const int maximum = static_cast<int>(prototypes.size());
    int tried = 0;
    for (CSuperPersistentObject* prototype : prototypes) {
        CSQLObject* own = prototype->GetSQLObject();
        std::unique_ptr<CSQLObject> trial(own ? own->Clone() : nullptr);
        if (!trial) continue;
        trial->SetAsyncExecution(FALSE);
        if (!text.IsEmpty()) ShowStatusProgress(text, tried, maximum);
        ++tried;
        // Each trial is expected to fail where the right is missing; failures are not shown.
        auto attempt = [&trial, prototype](const CString& sql, DWORD right) {
            trial->SetRowsetSize(1);
            if (trial->ExecDirect(sql, FALSE, FALSE, DBCURSOR_FORWARD_ONLY)) {
                prototype->SetPermissionBits(right, TRUE);
                while (trial->FetchNext()) {
                }
            }
            trial->CloseStatement();
        };
        CString table;
        if (StatementTableName(*prototype, table)) {
            attempt(L"select count(*) from " + table + L" where 1=2", DBRIGHT_SELECT);
            attempt(L"insert into " + table + L" select * from " + table + L" where 1=2", DBRIGHT_INSERT);
            attempt(L"delete from " + table + L" where 1=2", DBRIGHT_DELETE);
            CStringArray keys;
            CString key;
            if (prototype->GetKeyColumnNames(keys) && !keys[0].IsEmpty() && StatementName(*prototype, keys[0], key))
                attempt(L"update " + table + L" SET " + key + L"=" + key + L" where 1=2", DBRIGHT_UPDATE);
        }
        trial.reset();
        prototype->ReleaseSQLObject();
    }
    return ApplyPrototypeRights();
}

BOOL CSuperApp::VisitPrototypesWithProgress(UINT textId, BOOL (CSuperPersistentObject::*visit)()) {
    [[maybe_unused]] CWaitCursor wait;
    const CString text = LoadProgressText(textId);
    std::vector<CSuperPersistentObject*> prototypes = RegisteredPrototypes();
    const int maximum = static_cast<int>(prototypes.size());
    if (!text.IsEmpty()) ShowStatusProgress(text, 0, maximum);
    int position = 0;
    for (CSuperPersistentObject* prototype : prototypes) {
        (prototype->*visit)();
        if (!text.IsEmpty()) ShowStatusProgress(text, ++position, maximum);
    }
    if (!text.IsEmpty()) ShowStatusMessage(0, 0, 0);
    return TRUE;
}

BOOL CSuperApp::ApplyPrototypeRights() {
    return VisitPrototypesWithProgress(IDS_CHECKING_RIGHTS, &CSuperPersistentObject::CheckLinkedObjectRights);
}

BOOL CSuperApp::NotifyPrototypes(UINT textId) {
    return VisitPrototypesWithProgress(textId, &CSuperPersistentObject::ReservedRecordHook);
}

// ---- prototypes -----------------------------------------------------------------------------

std::vector<CSuperPersistentObject*> CSuperApp::RegisteredPrototypes() const {
    std::vector<CSuperPersistentObject*> objects;
    for (POSITION pos = m_prototypes.GetStartPosition(); pos;) {
        WORD id = 0;
        CObject* registered = nullptr;
        m_prototypes.GetNextAssoc(pos, id, registered);
        if (registered) objects.push_back(static_cast<CSuperPersistentObject*>(registered));
    }
    return objects;
}

BOOL CSuperApp::RegisterPrototype(CSuperPersistentObject* object) {
    if (!object) return FALSE;
    WORD id = object->GetDefinitionId();
    CObject* existing = nullptr;
    if (m_prototypes.Lookup(id, existing)) return FALSE;
    m_prototypes.SetAt(id, object);
    return TRUE;
}

BOOL CSuperApp::UnregisterPrototype(CSuperPersistentObject* object) {
    if (!object) return FALSE;
    return m_prototypes.RemoveKey(object->GetDefinitionId());
}

BOOL CSuperApp::DeletePrototype(CSuperPersistentObject* object) {
    if (object) {
        WORD id = object->GetDefinitionId();
        CObject* registered = nullptr;
        if (!m_prototypes.Lookup(id, registered) || registered != object) return FALSE;
        m_prototypes.RemoveKey(id);
        delete object;
        return TRUE;
    }
    std::vector<CSuperPersistentObject*> objects = RegisteredPrototypes();
    m_prototypes.RemoveAll();
    for (CSuperPersistentObject* registered : objects) delete registered;
    return TRUE;
}

BOOL CSuperApp::DeletePrototypeById(WORD definitionId) {
    CObject* registered = nullptr;
    if (!m_prototypes.Lookup(definitionId, registered) || !registered) return FALSE;
    return DeletePrototype(static_cast<CSuperPersistentObject*>(registered));
}

BOOL CSuperApp::LoadMenuResource(CMenu* menu, UINT menuId) {
    if (!menu) return FALSE;
    HMENU loaded = ::LoadMenuW(AfxGetResourceHandle(), MAKEINTRESOURCEW(menuId));
    if (!loaded) return FALSE;
    if (menu->Attach(loaded)) return TRUE;
    ::DestroyMenu(loaded);
    return FALSE;
}

CSuperPersistentObject* CSuperApp::FindPrototype(WORD definitionId) const {
    CObject* registered = nullptr;
    if (!m_prototypes.Lookup(definitionId, registered)) return nullptr;
    return static_cast<CSuperPersistentObject*>(registered);
}

CSuperPersistentObject* CSuperApp::FindObjectByTable(LPCTSTR tableName, LPCTSTR connectionName) {
    CString table(tableName ? tableName : L"");
    for (CSuperPersistentObject* object : RegisteredPrototypes()) {
        if (object->GetRawTableName().CompareNoCase(table) != 0) continue;
        if (connectionName && object->GetConnectionName().CompareNoCase(connectionName) != 0) continue;
        return object;
    }
    return nullptr;
}

// ---- open objects ---------------------------------------------------------------------------

BOOL CSuperApp::AddOpenObject(CVisual* object) {
    m_openObjects.Add(object);
    return TRUE;
}

BOOL CSuperApp::RemoveOpenObject(CVisual* object) {
    for (INT_PTR i = m_openObjects.GetSize() - 1; i >= 0; --i) {
        if (m_openObjects.GetAt(i) == object) {
            m_openObjects.RemoveAt(i);
            return TRUE;
        }
    }
    return FALSE;
}

CVisual* CSuperApp::GetOpenObject(INT_PTR index) const {
    if (index < 0 || index >= m_openObjects.GetSize()) return nullptr;
    return static_cast<CVisual*>(m_openObjects.GetAt(index));
}

BOOL CSuperApp::BroadcastToOpenObjects(CDataMessage& message) {
    // The receivers are the open objects as they stand when the broadcast starts, the last
    // added first. A receiver may close objects: those not open any more are skipped. (Walking
    // the live list by index instead would hand the message a second time to a receiver that
    // closed an object added before it, and pass over another.)
    std::vector<CVisual*> receivers;
    receivers.reserve(static_cast<std::size_t>(m_openObjects.GetSize()));
    for (INT_PTR i = m_openObjects.GetSize() - 1; i >= 0; --i)
        receivers.push_back(static_cast<CVisual*>(m_openObjects.GetAt(i)));
    for (CVisual* object : receivers) {
        if (!message.m_continue) break;
        if (!object || !IsOpenObject(object)) continue;
        if (message.m_sender && object->GetWindow() == message.m_sender) continue;
        object->OnDataMessage(&message);
    }
    return TRUE;
}

BOOL CSuperApp::IsOpenObject(CVisual* object) const {
    for (INT_PTR i = 0; i < m_openObjects.GetSize(); ++i)
        if (m_openObjects.GetAt(i) == object) return TRUE;
    return FALSE;
}

// ---- regional settings ----------------------------------------------------------------------

CString CSuperApp::GetDateMaskSetting() { return m_dateMask; }
CString CSuperApp::GetTimeMaskSetting() { return m_timeMask; }
CString CSuperApp::GetDateTimeMaskSetting() { return m_dateTimeMask; }
CString CSuperApp::GetDecimalSeparatorSetting() { return m_decimalSeparator; }
void CSuperApp::RefreshDateMask() { m_dateMask = GetShortDateMask(nullptr); }
void CSuperApp::RefreshTimeMask() { m_timeMask = GetTimeMask(FALSE); }
void CSuperApp::RefreshDateTimeMask() { m_dateTimeMask = GetDateTimeMask(); }

void CSuperApp::RefreshDecimalSeparator() { m_decimalSeparator = ReadDecimalSeparator(); }

// ---- texts and boxes ------------------------------------------------------------------------

BOOL CSuperApp::LoadMessageText(CString& text, UINT id) { return text.LoadString(id); }

CString CSuperApp::LoadTextOrFallback(UINT id, LPCTSTR fallback) {
    CString text;
    if (!LoadMessageText(text, id)) text.Format(L"%s%u", fallback, id);
    return text;
}

int CSuperApp::DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt) {
    if (m_stopWindow) return 0;
    return CWinApp::DoMessageBox(lpszPrompt, nType, nIDPrompt);
}

int CSuperApp::ShowMessage(LPCTSTR text, UINT type, UINT helpId) { return AfxMessageBox(text, type, helpId); }

int CSuperApp::ShowInformation(LPCTSTR text) { return ShowMessage(text, MB_OK | MB_ICONINFORMATION, 0); }

int CSuperApp::ShowError(LPCTSTR text) { return ShowMessage(text, MB_OK | MB_ICONSTOP, 0); }

int CSuperApp::AskYesNo(LPCTSTR text) { return ShowMessage(text, MB_YESNO | MB_ICONQUESTION, 0); }

int CSuperApp::AskYesNoCancel(LPCTSTR text) { return ShowMessage(text, MB_YESNOCANCEL | MB_ICONQUESTION, 0); }

int CSuperApp::ShowInformationById(UINT id) { return ShowInformation(LoadTextOrFallback(id, kFallbackText)); }

int CSuperApp::ShowErrorById(UINT id) { return ShowError(LoadTextOrFallback(id, kFallbackText)); }

int CSuperApp::AskYesNoById(UINT id) { return AskYesNo(LoadTextOrFallback(id, kFallbackYesNo)); }

int CSuperApp::AskYesNoCancelById(UINT id) { return AskYesNoCancel(LoadTextOrFallback(id, kFallbackYesNoCancel)); }

int CSuperApp::ShowDatabaseError(const orv::TextOrId& text, CSuperPersistentObject*) {
    CString message;
    if (text.IsId())
        LoadMessageText(message, text.GetId());
    else
        message = text.GetText();
    int bracket = message.ReverseFind(L']');
    if (bracket >= 0) message = message.Mid(bracket + 1);
    return ShowError(message);
}

void CSuperApp::ReportConnectionError(CSQLObject* sqlObject, CSuperPersistentObject* object) {
    if (m_stopWindow || !sqlObject) return;
    CString message;
    int status = sqlObject->GetStatusMessage(message, nullptr, TRUE);
    if (status == 0) return;
    if (!message.IsEmpty()) ShowDatabaseError(message, object);
    if (status == 5) {
        CSQLObject* defaultConnection = FindConnection(kDefaultConnectionName);
        if (!defaultConnection || defaultConnection->GetConnectionHandle() == sqlObject->GetConnectionHandle())
            RequestStop();
    }
}

HWND CSuperApp::RequestStop() {
    HWND main = orv::afx::SafeHwnd(AfxGetMainWnd());
    if (!main) return nullptr;
    ::PostMessageW(main, WM_ERROR_EXIT, 0, 0);
    m_stopWindow = main;
    return main;
}

BOOL CSuperApp::IsBreakPossible() { return m_stopWindow || m_breakQuestionId != 0; }

BOOL CSuperApp::IsBreakRequested() {
    if (m_stopWindow) return TRUE;
    if (m_breakQuestionId == 0) return FALSE;
    MSG msg;
    if (!::PeekMessageW(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE)) return FALSE;
    CSuperApp* app = GetSuperApp();
    if (!app) app = this;
    return app->AskYesNoById(m_breakQuestionId) == IDYES;
}

// ---- status bar -----------------------------------------------------------------------------

BOOL SetStatusBarText(LPCTSTR text) {
    auto* frame = DYNAMIC_DOWNCAST(CFrameWnd, AfxGetMainWnd());
    if (!frame) return FALSE;
    CWnd* bar = frame->GetMessageBar();
    if (!bar || !bar->IsWindowVisible()) return FALSE;
    if (text) {
        bar->SetWindowText(text);
        bar->UpdateWindow();
    } else {
        frame->SendMessage(WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE);
    }
    return TRUE;
}

BOOL ShowMaxRowsMessage() {
    CString text;
    CSuperApp* app = GetSuperApp();
    if (!app || !app->LoadMessageText(text, IDS_MAX_ROWS_REACHED)) text.LoadString(IDS_MAX_ROWS_REACHED);
    return SetStatusBarText(text);
}

void CSuperApp::ShowStatusProgress(const orv::TextOrId& text, int position, int maximum) {
    if (!UsesStatusBar()) return;
    DispatchWaiting(WM_PAINT, WM_PAINT);
    if (maximum == -1) {
        CString plain = text.IsId() ? CString() : text.GetText();
        SetStatusBarText(plain);
        return;
    }
    auto* view = DYNAMIC_DOWNCAST(CMainView, AfxGetMainWnd());
    if (!view) return;
    CProgressCtrl* bar = view->GetStatusProgressCtrl(position == 0 && maximum >= 1);
    if (bar && !bar->IsWindowVisible()) {
        bar = view->GetStatusProgressCtrl(TRUE);
        if (bar) bar->SetRange(0, 100);
    }
    CString shown;
    if (text.IsId()) {
        if (text.GetId() != 0 && !LoadMessageText(shown, text.GetId())) shown.Empty();
    } else {
        shown = text.GetText();
    }
    if ((position == 0 && maximum == 0) || shown.IsEmpty()) {
        SetStatusBarText(nullptr);
        if (bar) bar->ShowWindow(SW_HIDE);
        return;
    }
    SetStatusBarText(StatusProgressText(shown, position, maximum));
    if (bar) bar->SetPos(StatusProgressPercentage(position, maximum));
}

int StatusProgressPercentage(int position, int maximum) {
    if (position == maximum) return 100;
    if (maximum > 0) return static_cast<int>((1.0 / maximum) * position * 100);
    return 0;
}

CString StatusProgressText(const CString& text, int position, int maximum) {
    CString shown;
    shown.Format(L"%s %d%%", static_cast<LPCTSTR>(text), StatusProgressPercentage(position, maximum));
    return shown;
}

void CSuperApp::ShowStatusMessage(UINT id, int position, int maximum) {
    if (id == 0) {
        ShowStatusProgress(orv::TextOrId(), position, maximum);
        return;
    }
    ShowStatusProgress(LoadTextOrFallback(id, kFallbackText), position, maximum);
}

BOOL CSuperApp::IsActiveChildMaximized() {
    CWnd* main = AfxGetMainWnd();
    if (!main) return FALSE;
    // A main window that is not a multiple-document frame has no active child.
    auto* frame = DYNAMIC_DOWNCAST(CMDIFrameWnd, main);
    if (!frame) return FALSE;
    BOOL maximized = FALSE;
    frame->MDIGetActive(&maximized);
    return maximized;
}

// ---- mail -----------------------------------------------------------------------------------

BOOL CSuperApp::IsMapiAvailable() {
    if (m_mapiAvailable == -1) {
        BOOL enabled = ::GetProfileIntW(L"MAIL", L"MAPI", 0) != 0;
        wchar_t path[MAX_PATH] = {};
        m_mapiAvailable = enabled && ::SearchPathW(nullptr, kMapiLibrary, nullptr, MAX_PATH, path, nullptr) != 0;
    }
    return m_mapiAvailable;
}

LPMAPISENDMAIL CSuperApp::GetMapiSendMail(UINT& errorId, LPCSTR entryName) {
    errorId = 0;
    if (!m_mapiLibrary) {
        m_mapiLibrary = ::LoadLibraryW(kMapiLibrary);
        if (!m_mapiLibrary) {
            errorId = IDS_MAIL_LOAD_FAILED;
            return nullptr;
        }
    }
    FARPROC found = ::GetProcAddress(m_mapiLibrary, entryName ? entryName : "MAPISendMail");
    auto entry = reinterpret_cast<LPMAPISENDMAIL>(reinterpret_cast<void*>(found));
    if (!entry) {
        errorId = IDS_MAIL_INVALID_DLL;
        ::FreeLibrary(m_mapiLibrary);
        m_mapiLibrary = nullptr;
    }
    return entry;
}

BOOL CSuperApp::SendMail(LPCTSTR subject, LPCTSTR text, LPCTSTR attachmentPath, LPCTSTR attachmentName,
                         UINT helpValue, const CStringArray* toList, const CStringArray* ccList) {
    [[maybe_unused]] CWaitCursor wait;
    if (!IsMapiAvailable()) return FALSE;
    HWND owner = nullptr;
    if (HWND main = orv::afx::SafeHwnd(AfxGetMainWnd())) owner = ::GetLastActivePopup(main);
    UINT error = SendMapiMail(owner, subject, text, attachmentPath, attachmentName, helpValue, toList, ccList);
    if (error != 0) {
        ShowErrorById(error);
        return FALSE;
    }
    return TRUE;
}

UINT CSuperApp::SendMapiMail(HWND owner, LPCTSTR subject, LPCTSTR text, LPCTSTR attachmentPath,
                             LPCTSTR attachmentName, UINT, const CStringArray* toList, const CStringArray* ccList) {
    std::string subjectA = Narrow(subject), textA = Narrow(text);
    std::string pathA = Narrow(attachmentPath), nameA = Narrow(attachmentName);
    CRestoreLocal restoreLocale;

    UINT error = 0;
    LPMAPISENDMAIL send = GetMapiSendMail(error, nullptr);
    if (!send) return error;

    // Recipients: the to list, then the cc list. The address is the whole text; the name is
    // the part after the first ":" when something follows it, else the whole text.
    struct Recipient {
        std::string name, address;
        ULONG recipClass;
    };
    std::vector<Recipient> recipients;
    auto addList = [&](const CStringArray* list, ULONG recipClass) {
        if (!list) return;
        for (INT_PTR i = 0; i < list->GetSize(); ++i) {
            std::string address = Narrow(list->GetAt(i));
            std::string name = address;
            std::size_t colon = address.find(':');
            if (colon != std::string::npos && colon + 1 < address.size()) name = address.substr(colon + 1);
            recipients.push_back({name, address, recipClass});
        }
    };
    addList(toList, MAPI_TO);
    addList(ccList, MAPI_CC);
    std::vector<MapiRecipDesc> recipDescs(recipients.size());
    for (std::size_t i = 0; i < recipients.size(); ++i) {
        recipDescs[i] = MapiRecipDesc{};
        recipDescs[i].ulRecipClass = recipients[i].recipClass;
        recipDescs[i].lpszName = recipients[i].name.data();
        recipDescs[i].lpszAddress = recipients[i].address.data();
    }

    MapiFileDesc file{};
    MapiMessage message{};
    message.lpszSubject = subjectA.data();
    message.lpszNoteText = textA.data();
    if (!pathA.empty()) {
        file.nPosition = static_cast<ULONG>(-1);
        file.flFlags = 0;
        file.lpszPathName = pathA.data();
        file.lpszFileName = nameA.data();
        message.nFileCount = 1;
        message.lpFiles = &file;
    }
    message.nRecipCount = static_cast<ULONG>(recipDescs.size());
    message.lpRecips = recipDescs.empty() ? nullptr : recipDescs.data();

    ULONG result = send(0, reinterpret_cast<ULONG_PTR>(owner), &message, MAPI_LOGON_UI | MAPI_DIALOG, 0);
    if (result == SUCCESS_SUCCESS || result == MAPI_USER_ABORT || result == MAPI_E_LOGON_FAILURE) return 0;
    return IDS_MAIL_SEND_FAILED;
}
