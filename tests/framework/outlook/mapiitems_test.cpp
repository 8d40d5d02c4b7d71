#include "framework/outlook/mapiitems.h"

#include <memory>

#include "base/exceptions.h"
#include "framework/core/foldersection.h"
#include "framework/core/ovapp.h"
#include "framework/outlook/olservices.h"
#include "framework/outlook/olversion.h"
#include "com/comruntime.h"
#include "framework/data/dbconnection.h"
#include "mapi/mapicode.h"
#include "mapiinit_fixture.h"

namespace olkmapitest {
namespace {

class MapiItemsTest : public MapiFolderTest {
protected:
    MapiItemsTest() : MapiFolderTest(L"OlkItemsTest") {}
    int LinkValue(const Obj& folder) {
        return static_cast<int>(m_app->GetProfileInt(GetFolderSection(folder.text(L"EntryID").c_str()),
                                                     L"UseLongTermEntryId", -1));
    }
};

TEST(FolderSection, NamedAfterTheEntryId) {
    EXPECT_EQ(CString(L"Folders\\00AB"), GetFolderSection(L"00AB"));
}

TEST_F(MapiItemsTest, LongTermIdsDecidedOnceAndWrittenForTheLink) {
    std::vector<std::wstring> ids;
    Obj folder = ContactsFolder(2, &ids);
    CMAPIItems items(folder.get(), TRUE);
    EXPECT_EQ(2, items.GetEntryIdMode());
    ASSERT_EQ(2u, items.GetRowCount());
    EXPECT_EQ(2, LinkValue(folder));
    std::vector<std::wstring> rows;
    for (ULONG r = 0; r < items.GetRowCount(); ++r) {
        CString text;
        ASSERT_TRUE(items.GetRowEntryIDText(r, text));
        rows.push_back(text.GetString());
    }
    std::sort(rows.begin(), rows.end());
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, rows);
}

// The rows are read in batches of 1,000 and their ids packed in blocks of 64 KiB: a folder
// of 2,100 items crosses both, and every row still names its own item.
TEST_F(MapiItemsTest, EveryRowOfAFolderLargerThanOneBatchIsRead) {
    std::vector<std::wstring> ids;
    Obj folder = ContactsFolder(2100, &ids);
    CMAPIItems items(folder.get(), TRUE);
    ASSERT_EQ(ids.size(), items.GetRowCount());
    std::vector<std::wstring> rows;
    for (ULONG r = 0; r < items.GetRowCount(); ++r) {
        CString text;
        ASSERT_TRUE(items.GetRowEntryIDText(r, text)) << r;
        rows.push_back(text.GetString());
    }
    std::sort(rows.begin(), rows.end());
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, rows);
}

TEST_F(MapiItemsTest, EmptyFolderLeavesTheLinkUndecided) {
    Obj folder = ContactsFolder(0);
    CMAPIItems items(folder.get(), TRUE);
    EXPECT_EQ(0u, items.GetRowCount());
    EXPECT_EQ(-1, LinkValue(folder));
}

TEST_F(MapiItemsTest, DecidedShortTermLinkReadsEntryIdsFromTheItems) {
    std::vector<std::wstring> ids;
    Obj folder = ContactsFolder(1, &ids);
    m_app->WriteProfileInt(GetFolderSection(folder.text(L"EntryID").c_str()), L"UseLongTermEntryId", 3);
    CMAPIItems items(folder.get(), TRUE);
    EXPECT_EQ(3, items.GetEntryIdMode());
    ASSERT_EQ(1u, items.GetRowCount());
    CString text;
    ASSERT_TRUE(items.GetRowEntryIDText(0, text));
    EXPECT_EQ(CString(ids[0].c_str()), text);
    EXPECT_EQ(3, LinkValue(folder));
}

