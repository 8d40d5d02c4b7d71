// The synchronisation runs against the same work done by hand, on a SQLite3 file database
// (StepAPI=1), or the test PostgreSQL server, and the emulated store of a file profile made
// for the run:
//
//   build/bench/sync_bench [--n=N[,N...]] [--rounds=R] [--quick] [--only=load] [--memory-fs]
//                          [--db=pg] [--memory=off]
// (default --n=1000,10000 --rounds=9; --quick: --n=200,2000 --rounds=3; --memory-fs: every
// file of the run (database, message store, registry, key files) on /dev/shm, a memory file
// system, so that no disk commit hides the work of either side; --db=pg: the server of
// scripts/pg-test-server.sh; --memory=off: no memory measure)
//
// A contacts folder linked to a table of 20 text columns plus the integer key "id" (one field
// link per column, the key's new value from "SELECT COALESCE(MAX(id), 0) + 1 ..."), driven
// through a connected CItemhold object (Connect, Load or Save over all items, Disconnect):
//   - load:       Load all of N rows into an empty folder;
//   - load again: the same Load with nothing changed;
//   - store:      Store all of N contacts without keys into an empty table;
//   - store again: the same Save with nothing changed.
// Beside each, in turns so that noise of the machine falls on both, a baseline does the same
// work with plain calls: the same statements per row through prepared ODBC statements with
// bound parameters, and the same store writes through MAPI (CreateMessage or OpenEntry,
// SetProps of the properties the run wrote, SaveChanges). Where the runs must read the store in
// a given way the baseline reads it the same way: load again opens every message of the folder
// for its key properties before the rows are read, as the run's scan does.
//
// Each timed round times every run once and its baseline once, one right after the other;
// a run is judged by the median of its rounds' ratios (min, median and max are shown), so
// that a slow spell of the machine that falls on one side of one round does not decide it.
// Nine rounds by default: the median of five still moved by a tenth from one run of the
// benchmark to the next.
//
// Statements are counted from the SQLite3 driver's trace file (every statement the engine
// runs, prepared ones at each execution) in one untimed round per size; store writes from
// the items' modification times. Memory is measured per side in a process of its own (this
// program run again with --child=...): the most the process held above what it held when
// the run began. Checks (exit 1 when one fails):
//   - each run at most 1.5 times its baseline (the median ratio of the rounds);
//   - from each size to the next: statements per item equal, time per item at most 1.5
//     times that of the smaller size, and the run's growth of memory at most 1.5 times the
//     baseline's;
//   - a run with nothing changed issues no INSERT, UPDATE or DELETE and saves no item.
#include <linux/magic.h>
#include <stdlib.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench_odbc.h"
#include "contact_fields.h"
#include "item_events.h"
#include "rounds.h"
#include "com/comvariant.h"
#include "support/folderlink_writer.h"
#include "framework/core/adminoptions.h"
#include "framework/data/dbconnection.h"
#include "framework/data/odbcapi.h"
#include "framework/outlook/olversion.h"
#include "framework/outlook/ownitemprops.h"
#include "itemhold/itemholdapp.h"
#include "itemhold/itemholdobj.h"
#include "mapi/mapitags.h"
#include "mapi/mapitest.h"
#include "mapi/mapiutil.h"
#include "mapi/mapix.h"
#include "outlook/outlook.h"
#include "ui/msgbox.h"

namespace {

using namespace orvbench;
namespace odbc = orvodbc;
namespace ol = orv::outlook;

std::vector<int> g_sizes = {1000, 10000};
int g_rounds = 9;
enum Only { kAll, kOnlyLoad };
Only g_only = kAll;  // --only=load: the two load passes alone
bool g_memoryFs = false;  // --memory-fs: every file of the run on /dev/shm
bool g_pg = false;        // --db=pg: the test PostgreSQL server instead of a SQLite3 file
bool g_memory = true;     // --memory=off: no memory measure
std::string g_login, g_password;  // the database login of the runs and the baseline
fs::path g_dir;
Checks g_checks;

void Fail(const std::string& what) { g_checks.Fail(what); }

// The 20 linked fields of a contact (as the folder link names them) and their columns.
using LinkedField = ContactField;
constexpr const auto& kFields = kContactFields;
constexpr int kFieldCount = kContactFieldCount;

std::string Narrow(const std::wstring& text) { return orv::WideToUtf8(text); }

// The value of column `c` in row `id`.
std::wstring CellText(int c, long id) { return ContactCellText(c, id); }

// ---- plain ODBC ---------------------------------------------------------------------------

class Plain {
public:
    ~Plain() { Disconnect(); }
    bool Connect(const std::string& dsn) {
        odbc::SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env);
        odbc::SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<odbc::SQLPOINTER>(SQL_OV_ODBC3), 0);
        odbc::SQLAllocHandle(SQL_HANDLE_DBC, m_env, &m_dbc);
        std::string text = "DSN=" + dsn + ";UID=" + g_login + ";PWD=" + g_password;
        odbc::SQLCHAR out[512];
        odbc::SQLSMALLINT length = 0;
        const bool ok = SQL_SUCCEEDED(odbc::SQLDriverConnect(m_dbc, nullptr, (odbc::SQLCHAR*)text.c_str(), SQL_NTS,
                                                             out, sizeof(out), &length, SQL_DRIVER_NOPROMPT));
        if (!ok) Fail("connecting " + dsn);
        return ok;
    }
    void Disconnect() {
        if (m_dbc) {
            odbc::SQLDisconnect(m_dbc);
            odbc::SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
        }
        if (m_env) odbc::SQLFreeHandle(SQL_HANDLE_ENV, m_env);
        m_dbc = nullptr;
        m_env = nullptr;
    }
    odbc::SQLHDBC Handle() const { return m_dbc; }
    // (`required`: a failure fails the benchmark)
    bool Exec(const std::string& sql, bool required = true) {
        odbc::SQLHSTMT st = nullptr;
        odbc::SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &st);
        const bool ok = SQL_SUCCEEDED(odbc::SQLExecDirect(st, (odbc::SQLCHAR*)sql.c_str(), SQL_NTS));
        odbc::SQLFreeHandle(SQL_HANDLE_STMT, st);
        if (!ok && required) Fail(sql);
        return ok;
    }
    void AutoCommit(bool on) {
        odbc::SQLSetConnectAttr(m_dbc, SQL_ATTR_AUTOCOMMIT,
                                reinterpret_cast<odbc::SQLPOINTER>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF), 0);
    }
    void Commit() { odbc::SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_COMMIT); }

private:
    odbc::SQLHENV m_env = nullptr;
    odbc::SQLHDBC m_dbc = nullptr;
};

