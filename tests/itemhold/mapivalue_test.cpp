// The item module's property writing: text to value by type (read back through the
// framework's reading), RTF and plain bodies with text beyond ASCII, the sender mirror, the
// contact-photo flag and the in-memory storage.
#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

#include "com/oledate.h"
#include "framework/core/core_test_util.h"
#include "itemhold/mapivalue.h"
#include "itemhold/memstorage.h"
#include "mapi/rtf.h"
#include "platform/mapi/mapi_fixture.h"

namespace {

using mapitest::Ptr;

// Dates as "YYYY-MM-DD HH:MM:SS" both ways, as a date column's link converts them.
class DateTextLink : public itemhold::CFieldLinkConversions {
public:
    CString DateToDBValue(double date) override {
        SYSTEMTIME st{};
        if (!VariantTimeToSystemTime(date, &st)) return L"?";
        CString text;
        text.Format(L"%04d-%02d-%02d %02d:%02d:%02d", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
        return text;
    }
    CString EnumToText(int value) override {
        CString text;
        text.Format(L"%d", value);
        return text;
    }
    CString ConvertToDBValue(const CString& text) override { return text; }
    int TextToEnum(const CString& text) override { return static_cast<int>(std::wcstol(text.GetString(), nullptr, 10)); }
    double DBValueToDate(const CString& text) override {
        COleDateTime value;
        return value.ParseDateTime(text) ? value.m_dt : -1.0;
    }
};

class ItemPropertyWrite : public mapitest::MapiTest {
protected:
    void SetUp() override {
        mapitest::MapiTest::SetUp();
        OpenFolder(mapitest::Folder::Inbox, inbox);
        ASSERT_EQ(S_OK, inbox->CreateMessage(nullptr, 0, message.put()));
    }
    void TearDown() override {
        message.reset();
        inbox.reset();
        mapitest::MapiTest::TearDown();
    }
    CString Read(ULONG tag) {
        itemhold::CMapiValueEx value(message.get(), &link);
        CString text = L"unread";
        EXPECT_TRUE(value.GetPropText(tag, text)) << std::hex << tag;
        return text;
    }
    DateTextLink link;
    Ptr<IMAPIFolder> inbox;
    Ptr<IMessage> message;
};

TEST_F(ItemPropertyWrite, EveryTypeFromTextRoundTrips) {
    orvtest::TimeZoneScope tz("CET-1CEST,M3.5.0,M10.5.0/3");
    struct Case { ULONG type; const wchar_t* written; const wchar_t* read; };
    const Case cases[] = {
        {PT_I2, L"-5", L"-5"},
        {PT_LONG, L"-123456", L"-123456"},
        {PT_BOOLEAN, L"1", L"1"},
        {PT_DOUBLE, L"12.5", L"12.500000"},
        {PT_R4, L"0.25", L"0.250000"},
        {PT_DOUBLE, L"", L"0.000000"},
        {PT_CURRENCY, L"1234.5678", L"1234.5678"},
        {PT_CURRENCY, L"-0.5", L"-0.5000"},
        {PT_CURRENCY, L" 12.34565 ", L"12.3457"},  // the fifth decimal rounds
        {PT_CURRENCY, L"-922337203685477.5808", L"-922337203685477.5808"},
        {PT_CURRENCY, L"922337203685477.5807", L"922337203685477.5807"},
        {PT_CURRENCY, L"", L"0.0000"},
        {PT_APPTIME, L"2024-03-05 14:30:15", L"2024-03-05 14:30:15"},
        {PT_SYSTIME, L"2024-07-01 12:00:00", L"2024-07-01 12:00:00"},
        {PT_SYSTIME, L"2024-01-15 23:30:00", L"2024-01-15 23:30:00"},
        {PT_STRING8, L"Grüße, 東京", L"Grüße, 東京"},
        {PT_UNICODE, L"Zoë — \U0001F600", L"Zoë — \U0001F600"},
        {PT_UNICODE, L"", L""},
        {PT_BINARY, L"00FF10ab", L"00FF10AB"},
        {PT_BINARY, L"ABC", L"AB"},  // an odd length reads its whole bytes
    };
    ULONG id = 0x6601;
    for (const Case& c : cases) {
        const ULONG tag = PROP_TAG(c.type, id++);
        itemhold::CMapiValueEx writer(message.get(), &link);
        EXPECT_TRUE(writer.SetPropText(tag, c.written)) << CStringA(c.written).GetString();
        EXPECT_EQ(writer.GetLastResult(), S_OK);
        EXPECT_EQ(Read(tag), CString(c.read)) << CStringA(c.written).GetString();
    }
}

TEST_F(ItemPropertyWrite, StoredFormsOfTimesTextsAndCurrency) {
    orvtest::TimeZoneScope tz("CET-1CEST,M3.5.0,M10.5.0/3");
    itemhold::CMapiValueEx writer(message.get(), &link);
    const ULONG time = PROP_TAG(PT_SYSTIME, 0x6701), narrow = PROP_TAG(PT_STRING8, 0x6702),
                money = PROP_TAG(PT_CURRENCY, 0x6703);
    ASSERT_TRUE(writer.SetPropText(time, L"2024-07-01 12:00:00"));
    ASSERT_TRUE(writer.SetPropText(narrow, L"Grüße"));
    ASSERT_TRUE(writer.SetPropText(money, L"-12.34"));
    LPSPropValue v = nullptr;
    ASSERT_EQ(S_OK, HrGetOneProp(message.get(), time, &v));
    SYSTEMTIME utc{};
    ASSERT_TRUE(FileTimeToSystemTime(&v->Value.ft, &utc));
    EXPECT_EQ(utc.wHour, 10);  // kept in UTC: two hours west of summer time in Central Europe
    MAPIFreeBuffer(v);
    ASSERT_EQ(S_OK, HrGetOneProp(message.get(), narrow, &v));
    EXPECT_EQ(std::string(v->Value.lpszA), "Gr\xC3\xBC\xC3\x9F" "e");
    MAPIFreeBuffer(v);
    ASSERT_EQ(S_OK, HrGetOneProp(message.get(), money, &v));
    EXPECT_EQ(v->Value.cur.int64, -123400);
    MAPIFreeBuffer(v);
}

TEST_F(ItemPropertyWrite, TextsThatDoNotConvertWriteNothing) {
    struct Case { ULONG type; const wchar_t* text; };
    const Case cases[] = {
        {PT_CURRENCY, L"12a"}, {PT_CURRENCY, L"1.2.3"}, {PT_CURRENCY, L"-"}, {PT_CURRENCY, L"."},
        {PT_CURRENCY, L"922337203685477.5808"},  // one unit beyond the range
        {PT_CURRENCY, L"99999999999999999999"}, {PT_BINARY, L"zz"}, {PT_BINARY, L"0G"},
        {PT_I8, L"5"}, {PT_CLSID, L"00"}, {PT_OBJECT, L""},
    };
    ULONG id = 0x6801;
    for (const Case& c : cases) {
        const ULONG tag = PROP_TAG(c.type, id++);
        itemhold::CMapiValue writer(message.get(), TRUE);
        EXPECT_FALSE(writer.SetPropText(tag, c.text)) << CStringA(c.text).GetString();
        LPSPropValue v = nullptr;
        EXPECT_EQ(MAPI_E_NOT_FOUND, HrGetOneProp(message.get(), tag, &v)) << CStringA(c.text).GetString();
        MAPIFreeBuffer(v);
    }
    // Binary text holding a NUL: the bytes after it were never read, so nothing is written.
    for (const CString& text : {CString(L"AB\0CD", 5), CString(L"\0BCD", 5), CString(L"ABCD\0", 5)}) {
        const ULONG tag = PROP_TAG(PT_BINARY, id++);
        itemhold::CMapiValue writer(message.get(), TRUE);
        EXPECT_FALSE(writer.SetPropText(tag, text)) << text.GetLength();
        LPSPropValue v = nullptr;
        EXPECT_EQ(MAPI_E_NOT_FOUND, HrGetOneProp(message.get(), tag, &v)) << text.GetLength();
        MAPIFreeBuffer(v);
    }
    // Without an object nothing is written.
    itemhold::CMapiValue none;
    EXPECT_FALSE(none.SetPropText(PR_SUBJECT_W, L"x"));
}

TEST_F(ItemPropertyWrite, SenderPropertiesAreMirroredToSentRepresenting) {
    struct Case { ULONG sender, mirror; const wchar_t* text; };
    const Case cases[] = {
        {PR_SENDER_NAME_W, PR_SENT_REPRESENTING_NAME_W, L"Zoë Ångström"},
        {PR_SENDER_ADDRTYPE_W, PR_SENT_REPRESENTING_ADDRTYPE_W, L"SMTP"},
        {PR_SENDER_EMAIL_ADDRESS_W, PR_SENT_REPRESENTING_EMAIL_ADDRESS_W, L"zoe@example.org"},
    };
    for (const Case& c : cases) {
        itemhold::CMapiValue writer(message.get(), TRUE);
        EXPECT_TRUE(writer.SetPropText(c.sender, c.text));
        EXPECT_EQ(Read(c.sender), CString(c.text));
        EXPECT_EQ(Read(c.mirror), CString(c.text));
    }
    // Other tags are written once.
    itemhold::CMapiValue writer(message.get(), TRUE);
    EXPECT_TRUE(writer.SetPropText(PR_SUBJECT_W, L"only here"));
    EXPECT_EQ(Read(PR_SENT_REPRESENTING_NAME_W), CString(L"Zoë Ångström"));
}

// A property object that passes everything to a message but refuses writes of one tag.
class RefusingProp final : public IMAPIProp {
public:
    RefusingProp(IMAPIProp* inner, ULONG refused) : m_inner(inner), m_refused(refused) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IMAPIProp) {
            *ppv = static_cast<IMAPIProp*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetLastError(HRESULT h, ULONG f, LPMAPIERROR* e) override { return m_inner->GetLastError(h, f, e); }
    STDMETHODIMP SaveChanges(ULONG f) override { return m_inner->SaveChanges(f); }
    STDMETHODIMP GetProps(LPSPropTagArray t, ULONG f, ULONG* c, LPSPropValue* v) override {
        return m_inner->GetProps(t, f, c, v);
    }
    STDMETHODIMP GetPropList(ULONG f, LPSPropTagArray* t) override { return m_inner->GetPropList(f, t); }
    STDMETHODIMP OpenProperty(ULONG t, LPCIID i, ULONG o, ULONG f, LPUNKNOWN* u) override {
        return m_inner->OpenProperty(t, i, o, f, u);
    }
    STDMETHODIMP SetProps(ULONG c, LPSPropValue v, LPSPropProblemArray* p) override {
        for (ULONG i = 0; i < c; ++i)
            if (v[i].ulPropTag == m_refused) return MAPI_E_NO_ACCESS;
        return m_inner->SetProps(c, v, p);
    }
    STDMETHODIMP DeleteProps(LPSPropTagArray t, LPSPropProblemArray* p) override { return m_inner->DeleteProps(t, p); }
    STDMETHODIMP CopyTo(ULONG a, LPCIID b, LPSPropTagArray c, ULONG_PTR d, LPMAPIPROGRESS e, LPCIID f, LPVOID g,
                        ULONG h, LPSPropProblemArray* i) override {
        return m_inner->CopyTo(a, b, c, d, e, f, g, h, i);
    }
    STDMETHODIMP CopyProps(LPSPropTagArray a, ULONG_PTR b, LPMAPIPROGRESS c, LPCIID d, LPVOID e, ULONG f,
                           LPSPropProblemArray* g) override {
        return m_inner->CopyProps(a, b, c, d, e, f, g);
    }
    STDMETHODIMP GetNamesFromIDs(LPSPropTagArray* a, LPGUID b, ULONG c, ULONG* d, LPMAPINAMEID** e) override {
        return m_inner->GetNamesFromIDs(a, b, c, d, e);
    }
    STDMETHODIMP GetIDsFromNames(ULONG a, LPMAPINAMEID* b, ULONG c, LPSPropTagArray* d) override {
        return m_inner->GetIDsFromNames(a, b, c, d);
    }

private:
    IMAPIProp* m_inner;
    ULONG m_refused;
};

TEST_F(ItemPropertyWrite, AFailedMirrorDoesNotFailTheSenderWrite) {
    RefusingProp refusing(message.get(), PR_SENT_REPRESENTING_EMAIL_ADDRESS_W);
    itemhold::CMapiValue writer(&refusing);
    EXPECT_TRUE(writer.SetPropText(PR_SENDER_EMAIL_ADDRESS_W, L"zoe@example.org"));
    EXPECT_EQ(writer.GetLastResult(), S_OK);
    EXPECT_EQ(Read(PR_SENDER_EMAIL_ADDRESS_W), CString(L"zoe@example.org"));
    EXPECT_EQ(Read(PR_SENT_REPRESENTING_EMAIL_ADDRESS_W), CString());
    // The refused tag written on its own is a failure with its code.
    EXPECT_FALSE(writer.SetPropText(PR_SENT_REPRESENTING_EMAIL_ADDRESS_W, L"x"));
    EXPECT_EQ(writer.GetLastResult(), MAPI_E_NO_ACCESS);
}

TEST_F(ItemPropertyWrite, RtfBodiesBeyondAsciiRoundTripInBothStoredForms) {
    const CString rtf = L"{\\rtf1\\ansi\\deff0 Grüße aus Zürich, 東京 \U0001F600\\par Zweite Zeile}";
    const std::wstring shown = L"Grüße aus Zürich, 東京 \U0001F600\r\nZweite Zeile";
    for (bool uncompressed : {false, true}) {
        Ptr<IMessage> m;
        if (uncompressed) {
            std::vector<BYTE> storeId;
            ASSERT_EQ(S_OK, orv::mapi::test::AddStore(m_profile, L"Plain RTF", STORE_UNCOMPRESSED_RTF, false, &storeId));
            Ptr<IMsgStore> plain;
            ASSERT_EQ(S_OK, session->OpenMsgStore(0, static_cast<ULONG>(storeId.size()),
                                                  reinterpret_cast<LPENTRYID>(storeId.data()), nullptr,
                                                  MDB_NO_DIALOG | MAPI_BEST_ACCESS, plain.put()));
            Ptr<IMAPIFolder> folder;
            ASSERT_EQ(S_OK, orv::mapi::test::OpenStandardFolder(plain.get(), mapitest::Folder::Inbox, folder.put()));
            ASSERT_EQ(S_OK, folder->CreateMessage(nullptr, 0, m.put()));
        } else {
            ASSERT_EQ(S_OK, inbox->CreateMessage(nullptr, 0, m.put()));
        }
        itemhold::CMapiValue writer(m.get(), TRUE);
        EXPECT_EQ(writer.IsRtfStoredUncompressed(TRUE), uncompressed ? TRUE : FALSE);
        ASSERT_TRUE(writer.SetRtfText(rtf));

        // The stored value is in the store's form and holds only 7-bit bytes.
        LPSPropValue stored = nullptr;
        ASSERT_EQ(S_OK, HrGetOneProp(m.get(), PR_RTF_COMPRESSED, &stored));
        const std::vector<BYTE> bytes(stored->Value.bin.lpb, stored->Value.bin.lpb + stored->Value.bin.cb);
        MAPIFreeBuffer(stored);
        ASSERT_GE(bytes.size(), 16u);
        const ULONG magic = bytes[8] | bytes[9] << 8 | bytes[10] << 16 | static_cast<ULONG>(bytes[11]) << 24;
        EXPECT_EQ(magic, uncompressed ? orv::mapi::rtf::kMagicUncompressed : orv::mapi::rtf::kMagicCompressed);
        std::vector<BYTE> document;
        ASSERT_EQ(S_OK, orv::mapi::rtf::Decompress(bytes, document));
        for (BYTE b : document) EXPECT_LT(b, 0x80);
        const std::string source(document.begin(), document.end());
        EXPECT_NE(source.find("Gr\\u252?\\u223?e"), std::string::npos) << source;
        EXPECT_NE(source.find("\\u-10179?\\u-8704?"), std::string::npos) << source;  // U+1F600 as two units

        // Read back: the RTF shows the same text, and the synced plain body is that text.
        CString read;
        ASSERT_TRUE(writer.GetRtfText(read));
        EXPECT_EQ(orv::mapi::rtf::RtfToText(std::string(CStringA(read).GetString())), shown);
        CString body;
        EXPECT_TRUE(writer.GetPropText(PR_BODY_W, body));
        EXPECT_EQ(std::wstring(body.GetString()), shown);
    }
    itemhold::CMapiValue reset(message.get(), TRUE);
    reset.IsRtfStoredUncompressed(TRUE);
}

// The escapes written for characters beyond ASCII carry as many fallback characters as the
// \ucN in force (to the end of its group) asks for: none shows as "?" nor eats the text after.
TEST_F(ItemPropertyWrite, RtfBodiesFollowTheFallbackCountInForce) {
    struct Case {
        const wchar_t* rtf;
        const wchar_t* body;
    } cases[] = {
        {L"{\\rtf1\\ansi\\uc0 Grüße 5é5}", L"Grüße 5é5"},
        {L"{\\rtf1\\ansi\\uc2 Grüße aus Zürich}", L"Grüße aus Zürich"},
        {L"{\\rtf1\\ansi\\uc3 東京 \U0001F600!}", L"東京 \U0001F600!"},
        {L"{\\rtf1\\ansi é{\\uc0 é}é{\\uc2 é}é}", L"ééééé"},
        {L"{\\rtf1\\ansi\\uc-1 é.}", L"é."},
        {L"{\\rtf1\\ansi\\uc40 éx}", L"éx"},
        {L"{\\rtf1\\ansi \\\\uc0 é\\{\\uc2 é\\}é}", L"\\uc0 é{é}é"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CStringA(c.rtf).GetString());
        itemhold::CMapiValue writer(message.get(), TRUE);
        ASSERT_TRUE(writer.SetRtfText(c.rtf));
        CString body;
        ASSERT_TRUE(writer.GetPropText(PR_BODY_W, body));
        EXPECT_EQ(std::wstring(body.GetString()), std::wstring(c.body));
    }
}

TEST_F(ItemPropertyWrite, AnEmptyRtfTextClearsTheBodyAndSyncsFromIt) {
    itemhold::CMapiValue writer(message.get(), FALSE);  // the message is found through its interface
    ASSERT_TRUE(writer.SetRtfText(L"{\\rtf1\\ansi Some text}"));
    CString body;
    ASSERT_TRUE(writer.GetPropText(PR_BODY_W, body));
    EXPECT_EQ(body, L"Some text");
    ASSERT_TRUE(writer.SetRtfText(L""));
    ASSERT_TRUE(writer.GetPropText(PR_BODY_W, body));
    EXPECT_EQ(body, L"");
    CString rtf;
    ASSERT_TRUE(writer.GetRtfText(rtf));
    EXPECT_EQ(orv::mapi::rtf::RtfToText(std::string(CStringA(rtf).GetString())), L"");  // made from the empty body
    // A property write through the RTF tag is the same operation.
    ASSERT_TRUE(writer.SetPropText(PR_RTF_COMPRESSED, L"{\\rtf1\\ansi Again}"));
    ASSERT_TRUE(writer.GetPropText(PR_BODY_W, body));
    EXPECT_EQ(body, L"Again");
}

TEST(ItemStreamText, WritesTheConvertedBytesWholeAndCommits) {
    IStream* stream = orv::CreateMemoryStream({});
    itemhold::CMapiValue value;
    EXPECT_EQ(S_OK, value.WriteStreamText(stream, L""));
    STATSTG stat{};
    ASSERT_EQ(S_OK, stream->Stat(&stat, STATFLAG_NONAME));
    EXPECT_EQ(stat.cbSize.QuadPart, 0u);
    EXPECT_EQ(S_OK, value.WriteStreamText(stream, L"{a é 東}"));
    ASSERT_EQ(S_OK, stream->Stat(&stat, STATFLAG_NONAME));
    const std::string expected = "{a \\u233? \\u26481?}";
    EXPECT_EQ(stat.cbSize.QuadPart, expected.size());
    LARGE_INTEGER zero{};
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    std::string read(expected.size(), '\0');
    ULONG n = 0;
    stream->Read(read.data(), static_cast<ULONG>(read.size()), &n);
    EXPECT_EQ(read, expected);
    stream->Release();
    // A read-only stream refuses the write, and its failure is handed back.
    IStream* readOnly = orv::CreateMemoryStream({}, false);
    EXPECT_TRUE(FAILED(value.WriteStreamText(readOnly, L"x")));
    readOnly->Release();
}

TEST_F(ItemPropertyWrite, ContactPhotoFlagOfAnAttachment) {
    ULONG number = 0;
    Ptr<IAttach> photo;
    ASSERT_EQ(S_OK, message->CreateAttach(nullptr, 0, &number, photo.put()));
    itemhold::CMapiValue value(photo.get());
    int flag = -1;
    EXPECT_FALSE(value.GetContactPhotoFlag(&flag));
    EXPECT_EQ(value.GetLastResult(), MAPI_E_NOT_FOUND);
    EXPECT_EQ(flag, -1);
    SPropValue set{};
    set.ulPropTag = PR_ATTACHMENT_CONTACTPHOTO;
    set.Value.b = 1;
    ASSERT_EQ(S_OK, HrSetOneProp(photo.get(), &set));
    EXPECT_TRUE(value.GetContactPhotoFlag(&flag));
    EXPECT_EQ(flag, 1);
    set.Value.b = 0;
    ASSERT_EQ(S_OK, HrSetOneProp(photo.get(), &set));
    EXPECT_TRUE(value.GetContactPhotoFlag(&flag));
    EXPECT_EQ(flag, 0);
}

// ---- in-memory storage ------------------------------------------------------------------------

std::string ReadStream(IStorage* storage, const wchar_t* name) {
    IStream* stream = nullptr;
    if (FAILED(storage->OpenStream(name, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream))) return "<none>";
    std::string text(64, '\0');
    ULONG n = 0;
    stream->Read(text.data(), static_cast<ULONG>(text.size()), &n);
    stream->Release();
    text.resize(n);
    return text;
}

void WriteStream(IStorage* storage, const wchar_t* name, const std::string& text) {
    IStream* stream = nullptr;
    ASSERT_EQ(S_OK, storage->CreateStream(name, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream));
    ULONG n = 0;
    ASSERT_EQ(S_OK, stream->Write(text.data(), static_cast<ULONG>(text.size()), &n));
    stream->Release();
}

TEST(ItemMemStorage, CreatedEmptyFilledAndReopenedFromItsMemory) {
    itemhold::CMemStorage first;
    IStorage* made = first.CreateFromStorage(nullptr);
    ASSERT_NE(made, nullptr);
    WriteStream(made, L"Body", "Grüße");
    ASSERT_EQ(S_OK, made->Commit(STGC_OVERWRITE));
    made->Release();
    const HGLOBAL memory = first.GetHandle();
    ASSERT_NE(memory, nullptr);

    // Opened on that memory and copied into a new storage of its own.
    itemhold::CMemStorage copy;
    IStorage* target = copy.CreateFromStorage(nullptr);
    ASSERT_NE(target, nullptr);
    itemhold::CMemStorage reader;
    IStorage* opened = reader.CreateFromHandle(memory, target);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(ReadStream(opened, L"Body"), "Grüße");
    EXPECT_EQ(ReadStream(target, L"Body"), "Grüße");
    opened->Release();
    reader.Close();
    // The caller's memory stays the caller's.
    EXPECT_GT(GlobalSize(memory), 0u);

    // A copy made from a source storage.
    itemhold::CMemStorage second;
    IStorage* copied = second.CreateFromStorage(target);
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(ReadStream(copied, L"Body"), "Grüße");
    copied->Release();
    target->Release();
}

TEST(ItemMemStorage, MemoryThatHoldsNoStorageGivesNone) {
    HGLOBAL junk = GlobalAlloc(GMEM_MOVEABLE, 32);
    ASSERT_NE(junk, nullptr);
    itemhold::CMemStorage storage;
    EXPECT_EQ(storage.CreateFromHandle(junk, nullptr), nullptr);
    EXPECT_EQ(storage.GetLastResult(), S_OK);  // closed again
    EXPECT_EQ(storage.GetHandle(), nullptr);
    EXPECT_EQ(GlobalFree(junk), nullptr);
}

}  // namespace
