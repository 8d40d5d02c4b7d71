// The folder link settings record and the Apply of a folder link: every value saved and read
// back in its order, the values of other pages carried over, the password never in the
// clear, and an Apply that fails (or is refused) leaving the link that worked.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "afx/winapp.h"
#include "base/textconv.h"
#include "com/comruntime.h"
#include "com/comtoolkit.h"
#include "com/errorinfo.h"
#include "crypto/velmcrypto.h"
#include "framework/core/foldersection.h"
#include "framework/core/linkkeycopy.h"
#include "framework/core/utilities.h"
#include "framework/outlook/dbfieldlink.h"
#include "framework/outlook/olfieldlink.h"
#include "ledgerlane/config/linkdefinition.h"
#include "ledgerlane/config/linkrecord.h"
#include "registry/regdata.h"
#include "registry/winreg.h"
#include "../app_fixture.h"
#include "support/recording_itemhold.h"
#include "support/scoped_home.h"

namespace {

constexpr wchar_t kLinkId[] = L"00AB12CD";

// The item module as the configuration side sees it: the folder link key removed by
// DeleteFolderLink, the definition written into the link's section, and a failure on request.
class LinkDefinitionItemhold : public orvtest::RecordingItemhold {
public:
    struct Script {
        std::vector<std::wstring> calls;
        bool failFields = false;  // SetOutlookFields writes its first field, then fails
        bool failKeys = false;
        CStringArray fieldsOut;
        CStringArray keysOut;
        BOOL ansiOut = FALSE;
        std::vector<std::wstring> readOnly;
    };
    static Script& Plan() {
        static Script script;
        return script;
    }
    static IItemhold* Make() {
        CComObject<LinkDefinitionItemhold>* object = nullptr;
        CComObject<LinkDefinitionItemhold>::CreateInstance(&object);
        object->AddRef();
        return object;
    }