// A prepared statement with its text parameters bound to buffers of the object.
class Statement {
public:
    static constexpr int kChars = 100;
    Statement(Plain& db, const std::wstring& sql, int textParams, bool keyParam) : m_texts(textParams) {
        odbc::SQLAllocHandle(SQL_HANDLE_STMT, db.Handle(), &m_stmt);
        orv::OdbcText text(sql);
        m_ok = SQL_SUCCEEDED(odbc::SQLPrepareW(m_stmt, text.get(), SQL_NTS));
        odbc::SQLUSMALLINT n = 1;
        if (keyParam)
            m_ok = m_ok && SQL_SUCCEEDED(odbc::SQLBindParameter(m_stmt, n++, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER,
                                                                0, 0, &key, 0, nullptr));
        for (Text& t : m_texts)
            m_ok = m_ok && SQL_SUCCEEDED(odbc::SQLBindParameter(m_stmt, n++, SQL_PARAM_INPUT, SQL_C_WCHAR,
                                                                SQL_WVARCHAR, 80, 0, t.units, sizeof(t.units),
                                                                &t.length));
        if (!m_ok) Fail("preparing " + Narrow(sql));
    }
    ~Statement() { odbc::SQLFreeHandle(SQL_HANDLE_STMT, m_stmt); }
    void SetText(int i, const std::wstring& value) {
        Text& t = m_texts[i];
        std::u16string units(value.begin(), value.end());
        const size_t count = std::min<size_t>(units.size(), kChars);
        std::memcpy(t.units, units.data(), count * sizeof(char16_t));
        t.length = static_cast<odbc::SQLLEN>(count * sizeof(char16_t));
    }
    bool Execute() {
        const bool ok = SQL_SUCCEEDED(odbc::SQLExecute(m_stmt));
        if (!ok) m_ok = false;
        return ok;
    }
    bool Fetch() { return SQL_SUCCEEDED(odbc::SQLFetch(m_stmt)); }
    std::wstring Column(int column) {
        odbc::SQLWCHAR buffer[kChars + 1];
        odbc::SQLLEN length = 0;
        if (!SQL_SUCCEEDED(odbc::SQLGetData(m_stmt, static_cast<odbc::SQLUSMALLINT>(column), SQL_C_WCHAR, buffer,
                                            sizeof(buffer), &length)) ||
            length < 0)
            return L"";
        return orv::FromOdbcText(buffer, length / 2, kChars);
    }
    // The SQLite3 driver executes a prepared query again only once its rows were read to the
    // end: the rest is read before the cursor closes.
    void Close() {
        while (Fetch()) {
        }
        odbc::SQLCloseCursor(m_stmt);
    }
    bool ok() const { return m_ok; }
    long key = 0;

private:
    struct Text {
        odbc::SQLWCHAR units[kChars] = {};
        odbc::SQLLEN length = 0;
    };
    odbc::SQLHSTMT m_stmt = nullptr;
    std::vector<Text> m_texts;
    bool m_ok = false;
};

std::wstring ColumnList() {
    std::wstring list;
    for (const LinkedField& f : kFields) list += std::wstring(list.empty() ? L"" : L", ") + f.column;
    return list;
}
std::wstring Marks(int count) {
    std::wstring marks;
    for (int i = 0; i < count; ++i) marks += i ? L", ?" : L"?";
    return marks;
}

// (a server database may keep the table of a benchmark that was stopped)
void CreateTable(Plain& db, const std::wstring& table) {
    db.Exec(Narrow(L"DROP TABLE IF EXISTS " + table), false);
    std::wstring sql = L"CREATE TABLE " + table + L" (id INTEGER NOT NULL PRIMARY KEY";
    for (const LinkedField& f : kFields) sql += std::wstring(L", ") + f.column + L" VARCHAR(80)";
    db.Exec(Narrow(sql + L")"));
}

void FillTable(Plain& db, const std::wstring& table, int rows) {
    db.AutoCommit(false);
    Statement insert(db, L"INSERT INTO " + table + L" (id, " + ColumnList() + L") VALUES (?, " + Marks(kFieldCount) + L")",
                     kFieldCount, true);
    for (long id = 1; id <= rows; ++id) {
        insert.key = id;
        for (int c = 0; c < kFieldCount; ++c) insert.SetText(c, CellText(c, id));
        insert.Execute();
    }
    db.Commit();
    db.AutoCommit(true);
}

// ---- statements counted from the driver's trace file ------------------------------------

struct Counts {
    long select = 0, insert = 0, update = 0, remove = 0, other = 0;
    std::map<std::string, long> texts;
    long Total() const { return select + insert + update + remove + other; }
    long Writes() const { return insert + update + remove; }
};

// The statements of the trace file from byte `from` on: the driver writes each statement's
// text ending in ";" and then a "-- took" line.
Counts ReadTrace(const fs::path& file, std::streamoff from) {
    Counts counts;
    std::ifstream in(file);
    in.seekg(from);
    std::string line, text;
    while (std::getline(in, line)) {
        if (line.rfind("-- took", 0) == 0) {
            std::string word;
            for (char ch : text) {
                if (std::isspace(static_cast<unsigned char>(ch))) {
                    if (!word.empty()) break;
                    continue;
                }
                word += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            }
            if (word == "SELECT") ++counts.select;
            else if (word == "INSERT") ++counts.insert;
            else if (word == "UPDATE") ++counts.update;
            else if (word == "DELETE") ++counts.remove;
            else ++counts.other;
            ++counts.texts[text.substr(0, 160)];
            text.clear();
        } else if (line.rfind("--", 0) != 0) {
            text += (text.empty() ? "" : " ") + line;
        }
    }
    return counts;
}
std::streamoff FileSize(const fs::path& file) {
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    return ec ? 0 : static_cast<std::streamoff>(size);
}

// ---- the store ----------------------------------------------------------------------------

_variant_t Call(IDispatch* object, const wchar_t* name, WORD flags, std::vector<_variant_t> args = {}) {
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR n = const_cast<LPOLESTR>(name);
    _variant_t result;
    if (!object || FAILED(object->GetIDsOfNames(IID_NULL, &n, 1, 0, &id))) {
        Fail("no member " + Narrow(name));
        return result;
    }
    std::vector<VARIANT> raw;
    for (auto it = args.rbegin(); it != args.rend(); ++it) raw.push_back(*it);
    DISPPARAMS params{raw.empty() ? nullptr : raw.data(), nullptr, UINT(raw.size()), 0};
    EXCEPINFO info{};
    if (FAILED(object->Invoke(id, IID_NULL, 0, flags, &params, &result, &info, nullptr))) Fail(Narrow(name));
    ClearExcepInfo(&info);
    return result;
}
IDispatch* Object(IDispatch* object, const wchar_t* name, std::vector<_variant_t> args = {}) {
    _variant_t v = Call(object, name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, std::move(args));
    if (v.vt != VT_DISPATCH || !v.pdispVal) return nullptr;
    v.pdispVal->AddRef();
    return v.pdispVal;
}

