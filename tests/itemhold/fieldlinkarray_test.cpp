// The folder's field links at run time: lookups by column and field name with their caches,
// removal of unlinked links, reading all linked values of an item (a meeting request through
// its associated appointment), writing them in the order the item needs, the failures of
// single writes, and key values merged into a record.
#include <functional>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/exceptions.h"
#include "com/comerror.h"
#include "itemhold/fieldlinkarray.h"
#include "itemhold/itemwrapper.h"
#include "mapi/mapicode.h"
#include "support/outlook_app_fixture.h"
#include "app_fixture.h"

namespace {

using namespace itemhold;
using orvtest::ItemholdAppTest;
using orvtest::TestSessionData;
namespace ol = orv::outlook;

constexpr ULONG kTagLastModificationTime = 0x30080040;

// A link whose item access is scripted: writes are logged as "field=value" and end as told;
// reads answer the item's subject (or fail as told).
class CScriptedLink : public CDB_FieldLink {
public:
    enum class Write { Changed, Unchanged, Refused, ComError, DispatchError };

    CScriptedLink(std::vector<std::wstring>* log, LPCTSTR field, LPCTSTR column, int fieldId = 70000,
                  ULONG tag = 0)
        : m_log(log) {
        m_outlookFieldName = field;
        m_columnName = column;
        m_fieldId = fieldId;
        m_mapiTag = tag;
    }

    BOOL SetItemValue(const CString& value, COutlookItemWrapper*, BOOL compareFirst) override {
        m_written = 0;
        m_compareFirst = compareFirst;
        if (m_log) m_log->push_back(std::wstring(m_outlookFieldName.GetString()) + L"=" + value.GetString());
        m_warnings.Add(L"note from " + m_outlookFieldName);
        switch (m_write) {
            case Write::Changed: m_written = 1; return TRUE;
            case Write::Unchanged: return TRUE;
            case Write::Refused: return FALSE;
            case Write::ComError: _com_issue_error(m_comError);
            case Write::DispatchError: AfxThrowOleDispatchException(11000, m_dispatchText);
        }
        return FALSE;
    }
    BOOL GetItemValue(CString& value, COutlookItemWrapper* item) override {
        if (m_readFails) AfxThrowOleDispatchException(11000, L"no such property");
        value = m_readValue.IsEmpty() ? item->GetSubject() : m_readValue;
        return TRUE;
    }

    std::vector<std::wstring>* m_log;
    Write m_write = Write::Changed;
    HRESULT m_comError = E_FAIL;
    CString m_dispatchText;
    CString m_readValue;
    bool m_readFails = false;
    BOOL m_compareFirst = -1;
};

class FieldLinkArrayTest : public ItemholdAppTest {
protected:
    CScriptedLink* Add(CDB_FieldLinkArray& links, LPCTSTR field, LPCTSTR column, int fieldId = 70000, ULONG tag = 0) {
        auto* link = new CScriptedLink(&m_log, field, column, fieldId, tag);
        links.Add(link);
        return link;
    }
    static CStringArray Texts(std::initializer_list<const wchar_t*> items) {
        CStringArray texts;
        for (const wchar_t* t : items) texts.Add(t);
        return texts;
    }
    static std::vector<std::wstring> Vector(const CStringArray& texts) {
        std::vector<std::wstring> out;
        for (INT_PTR i = 0; i < texts.GetSize(); ++i) out.emplace_back(texts[i].GetString());
        return out;
    }

