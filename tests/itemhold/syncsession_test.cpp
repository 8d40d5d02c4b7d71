// The session data of the Itemhold object: the key file's pair texts, the key storage's save,
// the key columns kept by the field links, and the row-count guard.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "app_fixture.h"
#include "framework/core/adminoptions.h"
#include "itemhold/fieldlink.h"
#include "itemhold/itemholdobj.h"
#include "support/test_env.h"

namespace {

using itemhold::CItemhold;

class SessionDataTest : public orvtest::ItemholdAppTest {
protected:
    void SetUp() override {
        ItemholdAppTest::SetUp();
        ASSERT_EQ(CComObject<CItemhold>::CreateInstance(&m_object), S_OK);
        m_object->AddRef();
        m_keyFile = (m_dir.path() / "Contacts.ov").wstring();
    }
    void TearDown() override {
        if (m_object) m_object->Release();
        ItemholdAppTest::TearDown();
    }
    void OpenKeyFile() {
        CString error;
        ASSERT_TRUE(m_object->GetKeyStorage().OpenFile(m_keyFile.c_str(), error, TRUE)) << orv::WideToUtf8(error.GetString());
        ASSERT_NE(m_object->GetKeyStorage().GetCache(), nullptr);
    }

    orvtest::TempDir m_dir{"session"};
    std::wstring m_keyFile;
    CComObject<CItemhold>* m_object = nullptr;
};

TEST_F(SessionDataTest, PairTextsNeedAnOpenKeyFile) {
    BOOL changed = TRUE;
    CString first = L"x", second = L"y";
    EXPECT_FALSE(m_object->StorePrimKeys(L"E1", L"a", L"b", nullptr, changed));
    EXPECT_FALSE(changed);
    EXPECT_FALSE(m_object->ReadPrimKeys(L"E1", first, second));
    EXPECT_EQ(first, L"x");  // unchanged
}

TEST_F(SessionDataTest, StoredPairIsCountedOnlyWhenItChanges) {
    OpenKeyFile();
    CKeyStorage& storage = m_object->GetKeyStorage();
    struct Step {
        const wchar_t* first;
        const wchar_t* second;
        BOOL changed;
        int changes;
    };
    const Step steps[] = {{L"46001.5", L"7", TRUE, 1}, {L"46001.5", L"7", FALSE, 1}, {L"46001.5", L"8", TRUE, 2}};
    for (const Step& s : steps) {
        BOOL changed = -1;
        EXPECT_TRUE(m_object->StorePrimKeys(L"E1", s.first, s.second, L"ignored", changed));
        EXPECT_EQ(changed, s.changed);
        EXPECT_EQ(storage.GetChangeCount(), s.changes);
    }
    CString text;
    ASSERT_TRUE(storage.GetCache()->m_textMap.Lookup(L"E1", text));
    EXPECT_EQ(text, L"46001.5,8");
}

TEST_F(SessionDataTest, PairTextSplitsAtItsFirstCommaWithTextOnBothSides) {
    OpenKeyFile();
    struct Case {
        const wchar_t* stored;  // null: no entry
        const wchar_t* first;
        const wchar_t* second;
    };
    const Case cases[] = {
        {L"a,b", L"a", L"b"}, {L"a,b,c", L"a", L"b,c"}, {L",b", L"", L""}, {L"a,", L"", L""},
        {L",", L"", L""},     {L"ab", L"", L""},         {nullptr, L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? orv::WideToUtf8(c.stored) : "none");
        auto& map = m_object->GetKeyStorage().GetCache()->m_textMap;
        map.RemoveAll();
        if (c.stored) map.SetAt(L"E2", c.stored);
        CString first = L"old", second = L"old";
        EXPECT_TRUE(m_object->ReadPrimKeys(L"E2", first, second));
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(second, c.second);
    }
}

TEST_F(SessionDataTest, SaveWritesChangesOnlyAndKeepsTheFileOpen) {
    OpenKeyFile();
    CKeyStorage& storage = m_object->GetKeyStorage();
    // Nothing changed: the key file is not touched (removed here, it stays away).
    std::filesystem::remove(m_keyFile);
    EXPECT_TRUE(storage.Save());
    EXPECT_FALSE(std::filesystem::exists(m_keyFile));

    BOOL changed = FALSE;
    ASSERT_TRUE(storage.SetItemKeys(L"E3", L"ID", L"17", changed, L"Ann"));
    ASSERT_TRUE(m_object->StorePrimKeys(L"E3", L"1", L"2", nullptr, changed));
    {
        CKeyStorage::SaveGuard guard(storage);
    }
    EXPECT_EQ(storage.GetChangeCount(), 0);
    EXPECT_NE(storage.GetCache(), nullptr);

    CKeyStorage reader(TRUE);
    CString error;
    ASSERT_TRUE(reader.OpenFile(m_keyFile.c_str(), error, FALSE)) << orv::WideToUtf8(error.GetString());
    CPrimKeyCache entry;
    ASSERT_TRUE(reader.GetCache()->Lookup(L"E3", entry));
    EXPECT_EQ(entry.m_strKeyValues, L"17");
    CString text;
    ASSERT_TRUE(reader.GetCache()->m_textMap.Lookup(L"E3", text));
    EXPECT_EQ(text, L"1,2");

    // Removing counts once when either map held the entry.
    EXPECT_TRUE(storage.RemoveItemKeys(L"E3"));
    EXPECT_FALSE(storage.RemoveItemKeys(L"E3"));
    EXPECT_EQ(storage.GetChangeCount(), 1);
}

TEST(FilterKeyColumns, KeepsLinkedColumnsWithValidValues) {
    std::map<std::wstring, itemhold::CDB_FieldLink> links;
    links[L"ID"].m_sqlType = 4;  // SQL_INTEGER
    links[L"ID"].m_key = 1;
    links[L"CODE"].m_sqlType = 12;  // SQL_VARCHAR
    links[L"CODE"].m_key = 1;
    for (auto& [column, link] : links) link.m_columnName = column.c_str();
    auto find = [&links](const CString& column) -> const itemhold::CDB_FieldLink* {
        auto it = links.find(std::wstring(column.GetString()));
        return it == links.end() ? nullptr : &it->second;
    };
    struct Case {
        const wchar_t* names;
        const wchar_t* values;
        BOOL result;
        const wchar_t* keptNames;  // joined with "|"
        const wchar_t* keptValues;
    };
    const Case cases[] = {
        {L"ID\tCODE", L"12\tA7", TRUE, L"ID|CODE", L"12|A7"},
        {L"ID\tOLD\tCODE", L"12\tx\tA7", TRUE, L"ID|CODE", L"12|A7"},  // unlinked column dropped
        {L"ID\tCODE", L"12", FALSE, L"", L""},                          // counts differ
        {L"ID", L"-12", TRUE, L"ID", L"-12"},                           // negative keys are keys
        {L"ID\tCODE", L"1x\tA7", FALSE, L"", L""},                      // not an integer
        {L"OLD", L"x", FALSE, L"", L""},                                // nothing linked is left
        {L"ID\tCODE", L"12\t", FALSE, L"", L""},                        // an empty key value
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(orv::WideToUtf8(c.names) + " = " + orv::WideToUtf8(c.values));
        CStringArray names, values;
        EXPECT_EQ(itemhold::FilterKeyColumns(names, values, c.names, c.values, find), c.result);
        CString keptNames, keptValues;
        for (INT_PTR i = 0; i < names.GetSize(); ++i) keptNames += (i ? L"|" : L"") + names[i];
        for (INT_PTR i = 0; i < values.GetSize(); ++i) keptValues += (i ? L"|" : L"") + values[i];
        EXPECT_EQ(keptNames, c.keptNames);
        EXPECT_EQ(keptValues, c.keptValues);
    }
}

TEST_F(SessionDataTest, RowCountIsGuardedAndItsFailuresBecomeText) {
    int rows = -1;
    CString error;
    m_app->WriteProfileInt(GetAdminOptionsSection(), L"BlockCountSQLStmt", 1);
    EXPECT_FALSE(itemhold::CountTableRows(m_object->GetConnection(), rows, error));
    EXPECT_EQ(error, L"Blocked in Advanced Admin options");
    EXPECT_EQ(rows, -1);

    // No record object: the connection reports through the object, which raises it.
    m_app->WriteProfileInt(GetAdminOptionsSection(), L"BlockCountSQLStmt", 0);
    EXPECT_FALSE(itemhold::CountTableRows(m_object->GetConnection(), rows, error));
    EXPECT_EQ(error, L"No persistent object available.");
}

}  // namespace
