#include "itemhold/mapivalue.h"

#include <cerrno>
#include <cstdlib>
#include <cwchar>
#include <limits>
#include <vector>

#include "base/codepage.h"
#include "com/oledate.h"
#include "framework/core/dbdatetime.h"
#include "mapi/mapitags.h"
#include "mapi/mapiutil.h"
#include "mapi/mapix.h"
#include "mapi/stream.h"

namespace itemhold {

namespace {

constexpr LONGLONG kCurrencyScale = 10000;

// The sent-representing tag that mirrors a sender tag; 0 for any other tag.
ULONG SentRepresentingOf(ULONG tag) {
    switch (tag) {
    case PR_SENDER_NAME_W: return PR_SENT_REPRESENTING_NAME_W;
    case PR_SENDER_ADDRTYPE_W: return PR_SENT_REPRESENTING_ADDRTYPE_W;
    case PR_SENDER_EMAIL_ADDRESS_W: return PR_SENT_REPRESENTING_EMAIL_ADDRESS_W;
    default: return 0;
    }
}

double ReadFloatingPoint(const CString& text) {
    return text.IsEmpty() ? 0.0 : std::wcstod(text.GetString(), nullptr);
}

// RTF source with every character beyond ASCII written as \uN and the fallback characters
// that the \ucN in force asks for ("?" each; a reader skips that many characters after the
// escape, so any other count would show a "?" or lose the characters after it). \ucN holds
// to the end of its group; a document without one has one fallback character.
CString EscapeRtfText(const CString& text) {
    constexpr int kMaxFallback = 8;
    CString out;
    out.Preallocate(text.GetLength());
    std::vector<int> outer;  // the counts of the enclosing groups
    int fallback = 1;
    auto unit = [&out, &fallback](long value) {
        if (value > 32767) value -= 65536;
        CString escape;
        if (fallback > kMaxFallback)
            escape.Format(L"{\\uc1\\u%ld?}", value);  // a group of its own, not thousands of "?"
        else
            // Without a fallback character a blank ends the control word (and is not text).
            escape.Format(fallback > 0 ? L"\\u%ld" : L"\\u%ld ", value);
        out += escape;
        for (int i = 0; i < fallback && fallback <= kMaxFallback; ++i) out += L'?';
    };
    const int length = text.GetLength();
    for (int i = 0; i < length; ++i) {
        const unsigned long c = static_cast<unsigned long>(text[i]);
        if (c == L'{') {
            outer.push_back(fallback);
        } else if (c == L'}') {
            if (!outer.empty()) {
                fallback = outer.back();
                outer.pop_back();
            }
        } else if (c == L'\\' && i + 1 < length) {
            // A control word "uc" with its number sets the count; any other escape is copied.
            if (text[i + 1] == L'u' && i + 2 < length && text[i + 2] == L'c') {
                int end = i + 3;
                const bool negative = end < length && text[end] == L'-';
                if (negative) ++end;
                long count = 0;
                const int digits = end;
                while (end < length && text[end] >= L'0' && text[end] <= L'9' && end - digits < 6)
                    count = count * 10 + (text[end++] - L'0');
                if (end > digits) fallback = negative ? 0 : static_cast<int>(count);
            }
            // The backslash and, but for a character beyond ASCII (escaped below), what it
            // escapes ("\\", "\{", "\}" are no group marks).
            out += L'\\';
            if (static_cast<unsigned long>(text[i + 1]) < 0x80) out += text[++i];
            continue;
        }
        if (c < 0x80) {
            out += static_cast<wchar_t>(c);
        } else if (c > 0x10FFFF) {
            unit(0xFFFD);
        } else if (c > 0xFFFF) {
            const unsigned long v = c - 0x10000;
            unit(static_cast<long>(0xD800 + (v >> 10)));
            unit(static_cast<long>(0xDC00 + (v & 0x3FF)));
        } else {
            unit(static_cast<long>(c));
        }
    }
    return out;
}

}  // namespace

CString CurrencyToText(LONGLONG scaled) {
    const bool negative = scaled < 0;
    // The magnitude as unsigned, so that the smallest value has one too.
    const unsigned long long magnitude =
        negative ? 0ULL - static_cast<unsigned long long>(scaled) : static_cast<unsigned long long>(scaled);
    CString text;
    text.Format(L"%s%llu.%04llu", negative ? L"-" : L"", magnitude / kCurrencyScale, magnitude % kCurrencyScale);
    return text;
}

BOOL TextToCurrency(const CString& original, LONGLONG& scaled) {
    CString text = original;
    text.Trim();
    if (text.IsEmpty()) {
        scaled = 0;
        return TRUE;
    }
    int i = 0;
    bool negative = false;
    if (i < text.GetLength() && (text[i] == L'-' || text[i] == L'+')) negative = text[i++] == L'-';
    unsigned long long whole = 0;
    int wholeDigits = 0;
    const unsigned long long limit = static_cast<unsigned long long>(std::numeric_limits<LONGLONG>::max()) + 1;
    for (; i < text.GetLength() && text[i] >= L'0' && text[i] <= L'9'; ++i, ++wholeDigits) {
        whole = whole * 10 + static_cast<unsigned>(text[i] - L'0');
        if (whole > limit / kCurrencyScale) return FALSE;
    }
    unsigned long long fraction = 0;
    int fractionDigits = 0;
    bool roundUp = false;
    if (i < text.GetLength() && text[i] == L'.') {
        for (++i; i < text.GetLength() && text[i] >= L'0' && text[i] <= L'9'; ++i, ++fractionDigits) {
            if (fractionDigits < 4)
                fraction = fraction * 10 + static_cast<unsigned>(text[i] - L'0');
            else if (fractionDigits == 4)
                roundUp = text[i] >= L'5';
        }
    }
    if (i != text.GetLength() || wholeDigits + fractionDigits == 0) return FALSE;
    for (int d = fractionDigits; d < 4; ++d) fraction *= 10;
    unsigned long long magnitude = whole * kCurrencyScale + fraction + (roundUp ? 1 : 0);
    if (magnitude > limit || (!negative && magnitude == limit)) return FALSE;
    scaled = negative ? static_cast<LONGLONG>(0ULL - magnitude) : static_cast<LONGLONG>(magnitude);
    return TRUE;
}

BOOL CMapiValue::PropValueToText(const SPropValue* value, CString& text) {
    if (value && PROP_TYPE(value->ulPropTag) == PT_CURRENCY) {
        text = CurrencyToText(value->Value.cur.int64);
        return TRUE;
    }
    return ::CMapiValue::PropValueToText(value, text);
}

BOOL CMapiValue::PropValueToText(SPropValue* value, CString& text, int direction) {
    if (!value) return FALSE;
    if (direction == 0) {
        return PropValueToText(const_cast<const SPropValue*>(value), text);
    }
    return TextToValue(value, text);
}

BOOL CMapiValue::TextToValue(SPropValue* value, const CString& text) {
    switch (PROP_TYPE(value->ulPropTag)) {
    case PT_I2: value->Value.i = static_cast<short>(ParseInteger(text)); return TRUE;
    case PT_LONG: value->Value.l = static_cast<LONG>(ParseInteger(text)); return TRUE;
    case PT_R4: value->Value.flt = static_cast<float>(ReadFloatingPoint(text)); return TRUE;
    case PT_DOUBLE: value->Value.dbl = ReadFloatingPoint(text); return TRUE;
    case PT_CURRENCY: return TextToCurrency(text, value->Value.cur.int64);
    case PT_APPTIME: value->Value.at = ParseDate(text); return TRUE;
    case PT_BOOLEAN: value->Value.b = static_cast<unsigned short>(ParseInteger(text)); return TRUE;
    case PT_STRING8: {
        std::wstring wide(text.GetString(), static_cast<std::size_t>(text.GetLength()));
        m_narrow = orv::WideToCodePage(wide.c_str(), CP_THREAD_ACP);
        value->Value.lpszA = const_cast<LPSTR>(m_narrow.c_str());
        return TRUE;
    }
    case PT_UNICODE: value->Value.lpszW = const_cast<LPWSTR>(text.GetString()); return TRUE;
    case PT_SYSTIME: {
        ::CDBDateTime local(COleDateTime(ParseDate(text)), L"");
        SYSTEMTIME utc{};
        if (!local.ConvertLocalToUtc(&utc) || local.m_value.GetStatus() != COleDateTime::valid) return FALSE;
        return SystemTimeToFileTime(&utc, &value->Value.ft);
    }
    case PT_BINARY: {
        // Hex digits only: a NUL would end the reading before the bytes counted here.
        if (std::wcslen(text.GetString()) != static_cast<size_t>(text.GetLength())) return FALSE;
        const ULONG count = static_cast<ULONG>(text.GetLength() / 2);
        LPBYTE bytes = nullptr;
        if (FAILED(MAPIAllocateBuffer(count ? count : 1, reinterpret_cast<LPVOID*>(&bytes)))) return FALSE;
        CString hex = text;
        if (ScBinFromHexBounded(hex.GetBuffer(), bytes, count) != S_OK) {
            MAPIFreeBuffer(bytes);
            return FALSE;
        }
        value->Value.bin.cb = count;
        value->Value.bin.lpb = bytes;
        return TRUE;
    }
    default: return FALSE;
    }
}

BOOL CMapiValue::SetPropText(ULONG tag, const CString& text) {
    if (tag == PR_RTF_COMPRESSED) return SetRtfText(text);
    SPropValue value{};
    value.ulPropTag = tag;
    if (!TextToValue(&value, text)) return FALSE;
    m_lastResult = m_object ? HrSetOneProp(m_object, &value) : MAPI_E_INVALID_PARAMETER;
    const BOOL written = SUCCEEDED(m_lastResult);
    if (written) {
        if (const ULONG mirror = SentRepresentingOf(tag)) {
            // The sent-representing copy follows the sender; its outcome does not count.
            SPropValue copy = value;
            copy.ulPropTag = mirror;
            HrSetOneProp(m_object, &copy);
        }
    }
    if (PROP_TYPE(tag) == PT_BINARY) MAPIFreeBuffer(value.Value.bin.lpb);
    return written;
}

BOOL CMapiValue::SetRtfText(const CString& text) {
    ULONG sync = RTF_SYNC_BODY_CHANGED;
    if (!text.IsEmpty()) {
        sync = RTF_SYNC_RTF_CHANGED;
        if (!m_object) return FALSE;
        IStream* property = nullptr;
        m_lastResult = m_object->OpenProperty(PR_RTF_COMPRESSED, &IID_IStream, STGM_READWRITE, MAPI_CREATE | MAPI_MODIFY,
                                              reinterpret_cast<LPUNKNOWN*>(&property));
        if (FAILED(m_lastResult) || !property) {
            if (property) property->Release();
            return FALSE;
        }
        IStream* rtf = nullptr;
        const ULONG flags = MAPI_MODIFY | (IsRtfStoredUncompressed() ? STORE_UNCOMPRESSED_RTF : 0);
        HRESULT hr = WrapCompressedRTFStream(property, flags, &rtf);
        if (SUCCEEDED(hr) && !rtf) hr = E_FAIL;
        if (SUCCEEDED(hr)) {
            hr = WriteStreamText(rtf, text);
            if (SUCCEEDED(hr)) hr = property->Commit(0);
        }
        if (rtf) rtf->Release();
        property->Release();
        m_lastResult = hr;
        if (FAILED(hr)) return FALSE;
    } else if (!SetPropText(PR_BODY_W, CString())) {
        return FALSE;
    }

    IMessage* message = nullptr;
    if (IsMessage()) {
        message = static_cast<IMessage*>(m_object);
        message->AddRef();
    } else if (m_object) {
        m_object->QueryInterface(IID_IMessage, reinterpret_cast<void**>(&message));
    }
    if (!message) return TRUE;
    BOOL updated = FALSE;
    m_lastResult = RTFSync(message, sync, &updated);
    message->Release();
    return SUCCEEDED(m_lastResult) ? TRUE : FALSE;
}

HRESULT CMapiValue::WriteStreamText(IStream* stream, const CString& text) {
    if (text.IsEmpty()) return S_OK;
    if (!stream) return E_POINTER;
    const CString escaped = EscapeRtfText(text);
    const std::string bytes = orv::WideToCodePage(escaped.GetString(), CP_THREAD_ACP);
    const ULONG size = static_cast<ULONG>(bytes.size());
    ULONG written = 0;
    m_lastResult = stream->Write(bytes.data(), size, &written);
    if (FAILED(m_lastResult)) return m_lastResult;
    if (written < size) return E_FAIL;
    return stream->Commit(0);
}

BOOL CMapiValue::GetContactPhotoFlag(int* flag) {
    LPSPropValue value = nullptr;
    m_lastResult = m_object ? HrGetOneProp(m_object, PR_ATTACHMENT_CONTACTPHOTO, &value) : MAPI_E_INVALID_PARAMETER;
    if (value) {
        if (flag) *flag = value->Value.b ? 1 : 0;
        MAPIFreeBuffer(value);
    }
    return m_lastResult == S_OK ? TRUE : FALSE;
}

CString CMapiValueEx::FormatDate(double date) {
    return m_link ? m_link->DateToDBValue(date) : CMapiValue::FormatDate(date);
}
CString CMapiValueEx::FormatInteger(int value) {
    return m_link ? m_link->EnumToText(value) : CMapiValue::FormatInteger(value);
}
CString CMapiValueEx::FormatText(const CString& text) {
    return m_link ? m_link->ConvertToDBValue(text) : CMapiValue::FormatText(text);
}
int CMapiValueEx::ParseInteger(const CString& text) {
    return m_link ? m_link->TextToEnum(text) : CMapiValue::ParseInteger(text);
}
double CMapiValueEx::ParseDate(const CString& text) {
    return m_link ? m_link->DBValueToDate(text) : CMapiValue::ParseDate(text);
}

}  // namespace itemhold
