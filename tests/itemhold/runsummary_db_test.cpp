// A run that failed never ends with its success summary, on every driver: a Store all whose
// row the table refuses reports the driver's text and no "Successfully saved"; a link without
// a data source never connects (to the driver manager's default data source), so no run
// reports success with nothing stored.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_fixture.h"

namespace {

// The table runs, whose titles may not begin with "refused" (a check every driver enforces).
class RunSummary : public orvtest::RunTest {
protected:
    void LinkFolder() override {
        Exec(L"CREATE TABLE runs (id INTEGER NOT NULL PRIMARY KEY, title VARCHAR(50) CHECK (title NOT LIKE 'refused%'))");
        ASSERT_NO_FATAL_FAILURE(NewFolder(orvtest::olrun::olTaskItem, L"Linked"));
        LinkTo(L"runs", {{L"id", 4, 4, L"SELECT COALESCE(MAX(id), 0) + 1 FROM runs"}});
    }
    // The info texts that announce a success.
    std::vector<std::wstring> SuccessTexts() const {
        std::vector<std::wstring> found;
        for (const auto& text : Messages(kInfo))
            if (text.find(L"Successfully") != std::wstring::npos) found.push_back(text);
        return found;
    }
};

TEST_P(RunSummary, AStoreAllWhoseRowCannotBeWrittenEndsWithoutTheSuccessSummary) {
    oltest::Obj item = NewItem(L"refused task");
    ASSERT_EQ(ConnectObject(), S_OK) << orv::WideToUtf8(ErrorDescription());
    m_sink.calls.clear();
    EXPECT_NE(m_object->Save(m_folder.get(), VARIANT_FALSE), S_OK);
    EXPECT_FALSE(Messages(kError).empty());
    EXPECT_TRUE(SuccessTexts().empty()) << Joined(SuccessTexts());
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM runs"), CString(L"0"));
    m_object->Disconnect();

    // A title the table takes: the same run succeeds and says so.
    ASSERT_EQ(item.put(L"Subject", L"accepted task"), S_OK);
    ASSERT_EQ(item.call(L"Save"), S_OK);
    ASSERT_EQ(ConnectObject(), S_OK) << orv::WideToUtf8(ErrorDescription());
    m_sink.calls.clear();
    EXPECT_EQ(m_object->Save(m_folder.get(), VARIANT_FALSE), S_OK) << Joined(Messages(kError));
    EXPECT_EQ(SuccessTexts(),
              std::vector<std::wstring>{L"-> Successfully saved 1 items(0 updated, 1 inserted, 0 unchanged, 0 conflict(s))"})
        << Joined(Messages(kInfo));
    EXPECT_EQ(Scalar(L"SELECT title FROM runs"), CString(L"accepted task"));
}

// Items that failed without ending the run (a key statement that gives no value for the
// second new item) leave the run without its success summary: it answers S_FALSE, names the
// count of the items not saved, and the other item's row is there.
TEST_P(RunSummary, AStoreAllWithItemsThatFailedEndsWithTheirCountAndWithoutTheSuccessSummary) {
    m_link->KeyColumn(L"id", 4, 4, 1, 1, L"SELECT CASE WHEN COUNT(*) = 0 THEN 1 END FROM runs");
    NewItem(L"first task");
    NewItem(L"second task");
    ASSERT_EQ(ConnectObject(), S_OK) << orv::WideToUtf8(ErrorDescription());
    m_sink.calls.clear();
    EXPECT_EQ(m_object->Save(m_folder.get(), VARIANT_FALSE), S_FALSE) << Joined(Messages(kError));
    EXPECT_TRUE(SuccessTexts().empty()) << Joined(SuccessTexts());
    EXPECT_TRUE(Has(Messages(kWarning), L"-> 1 items ware not saved because")) << Joined(Messages(kWarning));
    EXPECT_FALSE(Messages(kError).empty());
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM runs"), CString(L"1"));
    m_object->Disconnect();
}

// Without a data source the driver manager would connect to its default one (another database,
// which the run would read and write): the Connect refuses it with its reason. An attachment
// table of a data source of its own without one is refused as well; the run goes on without
// attachments.
TEST_P(RunSummary, ALinkWithoutADataSourceNeverConnects) {
    AddItem(L"new task");
    m_link->Text(L"DataSource", L"");
    const HRESULT connected = ConnectObject(0, L"", m_table.c_str(), m_folder.get());
    HRESULT saved = E_FAIL;
    if (connected == S_OK) saved = m_object->Save(m_folder.get(), VARIANT_FALSE);
    m_object->Disconnect();
    EXPECT_EQ(connected, E_FAIL);
    EXPECT_NE(saved, S_OK);
    EXPECT_EQ(ErrorDescription(), L"Can't connect to database. The folder link names no data source.");
    EXPECT_TRUE(SuccessTexts().empty()) << Joined(SuccessTexts());
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM runs"), CString(L"0"));

    m_link->Text(L"DataSource", Dsn());
    Exec(L"CREATE TABLE run_files (task_id INTEGER NOT NULL, att_nr INTEGER NOT NULL)");
    orvtest::FolderLinkWriter attachments((m_entryId + L"\\Attachments").c_str());
    attachments.Link(L" ", L"run_files");
    attachments.Number(L"AttachmentSupport", 1);
    attachments.Number(L"UseParentConnection", 0);
    attachments.Field(L"Attachment number", L"att_nr", 4, 4, 1, 0);
    attachments.KeyColumn(L"task_id", 4, 4, 1, 1);
    AfxGetApp()->WriteProfileString(attachments.SubSection(L"ParentMappings"), L"task_id", L"id");
    m_sink.calls.clear();
    ASSERT_EQ(ConnectObject(), S_OK) << orv::WideToUtf8(ErrorDescription());
    EXPECT_EQ(Messages(kError), std::vector<std::wstring>{L"Can't connect attachments database, error:The attachment "
                                                          L"table names no data source of its own."});
    EXPECT_EQ(Messages(kWarning), std::vector<std::wstring>{L"Attachment support ignored"});
    EXPECT_FALSE(m_object->GetConnection().GetAttachments());
    m_object->Disconnect();
}

ORV_DB_SUITE(RunSummary);

}  // namespace
