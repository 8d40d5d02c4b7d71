// RTF bodies of stored messages: writing and reading PR_RTF_COMPRESSED through the stream
// wrapper in the form the store's support mask asks for, and RTFSync between the RTF and
// the plain body.
#include "mapi/mapiutil.h"
#include "platform/mapi/mapi_fixture.h"

namespace {
using namespace mapitest;

const std::string kRtf = "{\\rtf1\\ansi\\ansicpg1252\\pard hello world}\r\n";

class RtfStore : public MapiTest {
protected:
    // Writes an RTF body the way the item module does: property stream, wrapper, commit
    // of both, then RTFSync.
    void WriteRtf(IMessage* m, const std::string& rtf, bool uncompressed) {
        Ptr<IStream> prop;
        ASSERT_EQ(S_OK, m->OpenProperty(PR_RTF_COMPRESSED, &IID_IStream, STGM_READWRITE, MAPI_CREATE | MAPI_MODIFY,
                                        prop.unk()));
        Ptr<IStream> wrapped;
        ASSERT_EQ(S_OK, WrapCompressedRTFStream(prop.get(), MAPI_MODIFY | (uncompressed ? STORE_UNCOMPRESSED_RTF : 0),
                                                wrapped.put()));
        ULONG written = 0;
        ASSERT_EQ(S_OK, wrapped->Write(rtf.data(), static_cast<ULONG>(rtf.size()), &written));
        ASSERT_EQ(S_OK, wrapped->Commit(0));
        ASSERT_EQ(S_OK, prop->Commit(0));
    }
    // Reads the RTF body back; the HRESULT of the first failing step otherwise.
    HRESULT ReadRtf(IMessage* m, std::string& rtf) {
        rtf.clear();
        Ptr<IStream> prop;
        HRESULT hr = m->OpenProperty(PR_RTF_COMPRESSED, &IID_IStream, 0, 0, prop.unk());
        if (FAILED(hr)) return hr;
        Ptr<IStream> wrapped;
        if (FAILED(hr = WrapCompressedRTFStream(prop.get(), 0, wrapped.put()))) return hr;
        char buf[65535];
        for (ULONG got = 0; SUCCEEDED(wrapped->Read(buf, sizeof buf, &got)) && got;) rtf.append(buf, got);
        return S_OK;
    }
    std::vector<BYTE> RawRtf(IMessage* m) {
        LPSPropValue v = nullptr;
        if (FAILED(HrGetOneProp(m, PR_RTF_COMPRESSED, &v))) return {};
        std::vector<BYTE> b = Bin(*v);
        MAPIFreeBuffer(v);
        return b;
    }
    LONG LongProp(IMAPIProp* p, ULONG tag) {
        LPSPropValue v = nullptr;
        if (FAILED(HrGetOneProp(p, tag, &v))) return -1;
        LONG l = PROP_TYPE(tag) == PT_BOOLEAN ? v->Value.b : v->Value.l;
        MAPIFreeBuffer(v);
        return l;
    }
    std::wstring Body(IMessage* m) { return WideText(m, PR_BODY_W); }
};

TEST_F(RtfStore, RtfBodyIsStoredCompressedAndSyncedIntoThePlainBody) {
    Ptr<IMAPIFolder> inbox;
    OpenFolder(Folder::Inbox, inbox);
    Ptr<IMessage> m;
    NewMessage(inbox.get(), m);
    EXPECT_EQ(0, LongProp(m.get(), PR_STORE_SUPPORT_MASK) & static_cast<LONG>(STORE_UNCOMPRESSED_RTF));
    WriteRtf(m.get(), kRtf, false);
    BOOL updated = FALSE;
    ASSERT_EQ(S_OK, RTFSync(m.get(), RTF_SYNC_RTF_CHANGED, &updated));
    EXPECT_TRUE(updated);
    ASSERT_EQ(S_OK, m->SaveChanges(0));
    std::vector<BYTE> eid = orv::mapi::test::EntryIdOf(m.get());
    m.reset();

    Ptr<IMessage> again;
    ASSERT_EQ(S_OK, OpenById(eid, again));
    std::vector<BYTE> raw = RawRtf(again.get());
    ASSERT_GE(raw.size(), 16u);
    EXPECT_EQ("LZFu", std::string(raw.begin() + 8, raw.begin() + 12));
    std::string rtf;
    ASSERT_EQ(S_OK, ReadRtf(again.get(), rtf));
    EXPECT_EQ(kRtf, rtf);
    EXPECT_EQ(L"hello world", Body(again.get()));
    EXPECT_EQ(1, LongProp(again.get(), PR_RTF_IN_SYNC));
    // Nothing left to bring into step.
    ASSERT_EQ(S_OK, RTFSync(again.get(), RTF_SYNC_RTF_CHANGED, &updated));
    EXPECT_FALSE(updated);
}

TEST_F(RtfStore, UnicodeValuesThatAreNoCharacterNeverReachThePlainBody) {
    Ptr<IMAPIFolder> inbox;
    OpenFolder(Folder::Inbox, inbox);
    Ptr<IMessage> m;
    NewMessage(inbox.get(), m);
    WriteRtf(m.get(), "{\\rtf1\\ansi a\\u-9000?b\\u1114112?c\\u-10188?\\u-8930?d}", false);
    BOOL updated = FALSE;
    ASSERT_EQ(S_OK, RTFSync(m.get(), RTF_SYNC_RTF_CHANGED, &updated));
    EXPECT_EQ(L"a\uFFFDb\uFFFDc\U0001D11Ed", Body(m.get()));
}

TEST_F(RtfStore, SupportMaskChoosesTheStoredFormPerStore) {
    std::vector<BYTE> storeEid;
    ASSERT_EQ(S_OK, orv::mapi::test::AddStore(m_profile, L"Plain RTF", STORE_MODIFY_OK | STORE_CREATE_OK |
                                              STORE_UNCOMPRESSED_RTF, false, &storeEid));
    Ptr<IMsgStore> plain;
    ASSERT_EQ(S_OK, session->OpenMsgStore(0, static_cast<ULONG>(storeEid.size()), reinterpret_cast<LPENTRYID>(storeEid.data()),
                                          nullptr, MAPI_BEST_ACCESS, plain.put()));
    Ptr<IMAPIFolder> inbox;
    ASSERT_EQ(S_OK, orv::mapi::test::OpenStandardFolder(plain.get(), Folder::Inbox, inbox.put()));
    // Messages and folders answer the mask of their store.
    EXPECT_NE(0, LongProp(inbox.get(), PR_STORE_SUPPORT_MASK) & static_cast<LONG>(STORE_UNCOMPRESSED_RTF));
    Ptr<IMessage> m;
    NewMessage(inbox.get(), m);
    const bool uncompressed = LongProp(m.get(), PR_STORE_SUPPORT_MASK) & STORE_UNCOMPRESSED_RTF;
    ASSERT_TRUE(uncompressed);
    WriteRtf(m.get(), kRtf, uncompressed);
    ASSERT_EQ(S_OK, m->SaveChanges(KEEP_OPEN_READWRITE));
    std::vector<BYTE> raw = RawRtf(m.get());
    EXPECT_EQ(orv::mapi::rtf::Compress(std::vector<BYTE>(kRtf.begin(), kRtf.end()), true), raw);
    std::string rtf;
    ASSERT_EQ(S_OK, ReadRtf(m.get(), rtf));
    EXPECT_EQ(kRtf, rtf);
    // The mask is not the message's to set.
    SPropValue mask{};
    mask.ulPropTag = PR_STORE_SUPPORT_MASK;
    LPSPropProblemArray problems = nullptr;
    ASSERT_EQ(S_OK, m->SetProps(1, &mask, &problems));
    ASSERT_NE(nullptr, problems);
    EXPECT_EQ(MAPI_E_COMPUTED, problems->aProblem[0].scode);
    MAPIFreeBuffer(problems);

    // The default store's mask can be changed on the store object, and its messages see it.
    LONG before = LongProp(store.get(), PR_STORE_SUPPORT_MASK);
    EXPECT_EQ(0, before & static_cast<LONG>(STORE_UNCOMPRESSED_RTF));
    mask.Value.l = before | static_cast<LONG>(STORE_UNCOMPRESSED_RTF);
    ASSERT_EQ(S_OK, HrSetOneProp(store.get(), &mask));
    ASSERT_EQ(S_OK, store->SaveChanges(KEEP_OPEN_READWRITE));
    Ptr<IMAPIFolder> defaultInbox;
    OpenFolder(Folder::Inbox, defaultInbox);
    Ptr<IMessage> other;
    NewMessage(defaultInbox.get(), other);
    EXPECT_EQ(mask.Value.l, LongProp(other.get(), PR_STORE_SUPPORT_MASK));
}

TEST_F(RtfStore, BodyChangedMakesTheRtfFollowThePlainBody) {
    Ptr<IMAPIFolder> inbox;
    OpenFolder(Folder::Inbox, inbox);
    Ptr<IMessage> m;
    NewMessage(inbox.get(), m);
    WriteRtf(m.get(), kRtf, false);
    // An emptied plain body: the RTF becomes a document without text.
    SPropValue body{};
    body.ulPropTag = PR_BODY_W;
    body.Value.lpszW = const_cast<LPWSTR>(L"");
    ASSERT_EQ(S_OK, HrSetOneProp(m.get(), &body));
    BOOL updated = FALSE;
    ASSERT_EQ(S_OK, RTFSync(m.get(), RTF_SYNC_BODY_CHANGED, &updated));
    EXPECT_TRUE(updated);
    std::string rtf;
    ASSERT_EQ(S_OK, ReadRtf(m.get(), rtf));
    EXPECT_EQ(0u, rtf.find("{\\rtf1"));
    EXPECT_EQ(L"", orv::mapi::rtf::RtfToText(rtf));
    EXPECT_EQ(1, LongProp(m.get(), PR_RTF_IN_SYNC));
    ASSERT_EQ(S_OK, RTFSync(m.get(), RTF_SYNC_BODY_CHANGED, &updated));
    EXPECT_FALSE(updated);

    // A body with lines, braces and characters beyond ASCII comes back as it was.
    const std::wstring text = L"Dear {team},\r\nthe path is C:\\data \u2014 caf\u00e9\r\n";
    body.Value.lpszW = const_cast<LPWSTR>(text.c_str());
    ASSERT_EQ(S_OK, HrSetOneProp(m.get(), &body));
    ASSERT_EQ(S_OK, RTFSync(m.get(), RTF_SYNC_BODY_CHANGED, &updated));
    EXPECT_TRUE(updated);
    ASSERT_EQ(S_OK, m->SaveChanges(KEEP_OPEN_READWRITE));
    ASSERT_EQ(S_OK, RTFSync(m.get(), RTF_SYNC_RTF_CHANGED, &updated));
    EXPECT_FALSE(updated);
    EXPECT_EQ(text, Body(m.get()));
}

TEST_F(RtfStore, SyncReportsBadInput) {
    Ptr<IMAPIFolder> inbox;
    OpenFolder(Folder::Inbox, inbox);
    Ptr<IMessage> m;
    NewMessage(inbox.get(), m);
    BOOL updated = TRUE;
    EXPECT_EQ(MAPI_E_INVALID_PARAMETER, RTFSync(nullptr, RTF_SYNC_RTF_CHANGED, &updated));
    EXPECT_FALSE(updated);
    EXPECT_EQ(MAPI_E_UNKNOWN_FLAGS, RTFSync(m.get(), 0x10, &updated));
    // No RTF body: nothing to do, and no plain body appears.
    ASSERT_EQ(S_OK, RTFSync(m.get(), RTF_SYNC_RTF_CHANGED, &updated));
    EXPECT_FALSE(updated);
    EXPECT_EQ(L"<none>", Body(m.get()));
    // A corrupt RTF body is reported, by RTFSync and by the wrapper, and changes nothing.
    BYTE junk[20] = {0x10, 0, 0, 0, 0x05, 0, 0, 0, 'L', 'Z', 'F', 'u', 1, 2, 3, 4, 5, 6, 7, 8};
    SPropValue v{};
    v.ulPropTag = PR_RTF_COMPRESSED;
    v.Value.bin.cb = sizeof junk;
    v.Value.bin.lpb = junk;
    ASSERT_EQ(S_OK, HrSetOneProp(m.get(), &v));
    EXPECT_EQ(MAPI_E_CORRUPT_DATA, RTFSync(m.get(), RTF_SYNC_RTF_CHANGED, &updated));
    EXPECT_EQ(L"<none>", Body(m.get()));
    std::string rtf;
    EXPECT_EQ(MAPI_E_CORRUPT_DATA, ReadRtf(m.get(), rtf));
    // A read-only message cannot be brought into step.
    ASSERT_EQ(S_OK, m->SaveChanges(0));
    std::vector<BYTE> eid = orv::mapi::test::EntryIdOf(m.get());
    Ptr<IMessage> ro;
    ASSERT_EQ(S_OK, OpenById(eid, ro, 0));
    EXPECT_EQ(MAPI_E_NO_ACCESS, RTFSync(ro.get(), RTF_SYNC_BODY_CHANGED, &updated));
}

}  // namespace
