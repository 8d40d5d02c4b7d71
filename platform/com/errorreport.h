// Rich error information raised by classes written with the toolkit.
//
// AtlReportError(clsid, description, iid, hr) sets the calling thread's error information
// (CreateErrorInfo / SetErrorInfo) and returns the HRESULT the method should return:
// - source: the ProgID of the class (ProgIDFromCLSID); the class id's braced text when the
//   class has no ProgID registered;
// - description: the given text; an empty or missing text becomes "Unknown Error";
// - GUID: the interface id given (GUID_NULL when none);
// - returns hr, or DISP_E_EXCEPTION when hr is 0.
// The string-id form loads the text from a module's string table; hr 0 then gives
// MAKE_HRESULT(1, FACILITY_ITF, id).
// CComCoClass<T>::Error is the same with T's class id. ISupportErrorInfoImpl<&IID_X>
// answers S_OK for IID_X and S_FALSE for every other interface id.
#pragma once

#include <string>

#include "com/comruntime.h"
#include "com/comtoolkit.h"
#include "com/errorinfo.h"
#include "module/module.h"

inline HRESULT AtlReportError(const CLSID& clsid, LPCOLESTR lpszDesc, const IID& iid = GUID_NULL, HRESULT hRes = 0) {
    if (hRes == 0) hRes = DISP_E_EXCEPTION;
    ICreateErrorInfo* create = nullptr;
    if (FAILED(CreateErrorInfo(&create)) || !create) return hRes;
    std::wstring source;
    LPOLESTR progId = nullptr;
    if (SUCCEEDED(ProgIDFromCLSID(clsid, &progId)) && progId) {
        source = progId;
        CoTaskMemFree(progId);
    } else {
        source = orv::GuidToText(clsid);
    }
    create->SetGUID(iid);
    create->SetSource(const_cast<LPOLESTR>(source.c_str()));
    create->SetDescription(const_cast<LPOLESTR>(lpszDesc && *lpszDesc ? lpszDesc : L"Unknown Error"));
    IErrorInfo* info = nullptr;
    if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info))) && info) {
        SetErrorInfo(0, info);
        info->Release();
    }
    create->Release();
    return hRes;
}

// The same with the text of a string-table id of a module (the calling module by default);
// hRes 0 gives MAKE_HRESULT(1, FACILITY_ITF, nID).
inline HRESULT AtlReportError(const CLSID& clsid, UINT nID, const IID& iid = GUID_NULL, HRESULT hRes = 0,
                              HINSTANCE hInst = AfxGetResourceHandle()) {
    CString text;
    text.LoadString(hInst, nID);
    if (hRes == 0) hRes = MAKE_HRESULT(1, FACILITY_ITF, nID);
    return AtlReportError(clsid, text.GetString(), iid, hRes);
}

template <const IID* piid>
class ISupportErrorInfoImpl : public ISupportErrorInfo {
public:
    STDMETHOD(InterfaceSupportsErrorInfo)(REFIID riid) override { return riid == *piid ? S_OK : S_FALSE; }
};
