// What the connection module asks the DBInterface object about folder links, by vtable and by
// IDispatch: whether a folder is linked, the schedule and the linked folders in the order
// scheduled runs take them, a link's stored path, run options and detection statements, the
// end of the process, and the lookup of a folder in a profile with several stores. Wrong
// arguments are answered with text 2030 and write nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "dbi_helpers.h"
#include "com/comruntime.h"
#include "framework/core/adminoptions.h"
#include "framework/core/foldersection.h"
#include "framework/core/utilities.h"
#include "ledgerlane/dbinterface.h"
#include "ledgerlane/itemsink.h"
#include "ledgerlane/runwindows.h"
#include "mapi/mapitest.h"
#include "support/scoped_home.h"
#include "ui/msgbox.h"

namespace dbiquerytest {

using oltest::Obj;

const wchar_t kInvalidArguments[] = L"Invalid argument(s) used to Interface call.";

// The description of the thread's error information (empty without).
std::wstring LastErrorDescription() {
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) != S_OK || !info) return std::wstring();
    BSTR text = nullptr;
    info->GetDescription(&text);
    info->Release();
    std::wstring description(text ? text : L"");
    SysFreeString(text);
    return description;
}

// The texts of a VARIANT holding a BSTR array; {"<empty>"} for VT_EMPTY.
std::vector<std::wstring> TextsOf(const VARIANT& value) {
    if (value.vt == VT_EMPTY) return {L"<empty>"};
    CStringArray items;
    if (!VariantToStringArray(&value, items)) return {L"<not an array>"};
    std::vector<std::wstring> texts;
    for (INT_PTR i = 0; i < items.GetSize(); ++i) texts.emplace_back(items[i].GetString());
    return texts;
}

VARIANT ByRef(VARIANT* target) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BYREF | VT_VARIANT;
    v.pvarVal = target;
    return v;
}

// One value of a link section.
struct LinkValue {
    const wchar_t* name;
    const wchar_t* value;
};

class DBInterfaceQueries : public orvtest::LedgerlaneAppTest {
protected:
    void SetUp() override {
        LedgerlaneAppTest::SetUp();
        if (HasFatalFailure()) return;
        m_home = std::make_unique<orvtest::ScopedHome>("dbiquery");
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        ASSERT_NO_FATAL_FAILURE(m_outlookFolder.Open("dbiquery"));
        m_object = dbitest::NewDBInterface();
        ASSERT_NE(m_object, nullptr);
        m_db = m_object;
    }
    void TearDown() override {
        if (m_object) m_object->Release();
        m_outlookFolder.Close();
        CoUninitialize();
        m_home.reset();
        LedgerlaneAppTest::TearDown();
    }
    // A link section with DataSource and Table (unless withSource is false) and the given values.
    void WriteLink(const std::wstring& entryId, std::vector<LinkValue> values, bool withSource = true) {
        const CString section = GetFolderSection(entryId.c_str());
        if (withSource) {
            m_app->WriteProfileString(section, L"DataSource", L"Orders");
            m_app->WriteProfileString(section, L"Table", L"tasks");
        }
        for (const auto& value : values) {
            // The numbers of a link are DWORD values.
            const std::wstring name = value.name;
            if (name == L"Disabled" || name == L"SyncOrder" || name == L"FolderType")
                m_app->WriteProfileInt(section, value.name, std::stoi(value.value));
            else
                m_app->WriteProfileString(section, value.name, value.value);
        }
    }
    // Invokes a member by name with the arguments last first; EXCEPINFO's description and code.
    HRESULT InvokeQuery(const wchar_t* name, std::vector<VARIANT> argsLastFirst, std::wstring* description = nullptr,
                        SCODE* scode = nullptr) {
        DISPID dispid = DISPID_UNKNOWN;
        LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
        HRESULT hr = m_db->GetIDsOfNames(IID_NULL, names, 1, 0, &dispid);
        if (FAILED(hr)) return hr;
        DISPPARAMS params{argsLastFirst.data(), nullptr, UINT(argsLastFirst.size()), 0};
        EXCEPINFO info{};
        VARIANT result;
        VariantInit(&result);
        hr = m_db->Invoke(dispid, IID_NULL, 0, DISPATCH_METHOD, &params, &result, &info, nullptr);
        VariantClear(&result);
        if (description) *description = info.bstrDescription ? info.bstrDescription : L"";
        if (scode) *scode = info.scode;
        SysFreeString(info.bstrDescription);
        SysFreeString(info.bstrSource);
        SysFreeString(info.bstrHelpFile);
        return hr;
    }

