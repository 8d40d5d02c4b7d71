// The model's store objects crossing to another process by identity (com/crossing.h): a
// namespace, folder, item, items collection (with its filter) or selection of saved items is
// named by ("Outlook", profile, kind, its texts) and arrives as the receiving process's own
// object on the same profile, so calls on it never go back across: MAPIOBJECT there is that
// process's own session and message over the shared store, and a save there meets the store's
// conflict check as any other session's.
//
// Each process keeps one application object per home and profile for the objects that arrive
// (it is their Application), made when the first arrives and kept for the process's life.
#include <map>
#include <mutex>

#include "base/textconv.h"
#include "com/crossing.h"
#include "outlook/olobjects.h"
#include "process/process.h"

namespace orv::outlook {

namespace {

constexpr const wchar_t kKind[] = L"Outlook";

bool Identify(IUnknown* object, std::vector<std::wstring>& texts) {
    auto* d = dynamic_cast<DispObject*>(object);
    std::vector<std::wstring> own;
    if (!d || !d->CrossingTexts(own)) return false;
    texts = {kKind, orv::Utf8ToWide(MAPIProfileNameOf(d->App()->profile))};
    texts.insert(texts.end(), own.begin(), own.end());
    return true;
}

// The application that objects arriving for this profile belong to.
HRESULT ArrivalApp(const std::string& profile, AppRef& out) {
    static std::mutex lock;
    static auto* apps = new std::map<std::string, IDispatch*>;  // held for the process's life
    const std::string key = orv::OrvantisHome() + '\n' + profile;
    std::lock_guard<std::mutex> g(lock);
    IDispatch*& app = (*apps)[key];
    if (!app) {
        HRESULT hr = CreateApplication(profile, &app);
        if (FAILED(hr)) {
            apps->erase(key);
            return hr;
        }
    }
    out = dynamic_cast<DispObject*>(app)->App();
    return S_OK;
}

HRESULT Open(const std::vector<std::wstring>& texts, IDispatch** out) {
    *out = nullptr;
    if (texts.size() < 3 || texts[0] != kKind || texts[1].empty()) return E_INVALIDARG;
    AppRef app;
    HRESULT hr = ArrivalApp(orv::WideToUtf8(texts[1]), app);
    if (FAILED(hr)) return hr;
    const std::wstring& kind = texts[2];
    const size_t n = texts.size() - 3;
    auto at = [&](size_t i) -> const std::wstring& { return texts[3 + i]; };
    Bytes store, eid;
    if (kind == L"NameSpace" && n == 0) {
        *out = NewNamespace(app);
        return S_OK;
    }
    if ((kind == L"Folder" || kind == L"Item") && n == 2) {
        if (!BytesOfHex(at(1), eid) || (!at(0).empty() && !BytesOfHex(at(0), store))) return E_INVALIDARG;
        if (!store.empty() && FAILED(hr = CheckStore(app, store))) return hr;
        if (kind == L"Item") return OpenItem(app, eid, out);
        IMAPIFolder* f = nullptr;
        if (FAILED(hr = OpenFolder(app, eid, &f))) return hr;
        f->Release();
        *out = NewFolder(app, eid);
        return S_OK;
    }
    if (kind == L"Items" && n == 2) {
        IMAPIFolder* f = nullptr;
        if (!BytesOfHex(at(0), eid)) return E_INVALIDARG;
        if (FAILED(hr = OpenFolder(app, eid, &f))) return hr;
        f->Release();
        *out = NewItems(app, eid, at(1));
        return S_OK;
    }
    if (kind == L"Selection") {
        std::vector<IDispatch*> items;
        for (size_t i = 0; i < n && SUCCEEDED(hr); ++i) {
            IDispatch* item = nullptr;
            if (!BytesOfHex(at(i), eid)) hr = E_INVALIDARG;
            else if (SUCCEEDED(hr = OpenItem(app, eid, &item))) items.push_back(item);
        }
        if (SUCCEEDED(hr)) *out = NewList(app, items, IID__Selection, 74);  // olSelection
        for (IDispatch* d : items) d->Release();
        return hr;
    }
    return E_INVALIDARG;
}

// Registered when the library loads.
[[maybe_unused]] const bool g_olCrossingRegistered = [] {
    orv::com::RegisterCrossingKind(kKind, {Identify, Open});
    return true;
}();

}  // namespace

}  // namespace orv::outlook
