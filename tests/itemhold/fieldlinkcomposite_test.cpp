// Composite values of field links over the emulated object model: recipients by type with
// the sender fallback, reply recipients, the recurrence text both ways (a text that cannot be
// written leaves the item alone), MAPI-tag values and the last-modification pair.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "framework/core/core_test_util.h"
#include "base/exceptions.h"
#include "com/comerror.h"
#include "com/oledate.h"
#include "framework/core/adminoptions.h"
#include "framework/core/strhelpers.h"
#include "framework/outlook/olversion.h"
#include "framework/outlook/ownitemprops.h"
#include "itemhold/fieldlink.h"
#include "itemhold/itemwrapper.h"
#include "itemhold/namedprops.h"
#include "itemhold/writestamps.h"
#include "item_fixture.h"
#include "mapi/addrbook.h"
#include "platform/outlook/outlook_fixture.h"
#include "support/text.h"

namespace {

using namespace itemhold;
using oltest::Obj;
using oltest::Ptr;
namespace ol = orv::outlook;

using orvtest::Narrow;

// An item holder that notes the recipient count of its item whenever the task is assigned.
class CAssignWatch : public COutlookItemWrapper {
public:
    using COutlookItemWrapper::COutlookItemWrapper;
    void InvokeHelperV(DISPID id, WORD flags, VARTYPE type, void* result, const BYTE* params, va_list args) override {
        if (id == 0xF620) assignedWith.push_back(watched.obj(L"Recipients").get(L"Count").value.lVal);
        COutlookItemWrapper::InvokeHelperV(id, flags, type, result, params, args);
    }
    Obj watched;
    std::vector<LONG> assignedWith;
};

// With the module's application object (its profile holds the administrator options).
class FieldLinkCompositeTest : public itemtest::ItemOutlookTest {
protected:
    void SetUp() override {
        ItemOutlookTest::SetUp();
        m_app = std::make_unique<orvtest::CTestItemholdApp>();
        ASSERT_TRUE(m_app->InitInstance());
    }
    void TearDown() override {
        m_app->ExitInstance();
        m_app.reset();
        ItemOutlookTest::TearDown();
    }
    static CDB_FieldLink Link(int sqlType, int itemType = 0) {
        CDB_FieldLink link;
        link.m_sqlType = sqlType;
        link.m_itemType = itemType;
        link.m_outlookFieldName = L"Field";
        return link;
    }
    // The item's recipients as "type:address" in collection order.
    static std::vector<std::string> Recipients(const Obj& item) {
        std::vector<std::string> out;
        Obj list = item.obj(L"Recipients");
        const LONG count = list.get(L"Count").value.lVal;
        for (LONG i = 1; i <= count; ++i) {
            Obj r = list.obj(L"Item", {i});
            out.push_back(std::to_string(r.get(L"Type").value.lVal) + ":" + Narrow(r.text(L"Address")));
        }
        return out;
    }
    static void AddRecipient(const Obj& item, const wchar_t* text, LONG type, bool resolve = true) {
        Obj r = item.obj(L"Recipients").obj(L"Add", {text});
        EXPECT_EQ(S_OK, r.put(L"Type", type));
        if (resolve) {
            EXPECT_EQ(VARIANT_TRUE, r.get(L"Resolve").value.boolVal);
        }
    }
    CString Read(CDB_FieldLink& link, Obj item, long type) {
        COutlookItemWrapper wrapper(&session);
        Attach(wrapper, item);
        CString text;
        EXPECT_TRUE(link.AccessRecipients(text, &wrapper, 0, type));
        return text;
    }

