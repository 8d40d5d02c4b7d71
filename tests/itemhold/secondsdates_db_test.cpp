// Dates kept as seconds since 1970 through Store all on every driver: a date before 1970 is
// stored as negative seconds and loads back as the same date; a date that the conversion or the
// column cannot hold is a failure of that item alone (the message names the item and the
// field) and the run stores the other items.
#include <gtest/gtest.h>

#include <string>

#include "com/oledate.h"
#include "framework/core/core_test_util.h"
#include "run_fixture.h"

namespace {

// The task folder "Linked" and the table tasks: StartDate as seconds since 1970 ("%TIME") in a
// 32-bit column, DueDate as seconds since 1970 in UTC ("%TIME_TO_LOCAL") in a 64-bit one.
class SecondsDates : public orvtest::RunTest {
protected:
    void LinkFolder() override {
        ASSERT_NO_FATAL_FAILURE(LinkTasks(L"id INTEGER NOT NULL PRIMARY KEY, title VARCHAR(50), start_s INTEGER, due_s BIGINT",
                                          {{L"id", 4, 4, L"SELECT COALESCE(MAX(id), 0) + 1 FROM tasks"}}));
        m_link->Field(L"StartDate", L"start_s", 4, 10, 0, 0, L"%TIME");
        m_link->Field(L"DueDate", L"due_s", -5, 19, 0, 0, L"%TIME_TO_LOCAL");
    }
    // A saved task with the subject and its two dates.
    void AddTask(const wchar_t* subject, const COleDateTime& start, const COleDateTime& due) {
        oltest::Obj item = NewItem(subject);
        EXPECT_EQ(item.put(L"StartDate", _variant_t(start.m_dt, VT_DATE)), S_OK);
        EXPECT_EQ(item.put(L"DueDate", _variant_t(due.m_dt, VT_DATE)), S_OK);
        EXPECT_EQ(item.call(L"Save"), S_OK);
    }
    orvtest::TimeZoneScope m_zone{"CET-1"};  // one hour east of UTC, no daylight saving
};

TEST_P(SecondsDates, ADateBefore1970IsNegativeSecondsAndAnUnconvertibleDateFailsOnlyItsItem) {
    AddTask(L"before", COleDateTime(1969, 12, 31, 0, 0, 0), COleDateTime(2024, 1, 2, 0, 0, 0));
    // Seconds before 1901-12-13 do not fit 32 bits: the start cannot be written.
    AddTask(L"too old", COleDateTime(1900, 1, 1, 0, 0, 0), COleDateTime(2024, 3, 5, 0, 0, 0));
    AddTask(L"after", COleDateTime(2024, 3, 5, 0, 0, 0), COleDateTime(1965, 6, 1, 0, 0, 0));
    ASSERT_EQ(ConnectObject(), S_OK) << orv::WideToUtf8(ErrorDescription());

    const HRESULT stored = m_object->StoreAll(Folder());
    EXPECT_TRUE(SUCCEEDED(stored)) << std::hex << stored << " " << Joined(Messages(kError));
    EXPECT_EQ(Rows(L"SELECT title, start_s, due_s FROM tasks ORDER BY title", 3),
              (std::vector<std::wstring>{L"after|1709593200|-144727200", L"before|-90000|1704146400"}));
    // The item named, then what failed: the field and its date.
    const auto errors = Messages(kError);
    ASSERT_EQ(errors.size(), 2u) << Joined(errors);
    EXPECT_NE(errors[0].find(L"too old"), std::wstring::npos) << Joined(errors);
    EXPECT_NE(errors[1].find(L"StartDate 1900-01-01"), std::wstring::npos) << Joined(errors);
    EXPECT_TRUE(Has(Messages(kWarning), L"-> 1 items ware not saved because")) << Joined(Messages(kWarning));

    // Negative seconds load back as dates before 1970.
    Exec(L"UPDATE tasks SET start_s = -172800, due_s = -31536000 WHERE title = 'before'");
    ASSERT_EQ(m_object->LoadAll(Folder()), S_OK) << orv::WideToUtf8(ErrorDescription());
    bool seen = false;
    oltest::Obj collection = m_folder.obj(L"Items");
    for (LONG i = 1; i <= collection.get(L"Count").value.lVal; ++i) {
        oltest::Obj item = collection.obj(L"Item", {i});
        if (item.text(L"Subject") != L"before") continue;
        seen = true;
        EXPECT_EQ(COleDateTime(item.get(L"StartDate").value.date).Format(L"%Y-%m-%d"), CString(L"1969-12-30"));
        EXPECT_EQ(COleDateTime(item.get(L"DueDate").value.date).Format(L"%Y-%m-%d"), CString(L"1969-01-01"));
    }
    EXPECT_TRUE(seen);
}

ORV_DB_SUITE(SecondsDates);

}  // namespace
