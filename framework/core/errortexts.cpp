// Texts of COM errors and framework exceptions.
#include "framework/core/errortexts.h"

#include "com/comstr.h"
#include "ui/shellexec.h"
#include "framework/core/appservices.h"

namespace {

constexpr HRESULT kUnexpected = static_cast<HRESULT>(0x8000FFFFL);
constexpr HRESULT kAbort = static_cast<HRESULT>(0x80004004L);

CString StandardMessage(HRESULT hr) { return CString(_com_error(hr).ErrorMessage()); }

}  // namespace

const wchar_t kRunAsAdministratorHint[] = L" (Try to run Outlook as Administrator) ";

CString ShellExecuteErrorReason(INT_PTR code) {
    switch (code) {
        case 0: return L"The operating system is out\nof memory or resources.";
        case SE_ERR_FNF: return L"The specified file was not found.";
        case SE_ERR_PNF: return L"The specified path was not found.";
        case SE_ERR_ACCESSDENIED: return L"The operating system denied\naccess to the specified file.";
        case SE_ERR_OOM: return L"There was not enough memory to complete the operation.";
        case 11: return L"The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image).";
        case SE_ERR_SHARE: return L"A sharing violation occurred. ";
        case SE_ERR_ASSOCINCOMPLETE: return L"The filename association is\nincomplete or invalid.";
        case SE_ERR_DDETIMEOUT: return L"The DDE transaction could not\nbe completed because the request timed out.";
        case SE_ERR_DDEFAIL: return L"The DDE transaction failed.";
        case SE_ERR_DDEBUSY:
            return L"The DDE transaction could not\nbe completed because other DDE transactions\nwere being processed.";
        case SE_ERR_NOASSOC: return L"There is no application associated\nwith the given filename extension.";
        case SE_ERR_DLLNOTFOUND: return L"The specified dynamic-link library was not found.";
        default: break;
    }
    CString text;
    if (code < 0 || code > 32) return text;
    text.Format(L"Unknown Error (%d) occurred.", static_cast<int>(code));
    return text;
}

CString& GetShellExecuteErrorText(CString& text, INT_PTR code) {
    const CString reason = ShellExecuteErrorReason(code);
    if (reason.IsEmpty())
        text.Empty();
    else
        text.Format(L"Error: %s", reason.GetString());
    return text;
}

CString& FormatHResultMessage(CString& text, HRESULT hr, const orv::TextOrId& extra) {
    const CString message = StandardMessage(hr);
    const CString hint = hr == E_ACCESSDENIED ? CString(kRunAsAdministratorHint) : CString();
    const CString more = extra.Resolve();
    text.Format(L"%s %s %s", message.GetString(), hint.GetString(), more.GetString());
    return text;
}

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