std::vector<BYTE> FromHex(const std::wstring& hex) {
    std::vector<BYTE> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<BYTE>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

void Check(HRESULT hr, const char* what) {
    if (FAILED(hr)) Fail(std::string(what) + " " + std::to_string(static_cast<long>(hr)));
}

// The properties one loaded contact holds, as the run wrote them, and what the baseline
// writes per row (the texts made unique per row).
struct ContactShape {
    std::vector<ULONG> written;   // every property the run's load wrote (key properties too)
    std::vector<ULONG> fields;    // the text property of each linked field, in column order
    ULONG keyNames = 0, keyValues = 0;
    LPSPropValue sample = nullptr;  // values of `written` of the first loaded contact
    ~ContactShape() { MAPIFreeBuffer(sample); }
};

struct Store {
    IMAPISession* session = nullptr;
    IMsgStore* store = nullptr;
    IDispatch* application = nullptr;
    IDispatch* contacts = nullptr;
    int folders = 0;

    bool Open() {
        Check(orv::mapi::test::CreateFileProfile("Default"), "profile");
        Check(orv::mapi::test::Logon("Default", &session), "logon");
        Check(orv::mapi::test::OpenDefaultStore(session, &store), "store");
        if (ol::CreateApplication("Default", &application) != S_OK) return false;
        ol::test::SetVersion(application, L"16.0.0.0");
        IDispatch* ns = Object(application, L"GetNamespace", {_variant_t(L"MAPI")});
        contacts = Object(ns, L"GetDefaultFolder", {_variant_t(LONG(ol::olFolderContacts))});
        if (ns) ns->Release();
        return contacts != nullptr && store != nullptr;
    }
    void Close() {
        if (contacts) contacts->Release();
        if (application) application->Release();
        if (store) store->Release();
        if (session) {
            session->Logoff(0, 0, 0);
            session->Release();
        }
    }
    // A new contacts folder: its object-model folder and its entry id.
    IDispatch* NewFolder(std::wstring& entryId) {
        IDispatch* folder = nullptr;
        Check(ol::test::AddFolder(contacts, L"Bench " + std::to_wstring(++folders), ol::olContactItem, &folder),
              "AddFolder");
        _variant_t id = Call(folder, L"EntryID", DISPATCH_PROPERTYGET);
        entryId = id.vt == VT_BSTR ? id.bstrVal : L"";
        return folder;
    }
    IMAPIFolder* OpenFolder(const std::wstring& entryId) {
        std::vector<BYTE> id = FromHex(entryId);
        ULONG type = 0;
        IMAPIFolder* folder = nullptr;
        Check(store->OpenEntry(ULONG(id.size()), reinterpret_cast<LPENTRYID>(id.data()), nullptr, MAPI_MODIFY, &type,
                               reinterpret_cast<LPUNKNOWN*>(&folder)),
              "open folder");
        return folder;
    }
    IMessage* OpenMessage(const SBinary& id, ULONG flags) {
        ULONG type = 0;
        IMessage* message = nullptr;
        Check(store->OpenEntry(id.cb, reinterpret_cast<LPENTRYID>(id.lpb), nullptr, flags, &type,
                               reinterpret_cast<LPUNKNOWN*>(&message)),
              "OpenEntry");
        return message;
    }
    // Calls `each` with every row of the folder's contents table (columns as given).
    template <typename F>
    static void Walk(IMAPIFolder* folder, std::vector<ULONG> columns, F&& each) {
        IMAPITable* table = nullptr;
        Check(folder->GetContentsTable(MAPI_UNICODE, &table), "contents table");
        std::vector<ULONG> raw(columns.size() + 1);
        raw[0] = ULONG(columns.size());
        std::copy(columns.begin(), columns.end(), raw.begin() + 1);
        Check(table->SetColumns(reinterpret_cast<LPSPropTagArray>(raw.data()), 0), "SetColumns");
        for (;;) {
            LPSRowSet rows = nullptr;
            Check(table->QueryRows(100, 0, &rows), "QueryRows");
            const ULONG n = rows ? rows->cRows : 0;
            for (ULONG r = 0; r < n; ++r) each(rows->aRow[r].lpProps);
            FreeProws(rows);
            if (n == 0) break;
        }
        table->Release();
    }
    // Entry id -> modification time of every item of the folder.
    static std::map<std::string, ULONGLONG> Times(IMAPIFolder* folder) {
        std::map<std::string, ULONGLONG> times;
        Walk(folder, {PR_ENTRYID, PR_LAST_MODIFICATION_TIME}, [&](LPSPropValue p) {
            std::string id(reinterpret_cast<const char*>(p[0].Value.bin.lpb), p[0].Value.bin.cb);
            times[id] = (ULONGLONG(p[1].Value.ft.dwHighDateTime) << 32) | p[1].Value.ft.dwLowDateTime;
        });
        return times;
    }
};

// Items of `after` saved since `before` (changed times, new or missing items).
long SavedSince(const std::map<std::string, ULONGLONG>& before, const std::map<std::string, ULONGLONG>& after) {
    long saved = 0;
    for (const auto& [id, time] : after) {
        auto it = before.find(id);
        if (it == before.end() || it->second != time) ++saved;
    }
    for (const auto& [id, time] : before)
        if (!after.count(id)) ++saved;
    return saved;
}

// The properties a load wrote: those of a loaded contact that a message saved with nothing
// but its class lacks (what the store sets itself), plus the class.
void LearnShape(Store& s, IMAPIFolder* loaded, IMAPIFolder* scratch, ContactShape& shape) {
    SBinary first{};
    std::vector<BYTE> firstId;
    Store::Walk(loaded, {PR_ENTRYID}, [&](LPSPropValue p) {
        if (firstId.empty()) firstId.assign(p[0].Value.bin.lpb, p[0].Value.bin.lpb + p[0].Value.bin.cb);
    });
    first.cb = ULONG(firstId.size());
    first.lpb = firstId.data();
    IMessage* contact = s.OpenMessage(first, 0);
    IMessage* plain = nullptr;
    Check(scratch->CreateMessage(nullptr, 0, &plain), "CreateMessage");
    SPropValue cls{};
    cls.ulPropTag = PR_MESSAGE_CLASS_W;
    cls.Value.lpszW = const_cast<LPWSTR>(L"IPM.Contact");
    Check(HrSetOneProp(plain, &cls), "SetProps");
    Check(plain->SaveChanges(KEEP_OPEN_READWRITE), "SaveChanges");
    LPSPropTagArray own = nullptr, bare = nullptr;
    Check(contact->GetPropList(MAPI_UNICODE, &own), "GetPropList");
    Check(plain->GetPropList(MAPI_UNICODE, &bare), "GetPropList");
    std::vector<ULONG> storeSet(bare->aulPropTag, bare->aulPropTag + bare->cValues);
    for (ULONG i = 0; i < own->cValues; ++i) {
        const ULONG tag = own->aulPropTag[i];
        if (tag == PR_MESSAGE_CLASS_W || std::find(storeSet.begin(), storeSet.end(), tag) == storeSet.end())
            shape.written.push_back(tag);
    }
    MAPIFreeBuffer(own);
    MAPIFreeBuffer(bare);
    plain->Release();
    CString names, values;
    ReadPrimKeyProps(contact, names, values, shape.keyNames, shape.keyValues);
    shape.keyNames = PROP_TAG(PT_UNICODE, PROP_ID(shape.keyNames));
    shape.keyValues = PROP_TAG(PT_UNICODE, PROP_ID(shape.keyValues));
    std::vector<ULONG> raw(shape.written.size() + 1);
    raw[0] = ULONG(shape.written.size());
    std::copy(shape.written.begin(), shape.written.end(), raw.begin() + 1);
    ULONG count = 0;
    Check(contact->GetProps(reinterpret_cast<LPSPropTagArray>(raw.data()), MAPI_UNICODE, &count, &shape.sample),
          "GetProps");
    shape.fields.assign(kFieldCount, 0);
    for (ULONG i = 0; i < count; ++i) {
        const ULONG tag = shape.sample[i].ulPropTag;
        if (PROP_TYPE(tag) != PT_UNICODE || tag == shape.keyNames || tag == shape.keyValues) continue;
        for (int c = 0; c < kFieldCount; ++c)
            if (CellText(c, 1) == shape.sample[i].Value.lpszW) shape.fields[c] = tag;
    }
    for (ULONG tag : shape.fields)
        if (!tag) Fail("a linked field was not found on the loaded contact");
    contact->Release();
}

// The property values of row `id` as the baseline writes them: the row's column texts in the
// linked fields, the other texts of the sample made unique, the key properties when `withKey`.
struct RowValues {
    std::vector<SPropValue> props;
    std::vector<std::wstring> texts;
    RowValues(const ContactShape& shape, long id, bool withKey, const std::vector<std::wstring>* columns = nullptr) {
        const size_t count = shape.written.size();
        texts.reserve(count);  // (the values point into it)
        for (size_t i = 0; i < count; ++i) {
            SPropValue v = shape.sample[i];
            if (PROP_TYPE(v.ulPropTag) == PT_ERROR) continue;
            if (v.ulPropTag == shape.keyNames || v.ulPropTag == shape.keyValues) {
                if (!withKey) continue;
                texts.push_back(v.ulPropTag == shape.keyNames ? L"id" : std::to_wstring(id));
                v.Value.lpszW = texts.back().data();
            } else if (PROP_TYPE(v.ulPropTag) == PT_UNICODE && v.ulPropTag != PR_MESSAGE_CLASS_W) {
                std::wstring text = v.Value.lpszW;
                for (int c = 0; columns && c < kFieldCount; ++c)
                    if (shape.fields[c] == v.ulPropTag) text = (*columns)[c];
                const auto at = text.rfind(L" 1");
                if (at != std::wstring::npos && at + 2 == text.size()) text = text.substr(0, at + 1) + std::to_wstring(id);
                texts.push_back(text);
                v.Value.lpszW = texts.back().data();
            }
            props.push_back(v);
        }
    }
};

// ---- the run's object --------------------------------------------------------------------

// The event sink of a run: counts what came, answers a question with no.
class Sink : public BenchItemSink {
public:
    HRESULT OnEvent(DISPID id, DISPPARAMS* params) override {
        ++events;
        if (id == DISPID_EVENT_YESNODLG && params && params->cArgs == 3 && params->rgvarg[0].vt == (VT_I4 | VT_BYREF)) {
            ++questions;
            *params->rgvarg[0].plVal = 7;  // no
        }
        if (id == DISPID_EVENT_SETMESSAGE && params && params->cArgs == 2 && params->rgvarg[1].vt == VT_I4 &&
            params->rgvarg[1].lVal == 2) {
            if (errors++ < 3 && params->rgvarg[0].vt == VT_BSTR && params->rgvarg[0].bstrVal)
                std::printf("    run error: %s\n", Narrow(params->rgvarg[0].bstrVal).c_str());
        }
        return S_OK;
    }
    long events = 0, questions = 0, errors = 0;
};

// Connect, Load or Save over every item, Disconnect.
bool RunObject(IDispatch* folder, const std::wstring& entryId, const std::wstring& dsn, const std::wstring& table,
               bool load) {
    CComObject<itemhold::CItemhold>* object = nullptr;
    if (CComObject<itemhold::CItemhold>::CreateInstance(&object) != S_OK) return false;
    object->AddRef();
    Sink sink;
    DWORD cookie = 0;
    AtlAdvise(object->GetUnknown(), static_cast<IDispatch*>(&sink), DIID__IItemholdEvents, &cookie);
    BSTR id = SysAllocString(entryId.c_str()), source = SysAllocString(dsn.c_str());
    BSTR tableName = SysAllocString(table.c_str()), login = SysAllocString(orv::Utf8ToWide(g_login).c_str()),
         password = SysAllocString(orv::Utf8ToWide(g_password).c_str());
    HRESULT hr = object->Connect(folder, &id, &source, &tableName, &login, &password, 0);
    for (BSTR b : {id, source, tableName, login, password}) SysFreeString(b);
    if (SUCCEEDED(hr)) {
        hr = load ? object->Load(folder, VARIANT_FALSE, VARIANT_FALSE) : object->Save(folder, VARIANT_FALSE);
        object->Disconnect();
    }
    AtlUnadvise(object->GetUnknown(), DIID__IItemholdEvents, cookie);
    object->Release();
    if (FAILED(hr) || sink.errors) Fail(std::string(load ? "Load" : "Save") + " run: " + std::to_string(sink.errors) + " errors");
    if (sink.questions) std::printf("    (the run asked %ld question(s), answered no)\n", sink.questions);
    return SUCCEEDED(hr) && sink.errors == 0;
}


void WriteLink(const std::wstring& entryId, const std::wstring& dsn, const std::wstring& table) {
    orvtest::FolderLinkWriter link(entryId.c_str());
    link.Link(dsn.c_str(), table.c_str());
    for (const LinkedField& f : kFields) link.Field(f.field, f.column, 12, 80);
    link.KeyColumn(L"id", 4, 4, 1, 1, (L"SELECT COALESCE(MAX(id), 0) + 1 FROM " + table).c_str());
}

// ---- the baselines: the run's statements and store writes by hand ------------------------

std::vector<ULONG> ReadTags(const ContactShape& shape) {
    std::vector<ULONG> tags = shape.fields;
    tags.push_back(shape.keyNames);
    tags.push_back(shape.keyValues);
    return tags;
}
LPSPropValue GetProps(IMessage* m, const std::vector<ULONG>& tags) {
    std::vector<ULONG> raw(tags.size() + 1);
    raw[0] = ULONG(tags.size());
    std::copy(tags.begin(), tags.end(), raw.begin() + 1);
    ULONG count = 0;
    LPSPropValue values = nullptr;
    Check(m->GetProps(reinterpret_cast<LPSPropTagArray>(raw.data()), MAPI_UNICODE, &count, &values), "GetProps");
    return values;
}
const wchar_t* TextOf(const SPropValue& v) { return PROP_TYPE(v.ulPropTag) == PT_UNICODE ? v.Value.lpszW : L""; }

// The statements every run makes once (the table's columns, the row count) as the run makes them.
void RunStatements(Plain& db, const std::wstring& table, bool count) {
    Statement columns(db, L"SELECT * FROM " + table + L" WHERE 1=0", 0, false);
    columns.Execute();
    columns.Close();
    if (!count) return;
    Statement rows(db, L"select count(*) from " + table, 0, false);
    rows.Execute();
    rows.Fetch();
    rows.Close();
}

struct Baseline {
    Store& s;
    const ContactShape* shape;
    std::wstring dsn;
    long mismatches = 0;

    // Every row into a new contact: one SELECT, per row CreateMessage, SetProps, SaveChanges.
    void LoadAll(const std::wstring& table, IMAPIFolder* folder) {
        Plain db;
        db.Connect(Narrow(dsn));
        RunStatements(db, table, true);
        Statement rows(db, L"SELECT id, " + ColumnList() + L" FROM " + table, 0, false);
        rows.Execute();
        std::vector<std::wstring> columns(kFieldCount);
        while (rows.Fetch()) {
            const long id = std::stol(rows.Column(1));
            for (int c = 0; c < kFieldCount; ++c) columns[c] = rows.Column(c + 2);
            RowValues row(*shape, id, true, &columns);
            IMessage* m = nullptr;
            Check(folder->CreateMessage(nullptr, 0, &m), "CreateMessage");
            Check(m->SetProps(ULONG(row.props.size()), row.props.data(), nullptr), "SetProps");
            Check(m->SaveChanges(0), "SaveChanges");
            m->Release();
        }
        rows.Close();
    }
    // The rows against their contacts, nothing written. The keys are read as the run's scan
    // must read them: the contents table gives the entry ids, each message is opened for its
    // two key properties (the contents table could carry them as columns, but the run's scan
    // may not rely on that, so the baseline does not either).
    void LoadAllAgain(const std::wstring& table, IMAPIFolder* folder) {
        Plain db;
        db.Connect(Narrow(dsn));
        RunStatements(db, table, true);
        std::map<std::wstring, std::vector<BYTE>> byKey;
        const std::vector<ULONG> keyTags = {shape->keyNames, shape->keyValues};
        for (std::vector<BYTE>& entry : EntryIds(folder)) {
            SBinary id{ULONG(entry.size()), entry.data()};
            IMessage* m = s.OpenMessage(id, 0);
            LPSPropValue keys = GetProps(m, keyTags);
            if (PROP_TYPE(keys[0].ulPropTag) == PT_UNICODE && PROP_TYPE(keys[1].ulPropTag) == PT_UNICODE)
                byKey[keys[1].Value.lpszW] = std::move(entry);
            MAPIFreeBuffer(keys);
            m->Release();
        }
        Statement rows(db, L"SELECT id, " + ColumnList() + L" FROM " + table, 0, false);
        rows.Execute();
        const std::vector<ULONG> tags = ReadTags(*shape);
        while (rows.Fetch()) {
            auto it = byKey.find(rows.Column(1));
            if (it == byKey.end()) {
                ++mismatches;
                continue;
            }
            SBinary id{ULONG(it->second.size()), it->second.data()};
            IMessage* m = s.OpenMessage(id, 0);
            LPSPropValue values = GetProps(m, tags);
            for (int c = 0; c < kFieldCount; ++c)
                if (rows.Column(c + 2) != TextOf(values[c])) ++mismatches;
            MAPIFreeBuffer(values);
            m->Release();
        }
        rows.Close();
    }
    // Every contact without a key into a new row: per item its properties read, the new key
    // SELECT, the INSERT, the key written onto the contact and saved.
    void StoreAll(const std::wstring& table, IMAPIFolder* folder) {
        Plain db;
        db.Connect(Narrow(dsn));
        RunStatements(db, table, false);
        Statement newKey(db, L"SELECT COALESCE(MAX(id), 0) + 1 FROM " + table, 0, false);
        Statement insert(db, L"INSERT INTO " + table + L" (id, " + ColumnList() + L") VALUES (?, " + Marks(kFieldCount) + L")",
                         kFieldCount, true);
        const std::vector<ULONG> tags = ReadTags(*shape);
        for (const std::vector<BYTE>& entry : EntryIds(folder)) {
            SBinary id{ULONG(entry.size()), const_cast<BYTE*>(entry.data())};
            IMessage* m = s.OpenMessage(id, MAPI_MODIFY);
            LPSPropValue values = GetProps(m, tags);
            if (PROP_TYPE(values[kFieldCount + 1].ulPropTag) == PT_UNICODE) ++mismatches;  // it had a key
            newKey.Execute();
            newKey.Fetch();
            const std::wstring key = newKey.Column(1);
            newKey.Close();
            insert.key = std::stol(key);
            for (int c = 0; c < kFieldCount; ++c) insert.SetText(c, TextOf(values[c]));
            insert.Execute();
            MAPIFreeBuffer(values);
            SPropValue keys[2] = {};
            keys[0].ulPropTag = shape->keyNames;
            keys[0].Value.lpszW = const_cast<LPWSTR>(L"id");
            keys[1].ulPropTag = shape->keyValues;
            keys[1].Value.lpszW = const_cast<LPWSTR>(key.c_str());
            Check(m->SetProps(2, keys, nullptr), "SetProps");
            Check(m->SaveChanges(0), "SaveChanges");
            m->Release();
        }
        if (!insert.ok()) Fail("baseline INSERT");
    }
    // Every contact against its row (SELECT by key), nothing written.
    void StoreAllAgain(const std::wstring& table, IMAPIFolder* folder) {
        Plain db;
        db.Connect(Narrow(dsn));
        RunStatements(db, table, false);
        Statement select(db, L"SELECT " + ColumnList() + L", id FROM " + table + L" WHERE id = ?", 0, true);
        const std::vector<ULONG> tags = ReadTags(*shape);
        for (const std::vector<BYTE>& entry : EntryIds(folder)) {
            SBinary id{ULONG(entry.size()), const_cast<BYTE*>(entry.data())};
            IMessage* m = s.OpenMessage(id, 0);
            LPSPropValue values = GetProps(m, tags);
            select.key = std::wcstol(TextOf(values[kFieldCount + 1]), nullptr, 10);
            select.Execute();
            if (!select.Fetch()) ++mismatches;
            for (int c = 0; c < kFieldCount; ++c)
                if (select.Column(c + 1) != TextOf(values[c])) ++mismatches;
            select.Close();
            MAPIFreeBuffer(values);
            m->Release();
        }
    }
    static std::vector<std::vector<BYTE>> EntryIds(IMAPIFolder* folder) {
        std::vector<std::vector<BYTE>> ids;
        Store::Walk(folder, {PR_ENTRYID}, [&](LPSPropValue p) {
            ids.emplace_back(p[0].Value.bin.lpb, p[0].Value.bin.lpb + p[0].Value.bin.cb);
        });
        return ids;
    }
};

// ---- one round: a fresh table and folder per side and pass --------------------------------

enum Pass { kLoad, kLoadAgain, kStore, kStoreAgain, kPasses };
const char* const kPassNames[kPasses] = {"Load all into an empty folder", "Load all again, nothing changed",
                                         "Store all into an empty table", "Store all again, nothing changed"};

struct Side {
    std::wstring loadTable, storeTable, loadId, storeId;
    IDispatch* loadFolder = nullptr;
    IDispatch* storeFolder = nullptr;
    IMAPIFolder* loadMapi = nullptr;
    IMAPIFolder* storeMapi = nullptr;
};

int g_tables = 0;

// A filled table and an empty folder linked to it (the load), and an empty table.
void PrepareLoad(Store& s, Plain& db, Side& side, const std::wstring& dsn, int n) {
    side.loadTable = L"load" + std::to_wstring(++g_tables);
    side.storeTable = L"store" + std::to_wstring(g_tables);
    CreateTable(db, side.loadTable);
    FillTable(db, side.loadTable, n);
    CreateTable(db, side.storeTable);
    side.loadFolder = s.NewFolder(side.loadId);
    side.loadMapi = s.OpenFolder(side.loadId);
    WriteLink(side.loadId, dsn, side.loadTable);
}
// A folder of n contacts without keys (what a load wrote, less the key) linked to the empty table.
void PrepareStore(Store& s, Side& side, const ContactShape& shape, const std::wstring& dsn, int n) {
    side.storeFolder = s.NewFolder(side.storeId);
    side.storeMapi = s.OpenFolder(side.storeId);
    WriteLink(side.storeId, dsn, side.storeTable);
    for (long id = 1; id <= n; ++id) {
        RowValues row(shape, id, false);
        IMessage* m = nullptr;
        Check(side.storeMapi->CreateMessage(nullptr, 0, &m), "CreateMessage");
        Check(m->SetProps(ULONG(row.props.size()), row.props.data(), nullptr), "SetProps");
        Check(m->SaveChanges(0), "SaveChanges");
        m->Release();
    }
}
void DropSide(Store& s, Plain& db, Side& side) {
    db.Exec(Narrow(L"DROP TABLE " + side.loadTable));
    db.Exec(Narrow(L"DROP TABLE " + side.storeTable));
    _variant_t parentId = Call(s.contacts, L"EntryID", DISPATCH_PROPERTYGET);
    IMAPIFolder* parent = s.OpenFolder(parentId.bstrVal);
    for (auto* folder : {&side.loadMapi, &side.storeMapi})
        if (*folder) (*folder)->Release(), *folder = nullptr;
    for (auto* folder : {&side.loadFolder, &side.storeFolder})
        if (*folder) (*folder)->Release(), *folder = nullptr;
    for (const std::wstring* id : {&side.loadId, &side.storeId}) {
        if (id->empty()) continue;
        std::vector<BYTE> bytes = FromHex(*id);
        Check(parent->DeleteFolder(ULONG(bytes.size()), reinterpret_cast<LPENTRYID>(bytes.data()), 0, nullptr,
                                   DEL_MESSAGES | DEL_FOLDERS),
              "DeleteFolder");
    }
    parent->Release();
    side = Side();
}
long RowCount(Plain& db, const std::wstring& table) {
    Statement count(db, L"SELECT COUNT(*) FROM " + table, 0, false);
    count.Execute();
    const long rows = count.Fetch() ? std::stol(count.Column(1)) : -1;
    count.Close();
    return rows;
}

// The statements of one pass: per item and per run (count = perItem * n + perRun).
struct PassCounts {
    Counts counts;
    long perItem = 0, perRun = 0;
    void Split(int n) {
        perItem = counts.Total() / n;
        perRun = counts.Total() - perItem * n;
    }
};

// What a load writes, learnt from a contact of `loaded` (a folder the item module loaded).
std::unique_ptr<ContactShape> LearnFrom(Store& s, IMAPIFolder* loaded) {
    auto shape = std::make_unique<ContactShape>();
    std::wstring scratchId;
    IDispatch* scratchFolder = s.NewFolder(scratchId);
    IMAPIFolder* scratch = s.OpenFolder(scratchId);
    LearnShape(s, loaded, scratch, *shape);
    scratch->Release();
    scratchFolder->Release();
    return shape;
}

// The memory of one pass of one side, in MiB: the most the process held above what it held
// when the pass began, and what it still held after the pass.
struct PassMemory {
    double peak = 0, held = 0;
    bool measured = false;
    bool Measured() const { return measured; }
};

struct SizeResult {
    int n = 0;
    PassCounts system[kPasses], baseline[kPasses];
    bool counted = false;          // statements counted (from the SQLite3 driver's trace file)
    long savedAgain[2][2] = {};    // [system, baseline][load again, store again]
    PairRounds time[kPasses];      // each timed round's seconds of the run and of its baseline
    PassMemory memory[2][kPasses];  // [system, baseline]
};

// One round of the four passes on both sides. With `trace` the statements are counted; an
// untimed round (the counting round, or the round that learns what a load writes) adds no
// times.
void Round(Store& s, std::unique_ptr<ContactShape>& shape, const std::wstring& dsn, int n, int round, SizeResult& r,
           const fs::path* trace, bool timed) {
    Plain db;
    db.Connect(Narrow(dsn));
    Side sys, base;
    PrepareLoad(s, db, sys, dsn, n);
    PrepareLoad(s, db, base, dsn, n);
    auto measure = [&](Pass pass, const std::function<void()>& system, const std::function<void()>& baseline) {
        double seconds[2] = {};  // [system, baseline]
        auto one = [&](bool isSystem) {
            const std::streamoff from = trace ? FileSize(*trace) : 0;
            seconds[isSystem ? 0 : 1] = SecondsOf(isSystem ? system : baseline);
            if (trace) {
                PassCounts& c = isSystem ? r.system[pass] : r.baseline[pass];
                c.counts = ReadTrace(*trace, from);
                c.Split(n);
                r.counted = true;
            }
        };
        if (round % 2 == 0) {
            one(true);
            one(false);
        } else {
            one(false);
            one(true);
        }
        if (timed) r.time[pass].Add(seconds[0], seconds[1]);
    };
    Baseline b{s, shape.get(), dsn};
    auto runObject = [&](IDispatch* folder, const std::wstring& id, const std::wstring& table, bool load) {
        RunObject(folder, id, dsn, table, load);
    };
    measure(kLoad, [&] { runObject(sys.loadFolder, sys.loadId, sys.loadTable, true); },
            [&] {
                if (shape) b.LoadAll(base.loadTable, base.loadMapi);
            });
    if (!shape) {
        // The first round learns what a load writes; its baseline load runs now.
        shape = LearnFrom(s, sys.loadMapi);
        b.shape = shape.get();
        const std::streamoff from = trace ? FileSize(*trace) : 0;
        b.LoadAll(base.loadTable, base.loadMapi);
        if (trace) {
            r.baseline[kLoad].counts = ReadTrace(*trace, from);
            r.baseline[kLoad].Split(n);
        }
    }
    auto sysTimes = Store::Times(sys.loadMapi), baseTimes = Store::Times(base.loadMapi);
    measure(kLoadAgain, [&] { runObject(sys.loadFolder, sys.loadId, sys.loadTable, true); },
            [&] { b.LoadAllAgain(base.loadTable, base.loadMapi); });
    r.savedAgain[0][0] += SavedSince(sysTimes, Store::Times(sys.loadMapi));
    r.savedAgain[1][0] += SavedSince(baseTimes, Store::Times(base.loadMapi));

    if (g_only == kOnlyLoad) {
        if (b.mismatches) Fail("the baseline found " + std::to_string(b.mismatches) + " values that differ");
        DropSide(s, db, sys);
        DropSide(s, db, base);
        return;
    }
    PrepareStore(s, sys, *shape, dsn, n);
    PrepareStore(s, base, *shape, dsn, n);
    measure(kStore, [&] { runObject(sys.storeFolder, sys.storeId, sys.storeTable, false); },
            [&] { b.StoreAll(base.storeTable, base.storeMapi); });
    for (Side* side : {&sys, &base})
        if (RowCount(db, side->storeTable) != n) Fail("the store left " + std::to_string(RowCount(db, side->storeTable)) + " rows");
    sysTimes = Store::Times(sys.storeMapi);
    baseTimes = Store::Times(base.storeMapi);
    measure(kStoreAgain, [&] { runObject(sys.storeFolder, sys.storeId, sys.storeTable, false); },
            [&] { b.StoreAllAgain(base.storeTable, base.storeMapi); });
    r.savedAgain[0][1] += SavedSince(sysTimes, Store::Times(sys.storeMapi));
    r.savedAgain[1][1] += SavedSince(baseTimes, Store::Times(base.storeMapi));
    for (Side* side : {&sys, &base})
        if (RowCount(db, side->storeTable) != n || RowCount(db, side->loadTable) != n) Fail("a table changed its rows");
    if (b.mismatches) Fail("the baseline found " + std::to_string(b.mismatches) + " values that differ");
    DropSide(s, db, sys);
    DropSide(s, db, base);
}

// ---- memory: each side's runs in a process of their own ---------------------------------
//
// The sides of a round share one process, where what one side freed is still resident when
// the other runs; so each side's first run and its run again are measured in a fresh run of
// this program (--child=load|store:system|baseline:N), which prints what it measured.

// A figure of /proc/self/status in KiB (VmRSS: resident now; VmHWM: the most since the
// last ResetPeak).
long StatusKiB(const char* field) {
    std::ifstream in("/proc/self/status");
    const std::string prefix = std::string(field) + ":";
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0) return std::atol(line.c_str() + prefix.size());
    return -1;
}
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

