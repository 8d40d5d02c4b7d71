// A run whose database goes away in its middle, on the two servers: the test's own connection
// ends every other connection of the test's database (the run's) at a point of the run, the
// run reports the failure with the driver's text and deletes no item and no row, and the next
// run, after a new Connect, completes what the first one left.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "itemhold/runpoints.h"
#include "run_fixture.h"

namespace {

using Keyed = std::map<std::wstring, std::wstring>;

class DbGone;
DbGone* g_running = nullptr;  // the test whose run passes the run points

// A sink that calls back when a status text comes.
class StatusSink : public orvtest::RecordingSink {
public:
    STDMETHOD(Invoke)(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO* info, UINT* error) override {
        const HRESULT hr = RecordingSink::Invoke(id, iid, lcid, flags, params, result, info, error);
        const auto& call = calls.back();
        if (id == DISPID_EVENT_SETSTATUSMESSAGE && !call.args.empty() && call.args[0].text == m_at && m_then) {
            auto then = std::move(m_then);
            m_then = nullptr;
            then();
        }
        return hr;
    }
    std::wstring m_at;
    std::function<void()> m_then;
};

class DbGone : public orvtest::RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // New rows take the next id.
        AfxGetApp()->WriteProfileString(m_link->SubSection(L"MandatoryKey"), L"id",
                                        L"4\t4\t1\t1\tSELECT COALESCE(MAX(id),0)+1 FROM runs");
    }
    void TearDown() override {
        itemhold::SetRunPointHook(nullptr);
        g_running = nullptr;
        RunTest::TearDown();
    }

    std::vector<std::wstring> Column(const CString& sql) {
        std::vector<std::wstring> values;
        EXPECT_TRUE(m_db.ExecDirect(sql)) << orv::WideToUtf8(sql.GetString());
        while (m_db.FetchNext()) {
            CString text;
            m_db.GetColumnText(1, text, DBFT_VARCHAR);
            values.emplace_back(text.GetString());
        }
        m_db.CloseStatement();
        return values;
    }
    // The other connections of the test's database: the run's.
    std::vector<std::wstring> RunConnections() {
        return Column(backend() == orvtest::Backend::Pg
                          ? L"SELECT pid FROM pg_stat_activity WHERE datname = current_database() "
                            L"AND pid <> pg_backend_pid()"
                          : L"SELECT ID FROM information_schema.PROCESSLIST WHERE DB = DATABASE() "
                            L"AND ID <> CONNECTION_ID()");
    }
    // Ends the run's connections and waits until the server has let them go.
    void EndRunConnections() {
        const std::vector<std::wstring> ids = RunConnections();
        EXPECT_FALSE(ids.empty());
        for (const std::wstring& id : ids)
            Exec(CString(backend() == orvtest::Backend::Pg ? L"SELECT pg_terminate_backend(" : L"KILL ") + id.c_str() +
                 (backend() == orvtest::Backend::Pg ? L")" : L""));
        for (int poll = 0; poll < 100000; ++poll) {
            const std::vector<std::wstring> left = RunConnections();
            bool gone = true;
            for (const std::wstring& id : ids)
                if (std::find(left.begin(), left.end(), id) != left.end()) gone = false;
            if (gone) return;
        }
        ADD_FAILURE() << "the run's connections did not go";
    }

    std::map<std::wstring, std::wstring> Rows() {
        std::map<std::wstring, std::wstring> rows;
        const auto ids = Column(L"SELECT id FROM runs ORDER BY id");
        const auto titles = Column(L"SELECT title FROM runs ORDER BY id");
        for (size_t i = 0; i < ids.size() && i < titles.size(); ++i) rows[ids[i]] = titles[i];
        return rows;
    }
    // Errors of the run beyond the fixed texts: the driver's own.
    bool DriverTextReported() const {
        for (const auto& text : Messages(kError))
            if (text.find(L"Error Item:") != 0 && text.find(L"Failed to") != 0 && text.size() > 20) return true;
        for (const auto& text : Messages(kWarning))
            if (text.find(L"Can't determinate the record count:") == 0 && text.size() > 40) return true;
        return false;
    }
    std::wstring Dump() const {
        std::wstring all;
        for (const auto& text : Messages(kError)) all += L"error: " + text + L"\n";
        for (const auto& text : Messages(kWarning)) all += L"warning: " + text + L"\n";
        return all;
    }
    HRESULT Connected() {
        const HRESULT hr = ConnectObject();
        SetOptions({itemhold::kOptDelOutlookItem, itemhold::kOptBlockDeleteConfirm});
        return hr;
    }
    void LinkAttachments() {
        Exec(CString(L"CREATE TABLE run_files (run_id INTEGER NOT NULL, att_nr INTEGER NOT NULL, file_name "
                     L"VARCHAR(100))"));
        orvtest::FolderLinkWriter files((m_entryId + L"\\Attachments").c_str());
        files.Link(Dsn(), L"run_files");
        files.Number(L"AttachmentSupport", 1);
        files.Field(L"Attachment number", L"att_nr", 4, 4, 1, 0);
        files.Field(L"Attachment filename", L"file_name", 12, 100);
        files.KeyColumn(L"run_id", 4, 4, 1, 1);
        AfxGetApp()->WriteProfileString(files.SubSection(L"ParentMappings"), L"run_id", L"id");
    }