    STDMETHOD(DeleteFolderLink)(BSTR* id) override {
        Plan().calls.push_back(L"DeleteFolderLink");
        ::RegDeleteTreeW(HKEY_CURRENT_USER, LinkKeyPath(*id));
        return S_OK;
    }
    STDMETHOD(SetOutlookFields)(BSTR* id, VARIANT* fields, BSTR* source, BSTR* table, VARIANT_BOOL ansi) override {
        Plan().calls.push_back(L"SetOutlookFields");
        CStringArray list;
        VariantToStringArray(fields, list);
        const CString section = GetFolderSection(*id);
        AfxGetApp()->WriteProfileString(section, L"DataSource", *source);
        AfxGetApp()->WriteProfileString(section, L"ANSISQL", ansi == VARIANT_TRUE ? L"1" : L"0");
        AfxGetApp()->WriteProfileString(section, L"Table", *table);
        for (INT_PTR i = 0; i + 7 <= list.GetSize(); i += 7) {
            AfxGetApp()->WriteProfileString(section + L"\\LinkedFields", list[i], list[i + 1]);
            if (Plan().failFields)
                return orv::SetErrorText(E_FAIL, L"Itemhold.Itemhold", L"The registry refused the field.");
        }
        return S_OK;
    }
    STDMETHOD(SetPrimaryKeys)(BSTR* id, VARIANT* keys) override {
        Plan().calls.push_back(L"SetPrimaryKeys");
        if (Plan().failKeys) return orv::SetErrorText(E_FAIL, L"Itemhold.Itemhold", L"The keys were refused.");
        CStringArray list;
        VariantToStringArray(keys, list);
        CString names;
        for (INT_PTR i = 0; i + 6 <= list.GetSize(); i += 6) names += (names.IsEmpty() ? L"" : L"\t") + list[i];
        AfxGetApp()->WriteProfileString(GetFolderSection(*id), L"MandatoryKey", names);
        return S_OK;
    }
    STDMETHOD(GetOutlookFields)(BSTR*, VARIANT* fields, BSTR*, BSTR*, VARIANT_BOOL* ansi, IDispatch*) override {
        Plan().calls.push_back(L"GetOutlookFields");
        StringArrayToVariant(Plan().fieldsOut, fields);
        *ansi = Plan().ansiOut ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    STDMETHOD(GetDefinitionPrimaryKeys)(BSTR*, VARIANT* keys, BSTR*, BSTR*) override {
        Plan().calls.push_back(L"GetDefinitionPrimaryKeys");
        StringArrayToVariant(Plan().keysOut, keys);
        return S_OK;
    }
    STDMETHOD(IsReadOnlyField)(BSTR* name, VARIANT_BOOL* readOnly) override {
        const auto& list = Plan().readOnly;
        *readOnly = std::find(list.begin(), list.end(), std::wstring(*name)) != list.end() ? VARIANT_TRUE
                                                                                             : VARIANT_FALSE;
        return S_OK;
    }
};

class FolderLinkRecordTest : public orvtest::LedgerlaneAppTest {
protected:
    void SetUp() override {
        orvtest::LedgerlaneAppTest::SetUp();
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));  // the crypto component of the password
        ASSERT_TRUE(SUCCEEDED(RegisterCryptoClass()));
        LinkDefinitionItemhold::Plan() = LinkDefinitionItemhold::Script();
        m_itemhold = LinkDefinitionItemhold::Make();
    }
    void TearDown() override {
        if (m_itemhold) m_itemhold->Release();
        RevokeCryptoClass();
        CoUninitialize();
        orvtest::LedgerlaneAppTest::TearDown();
    }
    static CString Section(LPCWSTR sub = nullptr) {
        CString section = GetFolderSection(kLinkId);
        if (sub) section += CString(L"\\") + sub;
        return section;
    }
    static std::vector<orv::RegValue> Values(LPCWSTR sub = nullptr) {
        CString path = LinkKeyPath(kLinkId);
        if (sub) path += CString(L"\\") + sub;
        std::vector<orv::RegValue> values;
        HKEY key = nullptr;
        if (::RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return values;
        orv::RegReadValues(key, values);
        ::RegCloseKey(key);
        return values;
    }
    static std::vector<std::wstring> Names(LPCWSTR sub = nullptr) {
        std::vector<std::wstring> names;
        for (const auto& value : Values(sub)) names.push_back(value.name);
        return names;
    }
    static bool Has(LPCWSTR name, LPCWSTR sub = nullptr) {
        const auto names = Names(sub);
        return std::find(names.begin(), names.end(), name) != names.end();
    }
    // The whole key, every value of every sub-key, as comparable text.
    static std::map<std::wstring, std::string> Tree() {
        CLinkKeySnapshot snapshot;
        std::map<std::wstring, std::string> tree;
        // Read through the registry itself rather than the code under test.
        std::function<void(const CString&, const std::wstring&)> walk = [&](const CString& path,
                                                                             const std::wstring& rel) {
            HKEY key = nullptr;
            if (::RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
            std::vector<orv::RegValue> values;
            orv::RegReadValues(key, values);
            for (const auto& v : values)
                tree[rel + L"|" + v.name] = std::to_string(v.type) + ":" + std::string(v.data.begin(), v.data.end());
            std::vector<std::wstring> subs;
            for (DWORD i = 0;; ++i) {
                wchar_t name[256];
                DWORD chars = 256;
                if (::RegEnumKeyExW(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
                subs.emplace_back(name, chars);
            }
            ::RegCloseKey(key);
            for (const auto& s : subs) walk(path + L"\\" + s.c_str(), rel + L"\\" + s);
        };
        walk(LinkKeyPath(kLinkId), L"");
        return tree;
    }
    CFolderLinkRecord FilledRecord() {
        CFolderLinkRecord record;
        record.m_table = L"contacts";
        record.m_dataSource = L"OrvantisDemo";
        record.m_login = L"grace";
        record.SetPassword(L"s3cret-P\u00e4ss");
        record.m_whereFilter = L"dept = 'Navy'";
        record.m_updateIgnoreWhereFilter = TRUE;
        record.m_deleteIgnoreWhereFilter = FALSE;
        record.m_folderStorageId = L"0000AA";
        record.m_folderPath = L"\\Personal Folders\\Contacts";
        record.m_folderType = 2;
        record.m_options = L"1,0,0,,,0,0,0,,0,0,0,0,0,0,0";
        record.m_conflictResolution = L"2";
        record.m_insertSql = L"insert into x values (1)";
        record.m_updateSql = L"update x set a = 1";
        record.m_deleteSql = L"delete from x";
        record.m_unicodePrefix = L"N";
        record.m_unicodePostfix = L"";
        record.m_startSql = L"select 1";
        record.m_endSql = L"select 2";
        record.m_advanced.m_detection.m_enabled = TRUE;
        record.m_advanced.m_detection.m_seconds = L"45";
        record.m_advanced.m_detection.m_detectionSql = L"select id from changes";
        record.m_advanced.m_detection.m_updateSql = L"delete from changes where nr = {_DETECT_TRAN_NR}";
        record.m_advanced.m_primKeyStoreType = 1;
        record.m_advanced.m_primKeyFile = L"/keys/contacts.ov";
        record.m_advanced.m_outlookFilter = L"[Categories] = 'Work'";
        record.m_toolbar.m_disableLoadAll = 1;
        record.m_toolbar.m_disableStoreItem = 1;
        return record;
    }
    // A mapping of two Outlook fields, one on a key column.
    void MakeMapping(COutlookFieldLinkArray& fields, CDBFieldLinkArray& columns, bool keyed = true) {
        CDBFieldLink* id = columns.SetLink(L"id", L"4", L"0", L"", L"[AUTO INCREMENT]");
        id->m_primaryKey = keyed ? 1 : 0;
        CDBFieldLink* name = columns.SetLink(L"name", L"12", L"64", L"", L"");
        fields.SetLink(L"Full Name", L"3", L"")->m_column = name;
        fields.SetLink(L"Importance", L"2", L"ImportanceLow\t0\tImportanceNormal\t1")->m_column = nullptr;
    }

    orvtest::ScopedHome m_home{"linkrecord"};
    IItemhold* m_itemhold = nullptr;
};

TEST_F(FolderLinkRecordTest, SavedRecordReadsBackEveryValueInItsOrder) {
    ASSERT_EQ(S_OK, FilledRecord().Save(kLinkId, m_itemhold));

    const std::vector<std::wstring> order = {
        L"Table", L"DataSource", L"Login", L"WhereFilter", L"UpdateIgnoreWhereFilter", L"DeleteIgnoreWhereFilter",
        L"FolderStorageID", L"FolderPath", L"FolderType", L"Options", L"ConflictResolution", L"SyncDirection",
        L"TaskName", L"MoveAfterSaveFolderId", L"MoveAfterSaveStoreId", L"MoveAfterSaveFolderPath",
        L"DeleteAfterSave", L"IgnorePrimaryKeyOnInsert", L"SubmitAfterInsert", L"SubmitAfterUpdate", L"Disabled",
        L"Password", L"InsertSQLCmd", L"UpdateSQLCmd", L"DeleteSQLCmd", L"UnicodePrefix", L"UnicodePostfix",
        L"StartSQLCmd", L"EndSQLCmd", L"EnableDBChangeDetection", L"DBDetectionSeconds", L"DBDetectionSQL",
        L"DBDetectionUpdateSQL", L"PrimKeyStoreType", L"PrimKeyFile", L"OutlookFilter", L"DisableTBARLoadAll",
        L"DisableTBARLoadItem", L"DisableTBARStoreAll", L"DisableTBARStoreItem"};
    EXPECT_EQ(order, Names());

    CFolderLinkRecord back;
    ASSERT_EQ(S_OK, back.Load(kLinkId));
    const CFolderLinkRecord saved = FilledRecord();
    struct Case {
        const wchar_t* name;
        CString got, want;
    };
    const Case texts[] = {
        {L"Table", back.m_table, saved.m_table},
        {L"DataSource", back.m_dataSource, saved.m_dataSource},
        {L"Login", back.m_login, saved.m_login},
        {L"Password", back.GetPassword(), saved.GetPassword()},
        {L"WhereFilter", back.m_whereFilter, saved.m_whereFilter},
        {L"FolderStorageID", back.m_folderStorageId, saved.m_folderStorageId},
        {L"FolderPath", back.m_folderPath, saved.m_folderPath},
        {L"Options", back.m_options, saved.m_options},
        {L"ConflictResolution", back.m_conflictResolution, saved.m_conflictResolution},
        {L"InsertSQLCmd", back.m_insertSql, saved.m_insertSql},
        {L"UpdateSQLCmd", back.m_updateSql, saved.m_updateSql},
        {L"DeleteSQLCmd", back.m_deleteSql, saved.m_deleteSql},
        {L"UnicodePrefix", back.m_unicodePrefix, saved.m_unicodePrefix},
        {L"UnicodePostfix", back.m_unicodePostfix, saved.m_unicodePostfix},
        {L"StartSQLCmd", back.m_startSql, saved.m_startSql},
        {L"EndSQLCmd", back.m_endSql, saved.m_endSql},
        {L"DBDetectionSeconds", back.m_advanced.m_detection.m_seconds, saved.m_advanced.m_detection.m_seconds},
        {L"DBDetectionSQL", back.m_advanced.m_detection.m_detectionSql, saved.m_advanced.m_detection.m_detectionSql},
        {L"DBDetectionUpdateSQL", back.m_advanced.m_detection.m_updateSql, saved.m_advanced.m_detection.m_updateSql},
        {L"PrimKeyFile", back.m_advanced.m_primKeyFile, saved.m_advanced.m_primKeyFile},
        {L"OutlookFilter", back.m_advanced.m_outlookFilter, saved.m_advanced.m_outlookFilter},
    };
    for (const Case& c : texts) EXPECT_EQ(c.want, c.got) << c.name;
    const int numbers[][2] = {
        {back.m_updateIgnoreWhereFilter, saved.m_updateIgnoreWhereFilter},
        {back.m_deleteIgnoreWhereFilter, saved.m_deleteIgnoreWhereFilter},
        {back.m_folderType, saved.m_folderType},
        {back.m_advanced.m_detection.m_enabled, saved.m_advanced.m_detection.m_enabled},
        {back.m_advanced.m_primKeyStoreType, saved.m_advanced.m_primKeyStoreType},
        {back.m_toolbar.m_disableLoadAll, 1},
        {back.m_toolbar.m_disableLoadItem, 0},
        {back.m_toolbar.m_disableStoreAll, 0},
        {back.m_toolbar.m_disableStoreItem, 1},
    };
    for (std::size_t i = 0; i < std::size(numbers); ++i) EXPECT_EQ(numbers[i][1], numbers[i][0]) << "number " << i;

    // The password is stored encrypted: neither its UTF-8 nor its UTF-16 bytes are in the value.
    for (const auto& value : Values()) {
        if (value.name != L"Password") continue;
        EXPECT_EQ(static_cast<DWORD>(REG_BINARY), value.type);
        const std::string bytes(value.data.begin(), value.data.end());
        EXPECT_EQ(std::string::npos, bytes.find("s3cret"));
        EXPECT_EQ(std::string::npos, bytes.find(std::string("s\0003\000c\000r", 7)));
    }
}

TEST_F(FolderLinkRecordTest, SaveRebuildsTheSectionAndCarriesOtherPagesValues) {
    CWinApp* app = AfxGetApp();
    const CString section = Section();
    app->WriteProfileString(section, L"SyncDirection", L"2");
    app->WriteProfileInt(section, L"SyncOrder", 7);
    app->WriteProfileString(section, L"TaskName", L"Orvantis contacts");
    app->WriteProfileInt(section, L"DeleteAfterSave", 1);
    app->WriteProfileString(section, L"MoveAfterSaveFolderId", L"EF01");
    app->WriteProfileString(section, L"MoveAfterSaveStoreId", L"EF00");
    app->WriteProfileString(section, L"MoveAfterSaveFolderPath", L"\\Archive");
    app->WriteProfileInt(section, L"SubmitAfterInsert", 1);
    app->WriteProfileInt(section, L"SubmitAfterUpdate", 2);  // only 1 counts as set
    app->WriteProfileInt(section, L"Disabled", 1);
    app->WriteProfileString(section, L"NotOwnedByAnyPage", L"gone after a save");
    app->WriteProfileString(section + L"\\LinkedFields", L"Full Name", L"name");
    app->WriteProfileString(Section(L"MAPINamedFields"), L"Colour", L"{00062004-0000-0000-C000-000000000046}");
    const DWORD named = 0x8005;
    ASSERT_EQ(ERROR_SUCCESS, ::RegSetKeyValueW(HKEY_CURRENT_USER, LinkKeyPath(kLinkId) + L"\\MAPINamedFields",
                                               L"Id", REG_DWORD, &named, 4));

    CFolderLinkRecord record = FilledRecord();
    record.m_table.Empty();
    record.SetPassword(L"");
    for (int save = 0; save < 2; ++save) ASSERT_EQ(S_OK, record.Save(kLinkId, m_itemhold)) << save;

    EXPECT_FALSE(Has(L"Table"));
    EXPECT_FALSE(Has(L"Password"));
    EXPECT_FALSE(Has(L"NotOwnedByAnyPage"));
    EXPECT_TRUE(Values(L"LinkedFields").empty());
    EXPECT_EQ(CString(L"2"), app->GetProfileString(section, L"SyncDirection", L""));
    EXPECT_EQ(7u, app->GetProfileInt(section, L"SyncOrder", -1));
    EXPECT_EQ(CString(L"Orvantis contacts"), app->GetProfileString(section, L"TaskName", L""));
    EXPECT_EQ(1u, app->GetProfileInt(section, L"DeleteAfterSave", 0));
    EXPECT_EQ(CString(L"\\Archive"), app->GetProfileString(section, L"MoveAfterSaveFolderPath", L""));
    EXPECT_EQ(1u, app->GetProfileInt(section, L"IgnorePrimaryKeyOnInsert", 0));  // missing reads 1
    EXPECT_EQ(1u, app->GetProfileInt(section, L"SubmitAfterInsert", 0));
    EXPECT_EQ(0u, app->GetProfileInt(section, L"SubmitAfterUpdate", 9));
    EXPECT_EQ(1u, app->GetProfileInt(section, L"Disabled", 0));
    // The named fields come back with their names, types and bytes.
    const auto namedValues = Values(L"MAPINamedFields");
    ASSERT_EQ(2u, namedValues.size());
    EXPECT_EQ(L"Colour", namedValues[0].name);
    EXPECT_EQ(CString(L"{00062004-0000-0000-C000-000000000046}"),
              app->GetProfileString(Section(L"MAPINamedFields"), L"Colour", L""));
    EXPECT_EQ(static_cast<DWORD>(REG_DWORD), namedValues[1].type);

    // A "SyncOrder" that was never written stays absent.
    ::RegDeleteTreeW(HKEY_CURRENT_USER, LinkKeyPath(kLinkId));
    ASSERT_EQ(S_OK, record.Save(kLinkId, m_itemhold));
    EXPECT_FALSE(Has(L"SyncOrder"));
    EXPECT_EQ(1u, app->GetProfileInt(section, L"IgnorePrimaryKeyOnInsert", 0));
}

TEST_F(FolderLinkRecordTest, AdvancedValuesLoadAndSaveByTheirRules) {
    CWinApp* app = AfxGetApp();
    app->WriteProfileInt(Section(), L"PrimKeyStoreType", 1);
    app->WriteProfileString(Section(), L"PrimKeyFile", L"k");
    CFolderLinkRecord record;
    ASSERT_EQ(S_OK, record.Load(kLinkId));
    EXPECT_EQ(0, record.m_advanced.m_primKeyStoreType);     // a file name of one character
    EXPECT_EQ(CString(L"30"), record.m_advanced.m_detection.m_seconds);  // missing reads 30
    EXPECT_EQ(2, record.m_folderType);
    record.m_advanced.m_detection.m_seconds.Empty();
    ASSERT_EQ(S_OK, record.Save(kLinkId, m_itemhold));
    EXPECT_EQ(0u, app->GetProfileInt(Section(), L"DBDetectionSeconds", 30));
    EXPECT_EQ(0u, app->GetProfileInt(Section(), L"PrimKeyStoreType", 1));

    // The attachments page's save: its own sub-section, never the link-only values, and the
    // link itself left alone.
    CFolderLinkRecord attachments(TRUE);
    attachments.m_table = L"attachments";
    attachments.m_dataSource = L"OrvantisDemo";
    attachments.m_startSql = L"never written";
    LinkDefinitionItemhold::Plan().calls.clear();
    ASSERT_EQ(S_OK, attachments.Save(kLinkId, m_itemhold));
    EXPECT_TRUE(LinkDefinitionItemhold::Plan().calls.empty());
    EXPECT_TRUE(Has(L"DBDetectionSeconds"));
    const auto names = Names(L"Attachments");
    for (const wchar_t* linkOnly : {L"StartSQLCmd", L"EndSQLCmd", L"EnableDBChangeDetection", L"DBDetectionSeconds",
                                    L"PrimKeyStoreType", L"OutlookFilter", L"DisableTBARLoadAll"})
        EXPECT_EQ(names.end(), std::find(names.begin(), names.end(), linkOnly)) << linkOnly;
    EXPECT_EQ(CString(L"attachments"), app->GetProfileString(Section(L"Attachments"), L"Table", L""));
}

TEST_F(FolderLinkRecordTest, PasswordThatCannotBeOpenedIsKeptNotDropped) {
    const BYTE garbage[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24,
                            25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45};
    ASSERT_EQ(ERROR_SUCCESS, ::RegSetKeyValueW(HKEY_CURRENT_USER, LinkKeyPath(kLinkId), L"Password", REG_BINARY,
                                               garbage, sizeof garbage));
    AfxGetApp()->WriteProfileString(Section(), L"DataSource", L"OrvantisDemo");
    CFolderLinkRecord record;
    EXPECT_TRUE(FAILED(record.Load(kLinkId)));
    EXPECT_TRUE(record.IsPasswordUnread());
    EXPECT_TRUE(record.GetPassword().IsEmpty());
    record.m_table = L"contacts";
    ASSERT_EQ(S_OK, record.Save(kLinkId, m_itemhold));
    std::vector<BYTE> stored;
    for (const auto& value : Values())
        if (value.name == L"Password") stored = value.data;
    EXPECT_EQ(std::vector<BYTE>(std::begin(garbage), std::end(garbage)), stored);

    // A password the user typed again replaces it.
    record.SetPassword(L"new one");
    ASSERT_EQ(S_OK, record.Save(kLinkId, m_itemhold));
    CFolderLinkRecord back;
    ASSERT_EQ(S_OK, back.Load(kLinkId));
    EXPECT_EQ(CString(L"new one"), back.GetPassword());
}

// ---- Apply: the section and the definition, or nothing ---------------------------------------

TEST_F(FolderLinkRecordTest, ApplyStoresTheSectionAndTheDefinition) {
    COutlookFieldLinkArray fields;
    CDBFieldLinkArray columns;
    MakeMapping(fields, columns);
    columns.FindLink(L"id")->m_primaryKey = 1;
    fields.FindLink(L"Full Name")->m_column = columns.FindLink(L"name");
    DefinitionCheck check = DefinitionCheck::NoFields;
    ASSERT_EQ(S_OK, ApplyFolderLink(m_itemhold, kLinkId, FilledRecord(), fields, columns, TRUE, TRUE, TRUE, &check));
    EXPECT_EQ(DefinitionCheck::Ready, check);
    EXPECT_EQ((std::vector<std::wstring>{L"DeleteFolderLink", L"SetOutlookFields", L"SetPrimaryKeys"}),
              LinkDefinitionItemhold::Plan().calls);
    EXPECT_TRUE(IsFolderSectionLinked(kLinkId));
    EXPECT_EQ(CString(L"id"), AfxGetApp()->GetProfileString(Section(), L"MandatoryKey", L""));
    EXPECT_EQ(CString(L"name"), AfxGetApp()->GetProfileString(Section(L"LinkedFields"), L"Full Name", L""));
}

TEST_F(FolderLinkRecordTest, ApplyThatFailsHalfWayLeavesTheWorkingLink) {
    COutlookFieldLinkArray fields;
    CDBFieldLinkArray columns;
    MakeMapping(fields, columns);
    ASSERT_EQ(S_OK, ApplyFolderLink(m_itemhold, kLinkId, FilledRecord(), fields, columns, FALSE, FALSE, TRUE));
    AfxGetApp()->WriteProfileString(Section(L"Attachments"), L"Table", L"attachments");
    AfxGetApp()->WriteProfileString(Section(L"Attachments\\ParentMappings"), L"parent_id", L"id");
    const auto before = Tree();

    struct Case {
        const char* name;
        bool failFields, failKeys;
    };
    for (const Case c : {Case{"fields refused", true, false}, Case{"keys refused", false, true}}) {
        LinkDefinitionItemhold::Plan().failFields = c.failFields;
        LinkDefinitionItemhold::Plan().failKeys = c.failKeys;
        CFolderLinkRecord changed = FilledRecord();
        changed.m_table = L"other_table";
        changed.SetPassword(L"another");
        const HRESULT hr = ApplyFolderLink(m_itemhold, kLinkId, changed, fields, columns, FALSE, FALSE, TRUE);
        EXPECT_TRUE(FAILED(hr)) << c.name;
        // The failure's own text reaches the caller.
        IErrorInfo* info = nullptr;
        ASSERT_EQ(S_OK, GetErrorInfo(0, &info)) << c.name;
        BSTR text = nullptr;
        info->GetDescription(&text);
        EXPECT_NE(nullptr, text && std::wcsstr(text, L"refused") ? text : nullptr) << c.name;
        SysFreeString(text);
        info->Release();
        EXPECT_EQ(before, Tree()) << c.name;
        CFolderLinkRecord back;
        ASSERT_EQ(S_OK, back.Load(kLinkId)) << c.name;
        EXPECT_EQ(CString(L"contacts"), back.m_table) << c.name;
        EXPECT_EQ(FilledRecord().GetPassword(), back.GetPassword()) << c.name;
    }
}

// A process killed in the middle of an Apply cannot put the link back from memory: the key it
// kept on disk brings the working link back at the next load, or before the next Apply holds
// the link, and then goes. A link that was new when the save was cut short goes again.
TEST_F(FolderLinkRecordTest, ApplyKilledHalfWayIsPutBackBeforeTheLinkIsUsedAgain) {
    COutlookFieldLinkArray fields;
    CDBFieldLinkArray columns;
    MakeMapping(fields, columns);
    struct Case {
        const char* name;
        bool linkExisted;
        bool killedAfterSomeWrites;  // else right after the key was deleted
        bool nextIsApply;            // else a load
    };
    for (const Case c : {Case{"killed after the delete, then loaded", true, false, false},
                         Case{"killed while writing, then loaded", true, true, false},
                         Case{"killed after the delete, then applied", true, false, true},
                         Case{"new link killed while writing, then loaded", false, true, false}}) {
        ::RegDeleteTreeW(HKEY_CURRENT_USER, LinkKeyPath(kLinkId));
        if (c.linkExisted) {
            ASSERT_EQ(S_OK, ApplyFolderLink(m_itemhold, kLinkId, FilledRecord(), fields, columns, FALSE, FALSE, TRUE))
                << c.name;
            AfxGetApp()->WriteProfileString(Section(), L"SyncDirection", L"2");
            AfxGetApp()->WriteProfileString(Section(L"Attachments"), L"Table", L"attachments");
        }
        const auto before = Tree();

        {  // the first steps of an Apply, and then the process is gone
            CLinkKeySnapshot held;
            ASSERT_EQ(ERROR_SUCCESS, held.Take(kLinkId)) << c.name;
            ASSERT_EQ(ERROR_SUCCESS, held.Keep()) << c.name;
            ASSERT_EQ(S_OK, DeleteLinkDefinition(m_itemhold, kLinkId)) << c.name;
            if (c.killedAfterSomeWrites) AfxGetApp()->WriteProfileString(Section(), L"Table", L"half_written");
        }

        if (c.nextIsApply) {
            CFolderLinkRecord changed = FilledRecord();
            changed.m_table = L"other_table";
            ASSERT_EQ(S_OK, ApplyFolderLink(m_itemhold, kLinkId, changed, fields, columns, FALSE, FALSE, TRUE)) << c.name;
            // What only the working link held is carried over, not lost with the cut save.
            EXPECT_EQ(CString(L"2"), AfxGetApp()->GetProfileString(Section(), L"SyncDirection", L"")) << c.name;
            EXPECT_EQ(CString(L"other_table"), AfxGetApp()->GetProfileString(Section(), L"Table", L"")) << c.name;
        } else {
            CFolderLinkRecord back;
            ASSERT_EQ(S_OK, back.Load(kLinkId)) << c.name;
            EXPECT_EQ(before, Tree()) << c.name;
            EXPECT_EQ(c.linkExisted ? CString(L"contacts") : CString(), back.m_table) << c.name;
        }
        // Nothing is put back twice.
        HKEY kept = nullptr;
        const CString link = LinkKeyPath(kLinkId);
        const CString keptPath = link.Left(link.GetLength() - Section().GetLength()) + L"PendingLinkSaves";
        EXPECT_NE(ERROR_SUCCESS, ::RegOpenKeyExW(HKEY_CURRENT_USER, keptPath + L"\\" + kLinkId, 0, KEY_READ, &kept))
            << c.name;
        if (kept) ::RegCloseKey(kept);
    }
}

TEST_F(FolderLinkRecordTest, ApplyRefusedBeforeAnythingIsWritten) {
    COutlookFieldLinkArray fields;
    CDBFieldLinkArray columns;
    MakeMapping(fields, columns);
    ASSERT_EQ(S_OK, ApplyFolderLink(m_itemhold, kLinkId, FilledRecord(), fields, columns, FALSE, FALSE, TRUE));
    const auto before = Tree();
    // The key column mapped to a visible field: the question first; No (and nobody there to
    // answer) stores nothing.
    fields.FindLink(L"Importance")->m_column = columns.FindLink(L"id");
    CDBFieldLink* second = columns.SetLink(L"code", L"4", L"0", L"", L"");
    second->m_primaryKey = 1;
    fields.SetLink(L"Account", L"3", L"")->m_column = second;
    for (int answer : {IDNO, 0}) {
        orv::MessageBoxSink::Reset();
        orv::MessageBoxSink::SetEcho(false);
        if (answer) orv::MessageBoxSink::ScriptAnswers({answer});
        LinkDefinitionItemhold::Plan().calls.clear();
        DefinitionCheck check = DefinitionCheck::Ready;
        EXPECT_EQ(S_FALSE, ApplyFolderLink(m_itemhold, kLinkId, FilledRecord(), fields, columns, FALSE, TRUE, TRUE,
                                           &check));
        EXPECT_EQ(DefinitionCheck::Declined, check);
        ASSERT_EQ(1u, orv::MessageBoxSink::ShownCount());  // one question for two linked keys
        EXPECT_NE(std::wstring::npos, orv::MessageBoxSink::Shown()[0].text.find(L"Primary key id  is linked"));
        EXPECT_TRUE(LinkDefinitionItemhold::Plan().calls.empty());
        EXPECT_EQ(before, Tree());
    }
    // Yes goes on.
    orv::MessageBoxSink::ScriptAnswers({IDYES});
    EXPECT_EQ(S_OK, ApplyFolderLink(m_itemhold, kLinkId, FilledRecord(), fields, columns, FALSE, TRUE, TRUE));

    // No key column, or no field at all: refused, nothing touched.
    const auto stored = Tree();
    COutlookFieldLinkArray noFields;
    CDBFieldLinkArray unkeyed;
    MakeMapping(fields, unkeyed, false);
    LinkDefinitionItemhold::Plan().calls.clear();
    DefinitionCheck check = DefinitionCheck::Ready;
    EXPECT_EQ(S_FALSE, ApplyFolderLink(m_itemhold, kLinkId, FilledRecord(), fields, unkeyed, FALSE, FALSE, TRUE, &check));
    EXPECT_EQ(DefinitionCheck::NoKeys, check);
    EXPECT_EQ(S_FALSE, ApplyFolderLink(m_itemhold, kLinkId, FilledRecord(), noFields, columns, FALSE, FALSE, TRUE, &check));
    EXPECT_EQ(DefinitionCheck::NoFields, check);
    EXPECT_TRUE(LinkDefinitionItemhold::Plan().calls.empty());
    EXPECT_EQ(stored, Tree());
}

// ---- the tuples --------------------------------------------------------------------------

TEST_F(FolderLinkRecordTest, DefinitionTuplesWrittenAndRead) {
    COutlookFieldLinkArray fields;
    CDBFieldLinkArray columns;
    MakeMapping(fields, columns);
    columns.FindLink(L"name")->SetConversion(L"%d-%m-%Y[UTC_DB_VALUES]");
    columns.FindLink(L"name")->m_mandatory = 1;
    CLinkDefinitionLists lists;
    ASSERT_EQ(DefinitionCheck::Ready, PrepareLinkDefinition(fields, columns, FALSE, TRUE, lists));
    const wchar_t* fieldTuples[] = {L"Full Name", L"name", L"12", L"64", L"1", L"0", L"%d-%m-%Y[UTC_DB_VALUES]",
                                    L"Importance", L"", L"", L"", L"", L"", L""};
    ASSERT_EQ(static_cast<INT_PTR>(std::size(fieldTuples)), lists.fields.GetSize());
    for (INT_PTR i = 0; i < lists.fields.GetSize(); ++i) EXPECT_EQ(CString(fieldTuples[i]), lists.fields[i]) << i;
    const wchar_t* keyTuples[] = {L"id", L"4", L"0", L"0", L"1", L"[AUTO INCREMENT]",
                                  L"name", L"12", L"64", L"1", L"0", L""};
    ASSERT_EQ(static_cast<INT_PTR>(std::size(keyTuples)), lists.keys.GetSize());
    for (INT_PTR i = 0; i < lists.keys.GetSize(); ++i) EXPECT_EQ(CString(keyTuples[i]), lists.keys[i]) << i;

    // Read back: 13 texts make one group; 6 key texts clear the flags of columns not named and
    // add a key column not known yet.
    auto& plan = LinkDefinitionItemhold::Plan();
    for (const wchar_t* text : {L"Subject", L"3", L"title", L"12", L"80", L"[UTC_DB_VALUES]", L"", L"Body", L"3",
                                L"body", L"-1", L"0", L""})
        plan.fieldsOut.Add(text);
    for (const wchar_t* text : {L"nr", L"4", L"0", L"select max(nr)+1 from t", L"1", L"1"}) plan.keysOut.Add(text);
    plan.ansiOut = TRUE;
    plan.readOnly = {L"Subject"};
    COutlookFieldLinkArray readFields;
    CDBFieldLinkArray readColumns;
    CDBFieldLink* old = readColumns.SetLink(L"old", L"4", L"0", L"", L"");
    old->m_primaryKey = 1;
    BOOL ansi = FALSE;
    CStringArray readOnly;
    ASSERT_EQ(S_OK, ReadLinkDefinition(m_itemhold, {kLinkId, L"OrvantisDemo", L"t"}, nullptr, readFields, readColumns,
                                       ansi, readOnly));
    EXPECT_TRUE(ansi);
    ASSERT_EQ(1, readFields.GetSize());
    ASSERT_NE(nullptr, readFields.GetLink(0)->m_column);
    EXPECT_EQ(CString(L"title"), readFields.GetLink(0)->m_column->m_columnName);
    EXPECT_EQ(1, readFields.GetLink(0)->m_column->m_utc);
    EXPECT_EQ(80, readFields.GetLink(0)->m_column->m_size);
    ASSERT_EQ(1, readOnly.GetSize());
    EXPECT_EQ(CString(L"Subject"), readOnly[0]);
    EXPECT_EQ(0, old->m_primaryKey);
    const CDBFieldLink* nr = readColumns.FindLink(L"NR");
    ASSERT_NE(nullptr, nr);
    EXPECT_EQ(CString(L"select max(nr)+1 from t"), nr->GetNewStatement());
    EXPECT_EQ(1, nr->m_mandatory);
    EXPECT_EQ(1, nr->m_primaryKey);

    // Fewer than 6 key texts change no flag.
    CStringArray few;
    few.Add(L"nr");
    ApplyKeyTuples(few, readColumns);
    EXPECT_EQ(1, readColumns.FindLink(L"nr")->m_primaryKey);
}

}  // namespace
