// The store across processes: a second process reads what this one saved byte for byte,
// its changes reach this process's table sinks, and a process killed while saving leaves
// the old or the new item, never a broken one.

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/mapi/mapi_fixture.h"
#include "platform/mapi/mapi_values.h"
#include "support/child_process.h"
#include "support/test_env.h"

namespace {
using namespace mapitest;

// A helper process (orv_mapi_helper); killed and reaped on destruction if still running.
class Helper : public orvtest::ChildProcess {
public:
    explicit Helper(std::vector<std::string> args) : ChildProcess("orv_mapi_helper", std::move(args)) {}
    int Wait(int timeoutMs = 20000) { return ChildProcess::Wait(timeoutMs); }
};

int RunHelper(std::vector<std::string> args) {
    Helper h(std::move(args));
    return h.Started() ? h.Wait() : -1;
}

class CrossProcessTest : public MapiTest {
protected:
    CrossProcessTest() { m_useFile = true; }
    SPropValue Str(ULONG tag, std::wstring& s) {
        SPropValue v{};
        v.ulPropTag = tag;
        v.Value.lpszW = s.data();
        return v;
    }
};

TEST_F(CrossProcessTest, ASecondProcessReadsEverythingByteForByte) {
    // Items of every kind in several folders, with named properties, recipients,
    // attachments and an embedded message.
    GUID pub = PS_PUBLIC_STRINGS, appt = PSETID_Appointment;
    wchar_t primNames[] = L"HWPRIMNAMES";
    MAPINAMEID n1{&pub, MNID_STRING, {}};
    n1.Kind.lpwstrName = primNames;
    MAPINAMEID n2{&appt, MNID_ID, {}};
    n2.Kind.lID = 0x8214;
    LPMAPINAMEID names[2] = {&n1, &n2};
    LPSPropTagArray tags = nullptr;
    ASSERT_EQ(S_OK, store->GetIDsFromNames(2, names, MAPI_CREATE, &tags));
    ULONG keyTag = CHANGE_PROP_TYPE(tags->aulPropTag[0], PT_UNICODE);
    ULONG labelTag = CHANGE_PROP_TYPE(tags->aulPropTag[1], PT_LONG);
    MAPIFreeBuffer(tags);

    struct Kind {
        Folder folder;
        const wchar_t* cls;
    } kinds[] = {{Folder::Contacts, L"IPM.Contact"}, {Folder::Calendar, L"IPM.Appointment"}, {Folder::Tasks, L"IPM.Task"},
                 {Folder::Inbox, L"IPM.Note"},       {Folder::Notes, L"IPM.StickyNote"},  {Folder::Journal, L"IPM.Activity"}};
    int i = 0;
    for (const auto& k : kinds) {
        Ptr<IMAPIFolder> f;
        OpenFolder(k.folder, f);
        Ptr<IMessage> m;
        ASSERT_EQ(S_OK, f->CreateMessage(nullptr, 0, m.put()));
        std::wstring cls = k.cls, subject = L"item " + std::to_wstring(i), key = L"ID\t" + std::to_wstring(i);
        std::string body8 = "body \xe2\x82\xac " + std::to_string(i);
        std::vector<SPropValue> v = {Str(PR_MESSAGE_CLASS_W, cls), Str(PR_SUBJECT_W, subject), Str(keyTag, key)};
        SPropValue b{};
        b.ulPropTag = PR_BODY_A;
        b.Value.lpszA = body8.data();
        v.push_back(b);
        SPropValue label{};
        label.ulPropTag = labelTag;
        label.Value.l = i * 3;
        v.push_back(label);
        SPropValue when{};
        when.ulPropTag = PR_MESSAGE_DELIVERY_TIME;
        when.Value.ft = FILETIME{0x10000000u + static_cast<DWORD>(i), 0x01DA0000};
        v.push_back(when);
        ASSERT_EQ(S_OK, m->SetProps(static_cast<ULONG>(v.size()), v.data(), nullptr));
        // A recipient.
        std::wstring rn = L"R" + std::to_wstring(i), ra = L"r" + std::to_wstring(i) + L"@example.org";
        LPADRLIST l = nullptr;
        MAPIAllocateBuffer(static_cast<ULONG>(CbNewADRLIST(1)), reinterpret_cast<LPVOID*>(&l));
        l->cEntries = 1;
        MAPIAllocateBuffer(2 * sizeof(SPropValue), reinterpret_cast<LPVOID*>(&l->aEntries[0].rgPropVals));
        l->aEntries[0].cValues = 2;
        l->aEntries[0].rgPropVals[0] = Str(PR_DISPLAY_NAME_W, rn);
        l->aEntries[0].rgPropVals[1] = Str(PR_EMAIL_ADDRESS_W, ra);
        ASSERT_EQ(S_OK, m->ModifyRecipients(MODRECIP_ADD, l));
        FreePadrlist(l);
        // An attachment with binary data, and on every other item an embedded message.
        Ptr<IAttach> a;
        ULONG num = 0;
        ASSERT_EQ(S_OK, m->CreateAttach(nullptr, 0, &num, a.put()));
        std::vector<BYTE> data(3000 + i);
        for (size_t k2 = 0; k2 < data.size(); ++k2) data[k2] = static_cast<BYTE>(k2 * 31 + i);
        SPropValue av{};
        av.ulPropTag = PR_ATTACH_DATA_BIN;
        av.Value.bin = SBinary{static_cast<ULONG>(data.size()), data.data()};
        ASSERT_EQ(S_OK, HrSetOneProp(a.get(), &av));
        ASSERT_EQ(S_OK, a->SaveChanges(0));
        if (i % 2 == 0) {
            Ptr<IAttach> e;
            ASSERT_EQ(S_OK, m->CreateAttach(nullptr, 0, &num, e.put()));
            Ptr<IMessage> inner;
            ASSERT_EQ(S_OK, e->OpenProperty(PR_ATTACH_DATA_OBJ, &IID_IMessage, 0, MAPI_CREATE | MAPI_MODIFY, inner.unk()));
            std::wstring s = L"embedded " + std::to_wstring(i);
            SPropValue sv = Str(PR_SUBJECT_W, s);
            ASSERT_EQ(S_OK, HrSetOneProp(inner.get(), &sv));
            ASSERT_EQ(S_OK, inner->SaveChanges(0));
            ASSERT_EQ(S_OK, e->SaveChanges(0));
        }
        ASSERT_EQ(S_OK, m->SaveChanges(0));
        ++i;
    }
    // An item with a value of every property type, the same values again as named
    // properties, and an OLE object attachment kept as a storage.
    {
        Ptr<IMAPIFolder> drafts;
        OpenFolder(Folder::Drafts, drafts);
        TypedValues tv;
        std::vector<SPropValue> values = tv.values;
        std::vector<std::wstring> names;
        for (size_t k = 0; k < tv.values.size(); ++k) names.push_back(L"typed " + std::to_wstring(k));
        for (size_t k = 0; k < tv.values.size(); ++k) {
            MAPINAMEID n{&pub, MNID_STRING, {}};
            n.Kind.lpwstrName = names[k].data();
            LPMAPINAMEID list[1] = {&n};
            LPSPropTagArray named = nullptr;
            ASSERT_EQ(S_OK, store->GetIDsFromNames(1, list, MAPI_CREATE, &named));
            SPropValue v = tv.values[k];
            v.ulPropTag = CHANGE_PROP_TYPE(named->aulPropTag[0], PROP_TYPE(v.ulPropTag));
            values.push_back(v);
            MAPIFreeBuffer(named);
        }
        AddMessage(drafts.get(), L"every type", values);
        Ptr<IMAPITable> contents;
        ASSERT_EQ(S_OK, drafts->GetContentsTable(0, contents.put()));
        std::vector<BYTE> eid = EntryIds(contents.get()).at(0);
        Ptr<IMessage> m;
        ASSERT_EQ(S_OK, OpenById(eid, m));
        Ptr<IAttach> a;
        Ptr<IStorage> object;
        ULONG num = 0;
        AddOleAttachment(m.get(), a, object, num);
        ASSERT_TRUE(object);
        Ptr<IStream> native;
        ASSERT_EQ(S_OK, object->CreateStream(L"\x01Ole10Native", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                                             0, native.put()));
        ASSERT_EQ(S_OK, native->Write("object bytes", 12, nullptr));
        native.reset();
        ASSERT_EQ(S_OK, object->Commit(STGC_OVERWRITE));
        object.reset();
        ASSERT_EQ(S_OK, a->SaveChanges(0));
        ASSERT_EQ(S_OK, m->SaveChanges(0));
    }
    // A folder of our own with an associated item.
    Ptr<IMAPIFolder> top;
    OpenFolder(Folder::IpmSubtree, top);
    Ptr<IMAPIFolder> own;
    wchar_t ownName[] = L"Linked";
    ASSERT_EQ(S_OK, top->CreateFolder(FOLDER_GENERIC, ownName, nullptr, nullptr, MAPI_UNICODE, own.put()));
    AddMessage(own.get(), L"settings", {}, MAPI_ASSOCIATED);
    own.reset();
    top.reset();

    CloseSession();
    OpenSession();
    std::string mine = DumpStore(session.get());
    CloseSession();
    ASSERT_NE(std::string::npos, mine.find("/Top of Information Store/Linked assoc"));
    ASSERT_NE(std::string::npos, mine.find("named 8000"));
    ASSERT_NE(std::string::npos, mine.find("/Top of Information Store/Drafts msg"));

    orvtest::TempDir dir("dump");
    std::string out = (dir.path() / "dump.txt").string();
    ASSERT_EQ(0, RunHelper({"dump", m_profile, out}));
    std::ifstream in(out);
    std::stringstream theirs;
    theirs << in.rdbuf();
    EXPECT_EQ(mine, theirs.str());
    OpenSession();
}

TEST_F(CrossProcessTest, TableSinksHearAboutChangesMadeByAnotherProcess) {
    Ptr<IMAPIFolder> contacts;
    OpenFolder(Folder::Contacts, contacts);
    std::string folderHex = Hex(orv::mapi::test::EntryIdOf(contacts.get()));
    Ptr<IMAPITable> table;
    ASSERT_EQ(S_OK, contacts->GetContentsTable(MAPI_UNICODE, table.put()));
    SizedSPropTagArray(3, cols) = {3, {PR_INSTANCE_KEY, PR_ENTRYID, PR_SUBJECT_W}};
    ASSERT_EQ(S_OK, table->SetColumns(LPSPropTagArrayOf(cols), 0));
    auto* sink = new RecordingSink;
    ULONG_PTR conn = 0;
    ASSERT_EQ(S_OK, table->Advise(fnevTableModified, sink, &conn));
    // Object notifications of the folder come from the other process too.
    std::vector<BYTE> folderId = orv::mapi::test::EntryIdOf(contacts.get());
    auto* storeSink = new RecordingSink;
    ULONG_PTR storeConn = 0;
    ASSERT_EQ(S_OK, store->Advise(static_cast<ULONG>(folderId.size()), reinterpret_cast<LPENTRYID>(folderId.data()),
                                  fnevObjectCreated | fnevObjectModified | fnevObjectDeleted, storeSink, &storeConn));

    ASSERT_EQ(0, RunHelper({"add", m_profile, folderHex, "from afar"}));
    ASSERT_TRUE(sink->WaitFor([](const Note& n) { return n.tableEvent == TABLE_ROW_ADDED && n.subject == L"from afar"; }));
    LPSRowSet rows = nullptr;
    ASSERT_EQ(S_OK, HrQueryAllRows(table.get(), nullptr, nullptr, nullptr, 0, &rows));
    ASSERT_EQ(1u, rows->cRows);
    std::vector<BYTE> key = Bin(rows->aRow[0].lpProps[0]);
    std::vector<BYTE> itemId = Bin(rows->aRow[0].lpProps[1]);
    std::string itemHex = Hex(itemId);
    FreeProws(rows);
    auto objectNote = [&](ULONG event) {
        return storeSink->WaitFor(
            [&](const Note& n) { return n.event == event && n.key == itemId && n.objType == MAPI_MESSAGE; });
    };
    EXPECT_TRUE(objectNote(fnevObjectCreated));

    ASSERT_EQ(0, RunHelper({"modify", m_profile, itemHex, "changed afar"}));
    ASSERT_TRUE(sink->WaitFor([&](const Note& n) {
        return n.tableEvent == TABLE_ROW_MODIFIED && n.subject == L"changed afar" && n.key == key;
    }));
    ASSERT_EQ(0, RunHelper({"delete", m_profile, folderHex, itemHex}));
    ASSERT_TRUE(sink->WaitFor([&](const Note& n) { return n.tableEvent == TABLE_ROW_DELETED && n.key == key; }));
    EXPECT_TRUE(objectNote(fnevObjectModified));
    EXPECT_TRUE(objectNote(fnevObjectDeleted));
    ASSERT_EQ(S_OK, table->Unadvise(conn));
    sink->Release();
    ASSERT_EQ(S_OK, store->Unadvise(storeConn));
    storeSink->Release();
}

TEST_F(CrossProcessTest, AProcessKilledWhileSavingLeavesAWholeItem) {
    Ptr<IMAPIFolder> inbox;
    OpenFolder(Folder::Inbox, inbox);
    std::vector<BYTE> eid = AddMessage(inbox.get(), L"gen 0");
    std::string hex = Hex(eid);
    std::mt19937 rng(12345);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        orvtest::TempDir dir("ready");
        std::string ready = (dir.path() / "ready").string();
        {
            Helper h({"save-loop", m_profile, hex, ready});
            ASSERT_TRUE(h.Started());
            for (int waited = 0; waited < 20000 && !std::filesystem::exists(ready); waited += 5) Sleep(5);
            ASSERT_TRUE(std::filesystem::exists(ready));
            Sleep(20 + rng() % 150);
            h.Kill();
        }
        Ptr<IMessage> m;
        ASSERT_EQ(S_OK, OpenById(eid, m));
        std::wstring subject = Subject(m.get());
        ASSERT_EQ(0u, subject.rfind(L"gen ", 0));
        long gen = std::stol(subject.substr(4));
        ASSERT_GE(gen, 1);
        LPSPropValue v = nullptr;
        ASSERT_EQ(S_OK, HrGetOneProp(m.get(), PR_BODY_W, &v));
        std::wstring body = v->Value.lpszW;
        MAPIFreeBuffer(v);
        EXPECT_EQ(20000u + subject.size(), body.size());
        EXPECT_EQ(subject, body.substr(20000));
        ASSERT_EQ(S_OK, HrGetOneProp(m.get(), PR_IMPORTANCE, &v));
        EXPECT_EQ(gen, v->Value.l);
        MAPIFreeBuffer(v);
        Ptr<IMAPITable> at;
        ASSERT_EQ(S_OK, m->GetAttachmentTable(0, at.put()));
        ULONG count = 0;
        ASSERT_EQ(S_OK, at->GetRowCount(0, &count));
        ASSERT_EQ(1u, count);
        SizedSPropTagArray(1, cols) = {1, {PR_ATTACH_NUM}};
        LPSRowSet rows = nullptr;
        ASSERT_EQ(S_OK, HrQueryAllRows(at.get(), LPSPropTagArrayOf(cols), nullptr, nullptr, 0, &rows));
        ULONG num = static_cast<ULONG>(rows->aRow[0].lpProps[0].Value.l);
        FreeProws(rows);
        Ptr<IAttach> a;
        ASSERT_EQ(S_OK, m->OpenAttach(num, nullptr, 0, a.put()));
        ASSERT_EQ(S_OK, HrGetOneProp(a.get(), PR_ATTACH_DATA_BIN, &v));
        std::string data(reinterpret_cast<char*>(v->Value.bin.lpb), v->Value.bin.cb);
        MAPIFreeBuffer(v);
        EXPECT_EQ(std::string(50000, static_cast<char>('A' + gen % 26)) + std::to_string(gen), data);
    }
}

}  // namespace