    std::unique_ptr<orvtest::ScopedHome> m_home;
    dbitest::TaskFolder m_outlookFolder;
    CComObject<CDBInterface>* m_object = nullptr;
    IDBInterface* m_db = nullptr;
};

// A folder is linked exactly when its link is complete and not switched off.
TEST_F(DBInterfaceQueries, IsLinkedOnlyForACompleteEnabledLink) {
    struct Case {
        const char* name;
        std::vector<LinkValue> values;
        bool withSource;
        VARIANT_BOOL expected;
    };
    const Case cases[] = {
        {"complete", {{L"MandatoryKey", L"id"}}, true, VARIANT_TRUE},
        {"no section", {}, false, VARIANT_FALSE},
        {"without a mandatory key", {}, true, VARIANT_FALSE},
        {"without a table", {{L"DataSource", L"Orders"}, {L"MandatoryKey", L"id"}}, false, VARIANT_FALSE},
        {"switched off", {{L"MandatoryKey", L"id"}, {L"Disabled", L"1"}}, true, VARIANT_FALSE},
        {"Disabled 0", {{L"MandatoryKey", L"id"}, {L"Disabled", L"0"}}, true, VARIANT_TRUE},
    };
    const std::wstring& id = m_outlookFolder.entryId;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_app->WriteProfileString(L"Folders", nullptr, nullptr);
        WriteLink(id, c.values, c.withSource);
        VARIANT linked;
        VariantInit(&linked);
        ASSERT_EQ(m_db->IsLinked(m_outlookFolder.folder.get(), &linked), S_OK);
        EXPECT_EQ(linked.vt, VT_BOOL);
        EXPECT_EQ(linked.boolVal, c.expected);
        EXPECT_EQ(HasCompleteFolderLink(id.c_str()), c.expected == VARIANT_TRUE);
        // The same through IDispatch.
        VARIANT byDispatch;
        VariantInit(&byDispatch);
        VARIANT folderArg;
        VariantInit(&folderArg);
        folderArg.vt = VT_DISPATCH;
        folderArg.pdispVal = m_outlookFolder.folder.get();
        ASSERT_EQ(InvokeQuery(L"IsLinked", {ByRef(&byDispatch), folderArg}), S_OK);
        EXPECT_EQ(byDispatch.vt, VT_BOOL);
        EXPECT_EQ(byDispatch.boolVal, c.expected);
    }
    EXPECT_FALSE(HasCompleteFolderLink(L""));
    EXPECT_FALSE(HasCompleteFolderLink(nullptr));
}

// Wrong arguments of the folder queries: text 2030 and nothing written.
TEST_F(DBInterfaceQueries, FolderQueriesRefuseMissingOrWrongArguments) {
    VARIANT linked;
    VariantInit(&linked);
    linked.vt = VT_I4;
    linked.lVal = 7;
    EXPECT_EQ(m_db->IsLinked(nullptr, &linked), E_INVALIDARG);
    EXPECT_EQ(LastErrorDescription(), kInvalidArguments);
    EXPECT_EQ(m_db->IsLinked(m_outlookFolder.folder.get(), nullptr), E_INVALIDARG);
    // The application is no folder.
    EXPECT_EQ(m_db->IsLinked(m_outlookFolder.outlook.get(), &linked), E_POINTER);
    EXPECT_EQ(LastErrorDescription(), kInvalidArguments);
    EXPECT_EQ(linked.vt, VT_I4);
    EXPECT_EQ(linked.lVal, 7);

    BSTR detect = SysAllocString(L"keep"), update = SysAllocString(L"keep");
    EXPECT_EQ(m_db->GetAutoDetectSQL(m_outlookFolder.folder.get(), nullptr, &update), E_INVALIDARG);
    EXPECT_EQ(m_db->GetAutoDetectSQL(nullptr, &detect, &update), E_INVALIDARG);
    EXPECT_EQ(m_db->GetAutoDetectSQL(m_outlookFolder.outlook.get(), &detect, &update), E_POINTER);
    EXPECT_STREQ(detect, L"keep");
    EXPECT_STREQ(update, L"keep");
    SysFreeString(detect);
    SysFreeString(update);
}