    std::unique_ptr<orvtest::CTestItemholdApp> m_app;
};

// ---- recipients ---------------------------------------------------------------------------

TEST_F(FieldLinkCompositeTest, RecipientsReadByTypeInCollectionOrder) {
    Obj mail = NewItem(Folder(ol::olFolderDrafts), _variant_t(LONG(ol::olMailItem)));
    AddRecipient(mail, L"Ann <ann@example.com>", 1);
    AddRecipient(mail, L"bob@example.com", 2);
    AddRecipient(mail, L"Carla", 2, false);  // cannot be resolved: her name stands in
    AddRecipient(mail, L"dan@example.com", 1);
    AddRecipient(mail, L"eve@example.com", 3);
    struct Case {
        long type;
        const char* text;
    } cases[] = {{1, "ann@example.com;dan@example.com"}, {2, "bob@example.com;Carla"}, {3, "eve@example.com"}};
    for (const Case& c : cases) {
        CDB_FieldLink link = Link(12);
        EXPECT_EQ(c.text, Narrow(Read(link, mail, c.type))) << "type " << c.type;
        EXPECT_EQ(0u, link.m_mapiTag);
    }
}

TEST_F(FieldLinkCompositeTest, OrganizerWithoutAnAddressFallsBackToTheSenderAddress) {
    Obj appt = SavedItem(ol::olFolderCalendar, ol::olAppointmentItem, L"review");
    {  // a resolved organizer whose entry has no address, and the sender address
        Ptr<IMessage> m;
        OpenMessage(appt.text(L"EntryID"), m);
        std::vector<BYTE> entryId = orv::mapi::MakeOneOffEntryID(L"The Boss", L"EX", L"/o=corp/cn=boss");
        SPropValue row[3] = {};
        row[0].ulPropTag = PR_DISPLAY_NAME_W;
        row[0].Value.lpszW = const_cast<LPWSTR>(L"The Boss");
        row[1].ulPropTag = PR_RECIPIENT_TYPE;
        row[1].Value.l = 0;
        row[2].ulPropTag = PR_ENTRYID;
        row[2].Value.bin.cb = static_cast<ULONG>(entryId.size());
        row[2].Value.bin.lpb = entryId.data();
        std::vector<BYTE> buffer(CbNewADRLIST(1));
        auto* list = reinterpret_cast<LPADRLIST>(buffer.data());
        list->cEntries = 1;
        list->aEntries[0].cValues = 3;
        list->aEntries[0].rgPropVals = row;
        ASSERT_EQ(S_OK, m->ModifyRecipients(MODRECIP_ADD, list));
        SPropValue sender{};
        sender.ulPropTag = PR_SENDER_EMAIL_ADDRESS_W;
        sender.Value.lpszW = const_cast<LPWSTR>(L"boss@example.com");
        ASSERT_EQ(S_OK, m->SetProps(1, &sender, nullptr));
        ASSERT_EQ(S_OK, m->SaveChanges(0));
    }
    Obj again = ns.obj(L"GetItemFromID", {appt.text(L"EntryID").c_str()});
    ASSERT_EQ(1u, Recipients(again).size());
    EXPECT_EQ(VARIANT_TRUE, again.obj(L"Recipients").obj(L"Item", {1}).get(L"Resolved").value.boolVal);

    CDB_FieldLink organizer = Link(12, ol::olAppointmentItem);
    EXPECT_EQ("boss@example.com", Narrow(Read(organizer, again, 0)));
    EXPECT_EQ(kTagSenderEmail, organizer.m_mapiTag);  // kept for the next read
    EXPECT_EQ(nullptr, organizer.m_pReadingItem);

    // A link with a tag of its own reads that tag instead.
    CDB_FieldLink tagged = Link(12, ol::olAppointmentItem);
    tagged.SetMapiTag(PR_SUBJECT_W, 0);
    EXPECT_EQ("review", Narrow(Read(tagged, again, 0)));
    // An organizer with an address needs no fallback.
    AddRecipient(again, L"Chair <chair@example.com>", 0);
    CDB_FieldLink withAddress = Link(12, ol::olAppointmentItem);
    EXPECT_EQ("chair@example.com", Narrow(Read(withAddress, again, 0)));
    EXPECT_EQ(0u, withAddress.m_mapiTag);
}

TEST_F(FieldLinkCompositeTest, WritingCcReplacesTheCcRecipientsAndKeepsTo) {
    Obj mail = NewItem(Folder(ol::olFolderDrafts), _variant_t(LONG(ol::olMailItem)));
    AddRecipient(mail, L"old1@example.com", 2);
    AddRecipient(mail, L"to@example.com", 1);
    AddRecipient(mail, L"old2@example.com", 2);
    COutlookItemWrapper wrapper(&session);
    Attach(wrapper, mail);
    CDB_FieldLink cc = Link(12);
    CString text = L"new1@example.com;new2@example.com";
    ASSERT_TRUE(cc.AccessRecipients(text, &wrapper, 1, 2));
    EXPECT_EQ((std::vector<std::string>{"1:to@example.com", "2:new1@example.com", "2:new2@example.com"}),
              Recipients(mail));
    CString back;
    ASSERT_TRUE(cc.AccessRecipients(back, &wrapper, 0, 2));
    EXPECT_EQ(Narrow(text), Narrow(back));

    // the empty text (or one of separators only) removes them all
    for (const wchar_t* empty : {L"", L";;"}) {
        CString none = empty;
        ASSERT_TRUE(cc.AccessRecipients(none, &wrapper, 1, 2));
        EXPECT_EQ((std::vector<std::string>{"1:to@example.com"}), Recipients(mail)) << Narrow(std::wstring(empty));
    }
}

TEST_F(FieldLinkCompositeTest, WritingTheSenderReplacesTheSameAttendeeAndWritesTheSenderThroughMapi) {
    Obj appt = SavedItem(ol::olFolderCalendar, ol::olAppointmentItem);
    AddRecipient(appt, L"boss@example.com", 1);
    AddRecipient(appt, L"guest@example.com", 1);
    AddRecipient(appt, L"old@example.com", 0);
    COutlookItemWrapper wrapper(&session);
    Attach(wrapper, appt);
    CDB_FieldLink organizer = Link(12, ol::olAppointmentItem);
    organizer.SetMapiTag(kTagSenderEmail, 0);  // left from a read
    CString text = L"boss@example.com";
    ASSERT_TRUE(organizer.AccessRecipients(text, &wrapper, 1, 0));
    EXPECT_EQ((std::vector<std::string>{"1:guest@example.com", "0:boss@example.com"}), Recipients(appt));
    EXPECT_EQ(0u, organizer.m_mapiTag);
    EXPECT_TRUE(wrapper.IsMapiChanged());
    wrapper.CommitMapiObject(TRUE);

    Ptr<IMessage> m;
    OpenMessage(appt.text(L"EntryID"), m);
    EXPECT_EQ(L"boss@example.com", MapiText(m.get(), PR_SENDER_EMAIL_ADDRESS_W));
    EXPECT_EQ(L"boss@example.com", MapiText(m.get(), PR_SENDER_NAME_W));
    EXPECT_EQ(L"SMTP", MapiText(m.get(), PR_SENDER_ADDRTYPE_W));
    EXPECT_EQ(2u, Recipients(ns.obj(L"GetItemFromID", {appt.text(L"EntryID").c_str()})).size());
}

TEST_F(FieldLinkCompositeTest, TaskToAssignsTheTaskBeforeEachRecipient) {
    struct Case {
        LONG folder, itemType;
        long recipientType;
        std::vector<LONG> assignedWith;  // the recipient count at each assignment
    } cases[] = {
        {ol::olFolderTasks, ol::olTaskItem, 1, {1, 2}},  // the CC recipient stays
        {ol::olFolderTasks, ol::olTaskItem, 2, {}},       // only To assigns
        {ol::olFolderDrafts, ol::olMailItem, 1, {}},      // only a task
    };
    for (const Case& c : cases) {
        Obj item = NewItem(Folder(c.folder), _variant_t(c.itemType));
        AddRecipient(item, c.recipientType == 1 ? L"cc@example.com" : L"to@example.com", c.recipientType == 1 ? 2 : 1);
        AddRecipient(item, L"gone@example.com", c.recipientType);
        CAssignWatch wrapper(&session);
        wrapper.watched = item;
        Attach(wrapper, item);
        CDB_FieldLink link = Link(12, c.itemType);
        CString text = L"ann@example.com;bob@example.com";
        ASSERT_TRUE(link.AccessRecipients(text, &wrapper, 1, c.recipientType));
        EXPECT_EQ(c.assignedWith, wrapper.assignedWith) << "item type " << c.itemType << " type " << c.recipientType;
        EXPECT_EQ(3u, Recipients(item).size());
    }
}

TEST_F(FieldLinkCompositeTest, ReplyRecipientsBothWays) {
    Obj mail = NewItem(Folder(ol::olFolderDrafts), _variant_t(LONG(ol::olMailItem)));
    Obj reply = mail.obj(L"ReplyRecipients");
    EXPECT_EQ(VARIANT_TRUE, reply.obj(L"Add", {L"old@example.com"}).get(L"Resolve").value.boolVal);
    AddRecipient(mail, L"to@example.com", 1);
    COutlookItemWrapper wrapper(&session);
    Attach(wrapper, mail);
    CDB_FieldLink link = Link(12);
    CString text;
    ASSERT_TRUE(link.AccessReplyRecipientEmails(text, &wrapper, 0));
    EXPECT_EQ("old@example.com", Narrow(text));

    text = L"Desk <desk@example.com>;help@example.com";
    ASSERT_TRUE(link.AccessReplyRecipientEmails(text, &wrapper, 1));
    CString back;
    ASSERT_TRUE(link.AccessReplyRecipientEmails(back, &wrapper, 0));
    // The part differs from the resolved address, so it is put as the address entry's address,
    // which is the reply recipient's address from then on.
    EXPECT_EQ("Desk <desk@example.com>;help@example.com", Narrow(back));
    EXPECT_EQ((std::vector<std::string>{"1:to@example.com"}), Recipients(mail));  // not a reply recipient
}

TEST_F(FieldLinkCompositeTest, RecipientCollectionFailuresRaise) {
    Obj contact = SavedItem(ol::olFolderContacts, ol::olContactItem);  // has no recipients
    COutlookItemWrapper wrapper(&session);
    Attach(wrapper, contact);
    CDB_FieldLink link = Link(12, ol::olContactItem);
    CString text;
    bool raised = false;
    try {
        link.AccessRecipients(text, &wrapper, 0, 1);
    } catch (CException* e) {
        raised = true;
        e->Delete();
    } catch (const _com_error&) {
        raised = true;
    }
    EXPECT_TRUE(raised);
    EXPECT_FALSE(link.AccessRecipients(text, nullptr, 0, 1));
}

// ---- recurrence ---------------------------------------------------------------------------

// The 14 parts of a recurrence text.
std::vector<std::string> Parts(const CString& text) {
    CStringArray parts;
    SplitString(text, parts, L",");
    std::vector<std::string> out;
    for (INT_PTR i = 0; i < parts.GetSize(); ++i) out.push_back(Narrow(parts[i]));
    return out;
}

TEST_F(FieldLinkCompositeTest, RecurrenceReadsByPatternAndItemType) {
    struct Case {
        const char* what;
        LONG folder, itemType;
        std::vector<std::pair<const wchar_t*, _variant_t>> puts;  // empty: not recurring
        std::vector<std::string> parts;
    } cases[] = {
        {"not recurring", ol::olFolderCalendar, ol::olAppointmentItem, {}, {}},
        {"weekly without end",
         ol::olFolderCalendar,
         ol::olAppointmentItem,
         {{L"Interval", 1}},
         {"1", "20260105", "09:00:00", "1", "1", "", "15", "", "", "", "", "", "", "2"}},
        {"weekly ending",
         ol::olFolderCalendar,
         ol::olAppointmentItem,
         {{L"NoEndDate", false}, {L"Occurrences", 4}, {L"PatternEndDate", _variant_t(COleDateTime(2026, 1, 26, 0, 0, 0).m_dt, VT_DATE)}},
         {"1", "20260105", "09:00:00", "1", "0", "4", "15", "", "20260126", "09:15:00", "", "", "", "2"}},
        {"monthly on the second Monday",
         ol::olFolderCalendar,
         ol::olAppointmentItem,
         {{L"RecurrenceType", 3}, {L"Instance", 2}, {L"Interval", 1}},
         {"3", "20260105", "09:00:00", "1", "1", "", "15", "2", "", "", "", "", "", "2"}},
        {"yearly",
         ol::olFolderCalendar,
         ol::olAppointmentItem,
         {{L"RecurrenceType", 5}, {L"DayOfMonth", 5}, {L"MonthOfYear", 1}, {L"DayOfWeekMask", 0}},
         {"5", "20260105", "09:00:00", "", "1", "", "15", "", "", "", "5", "1", "", ""}},
        {"task regenerating",
         ol::olFolderTasks,
         ol::olTaskItem,
         {{L"Regenerate", true}, {L"NoEndDate", false}, {L"Occurrences", 3}},
         {"1", "20260105", "", "1", "0", "3", "", "", "20260105", "", "", "", "1", "2"}},
    };
    for (const Case& c : cases) {
        Obj item = NewItem(Folder(c.folder), _variant_t(c.itemType));
        if (c.itemType == ol::olAppointmentItem) {
            ASSERT_EQ(S_OK, item.put(L"Start", _variant_t(COleDateTime(2026, 1, 5, 9, 0, 0).m_dt, VT_DATE)));  // a Monday
            ASSERT_EQ(S_OK, item.put(L"End", _variant_t(COleDateTime(2026, 1, 5, 9, 15, 0).m_dt, VT_DATE)));
        } else {
            ASSERT_EQ(S_OK, item.put(L"StartDate", _variant_t(COleDateTime(2026, 1, 5, 0, 0, 0).m_dt, VT_DATE)));
        }
        if (!c.puts.empty()) {
            Obj pattern = item.obj(L"GetRecurrencePattern");
            for (const auto& put : c.puts) ASSERT_EQ(S_OK, pattern.put(put.first, put.second)) << c.what;
            if (c.itemType == ol::olTaskItem) {
                ASSERT_EQ(S_OK, pattern.put(L"PatternEndDate", _variant_t(COleDateTime(2026, 1, 5, 0, 0, 0).m_dt, VT_DATE)));
            }
        }
        COutlookItemWrapper wrapper(&session);
        Attach(wrapper, item);
        CDB_FieldLink link = Link(12, c.itemType);
        CString text = L"before";
        ASSERT_TRUE(link.AccessRecurrence(text, &wrapper, 0)) << c.what;
        EXPECT_EQ(c.parts, Parts(text)) << c.what << ": " << Narrow(text);
    }
}

class RecurrenceWriteTest : public FieldLinkCompositeTest {
protected:
    // A saved weekly appointment with an end, and its recurrence text.
    void SetUp() override {
        FieldLinkCompositeTest::SetUp();
        appt = NewItem(Folder(ol::olFolderCalendar), _variant_t(LONG(ol::olAppointmentItem)));
        ASSERT_EQ(S_OK, appt.put(L"Subject", L"standup"));
        ASSERT_EQ(S_OK, appt.put(L"Start", _variant_t(COleDateTime(2026, 1, 5, 9, 0, 0).m_dt, VT_DATE)));
        ASSERT_EQ(S_OK, appt.put(L"End", _variant_t(COleDateTime(2026, 1, 5, 9, 15, 0).m_dt, VT_DATE)));
        Obj pattern = appt.obj(L"GetRecurrencePattern");
        ASSERT_EQ(S_OK, pattern.put(L"NoEndDate", false));
        ASSERT_EQ(S_OK, pattern.put(L"Occurrences", 6));
        ASSERT_EQ(S_OK, appt.call(L"Save"));
        before = ReadBack();
        ASSERT_EQ(14u, Parts(before).size());
    }
    CString ReadBack() {
        COutlookItemWrapper wrapper(&session);
        Obj fresh = ns.obj(L"GetItemFromID", {appt.text(L"EntryID").c_str()});
        Attach(wrapper, fresh);
        CString text;
        EXPECT_TRUE(link.AccessRecurrence(text, &wrapper, 0));
        return text;
    }
    // Writes the text into the item and saves it; false when the write raised.
    bool Write(const CString& text, std::string* error = nullptr) {
        COutlookItemWrapper wrapper(&session);
        Attach(wrapper, appt);
        CString value = text;
        try {
            EXPECT_TRUE(link.AccessRecurrence(value, &wrapper, 1));
        } catch (COleDispatchException* e) {
            if (error) *error = Narrow(e->m_strDescription);
            EXPECT_EQ(11000, e->m_wCode);
            e->Delete();
            return false;
        }
        EXPECT_EQ(VARIANT_FALSE, appt.get(L"Saved").value.boolVal);  // the item counts as changed
        EXPECT_EQ(S_OK, appt.call(L"Save"));
        return true;
    }