PassMemory MeasureMemory(const std::function<void()>& run) {
    const long start = StatusKiB("VmRSS");
    ResetPeak();
    run();
    const long peak = StatusKiB("VmHWM"), after = StatusKiB("VmRSS");
    return PassMemory{(peak - start) / 1024.0, (after - start) / 1024.0, start >= 0 && peak >= 0};
}

// The child's part. Both sides first load a few rows through the item module (which learns
// what a load writes and warms the process alike for both), then the side's first run and
// its run again are measured.
int MemoryChild(Store& s, const std::wstring& dsn, bool load, bool system, int n) {
    Plain db;
    if (!db.Connect(Narrow(dsn))) return 1;
    Side warm;
    PrepareLoad(s, db, warm, dsn, 10);
    RunObject(warm.loadFolder, warm.loadId, dsn, warm.loadTable, true);
    std::unique_ptr<ContactShape> shape = LearnFrom(s, warm.loadMapi);
    DropSide(s, db, warm);
    Side side;
    PrepareLoad(s, db, side, dsn, load ? n : 0);
    if (!load) PrepareStore(s, side, *shape, dsn, n);
    Baseline b{s, shape.get(), dsn};
    std::function<void()> first, again;
    if (load && system) first = again = [&] { RunObject(side.loadFolder, side.loadId, dsn, side.loadTable, true); };
    if (!load && system) first = again = [&] { RunObject(side.storeFolder, side.storeId, dsn, side.storeTable, false); };
    if (load && !system) {
        first = [&] { b.LoadAll(side.loadTable, side.loadMapi); };
        again = [&] { b.LoadAllAgain(side.loadTable, side.loadMapi); };
    }
    if (!load && !system) {
        first = [&] { b.StoreAll(side.storeTable, side.storeMapi); };
        again = [&] { b.StoreAllAgain(side.storeTable, side.storeMapi); };
    }
    const PassMemory a = MeasureMemory(first), c = MeasureMemory(again);
    std::printf("child-memory: %.3f %.3f %.3f %.3f\n", a.peak, a.held, c.peak, c.held);
    DropSide(s, db, side);
    return g_checks.Failures() ? 1 : 0;
}