// The detection statements of the folder's link, by vtable and by IDispatch.
TEST_F(DBInterfaceQueries, GetAutoDetectSQLGivesTheLinksStatements) {
    WriteLink(m_outlookFolder.entryId,
              {{L"DBDetectionSQL", L"SELECT id FROM changes"}, {L"DBDetectionUpdateSQL", L"DELETE FROM changes"}});
    BSTR detect = nullptr, update = nullptr;
    ASSERT_EQ(m_db->GetAutoDetectSQL(m_outlookFolder.folder.get(), &detect, &update), S_OK);
    EXPECT_STREQ(detect, L"SELECT id FROM changes");
    EXPECT_STREQ(update, L"DELETE FROM changes");
    SysFreeString(detect);
    SysFreeString(update);
    detect = update = nullptr;
    VARIANT args[3];
    for (auto& a : args) VariantInit(&a);
    args[0].vt = args[1].vt = VT_BYREF | VT_BSTR;
    args[0].pbstrVal = &update;
    args[1].pbstrVal = &detect;
    args[2].vt = VT_DISPATCH;
    args[2].pdispVal = m_outlookFolder.folder.get();
    ASSERT_EQ(InvokeQuery(L"GetAutoDetectSQL", {args[0], args[1], args[2]}), S_OK);
    EXPECT_STREQ(detect, L"SELECT id FROM changes");
    EXPECT_STREQ(update, L"DELETE FROM changes");
    SysFreeString(detect);
    SysFreeString(update);
}

