// WrapCompressedRTFStream and RTFSync over any stream and any message.
#include <cstring>
#include <memory>

#include "mapi/mapitags.h"
#include "mapi/mapiutil.h"
#include "mapi/objects.h"
#include "mapi/rtf.h"

namespace {
using orv::mapi::core::Keep;

// Reads a stream from its position to its end.
HRESULT ReadAll(IStream* stream, std::vector<BYTE>& out) {
    out.clear();
    BYTE chunk[65536];
    for (;;) {
        ULONG got = 0;
        HRESULT hr = stream->Read(chunk, sizeof chunk, &got);
        if (FAILED(hr)) return hr;
        if (!got) return S_OK;
        out.insert(out.end(), chunk, chunk + got);
    }
}

// Replaces the whole content of a stream.
HRESULT Overwrite(IStream* stream, const std::vector<BYTE>& bytes) {
    LARGE_INTEGER zero{};
    HRESULT hr = stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    if (FAILED(hr)) return hr;
    ULONG written = 0;
    hr = stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
    if (FAILED(hr)) return hr;
    if (written != bytes.size()) return STG_E_MEDIUMFULL;
    ULARGE_INTEGER size{};
    size.QuadPart = bytes.size();
    hr = stream->SetSize(size);
    return hr == STG_E_INVALIDFUNCTION ? S_OK : hr;
}

bool StoreKeepsRtfUncompressed(IMessage* message) {
    LPSPropValue mask = nullptr;
    if (FAILED(HrGetOneProp(message, PR_STORE_SUPPORT_MASK, &mask))) return false;
    bool set = (static_cast<ULONG>(mask->Value.l) & STORE_UNCOMPRESSED_RTF) != 0;
    MAPIFreeBuffer(mask);
    return set;
}

// The RTF of the message: S_FALSE when it has none.
HRESULT ReadRtf(IMessage* message, std::string& rtf) {
    rtf.clear();
    IStream* stream = nullptr;
    HRESULT hr = message->OpenProperty(PR_RTF_COMPRESSED, &IID_IStream, 0, 0, reinterpret_cast<LPUNKNOWN*>(&stream));
    if (hr == MAPI_E_NOT_FOUND) return S_FALSE;
    if (FAILED(hr)) return hr;
    std::vector<BYTE> data, raw;
    hr = ReadAll(stream, data);
    stream->Release();
    if (FAILED(hr)) return hr;
    hr = orv::mapi::rtf::Decompress(data, raw);
    if (hr == MAPI_E_NOT_FOUND) return S_FALSE;
    if (FAILED(hr)) return hr;
    rtf.assign(raw.begin(), raw.end());
    return S_OK;
}

HRESULT WriteRtf(IMessage* message, const std::string& rtf) {
    IStream* stream = nullptr;
    HRESULT hr = message->OpenProperty(PR_RTF_COMPRESSED, &IID_IStream, STGM_READWRITE, MAPI_CREATE | MAPI_MODIFY,
                                       reinterpret_cast<LPUNKNOWN*>(&stream));
    if (FAILED(hr)) return hr;
    hr = Overwrite(stream, orv::mapi::rtf::Compress(std::vector<BYTE>(rtf.begin(), rtf.end()),
                                                    StoreKeepsRtfUncompressed(message)));
    if (SUCCEEDED(hr)) hr = stream->Commit(0);
    stream->Release();
    return hr;
}

// Sets one property unless it already has that value; `changed` tells whether it was set.
HRESULT SetIfDifferent(IMessage* message, SPropValue& value, bool& changed) {
    LPSPropValue old = nullptr;
    HRESULT hr = HrGetOneProp(message, value.ulPropTag, &old);
    if (FAILED(hr) && hr != MAPI_E_NOT_FOUND) return hr;
    bool same = false;
    if (old) {
        switch (PROP_TYPE(value.ulPropTag)) {
            case PT_UNICODE: same = std::wcscmp(old->Value.lpszW, value.Value.lpszW) == 0; break;
            case PT_BOOLEAN: same = (old->Value.b != 0) == (value.Value.b != 0); break;
            default: break;
        }
        MAPIFreeBuffer(old);
    }
    if (same) return S_OK;
    LPSPropProblemArray problems = nullptr;
    hr = message->SetProps(1, &value, &problems);
    if (SUCCEEDED(hr) && problems && problems->cProblem) hr = problems->aProblem[0].scode;
    MAPIFreeBuffer(problems);
    if (FAILED(hr)) return hr;
    changed = true;
    return S_OK;
}

}  // namespace