TEST_F(MapiItemsTest, StoreWithoutLongTermColumnDecidesShortTerm) {
    ASSERT_EQ(S_OK, orv::mapi::test::SetLongTermIdColumn(m_profile, orv::mapi::test::EntryIdOf(store.get()), false));
    std::vector<std::wstring> ids;
    Obj folder = ContactsFolder(1, &ids);
    CMAPIItems items(folder.get(), TRUE);
    EXPECT_EQ(3, items.GetEntryIdMode());
    EXPECT_EQ(3, LinkValue(folder));
    CString text;
    ASSERT_TRUE(items.GetRowEntryIDText(0, text));
    EXPECT_EQ(CString(ids[0].c_str()), text);
}

TEST_F(MapiItemsTest, RowKeysWrittenReadAndDeleted) {
    std::vector<std::wstring> ids;
    Obj folder = ContactsFolder(1, &ids);
    {
        CMAPIItems items(folder.get(), TRUE);
        CString eid, names, values, subject;
        EXPECT_FALSE(items.GetRowKeys(0, eid, names, values, &subject));
        EXPECT_EQ(CString(ids[0].c_str()), eid);
        EXPECT_EQ(CString(L"Contact 0"), subject);
        ASSERT_TRUE(items.SetRowKeys(0, L"ID\tRegion", L"7\tN"));
    }
    CMAPIItems items(folder.get(), TRUE);
    CString eid, names, values;
    ASSERT_TRUE(items.GetRowKeys(0, eid, names, values, nullptr));
    EXPECT_EQ(CString(L"ID\tRegion"), names);
    EXPECT_EQ(CString(L"7\tN"), values);
    ASSERT_TRUE(items.DeleteRowKeys(0));
    CMAPIItems after(folder.get(), TRUE);
    EXPECT_FALSE(after.GetRowKeys(0, eid, names, values, nullptr));
}

// Items whose rows can be pointed at another object of the store.
class RetargetedItems : public CMAPIItems {
public:
    using CMAPIItems::CMAPIItems;
    // The row's entry-id column names `entryID` (kept alive by the caller).
    void PointRowAt(ULONG row, ULONG cb, ENTRYID* entryID) {
        auto* column = const_cast<SBinary*>(RowColumn(row));
        ASSERT_NE(nullptr, column);
        column->cb = cb;
        column->lpb = reinterpret_cast<LPBYTE>(entryID);
    }
};

TEST_F(MapiItemsTest, ARowWhoseObjectIsAFolderCannotBeOpened) {
    Obj folder = ContactsFolder(1);
    ULONG cb = 0;
    CMAPIPtr<ENTRYID> folderId;
    ASSERT_TRUE(HexToEntryID(folder.text(L"EntryID").c_str(), cb, folderId));
    const CString prefix = L"MAPIItems:Can't OpenEntry.";
    for (bool write : {false, true}) {
        RetargetedItems items(folder.get(), TRUE);
        ASSERT_EQ(1u, items.GetRowCount());
        items.PointRowAt(0, cb, folderId);
        CString raised;
        WORD code = 0;
        try {
            CString eid, names, values;
            if (write) items.SetRowKeys(0, L"ID", L"1");
            else items.GetRowKeys(0, eid, names, values, nullptr);
        } catch (COleDispatchException* e) {
            code = e->m_wCode;
            raised = e->m_strDescription;
            e->Delete();
        }
        EXPECT_EQ(11000, code) << write;
        // The text names the failure and carries the MAPI description gathered for it.
        EXPECT_EQ(0, raised.Find(prefix)) << write;
        EXPECT_FALSE(items.GetErrorText().IsEmpty()) << write;
        EXPECT_EQ(prefix + items.GetErrorText(), raised) << write;
        EXPECT_NE(-1, raised.Find(L"MAPI_E_INVALID_OBJECT")) << CStringA(raised).GetString();
    }
}

TEST_F(MapiItemsTest, WithoutRowsRowOperationsAnswerFalse) {
    Obj folder = ContactsFolder(1);
    CMAPIItems items(folder.get(), FALSE);
    CString text, names, values;
    EXPECT_FALSE(items.GetRowEntryIDText(0, text));
    EXPECT_FALSE(items.GetRowKeys(0, text, names, values, nullptr));
    EXPECT_FALSE(items.SetRowKeys(0, L"a", L"b"));
    EXPECT_EQ(nullptr, items.GetRowEntryID(0));
    EXPECT_EQ(-1, LinkValue(folder));
}

