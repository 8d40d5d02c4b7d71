// Texts of COM errors and framework exceptions.
#include "framework/core/errortexts.h"

#include "com/comstr.h"
#include "framework/core/appservices.h"

namespace {

constexpr HRESULT kUnexpected = static_cast<HRESULT>(0x8000FFFFL);
constexpr HRESULT kAbort = static_cast<HRESULT>(0x80004004L);

CString StandardMessage(HRESULT hr) { return CString(_com_error(hr).ErrorMessage()); }

}  // namespace

void FormatErrorText(CString& text, const orv::TextOrId& format) {
    if (text.IsEmpty()) return;
    CString pattern = format.Resolve();
    if (!pattern.IsEmpty() && pattern.Find(L"%s") >= 0) {
        CString result;
        bool placed = false;
        for (int i = 0; i < pattern.GetLength(); ++i) {
            wchar_t ch = pattern[i];
            if (ch == L'%' && i + 1 < pattern.GetLength()) {
                wchar_t next = pattern[i + 1];
                if (next == L'%') {
                    result += L'%';
                    ++i;
                    continue;
                }
                if (next == L's' && !placed) {
                    result += text;
                    placed = true;
                    ++i;
                    continue;
                }
            }
            result += ch;
        }
        text = result;
    }
    int marker = text.Find(L":END_WARNING_ONLY");
    if (marker >= 0) text = text.Left(marker);
}

CString& GetComErrorText(CString& out, const _com_error& error, HRESULT* hr) {
    if (hr) *hr = error.Error();
    _bstr_t description = error.Description();
    if (description.length() > 0)
        out = CString(static_cast<const wchar_t*>(description), static_cast<int>(description.length()));
    else
        out = StandardMessage(error.Error());
    return out;
}

CString& ReportComError(CString& out, const _com_error& error, const orv::TextOrId& format) {
    HRESULT hr = S_OK;
    GetComErrorText(out, error, &hr);
    if (out.IsEmpty()) out = L"Unknown Error";
    FormatErrorText(out, format);
    if (hr != kAbort) orv::core::ShowAppError(out);
    return out;
}

CString& GetExceptionText(CString& out, CException* exception, HRESULT* hr, BOOL deleteException) {
    out.Empty();
    HRESULT code = kUnexpected;
    if (exception) {
        if (auto* ole = dynamic_cast<COleException*>(exception)) code = ole->m_sc;
        if (auto* dispatch = dynamic_cast<COleDispatchException*>(exception)) {
            code = dispatch->m_scError ? dispatch->m_scError
                   : dispatch->m_wCode ? _com_error::WCodeToHRESULT(dispatch->m_wCode)
                                       : 0;
            out = dispatch->m_strSource.IsEmpty() ? dispatch->m_strDescription
                                                  : dispatch->m_strSource + L":" + dispatch->m_strDescription;
        } else {
            wchar_t buffer[512] = {};
            if (exception->GetErrorMessage(buffer, 512)) out = buffer;
        }
        if (out.IsEmpty()) out = StandardMessage(code);
        if (deleteException) exception->Delete();
    }
    if (hr) *hr = code ? code : kUnexpected;
    return out;
}

CString& ReportException(CString& out, CException* exception, const orv::TextOrId& format) {
    GetExceptionText(out, exception, nullptr, FALSE);
    if (out.IsEmpty()) out = L"Unknown Error";
    if (exception) exception->Delete();
    FormatErrorText(out, format);
    orv::core::ShowAppError(out);
    return out;
}

void ShowCreateObjectError(LPCTSTR progId) {
    CString text = L"Please close Outlook and reinstall Orvantis. Error create COM object:";
    text += progId ? progId : L"";
    orv::core::ShowAppError(text);
}