// The schedule: which links scheduled runs take and in which order.
TEST_F(DBInterfaceQueries, GetSyncSettingsListsScheduledLinksByOrder) {
    struct Link {
        const wchar_t* id;
        std::vector<LinkValue> values;
    };
    struct Case {
        const char* name;
        std::vector<Link> links;
        // ids and directions expected, by the listing order where orders are equal (see below)
        std::vector<std::wstring> ids;
        std::vector<std::wstring> directions;
    };
    const Case cases[] = {
        {"no links", {}, {L"<empty>"}, {L"<empty>"}},
        {"disabled, direction 4 and no direction left out",
         {{L"AA01", {{L"SyncDirection", L"1"}, {L"Disabled", L"1"}}},
          {L"AA02", {{L"SyncDirection", L"4"}}},
          {L"AA03", {{L"SyncDirection", L"7"}}},
          {L"AA04", {}},
          {L"AA05", {{L"SyncDirection", L"2"}, {L"Disabled", L"0"}}}},
         {L"AA05"},
         {L"2"}},
        {"only left-out links", {{L"AA01", {{L"SyncDirection", L""}}}}, {L"<empty>"}, {L"<empty>"}},
        {"by order, a missing order last",
         {{L"AA01", {{L"SyncDirection", L"0"}}},
          {L"AA02", {{L"SyncDirection", L"3"}, {L"SyncOrder", L"1"}}},
          {L"AA03", {{L"SyncDirection", L"1"}, {L"SyncOrder", L"0"}}}},
         {L"AA03", L"AA02", L"AA01"},
         {L"1", L"3", L"0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_app->WriteProfileString(L"Folders", nullptr, nullptr);
        for (const Link& link : c.links) WriteLink(link.id, link.values);
        VARIANT synchronize, mode, types, minutes, ids;
        for (VARIANT* v : {&synchronize, &mode, &types, &minutes, &ids}) VariantInit(v);
        synchronize.vt = VT_BOOL;
        mode.vt = minutes.vt = VT_I4;
        ASSERT_EQ(m_db->GetSyncSettings(&synchronize, &mode, &types, &minutes, &ids), S_OK);
        EXPECT_EQ(TextsOf(ids), c.ids);
        EXPECT_EQ(TextsOf(types), c.directions);
        VariantClear(&types);
        VariantClear(&ids);
    }
}

// Equal orders keep the listing order; a missing order counts as the number of links minus 1;
// the scalars come from "Synchronize"; the same by IDispatch.
TEST_F(DBInterfaceQueries, GetSyncSettingsKeepsListingOrderForEqualOrders) {
    m_app->WriteProfileString(L"Settings", L"Synchronize", L"1,2,0,15");
    WriteLink(L"BB01", {{L"SyncDirection", L"1"}, {L"SyncOrder", L"2"}});
    WriteLink(L"BB02", {{L"SyncDirection", L"0"}, {L"SyncOrder", L"1"}});
    WriteLink(L"BB03", {{L"SyncDirection", L"3"}, {L"SyncOrder", L"2"}});
    WriteLink(L"BB04", {{L"SyncDirection", L"2"}});  // order 3 (four links)
    WriteLink(L"BB05", {{L"SyncDirection", L"2"}, {L"SyncOrder", L"4"}});
    // BB05 makes five links, so BB04's order is 4, equal to BB05's.
    VARIANT listed;
    VariantInit(&listed);
    ASSERT_EQ(m_db->GetAllLinkedFolders(&listed), S_OK);
    std::vector<std::wstring> listing = TextsOf(listed);
    VariantClear(&listed);
    ASSERT_EQ(listing.size(), 5u);
    auto listedBefore = [&](const wchar_t* a, const wchar_t* b) {
        return std::find(listing.begin(), listing.end(), a) < std::find(listing.begin(), listing.end(), b);
    };
    std::vector<std::wstring> expected = {L"BB02"};
    for (const wchar_t* id : listedBefore(L"BB01", L"BB03") ? std::vector<const wchar_t*>{L"BB01", L"BB03"}
                                                            : std::vector<const wchar_t*>{L"BB03", L"BB01"})
        expected.emplace_back(id);
    for (const wchar_t* id : listedBefore(L"BB04", L"BB05") ? std::vector<const wchar_t*>{L"BB04", L"BB05"}
                                                            : std::vector<const wchar_t*>{L"BB05", L"BB04"})
        expected.emplace_back(id);

    VARIANT synchronize, mode, types, minutes, ids;
    for (VARIANT* v : {&synchronize, &mode, &types, &minutes, &ids}) VariantInit(v);
    synchronize.vt = VT_BOOL;
    mode.vt = minutes.vt = VT_I4;
    std::vector<VARIANT> args = {ByRef(&ids), ByRef(&minutes), ByRef(&types), ByRef(&mode), ByRef(&synchronize)};
    ASSERT_EQ(InvokeQuery(L"GetSyncSettings", args), S_OK);
    EXPECT_EQ(synchronize.boolVal, VARIANT_TRUE);
    EXPECT_EQ(mode.lVal, 2);
    EXPECT_EQ(minutes.lVal, 15);
    EXPECT_EQ(TextsOf(ids), expected);
    EXPECT_EQ(TextsOf(types).size(), expected.size());
    VariantClear(&types);
    VariantClear(&ids);
}

// A missing pointer or a wrongly typed scalar: E_FAIL with text 2030, nothing written.
TEST_F(DBInterfaceQueries, GetSyncSettingsRefusesWrongVariantTypesWithoutWriting) {
    m_app->WriteProfileString(L"Settings", L"Synchronize", L"1,2,0,15");
    WriteLink(L"CC01", {{L"SyncDirection", L"1"}});
    struct Case {
        const char* name;
        VARTYPE synchronize, mode, minutes;
        int missing;  // index of a null pointer, -1 for none
    };
    const Case cases[] = {
        {"interval empty", VT_BOOL, VT_EMPTY, VT_I4, -1}, {"frequency as text", VT_BOOL, VT_I4, VT_BSTR, -1},
        {"flag as number", VT_I4, VT_I4, VT_I4, -1},      {"no flag", VT_BOOL, VT_I4, VT_I4, 0},
        {"no type array", VT_BOOL, VT_I4, VT_I4, 2},      {"no id array", VT_BOOL, VT_I4, VT_I4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VARIANT v[5];
        for (VARIANT& one : v) {
            VariantInit(&one);
            one.vt = VT_I4;
            one.lVal = 99;
        }
        v[0].vt = c.synchronize;
        v[1].vt = c.mode;
        v[3].vt = c.minutes;
        if (c.minutes == VT_BSTR) v[3].bstrVal = nullptr;
        VARIANT* p[5] = {&v[0], &v[1], &v[2], &v[3], &v[4]};
        if (c.missing >= 0) p[c.missing] = nullptr;
        EXPECT_EQ(m_db->GetSyncSettings(p[0], p[1], p[2], p[3], p[4]), E_FAIL);
        EXPECT_EQ(LastErrorDescription(), kInvalidArguments);
        for (int i : {1, 2, 4}) {
            if (v[i].vt == VT_I4) {
                EXPECT_EQ(v[i].lVal, 99) << i;
            }
        }
        EXPECT_EQ(v[2].vt, VT_I4);
        EXPECT_EQ(v[4].vt, VT_I4);
        if (c.minutes == VT_BSTR) v[3].vt = VT_EMPTY;
    }
    // Through IDispatch the error comes as an exception with text 2030 and E_FAIL.
    VARIANT flag, empty, arr1, minutes, arr2;
    for (VARIANT* one : {&flag, &empty, &arr1, &minutes, &arr2}) VariantInit(one);
    flag.vt = VT_BOOL;
    minutes.vt = VT_I4;
    std::wstring description;
    SCODE scode = S_OK;
    EXPECT_EQ(InvokeQuery(L"GetSyncSettings", {ByRef(&arr2), ByRef(&minutes), ByRef(&arr1), ByRef(&empty), ByRef(&flag)},
                          &description, &scode),
              DISP_E_EXCEPTION);
    EXPECT_EQ(description, kInvalidArguments);
    EXPECT_EQ(scode, E_FAIL);
    EXPECT_EQ(flag.boolVal, VARIANT_FALSE);
    EXPECT_EQ(arr2.vt, VT_EMPTY);
}

// Every link's entry id; VT_EMPTY without links; a missing pointer is refused.
TEST_F(DBInterfaceQueries, GetAllLinkedFoldersListsEveryLink) {
    VARIANT ids;
    VariantInit(&ids);
    ASSERT_EQ(m_db->GetAllLinkedFolders(&ids), S_OK);
    EXPECT_EQ(ids.vt, VT_EMPTY);
    WriteLink(L"DD01", {{L"Disabled", L"1"}});
    WriteLink(L"DD02", {});
    WriteLink(L"DD03", {{L"DataSource", L"Orders"}}, false);  // half a link: not listed
    ASSERT_EQ(m_db->GetAllLinkedFolders(&ids), S_OK);
    std::vector<std::wstring> listed = TextsOf(ids);
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::wstring>{L"DD01", L"DD02"}));
    VariantClear(&ids);
    EXPECT_EQ(m_db->GetAllLinkedFolders(nullptr), E_FAIL);
    EXPECT_EQ(LastErrorDescription(), kInvalidArguments);
}

// The stored path and type of a link's folder; an unknown entry id or a missing pointer is
// refused and writes nothing.
TEST_F(DBInterfaceQueries, GetOrgFolderPathGivesTheStoredPathOfALink) {
    WriteLink(L"EE01", {{L"FolderPath", L"\\\\Mailbox\\Tasks"}, {L"FolderType", L"3"}});
    WriteLink(L"EE02", {});
    BSTR id = SysAllocString(L"EE01");
    BSTR path = nullptr;
    int type = -1;
    ASSERT_EQ(m_db->GetOrgFolderPath(&id, &path, &type), S_OK);
    EXPECT_STREQ(path, L"\\\\Mailbox\\Tasks");
    EXPECT_EQ(type, 3);
    SysFreeString(path);
    path = nullptr;
    SysReAllocString(&id, L"EE02");
    VARIANT args[3];
    for (auto& a : args) VariantInit(&a);
    args[0].vt = VT_BYREF | VT_I4;
    args[0].plVal = reinterpret_cast<LONG*>(&type);
    args[1].vt = args[2].vt = VT_BYREF | VT_BSTR;
    args[1].pbstrVal = &path;
    args[2].pbstrVal = &id;
    ASSERT_EQ(InvokeQuery(L"GetOrgFolderPath", {args[0], args[1], args[2]}), S_OK);
    EXPECT_STREQ(path, L"");
    EXPECT_EQ(type, 2);  // the default
    SysFreeString(path);
    path = nullptr;
    type = -1;
    SysReAllocString(&id, L"FF99");
    EXPECT_EQ(m_db->GetOrgFolderPath(&id, &path, &type), E_INVALIDARG);
    EXPECT_EQ(LastErrorDescription(), kInvalidArguments);
    EXPECT_EQ(m_db->GetOrgFolderPath(nullptr, &path, &type), E_INVALIDARG);
    EXPECT_EQ(m_db->GetOrgFolderPath(&id, nullptr, &type), E_INVALIDARG);
    EXPECT_EQ(m_db->GetOrgFolderPath(&id, &path, nullptr), E_INVALIDARG);
    EXPECT_EQ(path, nullptr);
    EXPECT_EQ(type, -1);
    SysFreeString(id);
}

// Four run options of a folder, read again at every call; a null entry id takes the global
// options alone.
TEST_F(DBInterfaceQueries, GetDBFlagsReadsTheRunOptionsAgain) {
    m_app->WriteProfileString(L"Settings", L"Options", L"0,0,0,1,1,0,1,0,30,0,0,0,0,1,0,0");
    WriteLink(L"GG01", {{L"Options", L",,,,,,0,,,,,,1,,1"}});
    VARIANT_BOOL del = 2, save = 2, load = 2, offline = 2;
    EXPECT_EQ(m_db->GetDBFlags(&del, &save, &load, &offline, nullptr), S_OK);
    EXPECT_EQ(std::vector<int>({del, save, load, offline}),
              std::vector<int>({VARIANT_TRUE, VARIANT_FALSE, VARIANT_TRUE, VARIANT_FALSE}));
    BSTR id = SysAllocString(L"GG01");
    EXPECT_EQ(m_db->GetDBFlags(&del, &save, &load, &offline, &id), S_OK);
    EXPECT_EQ(std::vector<int>({del, save, load, offline}),
              std::vector<int>({VARIANT_FALSE, VARIANT_TRUE, VARIANT_TRUE, VARIANT_TRUE}));
    // Changed options are read at the next call; pointers not given are skipped.
    WriteLink(L"GG01", {{L"Options", L",,,,,,1,,,,,,0,0,0"}});
    VARIANT args[5];
    for (auto& a : args) VariantInit(&a);
    args[0].vt = VT_BYREF | VT_BSTR;
    args[0].pbstrVal = &id;
    VARIANT_BOOL* outs[4] = {&offline, &load, &save, &del};
    for (int i = 0; i < 4; ++i) {
        args[i + 1].vt = VT_BYREF | VT_BOOL;
        args[i + 1].pboolVal = outs[i];
    }
    ASSERT_EQ(InvokeQuery(L"GetDBFlags", {args[0], args[1], args[2], args[3], args[4]}), S_OK);
    EXPECT_EQ(std::vector<int>({del, save, load, offline}),
              std::vector<int>({VARIANT_TRUE, VARIANT_FALSE, VARIANT_FALSE, VARIANT_FALSE}));
    EXPECT_EQ(m_db->GetDBFlags(nullptr, nullptr, nullptr, nullptr, &id), S_OK);
    SysFreeString(id);
}

// StartMailing is withdrawn; GetHWNDParent gives the progress window's handle only while the
// object uses it.
TEST_F(DBInterfaceQueries, StartMailingIsRefusedAndGetHWNDParentFollowsTheProgressWindow) {
    EXPECT_EQ(m_db->StartMailing(m_outlookFolder.folder.get()), E_FAIL);
    EXPECT_EQ(LastErrorDescription(), L"This feature has been deprecated");
    long long handle = 1234;
    EXPECT_EQ(m_db->GetHWNDParent(&handle), S_OK);
    EXPECT_EQ(handle, 1234);
    EXPECT_EQ(m_db->GetHWNDParent(nullptr), E_INVALIDARG);
    // A message opens the progress window (progress on by default).
    BSTR text = SysAllocString(L"Starting synchronization");
    EXPECT_EQ(m_db->LogMessage(&text, kRunInformation), S_OK);
    SysFreeString(text);
    ASSERT_TRUE(m_object->IsProgressInUse());
    VARIANT arg;
    VariantInit(&arg);
    arg.vt = VT_BYREF | VT_I8;
    arg.pllVal = reinterpret_cast<LONGLONG*>(&handle);
    ASSERT_EQ(InvokeQuery(L"GetHWNDParent", {arg}), S_OK);
    EXPECT_EQ(handle, static_cast<long long>(reinterpret_cast<INT_PTR>(runwindows::Handle(runwindows::Kind::Progress))));
    EXPECT_NE(handle, 0);
    // BeforeExit closes it for good.
    EXPECT_EQ(m_db->BeforeExit(), S_OK);
    EXPECT_FALSE(m_object->IsProgressInUse());
    handle = 1234;
    EXPECT_EQ(m_db->GetHWNDParent(&handle), S_OK);
    EXPECT_EQ(handle, 1234);
}

// After BeforeExit CancelAll answers S_FALSE and every event of the item module is answered
// with a stop; a question is no longer shown.
TEST_F(DBInterfaceQueries, BeforeExitStopsEveryLaterItemEvent) {
    CComObject<CContactEvents>* sink = nullptr;
    ASSERT_EQ(CComObject<CContactEvents>::CreateInstance(&sink), S_OK);
    sink->AddRef();
    sink->m_pOwner = m_object;
    ASSERT_EQ(InvokeQuery(L"BeforeExit", {}), S_OK);
    EXPECT_EQ(m_db->CancelAll(), S_FALSE);
    EXPECT_EQ(m_db->CancelAll(), S_FALSE);
    BSTR question = SysAllocString(L"Delete the record?");
    LONG answer = 77;
    VARIANT yesNo[3];
    for (auto& a : yesNo) VariantInit(&a);
    yesNo[0].vt = VT_BYREF | VT_I4;
    yesNo[0].plVal = &answer;
    yesNo[1].vt = VT_UI4;
    yesNo[1].ulVal = MB_YESNO;
    yesNo[2].vt = VT_BYREF | VT_BSTR;
    yesNo[2].pbstrVal = &question;
    VARIANT two[2];
    for (auto& a : two) VariantInit(&a);
    two[0].vt = two[1].vt = VT_I4;
    two[0].lVal = 10;
    struct Event {
        DISPID id;
        std::vector<VARIANT> args;
    };
    const Event events[] = {
        {DISPID_EVENT_SETPROGRESSRANGE, {two[0], two[1]}},
        {DISPID_EVENT_INCREASEPROGRESSRANGE, {two[0]}},
        {DISPID_EVENT_SETPROGRESSPOSITION, {two[0]}},
        {DISPID_EVENT_SETSTATUSMESSAGE, {yesNo[2]}},
        {DISPID_EVENT_SETMESSAGE, {two[0], yesNo[2]}},
        {DISPID_EVENT_YESNODLG, {yesNo[0], yesNo[1], yesNo[2]}},
        {DISPID_EVENT_SETPROGRESSPOSITIONWITHTEXT, {yesNo[2], two[0]}},
    };
    for (const Event& e : events) {
        std::vector<VARIANT> args = e.args;
        DISPPARAMS params{args.data(), nullptr, UINT(args.size()), 0};
        VARIANT result;
        VariantInit(&result);
        EXPECT_EQ(sink->Invoke(e.id, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr), E_ABORT)
            << e.id;
        EXPECT_EQ(result.vt, VT_ERROR);
        EXPECT_EQ(result.scode, E_ABORT);
    }
    EXPECT_EQ(orv::MessageBoxSink::ShownCount(), 0u);
    EXPECT_EQ(answer, 77);
    SysFreeString(question);
    sink->Release();
}

}  // namespace dbiquerytest