TEST_F(MapiItemsTest, WithoutSessionTheFolderAccessRaises11000) {
    Obj folder = ContactsFolder(0);
    m_mapi.reset();  // no module-wide holder: no session
    bool raised = false;
    try {
        CMAPIItems items(folder.get(), TRUE);
    } catch (COleDispatchException* e) {
        raised = e->m_wCode == 11000 &&
                 e->m_strDescription.Find(L"MAPIItems::AllocItems Can't get MAPI session:Can't get IMAPISession") == 0;
        e->Delete();
    }
    EXPECT_TRUE(raised);
}

TEST_F(MapiItemsTest, PublicFoldersByStoreTypeOrSupportMask) {
    Obj folder = ContactsFolder(0);
    BOOL isPublic = TRUE;
    ASSERT_EQ(S_OK, orv::outlook::test::SetExchangeStoreType(app.get(), orv::outlook::olExchangePublicFolder));
    EXPECT_TRUE(IsPublicFolder(folder.get(), isPublic));
    EXPECT_TRUE(isPublic);
    ASSERT_EQ(S_OK, orv::outlook::test::SetExchangeStoreType(app.get(), orv::outlook::olPrimaryExchangeMailbox));
    EXPECT_TRUE(IsPublicFolder(folder.get(), isPublic));
    EXPECT_FALSE(isPublic);
    // Older versions ask MAPI: the store's support mask.
    SetOutlookVersion(L"11.0.8169");
    SPropValue mask{};
    mask.ulPropTag = PR_STORE_SUPPORT_MASK;
    mask.Value.l = STORE_PUBLIC_FOLDERS;
    ASSERT_EQ(S_OK, store->SetProps(1, &mask, nullptr));
    ASSERT_EQ(S_OK, store->SaveChanges(KEEP_OPEN_READWRITE));
    isPublic = FALSE;
    EXPECT_TRUE(IsPublicFolder(folder.get(), isPublic));
    EXPECT_TRUE(isPublic);
    mask.Value.l = 0;
    ASSERT_EQ(S_OK, store->SetProps(1, &mask, nullptr));
    ASSERT_EQ(S_OK, store->SaveChanges(KEEP_OPEN_READWRITE));
    CMAPIItems items(folder.get(), FALSE);
    CString owner;
    items.GetStorePropText(PR_MAILBOX_OWNER_ENTRYID, owner);
    EXPECT_EQ(!owner.IsEmpty(), IsPublicFolder(folder.get(), isPublic));
    EXPECT_FALSE(isPublic);
}

TEST_F(MapiItemsTest, AnUnknownVersionIsReadFromTheFoldersApplication) {
    Obj folder = ContactsFolder(0);
    orv::outlook::detail::ResetOutlookVersion();
    ASSERT_EQ(S_OK, orv::outlook::test::SetVersion(app.get(), L"12.0.6425.1000"));
    { CMAPIItems items(folder.get(), FALSE); }
    EXPECT_EQ(3, GetOutlookVersionLevel());
    EXPECT_STREQ(L"12.0.6425.1000", GetOutlookVersionText());
    // A known level is kept.
    ASSERT_EQ(S_OK, orv::outlook::test::SetVersion(app.get(), L"16.0.1"));
    { CMAPIItems items(folder.get(), FALSE); }
    EXPECT_EQ(3, GetOutlookVersionLevel());
}