// Runs this program again for one side's runs of one kind at `n` and keeps their memory.
void MeasureInChild(bool load, bool system, int n, SizeResult& r) {
    std::error_code ec;
    const std::string self = fs::read_symlink("/proc/self/exe", ec).string();
    const std::string what = std::string(load ? "load" : "store") + ":" + (system ? "system" : "baseline") + ":" +
                             std::to_string(n);
    // (the child makes its directory below this run's, which TMPDIR names: on the same file system)
    std::string command = "'" + self + "' --child=" + what + (g_pg ? " --db=pg" : "");
    FILE* out = ::popen(command.c_str(), "r");
    if (!out) {
        Fail("starting the memory measure " + what);
        return;
    }
    double v[4] = {};
    bool read = false;
    char line[1024];
    while (std::fgets(line, sizeof(line), out)) {
        if (std::sscanf(line, "child-memory: %lf %lf %lf %lf", &v[0], &v[1], &v[2], &v[3]) == 4)
            read = true;
        else
            std::printf("    (%s) %s", what.c_str(), line);
    }
    const int status = ::pclose(out);
    if (status != 0 || !read) {
        Fail("the memory measure " + what + " (exit status " + std::to_string(status) + ")");
        return;
    }
    const int side = system ? 0 : 1;
    r.memory[side][load ? kLoad : kStore] = PassMemory{v[0], v[1], true};
    r.memory[side][load ? kLoadAgain : kStoreAgain] = PassMemory{v[2], v[3], true};
}