public:
    // The run point and its pass at which the database goes.
    std::string m_point;
    int m_pass = 0;
    static void AtRunPoint(const char* point) {
        if (!g_running || g_running->m_point != point || --g_running->m_pass != 0) return;
        g_running->EndRunConnections();
    }
};

// Load all: the database goes before the rows are counted, or between two rows (the row's
// attachment rows are then read on the lost connection, and so is the next row where the
// driver has not fetched every row ahead).
TEST_P(DbGone, LoadAllReportsTheLossDeletesNothingAndTheNextRunCompletes) {
    struct Case {
        const char* what;
        const wchar_t* at;  // the status text at which the database goes
    } cases[] = {
        {"before the count", L"Getting number of rows in the database."},
        {"between rows", L"Inserted: first"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (n++) {
            Exec(L"DROP TABLE run_files");
            ASSERT_NO_FATAL_FAILURE(UseFolder(orvtest::olrun::olTaskItem, (L"Linked" + std::to_wstring(n)).c_str()));
            AfxGetApp()->WriteProfileString(m_link->SubSection(L"MandatoryKey"), L"id",
                                            L"4\t4\t1\t1\tSELECT COALESCE(MAX(id),0)+1 FROM runs");
        }
        Exec(L"DELETE FROM runs");
        LinkAttachments();
        AddRow(1, L"first");
        AddRow(2, L"second");
        AddRow(3, L"third");
        AddItem(L"old", L"id", L"9");  // its row is gone: only a completed run may delete it
        ASSERT_EQ(Connected(), S_OK) << orv::WideToUtf8(ErrorDescription());

        StatusSink gone;
        gone.m_at = c.at;
        gone.m_then = [this] { EndRunConnections(); };
        const DWORD cookie = orvtest::AdviseSink(m_object->GetUnknown(), gone);
        ASSERT_NE(cookie, 0u);
        m_sink.calls.clear();
        const HRESULT hr = m_object->Load(m_folder.get(), VARIANT_FALSE, VARIANT_FALSE);
        AtlUnadvise(m_object->GetUnknown(), DIID__IItemholdEvents, cookie);
        EXPECT_EQ(gone.m_then, nullptr) << "the database never went";
        EXPECT_TRUE(DriverTextReported()) << orv::WideToUtf8(Dump());
        EXPECT_EQ(Rows().size(), 3u);
        if (hr != S_OK || std::string(c.what) == "before the count") {
            // The rows could not be read to their end: no summary, no item deleted.
            EXPECT_NE(hr, S_OK) << orv::WideToUtf8(Dump());
            for (const auto& text : Messages(kInfo))
                EXPECT_EQ(text.find(L"->Successfully loaded"), std::wstring::npos);
            EXPECT_EQ(ItemsByKey()[L"9"], L"old");
        } else {
            // A driver that had every row at hand before the loss: each row has its item; what
            // failed after the loss (the rows' attachment rows) was reported.
            const auto keyed = ItemsByKey();
            for (const wchar_t* key : {L"1", L"2", L"3"}) EXPECT_EQ(keyed.count(key), 1u);
        }
        m_object->Disconnect();

        // The next run on a new connection.
        ASSERT_EQ(Connected(), S_OK) << orv::WideToUtf8(ErrorDescription());
        m_sink.calls.clear();
        EXPECT_EQ(m_object->Load(m_folder.get(), VARIANT_FALSE, VARIANT_FALSE), S_OK) << orv::WideToUtf8(Dump());
        EXPECT_EQ(ItemsByKey(), (Keyed{{L"1", L"first"}, {L"2", L"second"}, {L"3", L"third"}}));
        m_object->Disconnect();
    }
}

// Store all: the database goes before the second row is written, or just after the first row
// was inserted (before its key reached the item).
TEST_P(DbGone, StoreAllReportsTheLossDeletesNothingAndTheNextRunCompletes) {
    struct Case {
        const char* what;
        const char* point;
        int pass;
    } cases[] = {
        {"before the second row", "before-row-write", 2},
        {"after the first insert", "row-inserted", 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (n++) {
            ASSERT_NO_FATAL_FAILURE(UseFolder(orvtest::olrun::olTaskItem, (L"Linked" + std::to_wstring(n)).c_str()));
            AfxGetApp()->WriteProfileString(m_link->SubSection(L"MandatoryKey"), L"id",
                                            L"4\t4\t1\t1\tSELECT COALESCE(MAX(id),0)+1 FROM runs");
        }
        Exec(L"DELETE FROM runs");
        AddRow(7, L"kept");  // a row of no item: a store never deletes it
        for (const wchar_t* subject : {L"alpha", L"beta", L"gamma"}) AddItem(subject);
        ASSERT_EQ(Connected(), S_OK) << orv::WideToUtf8(ErrorDescription());

        m_point = c.point;
        m_pass = c.pass;
        g_running = this;
        itemhold::SetRunPointHook(&DbGone::AtRunPoint);
        m_sink.calls.clear();
        EXPECT_NE(m_object->Save(m_folder.get(), VARIANT_FALSE), S_OK);
        itemhold::SetRunPointHook(nullptr);
        g_running = nullptr;
        EXPECT_LE(m_pass, 0) << "the database never went";
        EXPECT_TRUE(DriverTextReported()) << orv::WideToUtf8(Dump());
        // Nothing was deleted: the kept row and every item are there; what was stored is there once.
        const auto rows = Rows();
        EXPECT_EQ(rows.count(L"7"), 1u);
        EXPECT_LE(rows.size(), 2u);
        EXPECT_EQ(Items().size(), 3u);
        m_object->Disconnect();

        ASSERT_EQ(Connected(), S_OK) << orv::WideToUtf8(ErrorDescription());
        m_sink.calls.clear();
        EXPECT_EQ(m_object->Save(m_folder.get(), VARIANT_FALSE), S_OK) << orv::WideToUtf8(Dump());
        // Every item has one row and carries its key; the kept row stays.
        std::set<std::wstring> titles;
        for (const auto& [id, title] : Rows()) titles.insert(title);
        EXPECT_EQ(titles, (std::set<std::wstring>{L"alpha", L"beta", L"gamma", L"kept"}));
        EXPECT_EQ(Rows().size(), 4u);
        const auto keyed = ItemsByKey();
        EXPECT_EQ(keyed.size(), 3u);
        EXPECT_EQ(keyed.count(L""), 0u);
        for (const auto& [key, subject] : keyed) EXPECT_EQ(Rows()[key], subject);
        m_object->Disconnect();
    }
}

ORV_SERVER_SUITE(DbGone);

}  // namespace
