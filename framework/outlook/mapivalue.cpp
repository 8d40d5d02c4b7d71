#include "framework/outlook/mapivalue.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "com/oledate.h"
#include "framework/outlook/mapiinit.h"
#include "mapi/mapitags.h"
#include "mapi/mapiutil.h"

namespace {
// Whether stores keep RTF uncompressed: -1 unknown, else 0 or 1.
int g_rtfStoredUncompressed = -1;
constexpr ULONG kStreamChunk = 65535;
}  // namespace

CString CMapiValue::FormatDate(double) { return CString(); }

CString CMapiValue::FormatInteger(int value) {
    CString text;
    text.Format(L"%d", value);
    return text;
}

CString CMapiValue::FormatText(const CString& text) { return text; }

int CMapiValue::ParseInteger(const CString& text) {
    if (text.IsEmpty()) return 0;
    return static_cast<int>(std::wcstol(text.GetString(), nullptr, 10));
}

double CMapiValue::ParseDate(const CString&) { return 0.0; }

BOOL CMapiValue::GetPropText(ULONG tag, CString& text) {
    if (tag == PR_RTF_COMPRESSED) return GetRtfText(text);
    CMAPIPtr<SPropValue> value;
    m_lastResult = m_object ? HrGetOneProp(m_object, tag, value.Put()) : MAPI_E_INVALID_PARAMETER;
    if (value.Get()) {
        if (!PropValueToText(value.Get(), text)) {
            text.Empty();
            return FALSE;
        }
        return TRUE;
    }
    text.Empty();
    if (m_lastResult != MAPI_E_NOT_FOUND) return FALSE;
    if (tag == PR_SENSITIVITY) text = L"0";
    return TRUE;
}

BOOL CMapiValue::PropValueToText(const SPropValue* value, CString& text) {
    if (!value) return FALSE;
    switch (PROP_TYPE(value->ulPropTag)) {
        case PT_I2: text = FormatInteger(static_cast<int>(value->Value.i)); return TRUE;
        case PT_LONG: text = FormatInteger(static_cast<int>(value->Value.l)); return TRUE;
        case PT_R4: text.Format(L"%lf", static_cast<double>(value->Value.flt)); return TRUE;
        case PT_DOUBLE: text.Format(L"%lf", value->Value.dbl); return TRUE;
        case PT_CURRENCY: return TRUE;
        case PT_APPTIME: text = FormatDate(value->Value.at); return TRUE;
        case PT_BOOLEAN: text = FormatInteger(static_cast<int>(value->Value.b)); return TRUE;
        case PT_STRING8:
            text = FormatText(value->Value.lpszA ? CString(orv::CodePageToWide(value->Value.lpszA, CP_ACP).c_str())
                                                 : CString());
            return TRUE;
        case PT_UNICODE:
            text = FormatText(value->Value.lpszW ? CString(value->Value.lpszW) : CString());
            return TRUE;
        case PT_SYSTIME: {
            SYSTEMTIME utc{}, local{};
            double date = 0;
            if (!FileTimeToSystemTime(&value->Value.ft, &utc) ||
                !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local) || !SystemTimeToVariantTime(&local, &date))
                return FALSE;
            text = FormatDate(date);
            return TRUE;
        }
        case PT_BINARY: return EntryIDToHex(value->Value.bin.cb, value->Value.bin.lpb, text);
        default: return FALSE;
    }
}

BOOL CMapiValue::IsRtfStoredUncompressed(BOOL reread) {
    if (g_rtfStoredUncompressed == -1 || reread) {
        if (!m_object) return g_rtfStoredUncompressed == 1;
        g_rtfStoredUncompressed = 0;
        CMAPIPtr<SPropValue> mask;
        if (SUCCEEDED(HrGetOneProp(m_object, PR_STORE_SUPPORT_MASK, mask.Put())) && mask.Get() &&
            (mask->Value.l & STORE_UNCOMPRESSED_RTF))
            g_rtfStoredUncompressed = 1;
    }
    return g_rtfStoredUncompressed == 1;
}

BOOL CMapiValue::GetRtfText(CString& text) {
    if (!m_object) return FALSE;
    IStream* compressed = nullptr;
    m_lastResult = m_object->OpenProperty(PR_RTF_COMPRESSED, &IID_IStream, 0, 0, reinterpret_cast<LPUNKNOWN*>(&compressed));
    if (m_lastResult == MAPI_E_NOT_FOUND) {
        text.Empty();
        return TRUE;
    }
    if (FAILED(m_lastResult) || !compressed) return FALSE;
    IStream* rtf = nullptr;
    m_lastResult = WrapCompressedRTFStream(compressed, IsRtfStoredUncompressed() ? STORE_UNCOMPRESSED_RTF : 0, &rtf);
    BOOL ok = FALSE;
    if (m_lastResult == MAPI_E_NOT_FOUND || m_lastResult == MAPI_E_CORRUPT_DATA) {
        text.Empty();
        ok = TRUE;
    } else if (SUCCEEDED(m_lastResult) && rtf) {
        wchar_t* document = nullptr;
        HRESULT hr = ReadStreamText(rtf, &document);
        if (SUCCEEDED(hr)) {
            text = document ? document : L"";
            ok = TRUE;
        }
        delete[] document;
    }
    if (rtf) rtf->Release();
    compressed->Release();
    return ok;
}

HRESULT CMapiValue::ReadStreamText(IStream* stream, wchar_t** text) {
    if (!stream || !text) return E_POINTER;
    *text = nullptr;
    std::vector<char> accumulated;
    std::vector<char> chunk;
    HRESULT hr = S_OK;
    try {
        for (;;) {
            chunk.assign(kStreamChunk, 0);
            ULONG read = 0;
            hr = stream->Read(chunk.data(), kStreamChunk, &read);
            m_lastResult = hr;
            if (FAILED(hr)) break;
            // The bytes of a last, short read that answers S_FALSE belong to the text too.
            if (read > kStreamChunk) read = kStreamChunk;
            accumulated.insert(accumulated.end(), chunk.begin(), chunk.begin() + read);
            if (hr == S_FALSE || read == 0) break;
        }
    } catch (const std::bad_alloc&) {
        return E_FAIL;
    }
    // A read that fails part-way is a failure: a cut RTF document is never passed on as whole.
    if (FAILED(hr)) return hr;
    accumulated.push_back('\0');
    std::wstring wide = orv::CodePageToWide(accumulated.data(), CP_THREAD_ACP);
    auto* out = new (std::nothrow) wchar_t[wide.size() + 1];
    if (!out) return E_FAIL;
    std::memcpy(out, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
    *text = out;
    return S_OK;
}
