// The conflict rules through whole runs on every driver: an item stored by "Store all" into a
// link whose "modified" column takes the item's LastModificationTime, then changed on both
// sides (the row's title and time in the table, the item's subject in Outlook since its last
// transfer), then "Load all" or "Store all" again under each rule: which side wins, what the
// run counts, and the "MaxTimeDifferenceSeconds" tolerance (times within it are equal, beyond
// it they decide).
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "com/oledate.h"
#include "framework/outlook/ownitemprops.h"
#include "itemhold/fieldlink.h"
#include "run_fixture.h"
#include "time/clock.h"

namespace {

using oltest::Obj;

enum class Pass { Load, Store };

class ConflictRuns : public orvtest::RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Exec(L"DROP TABLE runs");
        Exec(CString(L"CREATE TABLE runs (id INTEGER NOT NULL PRIMARY KEY, title VARCHAR(50) CHECK (title <> "
                     L"'refused'), modified ") +
             (backend() == orvtest::Backend::MariaDb ? L"DATETIME" : L"TIMESTAMP") + L")");
    }

    // A new folder with one item stored into its row under the settings.
    void Prepare(const wchar_t* conflictResolution, int tolerance) {
        ASSERT_NO_FATAL_FAILURE(UseFolder(orvtest::olrun::olTaskItem, (L"Linked" + std::to_wstring(++m_folders)).c_str()));
        Exec(L"DELETE FROM runs");
        m_link->Field(L"LastModificationTime", L"modified", 93, 19);
        m_link->Text(L"ConflictResolution", conflictResolution);
        AfxGetApp()->WriteProfileString(m_link->SubSection(L"MandatoryKey"), L"id",
                                        L"4\t4\t1\t1\tSELECT COALESCE(MAX(id),0)+1 FROM runs");
        orvtest::FolderLinkWriter::AdminOption(L"MaxTimeDifferenceSeconds", tolerance);
        m_item = Obj();
        m_item = Obj(m_folder.obj(L"Items").obj(L"Add"));
        ASSERT_EQ(S_OK, m_item.put(L"Subject", L"first"));
        ASSERT_EQ(S_OK, m_item.call(L"Save"));
        ASSERT_EQ(ConnectObject(), S_OK) << orv::WideToUtf8(ErrorDescription());
        SetOptions({});
        ASSERT_EQ(m_object->Save(m_folder.get(), VARIANT_FALSE), S_OK) << orv::WideToUtf8(ErrorDescription());
        ASSERT_EQ(Scalar(L"SELECT title FROM runs WHERE id = 1"), CString(L"first"));
        ASSERT_FALSE(Scalar(L"SELECT modified FROM runs WHERE id = 1").IsEmpty());
        EXPECT_EQ(m_object->Disconnect(), S_OK);
    }
    // The item changed in Outlook since its last transfer: a new subject, and the transfer it
    // remembers made long ago.
    void ChangeItem(const wchar_t* subject = L"outlook") {
        ASSERT_EQ(S_OK, m_item.put(L"Subject", subject));
        ASSERT_EQ(S_OK, m_item.call(L"Save"));
        const _variant_t object = m_item.get(L"MAPIOBJECT").value;
        IMAPIProp* prop = nullptr;
        ASSERT_EQ(S_OK, object.punkVal->QueryInterface(IID_IMAPIProp, reinterpret_cast<void**>(&prop)));
        BOOL changed = FALSE;
        ULONG tag = 0;
        CString error;
        EXPECT_TRUE(WriteLastModificationProp(prop, L"20200101 00:00:00", L"20200101 00:00:00", changed, tag, error))
            << orv::WideToUtf8(error.GetString());
        EXPECT_EQ(S_OK, prop->SaveChanges(KEEP_OPEN_READWRITE));
        prop->Release();
    }
    // The item's modification time as the link reads it, as an OLE date.
    double ItemTime() {
        itemhold::CDB_FieldLink* link = m_object->GetFieldLinks().FindByOutlookField(L"LastModificationTime");
        EXPECT_NE(link, nullptr);
        if (!link) return 0;
        itemhold::COutlookItemWrapper wrapper(m_object);
        m_item.get()->AddRef();
        wrapper.AttachDispatch(m_item.get());
        CString text, error;
        EXPECT_TRUE(link->TryGetItemValue(text, &wrapper, &error)) << orv::WideToUtf8(error.GetString());
        return link->DBValueToDate(text);
    }
    // The row changed in the table: a new title and a time `seconds` away from the item's (on
    // the item's day when the shift is below a day).
    void ChangeRow(double itemTime, int seconds) {
        const double dayPart = itemTime - static_cast<long long>(itemTime);
        const int secondOfDay = static_cast<int>(dayPart * 86400.0 + 0.5);
        if (seconds > 0 && seconds < 86400 && secondOfDay + seconds >= 86400) seconds = -seconds;
        SYSTEMTIME parts{};
        ASSERT_TRUE(VariantTimeToSystemTime(itemTime + seconds / 86400.0, &parts));
        CString sql;
        sql.Format(L"UPDATE runs SET title = 'database', modified = '%04d-%02d-%02d %02d:%02d:%02d' WHERE id = 1",
                   parts.wYear, parts.wMonth, parts.wDay, parts.wHour, parts.wMinute, parts.wSecond);
        Exec(sql);
    }
    std::wstring Summary(Pass run) const {
        const std::wstring start = run == Pass::Load ? L"->Successfully loaded " : L"-> Successfully saved ";
        for (const auto& text : Messages(kInfo))
            if (text.rfind(start, 0) == 0) return text;
        return L"";
    }

    int m_folders = 0;
    Obj m_item;
};