    CDB_FieldLink link = Link(12, ol::olAppointmentItem);
    Obj appt;
    CString before;
};

TEST_F(RecurrenceWriteTest, FourteenPartsAreWrittenAndReadBack) {
    const CString texts[] = {
        L"1,20260106,10:30:00,2,0,10,45,,20260317,11:15:00,,,,20",
        L"3,20260105,09:00:00,1,1,,15,2,,,,,,2",
        L"5,20260105,09:00:00,,1,,15,,,,5,1,,2",
    };
    for (const CString& text : texts) {
        ASSERT_TRUE(Write(text)) << Narrow(text);
        EXPECT_EQ(Narrow(text), Narrow(ReadBack()));
    }
    EXPECT_EQ(L"standup", appt.text(L"Subject"));
}

TEST_F(RecurrenceWriteTest, TheEmptyTextClearsTheRecurrence) {
    ASSERT_TRUE(Write(L""));
    EXPECT_EQ(VARIANT_FALSE, appt.get(L"IsRecurring").value.boolVal);
    EXPECT_EQ("", Narrow(ReadBack()));
}

TEST_F(RecurrenceWriteTest, ATextThatCannotBeWrittenLeavesTheItemAlone) {
    struct Case {
        const wchar_t* text;
        const char* error;
    } cases[] = {
        {L"1", "Conversion error, Invalid value:1"},
        {L"1,20260105,09:00:00,1,1,,15,,,", nullptr},                    // 10 parts
        {L"1,20260105,09:00:00,1,1,,15,,,,", nullptr},                   // 11 parts
        {L"1,20260105,09:00:00,1,1,,15,,,,,,", nullptr},                 // 13 parts
        {L"1,20260105,09:00:00,1,1,,15,,,,,,,2,", nullptr},              // 15 parts
        {L"1,next monday,09:00:00,1,1,,15,,,,,,,2", "Conversion error, Invalid value:next monday"},
        {L"1,20260105,09:00:00,1,1,,15,,,late,,,,2", "Conversion error, Invalid value:late"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(Write(c.text, &error)) << Narrow(std::wstring(c.text));
        const std::string expected = c.error ? c.error : "Conversion error, Invalid value:" + Narrow(std::wstring(c.text));
        EXPECT_EQ(expected, error);
        EXPECT_EQ(VARIANT_TRUE, appt.get(L"Saved").value.boolVal) << Narrow(std::wstring(c.text));
        EXPECT_EQ(Narrow(before), Narrow(ReadBack())) << Narrow(std::wstring(c.text));
    }
}

// A text whose parts all read but that the pattern refuses part-way (a start date of the year
// 202) raises, and the item keeps the recurrence it had, not a half-written one.
TEST_F(RecurrenceWriteTest, ATextThePatternRefusesLeavesTheRecurrenceAsItWas) {
    const CString text = L"1,202;0106,10:30:00,2,0,10,45,,20260317,11:15:00,,,,20";
    COutlookItemWrapper wrapper(&session);
    Attach(wrapper, appt);
    CString value = text;
    bool raised = false;
    try {
        link.AccessRecurrence(value, &wrapper, 1);
    } catch (CException* e) {
        raised = true;
        e->Delete();
    } catch (const _com_error&) {
        raised = true;
    }
    EXPECT_TRUE(raised);
    EXPECT_EQ(VARIANT_TRUE, appt.get(L"IsRecurring").value.boolVal);
    EXPECT_EQ(S_OK, appt.call(L"Save"));
    EXPECT_EQ(Narrow(before), Narrow(ReadBack()));
}

// The same on an item without a recurrence: it stays without one.
TEST_F(FieldLinkCompositeTest, ARefusedRecurrenceLeavesANewAppointmentWithoutOne) {
    Obj item = NewItem(Folder(ol::olFolderCalendar), _variant_t(LONG(ol::olAppointmentItem)));
    CDB_FieldLink link = Link(12, ol::olAppointmentItem);
    COutlookItemWrapper wrapper(&session);
    Attach(wrapper, item);
    CString value = L"1,202;0106,10:30:00,2,0,10,45,,20260317,11:15:00,,,,20";
    bool raised = false;
    try {
        link.AccessRecurrence(value, &wrapper, 1);
    } catch (CException* e) {
        raised = true;
        e->Delete();
    } catch (const _com_error&) {
        raised = true;
    }
    EXPECT_TRUE(raised);
    EXPECT_EQ(VARIANT_FALSE, item.get(L"IsRecurring").value.boolVal);
}

TEST_F(RecurrenceWriteTest, APatternTakesOnlyFourteenParts) {
    Obj pattern = appt.obj(L"GetRecurrencePattern");
    CString text = L"1,20260105,09:00:00,3,1";
    bool raised = false;
    try {
        link.AccessRecurrencePattern(pattern.get(), text, 1, FALSE);
    } catch (COleDispatchException* e) {
        raised = true;
        e->Delete();
    }
    EXPECT_TRUE(raised);
    EXPECT_EQ(1, pattern.get(L"Interval").value.lVal);
    text = L"1,20260105,09:00:00,3,1,,15,,,,,,,2";
    ASSERT_TRUE(link.AccessRecurrencePattern(pattern.get(), text, 1, FALSE));
    EXPECT_EQ(3, pattern.get(L"Interval").value.lVal);
    EXPECT_FALSE(link.AccessRecurrencePattern(nullptr, text, 0, FALSE));
}

// With UTC values the times of a recurrence move by the zone, its days stay the item's days:
// a day moved as midnight would name the day before (east of Greenwich) and come back as the
// day before in the west.
TEST_F(RecurrenceWriteTest, UtcValuesMoveTheTimesAndKeepTheDays) {
    struct Zone {
        const char* tz;
        const char* text;
    } zones[] = {
        {"CET-1CEST,M3.5.0,M10.5.0/3", "1,20260105,08:00:00,1,0,6,15,,,08:15:00,,,,2"},
        {"EST5EDT,M3.2.0,M11.1.0", "1,20260105,14:00:00,1,0,6,15,,,14:15:00,,,,2"},
    };
    for (const Zone& zone : zones) {
        orvtest::TimeZoneScope scope(zone.tz);
        // (the appointment of the zone: weekly from Monday 2026-01-05 09:00, six times)
        appt = NewItem(Folder(ol::olFolderCalendar), _variant_t(LONG(ol::olAppointmentItem)));
        ASSERT_EQ(S_OK, appt.put(L"Start", _variant_t(COleDateTime(2026, 1, 5, 9, 0, 0).m_dt, VT_DATE)));
        ASSERT_EQ(S_OK, appt.put(L"End", _variant_t(COleDateTime(2026, 1, 5, 9, 15, 0).m_dt, VT_DATE)));
        Obj weekly = appt.obj(L"GetRecurrencePattern");
        ASSERT_EQ(S_OK, weekly.put(L"NoEndDate", false));
        ASSERT_EQ(S_OK, weekly.put(L"Occurrences", 6));
        ASSERT_EQ(S_OK, appt.call(L"Save"));
        link.SetConversion(L"[UTC_DB_VALUES]");
        const CString text = ReadBack();
        EXPECT_EQ(zone.text, Narrow(text)) << zone.tz;
        ASSERT_TRUE(Write(text)) << zone.tz;
        EXPECT_EQ(zone.text, Narrow(ReadBack())) << zone.tz;
        Obj pattern = appt.obj(L"GetRecurrencePattern");
        EXPECT_EQ(COleDateTime(2026, 1, 5, 0, 0, 0).m_dt, pattern.get(L"PatternStartDate").value.date) << zone.tz;
        const double start = pattern.get(L"StartTime").value.date;
        EXPECT_NEAR(9.0 / 24, start - static_cast<long long>(start), 1e-6) << zone.tz;
        link.SetConversion(L"");
    }
}

// ---- MAPI properties ----------------------------------------------------------------------

TEST_F(FieldLinkCompositeTest, MapiValuesByTag) {
    Obj mail = SavedItem(ol::olFolderInbox, ol::olMailItem, L"hello");
    {
        Ptr<IMessage> m;
        OpenMessage(mail.text(L"EntryID"), m);
        SPropValue v{};
        v.ulPropTag = PR_TRANSPORT_MESSAGE_HEADERS_W;
        v.Value.lpszW = const_cast<LPWSTR>(L"Received: by example");
        ASSERT_EQ(S_OK, m->SetProps(1, &v, nullptr));
        ASSERT_EQ(S_OK, m->SaveChanges(0));
    }
    session.m_nItemType = ol::olMailItem;
    struct Case {
        const char* version;
        ULONG tag;
        const char* text;
    } cases[] = {
        {"16.0.0.0", PR_SUBJECT_W, "hello"},
        {"16.0.0.0", PR_TRANSPORT_MESSAGE_HEADERS_W, "Received: by example"},  // typed
        {"11.0.0.0", PR_TRANSPORT_MESSAGE_HEADERS_W, "Received: by example"},  // MAPI
        {"16.0.0.0", kTagRtfCompressed, ""},                                   // no body
        {"16.0.0.0", PROP_TAG(PT_UNICODE, 0x6A01), ""},                        // not set
    };
    for (const Case& c : cases) {
        orv::outlook::detail::ResetOutlookVersion();
        SetOutlookVersion(CString(c.version));
        COutlookItemWrapper wrapper(&session);
        Attach(wrapper, mail);
        CDB_FieldLink link = Link(12, ol::olMailItem);
        link.SetMapiTag(c.tag, 0);
        CString text = L"before";
        ASSERT_TRUE(link.AccessMapiValue(text, &wrapper, 0)) << std::hex << c.tag;
        EXPECT_EQ(c.text, Narrow(text)) << std::hex << c.tag << " " << c.version;
        EXPECT_EQ(nullptr, link.m_pReadingItem);
    }

    // creation time: the typed wrapper's, else the MAPI property; both the same text
    CString typedTime, mapiTime;
    for (const char* version : {"16.0.0.0", "11.0.0.0"}) {
        orv::outlook::detail::ResetOutlookVersion();
        SetOutlookVersion(CString(version));
        COutlookItemWrapper wrapper(&session);
        Attach(wrapper, mail);
        CDB_FieldLink link = Link(93, ol::olMailItem);
        link.SetMapiTag(0x30070040, 0);
        ASSERT_TRUE(link.AccessMapiValue(version[1] == '6' ? typedTime : mapiTime, &wrapper, 0));
    }
    EXPECT_EQ(17, typedTime.GetLength()) << Narrow(typedTime);
    EXPECT_EQ(Narrow(typedTime), Narrow(mapiTime));

    // a write goes through MAPI with the link's conversions
    COutlookItemWrapper wrapper(&session);
    Attach(wrapper, mail);
    CDB_FieldLink subject = Link(12, ol::olMailItem);
    subject.SetMapiTag(PR_SUBJECT_W, 0);
    CString text = L"from the table";
    ASSERT_TRUE(subject.AccessMapiValue(text, &wrapper, 1));
    wrapper.CommitMapiObject(TRUE);
    Ptr<IMessage> m;
    OpenMessage(mail.text(L"EntryID"), m);
    EXPECT_EQ(L"from the table", MapiText(m.get(), PR_SUBJECT_W));

    // the HTML body field goes through the typed wrapper both ways
    orv::outlook::detail::ResetOutlookVersion();
    SetOutlookVersion(L"16.0.0.0");
    Attach(wrapper, mail);
    CDB_FieldLink html = Link(-1, ol::olMailItem);
    html.m_fieldId = 1120;
    html.SetMapiTag(kTagRtfCompressed, 0);
    CString body = L"<p>agenda</p>";
    ASSERT_TRUE(html.AccessMapiValue(body, &wrapper, 1));
    wrapper.Save();
    CString read = L"before";
    ASSERT_TRUE(html.AccessMapiValue(read, &wrapper, 0));
    EXPECT_EQ("", Narrow(read));  // an item without a plain body reads as empty
    ASSERT_EQ(S_OK, mail.put(L"Body", L"agenda"));
    ASSERT_TRUE(html.AccessMapiValue(read, &wrapper, 0));
    EXPECT_EQ("<p>agenda</p>", Narrow(read));

    // without an item object there is nothing to read
    wrapper.ReleaseDispatch();
    EXPECT_FALSE(subject.AccessMapiValue(read, &wrapper, 0));
}

TEST_F(FieldLinkCompositeTest, TypedPropertyAccessOfTheItemHolder) {
    Obj mail = SavedItem(ol::olFolderInbox, ol::olMailItem, L"typed");
    ASSERT_EQ(S_OK, mail.put(L"Body", L"plain"));
    ASSERT_EQ(S_OK, mail.call(L"Save"));
    session.m_nItemType = ol::olMailItem;
    CDB_FieldLink html = Link(-1, ol::olMailItem);
    html.m_fieldId = 1120;
    CDB_FieldLink other = Link(12, ol::olMailItem);
    struct Case {
        const char* what;
        const wchar_t* version;
        ULONG tag;
        CDB_FieldLink* link;
        BOOL write;
        BOOL result;
        const char* text;  // after the call (the text starts as "in")
    } cases[] = {
        {"subject read", L"16.0.0.0", PR_SUBJECT_W, &other, FALSE, TRUE, "typed"},
        {"subject write is MAPI's", L"16.0.0.0", PR_SUBJECT_W, &other, TRUE, FALSE, "in"},
        {"no link", L"16.0.0.0", PR_SUBJECT_W, nullptr, FALSE, FALSE, "in"},
        {"RTF before Outlook 2010", L"12.0.0.0", kTagRtfCompressed, &other, FALSE, FALSE, "in"},
        {"RTF write is MAPI's", L"16.0.0.0", kTagRtfCompressed, &other, TRUE, FALSE, "in"},
        {"HTML body written", L"16.0.0.0", kTagRtfCompressed, &html, TRUE, TRUE, "in"},
        {"HTML body read", L"16.0.0.0", kTagRtfCompressed, &html, FALSE, TRUE, "in"},
        {"no typed wrapper", L"11.0.0.0", PR_SUBJECT_W, &other, FALSE, FALSE, "in"},
    };
    for (const Case& c : cases) {
        orv::outlook::detail::ResetOutlookVersion();
        SetOutlookVersion(c.version);
        COutlookItemWrapper wrapper(&session);
        Attach(wrapper, mail);
        CString text = L"in";
        EXPECT_EQ(c.result, wrapper.AccessTypedProperty(c.tag, text, c.link, c.write)) << c.what;
        EXPECT_EQ(c.text, Narrow(text)) << c.what;
    }
    EXPECT_EQ(L"in", mail.text(L"HTMLBody"));
}

// ---- the last-modification pair -----------------------------------------------------------

class LastModificationTest : public FieldLinkCompositeTest {
protected:
    void SetUp() override {
        FieldLinkCompositeTest::SetUp();
        m_app->WriteProfileInt(GetAdminOptionsSection(), L"MaxTimeDifferenceSeconds", 5);
        item = SavedItem(ol::olFolderInbox, ol::olMailItem);
        modified = item.get(L"LastModificationTime").value.date;
        link.SetMapiTag(0x30080040, 0);
        modifiedText = link.DateToDBValue(modified);
        ASSERT_EQ(17, modifiedText.GetLength()) << Narrow(modifiedText);
    }
    // The item's time moved by seconds, towards the middle of its day.
    CString Moved(int seconds) {
        const COleDateTime t(modified);
        const int sign = t.GetHour() < 12 ? 1 : -1;
        return link.DateToDBValue(modified + sign * seconds / 86400.0);
    }
    void StorePair(const CString& first, const CString& second) {
        Ptr<IMessage> m;
        OpenMessage(item.text(L"EntryID"), m);
        BOOL changed = FALSE;
        ULONG tag = 0;
        CString error;
        ASSERT_TRUE(WriteLastModificationProp(m.get(), first, second, changed, tag, error)) << Narrow(error);
        ASSERT_EQ(S_OK, m->SaveChanges(0));
    }
    // The item's time as it is now: each save of a pair moves it (to the second of that save).
    CString ItemTime() {
        Obj now = ns.obj(L"GetItemFromID", {item.text(L"EntryID").c_str()});
        return link.DateToDBValue(now.get(L"LastModificationTime").value.date);
    }
    CString ReadValue() {
        COutlookItemWrapper wrapper(&session);
        Attach(wrapper, item);
        CString text;
        EXPECT_TRUE(link.AccessMapiValue(text, &wrapper, 0));
        return text;
    }

    CDB_FieldLink link = Link(93, ol::olMailItem);
    Obj item;
    double modified = 0;
    CString modifiedText;
};

TEST_F(LastModificationTest, AReadGivesTheStoredValueWhileTheItemTimeIsUnchanged) {
    struct Case {
        const char* what;
        int firstOffset;  // seconds from the item's time; -1: no pair
        const wchar_t* second;
        bool stored;  // the stored value comes back, else the item's time
    } cases[] = {
        {"no pair", -1, L"", false},
        {"same time", 0, L"20200101 08:00:00", true},
        {"within the tolerance", 4, L"20200101 08:00:00", true},
        {"beyond the tolerance", 9, L"20200101 08:00:00", false},
        {"empty database value", 0, L"", false},
    };
    for (const Case& c : cases) {
        if (c.firstOffset >= 0) StorePair(Moved(c.firstOffset), c.second);
        const CString value = ReadValue();
        EXPECT_EQ(c.stored ? Narrow(CString(c.second)) : Narrow(ItemTime()), Narrow(value)) << c.what;
        EXPECT_NE(0u, c.firstOffset >= 0 ? link.m_lastModificationTag : 1u) << c.what;
    }

    // a key-file link keeps the pair in the session's store
    session.keyFile = true;
    session.pairs[item.text(L"EntryID")] = std::wstring(Moved(2).GetString()) + L",from the key file";
    EXPECT_EQ("from the key file", Narrow(ReadValue()));

    // a pair of this build keeps the time of the transfer's last save to the millisecond: the
    // item's own time gives the stored value, a millisecond off gives the item's time
    Ptr<IMessage> m;
    OpenMessage(item.text(L"EntryID"), m);
    const ULONGLONG saved = itemhold::MessageModificationTime(m.get());
    ASSERT_NE(0u, saved);
    for (const ULONGLONG stamp : {saved, saved + 10000, saved - 10000}) {
        session.pairs[item.text(L"EntryID")] =
            std::wstring(itemhold::ModificationStampText(stamp).GetString()) + L",from the key file";
        EXPECT_EQ(stamp == saved ? std::string("from the key file") : Narrow(ItemTime()), Narrow(ReadValue()));
    }
}

TEST_F(LastModificationTest, UseCurrentTimeOnceGivesTheCurrentTime) {
    StorePair(modifiedText, L"20200101 08:00:00");
    link.m_useCurrentTimeOnce = 1;
    const double before = COleDateTime::GetCurrentTime().m_dt;
    const CString now = ReadValue();
    EXPECT_EQ(0, link.m_useCurrentTimeOnce);
    EXPECT_LE(Narrow(link.DateToDBValue(before)), Narrow(now));
    EXPECT_EQ("20200101 08:00:00", Narrow(ReadValue()));  // once only
}

TEST_F(LastModificationTest, AWriteStoresTheItemTimeWithTheDatabaseValue) {
    COutlookItemWrapper wrapper(&session);
    Attach(wrapper, item);
    CString value = L"20240305 14:30:00";
    ASSERT_TRUE(link.AccessMapiValue(value, &wrapper, 1));
    EXPECT_NE(0u, link.m_lastModificationTag);
    EXPECT_TRUE(wrapper.IsMapiChanged());
    wrapper.CommitMapiObject(TRUE);
    {
        Ptr<IMessage> m;
        OpenMessage(item.text(L"EntryID"), m);
        CString first, second;
        ULONG tag = 0;
        ASSERT_TRUE(itemhold::ReadLastModificationProp(m.get(), first, second, tag));
        // the item's time as the save that carried the pair left it, to the millisecond
        EXPECT_EQ(Narrow(itemhold::ModificationStampText(itemhold::MessageModificationTime(m.get()))), Narrow(first));
        EXPECT_EQ("20240305 14:30:00", Narrow(second));
    }

    // with the use-current-time mark the first text is the current time; a key-file link
    // keeps the pair in the session's store
    session.keyFile = true;
    wrapper.m_bUseCurrentTime = TRUE;
    Attach(wrapper, item);
    const CString now = itemhold::ModificationStampText(itemhold::CurrentFileTime());
    ASSERT_TRUE(link.AccessMapiValue(value, &wrapper, 1));
    EXPECT_FALSE(wrapper.IsMapiChanged());
    const std::wstring pair = session.pairs[item.text(L"EntryID")];
    ASSERT_EQ(42u, pair.size()) << Narrow(pair);
    EXPECT_LE(Narrow(now), Narrow(pair.substr(0, 24)));
    EXPECT_EQ(L",20240305 14:30:00", pair.substr(24));

    // without an item object nothing is stored: a failure with its reason
    session.keyFile = false;
    wrapper.ReleaseDispatch();
    EXPECT_FALSE(link.AccessMapiValue(value, &wrapper, 1));
    ASSERT_EQ(1, link.m_warnings.GetSize());
    EXPECT_EQ("Can't get IMAPIProp interface! Item has been moved or deleted.", Narrow(link.m_warnings[0]));
}

}  // namespace