    TestSessionData m_session;
    std::vector<std::wstring> m_log;
};

TEST_F(FieldLinkArrayTest, LookupsIgnoreCaseAndTheLastOfEqualNamesWins) {
    CDB_FieldLinkArray links(&m_session);
    CScriptedLink* first = Add(links, L"Subject", L"Title");
    CScriptedLink* second = Add(links, L"Body", L"TITLE");
    EXPECT_EQ(second, links.FindByColumn(L"title"));
    EXPECT_EQ(second, links.FindByColumn(L"Title"));
    EXPECT_EQ(first, links.FindByOutlookField(L"SUBJECT"));
    EXPECT_EQ(first, links.FindByOutlookField(L"subject"));
    EXPECT_EQ(nullptr, links.FindByColumn(L""));
    EXPECT_EQ(nullptr, links.FindByColumn(nullptr));
    EXPECT_EQ(nullptr, links.FindByOutlookField(L"Location"));
    // Names of other lengths: a prefix or an extension of a link's name is not that name; a
    // name ends at its first NUL, as the comparison reads it.
    EXPECT_EQ(nullptr, links.FindByOutlookField(L"Sub"));
    EXPECT_EQ(nullptr, links.FindByOutlookField(L"Subjects"));
    CScriptedLink* withNul = Add(links, L"Location", L"Room");
    withNul->m_outlookFieldName = CString(L"Location\0old", 12);
    EXPECT_EQ(withNul, links.FindByOutlookField(L"LOCATION"));
    EXPECT_EQ(nullptr, links.FindByOutlookField(L"Locatio"));
    links.RemoveAt(2);
    delete withNul;

    // A cached position that no longer points at a link of the name is not trusted.
    links.SetAt(1, nullptr);
    delete second;
    EXPECT_EQ(first, links.FindByColumn(L"title"));
    second = new CScriptedLink(&m_log, L"Body", L"Other");
    links.SetAt(1, second);
    EXPECT_EQ(first, links.FindByColumn(L"TITLE"));
    EXPECT_EQ(second, links.FindByColumn(L"other"));
}

TEST_F(FieldLinkArrayTest, RemoveUnlinkedKeepsMandatoryAndKeyColumnsWithoutName) {
    CDB_FieldLinkArray links(&m_session);
    Add(links, L"Subject", L"Title");
    Add(links, L"Body", L"");
    Add(links, L"Importance", L"Prio", 0);
    Add(links, L"", L"Id", 0)->m_key = 1;
    Add(links, L"", L"")->m_mandatory = 1;
    ASSERT_NE(nullptr, links.FindByOutlookField(L"Body"));  // cached, then removed
    links.RemoveUnlinked();
    ASSERT_EQ(3, links.GetSize());
    EXPECT_EQ(L"Title", links.GetLink(0)->m_columnName);
    EXPECT_EQ(L"Id", links.GetLink(1)->m_columnName);
    EXPECT_EQ(1, links.GetLink(2)->m_mandatory);
    EXPECT_EQ(nullptr, links.FindByOutlookField(L"Body"));
    EXPECT_EQ(nullptr, links.FindByColumn(L"Prio"));
}

TEST_F(FieldLinkArrayTest, AnotherFolderIdDeletesTheLinks) {
    CDB_FieldLinkArray links(&m_session);
    links.SetFolderID(L"00AB");
    Add(links, L"Subject", L"Title");
    links.SetFolderID(L"00ab");  // the same folder
    EXPECT_EQ(1, links.GetSize());
    EXPECT_EQ(L"00ab", links.m_folderId);
    links.SetFolderID(L"00AC");
    EXPECT_EQ(0, links.GetSize());
    EXPECT_FALSE(links.IsAttachmentLinks());
    links.SetFolderID(L"00AC\\Attachments");
    EXPECT_TRUE(links.IsAttachmentLinks());
    links.SetFolderID(L"00AC\\attachments");
    EXPECT_FALSE(links.IsAttachmentLinks());
}

TEST_F(FieldLinkArrayTest, NormalPassWritesLateFieldsLastInTheirOrder) {
    CDB_FieldLinkArray links(&m_session);
    Add(links, L"RecurrencePattern", L"Rec");
    Add(links, L"End", L"Until");
    Add(links, L"DueDate", L"Due");
    CScriptedLink* subject = Add(links, L"Subject", L"Title");
    Add(links, L"Importance", L"Prio");
    Add(links, L"Categories", L"Cats", 70000, 0x0E1D001F);  // written through MAPI
    Add(links, L"Outlook Folder Name", L"Folder", IDS_FIELD_FOLDER_NAME);  // read-only
    Add(links, L"Body", L"Text", 0);                                        // no field id
    COutlookItemWrapper item(&m_session);
    BOOL changed = FALSE;
    ASSERT_EQ(S_OK, links.SetItemValues(Texts({L"Rec", L"Until", L"Due", L"title", L"Cats", L"Folder", L"Text",
                                               L"Missing", L"Prio"}),
                                        Texts({L"r", L"u", L"d", L"t", L"c", L"f", L"x", L"m", L"p"}), &item, changed,
                                        1, FALSE));
    EXPECT_EQ((std::vector<std::wstring>{L"Subject=t", L"Importance=p", L"End=u", L"DueDate=d",
                                         L"RecurrencePattern=r"}),
              m_log);
    EXPECT_TRUE(changed);
    EXPECT_EQ(1, subject->m_compareFirst);  // the write option reaches the link as it is
    links.SetLinkValue(subject, L"t", &item, 0);
    EXPECT_EQ(0, subject->m_compareFirst);
    // Every written link's warnings moved to the array, in the order of the writes.
    EXPECT_EQ((std::vector<std::wstring>{L"note from Subject", L"note from Importance", L"note from End",
                                         L"note from DueDate", L"note from RecurrencePattern"}),
              Vector(links.m_warnings));
}

TEST_F(FieldLinkArrayTest, RepeatedWritesFollowChangesToTheColumnsAndTheLinks) {
    CDB_FieldLinkArray links(&m_session);
    CScriptedLink* subject = Add(links, L"Subject", L"Title");
    CScriptedLink* importance = Add(links, L"Importance", L"Prio");
    CScriptedLink* body = Add(links, L"Body", L"Text");
    COutlookItemWrapper item(&m_session);
    // Each step changes the links (or nothing) and writes the columns again, row after row.
    struct Step {
        const wchar_t* what;
        std::function<void()> change;
        std::initializer_list<const wchar_t*> columns;
        std::vector<std::wstring> writes;
    };
    const Step steps[] = {
        {L"first row", [] {}, {L"Title", L"Prio", L"Text"}, {L"Subject=0", L"Importance=1", L"Body=2"}},
        {L"same columns again", [] {}, {L"Title", L"Prio", L"Text"}, {L"Subject=0", L"Importance=1", L"Body=2"}},
        {L"another order", [] {}, {L"Text", L"Title", L"Prio"}, {L"Body=0", L"Subject=1", L"Importance=2"}},
        {L"another case", [] {}, {L"TEXT", L"title", L"Prio"}, {L"Body=0", L"Subject=1", L"Importance=2"}},
        {L"a link renamed its column", [&] { body->m_columnName = L"Note"; },
         {L"TEXT", L"title", L"Prio"}, {L"Subject=1", L"Importance=2"}},
        {L"the new name", [] {}, {L"Note", L"Title", L"Prio"}, {L"Body=0", L"Subject=1", L"Importance=2"}},
        {L"a link became read-only", [&] { subject->m_fieldId = IDS_FIELD_FOLDER_NAME; },
         {L"Note", L"Title", L"Prio"}, {L"Body=0", L"Importance=2"}},
        {L"writable again, now a late field", [&] {
             subject->m_fieldId = 70000;
             subject->m_outlookFieldName = L"End";
         },
         {L"Note", L"Title", L"Prio"}, {L"Body=0", L"Importance=2", L"End=1"}},
        {L"a link written through MAPI", [&] { importance->m_mapiTag = 0x0E1D001F; },
         {L"Note", L"Title", L"Prio"}, {L"Body=0", L"End=1"}},
        {L"a link replaced in its place", [&] {
             links.SetAt(0, new CScriptedLink(&m_log, L"Location", L"Title"));
             delete subject;
         },
         {L"Note", L"Title", L"Prio"}, {L"Body=0", L"Location=1"}},
        {L"links removed", [&] { links.RemoveUnlinked(); body->m_columnName.Empty(); },
         {L"Note", L"Title", L"Prio"}, {L"Location=1"}},
    };
    for (const Step& step : steps) {
        step.change();
        CStringArray values;
        for (size_t i = 0; i < step.columns.size(); ++i) values.Add(CString(std::to_wstring(i).c_str()));
        m_log.clear();
        BOOL changed = FALSE;
        ASSERT_EQ(S_OK, links.SetItemValues(Texts(step.columns), values, &item, changed, 1, FALSE)) << step.what;
        EXPECT_EQ(step.writes, m_log) << step.what;
    }
}

TEST_F(FieldLinkArrayTest, ChangedCountsOnlyLinksThatTrackWritesAndWrote) {
    struct Case {
        CScriptedLink::Write outcome;
        int trackWrites;
        bool changed;
    } cases[] = {
        {CScriptedLink::Write::Changed, 1, true},
        {CScriptedLink::Write::Changed, 0, false},
        {CScriptedLink::Write::Unchanged, 1, false},
        {CScriptedLink::Write::Refused, 1, false},
    };
    for (const Case& c : cases) {
        CDB_FieldLinkArray links(&m_session);
        CScriptedLink* link = Add(links, L"Subject", L"Title");
        link->m_write = c.outcome;
        link->m_trackWrites = c.trackWrites;
        COutlookItemWrapper item(&m_session);
        BOOL changed = !c.changed;
        ASSERT_EQ(S_OK, links.SetItemValues(Texts({L"Title"}), Texts({L"x"}), &item, changed, 1, FALSE));
        EXPECT_EQ(c.changed, changed != FALSE) << static_cast<int>(c.outcome) << "/" << c.trackWrites;
    }
}

TEST_F(FieldLinkArrayTest, MapiPassWritesOnlyMapiLinksAndTheModificationTimeLast) {
    CDB_FieldLinkArray links(&m_session);
    Add(links, L"LastModificationTime", L"Modified", 70001, kTagLastModificationTime)->m_write =
        CScriptedLink::Write::Unchanged;
    CScriptedLink* categories = Add(links, L"Categories", L"Cats", 70000, 0x0E1D001F);
    Add(links, L"Subject", L"Title");
    COutlookItemWrapper item(&m_session);

    // Nothing changed: the modification time is written as any other value, after the others.
    categories->m_write = CScriptedLink::Write::Unchanged;
    BOOL changed = TRUE;
    ASSERT_EQ(S_OK, links.SetItemValues(Texts({L"Modified", L"Title", L"Cats"}), Texts({L"m", L"t", L"c"}), &item,
                                        changed, 1, TRUE));
    EXPECT_EQ((std::vector<std::wstring>{L"Categories=c", L"LastModificationTime=m"}), m_log);
    EXPECT_FALSE(changed);
    EXPECT_FALSE(item.m_bUseCurrentTime);

    // A change: the modification time goes through the last-modification write with the current
    // time, not through the ordinary write.
    m_log.clear();
    links.m_warnings.RemoveAll();
    categories->m_write = CScriptedLink::Write::Changed;
    ASSERT_EQ(S_OK, links.SetItemValues(Texts({L"Modified", L"Title", L"Cats"}), Texts({L"m", L"t", L"c"}), &item,
                                        changed, 1, TRUE));
    EXPECT_EQ((std::vector<std::wstring>{L"Categories=c"}), m_log);
    EXPECT_TRUE(changed);
    EXPECT_TRUE(item.m_bUseCurrentTime);
    // An item without an Outlook item behind it cannot take the time: the failure is a warning
    // (after the link's own reason).
    const std::vector<std::wstring> warnings = Vector(links.m_warnings);
    ASSERT_GE(warnings.size(), 2u);
    EXPECT_EQ(L"note from Categories", warnings.front());
    EXPECT_EQ(L"Can't set value. Column: LastModificationTime", warnings[1]);
}

TEST_F(FieldLinkArrayTest, BadArgumentsAreRefused) {
    CDB_FieldLinkArray links(&m_session);
    Add(links, L"Subject", L"Title");
    COutlookItemWrapper item(&m_session);
    BOOL changed = FALSE;
    EXPECT_EQ(E_INVALIDARG, links.SetItemValues(Texts({L"Title"}), Texts({}), &item, changed, 1, FALSE));
    EXPECT_EQ(E_INVALIDARG, links.SetItemValues(Texts({L"Title"}), Texts({L"x"}), nullptr, changed, 1, FALSE));
    CStringArray columns, values;
    values.Add(L"stray");
    EXPECT_EQ(E_INVALIDARG, links.GetItemValues(columns, values, &item, FALSE));
    values.RemoveAll();
    EXPECT_EQ(E_INVALIDARG, links.GetItemValues(columns, values, nullptr, FALSE));
    EXPECT_TRUE(m_log.empty());
}

TEST_F(FieldLinkArrayTest, AFailedWriteBecomesAWarningNamingTheField) {
    struct Case {
        CScriptedLink::Write outcome;
        HRESULT comError;
        const wchar_t* dispatchText;
        const wchar_t* warning;  // the beginning of the warning
        const wchar_t* ending;
    } cases[] = {
        {CScriptedLink::Write::Refused, S_OK, L"", L"Can't set value. Column: Subject", L"Subject"},
        {CScriptedLink::Write::DispatchError, S_OK, L"The value is out of range", L"Error Item:",
         L"The value is out of range.(Column:Subject)"},
        {CScriptedLink::Write::ComError, MAPI_E_NO_ACCESS, L"", L"Error Item:", L".(Column:Subject)"},
    };
    for (const Case& c : cases) {
        CDB_FieldLinkArray links(&m_session);
        CScriptedLink* link = Add(links, L"Subject", L"Title");
        link->m_write = c.outcome;
        link->m_comError = c.comError;
        link->m_dispatchText = c.dispatchText;
        COutlookItemWrapper item(&m_session);
        EXPECT_FALSE(links.SetLinkValue(link, L"x", &item, 1));
        ASSERT_EQ(1, links.m_warnings.GetSize()) << static_cast<int>(c.outcome);
        const std::wstring warning = links.m_warnings[0].GetString();
        EXPECT_EQ(0u, warning.find(c.warning)) << warning;
        EXPECT_TRUE(warning.ends_with(c.ending)) << warning;
    }
}

TEST_F(FieldLinkArrayTest, UnspecifiedOrAbortedWriteErrorsStopTheRun) {
    CDB_FieldLinkArray links(&m_session);
    CScriptedLink* link = Add(links, L"Subject", L"Title");
    COutlookItemWrapper item(&m_session);
    link->m_write = CScriptedLink::Write::ComError;
    link->m_comError = E_FAIL;  // "Unspecified error"
    try {
        links.SetLinkValue(link, L"x", &item, 1);
        ADD_FAILURE() << "no COM error";
    } catch (const _com_error& e) {
        EXPECT_EQ(E_FAIL, e.Error());
    }
    link->m_write = CScriptedLink::Write::DispatchError;
    link->m_dispatchText = L"Operation aborted";
    BOOL changed = FALSE;
    EXPECT_THROW(links.SetItemValues(Texts({L"Title"}), Texts({L"x"}), &item, changed, 1, FALSE), _com_error);
    EXPECT_EQ(0, links.m_warnings.GetSize());
}

TEST_F(FieldLinkArrayTest, ReadsTheLinksOfTheAskedKeyFlagLastFirst) {
    CDB_FieldLinkArray links(&m_session);
    Add(links, L"Subject", L"Title")->m_readValue = L"hello";
    CScriptedLink* id = Add(links, L"EntryID", L"Id");
    id->m_key = 1;
    id->m_readValue = L"17";
    CScriptedLink* broken = Add(links, L"Body", L"Text");
    broken->m_readFails = true;
    Add(links, L"Importance", L"Prio", 0)->m_readValue = L"never";
    Add(links, L"Sensitivity", L"")->m_readValue = L"never";
    COutlookItemWrapper item(&m_session);
    CStringArray columns, values;
    ASSERT_EQ(S_OK, links.GetItemValues(columns, values, &item, FALSE));
    EXPECT_EQ((std::vector<std::wstring>{L"Text", L"Title"}), Vector(columns));
    EXPECT_EQ((std::vector<std::wstring>{L"", L"hello"}), Vector(values));
    ASSERT_EQ(1, links.m_warnings.GetSize());
    EXPECT_EQ(L"Error get Outlook value. Column: Body [no such property]", links.m_warnings[0]);

    CStringArray keyColumns, keyValues;
    ASSERT_EQ(S_OK, links.GetItemValues(keyColumns, keyValues, &item, TRUE));
    EXPECT_EQ((std::vector<std::wstring>{L"Id"}), Vector(keyColumns));
    EXPECT_EQ((std::vector<std::wstring>{L"17"}), Vector(keyValues));
}

TEST_F(FieldLinkArrayTest, AReadAddsToTheArraysOrReplacesWhatTheyHeld) {
    CDB_FieldLinkArray links(&m_session);
    Add(links, L"Subject", L"Title")->m_readValue = L"hello";
    Add(links, L"Body", L"Text")->m_readValue = L"body text";
    Add(links, L"Importance", L"Prio")->m_readFails = true;
    COutlookItemWrapper item(&m_session);
    const std::vector<std::wstring> fresh{L"Prio", L"Text", L"Title"};
    const std::vector<std::wstring> freshValues{L"", L"body text", L"hello"};
    // Whatever the arrays held before (more, fewer, as many entries), a read that replaces
    // leaves exactly the item's columns and values (a failed read leaves its value empty,
    // never the text the entry held); one that adds keeps what was there.
    for (const std::vector<std::wstring>& before :
         {std::vector<std::wstring>{}, std::vector<std::wstring>{L"a"},
          std::vector<std::wstring>{L"Title", L"Text", L"Prio"},
          std::vector<std::wstring>{L"a", L"b", L"c", L"a much longer column name than any of the links"}}) {
        for (const BOOL replace : {TRUE, FALSE}) {
            SCOPED_TRACE(std::to_string(before.size()) + (replace ? " held, replaced" : " held, added to"));
            CStringArray columns, values;
            for (const std::wstring& text : before) {
                columns.Add(CString(text.c_str()));
                values.Add(CString((L"value of " + text).c_str()));
            }
            ASSERT_EQ(S_OK, links.GetItemValues(columns, values, &item, FALSE, replace));
            std::vector<std::wstring> wantColumns, wantValues;
            if (!replace) {
                wantColumns = before;
                for (const std::wstring& text : before) wantValues.push_back(L"value of " + text);
            }
            wantColumns.insert(wantColumns.end(), fresh.begin(), fresh.end());
            wantValues.insert(wantValues.end(), freshValues.begin(), freshValues.end());
            EXPECT_EQ(wantColumns, Vector(columns));
            EXPECT_EQ(wantValues, Vector(values));
        }
    }
}

TEST(MergeKeyValues, RecordAndKeyValuesFillEachOther) {
    struct Case {
        const wchar_t* recordValue;
        const wchar_t* keyValue;
        const wchar_t* recordAfter;
        const wchar_t* keyAfter;
    } cases[] = {
        {L"17", L"", L"17", L"17"},
        {L"17", L"5", L"17", L"17"},
        {L"", L"5", L"5", L"5"},
        {L"", L"", L"", L""},
    };
    for (const Case& c : cases) {
        CStringArray columns, values, keyNames, keyValues;
        columns.Add(L"Id");
        values.Add(c.recordValue);
        columns.Add(L"Title");
        values.Add(L"t");
        keyNames.Add(L"Id");
        keyValues.Add(c.keyValue);
        MergeKeyValues(columns, values, keyNames, keyValues);
        EXPECT_EQ(c.recordAfter, values[0]) << c.recordValue << "/" << c.keyValue;
        EXPECT_EQ(c.keyAfter, keyValues[0]) << c.recordValue << "/" << c.keyValue;
        EXPECT_EQ(L"t", values[1]);
    }
}

TEST(MergeKeyValues, NamesMatchExactlyAndTheLastEqualColumnWins) {
    CStringArray columns, values, keyNames, keyValues;
    for (const wchar_t* c : {L"Id", L"ID", L"Id"}) columns.Add(c);
    for (const wchar_t* v : {L"", L"", L""}) values.Add(v);
    keyNames.Add(L"Id");
    keyValues.Add(L"9");
    keyNames.Add(L"Other");
    keyValues.Add(L"1");
    MergeKeyValues(columns, values, keyNames, keyValues);
    EXPECT_EQ(L"", values[0]);
    EXPECT_EQ(L"", values[1]);
    EXPECT_EQ(L"9", values[2]);
    EXPECT_EQ(L"1", keyValues[1]);
}

TEST(MergeKeyValues, ShortValueArraysRaiseTheBoundsError) {
    CStringArray columns, values, keyNames, keyValues;
    columns.Add(L"Id");
    keyNames.Add(L"Id");
    keyValues.Add(L"9");
    EXPECT_THROW(MergeKeyValues(columns, values, keyNames, keyValues), CInvalidArgException*);
}

TEST(RemoveValueFromArray, RemovesEveryEqualValue) {
    CArray<long, long> numbers;
    for (long n : {3L, 1L, 3L, 2L, 3L}) numbers.Add(n);
    EXPECT_EQ(2, RemoveValueFromArray(numbers, 3));
    EXPECT_EQ(1, numbers[0]);
    EXPECT_EQ(2, numbers[1]);
    EXPECT_EQ(2, RemoveValueFromArray(numbers, 7));
}

// A meeting request in an appointment folder gives the values of its appointment.
class MeetingRequestTest : public orvtest::OutlookAppTest {};
using ItemWriteTest = MeetingRequestTest;

TEST_F(ItemWriteTest, AWriteErrorNamesTheItemAndOnlyTheErrorTextCanStopTheRun) {
    oltest::Obj mail = SavedItem(Folder(ol::olFolderInbox), ol::olMailItem, L"Operation aborted");
    std::vector<std::wstring> log;
    CDB_FieldLinkArray links(&m_session);
    auto* link = new CScriptedLink(&log, L"Subject", L"Title");
    link->m_write = CScriptedLink::Write::DispatchError;
    link->m_dispatchText = L"The property is read-only";
    links.Add(link);
    COutlookItemWrapper item(&m_session);
    mail.get()->AddRef();
    item.AttachDispatch(mail.get());
    EXPECT_FALSE(links.SetLinkValue(link, L"x", &item, 1));
    ASSERT_EQ(1, links.m_warnings.GetSize());
    EXPECT_EQ(L"Error Item:Operation abortedThe property is read-only.(Column:Subject)", links.m_warnings[0]);
}

TEST_F(MeetingRequestTest, ValuesComeFromTheAssociatedAppointment) {
    using oltest::Obj;
    Obj request = NewItem(Folder(ol::olFolderInbox), L"IPM.Schedule.Meeting.Request");
    ASSERT_EQ(S_OK, request.put(L"Subject", L"planning"));
    ASSERT_EQ(S_OK, request.call(L"Save"));
    ASSERT_NO_FATAL_FAILURE(GiveMeetingGlobalId(request));
    Obj appointment = request.obj(L"GetAssociatedAppointment", {true});
    ASSERT_TRUE(appointment);
    ASSERT_EQ(S_OK, appointment.put(L"Subject", L"planning (calendar)"));
    ASSERT_EQ(S_OK, appointment.call(L"Save"));

    std::vector<std::wstring> log;
    CDB_FieldLinkArray links(&m_session);
    links.Add(new CScriptedLink(&log, L"Subject", L"Title"));
    auto* key = new CScriptedLink(&log, L"EntryID", L"Id");
    key->m_key = 1;
    links.Add(key);
    COutlookItemWrapper item(&m_session);
    request.get()->AddRef();
    item.AttachDispatch(request.get());

    struct Case {
        int folderType;
        BOOL keyFlag;
        const wchar_t* value;
        bool warned;
    } cases[] = {
        {ol::olAppointmentItem, FALSE, L"planning (calendar)", true},
        {ol::olAppointmentItem, TRUE, L"planning", false},
        {ol::olMailItem, FALSE, L"planning", false},
    };
    for (const Case& c : cases) {
        links.m_folderItemType = c.folderType;
        links.m_warnings.RemoveAll();
        CStringArray columns, values;
        ASSERT_EQ(S_OK, links.GetItemValues(columns, values, &item, c.keyFlag));
        ASSERT_EQ(1, values.GetSize());
        EXPECT_EQ(c.value, values[0]) << c.folderType << "/" << c.keyFlag;
        if (c.warned) {
            ASSERT_EQ(1, links.m_warnings.GetSize());
            EXPECT_EQ(L"Read only Meeting Request planning. Using Associated Appointment.", links.m_warnings[0]);
        } else {
            EXPECT_EQ(0, links.m_warnings.GetSize());
        }
    }

    // An ordinary appointment is read as it is.
    Obj plain = SavedItem(Folder(ol::olFolderCalendar), ol::olAppointmentItem, L"dentist");
    plain.get()->AddRef();
    item.AttachDispatch(plain.get());
    links.m_folderItemType = ol::olAppointmentItem;
    CStringArray columns, values;
    ASSERT_EQ(S_OK, links.GetItemValues(columns, values, &item, FALSE));
    ASSERT_EQ(1, values.GetSize());
    EXPECT_EQ(L"dentist", values[0]);
}

}  // namespace