namespace dbiquerytest {

// A profile with a second store, "Archive", holding the folder "Old tasks".
class FolderLookupInStores : public DBInterfaceQueries {
protected:
    void SetUp() override {
        DBInterfaceQueries::SetUp();
        if (HasFatalFailure()) return;
        std::vector<BYTE> archive;
        ASSERT_EQ(S_OK, orv::mapi::test::AddStore(m_outlookFolder.profile(), L"Archive", STORE_UNICODE_OK, false,
                                                  &archive));
        m_namespace = m_outlookFolder.outlook.obj(L"GetNamespace", {L"MAPI"});
        Obj tops = m_namespace.obj(L"Folders");
        ASSERT_EQ(tops.get(L"Count").value.lVal, 2);
        for (LONG i = 1; i <= 2; ++i) {
            Obj top = tops.obj(L"Item", {i});
            if (top.text(L"StoreID") != m_outlookFolder.folder.text(L"StoreID")) m_archiveTop = top;
        }
        ASSERT_TRUE(m_archiveTop);
        IDispatch* made = nullptr;
        ASSERT_EQ(S_OK, orv::outlook::test::AddFolder(m_archiveTop.get(), L"Old tasks", orv::outlook::olTaskItem, &made));
        m_archived = Obj(made);
    }
    void TearDown() override {
        m_archived = Obj();
        m_archiveTop = Obj();
        m_namespace = Obj();
        DBInterfaceQueries::TearDown();
    }
    // The entry id of what FindFolderByEntryID found ("<null>" for nothing).
    std::wstring Found(const std::wstring& entryId, const std::wstring& storeId, CMapStringToString& stores) {
        IDispatch* folder = FindFolderByEntryID(entryId.c_str(), m_namespace.get(), storeId.c_str(), stores);
        if (!folder) return L"<null>";
        return Obj(folder).text(L"EntryID");
    }

