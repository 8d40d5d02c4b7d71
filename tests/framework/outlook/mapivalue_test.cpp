#include "framework/outlook/mapivalue.h"

#include <atomic>

#include "base/codepage.h"
#include "com/oledate.h"
#include "framework/core/core_test_util.h"
#include "framework/outlook/mapiinit.h"
#include "mapi/rtf.h"
#include "mapiinit_fixture.h"

namespace olkmapitest {
namespace {

// Dates shown as "YYYY-MM-DD HH:NN:SS", as a column conversion would.
class DatedValue : public CMapiValue {
public:
    using CMapiValue::CMapiValue;
    CString FormatDate(double date) override {
        SYSTEMTIME st{};
        if (!VariantTimeToSystemTime(date, &st)) return L"?";
        CString text;
        text.Format(L"%04d-%02d-%02d %02d:%02d:%02d", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
        return text;
    }
};

// A stream over bytes that answers its last, short read with S_FALSE (as structured-storage
// streams do), or fails its read number failAt (1-based) with STG_E_READFAULT.
class ShortReadStream final : public IStream {
public:
    ShortReadStream(std::vector<BYTE> bytes, int failAt = 0) : m_inner(orv::CreateMemoryStream(std::move(bytes), false)), m_failAt(failAt) {}
    ~ShortReadStream() { m_inner->Release(); }
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IStream) {
            *ppv = static_cast<IStream*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override {
        ULONG n = --m_refs;
        if (!n) delete this;
        return n;
    }
    STDMETHODIMP Read(void* pv, ULONG cb, ULONG* pcbRead) override {
        if (++m_reads == m_failAt) return STG_E_READFAULT;
        ULONG read = 0;
        HRESULT hr = m_inner->Read(pv, cb, &read);
        if (pcbRead) *pcbRead = read;
        if (FAILED(hr)) return hr;
        return read < cb ? S_FALSE : S_OK;
    }
    STDMETHODIMP Write(const void* pv, ULONG cb, ULONG* w) override { return m_inner->Write(pv, cb, w); }
    STDMETHODIMP Seek(LARGE_INTEGER m, DWORD o, ULARGE_INTEGER* p) override { return m_inner->Seek(m, o, p); }
    STDMETHODIMP SetSize(ULARGE_INTEGER s) override { return m_inner->SetSize(s); }
    STDMETHODIMP CopyTo(IStream* d, ULARGE_INTEGER cb, ULARGE_INTEGER* r, ULARGE_INTEGER* w) override {
        return m_inner->CopyTo(d, cb, r, w);
    }
    STDMETHODIMP Commit(DWORD f) override { return m_inner->Commit(f); }
    STDMETHODIMP Revert() override { return m_inner->Revert(); }
    STDMETHODIMP LockRegion(ULARGE_INTEGER a, ULARGE_INTEGER b, DWORD c) override { return m_inner->LockRegion(a, b, c); }
    STDMETHODIMP UnlockRegion(ULARGE_INTEGER a, ULARGE_INTEGER b, DWORD c) override {
        return m_inner->UnlockRegion(a, b, c);
    }
    STDMETHODIMP Stat(STATSTG* s, DWORD f) override { return m_inner->Stat(s, f); }
    STDMETHODIMP Clone(IStream** p) override { return m_inner->Clone(p); }

private:
    std::atomic<ULONG> m_refs{1};
    IStream* m_inner;
    int m_failAt;
    int m_reads = 0;
};

std::vector<BYTE> Bytes(const std::string& s) { return std::vector<BYTE>(s.begin(), s.end()); }

using MapiValueTest = MapiAccessTest;

TEST_F(MapiValueTest, MissingPropertiesReadAsEmptyAndSensitivityAsZero) {
    std::vector<BYTE> eid = AddInboxMessage({});
    Ptr<IMessage> m;
    ASSERT_EQ(S_OK, Open(eid, m));
    CMapiValue value(m.get());
    CString text = L"x";
    EXPECT_TRUE(value.GetPropText(PR_SENSITIVITY, text));
    EXPECT_EQ(CString(L"0"), text);
    text = L"x";
    EXPECT_TRUE(value.GetPropText(PR_SUBJECT_W, text));
    EXPECT_EQ(CString(), text);
    EXPECT_EQ(MAPI_E_NOT_FOUND, value.GetLastResult());
    // Without an object nothing can be read.
    CMapiValue none;
    EXPECT_FALSE(none.GetPropText(PR_SUBJECT_W, text));
}

TEST_F(MapiValueTest, StoredTextsComeBackByteExact) {
    const wchar_t* subject = L"Grüße, Zoë — 東京 \U0001F600";
    SPropValue sens{};
    sens.ulPropTag = PR_SENSITIVITY;
    sens.Value.l = 2;
    SPropValue narrow{};
    narrow.ulPropTag = PR_LOCATION_A;
    narrow.Value.lpszA = const_cast<LPSTR>("Caf\xC3\xA9");
    std::vector<BYTE> eid = AddInboxMessage({Unicode(PR_SUBJECT_W, subject), sens, narrow});
    Ptr<IMessage> m;
    ASSERT_EQ(S_OK, Open(eid, m));
    CMapiValue value(m.get());
    CString text;
    EXPECT_TRUE(value.GetPropText(PR_SUBJECT_W, text));
    EXPECT_EQ(CString(subject), text);
    EXPECT_TRUE(value.GetPropText(PR_SENSITIVITY, text));
    EXPECT_EQ(CString(L"2"), text);
    EXPECT_TRUE(value.GetPropText(PR_LOCATION_A, text));
    EXPECT_EQ(CString(L"Café"), text);
    // The entry id as hex text.
    EXPECT_TRUE(value.GetPropText(PR_ENTRYID, text));
    CString hex;
    EntryIDToHex(static_cast<ULONG>(eid.size()), eid.data(), hex);
    EXPECT_EQ(hex, text);
}

TEST(MapiValueTypes, EachPropertyTypeAsText) {
    CMapiValue value;
    struct Case {
        SPropValue v;
        BOOL ok;
        const wchar_t* text;
    };
    auto pv = [](ULONG tag) {
        SPropValue v{};
        v.ulPropTag = tag;
        return v;
    };
    std::vector<Case> cases;
    SPropValue v = pv(PROP_TAG(PT_I2, 0x8001));
    v.Value.i = -5;
    cases.push_back({v, TRUE, L"-5"});
    v = pv(PROP_TAG(PT_LONG, 0x8002));
    v.Value.l = -123456;
    cases.push_back({v, TRUE, L"-123456"});
    v = pv(PROP_TAG(PT_BOOLEAN, 0x8003));
    v.Value.b = 1;
    cases.push_back({v, TRUE, L"1"});
    v = pv(PROP_TAG(PT_DOUBLE, 0x8004));
    v.Value.dbl = 12.5;
    cases.push_back({v, TRUE, L"12.500000"});
    v = pv(PROP_TAG(PT_R4, 0x8005));
    v.Value.flt = 0.25f;
    cases.push_back({v, TRUE, L"0.250000"});
    v = pv(PROP_TAG(PT_CURRENCY, 0x8006));
    v.Value.cur.int64 = 10000;
    cases.push_back({v, TRUE, L"prev"});
    v = pv(PROP_TAG(PT_I8, 0x8007));
    v.Value.li.QuadPart = 5;
    cases.push_back({v, FALSE, L"prev"});
    v = pv(PROP_TAG(PT_UNICODE, 0x8008));
    v.Value.lpszW = nullptr;
    cases.push_back({v, TRUE, L""});
    v = pv(PROP_TAG(PT_APPTIME, 0x8009));
    v.Value.at = 45000.5;
    cases.push_back({v, TRUE, L""});  // the plain value has no date format
    for (size_t i = 0; i < cases.size(); ++i) {
        CString text = L"prev";
        EXPECT_EQ(cases[i].ok, value.PropValueToText(&cases[i].v, text)) << i;
        EXPECT_EQ(CString(cases[i].text), text) << i;
    }
}

TEST(MapiValueTypes, BinaryAsHexUpTo499Bytes) {
    CMapiValue value;
    std::vector<BYTE> bytes = {0x01, 0xAB};
    SPropValue v = Binary(PROP_TAG(PT_BINARY, 0x8001), bytes);
    CString text;
    EXPECT_TRUE(value.PropValueToText(&v, text));
    EXPECT_EQ(CString(L"01AB"), text);
    std::vector<BYTE> big(600, 1);
    v = Binary(PROP_TAG(PT_BINARY, 0x8001), big);
    EXPECT_FALSE(value.PropValueToText(&v, text));
}

TEST(MapiValueTypes, SystemTimesShowLocalTimeOnBothSidesOfDaylightSaving) {
    orvtest::TimeZoneScope zone("CET-1CEST,M3.5.0,M10.5.0/3");
    DatedValue value;
    struct Case {
        SYSTEMTIME utc;
        const wchar_t* local;
    } cases[] = {
        {{2026, 1, 4, 15, 12, 0, 0, 0}, L"2026-01-15 13:00:00"},
        {{2026, 7, 3, 15, 12, 0, 0, 0}, L"2026-07-15 14:00:00"},
        // around the change in spring: 00:59 UTC is 01:59 winter time, 01:00 UTC is 03:00 summer time
        {{2026, 3, 0, 29, 0, 59, 0, 0}, L"2026-03-29 01:59:00"},
        {{2026, 3, 0, 29, 1, 0, 0, 0}, L"2026-03-29 03:00:00"},
    };
    for (const Case& c : cases) {
        SPropValue v{};
        v.ulPropTag = PR_LAST_MODIFICATION_TIME;
        ASSERT_TRUE(SystemTimeToFileTime(&c.utc, &v.Value.ft));
        CString text;
        EXPECT_TRUE(value.PropValueToText(&v, text));
        EXPECT_EQ(CString(c.local), text);
    }
    // The plain value formats no dates.
    CMapiValue plain;
    SPropValue v{};
    v.ulPropTag = PR_LAST_MODIFICATION_TIME;
    SystemTimeToFileTime(&cases[0].utc, &v.Value.ft);
    CString text = L"x";
    EXPECT_TRUE(plain.PropValueToText(&v, text));
    EXPECT_EQ(CString(), text);
}

TEST(MapiValueConversions, PlainIntegerParsing) {
    CMapiValue value;
    EXPECT_EQ(0, value.ParseInteger(L""));
    EXPECT_EQ(-42, value.ParseInteger(L"  -42abc"));
    EXPECT_EQ(0, value.ParseInteger(L"abc"));
    EXPECT_EQ(0.0, value.ParseDate(L"2024-01-01"));
    EXPECT_EQ(CString(L"-7"), value.FormatInteger(-7));
    EXPECT_EQ(CString(L"a b"), value.FormatText(L"a b"));
}

TEST_F(MapiValueTest, RtfBodiesReadInBothStoredForms) {
    const std::string rtf = "{\\rtf1\\ansi Gr\xC3\xBC\xC3\x9F" "e \\u26481? und Zeile\\par}";
    std::vector<BYTE> compressed = orv::mapi::rtf::Compress(Bytes(rtf), false);
    std::vector<BYTE> plain = orv::mapi::rtf::Compress(Bytes(rtf), true);
    std::vector<BYTE> a = AddInboxMessage({Binary(PR_RTF_COMPRESSED, compressed)});
    std::vector<BYTE> b = AddInboxMessage({Binary(PR_RTF_COMPRESSED, plain)});
    for (BOOL storeUncompressed : {FALSE, TRUE}) {
        for (auto* eid : {&a, &b}) {
            Ptr<IMessage> m;
            ASSERT_EQ(S_OK, Open(*eid, m));
            CMapiValue value(m.get());
            SPropValue mask{};
            mask.ulPropTag = PR_STORE_SUPPORT_MASK;
            mask.Value.l = storeUncompressed ? STORE_UNCOMPRESSED_RTF : 0;
            ASSERT_EQ(S_OK, store->SetProps(1, &mask, nullptr));
            ASSERT_EQ(S_OK, store->SaveChanges(KEEP_OPEN_READWRITE));
            CMapiValue storeValue(store.get());
            EXPECT_EQ(storeUncompressed, storeValue.IsRtfStoredUncompressed(TRUE));
            CString text;
            EXPECT_TRUE(value.GetPropText(PR_RTF_COMPRESSED, text));
            EXPECT_EQ(CString(orv::CodePageToWide(rtf.c_str(), CP_UTF8).c_str()), text);
        }
    }
}

TEST_F(MapiValueTest, MissingOrCorruptRtfReadsAsEmpty) {
    std::vector<BYTE> garbage = Bytes("this is no compressed RTF at all");
    std::vector<BYTE> none = AddInboxMessage({});
    std::vector<BYTE> corrupt = AddInboxMessage({Binary(PR_RTF_COMPRESSED, garbage)});
    for (auto* eid : {&none, &corrupt}) {
        Ptr<IMessage> m;
        ASSERT_EQ(S_OK, Open(*eid, m));
        CMapiValue value(m.get());
        CString text = L"x";
        EXPECT_TRUE(value.GetRtfText(text));
        EXPECT_EQ(CString(), text);
    }
}

TEST_F(MapiValueTest, LongRtfBodyReadWhole) {
    std::string rtf = "{\\rtf1\\ansi ";
    for (int i = 0; rtf.size() < 200000; ++i) rtf += "Zeile " + std::to_string(i) + " \xC3\xA4\\par ";
    rtf += "}";
    std::vector<BYTE> compressed = orv::mapi::rtf::Compress(Bytes(rtf), false);
    std::vector<BYTE> eid = AddInboxMessage({Binary(PR_RTF_COMPRESSED, compressed)});
    Ptr<IMessage> m;
    ASSERT_EQ(S_OK, Open(eid, m));
    CMapiValue value(m.get());
    CString text;
    ASSERT_TRUE(value.GetRtfText(text));
    EXPECT_EQ(CString(orv::CodePageToWide(rtf.c_str(), CP_UTF8).c_str()), text);
}

TEST(MapiStreamText, LastShortReadAnsweringSFalseIsKept) {
    // 65535 + 10 bytes: the second read is short and answers S_FALSE.
    std::string bytes(65535 + 10, 'a');
    bytes.replace(bytes.size() - 4, 4, "\xC3\xA4nd");
    IStream* stream = new ShortReadStream(Bytes(bytes));
    CMapiValue value;
    wchar_t* text = nullptr;
    ASSERT_EQ(S_OK, value.ReadStreamText(stream, &text));
    std::wstring got(text);
    delete[] text;
    stream->Release();
    EXPECT_EQ(orv::CodePageToWide(bytes.c_str(), CP_UTF8), got);
    EXPECT_EQ(S_FALSE, value.GetLastResult());
}

TEST(MapiStreamText, AFailedReadIsAFailureEvenAfterEarlierChunks) {
    std::string bytes(3 * 65535, 'b');
    IStream* stream = new ShortReadStream(Bytes(bytes), 2);
    CMapiValue value;
    wchar_t* text = nullptr;
    EXPECT_EQ(STG_E_READFAULT, value.ReadStreamText(stream, &text));
    EXPECT_EQ(nullptr, text);
    stream->Release();
    // An empty stream is an empty text.
    stream = new ShortReadStream({});
    ASSERT_EQ(S_OK, value.ReadStreamText(stream, &text));
    EXPECT_EQ(std::wstring(), std::wstring(text));
    delete[] text;
    stream->Release();
}

}  // namespace
}  // namespace olkmapitest
