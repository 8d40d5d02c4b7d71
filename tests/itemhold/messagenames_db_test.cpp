// The run messages name their item, on every driver: a contact's status and error lines carry
// its subject, else its full name, file-as or company, else its entry id, and no line ends with
// an empty name or an empty reason ("Failed to save: " with nothing after it).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_fixture.h"

namespace {

using oltest::Obj;

// A contact folder linked to runs: the Subject to title, CompanyName to company (which may not
// begin with "refused", a check every driver enforces); new keys from the table's highest.
class MessageNames : public orvtest::RunTest {
protected:
    void LinkFolder() override {
        Exec(L"CREATE TABLE runs (id INTEGER NOT NULL PRIMARY KEY, title VARCHAR(50), company VARCHAR(50) "
             L"CHECK (company NOT LIKE 'refused%'))");
        ASSERT_NO_FATAL_FAILURE(NewFolder(orvtest::olrun::olContactItem, L"Contacts"));
        LinkTo(L"runs", {{L"id", 4, 4, L"SELECT COALESCE(MAX(id), 0) + 1 FROM runs"}});
        m_link->Field(L"Company (Name)", L"company", 12, 50);
    }
    // A saved contact with the property values.
    Obj AddContact(std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> values) {
        Obj item = m_folder.obj(L"Items").obj(L"Add");
        for (const auto& [name, value] : values) EXPECT_EQ(item.put(name, value), S_OK) << orv::WideToUtf8(name);
        EXPECT_EQ(item.call(L"Save"), S_OK);
        return item;
    }
    // Every text of the run that names an item or a reason ends with one.
    static void ExpectNoEmptyEnd(const std::vector<std::wstring>& texts) {
        for (const auto& text : texts) {
            EXPECT_FALSE(text.empty());
            const size_t end = text.find_last_not_of(L' ');
            EXPECT_TRUE(end != std::wstring::npos && text[end] != L':') << orv::WideToUtf8(text);
        }
    }
};

TEST_P(MessageNames, AStoredOrLoadedContactIsNamedByItsBestName) {
    AddContact({{L"FullName", L"Ann Smith"}});
    AddContact({{L"CompanyName", L"Acme Ltd"}});
    const Obj nameless = AddContact({{L"Email1Address", L"nobody@example.org"}});
    ASSERT_EQ(ConnectObject(), S_OK) << orv::WideToUtf8(ErrorDescription());
    m_sink.calls.clear();
    EXPECT_EQ(m_object->Save(m_folder.get(), VARIANT_FALSE), S_OK) << Joined(Messages(kError));
    const auto stored = Statuses();
    EXPECT_TRUE(Has(stored, L"Inserted: Ann Smith")) << Joined(stored);
    EXPECT_TRUE(Has(stored, L"Inserted: Acme Ltd")) << Joined(stored);
    EXPECT_TRUE(Has(stored, L"Inserted: (item " + nameless.text(L"EntryID") + L")")) << Joined(stored);
    ExpectNoEmptyEnd(stored);
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM runs"), CString(L"3"));
    m_object->Disconnect();

    // A row of a company only, loaded into a new contact.
    Exec(L"INSERT INTO runs (id, company) VALUES (10, 'Bolt Works')");
    ASSERT_EQ(ConnectObject(), S_OK) << orv::WideToUtf8(ErrorDescription());
    m_sink.calls.clear();
    EXPECT_EQ(m_object->Load(m_folder.get(), VARIANT_FALSE, VARIANT_FALSE), S_OK) << Joined(Messages(kError));
    const auto loaded = Statuses();
    EXPECT_TRUE(Has(loaded, L"Inserted: Bolt Works")) << Joined(loaded);
    ExpectNoEmptyEnd(loaded);
    m_object->Disconnect();
}

TEST_P(MessageNames, AFailedStoreNamesTheContactAndItsReason) {
    AddContact({{L"CompanyName", L"refused Co"}});
    ASSERT_EQ(ConnectObject(), S_OK) << orv::WideToUtf8(ErrorDescription());
    m_sink.calls.clear();
    EXPECT_NE(m_object->Save(m_folder.get(), VARIANT_FALSE), S_OK);
    const auto errors = Messages(kError);
    EXPECT_TRUE(Has(errors, L"Error Item:refused Co")) << Joined(errors);
    ExpectNoEmptyEnd(errors);
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM runs"), CString(L"0"));
    m_object->Disconnect();
}

// An item the run cannot open whose failure comes without a text: the line still gives a reason.
TEST_P(MessageNames, AFailureWithoutATextStillGivesAReason) {
    const Obj item = AddContact({{L"FullName", L"Ann Smith"}});
    ASSERT_EQ(ConnectObject(), S_OK) << orv::WideToUtf8(ErrorDescription());
    EXPECT_EQ(m_object->Save(m_folder.get(), VARIANT_FALSE), S_OK) << Joined(Messages(kError));
    m_object->Disconnect();
    ASSERT_EQ(ConnectObject(), S_OK) << orv::WideToUtf8(ErrorDescription());
    m_sink.calls.clear();
    ASSERT_EQ(orvtest::olrun::test::FailNextCall(m_outlook.get(), L"GetItemFromID", E_FAIL), S_OK);
    ASSERT_EQ(orvtest::olrun::test::DeferNextFailureTexts(m_outlook.get()), S_OK);
    m_object->Load(m_folder.get(), VARIANT_FALSE, VARIANT_FALSE);
    std::vector<std::wstring> texts = Messages(kError);
    for (const auto& warning : Messages(kWarning)) texts.push_back(warning);
    bool named = false;
    for (const auto& text : texts) named = named || text.rfind(L"Can't read item ", 0) == 0;
    EXPECT_TRUE(named) << Joined(texts);
    ExpectNoEmptyEnd(texts);
    m_object->Disconnect();
}

ORV_DB_SUITE(MessageNames);

}  // namespace