// A baseline whose memory grows less than this (MiB) counts as growing this much: the
// allocator's own noise, so that a flat baseline does not ask the run for less than nothing.
constexpr double kMemoryFloor = 2.0;

bool OnMemoryFileSystem(const fs::path& dir) {
    struct statfs info {};
    return ::statfs(dir.c_str(), &info) == 0 && (info.f_type == TMPFS_MAGIC || info.f_type == RAMFS_MAGIC);
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::string child;  // --child=load|store:system|baseline:N
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--n=", 4) == 0) {
            g_sizes.clear();
            for (const char* p = argv[i] + 4; *p;) {
                g_sizes.push_back(std::max(10, std::atoi(p)));
                const char* comma = std::strchr(p, ',');
                p = comma ? comma + 1 : p + std::strlen(p);
            }
        }
        if (std::strncmp(argv[i], "--rounds=", 9) == 0) g_rounds = std::max(1, std::atoi(argv[i] + 9));
        if (std::strcmp(argv[i], "--only=load") == 0) g_only = kOnlyLoad;
        if (std::strcmp(argv[i], "--quick") == 0) {
            g_sizes = {200, 2000};
            g_rounds = 3;
        }
        if (std::strcmp(argv[i], "--memory-fs") == 0) g_memoryFs = true;
        if (std::strcmp(argv[i], "--memory=off") == 0) g_memory = false;
        if (std::strcmp(argv[i], "--db=pg") == 0) g_pg = true;
        if (std::strncmp(argv[i], "--child=", 8) == 0) child = argv[i] + 8;
    }
    std::sort(g_sizes.begin(), g_sizes.end());
    if (g_memoryFs && child.empty()) ::setenv("TMPDIR", "/dev/shm", 1);
    g_dir = UsePrivateOdbcIni();
    ::setenv("ORVANTIS_HOME", (g_dir / "home").c_str(), 1);
    ::setenv("TMPDIR", g_dir.c_str(), 1);
    const fs::path database = g_dir / "sync.db", trace = g_dir / "sql.trace";
    std::string databaseName = "SQLite3 file database";
    if (g_pg) {
        const std::optional<PgServer> pg = FindPgServer();
        if (!pg) {
            std::fprintf(stderr, "sync_bench: no PostgreSQL test server (scripts/pg-test-server.sh start)\n");
            return 2;
        }
        g_login = pg->user;
        g_password = pg->password;
        std::ofstream(g_dir / "odbc.ini") << "[SyncBench]\nDriver=PostgreSQL Unicode\nServername=" << pg->host
                                          << "\nPort=" << pg->port << "\nDatabase=" << pg->db << "\n";
        databaseName = "PostgreSQL (" + pg->host + ":" + pg->port + ")";
    } else {
        std::ofstream(g_dir / "odbc.ini") << "[SyncBench]\nDriver=SQLite3\nDatabase=" << database.string()
                                          << "\nStepAPI=1\n\n[SyncBenchCounted]\nDriver=SQLite3\nDatabase="
                                          << database.string() << "\nStepAPI=1\nTracefile=" << trace.string() << "\n";
    }
    if (g_memoryFs && !OnMemoryFileSystem(g_dir)) {
        std::fprintf(stderr, "sync_bench: %s is not on a memory file system\n", g_dir.c_str());
        return 2;
    }

    orv::MessageBoxSink::Reset();
    orv::MessageBoxSink::SetEcho(false);
    CoInitialize(nullptr);
    auto app = std::make_unique<itemhold::CItemholdApp>();
    if (!app->InitInstance()) {
        std::fprintf(stderr, "sync_bench: the application did not start\n");
        return 2;
    }
    // The administrator options of the runs as a fresh profile has them.
    for (const wchar_t* option : {L"BlockCountSQLStmt", L"ForceDBCursor", L"RowsetSize", L"DEBUG"})
        AfxGetApp()->WriteProfileInt(GetAdminOptionsSection(), option, option[0] == L'F' ? -1 : 0);
    MAPIINIT_0 init{MAPI_INIT_VERSION, MAPI_MULTITHREAD_NOTIFICATIONS | MAPI_NO_COINIT};
    MAPIInitialize(&init);
    orv::outlook::detail::ResetOutlookVersion();
    SetOutlookVersion(L"16.0.0.0");
    Store s;
    if (!s.Open()) {
        std::fprintf(stderr, "sync_bench: the store did not open\n");
        return 2;
    }

    int exitCode = 0;
    if (!child.empty()) {
        char kind[16] = {}, side[16] = {};
        int n = 0;
        if (std::sscanf(child.c_str(), "%15[a-z]:%15[a-z]:%d", kind, side, &n) != 3) return 2;
        exitCode = MemoryChild(s, L"SyncBench", std::strcmp(kind, "load") == 0, std::strcmp(side, "system") == 0, n);
    } else {
        std::printf("Synchronisation runs against the same statements and store writes by hand: contacts of %d "
                    "linked fields, %s, %d timed round(s) per size\n",
                    kFieldCount, databaseName.c_str(), g_rounds);
        std::printf("files (database, message store, registry, key files): %s, %s\n", g_dir.c_str(),
                    OnMemoryFileSystem(g_dir) ? "on a memory file system" : "on disk");
        if (g_pg) std::printf("(statements are counted on SQLite3 only, from its driver's trace file)\n");
        const int passes = g_only == kOnlyLoad ? kStore : kPasses;
        std::unique_ptr<ContactShape> shape;
        std::vector<SizeResult> results;
        for (int n : g_sizes) {
            SizeResult r;
            r.n = n;
            // An untimed round first: it counts the statements (SQLite3) and learns what a load writes.
            if (g_pg)
                Round(s, shape, L"SyncBench", n, 0, r, nullptr, false);
            else
                Round(s, shape, L"SyncBenchCounted", n, 0, r, &trace, false);
            for (int round = 0; round < g_rounds; ++round) Round(s, shape, L"SyncBench", n, round, r, nullptr, true);
            std::printf("\nN = %d (%d rounds; time per item of the run and of its baseline, medians of the rounds):\n",
                        n, g_rounds);
            for (int p = 0; p < passes; ++p) {
                g_checks.Pair(kPassNames[p], r.time[p], n, 1.5);
                const PassCounts& sc = r.system[p];
                const PassCounts& bc = r.baseline[p];
                if (!r.counted) continue;
                std::printf("    statements per item %ld (+%ld per run: %ld select, %ld insert, %ld update, %ld delete, "
                            "%ld other); baseline %ld (+%ld)\n",
                            sc.perItem, sc.perRun, sc.counts.select, sc.counts.insert, sc.counts.update,
                            sc.counts.remove, sc.counts.other, bc.perItem, bc.perRun);
                if (sc.perItem != bc.perItem) std::printf("    (the baseline's statements per item differ)\n");
            }
            for (int p : {kLoadAgain, kStoreAgain}) {
                if (p >= passes) continue;
                const int which = p == kLoadAgain ? 0 : 1;
                const long writes = r.system[p].counts.Writes();
                const long saved = r.savedAgain[0][which];
                const std::string detail = (r.counted ? std::to_string(writes) + " row writes, " : std::string()) +
                                           std::to_string(saved) + " items saved";
                g_checks.Require(kPassNames[p], writes == 0 && saved == 0, detail);
            }
            if (g_memory) {
                for (bool load : {true, false})
                    for (bool system : {true, false})
                        if (load || g_only != kOnlyLoad) MeasureInChild(load, system, n, r);
                std::printf("  memory, each side in a process of its own: the most held above the run's start "
                            "(still held after the run), MiB:\n");
                for (int p = 0; p < passes; ++p) {
                    const PassMemory& sm = r.memory[0][p];
                    const PassMemory& bm = r.memory[1][p];
                    if (sm.Measured() && bm.Measured())
                        std::printf("    %-40s system %8.1f (%8.1f)   baseline %8.1f (%8.1f)\n", kPassNames[p], sm.peak,
                                    sm.held, bm.peak, bm.held);
                }
            }
            results.push_back(r);
        }
        // Growth from each size to the next: time per item, statements per item, memory.
        for (std::size_t i = 1; i < results.size(); ++i) {
            const SizeResult& small = results[i - 1];
            const SizeResult& large = results[i];
            std::printf("\nN = %d against N = %d (time per item of the run, its rounds over the smaller size's median; "
                        "statements per item; growth of memory against the baseline's):\n",
                        large.n, small.n);
            for (int p = 0; p < passes; ++p) {
                const std::string name = kPassNames[p];
                const double before = small.time[p].first.Median() / small.n;
                g_checks.Limit(name + ": time per item", large.time[p].first.Scaled(1.0 / large.n).Over(before), 1.5);
                // (the baseline's growth beside it: where it grows as much, the store or the machine grew)
                const double baselineBefore = small.time[p].second.Median() / small.n;
                g_checks.Limit(name + ": the baseline's", large.time[p].second.Scaled(1.0 / large.n).Over(baselineBefore),
                               0);
                if (large.counted && small.counted) {
                    const PassCounts& a = large.system[p];
                    const PassCounts& b = small.system[p];
                    g_checks.Require(name + ": statements", a.perItem == b.perItem && a.perRun == b.perRun,
                                     std::to_string(a.perItem) + " vs " + std::to_string(b.perItem) + " per item (+" +
                                         std::to_string(a.perRun) + " vs +" + std::to_string(b.perRun) + " per run)");
                }
                const PassMemory *sa = &small.memory[0][p], *sb = &large.memory[0][p];
                const PassMemory *ba = &small.memory[1][p], *bb = &large.memory[1][p];
                if (!sa->Measured() || !sb->Measured() || !ba->Measured() || !bb->Measured()) continue;
                const double systemGrowth = sb->peak - sa->peak, baselineGrowth = bb->peak - ba->peak;
                char detail[96];
                std::snprintf(detail, sizeof(detail), "system %+.1f MiB, baseline %+.1f MiB", systemGrowth,
                              baselineGrowth);
                g_checks.Value(name + ": memory growth", systemGrowth / std::max(baselineGrowth, kMemoryFloor), 1.5,
                               detail);
            }
        }
        shape.reset();
    }

    s.Close();
    MAPIUninitialize();
    app->ExitInstance();
    app.reset();
    std::error_code ec;
    fs::remove_all(g_dir, ec);
    return child.empty() ? g_checks.Finish() : exitCode;
}
