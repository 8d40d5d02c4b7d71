// Messages kept in storages: an item's embedded message copied into a compound file in
// memory, kept as bytes and copied back into another store; message sessions; OLE object
// attachments opened as storages.
#include <cstring>
#include <functional>

#include "mapi/core.h"
#include "mapi/imessage.h"
#include "platform/mapi/mapi_fixture.h"

namespace {
using namespace mapitest;

constexpr DWORD kCreate = STGM_SIMPLE | STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE;
constexpr DWORD kRead = STGM_SIMPLE | STGM_SHARE_EXCLUSIVE;

std::vector<BYTE> BlockBytes(HGLOBAL h) {
    std::vector<BYTE> out(GlobalSize(h));
    if (!out.empty()) std::memcpy(out.data(), GlobalLock(h), out.size());
    GlobalUnlock(h);
    return out;
}

// A compound file in memory, as the item module keeps one: new and writable, or opened
// read-only on a copy of given bytes.
struct MemStorage {
    Ptr<ILockBytes> bytes;
    Ptr<IStorage> stg;
    HGLOBAL block = nullptr;
    MemStorage() {
        EXPECT_EQ(S_OK, CreateILockBytesOnHGlobal(nullptr, TRUE, bytes.put()));
        EXPECT_EQ(S_OK, StgCreateDocfileOnILockBytes(bytes.get(), kCreate, 0, stg.put()));
    }
    explicit MemStorage(const std::vector<BYTE>& image, DWORD mode = kRead) {
        block = GlobalAlloc(GMEM_MOVEABLE, image.size());
        std::memcpy(GlobalLock(block), image.data(), image.size());
        GlobalUnlock(block);
        EXPECT_EQ(S_OK, CreateILockBytesOnHGlobal(block, FALSE, bytes.put()));
        EXPECT_EQ(S_OK, StgOpenStorageOnILockBytes(bytes.get(), nullptr, mode, nullptr, 0, stg.put()));
    }
    ~MemStorage() {
        stg.reset();
        bytes.reset();
        if (block) GlobalFree(block);
    }
    std::vector<BYTE> Image() {
        HGLOBAL h = nullptr;
        EXPECT_EQ(S_OK, GetHGlobalFromILockBytes(bytes.get(), &h));
        return BlockBytes(h);
    }
};

HRESULT OpenOnStorage(LPMSGSESS session, IStorage* stg, Ptr<IMessage>& out, MSGCALLRELEASE* onRelease = nullptr,
                      ULONG data = 0) {
    return OpenIMsgOnIStg(session, MAPIAllocateBuffer, MAPIAllocateMore, MAPIFreeBuffer, MAPIGetDefaultMalloc(), nullptr,
                          stg, onRelease, data, 0, out.put());
}

class IMsgTest : public MapiTest {
protected:
    SPropValue Str(ULONG tag, std::wstring& s) {
        SPropValue v{};
        v.ulPropTag = tag;
        v.Value.lpszW = s.data();
        return v;
    }
    // The tag a message's store gives a string-named property (0: unknown there).
    ULONG Named(IMAPIProp* p, const wchar_t* name, ULONG type, bool create) {
        GUID set = PS_PUBLIC_STRINGS;
        MAPINAMEID n{&set, MNID_STRING, {}};
        n.Kind.lpwstrName = const_cast<LPWSTR>(name);
        LPMAPINAMEID list[1] = {&n};
        LPSPropTagArray tags = nullptr;
        ULONG tag = 0;
        if (p->GetIDsFromNames(1, list, create ? MAPI_CREATE : 0, &tags) == S_OK)
            tag = CHANGE_PROP_TYPE(tags->aulPropTag[0], type);
        MAPIFreeBuffer(tags);
        return tag;
    }
    std::wstring Text(IMAPIProp* p, ULONG tag) {
        LPSPropValue v = nullptr;
        if (!tag || FAILED(HrGetOneProp(p, tag, &v))) return L"<none>";
        std::wstring s = v->Value.lpszW;
        MAPIFreeBuffer(v);
        return s;
    }
    void SetText(IMAPIProp* p, ULONG tag, std::wstring value) {
        SPropValue v = Str(tag, value);
        ASSERT_EQ(S_OK, HrSetOneProp(p, &v));
    }
    void AddRecipient(IMessage* m, std::wstring name) {
        LPADRLIST l = nullptr;
        MAPIAllocateBuffer(static_cast<ULONG>(CbNewADRLIST(1)), reinterpret_cast<LPVOID*>(&l));
        l->cEntries = 1;
        MAPIAllocateBuffer(sizeof(SPropValue), reinterpret_cast<LPVOID*>(&l->aEntries[0].rgPropVals));
        l->aEntries[0].cValues = 1;
        l->aEntries[0].rgPropVals[0] = Str(PR_DISPLAY_NAME_W, name);
        ASSERT_EQ(S_OK, m->ModifyRecipients(MODRECIP_ADD, l));
        FreePadrlist(l);
    }
    std::vector<std::wstring> Recipients(IMessage* m) {
        std::vector<std::wstring> out;
        Ptr<IMAPITable> t;
        EXPECT_EQ(S_OK, m->GetRecipientTable(MAPI_UNICODE, t.put()));
        SizedSPropTagArray(1, cols) = {1, {PR_DISPLAY_NAME_W}};
        LPSRowSet rows = nullptr;
        EXPECT_EQ(S_OK, HrQueryAllRows(t.get(), LPSPropTagArrayOf(cols), nullptr, nullptr, 0, &rows));
        for (ULONG i = 0; rows && i < rows->cRows; ++i) out.push_back(rows->aRow[i].lpProps[0].Value.lpszW);
        FreeProws(rows);
        return out;
    }
    ULONG FirstAttachNum(IMessage* m) {
        Ptr<IMAPITable> t;
        EXPECT_EQ(S_OK, m->GetAttachmentTable(0, t.put()));
        SizedSPropTagArray(1, cols) = {1, {PR_ATTACH_NUM}};
        LPSRowSet rows = nullptr;
        EXPECT_EQ(S_OK, HrQueryAllRows(t.get(), LPSPropTagArrayOf(cols), nullptr, nullptr, 0, &rows));
        ULONG num = rows && rows->cRows ? static_cast<ULONG>(rows->aRow[0].lpProps[0].Value.l) : ~0u;
        FreeProws(rows);
        return num;
    }
    // The first attachment's embedded message (read-only unless `modify`).
    void OpenEmbedded(IMessage* m, Ptr<IAttach>& a, Ptr<IMessage>& inner, ULONG flags = 0) {
        ASSERT_EQ(S_OK, m->OpenAttach(FirstAttachNum(m), nullptr, flags ? MAPI_MODIFY : 0, a.put()));
        ASSERT_EQ(S_OK, a->OpenProperty(PR_ATTACH_DATA_OBJ, &IID_IMessage, 0, flags, inner.unk()));
    }
};

TEST_F(IMsgTest, EmbeddedMessageTravelsAsBytesIntoAnotherStoreWithItsNamesAndParts) {
    // An item whose attachment is a message with a named property, a recipient, a binary
    // attachment and an embedded message of its own with another named property.
    Ptr<IMAPIFolder> inbox;
    OpenFolder(Folder::Inbox, inbox);
    Ptr<IMessage> outer;
    ASSERT_EQ(S_OK, inbox->CreateMessage(nullptr, 0, outer.put()));
    Ptr<IAttach> a;
    ULONG num = 0;
    ASSERT_EQ(S_OK, outer->CreateAttach(nullptr, 0, &num, a.put()));
    {
        Ptr<IMessage> e;
        ASSERT_EQ(S_OK, a->OpenProperty(PR_ATTACH_DATA_OBJ, &IID_IMessage, 0, MAPI_CREATE | MAPI_MODIFY, e.unk()));
        SetText(e.get(), PR_SUBJECT_W, L"forwarded");
        SetText(e.get(), Named(e.get(), L"HWPRIMVALUES", PT_UNICODE, true), L"key 42");
        AddRecipient(e.get(), L"Ada");
        Ptr<IAttach> bin;
        ASSERT_EQ(S_OK, e->CreateAttach(nullptr, 0, &num, bin.put()));
        std::vector<BYTE> data(5000);
        for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<BYTE>(i * 7);
        SPropValue v{};
        v.ulPropTag = PR_ATTACH_DATA_BIN;
        v.Value.bin = SBinary{static_cast<ULONG>(data.size()), data.data()};
        ASSERT_EQ(S_OK, HrSetOneProp(bin.get(), &v));
        ASSERT_EQ(S_OK, bin->SaveChanges(0));
        Ptr<IAttach> nest;
        ASSERT_EQ(S_OK, e->CreateAttach(nullptr, 0, &num, nest.put()));
        Ptr<IMessage> deep;
        ASSERT_EQ(S_OK, nest->OpenProperty(PR_ATTACH_DATA_OBJ, &IID_IMessage, 0, MAPI_CREATE | MAPI_MODIFY, deep.unk()));
        SetText(deep.get(), Named(deep.get(), L"Deep", PT_UNICODE, true), L"deep value");
        ASSERT_EQ(S_OK, deep->SaveChanges(0));
        ASSERT_EQ(S_OK, nest->SaveChanges(0));
        ASSERT_EQ(S_OK, e->SaveChanges(0));
    }
    ASSERT_EQ(S_OK, a->SaveChanges(0));
    a.reset();
    ASSERT_EQ(S_OK, outer->SaveChanges(KEEP_OPEN_READWRITE));

    // Out: the attachment's message copied into a message on a new compound file.
    std::vector<BYTE> image;
    {
        Ptr<IAttach> att;
        Ptr<IMessage> e;
        OpenEmbedded(outer.get(), att, e);
        LPMSGSESS ms = nullptr;
        ASSERT_EQ(S_OK, OpenIMsgSession(MAPIGetDefaultMalloc(), 0, &ms));
        MemStorage mem;
        Ptr<IMessage> copy;
        ASSERT_EQ(S_OK, OpenOnStorage(ms, mem.stg.get(), copy));
        ASSERT_EQ(S_OK, e->CopyTo(0, nullptr, nullptr, 0, nullptr, &IID_IMessage, copy.get(), 0, nullptr));
        ASSERT_EQ(S_OK, copy->SaveChanges(FORCE_SAVE | MAPI_DEFERRED_ERRORS));
        ASSERT_EQ(S_OK, mem.stg->Commit(STGC_OVERWRITE));
        image = mem.Image();
        copy.reset();
        CloseIMsgSession(ms);
    }

    // A second store whose named-property ids differ from the first one's.
    std::vector<BYTE> storeEid;
    ASSERT_EQ(S_OK, orv::mapi::test::AddStore(m_profile, L"Archive", STORE_UNICODE_OK, false, &storeEid));
    Ptr<IMsgStore> second;
    ASSERT_EQ(S_OK, session->OpenMsgStore(0, static_cast<ULONG>(storeEid.size()),
                                          reinterpret_cast<LPENTRYID>(storeEid.data()), nullptr, MAPI_BEST_ACCESS,
                                          second.put()));
    for (const wchar_t* other : {L"x1", L"x2", L"x3"}) ASSERT_NE(0u, Named(second.get(), other, PT_LONG, true));
    Ptr<IMAPIFolder> target;
    ASSERT_EQ(S_OK, orv::mapi::test::OpenStandardFolder(second.get(), Folder::Inbox, target.put()));
    std::vector<BYTE> itemEid;
    {
        Ptr<IMessage> item;
        ASSERT_EQ(S_OK, target->CreateMessage(nullptr, 0, item.put()));
        Ptr<IAttach> att;
        ASSERT_EQ(S_OK, item->CreateAttach(nullptr, 0, &num, att.put()));
        Ptr<IMessage> into;
        ASSERT_EQ(S_OK, att->OpenProperty(PR_ATTACH_DATA_OBJ, &IID_IMessage, 0, MAPI_CREATE | MAPI_MODIFY, into.unk()));
        // In: a message on the kept bytes, opened read-only, copied into the attachment.
        LPMSGSESS ms = nullptr;
        ASSERT_EQ(S_OK, OpenIMsgSession(MAPIGetDefaultMalloc(), 0, &ms));
        MemStorage mem(image);
        Ptr<IMessage> source;
        ASSERT_EQ(S_OK, OpenOnStorage(ms, mem.stg.get(), source));
        EXPECT_EQ(L"forwarded", Subject(source.get()));
        ASSERT_EQ(S_OK, source->CopyTo(0, nullptr, nullptr, 0, nullptr, &IID_IMessage, into.get(), 0, nullptr));
        ASSERT_EQ(S_OK, into->SaveChanges(FORCE_SAVE | MAPI_DEFERRED_ERRORS));
        ASSERT_EQ(S_OK, att->SaveChanges(0));
        ASSERT_EQ(S_OK, item->SaveChanges(KEEP_OPEN_READWRITE));
        itemEid = orv::mapi::test::EntryIdOf(item.get());
        source.reset();
        CloseIMsgSession(ms);
    }

    // Read back from a fresh session: every part under the second store's own names.
    second.reset();
    target.reset();
    outer.reset();
    inbox.reset();
    CloseSession();
    OpenSession();
    Ptr<IMessage> item;
    ASSERT_EQ(S_OK, OpenById(itemEid, item));
    Ptr<IAttach> att;
    Ptr<IMessage> e;
    OpenEmbedded(item.get(), att, e);
    EXPECT_EQ(L"forwarded", Subject(e.get()));
    ULONG keyTag = Named(e.get(), L"HWPRIMVALUES", PT_UNICODE, false);
    EXPECT_GE(PROP_ID(keyTag), 0x8003u);  // after x1..x3 of that store
    EXPECT_EQ(L"key 42", Text(e.get(), keyTag));
    EXPECT_EQ(std::vector<std::wstring>{L"Ada"}, Recipients(e.get()));
    Ptr<IMAPITable> at;
    ASSERT_EQ(S_OK, e->GetAttachmentTable(0, at.put()));
    ULONG count = 0;
    ASSERT_EQ(S_OK, at->GetRowCount(0, &count));
    ASSERT_EQ(2u, count);
    Ptr<IAttach> bin;
    ASSERT_EQ(S_OK, e->OpenAttach(0, nullptr, 0, bin.put()));
    LPSPropValue v = nullptr;
    ASSERT_EQ(S_OK, HrGetOneProp(bin.get(), PR_ATTACH_DATA_BIN, &v));
    ASSERT_EQ(5000u, v->Value.bin.cb);
    EXPECT_EQ(BYTE(4999 * 7), v->Value.bin.lpb[4999]);
    MAPIFreeBuffer(v);
    Ptr<IAttach> nest;
    ASSERT_EQ(S_OK, e->OpenAttach(1, nullptr, 0, nest.put()));
    Ptr<IMessage> deep;
    ASSERT_EQ(S_OK, nest->OpenProperty(PR_ATTACH_DATA_OBJ, &IID_IMessage, 0, 0, deep.unk()));
    EXPECT_EQ(L"deep value", Text(deep.get(), Named(deep.get(), L"Deep", PT_UNICODE, false)));
}

int g_released = 0;
ULONG g_releasedData = 0;
void OnRelease(ULONG data, LPMESSAGE) {
    ++g_released;
    g_releasedData = data;
}

TEST_F(IMsgTest, SessionsStoragesAndBadContentGiveTheMapiErrors) {
    LPMSGSESS ms = nullptr;
    EXPECT_EQ(MAPI_E_INVALID_PARAMETER, OpenIMsgSession(nullptr, 0, &ms));
    EXPECT_EQ(MAPI_E_UNKNOWN_FLAGS, OpenIMsgSession(MAPIGetDefaultMalloc(), 0x10, &ms));
    ASSERT_EQ(S_OK, OpenIMsgSession(MAPIGetDefaultMalloc(), 0, &ms));
    Ptr<IMessage> m;
    EXPECT_EQ(MAPI_E_INVALID_PARAMETER, OpenOnStorage(ms, nullptr, m));
    EXPECT_EQ(MAPI_E_INVALID_PARAMETER, OpenOnStorage(nullptr, nullptr, m));

    // A new message in an empty storage; saved, it reads back from the bytes.
    MemStorage mem;
    g_released = 0;
    ASSERT_EQ(S_OK, OpenOnStorage(ms, mem.stg.get(), m, OnRelease, 77));
    EXPECT_EQ(L"<none>", Subject(m.get()));
    SetText(m.get(), PR_SUBJECT_W, L"kept");
    ASSERT_EQ(S_OK, m->SaveChanges(KEEP_OPEN_READWRITE));
    {
        MemStorage again(mem.Image());
        Ptr<IMessage> back;
        ASSERT_EQ(S_OK, OpenOnStorage(ms, again.stg.get(), back));
        EXPECT_EQ(L"kept", Subject(back.get()));
        // Read-only storage: readable, not writable.
        EXPECT_EQ(MAPI_E_NO_ACCESS, back->SaveChanges(0));
    }
    // Once the session is closed, what is held can still be read but no longer saved.
    CloseIMsgSession(ms);
    EXPECT_EQ(L"kept", Subject(m.get()));
    EXPECT_EQ(MAPI_E_CALL_FAILED, m->SaveChanges(0));
    EXPECT_EQ(0, g_released);
    m.reset();
    EXPECT_EQ(1, g_released);
    EXPECT_EQ(77u, g_releasedData);
    CloseIMsgSession(nullptr);

    // Damaged content.
    ASSERT_EQ(S_OK, OpenIMsgSession(MAPIGetDefaultMalloc(), 0, &ms));
    for (const wchar_t* stream : {L"__properties_version1.0", L"__nameid_version1.0"}) {
        MemStorage bad(mem.Image(), STGM_READWRITE | STGM_SHARE_EXCLUSIVE);
        Ptr<IStream> s;
        ASSERT_EQ(S_OK, bad.stg->CreateStream(stream, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, s.put()));
        ASSERT_EQ(S_OK, s->Write("\x05\x00\x00\x00garbage", 11, nullptr));
        s.reset();
        Ptr<IMessage> broken;
        EXPECT_EQ(MAPI_E_CORRUPT_DATA, OpenOnStorage(ms, bad.stg.get(), broken));
        EXPECT_FALSE(broken);
    }
    CloseIMsgSession(ms);
}

// A properties stream that decodes but holds what no save of a message writes is damaged too:
// a copy of such a message would leave that part out without a word.
TEST_F(IMsgTest, AStoredPropertyNoSaveWritesMakesTheMessageDamaged) {
    namespace core = orv::mapi::core;
    auto text = [](const std::wstring& value) {
        core::Prop p{PR_SUBJECT_W, {}};
        for (wchar_t c : value)
            for (int k = 0; k < 4; ++k) p.data.push_back(static_cast<BYTE>(static_cast<ULONG>(c) >> (8 * k)));
        return p;
    };
    struct Case {
        const char* what;
        core::Prop prop;
        bool inAttachment;
        HRESULT opened;
    };
    const Case cases[] = {
        {"a subject", text(L"kept"), false, S_OK},
        {"the null property", core::Prop{PR_NULL, {1, 2, 3, 4}}, false, MAPI_E_CORRUPT_DATA},
        {"an error value", core::Prop{PROP_TAG(PT_ERROR, 0x0073), {0, 0, 0, 0}}, false, MAPI_E_CORRUPT_DATA},
        {"a number of three bytes", core::Prop{PROP_TAG(PT_LONG, 0x0073), {1, 2, 3}}, false, MAPI_E_CORRUPT_DATA},
        {"a text with a character cut", core::Prop{PR_SUBJECT_W, {0x41, 0, 0, 0, 0x42}}, false, MAPI_E_CORRUPT_DATA},
        {"a text ended early", text(std::wstring(L"ab\0cd", 5)), false, MAPI_E_CORRUPT_DATA},
        {"a named id without a name", core::Prop{PROP_TAG(PT_LONG, 0x8001), {1, 0, 0, 0}}, false, MAPI_E_CORRUPT_DATA},
        {"the null property of an attachment", core::Prop{PR_NULL, {}}, true, MAPI_E_CORRUPT_DATA},
    };
    LPMSGSESS session = nullptr;
    ASSERT_EQ(S_OK, OpenIMsgSession(MAPIGetDefaultMalloc(), 0, &session));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        core::MessageData data;
        if (c.inAttachment) {
            data.attachs[0].props[PROP_ID(c.prop.tag)] = c.prop;
            data.nextAttachNum = 1;
        } else {
            data.props[PROP_ID(c.prop.tag)] = c.prop;
        }
        const std::vector<BYTE> bytes = core::EncodeMessage(data);
        MemStorage mem;
        Ptr<IStream> s;
        ASSERT_EQ(S_OK, mem.stg->CreateStream(L"__properties_version1.0", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE,
                                              0, 0, s.put()));
        ASSERT_EQ(S_OK, s->Write(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr));
        s.reset();
        Ptr<IMessage> m;
        EXPECT_EQ(c.opened, OpenOnStorage(session, mem.stg.get(), m));
        EXPECT_EQ(c.opened == S_OK, m.get() != nullptr);
    }
    CloseIMsgSession(session);
}

