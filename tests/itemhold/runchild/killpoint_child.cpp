// A child process of the kill-point tests: one synchronisation run of a folder link, as the
// database interface drives it, that can stop itself dead at a named run point.
//
//   orv_killpoint_child <home> <profile> <folder entry id> <dsn> <user> <password> <table>
//                       <load|load-deleting|save|saveperitem|dbchanges:<key>,<key>...>
//                       [<run point> <pass>|pause<ms>]
//
// <home> is the test's home (registry hives and the file profile <profile>, whose folder
// <folder entry id> carries the folder link the test wrote). The child creates the Itemhold
// object, connects it to the link, runs Load or Save over all items and disconnects
// ("load-deleting": Load with the options that delete, unasked, the items whose row is gone;
// "saveperitem": SavePerItem of every item of the folder; "dbchanges:1,2": LoadDBChanges of the
// rows of those keys of the link's one key column).
// With a run point it sends itself SIGKILL on the <pass>-th pass of that point (1 = the first),
// leaving whatever the run had written so far, as a crash or a kill would; with "pause<ms>" it
// waits that long at the first pass instead and goes on.
//
// Exit codes: 0 the run ended and reported no error; 1 it reported an error or failed (the
// messages go to stderr); 2 bad arguments or set-up; 3 the run ended without reaching the
// point's pass (nothing was killed); 4 the run answered E_NOTIMPL (not built).
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>

#include "base/textconv.h"
#include "framework/core/utilities.h"
#include "framework/data/dbconnection.h"
#include "framework/outlook/olversion.h"
#include "itemhold/itemholdapp.h"
#include "itemhold/itemholdobj.h"
#include "itemhold/runpoints.h"
#include "support/itemhold_sink.h"
#include "mapi/mapitest.h"
#include "mapi/mapix.h"
#include "outlook/outlook.h"

