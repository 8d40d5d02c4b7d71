// Damaged store data: a message whose saved bytes were cut short or changed must open as
// MAPI_E_CORRUPT_DATA or as some valid message, and reading it, its tables and its folder's
// table must never crash.
#include <random>

#include "mapi/core.h"
#include "platform/mapi/mapi_fixture.h"

namespace {
using namespace mapitest;
using CorruptDataTest = MapiTest;

// Reads everything a client could read from a message: all properties, both tables, each
// attachment with its properties and embedded message.
void ReadEverything(IMessage* m, int depth = 0) {
    ULONG n = 0;
    LPSPropValue all = nullptr;
    if (SUCCEEDED(m->GetProps(nullptr, MAPI_UNICODE, &n, &all))) MAPIFreeBuffer(all);
    Ptr<IMAPITable> recips;
    if (SUCCEEDED(m->GetRecipientTable(MAPI_UNICODE, recips.put()))) {
        LPSRowSet rows = nullptr;
        if (SUCCEEDED(HrQueryAllRows(recips.get(), nullptr, nullptr, nullptr, 0, &rows))) FreeProws(rows);
    }
    Ptr<IMAPITable> attachs;
    if (FAILED(m->GetAttachmentTable(0, attachs.put()))) return;
    SizedSPropTagArray(1, cols) = {1, {PR_ATTACH_NUM}};
    LPSRowSet rows = nullptr;
    if (FAILED(HrQueryAllRows(attachs.get(), LPSPropTagArrayOf(cols), nullptr, nullptr, 0, &rows))) return;
    for (ULONG i = 0; i < rows->cRows; ++i) {
        if (PROP_TYPE(rows->aRow[i].lpProps[0].ulPropTag) != PT_LONG) continue;
        Ptr<IAttach> a;
        if (FAILED(m->OpenAttach(static_cast<ULONG>(rows->aRow[i].lpProps[0].Value.l), nullptr, 0, a.put()))) continue;
        if (SUCCEEDED(a->GetProps(nullptr, MAPI_UNICODE, &n, &all))) MAPIFreeBuffer(all);
        Ptr<IMessage> inner;
        if (depth < 4 && SUCCEEDED(a->OpenProperty(PR_ATTACH_DATA_OBJ, &IID_IMessage, 0, 0, inner.unk())))
            ReadEverything(inner.get(), depth + 1);
    }
    FreeProws(rows);
}

TEST_F(CorruptDataTest, DamagedMessageBytesOpenAsCorruptDataOrAValidMessage) {
    Ptr<IMAPIFolder> inbox;
    OpenFolder(Folder::Inbox, inbox);
    // A message with values of several kinds, a recipient, a file and an embedded message.
    Ptr<IMessage> m;
    NewMessage(inbox.get(), m);
    LONG longs[] = {1, 2, 3};
    LPWSTR words[] = {const_cast<LPWSTR>(L"a"), const_cast<LPWSTR>(L"bc")};
    SPropValue props[3] = {};
    props[0].ulPropTag = PR_SUBJECT_W;
    props[0].Value.lpszW = const_cast<LPWSTR>(L"damaged");
    props[1].ulPropTag = PROP_TAG(PT_MV_LONG, 0x6801);
    props[1].Value.MVl = {3, longs};
    props[2].ulPropTag = PROP_TAG(PT_MV_UNICODE, 0x6802);
    props[2].Value.MVszW = {2, words};
    ASSERT_EQ(S_OK, m->SetProps(3, props, nullptr));
    SPropValue rp[2] = {};
    rp[0].ulPropTag = PR_DISPLAY_NAME_W;
    rp[0].Value.lpszW = const_cast<LPWSTR>(L"Ann");
    rp[1].ulPropTag = PR_RECIPIENT_TYPE;
    rp[1].Value.l = MAPI_TO;
    ADRLIST adr{1, {{0, 2, rp}}};
    ASSERT_EQ(S_OK, m->ModifyRecipients(MODRECIP_ADD, &adr));
    ULONG num = 0;
    Ptr<IAttach> a;
    ASSERT_EQ(S_OK, m->CreateAttach(nullptr, 0, &num, a.put()));
    SPropValue ap[2] = {};
    ap[0].ulPropTag = PR_ATTACH_METHOD;
    ap[0].Value.l = ATTACH_EMBEDDED_MSG;
    ap[1].ulPropTag = PR_DISPLAY_NAME_W;
    ap[1].Value.lpszW = const_cast<LPWSTR>(L"inner");
    ASSERT_EQ(S_OK, a->SetProps(2, ap, nullptr));
    Ptr<IMessage> inner;
    ASSERT_EQ(S_OK, a->OpenProperty(PR_ATTACH_DATA_OBJ, &IID_IMessage, 0, MAPI_CREATE | MAPI_MODIFY, inner.unk()));
    ASSERT_EQ(S_OK, HrSetOneProp(inner.get(), &props[0]));
    ASSERT_EQ(S_OK, inner->SaveChanges(0));
    ASSERT_EQ(S_OK, a->SaveChanges(0));
    ASSERT_EQ(S_OK, m->SaveChanges(0));
    std::vector<BYTE> eid = orv::mapi::test::EntryIdOf(m.get());
    inner.reset();
    a.reset();
    m.reset();

    std::shared_ptr<orv::mapi::core::Profile> profile;
    ASSERT_EQ(S_OK, orv::mapi::core::OpenProfile(m_profile, false, profile));
    GUID storeGuid;
    int kind = 0;
    std::int64_t id = 0;
    ASSERT_EQ(S_OK, orv::mapi::core::Profile::ParseEntryId(eid.data(), static_cast<ULONG>(eid.size()), storeGuid, kind, id));
    const std::vector<BYTE> good = profile->Load(id)->data;

    auto check = [&](const std::vector<BYTE>& bytes, bool mustFail, const std::string& what) {
        profile->Update(id, 0, true, bytes);
        Ptr<IMessage> opened;
        HRESULT hr = OpenById(eid, opened);
        if (mustFail) EXPECT_EQ(MAPI_E_CORRUPT_DATA, hr) << what;
        else EXPECT_TRUE(hr == S_OK || hr == MAPI_E_CORRUPT_DATA) << what << std::hex << " " << hr;
        if (opened) ReadEverything(opened.get());
        Ptr<IMAPITable> contents;
        ASSERT_EQ(S_OK, inbox->GetContentsTable(0, contents.put()));
        LPSRowSet rows = nullptr;
        // The folder's table fails as the message does: a damaged item never reads as absent.
        HRESULT tableHr = HrQueryAllRows(contents.get(), nullptr, nullptr, nullptr, 0, &rows);
        EXPECT_EQ(hr == MAPI_E_CORRUPT_DATA ? MAPI_E_CORRUPT_DATA : S_OK, tableHr) << what;
        if (SUCCEEDED(tableHr)) FreeProws(rows);
    };
    for (size_t cut = 0; cut < good.size(); cut += 1 + cut / 8) check({good.begin(), good.begin() + cut}, true, "cut");
    std::mt19937 rng(11);
    for (int round = 0; round < 300; ++round) {
        std::vector<BYTE> bad = good;
        for (int k = 0; k < 1 + round % 3; ++k) bad[rng() % bad.size()] ^= static_cast<BYTE>(1 + rng() % 255);
        check(bad, false, "round " + std::to_string(round));
    }
    // Put back, the message reads as it was saved.
    check(good, false, "restored");
    Ptr<IMessage> back;
    ASSERT_EQ(S_OK, OpenById(eid, back));
    EXPECT_EQ(L"damaged", Subject(back.get()));
}

// A reader walking a folder's table (a synchronisation) must not take a damaged item for a
// deleted one: every way of reading the rows reports the damage.
TEST_F(CorruptDataTest, ADamagedItemFailsTheFolderTableInsteadOfVanishing) {
    Ptr<IMAPIFolder> inbox;
    OpenFolder(Folder::Inbox, inbox);
    std::vector<std::vector<BYTE>> eids;
    for (const wchar_t* subject : {L"one", L"two", L"three"}) {
        Ptr<IMessage> m;
        NewMessage(inbox.get(), m);
        SPropValue v{};
        v.ulPropTag = PR_SUBJECT_W;
        v.Value.lpszW = const_cast<LPWSTR>(subject);
        ASSERT_EQ(S_OK, HrSetOneProp(m.get(), &v));
        ASSERT_EQ(S_OK, m->SaveChanges(0));
        eids.push_back(orv::mapi::test::EntryIdOf(m.get()));
    }
    // A table read before the damage, one opened after it.
    Ptr<IMAPITable> before;
    ASSERT_EQ(S_OK, inbox->GetContentsTable(0, before.put()));
    ULONG count = 0, row = 0, den = 0;
    ASSERT_EQ(S_OK, before->QueryPosition(&row, &count, &den));
    ASSERT_EQ(S_OK, before->GetRowCount(0, &count));
    ASSERT_EQ(3u, count);

    std::shared_ptr<orv::mapi::core::Profile> profile;
    ASSERT_EQ(S_OK, orv::mapi::core::OpenProfile(m_profile, false, profile));
    GUID storeGuid;
    int kind = 0;
    std::int64_t id = 0;
    ASSERT_EQ(S_OK, orv::mapi::core::Profile::ParseEntryId(eids[1].data(), static_cast<ULONG>(eids[1].size()),
                                                           storeGuid, kind, id));
    std::vector<BYTE> bytes = profile->Load(id)->data;
    bytes.resize(bytes.size() / 2);
    profile->Update(id, 0, true, bytes);
    Ptr<IMessage> opened;
    ASSERT_EQ(MAPI_E_CORRUPT_DATA, OpenById(eids[1], opened));

    Ptr<IMAPITable> after;
    ASSERT_EQ(S_OK, inbox->GetContentsTable(0, after.put()));
    // A table that has not read its rows counts them without reading them: the damaged item
    // is counted, never missing.
    ASSERT_EQ(S_OK, after->GetRowCount(0, &count));
    EXPECT_EQ(3u, count);
    for (IMAPITable* table : {before.get(), after.get()}) {
        if (table == before.get()) {
            EXPECT_EQ(MAPI_E_CORRUPT_DATA, table->GetRowCount(0, &count));
        }
        LPSRowSet rows = nullptr;
        EXPECT_EQ(MAPI_E_CORRUPT_DATA, table->QueryRows(10, 0, &rows));
        EXPECT_EQ(nullptr, rows);
        EXPECT_EQ(MAPI_E_CORRUPT_DATA, HrQueryAllRows(table, nullptr, nullptr, nullptr, 0, &rows));
    }
    // The item deleted, the table reads the others again.
    ASSERT_TRUE(profile->Delete(id));
    LPSRowSet rows = nullptr;
    ASSERT_EQ(S_OK, HrQueryAllRows(after.get(), nullptr, nullptr, nullptr, 0, &rows));
    EXPECT_EQ(2u, rows->cRows);
    FreeProws(rows);
}

}  // namespace