TEST_F(MapiItemsTest, AddressEntrySmtpByEntryIdFromOutlook2007On) {
    Obj folder = ContactsFolder(0);
    Obj recipient = ns.obj(L"CreateRecipient", {L"Jane Roe <jane@example.com>"});
    ASSERT_EQ(S_OK, recipient.call(L"Resolve"));
    const std::wstring id = recipient.obj(L"AddressEntry").text(L"ID");
    ASSERT_FALSE(id.empty());
    CMAPIItems items(folder.get(), FALSE);
    EXPECT_STREQ(L"jane@example.com", items.GetAddressEntrySmtp(id.c_str()));
    // No entry of that id, an empty id, a failing look-up: empty, never raised.
    EXPECT_STREQ(L"", items.GetAddressEntrySmtp(L"00FF"));
    EXPECT_STREQ(L"", items.GetAddressEntrySmtp(L""));
    EXPECT_STREQ(L"", items.GetAddressEntrySmtp(nullptr));
    ASSERT_EQ(S_OK, orv::outlook::test::FailNextCall(app.get(), L"GetAddressEntryFromID", MAPI_E_CALL_FAILED));
    EXPECT_STREQ(L"", items.GetAddressEntrySmtp(id.c_str()));
    // Before Outlook 2007 the object model is not asked.
    SetOutlookVersion(L"11.0.8169");
    EXPECT_STREQ(L"", items.GetAddressEntrySmtp(id.c_str()));
}

// The link connection reads the folder owner through the Outlook layer once it is registered.
TEST_F(MapiItemsTest, RegisteredServicesReadTheLinkedFoldersOwnerThroughOutlook) {
    Obj folder = ContactsFolder(0);
    Obj recipient = ns.obj(L"CreateRecipient", {L"Jane Roe <jane@example.com>"});
    ASSERT_EQ(S_OK, recipient.call(L"Resolve"));
    const std::wstring ownerId = recipient.obj(L"AddressEntry").text(L"ID");
    std::vector<BYTE> ownerEid(ownerId.size() / 2);
    std::wstring hex = ownerId;
    ASSERT_TRUE(FBinFromHex(hex.data(), ownerEid.data()));
    SPropValue props[2]{};
    props[0].ulPropTag = PR_MAILBOX_OWNER_NAME_A;
    props[0].Value.lpszA = const_cast<char*>("Jane Roe");
    props[1] = Binary(PR_MAILBOX_OWNER_ENTRYID, ownerEid);
    ASSERT_EQ(S_OK, store->SetProps(2, props, nullptr));
    ASSERT_EQ(S_OK, store->SaveChanges(KEEP_OPEN_READWRITE));

    DWORD running = 0;
    ASSERT_EQ(S_OK, orv::outlook::RegisterRunningApplication(app.get(), &running));
    orv::outlook::RegisterOutlookServices();
    struct Restore {
        DWORD running;
        ~Restore() {
            RevokeActiveObject(running, nullptr);
            SetFolderStoreOpener(nullptr);
            SetAddressEntrySmtpReader(nullptr);
        }
    } restore{running};

    CDBConnection link(nullptr);
    const std::wstring folderId = folder.text(L"EntryID");
    // The folder is looked up in Outlook: a failing look-up raises to the caller.
    ASSERT_EQ(S_OK, orv::outlook::test::FailNextCall(app.get(), L"GetFolderFromID", MAPI_E_CALL_FAILED));
    bool raised = false;
    try {
        link.SetFolderOwner(folderId.c_str());
    } catch (CException* e) {
        raised = true;
        e->Delete();
    }
    EXPECT_TRUE(raised);

    ASSERT_EQ(S_OK, link.SetFolderOwner(folderId.c_str()));
    const CExchangeFolderInfo* info = link.GetFolderInfo();
    EXPECT_STREQ(L"Jane Roe", info->m_ownerName);
    EXPECT_EQ(0, info->m_ownerEntryId.CompareNoCase(ownerId.c_str()));
    EXPECT_STREQ(L"jane@example.com", info->m_email);  // the SMTP reader of the Outlook layer

    // Without a running Outlook the store comes from the profile and the SMTP reader has
    // nothing to ask.
    RevokeActiveObject(running, nullptr);
    restore.running = 0;
    orv::mapi::test::SetDefaultProfileName(m_profile);
    EXPECT_EQ(S_OK, link.SetFolderOwner(folderId.c_str()));
    orv::mapi::test::SetDefaultProfileName("");
    EXPECT_STREQ(L"Jane Roe", info->m_ownerName);
    EXPECT_STREQ(L"", info->m_email);
}

}  // namespace
}  // namespace olkmapitest
