#include "framework/outlook/mapierrors.h"

#include "base/codepage.h"
#include "framework/outlook/mapiinit.h"

void GetMapiErrorCodeText(HRESULT code, CString& text) {
    const char* name = orv::mapi::StatusCodeName(code);
    if (!name) {
        text = L"Unknown MAPI Error";
        return;
    }
    const bool oneBlank = code == MAPI_E_NOT_FOUND || code == MAPI_E_UNKNOWN_CPID || code == MAPI_E_UNKNOWN_LCID ||
                          code == MAPI_E_NO_ACCESS;
    text = L"MAPI Error. (Unable to get error description from MAPI) MAPI Error code:";
    text += oneBlank ? L" " : L"  ";
    text += CString(name);
}

namespace {

CString RecordText(LPTSTR text, BOOL narrow) {
    if (!text) return CString();
    if (narrow) return CString(orv::CodePageToWide(reinterpret_cast<const char*>(text), CP_ACP).c_str());
    return CString(text);
}

// The description of the failure of object, as GetMapiErrorText or AppendMapiErrorText form it.
template <class Object>
CString Describe(Object* object, HRESULT code, BOOL appendForm) {
    CMAPIPtr<MAPIERROR> record;
    BOOL narrow = FALSE;
    HRESULT hr = object->GetLastError(code, MAPI_UNICODE, record.Put());
    if (hr == MAPI_E_BAD_CHARWIDTH && !record.Get()) {
        object->GetLastError(code, 0, record.Put());
        narrow = TRUE;
    }
    return FormatMapiErrorRecord(record.Get(), narrow, code, appendForm);
}

}  // namespace

CString FormatMapiErrorRecord(const MAPIERROR* record, BOOL narrow, HRESULT code, BOOL appendForm) {
    CString codeText;
    GetMapiErrorCodeText(code, codeText);
    if (!record) return codeText;
    CString text;
    text.Format(appendForm ? L"MAPI Error: Component %s Error %s LowLevelError %u Context %u. HRESULT %s"
                           : L"MAPI Error: Component %s Error %s LowLevelError %u Context %u HRESULT: %s",
                RecordText(record->lpszComponent, narrow).GetString(), RecordText(record->lpszError, narrow).GetString(),
                record->ulLowLevelError, record->ulContext, codeText.GetString());
    return text;
}

namespace {
template <class Object>
void Replace(Object* object, HRESULT code, CString& text) {
    if (object) text = Describe(object, code, FALSE);
}
template <class Object>
void Append(Object* object, HRESULT code, CString& text) {
    if (!object) return;
    text += L" Native:";
    text += Describe(object, code, TRUE);
}
}  // namespace

void GetMapiErrorText(IMAPIProp* object, HRESULT code, CString& text) { Replace(object, code, text); }
void AppendMapiErrorText(IMAPIProp* object, HRESULT code, CString& text) { Append(object, code, text); }
void GetMapiErrorText(IMAPISession* session, HRESULT code, CString& text) { Replace(session, code, text); }
void AppendMapiErrorText(IMAPISession* session, HRESULT code, CString& text) { Append(session, code, text); }