TEST_F(IMsgTest, OleObjectAttachmentsOpenAsStoragesAndCompoundFileStreams) {
    Ptr<IMAPIFolder> inbox;
    OpenFolder(Folder::Inbox, inbox);
    Ptr<IMessage> m;
    ASSERT_EQ(S_OK, inbox->CreateMessage(nullptr, 0, m.put()));
    ULONG num = 0;
    {
        Ptr<IAttach> a;
        Ptr<IStorage> object;
        AddOleAttachment(m.get(), a, object, num);
        ASSERT_TRUE(object);
        // The field's compound file copied in, as the item module writes an OLE object.
        MemStorage field;
        Ptr<IStream> s;
        ASSERT_EQ(S_OK, field.stg->CreateStream(L"\x01Ole10Native", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE,
                                                0, 0, s.put()));
        ASSERT_EQ(S_OK, s->Write("native data", 11, nullptr));
        s.reset();
        ASSERT_EQ(S_OK, field.stg->CopyTo(0, nullptr, nullptr, object.get()));
        ASSERT_EQ(S_OK, object->Commit(STGC_OVERWRITE));
        object.reset();
        ASSERT_EQ(S_OK, a->SaveChanges(0));
    }
    ASSERT_EQ(S_OK, m->SaveChanges(KEEP_OPEN_READWRITE));
    std::vector<BYTE> eid = orv::mapi::test::EntryIdOf(m.get());
    m.reset();

    Ptr<IMessage> back;
    ASSERT_EQ(S_OK, OpenById(eid, back));
    Ptr<IAttach> a;
    ASSERT_EQ(S_OK, back->OpenAttach(num, nullptr, MAPI_MODIFY, a.put()));
    Ptr<IStorage> object;
    ASSERT_EQ(S_OK, a->OpenProperty(PR_ATTACH_DATA_OBJ, &IID_IStorage, 0, 0, object.unk()));
    Ptr<IStream> s;
    ASSERT_EQ(S_OK, object->OpenStream(L"\x01Ole10Native", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, s.put()));
    char buf[32] = {};
    ULONG read = 0;
    ASSERT_EQ(S_OK, s->Read(buf, sizeof buf, &read));
    EXPECT_EQ("native data", std::string(buf, read));
    EXPECT_EQ(STG_E_ACCESSDENIED, object->DestroyElement(L"\x01Ole10Native"));  // opened without MAPI_MODIFY

    // The same object as the bytes of a compound file: they open as a storage again.
    Ptr<IStream> docfile;
    ASSERT_EQ(S_OK, a->OpenProperty(PR_ATTACH_DATA_OBJ, &IID_IStreamDocfile, 0, 0, docfile.unk()));
    STATSTG st;
    ASSERT_EQ(S_OK, docfile->Stat(&st, STATFLAG_NONAME));
    std::vector<BYTE> bytes(static_cast<size_t>(st.cbSize.QuadPart));
    ASSERT_EQ(S_OK, docfile->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read));
    MemStorage copy(bytes);
    EXPECT_TRUE(copy.stg);

    // An attachment whose object is no compound file, or has none.
    SPropValue junk{};
    junk.ulPropTag = CHANGE_PROP_TYPE(PR_ATTACH_DATA_OBJ, PT_BINARY);
    BYTE text[] = "not a storage";
    junk.Value.bin = SBinary{sizeof text, text};
    ASSERT_EQ(S_OK, HrSetOneProp(a.get(), &junk));
    Ptr<IStorage> none;
    EXPECT_EQ(MAPI_E_CORRUPT_DATA, a->OpenProperty(PR_ATTACH_DATA_OBJ, &IID_IStorage, 0, 0, none.unk()));
    SizedSPropTagArray(1, gone) = {1, {junk.ulPropTag}};
    ASSERT_EQ(S_OK, a->DeleteProps(LPSPropTagArrayOf(gone), nullptr));
    EXPECT_EQ(MAPI_E_NOT_FOUND, a->OpenProperty(PR_ATTACH_DATA_OBJ, &IID_IStorage, 0, 0, none.unk()));
    EXPECT_EQ(MAPI_E_NO_SUPPORT, a->OpenProperty(PR_ATTACH_FILENAME_W, &IID_IStorage, 0, 0, none.unk()));

    // An object attachment turned into an embedded message keeps no object bytes.
    ASSERT_EQ(S_OK, HrSetOneProp(a.get(), &junk));
    Ptr<IMessage> inner;
    ASSERT_EQ(S_OK, a->OpenProperty(PR_ATTACH_DATA_OBJ, &IID_IMessage, 0, MAPI_CREATE | MAPI_MODIFY, inner.unk()));
    EXPECT_EQ(MAPI_E_NOT_FOUND, a->OpenProperty(PR_ATTACH_DATA_OBJ, &IID_IStorage, 0, 0, none.unk()));
    EXPECT_EQ(MAPI_E_NOT_FOUND, a->OpenProperty(PR_ATTACH_DATA_OBJ, &IID_IStreamDocfile, 0, 0, none.unk()));
}

}  // namespace