namespace {

const char* g_point = nullptr;
int g_pass = 0;
int g_pauseMs = 0;
int g_seen = 0;

void StopAtPoint(const char* point) {
    if (!g_point || std::strcmp(point, g_point) != 0) return;
    ++g_seen;
    if (g_pauseMs > 0) {
        if (g_seen == 1) ::usleep(static_cast<useconds_t>(g_pauseMs) * 1000);
        return;
    }
    if (g_seen == g_pass) ::kill(::getpid(), SIGKILL);
}

// The option positions of the Itemhold settings array the child sets (itemholdobj.h).
void ApplyDeletingOptions(itemhold::CItemhold& object) {
    CStringArray settings;
    for (int i = 0; i < itemhold::kSettingsCount; ++i)
        settings.Add(i == itemhold::kSettingsTimeoutPosition ? L"30" : L"0");
    settings[itemhold::kOptDelOutlookItem] = L"1";
    settings[itemhold::kOptBlockDeleteConfirm] = L"1";
    VARIANT v;
    VariantInit(&v);
    StringArrayToVariant(settings, &v);
    object.SetSettings(&v);
    VariantClear(&v);
}

std::wstring Wide(const char* text) { return orv::Utf8ToWide(text); }

HRESULT Invoke(IDispatch* object, const wchar_t* name, VARIANT* args, UINT count, VARIANT* result) {
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR member = const_cast<LPOLESTR>(name);
    if (FAILED(object->GetIDsOfNames(IID_NULL, &member, 1, 0, &id))) return DISP_E_UNKNOWNNAME;
    DISPPARAMS params{args, nullptr, count, 0};
    VariantInit(result);
    return object->Invoke(id, IID_NULL, 0, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &params, result, nullptr, nullptr);
}

// The folder of the entry id through the profile's object model (a reference the caller owns).
IDispatch* OpenFolder(const std::string& profile, const std::wstring& entryId, IDispatch** application) {
    if (FAILED(orv::outlook::CreateApplication(profile, application))) return nullptr;
    VARIANT arg, ns, folder;
    arg.vt = VT_BSTR;
    arg.bstrVal = SysAllocString(L"MAPI");
    HRESULT hr = Invoke(*application, L"GetNamespace", &arg, 1, &ns);
    SysFreeString(arg.bstrVal);
    if (FAILED(hr) || ns.vt != VT_DISPATCH) return nullptr;
    arg.bstrVal = SysAllocString(entryId.c_str());
    hr = Invoke(ns.pdispVal, L"GetFolderFromID", &arg, 1, &folder);
    SysFreeString(arg.bstrVal);
    VariantClear(&ns);
    return SUCCEEDED(hr) && folder.vt == VT_DISPATCH ? folder.pdispVal : nullptr;
}

// The entry ids of the folder's items.
CStringArray FolderEntryIds(IDispatch* folder) {
    CStringArray ids;
    VARIANT none, items, count, position, item, id;
    if (FAILED(Invoke(folder, L"Items", &none, 0, &items)) || items.vt != VT_DISPATCH) return ids;
    if (SUCCEEDED(Invoke(items.pdispVal, L"Count", &none, 0, &count)) && count.vt == VT_I4) {
        for (LONG i = 1; i <= count.lVal; ++i) {
            position.vt = VT_I4;
            position.lVal = i;
            if (FAILED(Invoke(items.pdispVal, L"Item", &position, 1, &item)) || item.vt != VT_DISPATCH) continue;
            if (SUCCEEDED(Invoke(item.pdispVal, L"EntryID", &none, 0, &id)) && id.vt == VT_BSTR) ids.Add(id.bstrVal);
            VariantClear(&id);
            VariantClear(&item);
        }
    }
    VariantClear(&items);
    return ids;
}

HRESULT RunMode(itemhold::CItemhold& object, IDispatch* folder, const std::string& mode) {
    if (mode == "load" || mode == "load-deleting") return object.Load(folder, VARIANT_FALSE, VARIANT_FALSE);
    if (mode == "save") return object.Save(folder, VARIANT_FALSE);
    VARIANT list, none;
    VariantInit(&list);
    VariantInit(&none);
    HRESULT hr = E_INVALIDARG;
    if (mode == "saveperitem") {
        StringArrayToVariant(FolderEntryIds(folder), &list);
        hr = object.SavePerItem(folder, &list, &none);
    } else if (mode.rfind("dbchanges:", 0) == 0) {
        CStringArray keys;
        std::string rest = mode.substr(10);
        for (size_t at = 0; at <= rest.size();) {
            const size_t comma = std::min(rest.find(',', at), rest.size());
            keys.Add(CString(Wide(rest.substr(at, comma - at).c_str()).c_str()));
            at = comma + 1;
        }
        StringArrayToVariant(keys, &list);
        BSTR format = SysAllocString(L"id");
        hr = object.LoadDBChanges(folder, &format, &list, &none);
        SysFreeString(format);
    }
    VariantClear(&list);
    return hr;
}

int Run(char** argv, const std::string& mode) {
    const bool deleting = mode == "load-deleting";
    const std::string profile = argv[2];
    const std::wstring entryId = Wide(argv[3]);
    itemhold::CItemholdApp app;
    if (!app.InitInstance()) return 2;
    MAPIINIT_0 init{MAPI_INIT_VERSION, MAPI_MULTITHREAD_NOTIFICATIONS | MAPI_NO_COINIT};
    if (MAPIInitialize(&init) != S_OK) return 2;
    orv::mapi::test::SetDefaultProfileName(profile);
    IMAPISession* session = nullptr;
    IMsgStore* store = nullptr;
    if (orv::mapi::test::Logon(profile, &session) != S_OK || orv::mapi::test::OpenDefaultStore(session, &store) != S_OK)
        return 2;
    SetFolderStoreOpener([store](const CString&) -> IMsgStore* {
        store->AddRef();
        return store;
    });
    SetOutlookVersion(L"16.0.0.0");
    IDispatch* application = nullptr;
    IDispatch* folder = OpenFolder(profile, entryId, &application);
    if (!folder) return 2;

    CComObject<itemhold::CItemhold>* object = nullptr;
    if (CComObject<itemhold::CItemhold>::CreateInstance(&object) != S_OK) return 2;
    object->AddRef();
    orvtest::RecordingSink sink;
    const DWORD cookie = orvtest::AdviseSink(object->GetUnknown(), sink);

    BSTR id = SysAllocString(entryId.c_str());
    BSTR source = SysAllocString(Wide(argv[4]).c_str());
    BSTR table = SysAllocString(Wide(argv[7]).c_str());
    BSTR login = SysAllocString(Wide(argv[5]).c_str());
    BSTR password = SysAllocString(Wide(argv[6]).c_str());
    HRESULT hr = object->Connect(folder, &id, &source, &table, &login, &password, 0);
    for (BSTR b : {id, source, table, login, password}) SysFreeString(b);
    if (hr == S_OK) {
        if (deleting) ApplyDeletingOptions(*object);
        hr = RunMode(*object, folder, mode);
        const HRESULT closed = object->Disconnect();
        if (hr == S_OK) hr = closed;
    }
    int errors = 0;
    for (const auto& call : sink.calls) {
        if (call.id != DISPID_EVENT_SETMESSAGE || call.args.size() != 2) continue;
        const LONG status = call.args[0].number;
        if (status == 2) ++errors;
        if (status == 1 || status == 2)
            std::fprintf(stderr, "%s: %s\n", status == 2 ? "error" : "warning",
                         orv::WideToUtf8(call.args[1].text).c_str());
    }
    if (hr != S_OK) std::fprintf(stderr, "run result 0x%08X\n", static_cast<unsigned>(hr));

    if (cookie) AtlUnadvise(object->GetUnknown(), DIID__IItemholdEvents, cookie);
    object->Release();
    folder->Release();
    application->Release();
    SetFolderStoreOpener(nullptr);
    store->Release();
    session->Logoff(0, 0, 0);
    session->Release();
    MAPIUninitialize();
    app.ExitInstance();
    if (hr == E_NOTIMPL) return 4;
    if (hr != S_OK || errors) return 1;
    return g_point && !g_pauseMs ? 3 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 9 && argc != 11) {
        std::fprintf(stderr, "usage: orv_killpoint_child <home> <profile> <folder entry id> <dsn> <user> <password> "
                             "<table> <load|load-deleting|save|saveperitem|dbchanges:<keys>> "
                             "[<run point> <pass>|pause<ms>]\n");
        return 2;
    }
    const std::string mode = argv[8];
    if (mode != "load" && mode != "load-deleting" && mode != "save" && mode != "saveperitem" &&
        mode.rfind("dbchanges:", 0) != 0)
        return 2;
    ::setenv("ORVANTIS_HOME", argv[1], 1);
    if (argc == 11) {
        g_point = argv[9];
        if (std::strncmp(argv[10], "pause", 5) == 0) {
            g_pauseMs = std::atoi(argv[10] + 5);
            if (g_pauseMs < 1) return 2;
        } else {
            g_pass = std::atoi(argv[10]);
            if (g_pass < 1) return 2;
        }
        itemhold::SetRunPointHook(StopAtPoint);
    }
    return Run(argv, mode);
}
