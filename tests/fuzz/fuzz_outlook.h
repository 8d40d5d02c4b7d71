// The item module over the emulated object model for the fuzz targets that reach items: the
// module's application object (its profile in the private home), a private in-memory MAPI
// profile with an Outlook application and namespace on it, and a session of the module.
// Started once per run (StartOutlook), never torn down (the process ends with the run).
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "com/comvariant.h"
#include "framework/core/foldersection.h"
#include "framework/outlook/olfieldlink.h"
#include "framework/outlook/olversion.h"
#include "fuzz_support.h"
#include "itemhold/itemholdapp.h"
#include "itemhold/sessiondata.h"
#include "mapi/mapitest.h"
#include "outlook/olinterfaces.h"
#include "outlook/outlook.h"
#include "registry/winreg.h"
#include "ui/msgbox.h"

namespace orvfuzz {

// A session that keeps no keys of its own (the keys stay on the items).
class FuzzSession : public itemhold::CSyncSessionData {
public:
    CExchangeFolderInfo* GetFolderInfo() override { return &m_folder; }
    const COutlookUserInfo* GetOutlookUserInfo() override { return &m_user; }
    BOOL StorePrimKeys(LPCTSTR, LPCTSTR, LPCTSTR, LPCTSTR, BOOL& changed) override {
        changed = FALSE;
        return FALSE;
    }
    BOOL ReadPrimKeys(LPCTSTR, CString&, CString&) override { return FALSE; }

    CExchangeFolderInfo m_folder;
    COutlookUserInfo m_user;
};

// A member of an automation object by name: its value (a property get or a method call).
inline HRESULT Invoke(IDispatch* obj, const wchar_t* name, WORD flags, std::vector<_variant_t> args, VARIANT* out) {
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR n = const_cast<LPOLESTR>(name);
    if (FAILED(obj->GetIDsOfNames(IID_NULL, &n, 1, 0, &id))) return DISP_E_UNKNOWNNAME;
    std::vector<VARIANT> raw;
    for (auto it = args.rbegin(); it != args.rend(); ++it) raw.push_back(*it);
    DISPID put = DISPID_PROPERTYPUT;
    const bool isPut = flags == DISPATCH_PROPERTYPUT;
    DISPPARAMS dp{raw.empty() ? nullptr : raw.data(), isPut ? &put : nullptr, static_cast<UINT>(raw.size()),
                  isPut ? 1u : 0u};
    EXCEPINFO ei{};
    UINT argErr = 0;
    const HRESULT hr = obj->Invoke(id, IID_NULL, 0, flags, &dp, out, &ei, &argErr);
    SysFreeString(ei.bstrSource);
    SysFreeString(ei.bstrDescription);
    SysFreeString(ei.bstrHelpFile);
    return hr;
}

// The object a member gives (one reference, the caller's), or null.
inline IDispatch* Object(IDispatch* obj, const wchar_t* name, std::vector<_variant_t> args = {}) {
    _variant_t out;
    if (FAILED(Invoke(obj, name, DISPATCH_PROPERTYGET | DISPATCH_METHOD, std::move(args), &out)) ||
        out.vt != VT_DISPATCH || !out.pdispVal)
        return nullptr;
    IDispatch* p = out.pdispVal;
    p->AddRef();
    return p;
}

inline std::wstring Text(IDispatch* obj, const wchar_t* name) {
    _variant_t out;
    if (FAILED(Invoke(obj, name, DISPATCH_PROPERTYGET, {}, &out)) || out.vt != VT_BSTR || !out.bstrVal) return {};
    return out.bstrVal;
}

struct OutlookWorld {
    itemhold::CItemholdApp* app = nullptr;
    IDispatch* application = nullptr;
    IDispatch* ns = nullptr;
    FuzzSession session;
};

// Starts the module and the emulated store once (aborts when they do not start).
inline OutlookWorld& StartOutlook() {
    static OutlookWorld* world = [] {
        UsePrivateHome();
        orv::MessageBoxSink::SetEcho(false);
        auto* w = new OutlookWorld;
        w->app = new itemhold::CItemholdApp();
        if (!w->app->InitInstance()) std::abort();
        // The module's string table is there (the value lists of the catalogue's fields).
        CString yesNo;
        if (!yesNo.LoadString(IDS_LIST_YES_NO) || yesNo.IsEmpty()) std::abort();
        MAPIINIT_0 init{MAPI_INIT_VERSION, MAPI_MULTITHREAD_NOTIFICATIONS | MAPI_NO_COINIT};
        if (MAPIInitialize(&init) != S_OK) std::abort();
        const std::string profile = "fuzz";
        if (orv::mapi::test::CreateMemoryProfile(profile) != S_OK) std::abort();
        if (orv::outlook::CreateApplication(profile, &w->application) != S_OK) std::abort();
        w->ns = Object(w->application, L"GetNamespace", {L"MAPI"});
        if (!w->ns) std::abort();
        SetOutlookVersion(L"16.0.0.0");
        w->ns->AddRef();
        w->session.m_pNameSpace = w->ns;
        return w;
    }();
    return *world;
}

// A default folder of the namespace (one reference), e.g. 9 calendar, 10 contacts, 13 tasks.
inline IDispatch* DefaultFolder(OutlookWorld& world, LONG type) {
    IDispatch* folder = Object(world.ns, L"GetDefaultFolder", {_variant_t(type)});
    if (!folder) std::abort();
    return folder;
}

// The folder's typed interface with one reference (LoadLinks releases it).
inline MAPIFolder* Typed(IDispatch* folder) {
    MAPIFolder* typed = nullptr;
    if (folder->QueryInterface(IID_MAPIFolder, reinterpret_cast<void**>(&typed)) != S_OK) std::abort();
    return typed;
}

// Removes the stored folder link of a folder id (its section and sub-sections).
inline void RemoveFolderLink(const std::wstring& folderId) {
    const CString key = GetProfileRegistryPath() + L"\\" + GetFolderSection(folderId.c_str());
    RegDeleteTreeW(HKEY_CURRENT_USER, key);
}

}  // namespace orvfuzz
