#include "hookwell/reports.h"

#include "afx/winapp.h"
#include "com/errorinfo.h"
#include "com/safearray.h"
#include "eventlog/nteventlog.h"
#include "framework/core/comcreate.h"
#include "framework/core/errortexts.h"
#include "ui/msgbox.h"

namespace hookwell {

namespace {
void ShowWarning(const CString& text) { AfxMessageBox(text, MB_ICONWARNING, 0); }
}  // namespace

CString& ReportComError(CString& out, const _com_error& error, HRESULT* hr, const orv::TextOrId& format) {
    HRESULT code = S_OK;
    GetComErrorText(out, error, &code);
    if (out.IsEmpty()) out = L"Unknown Error";
    if (hr) *hr = code;
    FormatErrorText(out, format);
    if (code != E_ABORT) ShowWarning(out);
    return out;
}

CString& ReportException(CString& out, CException* exception, HRESULT* code, const orv::TextOrId& format) {
    HRESULT result = E_UNEXPECTED;
    GetExceptionText(out, exception, &result, FALSE);
    if (out.IsEmpty()) out = L"Unknown Error";
    if (exception) exception->Delete();
    if (code) *code = result;
    FormatErrorText(out, format);
    ShowWarning(out);
    return out;
}

BOOL SafeArrayToKeySet(const VARIANT* value, CMapStringToString& keys) {
    if (!value || value->vt == VT_EMPTY) return value != nullptr;
    if (value->vt != (VT_ARRAY | VT_BSTR) || !value->parray || SafeArrayGetDim(value->parray) != 1) return FALSE;
    LONG lower = 0, upper = -1;
    SafeArrayGetLBound(value->parray, 1, &lower);
    SafeArrayGetUBound(value->parray, 1, &upper);
    for (LONG i = lower; i <= upper; ++i) {
        BSTR element = nullptr;
        if (FAILED(SafeArrayGetElement(value->parray, &i, &element))) continue;
        keys.SetAt(element ? CString(element) : CString(), CString());
        SysFreeString(element);
    }
    return TRUE;
}

CString FormatInt(int value) {
    CString text;
    text.Format(L"%d", value);
    return text;
}

_com_error ComErrorOf(HRESULT hr) {
    IErrorInfo* info = nullptr;
    GetErrorInfo(0, &info);
    return _com_error(hr, info);
}

void RaiseIfFailed(HRESULT hr) {
    if (FAILED(hr)) throw ComErrorOf(hr);
}

void WriteEventLogEntry(const CString& text, BOOL error) {
    // Made quietly: a component that is missing is no reason for a box here.
    INTEventLog* log = nullptr;
    if (FAILED(CreateRunningObject(CLSID_NTEventLog, IID_INTEventLog, reinterpret_cast<void**>(&log))) || !log) return;
    BSTR source = SysAllocString(L"Orvantis");
    BSTR value = SysAllocString(text);
    if (log->Open(nullptr, &source, 0) == S_OK) {
        if (error) log->Error(&value);
        else log->Warning(&value);
        log->Close();
    }
    SysFreeString(value);
    SysFreeString(source);
    log->Release();
}

}  // namespace hookwell