namespace {

// Messages compared by content: the times a save stamps and the numbering of parts aside.
TEST_F(IMsgTest, SameMessageContentLooksPastSaveTimes) {
    Ptr<IMAPIFolder> inbox;
    OpenFolder(Folder::Inbox, inbox);
    Ptr<IMessage> original;
    ASSERT_EQ(S_OK, inbox->CreateMessage(nullptr, 0, original.put()));
    SetText(original.get(), PR_SUBJECT_W, L"Weekly report");
    AddRecipient(original.get(), L"Ann");
    ULONG num = 0;
    Ptr<IAttach> attach;
    ASSERT_EQ(S_OK, original->CreateAttach(nullptr, 0, &num, attach.put()));
    SetText(attach.get(), PR_ATTACH_LONG_FILENAME_W, L"a.txt");
    ASSERT_EQ(S_OK, attach->SaveChanges(KEEP_OPEN_READWRITE));
    ASSERT_EQ(S_OK, original->SaveChanges(KEEP_OPEN_READWRITE));

    LPMSGSESS session = nullptr;
    ASSERT_EQ(S_OK, OpenIMsgSession(MAPIGetDefaultMalloc(), 0, &session));
    // Two copies saved one after the other carry different save times.
    MemStorage first, second;
    Ptr<IMessage> a, b;
    ASSERT_EQ(S_OK, OpenOnStorage(session, first.stg.get(), a));
    ASSERT_EQ(S_OK, OpenOnStorage(session, second.stg.get(), b));
    for (IMessage* copy : {a.get(), b.get()}) {
        ASSERT_EQ(S_OK, original->CopyTo(0, nullptr, nullptr, 0, nullptr, &IID_IMessage, copy, 0, nullptr));
        ASSERT_EQ(S_OK, copy->SaveChanges(KEEP_OPEN_READWRITE));
    }
    EXPECT_TRUE(orv::mapi::SameMessageContent(a.get(), b.get()));
    EXPECT_TRUE(orv::mapi::SameMessageContent(original.get(), a.get()));

    struct Change {
        const char* what;
        std::function<void(IMessage*)> apply;
    };
    const Change changes[] = {
        {"subject of the same length", [&](IMessage* m) { SetText(m, PR_SUBJECT_W, L"Weekly REPORT"); }},
        {"another recipient", [&](IMessage* m) { AddRecipient(m, L"Bob"); }},
        {"attachment name", [&](IMessage* m) {
             Ptr<IAttach> at;
             ASSERT_EQ(S_OK, m->OpenAttach(FirstAttachNum(m), nullptr, MAPI_MODIFY, at.put()));
             SetText(at.get(), PR_ATTACH_LONG_FILENAME_W, L"b.txt");
             ASSERT_EQ(S_OK, at->SaveChanges(KEEP_OPEN_READWRITE));
         }},
    };
    for (const Change& change : changes) {
        MemStorage third;
        Ptr<IMessage> c;
        ASSERT_EQ(S_OK, OpenOnStorage(session, third.stg.get(), c));
        ASSERT_EQ(S_OK, original->CopyTo(0, nullptr, nullptr, 0, nullptr, &IID_IMessage, c.get(), 0, nullptr));
        change.apply(c.get());
        EXPECT_FALSE(orv::mapi::SameMessageContent(a.get(), c.get())) << change.what;
    }
    EXPECT_FALSE(orv::mapi::SameMessageContent(a.get(), nullptr));
    a.reset();
    b.reset();
    CloseIMsgSession(session);
}

}  // namespace