TEST_P(ConflictRuns, EachRuleDecidesAWholeRunByTheModificationTimes) {
    struct Case {
        const char* what;
        Pass run;
        const wchar_t* settings;  // ConflictResolution
        int tolerance;            // MaxTimeDifferenceSeconds
        int rowSeconds;           // the row's time from the item's
        const wchar_t* subject;   // the item's after the run
        const wchar_t* title;     // the row's after the run
        const wchar_t* counts;    // "updated, inserted, unchanged, conflict(s)" of the summary
        bool writesDuringLoad = false;  // the item wins a load: it is stored by the load
    };
    constexpr int kDay = 86400;
    const std::vector<Case> cases = {
        {"load, rule 0 ignores", Pass::Load, L"1,0,0", 1, kDay, L"outlook", L"database",
         L"0 updated, 0 inserted, 0 unchanged, 1 conflict(s)"},
        {"store, rule 0 ignores", Pass::Store, L"1,0,0", 1, -kDay, L"outlook", L"database",
         L"0 updated, 0 inserted, 0 unchanged, 1 conflict(s)"},
        {"load, Outlook wins by storing", Pass::Load, L"1,1,0", 1, kDay, L"outlook", L"outlook",
         L"0 updated, 0 inserted, 0 unchanged, 1 conflict(s)", true},
        {"store, Outlook wins", Pass::Store, L"1,1,0", 1, kDay, L"outlook", L"outlook",
         L"1 updated, 0 inserted, 0 unchanged, 0 conflict(s)"},
        {"store, the database wins by loading", Pass::Store, L"1,2,0", 1, -kDay, L"database", L"database",
         L"0 updated, 0 inserted, 0 unchanged, 1 conflict(s)"},
        {"load, the newer item wins", Pass::Load, L"1,3,0", 1, -kDay, L"outlook", L"outlook",
         L"0 updated, 0 inserted, 0 unchanged, 1 conflict(s)", true},
        {"store, the newer item wins", Pass::Store, L"1,3,0", 1, -kDay, L"outlook", L"outlook",
         L"1 updated, 0 inserted, 0 unchanged, 0 conflict(s)"},
        {"store, the newer row wins", Pass::Store, L"1,3,0", 1, kDay, L"database", L"database",
         L"0 updated, 0 inserted, 0 unchanged, 1 conflict(s)"},
        {"load, the database wins", Pass::Load, L"1,2,0", 1, -kDay, L"database", L"database",
         L"1 updated, 0 inserted, 0 unchanged, 0 conflict(s)"},
        {"load, the newer row wins", Pass::Load, L"1,3,0", 1, kDay, L"database", L"database",
         L"1 updated, 0 inserted, 0 unchanged, 0 conflict(s)"},
        {"load, within the tolerance equal and loaded", Pass::Load, L"1,0,0", 5, 3, L"database", L"database",
         L"1 updated, 0 inserted, 0 unchanged, 0 conflict(s)"},
        // The tolerance: within it the times are equal, beyond it they differ.
        {"load, within the tolerance equal and ignored", Pass::Load, L"1,0,1", 5, 3, L"outlook", L"database",
         L"0 updated, 0 inserted, 1 unchanged, 0 conflict(s)"},
        {"store, within the tolerance equal and ignored", Pass::Store, L"1,0,1", 5, -3, L"outlook", L"database",
         L"0 updated, 0 inserted, 1 unchanged, 0 conflict(s)"},
        {"load, beyond the tolerance a conflict", Pass::Load, L"1,0,1", 5, 10, L"outlook", L"database",
         L"0 updated, 0 inserted, 0 unchanged, 1 conflict(s)"},
        {"store, beyond the tolerance a conflict", Pass::Store, L"1,0,1", 5, -10, L"outlook", L"database",
         L"0 updated, 0 inserted, 0 unchanged, 1 conflict(s)"},
        {"load, a one-second tolerance", Pass::Load, L"1,0,1", 1, 2, L"outlook", L"database",
         L"0 updated, 0 inserted, 0 unchanged, 1 conflict(s)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(Prepare(c.settings, c.tolerance));
        ASSERT_NO_FATAL_FAILURE(ChangeItem());
        ASSERT_EQ(ConnectObject(), S_OK) << orv::WideToUtf8(ErrorDescription());
        SetOptions({});
        ASSERT_NO_FATAL_FAILURE(ChangeRow(ItemTime(), c.rowSeconds));
        m_sink.calls.clear();
        const HRESULT hr = c.run == Pass::Load ? m_object->Load(m_folder.get(), VARIANT_FALSE, VARIANT_FALSE)
                                              : m_object->Save(m_folder.get(), VARIANT_FALSE);
        EXPECT_EQ(hr, S_OK) << orv::WideToUtf8(ErrorDescription());
        for (const auto& text : Messages(kError)) ADD_FAILURE() << orv::WideToUtf8(text);
        EXPECT_EQ(Summary(c.run), (c.run == Pass::Load ? L"->Successfully loaded 1 items(" : L"-> Successfully saved 1 items(") +
                                      std::wstring(c.counts) + L")");
        EXPECT_EQ(orvtest::RunTest::Items().at(0).subject, c.subject);
        EXPECT_EQ(Scalar(L"SELECT title FROM runs WHERE id = 1"), CString(c.title));
        EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM runs"), CString(L"1"));
        EXPECT_EQ(m_object->Disconnect(), S_OK);
    }
}

// A row write of a load that the database refuses (the item that wins stored into its row) is
// the run's failure, with the row and the item left as they were.
// "Newer wins" and items edited in Outlook a moment after a load (the clock set: the load at
// a whole second, the edits a second later, inside the tolerance of the old comparison of the
// item's time with the load's own write): the next Load all finds each edit newer than its
// row, counts the conflicts and stores the items; a Load all before the edits finds the
// load's own saves unchanged. Keys on the items and in a key file.
TEST_P(ConflictRuns, AnEditAMomentAfterALoadIsNewerThanItsRow) {
    struct ClockGuard {
        ~ClockGuard() { orv::ResetClock(); }
    } clock;
    constexpr int kRows = 5;
    for (bool keyFile : {false, true}) {
        SCOPED_TRACE(keyFile ? "key file" : "keys on items");
        ASSERT_NO_FATAL_FAILURE(
            UseFolder(orvtest::olrun::olTaskItem, (L"Linked" + std::to_wstring(++m_folders)).c_str()));
        Exec(L"DELETE FROM runs");
        for (int i = 1; i <= kRows; ++i) {
            CString sql;
            sql.Format(L"INSERT INTO runs (id, title, modified) VALUES (%d, 'row %d', '2026-01-01 10:00:00')", i, i);
            Exec(sql);
        }
        m_link->Field(L"LastModificationTime", L"modified", 93, 19);
        m_link->Text(L"ConflictResolution", L"1,3");
        orvtest::FolderLinkWriter::AdminOption(L"MaxTimeDifferenceSeconds", 1);
        if (keyFile) UseKeyFile((L"moment" + std::to_wstring(m_folders) + L".ov").c_str());
        const long long base = static_cast<long long>(std::time(nullptr)) + 3600;
        orv::SetClockTime(base);
        ASSERT_EQ(ConnectObject(), S_OK) << orv::WideToUtf8(ErrorDescription());
        SetOptions({});
        ASSERT_EQ(m_object->Load(m_folder.get(), VARIANT_FALSE, VARIANT_FALSE), S_OK) << Joined(Messages(kError));
        ASSERT_EQ(ItemCount(), kRows);
        m_sink.calls.clear();
        ASSERT_EQ(m_object->Load(m_folder.get(), VARIANT_FALSE, VARIANT_FALSE), S_OK) << Joined(Messages(kError));
        EXPECT_NE(Summary(Pass::Load).find(L" 0 conflict(s))"), std::wstring::npos) << orv::WideToUtf8(Summary(Pass::Load));

        orv::SetClockTime(base + 1);
        Obj items = m_folder.obj(L"Items");
        for (LONG i = 1; i <= kRows; ++i) {
            Obj item = items.obj(L"Item", {i});
            ASSERT_EQ(S_OK, item.put(L"Subject", (L"edited " + item.text(L"Subject")).c_str()));
            ASSERT_EQ(S_OK, item.call(L"Save"));
        }
        m_sink.calls.clear();
        ASSERT_EQ(m_object->Load(m_folder.get(), VARIANT_FALSE, VARIANT_FALSE), S_OK) << Joined(Messages(kError));
        EXPECT_EQ(Summary(Pass::Load),
                  L"->Successfully loaded 5 items(0 updated, 0 inserted, 0 unchanged, 5 conflict(s))");
        for (const orvtest::RunItem& item : Items()) EXPECT_EQ(item.subject.rfind(L"edited row ", 0), 0u);
        EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM runs WHERE title LIKE 'edited row %'"), CString(L"5"));
        EXPECT_EQ(m_object->Disconnect(), S_OK);
    }
}

TEST_P(ConflictRuns, AWinnersStoreThatFailsFailsTheLoad) {
    for (const wchar_t* rule : {L"1,1,0", L"1,3,0"}) {
        SCOPED_TRACE(orv::WideToUtf8(rule));
        ASSERT_NO_FATAL_FAILURE(Prepare(rule, 1));
        ASSERT_NO_FATAL_FAILURE(ChangeItem(L"refused"));
        ASSERT_EQ(ConnectObject(), S_OK) << orv::WideToUtf8(ErrorDescription());
        SetOptions({});
        // Outlook wins by its rule: the row is older than the item.
        ASSERT_NO_FATAL_FAILURE(ChangeRow(ItemTime(), -86400));
        m_sink.calls.clear();
        EXPECT_TRUE(FAILED(m_object->Load(m_folder.get(), VARIANT_FALSE, VARIANT_FALSE)));
        EXPECT_FALSE(Messages(kError).empty());
        // The failed run ends with its error and its count, never with the success summary.
        for (const auto& info : Messages(kInfo))
            EXPECT_EQ(info.find(L"Successfully"), std::wstring::npos) << orv::WideToUtf8(info);
        EXPECT_TRUE(Has(Messages(kWarning), L"-> 1 items were not loaded")) << Joined(Messages(kWarning));
        EXPECT_EQ(orvtest::RunTest::Items().at(0).subject, L"refused");
        EXPECT_EQ(Scalar(L"SELECT title FROM runs WHERE id = 1"), CString(L"database"));
        EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM runs"), CString(L"1"));
        m_object->Disconnect();
    }
}

ORV_DB_SUITE(ConflictRuns);

}  // namespace