    Obj m_namespace, m_archiveTop, m_archived;
};

// The store map names every store by its top-level folder.
TEST_F(FolderLookupInStores, FillStoreNamesMapsEveryStoreToItsTopFolder) {
    CMapStringToString stores;
    FillStoreNames(m_namespace.get(), stores);
    ASSERT_EQ(stores.GetCount(), 2);
    CString name;
    ASSERT_TRUE(stores.Lookup(m_archiveTop.text(L"StoreID").c_str(), name));
    EXPECT_EQ(std::wstring(name.GetString()), m_archiveTop.text(L"Name"));
    EXPECT_TRUE(stores.Lookup(m_outlookFolder.folder.text(L"StoreID").c_str(), name));
    CMapStringToString none;
    FillStoreNames(nullptr, none);
    EXPECT_EQ(none.GetCount(), 0);
}

// A folder is found in its own store, through the link's recorded store, or by trying every
// store; a store that is not open, an unknown entry id or no namespace give null, silently.
TEST_F(FolderLookupInStores, FindFolderByEntryIDLooksInTheRightStore) {
    const std::wstring archivedId = m_archived.text(L"EntryID");
    const std::wstring archiveStore = m_archived.text(L"StoreID");
    const std::wstring ownId = m_outlookFolder.entryId;
    const std::wstring ownStore = m_outlookFolder.folder.text(L"StoreID");
    WriteLink(ownId, {{L"FolderStorageID", ownStore.c_str()}});
    CMapStringToString stores;
    struct Case {
        const char* name;
        std::wstring entryId, storeId, expected;
    };
    const Case cases[] = {
        {"in its store", archivedId, archiveStore, archivedId},
        {"the link's recorded store", ownId, L"", ownId},
        {"no store known: every store tried", archivedId, L"", archivedId},
        {"a store no longer open", archivedId, L"00000000DEADBEEF", L"<null>"},
        {"an unknown entry id", L"00000000FEEDFACE", L"", L"<null>"},
        {"no entry id", L"", archiveStore, L"<null>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Found(c.entryId, c.storeId, stores), c.expected);
        EXPECT_EQ(stores.GetCount(), 2);  // filled once, at the first call
    }
    EXPECT_EQ(FindFolderByEntryID(archivedId.c_str(), nullptr, archiveStore.c_str(), stores), nullptr);
    EXPECT_EQ(orv::MessageBoxSink::ShownCount(), 0u);
}

}  // namespace dbiquerytest

namespace dbiquerytest {

// The number of WM_SHOW_EX the status window has taken.
size_t StatusShowCount() {
    size_t count = 0;
    for (const auto& entry : runwindows::Received(runwindows::Kind::Status))
        if (entry.rfind(L"WM_SHOW_EX", 0) == 0) ++count;
    return count;
}

// The item module's question: answered by the box (unattended: no), and the status window shown
// again after it.
TEST_F(DBInterfaceQueries, AQuestionShowsTheStatusWindowAgainAfterTheBox) {
    m_app->WriteProfileString(L"Settings", L"Options", L"0,,,0,0");
    m_app->WriteProfileInt(GetAdminOptionsSection(), L"UseStatusBar", 1);
    ASSERT_EQ(m_db->SetRunOutside(VARIANT_TRUE, VARIANT_FALSE), S_OK);
    m_object->ReadRunOptions(nullptr);
    BSTR start = SysAllocString(L"Folder: Tasks");
    EXPECT_EQ(m_db->LogMessage(&start, 0), S_OK);
    SysFreeString(start);
    ASSERT_TRUE(runwindows::Exists(runwindows::Kind::Status));
    size_t before = 0;
    for (int i = 0; i < 200 && (before = StatusShowCount()) == 0; ++i) Sleep(5);
    ASSERT_GT(before, 0u);
    LONG answer = 0;
    m_object->ShowYesNo(L"Delete the record?", MB_YESNO, &answer);
    EXPECT_EQ(answer, IDNO);
    EXPECT_EQ(orv::MessageBoxSink::ShownCount(), 1u);
    size_t after = before;
    for (int i = 0; i < 200 && (after = StatusShowCount()) == before; ++i) Sleep(5);
    EXPECT_EQ(after, before + 1);
    EXPECT_EQ(m_db->Disconnect(), S_OK);
}

}  // namespace dbiquerytest
