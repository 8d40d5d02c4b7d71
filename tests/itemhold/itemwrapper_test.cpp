// Item wrappers over the emulated object model: typed wrappers by folder item type and
// Outlook version, the cache dropped on attach, the MAPI commit with its retry and failure,
// sender one-off entry ids, the key and last-modification writes.
#include <gtest/gtest.h>

#include <set>
#include <typeinfo>

#include "base/exceptions.h"
#include "framework/outlook/mapiinit.h"
#include "framework/outlook/olversion.h"
#include "framework/outlook/ownitemprops.h"
#include "itemhold/fieldlink.h"
#include "itemhold/itemwrapper.h"
#include "itemhold/writestamps.h"
#include "mapi/mapicode.h"
#include "item_fixture.h"
#include "platform/outlook/outlook_fixture.h"

namespace {

using namespace itemhold;
using oltest::Obj;
using oltest::Ptr;
namespace ol = orv::outlook;

using itemtest::TestSession;

class ItemWrapperTest : public itemtest::ItemOutlookTest {
protected:
    std::wstring MapiSubject(const Obj& item) {
        Ptr<IMessage> m;
        OpenMessage(item.text(L"EntryID"), m);
        return MapiText(m.get(), PR_SUBJECT_W);
    }
};

TEST_F(ItemWrapperTest, TypedWrapperFollowsTheFolderTypeAndFallsBackBetweenMailAndPost) {
    struct Case {
        int folderType;
        LONG folder, itemType;
        const std::type_info* expected;  // null: no typed wrapper
    } cases[] = {
        {ol::olMailItem, ol::olFolderInbox, ol::olMailItem, &typeid(CMailItemImpl)},
        {ol::olMailItem, ol::olFolderInbox, ol::olPostItem, &typeid(CPostItemImpl)},
        {ol::olPostItem, ol::olFolderInbox, ol::olPostItem, &typeid(CPostItemImpl)},
        {ol::olPostItem, ol::olFolderInbox, ol::olMailItem, &typeid(CMailItemImpl)},
        {ol::olAppointmentItem, ol::olFolderCalendar, ol::olAppointmentItem, &typeid(CAppointmentItemImpl)},
        {ol::olContactItem, ol::olFolderContacts, ol::olContactItem, &typeid(CContactItemImpl)},
        {ol::olTaskItem, ol::olFolderTasks, ol::olTaskItem, &typeid(CTaskItemImpl)},
        {ol::olContactItem, ol::olFolderInbox, ol::olMailItem, nullptr},  // not a contact
        {ol::olJournalItem, ol::olFolderJournal, ol::olJournalItem, nullptr},
    };
    for (const Case& c : cases) {
        Obj item = NewItem(Folder(c.folder), _variant_t(c.itemType));
        ASSERT_TRUE(item);
        COutlookItemSmartWrapper* typed = CreateItemSmartWrapper(c.folderType, item.get(), &session);
        if (!c.expected) {
            EXPECT_EQ(nullptr, typed) << c.folderType << "/" << c.itemType;
            continue;
        }
        ASSERT_NE(nullptr, typed) << c.folderType << "/" << c.itemType;
        EXPECT_EQ(*c.expected, typeid(*typed)) << c.folderType << "/" << c.itemType;
        EXPECT_EQ(c.itemType == ol::olMailItem || c.itemType == ol::olPostItem, typed->SupportsHtmlBody() != FALSE);
        delete typed;
    }
    Obj mail = NewItem(Folder(ol::olFolderInbox), _variant_t(LONG(ol::olMailItem)));
    EXPECT_EQ(nullptr, CreateItemSmartWrapper(ol::olMailItem, mail.get(), nullptr));  // no session
    orv::outlook::detail::ResetOutlookVersion();
    SetOutlookVersion(L"11.0.0.0");  // Outlook 2003: no typed interfaces
    EXPECT_EQ(nullptr, CreateItemSmartWrapper(ol::olMailItem, mail.get(), &session));
}

TEST_F(ItemWrapperTest, TypedWrapperReadsAndWritesBodiesAndTags) {
    Obj mail = SavedItem(ol::olFolderInbox, ol::olMailItem);
    COutlookItemSmartWrapper* typed = CreateItemSmartWrapper(ol::olMailItem, mail.get(), &session);
    ASSERT_NE(nullptr, typed);
    ASSERT_TRUE(typed->SetHTMLBody(L"<p>Hello</p>"));
    CString html;
    ASSERT_TRUE(typed->GetHTMLBody(html));
    EXPECT_NE(-1, html.Find(L"Hello"));

    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = SysAllocString(L"by tag");
    ASSERT_TRUE(typed->AccessPropertyByTag(PR_SUBJECT_W, &value, TRUE));
    VariantClear(&value);
    ASSERT_TRUE(typed->AccessPropertyByTag(PR_SUBJECT_W, &value, FALSE));
    ASSERT_EQ(VT_BSTR, value.vt);
    EXPECT_STREQ(L"by tag", value.bstrVal);
    VariantClear(&value);
    EXPECT_THROW(typed->AccessProperty(L"not a schema name", &value, FALSE), _com_error);
    EXPECT_NE(0.0, typed->GetCreationTime());
    delete typed;

    Obj appointment = SavedItem(ol::olFolderCalendar, ol::olAppointmentItem);
    typed = CreateItemSmartWrapper(ol::olAppointmentItem, appointment.get(), &session);
    ASSERT_NE(nullptr, typed);
    EXPECT_FALSE(typed->GetHTMLBody(html));
    EXPECT_FALSE(typed->SetHTMLBody(L"<p>x</p>"));
    delete typed;
}

TEST_F(ItemWrapperTest, AttachingTheNextItemDropsEverythingOfThePreviousOne) {
    Obj first = SavedItem(ol::olFolderInbox, ol::olMailItem, L"first");
    Obj second = SavedItem(ol::olFolderInbox, ol::olMailItem, L"second");
    session.m_nItemType = ol::olMailItem;
    COutlookItemWrapper wrapper(&session);
    Attach(wrapper, first);
    ASSERT_NE(nullptr, wrapper.GetSmartWrapper());
    ASSERT_TRUE(wrapper.WriteMapiProperty(PR_SUBJECT_W, L"never saved"));
    ASSERT_TRUE(wrapper.WriteMapiProperty(kTagSenderEmail, L"jane@example.com"));
    EXPECT_TRUE(wrapper.IsMapiChanged());
    EXPECT_STREQ(L"jane@example.com", wrapper.m_strSenderEmail);
    wrapper.m_bUseCurrentTime = TRUE;

    Attach(wrapper, second);
    EXPECT_EQ(nullptr, wrapper.m_pSmartWrapper);
    EXPECT_EQ(nullptr, wrapper.GetMapiMessage());
    EXPECT_FALSE(wrapper.IsMapiChanged());
    EXPECT_STREQ(L"", wrapper.m_strSenderEmail);
    EXPECT_TRUE(wrapper.m_bUseCurrentTime);  // not an item's state
    EXPECT_EQ(L"first", MapiSubject(first));  // the unsaved change is gone
    EXPECT_STREQ(L"second", wrapper.GetSubject());
}

TEST_F(ItemWrapperTest, MapiWritesThroughALinkWarnInTheLinksName) {
    Obj item = SavedItem(ol::olFolderInbox, ol::olMailItem);
    COutlookItemWrapper wrapper(&session);
    Attach(wrapper, item);
    itemhold::CDB_FieldLink link;
    link.m_outlookFieldName = L"Budget";
    ASSERT_TRUE(wrapper.WriteMapiProperty(PR_SUBJECT_W, L"through the link", &link));
    EXPECT_TRUE(wrapper.IsMapiChanged());
    EXPECT_EQ(0, link.m_warnings.GetSize());

    // a currency text that is no number: nothing written, one warning naming the field
    const ULONG budget = PROP_TAG(PT_CURRENCY, 0x6901);
    EXPECT_FALSE(wrapper.WriteMapiProperty(budget, L"a lot", &link));
    ASSERT_EQ(1, link.m_warnings.GetSize());
    EXPECT_EQ(0, link.m_warnings[0].Find(L"Budget native error:"));
    EXPECT_FALSE(wrapper.WriteMapiProperty(budget, L"a lot"));  // without a link: no one to warn
    EXPECT_EQ(1, link.m_warnings.GetSize());
}

// A session that keeps its run's write times as the item module's does.
class ItemWrapperStampingSession : public TestSession {
public:
    void NoteItemSaved(IDispatch*, IMessage* message) override { stamps.Note(message); }
    void NoteItemChangedElsewhere(IMessage* message) override { stamps.NoteChangedElsewhere(message); }
    std::wstring StampOf(const std::wstring& entryId) const {
        CStringArray ids, times;
        stamps.GetAll(ids, times);
        for (INT_PTR i = 0; i < ids.GetSize(); ++i)
            if (entryId == ids[i].GetString()) return times[i].GetString();
        return L"none";
    }
    CWriteStamps stamps;
};

// Another process saves the item between the wrapper's open and its commit: the commit keeps
// that save and adds the wrapper's writes to it, and the run's write times tell that the item
// holds a change the run did not read (the time 0), also after a later save of the run.
TEST_F(ItemWrapperTest, CommitKeepsAnotherSaveMadeMeanwhileAndTellsTheSession) {
    Obj item = SavedItem(ol::olFolderInbox, ol::olMailItem);
    const std::wstring entryId = item.text(L"EntryID");
    auto saveElsewhere = [&](ULONG tag, const wchar_t* text) {
        Ptr<IMessage> other;
        OpenMessage(entryId, other);
        SPropValue v{};
        v.ulPropTag = tag;
        v.Value.lpszW = const_cast<LPWSTR>(text);
        ASSERT_EQ(S_OK, other->SetProps(1, &v, nullptr));
        ASSERT_EQ(S_OK, other->SaveChanges(KEEP_OPEN_READWRITE));
    };
    ItemWrapperStampingSession stamping;
    stamping.m_pNameSpace = session.m_pNameSpace;
    stamping.m_pNameSpace->AddRef();
    COutlookItemWrapper wrapper(&stamping);
    Attach(wrapper, item);
    BOOL written = FALSE;
    ULONG namesTag = 0, valuesTag = 0;
    CString error;
    ASSERT_TRUE(wrapper.WriteMapiProperty(PR_SUBJECT_W, L"from the database"));
    ASSERT_TRUE(wrapper.WritePrimKeyProps(L"ID", L"42", written, namesTag, valuesTag, error)) << error.GetString();
    ASSERT_NO_FATAL_FAILURE(saveElsewhere(PR_BODY_W, L"edited elsewhere"));
    wrapper.CommitMapiObject(TRUE);
    EXPECT_EQ(nullptr, wrapper.GetMapiMessage());

    Ptr<IMessage> m;
    OpenMessage(entryId, m);
    EXPECT_EQ(L"from the database", MapiText(m.get(), PR_SUBJECT_W));
    EXPECT_EQ(L"edited elsewhere", MapiText(m.get(), PR_BODY_W));
    CString names, values;
    ASSERT_TRUE(ReadPrimKeyProps(m.get(), names, values, namesTag, valuesTag));
    EXPECT_STREQ(L"42", values);
    EXPECT_EQ(L"0", stamping.StampOf(entryId));

    // A later save of the run without anyone else's keeps the mark.
    ASSERT_TRUE(wrapper.WriteMapiProperty(PR_SUBJECT_W, L"again from the database"));
    wrapper.CommitMapiObject(TRUE);
    EXPECT_EQ(L"0", stamping.StampOf(entryId));

    // A write straight through the message cannot be merged: the commit fails rather than
    // overwrite the other save.
    ASSERT_TRUE(wrapper.OpenMapiObject());
    SPropValue direct{};
    direct.ulPropTag = PR_SUBJECT_W;
    direct.Value.lpszW = const_cast<LPWSTR>(L"written straight");
    ASSERT_EQ(S_OK, wrapper.GetMapiMessage()->SetProps(1, &direct, nullptr));
    wrapper.SetMapiChanged();
    ASSERT_NO_FATAL_FAILURE(saveElsewhere(PR_SUBJECT_W, L"newer elsewhere"));
    bool raised = false;
    try {
        wrapper.CommitMapiObject(TRUE);
    } catch (COleDispatchException* e) {
        raised = e->m_wCode == kItemWrapperErrorCode;
        e->Delete();
    }
    EXPECT_TRUE(raised);
    EXPECT_EQ(L"newer elsewhere", MapiSubject(item));
}

TEST_F(ItemWrapperTest, FailedCommitRaisesTheSaveChangesError) {
    Obj item = SavedItem(ol::olFolderInbox, ol::olMailItem);
    const std::wstring entryId = item.text(L"EntryID");
    COutlookItemWrapper wrapper(&session);
    Attach(wrapper, item);
    ASSERT_TRUE(wrapper.WriteMapiProperty(PR_SUBJECT_W, L"lost"));
    {  // deleted for good behind the wrapper's back
        Ptr<IMessage> doomed;
        OpenMessage(entryId, doomed);
        const std::vector<BYTE> eid = orv::mapi::test::EntryIdOf(doomed.get());
        Ptr<IMAPIFolder> inbox;
        ASSERT_EQ(S_OK, orv::mapi::test::OpenStandardFolder(store.get(), orv::mapi::test::Folder::Inbox, inbox.put()));
        SBinary bin{static_cast<ULONG>(eid.size()), const_cast<LPBYTE>(eid.data())};
        ENTRYLIST list{1, &bin};
        ASSERT_EQ(S_OK, inbox->DeleteMessages(&list, 0, nullptr, 0));
    }
    COleDispatchException* raised = nullptr;
    try {
        wrapper.CommitMapiObject(TRUE);
    } catch (COleDispatchException* e) {
        raised = e;
    }
    ASSERT_NE(nullptr, raised);
    EXPECT_EQ(kItemWrapperErrorCode, raised->m_wCode);
    EXPECT_EQ(0, raised->m_strDescription.Find(L"MAPI SaveChanges Error: ")) << raised->m_strDescription.GetString();
    raised->Delete();
    EXPECT_EQ(nullptr, wrapper.GetMapiMessage());
    EXPECT_FALSE(wrapper.IsMapiChanged());

    // Without a change nothing is saved and nothing raised.
    Obj other = SavedItem(ol::olFolderInbox, ol::olMailItem);
    Attach(wrapper, other);
    ASSERT_TRUE(wrapper.OpenMapiObject());
    wrapper.CommitMapiObject(TRUE);
    EXPECT_EQ(nullptr, wrapper.GetMapiMessage());
}

TEST_F(ItemWrapperTest, SenderWithAddressOnlyGetsAnSmtpOneOffEntryId) {
    CMAPIInitWithSession mapi;
    ASSERT_TRUE(session.GetAddressBook());
    ASSERT_NE(nullptr, session.m_pAddrBook);
    Obj item = SavedItem(ol::olFolderInbox, ol::olMailItem);
    COutlookItemWrapper wrapper(&session);
    Attach(wrapper, item);
    ASSERT_TRUE(wrapper.WriteMapiProperty(kTagSenderEmail, L"jane@example.com"));
    wrapper.CommitMapiObject(TRUE);
    EXPECT_STREQ(L"", wrapper.m_strSenderEmail);

    ULONG cb = 0;
    LPENTRYID expected = nullptr;
    ASSERT_EQ(S_OK, session.m_pAddrBook->CreateOneOff(const_cast<LPTSTR>(L"jane@example.com"),
                                                       const_cast<LPTSTR>(L"SMTP"),
                                                       const_cast<LPTSTR>(L"jane@example.com"), MAPI_UNICODE, &cb,
                                                       &expected));
    Ptr<IMessage> m;
    OpenMessage(item.text(L"EntryID"), m);
    for (ULONG tag : {kTagSenderEntryId, kTagSentRepresentingEntryId}) {
        LPSPropValue v = nullptr;
        ASSERT_EQ(S_OK, HrGetOneProp(m.get(), tag, &v)) << std::hex << tag;
        EXPECT_EQ(std::vector<BYTE>(reinterpret_cast<BYTE*>(expected), reinterpret_cast<BYTE*>(expected) + cb),
                  std::vector<BYTE>(v->Value.bin.lpb, v->Value.bin.lpb + v->Value.bin.cb));
        MAPIFreeBuffer(v);
    }
    MAPIFreeBuffer(expected);
}

TEST_F(ItemWrapperTest, KeysAndLastModificationGoToTheItemOrTheKeyFile) {
    Obj item = SavedItem(ol::olFolderInbox, ol::olMailItem);
    COutlookItemWrapper wrapper(&session);
    Attach(wrapper, item);
    BOOL written = FALSE;
    ULONG namesTag = 0, valuesTag = 0, lastModTag = 0;
    CString error;
    ASSERT_TRUE(wrapper.WritePrimKeyProps(L"ID\tREGION", L"-12\tnorth", written, namesTag, valuesTag, error));
    EXPECT_TRUE(written);
    BOOL changed = FALSE;
    ASSERT_TRUE(wrapper.WriteLastModification(L"2024-03-05 14:30:00", L"7", changed, lastModTag, error));
    EXPECT_TRUE(changed);
    wrapper.CommitMapiObject(TRUE);

    Ptr<IMessage> m;
    OpenMessage(item.text(L"EntryID"), m);
    CString names, values, first, second;
    ASSERT_TRUE(ReadPrimKeyProps(m.get(), names, values, namesTag, valuesTag));
    EXPECT_STREQ(L"ID\tREGION", names);
    EXPECT_STREQ(L"-12\tnorth", values);
    ASSERT_TRUE(ReadLastModificationProp(m.get(), first, second, lastModTag));
    EXPECT_STREQ(L"7", second);

    session.keyFile = true;  // a key-file link keeps the pair in its companion
    ASSERT_TRUE(wrapper.WriteLastModification(L"a", L"b", changed, lastModTag, error));
    EXPECT_FALSE(wrapper.IsMapiChanged());
    // Its first text follows the wrapper's last save of the item: the item's time then, to
    // the millisecond.
    EXPECT_EQ(itemhold::ModificationStampText(itemhold::MessageModificationTime(m.get())) + L",b",
              CString(session.pairs[item.text(L"EntryID")].c_str()));

    wrapper.ReleaseDispatch();  // no item: no MAPI message
    session.keyFile = false;
    EXPECT_FALSE(wrapper.WritePrimKeyProps(L"ID", L"1", written, namesTag, valuesTag, error));
    EXPECT_STREQ(L"Can't get IMAPIProp interface! Item has been moved or deleted.", error);
}

TEST_F(ItemWrapperTest, IconIndexIsResetThroughTheTypedWrapper) {
    Obj item = SavedItem(ol::olFolderInbox, ol::olMailItem);
    {
        Ptr<IMessage> m;
        OpenMessage(item.text(L"EntryID"), m);
        SPropValue v{};
        v.ulPropTag = kTagIconIndex;
        v.Value.l = 0x105;
        ASSERT_EQ(S_OK, m->SetProps(1, &v, nullptr));
        ASSERT_EQ(S_OK, m->SaveChanges(0));
    }
    session.m_nItemType = ol::olMailItem;
    COutlookItemWrapper wrapper(&session);
    Attach(wrapper, item);
    ASSERT_TRUE(wrapper.ResetIconIndex());
    Ptr<IMessage> m;
    OpenMessage(item.text(L"EntryID"), m);
    EXPECT_EQ(256, MapiLong(m.get(), kTagIconIndex));

    orv::outlook::detail::ResetOutlookVersion();
    SetOutlookVersion(L"11.0.0.0");  // no typed wrapper: the property is deleted through MAPI
    Attach(wrapper, item);
    ASSERT_TRUE(wrapper.ResetIconIndex());
    Ptr<IMessage> again;
    OpenMessage(item.text(L"EntryID"), again);
    EXPECT_EQ(-999, MapiLong(again.get(), kTagIconIndex));
}

TEST_F(ItemWrapperTest, ContactNamesComeThroughMapiWhenTheStoreKnowsTheProperty) {
    Obj contact = SavedItem(ol::olFolderContacts, ol::olContactItem);
    ASSERT_EQ(S_OK, contact.put(L"ContactNames", L"Jane; Bob"));
    ASSERT_EQ(S_OK, contact.call(L"Save"));
    COutlookItemWrapper wrapper(&session);
    detail::ResetContactNamesTag();
    Attach(wrapper, contact);
    EXPECT_STREQ(L"Jane; Bob", wrapper.GetContactNames());  // the store has no such name: Outlook's value

    detail::ResetContactNamesTag();
    Obj other = SavedItem(ol::olFolderContacts, ol::olContactItem);
    {
        Ptr<IMessage> m;
        OpenMessage(other.text(L"EntryID"), m);
        SPropValue v{};
        v.ulPropTag = Named(m.get(), PSETID_Common, 0x8586, nullptr, PT_UNICODE);
        v.Value.lpszW = const_cast<LPWSTR>(L"Through MAPI");
        ASSERT_EQ(S_OK, m->SetProps(1, &v, nullptr));
        ASSERT_EQ(S_OK, m->SaveChanges(0));
    }
    Attach(wrapper, other);
    EXPECT_STREQ(L"Through MAPI", wrapper.GetContactNames());
    Attach(wrapper, contact);
    EXPECT_STREQ(L"", wrapper.GetContactNames());  // not set on this item
    detail::ResetContactNamesTag();
}

TEST_F(ItemWrapperTest, ItemAtNumberComesFromTheRowsOrTheItemsCollection) {
    SavedItem(ol::olFolderContacts, ol::olContactItem, L"Ann");
    SavedItem(ol::olFolderContacts, ol::olContactItem, L"Ben");
    Obj folder = Folder(ol::olFolderContacts);
    Obj items = folder.obj(L"Items");
    COutlookItemWrapper wrapper(&session);
    CString error;
    std::set<std::wstring> seen;
    CMAPIInitWithSession mapi;
    itemhold::CMAPIItems rows;
    ASSERT_EQ(S_OK, rows.AllocItems(folder.get(), TRUE));
    ASSERT_EQ(2u, rows.GetRowCount());
    for (LONG n = 1; n <= 2; ++n) {
        ASSERT_TRUE(wrapper.AttachItemAt(&rows, nullptr, n, error)) << error.GetString();
        seen.insert(wrapper.GetSubject().GetString());
        ASSERT_TRUE(wrapper.AttachItemAt(nullptr, items.get(), n, error)) << error.GetString();
        seen.insert(wrapper.GetSubject().GetString());
    }
    EXPECT_EQ((std::set<std::wstring>{L"Ann", L"Ben"}), seen);

    EXPECT_FALSE(wrapper.AttachItemAt(nullptr, items.get(), 3, error));  // beyond the collection
    EXPECT_FALSE(error.IsEmpty());
    EXPECT_EQ(nullptr, wrapper.m_lpDispatch);
    error.Empty();
    EXPECT_FALSE(wrapper.AttachItemAt(&rows, nullptr, 3, error));  // beyond the rows
    EXPECT_FALSE(error.IsEmpty());
}

TEST_F(ItemWrapperTest, RecipientTextsResolveThroughTheSessionNamespace) {
    COutlookItemWrapper wrapper(&session);
    CStringArray warnings;
    EXPECT_STREQ(L"a@example.com;Jane", wrapper.ResolveToSmtp(L"a@example.com;Jane", warnings));
    EXPECT_EQ(1, warnings.GetSize());
    TestSession none;
    COutlookItemWrapper alone(&none);
    warnings.RemoveAll();
    EXPECT_STREQ(L"Jane", alone.ResolveToSmtp(L"Jane", warnings));
    EXPECT_EQ(0, warnings.GetSize());
}

}  // namespace
