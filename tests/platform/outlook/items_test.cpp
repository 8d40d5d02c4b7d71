// Items of every type through the object model and through Extended MAPI: what one side
// writes the other reads, with the properties the mapping table names.
#include <cstring>
#include <fstream>

#include "com/oledate.h"
#include "platform/outlook/outlook_fixture.h"
#include "support/test_env.h"

namespace {
using namespace oltest;
using namespace orv::outlook;

constexpr ULONG kGivenName = PROP_TAG(PT_UNICODE, 0x3A06);
constexpr ULONG kSurname = PROP_TAG(PT_UNICODE, 0x3A11);

double Date(int y, int m, int d, int h = 0, int min = 0) {
    return static_cast<double>(orv::OleDayFromCivil(y, m, d)) + (h * 60 + min) / 1440.0;
}

TEST_F(OutlookTest, AContactWrittenHereIsReadThroughMapiWithItsProperties) {
    Obj contact = NewItem(Folder(olFolderContacts), olContactItem);
    EXPECT_EQ(S_OK, contact.put(L"FirstName", L"Ada"));
    EXPECT_EQ(S_OK, contact.put(L"LastName", L"Lovelace"));
    EXPECT_EQ(S_OK, contact.put(L"Email1Address", L"ada@example.org"));
    EXPECT_EQ(S_OK, contact.put(L"Birthday", _variant_t(Date(1815, 12, 10), VT_DATE)));
    EXPECT_EQ(S_OK, contact.put(L"Journal", true));
    EXPECT_EQ(VARIANT_FALSE, contact.get(L"Saved").value.boolVal);
    EXPECT_EQ(S_OK, contact.call(L"Save"));
    EXPECT_EQ(VARIANT_TRUE, contact.get(L"Saved").value.boolVal);

    Ptr<IMessage> m;
    OpenMessage(contact.text(L"EntryID"), m);
    EXPECT_EQ(L"IPM.Contact", MapiText(m.get(), PR_MESSAGE_CLASS_W));
    EXPECT_EQ(L"Ada", MapiText(m.get(), kGivenName));
    EXPECT_EQ(L"Lovelace", MapiText(m.get(), kSurname));
    EXPECT_EQ(L"ada@example.org", MapiText(m.get(), Named(m.get(), PSETID_Address, 0x8083, nullptr, PT_UNICODE)));
    EXPECT_EQ(1, MapiLong(m.get(), Named(m.get(), PSETID_Address, 0x8025, nullptr, PT_BOOLEAN)));
    LPSPropValue bday = nullptr;
    ASSERT_EQ(S_OK, HrGetOneProp(m.get(), PROP_TAG(PT_SYSTIME, 0x3A42), &bday));
    MAPIFreeBuffer(bday);

    // And the dates come back as local dates, the texts as texts.
    Obj again = ns.obj(L"GetItemFromID", {contact.text(L"EntryID").c_str()});
    Result b = again.get(L"Birthday");
    EXPECT_EQ(VT_DATE, b.value.vt);
    EXPECT_DOUBLE_EQ(Date(1815, 12, 10), b.value.date);
    EXPECT_EQ(L"ada@example.org", again.text(L"Email1Address"));
    EXPECT_EQ(L"IPM.Contact", again.text(L"MessageClass"));
    EXPECT_EQ(40, again.get(L"Class").value.lVal);
}

TEST_F(OutlookTest, AMessageMadeThroughMapiIsTheSameItemAsItemsAdd) {
    Ptr<IMAPIFolder> tasks;
    ASSERT_EQ(S_OK, orv::mapi::test::OpenStandardFolder(store.get(), orv::mapi::test::Folder::Tasks, tasks.put()));
    Ptr<IMessage> m;
    ASSERT_EQ(S_OK, tasks->CreateMessage(nullptr, 0, m.put()));
    std::wstring cls = L"IPM.Task", subject = L"file the report";
    SPropValue v[3]{};
    v[0].ulPropTag = PR_MESSAGE_CLASS_W;
    v[0].Value.lpszW = cls.data();
    v[1].ulPropTag = PR_SUBJECT_W;
    v[1].Value.lpszW = subject.data();
    v[2].ulPropTag = Named(m.get(), PSETID_Task, 0x8101, nullptr, PT_LONG);
    v[2].Value.l = 2;  // olTaskComplete
    ASSERT_EQ(S_OK, m->SetProps(3, v, nullptr));
    ASSERT_EQ(S_OK, m->SaveChanges(KEEP_OPEN_READWRITE));

    Obj items = Folder(olFolderTasks).obj(L"Items");
    ASSERT_EQ(1, items.get(L"Count").value.lVal);
    Obj task = items.obj(L"Item", {1});
    EXPECT_EQ(L"file the report", task.text(L"Subject"));
    EXPECT_EQ(2, task.get(L"Status").value.lVal);
    EXPECT_EQ(48, task.get(L"Class").value.lVal);

    // Items.Add gives the same class as CreateMessage plus the class.
    Obj added = items.obj(L"Add");
    EXPECT_EQ(L"IPM.Task", added.text(L"MessageClass"));
    EXPECT_EQ(S_OK, added.put(L"DueDate", _variant_t(Date(2026, 3, 1), VT_DATE)));
    EXPECT_EQ(S_OK, added.put(L"Complete", true));
    EXPECT_EQ(S_OK, added.call(L"Save"));
    Ptr<IMessage> back;
    OpenMessage(added.text(L"EntryID"), back);
    EXPECT_EQ(L"IPM.Task", MapiText(back.get(), PR_MESSAGE_CLASS_W));
    EXPECT_EQ(1, MapiLong(back.get(), Named(back.get(), PSETID_Task, 0x811C, nullptr, PT_BOOLEAN)));
}

TEST_F(OutlookTest, AChangeThroughMapiIsSeenByAnOpenItemThatHasNoChangesOfItsOwn) {
    Obj folder = Folder(olFolderInbox);
    Obj mail = NewItem(folder, olMailItem);
    EXPECT_EQ(S_OK, mail.put(L"Subject", L"first"));
    EXPECT_EQ(S_OK, mail.call(L"Save"));
    Ptr<IMessage> m;
    OpenMessage(mail.text(L"EntryID"), m);
    std::wstring s = L"second";
    SPropValue v{};
    v.ulPropTag = PR_SUBJECT_W;
    v.Value.lpszW = s.data();
    ASSERT_EQ(S_OK, m->SetProps(1, &v, nullptr));
    ASSERT_EQ(S_OK, m->SaveChanges(KEEP_OPEN_READWRITE));
    EXPECT_EQ(L"second", mail.text(L"Subject"));
}

TEST_F(OutlookTest, AnItemSavedThroughMapiAfterItWasOpenedHereGivesTheStoreConflictOnSave) {
    Obj mail = NewItem(Folder(olFolderInbox), olMailItem);
    EXPECT_EQ(S_OK, mail.put(L"Subject", L"original"));
    EXPECT_EQ(S_OK, mail.call(L"Save"));
    EXPECT_EQ(S_OK, mail.put(L"Subject", L"changed here"));
    // Another session saves the same item.
    Ptr<IMAPISession> other;
    ASSERT_EQ(S_OK, orv::mapi::test::Logon(m_profile, other.put()));
    {
        Ptr<IMessage> m;
        std::wstring hex = mail.text(L"EntryID");
        std::vector<BYTE> eid(hex.size() / 2);
        for (size_t i = 0; i < eid.size(); ++i)
            eid[i] = static_cast<BYTE>(std::stoi(std::string(hex.begin() + 2 * i, hex.begin() + 2 * i + 2), nullptr, 16));
        ULONG type = 0;
        ASSERT_EQ(S_OK, other->OpenEntry(static_cast<ULONG>(eid.size()), reinterpret_cast<LPENTRYID>(eid.data()), nullptr,
                                         MAPI_MODIFY, &type, m.unk()));
        std::wstring s = L"changed there";
        SPropValue v{};
        v.ulPropTag = PR_SUBJECT_W;
        v.Value.lpszW = s.data();
        ASSERT_EQ(S_OK, m->SetProps(1, &v, nullptr));
        ASSERT_EQ(S_OK, m->SaveChanges(0));
    }
    other->Logoff(0, 0, 0);
    Result r = Call(mail.get(), L"Save");
    EXPECT_EQ(DISP_E_EXCEPTION, r.hr);
    EXPECT_EQ(MAPI_E_OBJECT_CHANGED, r.scode);
    EXPECT_FALSE(r.description.empty());
    EXPECT_EQ(L"Outlook", r.source);
    EXPECT_EQ(VARIANT_FALSE, mail.get(L"Saved").value.boolVal);
}

TEST_F(OutlookTest, AMailWithRecipientsAndAnAttachmentReachesMapi) {
    orvtest::TempDir dir("attach");
    std::string path = dir.str() + "/notes.txt";
    std::ofstream(path) << "twelve bytes";
    Obj mail = NewItem(Folder(olFolderDrafts), olMailItem);
    EXPECT_EQ(S_OK, mail.put(L"Subject", L"minutes"));
    EXPECT_EQ(S_OK, mail.put(L"Body", L"see attached"));
    Obj recips = mail.obj(L"Recipients");
    Obj to = recips.obj(L"Add", {L"Grace Hopper <grace@example.org>"});
    EXPECT_EQ(VARIANT_TRUE, to.get(L"Resolve").value.boolVal);
    Obj cc = recips.obj(L"Add", {L"alan@example.org"});
    EXPECT_EQ(S_OK, cc.put(L"Type", 2));
    Obj att = mail.obj(L"Attachments").obj(L"Add", {std::wstring(path.begin(), path.end()).c_str()});
    EXPECT_EQ(L"notes.txt", att.text(L"FileName"));
    EXPECT_EQ(S_OK, mail.call(L"Save"));

    EXPECT_EQ(2, mail.obj(L"Recipients").get(L"Count").value.lVal);
    EXPECT_EQ(1, mail.obj(L"Attachments").get(L"Count").value.lVal);
    Obj first = mail.obj(L"Recipients").obj(L"Item", {1});
    EXPECT_EQ(L"Grace Hopper", first.text(L"Name"));
    EXPECT_EQ(L"grace@example.org", first.text(L"Address"));
    EXPECT_EQ(L"grace@example.org", first.obj(L"AddressEntry").text(L"Address"));

    Ptr<IMessage> m;
    OpenMessage(mail.text(L"EntryID"), m);
    Ptr<IMAPITable> t;
    ASSERT_EQ(S_OK, m->GetRecipientTable(MAPI_UNICODE, t.put()));
    SizedSPropTagArray(3, cols) = {3, {PR_DISPLAY_NAME_W, PR_EMAIL_ADDRESS_W, PR_RECIPIENT_TYPE}};
    LPSRowSet rows = nullptr;
    ASSERT_EQ(S_OK, HrQueryAllRows(t.get(), LPSPropTagArrayOf(cols), nullptr, nullptr, 0, &rows));
    ASSERT_EQ(2u, rows->cRows);
    EXPECT_STREQ(L"grace@example.org", rows->aRow[0].lpProps[1].Value.lpszW);
    EXPECT_EQ(LONG(MAPI_CC), rows->aRow[1].lpProps[2].Value.l);
    FreeProws(rows);
    Ptr<IMAPITable> at;
    ASSERT_EQ(S_OK, m->GetAttachmentTable(0, at.put()));
    ULONG count = 0;
    ASSERT_EQ(S_OK, at->GetRowCount(0, &count));
    EXPECT_EQ(1u, count);
    EXPECT_EQ(L"see attached", MapiText(m.get(), PR_BODY_W));
}

TEST_F(OutlookTest, ReplyRecipientsAreTheMessagesReplyToList) {
    Obj mail = NewItem(Folder(olFolderDrafts), olMailItem);
    Obj reply = mail.obj(L"ReplyRecipients");
    EXPECT_EQ(0, reply.get(L"Count").value.lVal);
    Obj grace = reply.obj(L"Add", {L"Grace Hopper <grace@example.org>"});
    EXPECT_EQ(VARIANT_TRUE, grace.get(L"Resolve").value.boolVal);
    Obj ada = reply.obj(L"Add", {L"Ada"});  // stays unresolved
    Obj alan = reply.obj(L"Add", {L"alan@example.org"});
    EXPECT_EQ(VARIANT_TRUE, alan.get(L"Resolve").value.boolVal);
    EXPECT_EQ(0, mail.obj(L"Recipients").get(L"Count").value.lVal);  // not the recipient table
    EXPECT_EQ(S_OK, reply.call(L"Remove", {2}));
    EXPECT_EQ(S_OK, mail.call(L"Save"));

    Obj again = ns.obj(L"GetItemFromID", {mail.text(L"EntryID").c_str()});
    Obj list = again.obj(L"ReplyRecipients");
    ASSERT_EQ(2, list.get(L"Count").value.lVal);
    EXPECT_EQ(L"grace@example.org", list.obj(L"Item", {1}).text(L"Address"));
    EXPECT_EQ(L"Grace Hopper", list.obj(L"Item", {1}).obj(L"AddressEntry").text(L"Name"));
    EXPECT_EQ(L"alan@example.org", list.obj(L"Item", {2}).text(L"Address"));
    Ptr<IMessage> m;
    OpenMessage(mail.text(L"EntryID"), m);
    EXPECT_EQ(L"Grace Hopper;alan@example.org", MapiText(m.get(), PR_REPLY_RECIPIENT_NAMES_W));
    LPSPropValue entries = nullptr;
    ASSERT_EQ(S_OK, HrGetOneProp(m.get(), PR_REPLY_RECIPIENT_ENTRIES, &entries));
    ULONG count = 0;
    ASSERT_GE(entries->Value.bin.cb, 8u);
    std::memcpy(&count, entries->Value.bin.lpb, 4);
    EXPECT_EQ(2u, count);
    MAPIFreeBuffer(entries);

    // removing the last one removes the list
    EXPECT_EQ(S_OK, list.call(L"Remove", {2}));
    EXPECT_EQ(S_OK, list.call(L"Remove", {1}));
    EXPECT_EQ(S_OK, again.call(L"Save"));
    Ptr<IMessage> empty;
    OpenMessage(mail.text(L"EntryID"), empty);
    EXPECT_EQ(MAPI_E_NOT_FOUND, HrGetOneProp(empty.get(), PR_REPLY_RECIPIENT_ENTRIES, &entries));
    Obj appt = NewItem(Folder(olFolderCalendar), olAppointmentItem);
    // appointments have no reply-to list
    EXPECT_EQ(DISP_E_MEMBERNOTFOUND, InvokeId(appt.get(), 0xF013, DISPATCH_PROPERTYGET, {}).hr);
}

TEST_F(OutlookTest, AnAppointmentWithAWeeklyRecurrenceKeepsItsPatternAndItsMaster) {
    Obj appt = NewItem(Folder(olFolderCalendar), olAppointmentItem);
    EXPECT_EQ(S_OK, appt.put(L"Subject", L"standup"));
    EXPECT_EQ(S_OK, appt.put(L"Start", _variant_t(Date(2026, 1, 5, 9, 0), VT_DATE)));   // a Monday
    EXPECT_EQ(S_OK, appt.put(L"End", _variant_t(Date(2026, 1, 5, 9, 15), VT_DATE)));
    EXPECT_EQ(VARIANT_FALSE, appt.get(L"IsRecurring").value.boolVal);
    Obj pattern = appt.obj(L"GetRecurrencePattern");
    EXPECT_EQ(1, pattern.get(L"RecurrenceType").value.lVal);  // olRecursWeekly
    EXPECT_EQ(2, pattern.get(L"DayOfWeekMask").value.lVal);   // olMonday
    EXPECT_EQ(15, pattern.get(L"Duration").value.lVal);
    EXPECT_EQ(S_OK, pattern.put(L"DayOfWeekMask", 2 | 8));    // Monday and Wednesday
    EXPECT_EQ(S_OK, pattern.put(L"Occurrences", 10));
    EXPECT_EQ(S_OK, pattern.put(L"NoEndDate", false));
    EXPECT_EQ(S_OK, appt.call(L"Save"));

    Obj again = ns.obj(L"GetItemFromID", {appt.text(L"EntryID").c_str()});
    EXPECT_EQ(VARIANT_TRUE, again.get(L"IsRecurring").value.boolVal);
    Obj p2 = again.obj(L"GetRecurrencePattern");
    EXPECT_EQ(10, p2.get(L"DayOfWeekMask").value.lVal);
    EXPECT_EQ(10, p2.get(L"Occurrences").value.lVal);
    EXPECT_EQ(VARIANT_FALSE, p2.get(L"NoEndDate").value.boolVal);
    Result start = p2.get(L"PatternStartDate");
    EXPECT_EQ(VT_DATE, start.value.vt);
    EXPECT_DOUBLE_EQ(Date(2026, 1, 5), start.value.date);
    EXPECT_EQ(L"standup", p2.obj(L"Parent").text(L"Subject"));
    EXPECT_EQ(1, again.get(L"RecurrenceState").value.lVal);

    Ptr<IMessage> m;
    OpenMessage(appt.text(L"EntryID"), m);
    EXPECT_EQ(1, MapiLong(m.get(), Named(m.get(), PSETID_Appointment, 0x8223, nullptr, PT_BOOLEAN)));
    EXPECT_EQ(L"IPM.Appointment", MapiText(m.get(), PR_MESSAGE_CLASS_W));

    // Occurrences (no exceptions): on the pattern's days, at its time, with the master as the
    // pattern's parent.
    Obj wednesday = p2.obj(L"GetOccurrence", {_variant_t(Date(2026, 1, 7, 9, 0), VT_DATE)});
    EXPECT_DOUBLE_EQ(Date(2026, 1, 7, 9, 0), wednesday.get(L"Start").value.date);
    EXPECT_DOUBLE_EQ(Date(2026, 1, 7, 9, 15), wednesday.get(L"End").value.date);
    EXPECT_EQ(2, wednesday.get(L"RecurrenceState").value.lVal);
    EXPECT_EQ(L"standup", wednesday.text(L"Subject"));
    Obj master = wednesday.obj(L"GetRecurrencePattern").obj(L"Parent");
    EXPECT_EQ(1, master.get(L"RecurrenceState").value.lVal);
    EXPECT_DOUBLE_EQ(Date(2026, 1, 5, 9, 0), master.get(L"Start").value.date);
    EXPECT_TRUE(static_cast<bool>(p2.obj(L"GetOccurrence", {_variant_t(Date(2026, 2, 4, 9, 0), VT_DATE)})));
    for (double notOne : {Date(2026, 1, 6, 9, 0), Date(2026, 1, 7, 10, 0), Date(2026, 2, 9, 9, 0), Date(2025, 12, 31, 9, 0)})
        EXPECT_EQ(DISP_E_EXCEPTION, p2.get(L"GetOccurrence", {_variant_t(notOne, VT_DATE)}).hr) << notOne;
    EXPECT_EQ(DISP_E_EXCEPTION, Put(wednesday.get(), L"Subject", L"moved").hr);

    EXPECT_EQ(S_OK, again.call(L"ClearRecurrencePattern"));
    EXPECT_EQ(S_OK, again.call(L"Save"));
    EXPECT_EQ(VARIANT_FALSE, ns.obj(L"GetItemFromID", {appt.text(L"EntryID").c_str()}).get(L"IsRecurring").value.boolVal);
}

TEST_F(OutlookTest, APostAndANoteGetTheirClassesAndBodies) {
    IDispatch* f = nullptr;
    ASSERT_EQ(S_OK, test::AddFolder(Folder(olFolderInbox).get(), L"Board", olPostItem, &f));
    Obj board(f);
    EXPECT_EQ(olPostItem, board.get(L"DefaultItemType").value.lVal);
    Obj post = board.obj(L"Items").obj(L"Add");
    EXPECT_EQ(L"IPM.Post", post.text(L"MessageClass"));
    EXPECT_EQ(S_OK, post.put(L"Subject", L"welcome"));
    EXPECT_EQ(S_OK, post.put(L"Body", L"hello all"));
    EXPECT_EQ(S_OK, post.call(L"Save"));
    Ptr<IMessage> m;
    OpenMessage(post.text(L"EntryID"), m);
    EXPECT_EQ(L"IPM.Post", MapiText(m.get(), PR_MESSAGE_CLASS_W));
    EXPECT_EQ(L"hello all", MapiText(m.get(), PR_BODY_W));
    Obj note = NewItem(Folder(olFolderNotes), olNoteItem);
    EXPECT_EQ(L"IPM.StickyNote", note.text(L"MessageClass"));
    EXPECT_EQ(44, note.get(L"Class").value.lVal);
}

TEST_F(OutlookTest, AMeetingRequestFindsOrMakesItsAppointment) {
    Obj request = NewItem(Folder(olFolderInbox), L"IPM.Schedule.Meeting.Request");
    EXPECT_EQ(53, request.get(L"Class").value.lVal);
    EXPECT_EQ(S_OK, request.put(L"Subject", L"planning"));
    EXPECT_EQ(S_OK, request.call(L"Save"));
    ASSERT_NO_FATAL_FAILURE(GiveMeetingGlobalId(request));
    EXPECT_EQ(nullptr, request.get(L"GetAssociatedAppointment", {false}).obj());
    Obj made = request.obj(L"GetAssociatedAppointment", {true});
    EXPECT_EQ(L"planning", made.text(L"Subject"));
    EXPECT_EQ(L"IPM.Appointment", made.text(L"MessageClass"));
    EXPECT_EQ(made.text(L"EntryID"), request.obj(L"GetAssociatedAppointment", {false}).text(L"EntryID"));
    EXPECT_EQ(1, Folder(olFolderCalendar).obj(L"Items").get(L"Count").value.lVal);
}

TEST_F(OutlookTest, DeleteMovesToDeletedItemsAndMoveMovesToTheFolder) {
    Obj inbox = Folder(olFolderInbox);
    Obj mail = NewItem(inbox, olMailItem);
    EXPECT_EQ(S_OK, mail.put(L"Subject", L"old"));
    EXPECT_EQ(S_OK, mail.call(L"Save"));
    std::wstring id = mail.text(L"EntryID");
    EXPECT_EQ(S_OK, mail.call(L"Delete"));
    EXPECT_EQ(0, inbox.obj(L"Items").get(L"Count").value.lVal);
    Obj deleted = Folder(olFolderDeletedItems);
    ASSERT_EQ(1, deleted.obj(L"Items").get(L"Count").value.lVal);
    // Deleted from Deleted Items it is gone, and GetItemFromID fails.
    EXPECT_EQ(S_OK, deleted.obj(L"Items").obj(L"Item", {1}).call(L"Delete"));
    Result gone = ns.get(L"GetItemFromID", {id.c_str()});
    EXPECT_EQ(DISP_E_EXCEPTION, gone.hr);
    EXPECT_FALSE(gone.description.empty());

    Obj other = NewItem(inbox, olMailItem);
    EXPECT_EQ(S_OK, other.call(L"Save"));
    Obj drafts = Folder(olFolderDrafts);
    Obj moved = other.obj(L"Move", {_variant_t(drafts.get())});
    EXPECT_EQ(drafts.text(L"EntryID"), moved.obj(L"Parent").text(L"EntryID"));
    EXPECT_EQ(1, drafts.obj(L"Items").get(L"Count").value.lVal);
}

}  // namespace
