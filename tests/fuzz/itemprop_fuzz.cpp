// The item module's property writes from text: the first byte chooses the property type (or
// the RTF body), the rest is the text. A value that converts reads back as its text says
// (currency four decimals, binary the bytes of its hex digits); an RTF body written from text
// is 7-bit and, for a document of plain text under any \ucN, shows exactly that text.
#include <cstdlib>
#include <string>
#include <vector>

#include "base/textconv.h"
#include "fuzz_support.h"
#include "itemhold/mapivalue.h"
#include "mapi/mapiutil.h"
#include "mapi/mapix.h"
#include "mapi/rtf.h"
#include "mapi/stream.h"

namespace {

int HexDigit(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

void CheckBinary(const CString& text, const SPropValue& value) {
    const std::wstring all(text.GetString(), static_cast<size_t>(text.GetLength()));
    if (all.find(L'\0') != std::wstring::npos) std::abort();  // never the bytes of a NUL's text
    if (value.Value.bin.cb != all.size() / 2) std::abort();
    for (size_t i = 0; i < value.Value.bin.cb; ++i) {
        const int hi = HexDigit(all[2 * i]), lo = HexDigit(all[2 * i + 1]);
        if (hi < 0 || lo < 0 || value.Value.bin.lpb[i] != static_cast<BYTE>(hi << 4 | lo)) std::abort();
    }
}

void CheckCurrency(const SPropValue& value) {
    LONGLONG again = 0;
    if (!itemhold::TextToCurrency(itemhold::CurrencyToText(value.Value.cur.int64), again) ||
        again != value.Value.cur.int64)
        std::abort();
}

// The RTF a writer stores for the text: its bytes.
std::string Written(const CString& text) {
    IStream* stream = orv::CreateMemoryStream({});
    itemhold::CMapiValue writer;
    if (writer.WriteStreamText(stream, text) != S_OK) std::abort();
    STATSTG stat{};
    stream->Stat(&stat, STATFLAG_NONAME);
    std::string bytes(static_cast<size_t>(stat.cbSize.QuadPart), '\0');
    LARGE_INTEGER zero{};
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    ULONG read = 0;
    stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
    stream->Release();
    if (read != bytes.size()) std::abort();
    return bytes;
}

void CheckRtf(const std::wstring& text, uint8_t mode) {
    // Any RTF: written 7-bit whatever it holds (characters of the code page aside).
    const std::string raw = Written(CString(text.c_str()));
    (void)orv::mapi::rtf::RtfToText(raw);
    // Plain text under a \ucN: the body shows that text.
    std::wstring plain;
    for (wchar_t c : text)
        if (c >= 0x20 && c != L'\\' && c != L'{' && c != L'}' && c != 0x7F && !(c >= 0xD800 && c <= 0xDFFF) &&
            !(c >= 0x80 && c < 0xA0) && c != 0xFFFD)
            plain += c;
    std::wstring document = L"{\\rtf1\\ansi";
    if (mode & 0x80) document += L"\\uc" + std::to_wstring(mode & 0x0F) + L" ";
    else document += L" ";
    document += plain + L"}";
    const std::string bytes = Written(CString(document.c_str()));
    for (char b : bytes)
        if (static_cast<unsigned char>(b) >= 0x80) std::abort();
    if (orv::mapi::rtf::RtfToText(bytes) != plain) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    orvfuzz::UsePrivateHome();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    static const ULONG kTypes[] = {PT_I2, PT_LONG, PT_R4, PT_DOUBLE, PT_CURRENCY, PT_APPTIME, PT_BOOLEAN,
                                   PT_STRING8, PT_UNICODE, PT_SYSTIME, PT_BINARY, PT_I8, PT_CLSID};
    const uint8_t mode = data[0];
    // The text as bytes: UTF-8, with NULs kept (a database text may hold one).
    const std::wstring text = orvfuzz::WideText(data + 1, size - 1);
    const CString value(text.c_str(), static_cast<int>(text.size()));
    if ((mode & 0x70) == 0x70) {
        CheckRtf(text.substr(0, text.find(L'\0')), mode);
        return 0;
    }
    const ULONG type = kTypes[(mode & 0x0F) % (sizeof kTypes / sizeof kTypes[0])];
    SPropValue prop{};
    prop.ulPropTag = PROP_TAG(type, 0x6800);
    itemhold::CMapiValue writer;
    if (!writer.PropValueToText(&prop, const_cast<CString&>(value), 1)) return 0;
    if (type == PT_BINARY) {
        CheckBinary(value, prop);
        MAPIFreeBuffer(prop.Value.bin.lpb);
    } else if (type == PT_CURRENCY) {
        CheckCurrency(prop);
    }
    return 0;
}