HRESULT WrapCompressedRTFStream(LPSTREAM lpCompressedRTFStream, ULONG ulFlags, LPSTREAM* lpUncompressedRTFStream) {
    if (lpUncompressedRTFStream) *lpUncompressedRTFStream = nullptr;
    if (!lpCompressedRTFStream || !lpUncompressedRTFStream) return MAPI_E_INVALID_PARAMETER;
    if (ulFlags & ~(MAPI_MODIFY | STORE_UNCOMPRESSED_RTF | MAPI_DEFERRED_ERRORS)) return MAPI_E_UNKNOWN_FLAGS;
    if (!(ulFlags & MAPI_MODIFY)) {
        std::vector<BYTE> data, rtf;
        HRESULT hr = ReadAll(lpCompressedRTFStream, data);
        if (FAILED(hr)) return hr;
        hr = orv::mapi::rtf::Decompress(data, rtf);
        if (FAILED(hr)) return hr;
        *lpUncompressedRTFStream = orv::CreateMemoryStream(std::move(rtf), false);
        return S_OK;
    }
    const bool uncompressed = (ulFlags & STORE_UNCOMPRESSED_RTF) != 0;
    std::shared_ptr<IStream> target = Keep(lpCompressedRTFStream);
    *lpUncompressedRTFStream = orv::CreateMemoryStream({}, true, [target, uncompressed](const std::vector<BYTE>& rtf) {
        return Overwrite(target.get(), orv::mapi::rtf::Compress(rtf, uncompressed));
    });
    return S_OK;
}

HRESULT RTFSync(LPMESSAGE lpMessage, ULONG ulFlags, BOOL* lpfMessageUpdated) {
    if (lpfMessageUpdated) *lpfMessageUpdated = FALSE;
    if (!lpMessage) return MAPI_E_INVALID_PARAMETER;
    if (ulFlags & ~(RTF_SYNC_RTF_CHANGED | RTF_SYNC_BODY_CHANGED)) return MAPI_E_UNKNOWN_FLAGS;
    if (!ulFlags) return S_OK;
    bool changed = false;
    HRESULT hr;
    if (ulFlags & RTF_SYNC_RTF_CHANGED) {
        std::string rtf;
        hr = ReadRtf(lpMessage, rtf);
        if (FAILED(hr)) return hr;
        if (hr == S_FALSE) return S_OK;
        std::wstring text = orv::mapi::rtf::RtfToText(rtf);
        SPropValue body{};
        body.ulPropTag = PR_BODY_W;
        body.Value.lpszW = text.data();
        if (FAILED(hr = SetIfDifferent(lpMessage, body, changed))) return hr;
    } else {
        std::wstring text;
        LPSPropValue body = nullptr;
        hr = HrGetOneProp(lpMessage, PR_BODY_W, &body);
        if (FAILED(hr) && hr != MAPI_E_NOT_FOUND) return hr;
        if (body) text = body->Value.lpszW ? body->Value.lpszW : L"";
        MAPIFreeBuffer(body);
        std::string rtf = orv::mapi::rtf::TextToRtf(text);
        std::string old;
        if (FAILED(hr = ReadRtf(lpMessage, old))) old.clear();
        if (hr != S_OK || old != rtf) {
            if (FAILED(hr = WriteRtf(lpMessage, rtf))) return hr;
            changed = true;
        }
    }
    SPropValue inSync{};
    inSync.ulPropTag = PR_RTF_IN_SYNC;
    inSync.Value.b = TRUE;
    if (FAILED(hr = SetIfDifferent(lpMessage, inSync, changed))) return hr;
    if (lpfMessageUpdated) *lpfMessageUpdated = changed ? TRUE : FALSE;
    return S_OK;
}
