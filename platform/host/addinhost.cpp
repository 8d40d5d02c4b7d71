// The add-in host (see addinhost.h).
#include "host/addinhost.h"

#include <atomic>
#include <cstdio>
#include <cwchar>
#include <functional>
#include <map>

#include "com/bstr.h"
#include "com/comruntime.h"
#include "com/errorinfo.h"
#include "com/guid.h"
#include "com/picture.h"
#include "com/refobject.h"
#include "host/commandbars.h"
#include "host/hostobject.h"
#include "host/ribbondoc.h"
#include "outlook/outlook.h"
#include "registry/winreg.h"

namespace orv::host {
namespace {

std::wstring Hex(HRESULT hr) {
    wchar_t code[16];
    std::swprintf(code, 16, L"0x%08X", static_cast<unsigned>(hr));
    return code;
}

}  // namespace

std::wstring FailureText(HRESULT hr) {
    std::wstring text = Hex(hr);
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) == S_OK && info) {
        BSTR d = nullptr;
        info->GetDescription(&d);
        if (d && *d) text = std::wstring(orv::BstrView(d)) + L" (" + text + L")";
        SysFreeString(d);
        info->Release();
    }
    return text;
}

// ---- the host's state ------------------------------------------------------------------------------

struct RibbonState {
    RibbonDocument doc;
    std::vector<RibbonControlState> states;  // by control index
    std::vector<std::wstring> invalidated;
    IDispatch* ui = nullptr;  // the IRibbonUI handed to onLoad (held)
    void Invalidate(int index) {
        if (index < 0) return;
        states[static_cast<std::size_t>(index)].asked = false;
        invalidated.push_back(doc.controls[static_cast<std::size_t>(index)].id);
    }
};

struct Addin {
    std::wstring progId, friendlyName, description;
    CLSID clsid{};
    _IDTExtensibility2* ext = nullptr;
    IDispatch* disp = nullptr;     // callbacks are found by name here
    COMAddIn* record = nullptr;    // held
    std::shared_ptr<RibbonState> ribbon;
    void Release();
};

struct AddinHost::Impl : std::enable_shared_from_this<AddinHost::Impl> {
    IDispatch* app = nullptr;
    std::vector<std::unique_ptr<Addin>> addins;
    std::vector<std::wstring> reports;
    bool started = false;
    bool quitting = false;

    void Report(std::wstring text) { reports.push_back(std::move(text)); }
    // Whether an add-in is still connected (a callback may disconnect it or quit the host).
    bool Alive(const Addin* p) const {
        for (auto& a : addins)
            if (a.get() == p) return true;
        return false;
    }
    Addin* Find(const std::wstring& progId) const {
        for (auto& a : addins)
            if (wcscasecmp(a->progId.c_str(), progId.c_str()) == 0) return a.get();
        return nullptr;
    }
    HRESULT Load(const std::wstring& progId, ext_ConnectMode mode);
    void LoadRibbon(Addin& a);
    HRESULT Callback(Addin& a, const std::wstring& name, std::vector<VARIANT> args, VARIANT* result);
    void Show(Addin& a);
    HRESULT Act(const std::wstring& progId, const std::wstring& controlId, const VARIANT* checked);
    HRESULT Unload(const std::wstring& progId, ext_DisconnectMode mode);
    bool RibbonVersion();
};

namespace {

// The record of one add-in that OnConnection receives.
class ComAddInObj final : public HostObject<COMAddIn> {
public:
    ComAddInObj(std::weak_ptr<AddinHost::Impl> host, IDispatch* app, std::wstring progId, CLSID clsid,
                std::wstring description)
        : m_host(std::move(host)), m_app(app), m_progId(std::move(progId)), m_clsid(clsid),
          m_description(std::move(description)) {
        m_app->AddRef();
    }
    ~ComAddInObj() override {
        if (m_object) m_object->Release();
        m_app->Release();
    }
    void SetConnected(bool c) { m_connected = c; }

    STDMETHODIMP get_Application(IDispatch** app) override { return OutDispatch(app, m_app); }
    STDMETHODIMP get_Creator(LONG* creator) override {
        if (!creator) return E_POINTER;
        *creator = 0;
        return S_OK;
    }
    STDMETHODIMP get_Description(BSTR* text) override { return OutText(text, m_description); }
    STDMETHODIMP put_Description(BSTR text) override {
        m_description = text ? text : L"";
        return S_OK;
    }
    STDMETHODIMP get_ProgId(BSTR* progId) override { return OutText(progId, m_progId); }
    STDMETHODIMP get_Guid(BSTR* clsid) override { return OutText(clsid, orv::GuidToText(m_clsid)); }
    STDMETHODIMP get_Connect(VARIANT_BOOL* connected) override {
        if (!connected) return E_POINTER;
        *connected = m_connected ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    STDMETHODIMP put_Connect(VARIANT_BOOL connected) override {
        auto host = m_host.lock();
        if (!host) return E_FAIL;
        if ((connected != VARIANT_FALSE) == m_connected) return S_OK;
        return connected != VARIANT_FALSE ? host->Load(m_progId, ext_cm_AfterStartup)
                                          : host->Unload(m_progId, ext_dm_UserClosed);
    }
    STDMETHODIMP get_Object(IDispatch** object) override { return OutDispatch(object, m_object); }
    STDMETHODIMP put_Object(IDispatch* object) override {
        if (object) object->AddRef();
        if (m_object) m_object->Release();
        m_object = object;
        return S_OK;
    }
    STDMETHODIMP get_Parent(IDispatch** parent) override { return OutDispatch(parent, m_app); }

protected:
    std::vector<std::pair<const wchar_t*, DISPID>> Names() const override {
        return {{L"Application", 1}, {L"Creator", 2}, {L"Description", 3}, {L"ProgId", 4},
                {L"Guid", 5},        {L"Connect", 6}, {L"Object", 7},      {L"Parent", 8}};
    }
    HRESULT Member(DISPID id, WORD flags, const std::vector<VARIANT*>& args, VARIANT* r) override {
        const bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
        if (put) {
            if (args.size() != 1) return DISP_E_BADPARAMCOUNT;
            VARIANT v;
            VariantInit(&v);
            HRESULT hr = S_OK;
            switch (id) {
                case 3: hr = VariantChangeType(&v, args[0], 0, VT_BSTR); if (SUCCEEDED(hr)) hr = put_Description(v.bstrVal); break;
                case 6: hr = VariantChangeType(&v, args[0], 0, VT_BOOL); if (SUCCEEDED(hr)) hr = put_Connect(v.boolVal); break;
                case 7:
                    if (args[0]->vt != VT_DISPATCH && args[0]->vt != VT_EMPTY && args[0]->vt != VT_NULL)
                        hr = DISP_E_TYPEMISMATCH;
                    else hr = put_Object(args[0]->vt == VT_DISPATCH ? args[0]->pdispVal : nullptr);
                    break;
                default: hr = DISP_E_MEMBERNOTFOUND;
            }
            VariantClear(&v);
            return hr;
        }
        if (!args.empty()) return DISP_E_BADPARAMCOUNT;
        switch (id) {
            case 1:
            case 8: return PutDispatch(r, m_app);
            case 2: if (r) { r->vt = VT_I4; r->lVal = 0; } return S_OK;
            case 3: return PutText(r, m_description);
            case 4: return PutText(r, m_progId);
            case 5: return PutText(r, orv::GuidToText(m_clsid));
            case 6: if (r) { r->vt = VT_BOOL; r->boolVal = m_connected ? VARIANT_TRUE : VARIANT_FALSE; } return S_OK;
            case 7: return PutDispatch(r, m_object);
            default: return DISP_E_MEMBERNOTFOUND;
        }
    }

private:
    std::weak_ptr<AddinHost::Impl> m_host;
    IDispatch* m_app;
    std::wstring m_progId;
    CLSID m_clsid;
    std::wstring m_description;
    IDispatch* m_object = nullptr;
    bool m_connected = false;
};

// The ribbon of one add-in as its code sees it.
class RibbonUIObj final : public HostObject<IRibbonUI> {
public:
    explicit RibbonUIObj(std::weak_ptr<RibbonState> ribbon) : m_ribbon(std::move(ribbon)) {}
    STDMETHODIMP Invalidate() override {
        auto r = m_ribbon.lock();
        if (!r) return E_FAIL;
        for (std::size_t i = 0; i < r->doc.controls.size(); ++i) r->Invalidate(static_cast<int>(i));
        return S_OK;
    }
    STDMETHODIMP InvalidateControl(BSTR id) override {
        auto r = m_ribbon.lock();
        if (!r) return E_FAIL;
        int index = r->doc.Find(id ? id : L"");
        if (index < 0) return E_INVALIDARG;
        r->Invalidate(index);
        return S_OK;
    }

protected:
    std::vector<std::pair<const wchar_t*, DISPID>> Names() const override {
        return {{L"Invalidate", 1}, {L"InvalidateControl", 2}};
    }
    HRESULT Member(DISPID id, WORD, const std::vector<VARIANT*>& args, VARIANT*) override {
        if (id == 1) return args.empty() ? Invalidate() : DISP_E_BADPARAMCOUNT;
        if (id != 2) return DISP_E_MEMBERNOTFOUND;
        if (args.size() != 1) return DISP_E_BADPARAMCOUNT;
        VARIANT v;
        VariantInit(&v);
        HRESULT hr = VariantChangeType(&v, args[0], 0, VT_BSTR);
        if (SUCCEEDED(hr)) hr = InvalidateControl(v.bstrVal);
        VariantClear(&v);
        return hr;
    }

private:
    std::weak_ptr<RibbonState> m_ribbon;
};

// One control, handed to the control callbacks.
class RibbonControlObj final : public HostObject<IRibbonControl> {
public:
    RibbonControlObj(std::wstring id, std::wstring tag, IDispatch* context)
        : m_id(std::move(id)), m_tag(std::move(tag)), m_context(context) {}
    ~RibbonControlObj() override {
        if (m_context) m_context->Release();
    }
    STDMETHODIMP get_Id(BSTR* id) override { return OutText(id, m_id); }
    STDMETHODIMP get_Context(IDispatch** window) override { return OutDispatch(window, m_context); }
    STDMETHODIMP get_Tag(BSTR* tag) override { return OutText(tag, m_tag); }

protected:
    std::vector<std::pair<const wchar_t*, DISPID>> Names() const override {
        return {{L"Id", 1}, {L"Context", 2}, {L"Tag", 3}};
    }
    HRESULT Member(DISPID id, WORD, const std::vector<VARIANT*>& args, VARIANT* r) override {
        if (!args.empty()) return DISP_E_BADPARAMCOUNT;
        switch (id) {
            case 1: return PutText(r, m_id);
            case 2: return PutDispatch(r, m_context);
            case 3: return PutText(r, m_tag);
            default: return DISP_E_MEMBERNOTFOUND;
        }
    }

private:
    std::wstring m_id, m_tag;
    IDispatch* m_context;  // held
};

// A late-bound call by DISPID with arguments in call order.
HRESULT InvokeOn(IDispatch* d, const wchar_t* name, WORD flags, VARIANT* result) {
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR n = const_cast<LPOLESTR>(name);
    HRESULT hr = d->GetIDsOfNames(IID_NULL, &n, 1, 0, &id);
    if (FAILED(hr)) return hr;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    return d->Invoke(id, IID_NULL, 0, flags, &none, result, nullptr, nullptr);
}

// The registered add-ins: ProgID -> (load behavior, friendly name, description).
struct Registration {
    DWORD loadBehavior = 0;
    std::wstring friendlyName, description;
};
std::wstring TextValue(HKEY key, const wchar_t* name) {
    wchar_t buffer[512] = {};
    DWORD size = sizeof(buffer) - sizeof(wchar_t), type = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return {};
    return buffer;
}
void ReadRegistrations(HKEY root, std::vector<std::pair<std::wstring, Registration>>& out) {
    HKEY addins = nullptr;
    if (RegOpenKeyExW(root, kAddinsKey, 0, KEY_READ, &addins) != ERROR_SUCCESS) return;
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        DWORD length = 256;
        if (RegEnumKeyExW(addins, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        HKEY key = nullptr;
        if (RegOpenKeyExW(addins, name, 0, KEY_READ, &key) != ERROR_SUCCESS) continue;
        Registration r;
        DWORD size = sizeof(DWORD), type = 0;
        if (RegQueryValueExW(key, L"LoadBehavior", nullptr, &type, reinterpret_cast<BYTE*>(&r.loadBehavior), &size) !=
                ERROR_SUCCESS ||
            type != REG_DWORD)
            r.loadBehavior = 0;
        r.friendlyName = TextValue(key, L"FriendlyName");
        r.description = TextValue(key, L"Description");
        RegCloseKey(key);
        auto same = [&](auto& e) { return wcscasecmp(e.first.c_str(), name) == 0; };
        auto it = std::find_if(out.begin(), out.end(), same);
        if (it != out.end()) it->second = r;  // the user's key wins
        else out.emplace_back(name, r);
    }
    RegCloseKey(addins);
}

bool Truth(const VARIANT& v, bool fallback) {
    VARIANT b;
    VariantInit(&b);
    if (FAILED(VariantChangeType(&b, &v, 0, VT_BOOL))) return fallback;
    return b.boolVal != VARIANT_FALSE;
}

}  // namespace

void Addin::Release() {
    if (ribbon && ribbon->ui) {
        ribbon->ui->Release();
        ribbon->ui = nullptr;
    }
    ribbon.reset();
    if (record) {
        static_cast<ComAddInObj*>(record)->SetConnected(false);
        record->Release();
    }
    if (disp) disp->Release();
    if (ext) ext->Release();
    record = nullptr;
    disp = nullptr;
    ext = nullptr;
}

bool AddinHost::Impl::RibbonVersion() {
    VARIANT v;
    VariantInit(&v);
    if (FAILED(InvokeOn(app, L"Version", DISPATCH_PROPERTYGET, &v)) || v.vt != VT_BSTR) {
        VariantClear(&v);
        return false;
    }
    int major = std::wcstol(v.bstrVal ? v.bstrVal : L"", nullptr, 10);
    VariantClear(&v);
    return major >= 14;
}

HRESULT AddinHost::Impl::Load(const std::wstring& progId, ext_ConnectMode mode) {
    if (Find(progId)) return S_FALSE;
    auto a = std::make_unique<Addin>();
    a->progId = progId;
    std::vector<std::pair<std::wstring, Registration>> regs;
    ReadRegistrations(HKEY_LOCAL_MACHINE, regs);
    ReadRegistrations(HKEY_CURRENT_USER, regs);
    for (auto& [name, r] : regs)
        if (wcscasecmp(name.c_str(), progId.c_str()) == 0) {
            a->friendlyName = r.friendlyName;
            a->description = r.description;
        }
    HRESULT hr = CLSIDFromProgID(progId.c_str(), &a->clsid);
    IUnknown* unk = nullptr;
    if (SUCCEEDED(hr)) hr = CoCreateInstance(a->clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&unk));
    if (SUCCEEDED(hr)) hr = unk->QueryInterface(IID__IDTExtensibility2, reinterpret_cast<void**>(&a->ext));
    if (SUCCEEDED(hr) && FAILED(unk->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&a->disp)))) a->disp = nullptr;
    if (unk) unk->Release();
    if (FAILED(hr)) {
        Report(L"The add-in " + progId + L" could not be made (" + Hex(hr) + L").");
        a->Release();
        return hr;
    }
    auto* record = new ComAddInObj(weak_from_this(), app, progId, a->clsid, a->description);
    a->record = record;
    hr = E_UNEXPECTED;
    try {
        hr = a->ext->OnConnection(app, mode, record, nullptr);
    } catch (...) {
    }
    if (FAILED(hr)) {
        Report(L"The add-in " + progId + L" failed to connect (" + Hex(hr) + L").");
        a->Release();
        return hr;
    }
    record->SetConnected(true);
    addins.push_back(std::move(a));
    if (mode != ext_cm_Startup) {
        Addin& added = *addins.back();
        LoadRibbon(added);
        IDispatch* active = nullptr;
        VARIANT v;
        VariantInit(&v);
        if (SUCCEEDED(InvokeOn(app, L"ActiveExplorer", DISPATCH_PROPERTYGET, &v)) && v.vt == VT_DISPATCH) active = v.pdispVal;
        if (active && Alive(&added)) Show(added);
        VariantClear(&v);
    }
    return S_OK;
}

HRESULT AddinHost::Impl::Callback(Addin& a, const std::wstring& name, std::vector<VARIANT> args, VARIANT* result) {
    // The add-in may be let go while it runs (it disconnects itself or quits the host): the
    // call holds a reference of its own and reports with copies.
    const std::wstring progId = a.progId;
    if (!a.disp) {
        Report(L"The add-in " + progId + L" has no dispatch interface for the callback " + name + L".");
        return E_NOINTERFACE;
    }
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR n = const_cast<LPOLESTR>(name.c_str());
    if (FAILED(a.disp->GetIDsOfNames(IID_NULL, &n, 1, 0, &id)) || id == DISPID_UNKNOWN) {
        Report(L"The add-in " + progId + L" has no callback " + name + L".");
        return DISP_E_UNKNOWNNAME;
    }
    std::reverse(args.begin(), args.end());
    DISPPARAMS dp{args.empty() ? nullptr : args.data(), nullptr, static_cast<UINT>(args.size()), 0};
    EXCEPINFO ei{};
    HRESULT hr = E_UNEXPECTED;
    IDispatch* disp = a.disp;
    disp->AddRef();
    std::shared_ptr<Impl> keep = shared_from_this();
    try {
        hr = disp->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &dp, result, &ei, nullptr);
    } catch (...) {
        disp->Release();
        Report(L"The callback " + name + L" of the add-in " + progId + L" threw an exception.");
        return E_UNEXPECTED;
    }
    disp->Release();
    if (hr == DISP_E_EXCEPTION && ei.scode) hr = ei.scode;
    ClearExcepInfo(&ei);
    if (FAILED(hr)) Report(L"The callback " + name + L" of the add-in " + progId + L" failed (" + Hex(hr) + L").");
    return hr;
}

void AddinHost::Impl::LoadRibbon(Addin& a) {
    if (!RibbonVersion()) return;
    IRibbonExtensibility* ext = nullptr;
    if (FAILED(a.ext->QueryInterface(IID_IRibbonExtensibility, reinterpret_cast<void**>(&ext))) || !ext) return;
    BSTR xml = nullptr;
    BSTR ribbonId = SysAllocString(kExplorerRibbonId);
    HRESULT hr = E_UNEXPECTED;
    try {
        hr = ext->GetCustomUI(ribbonId, &xml);
    } catch (...) {
    }
    SysFreeString(ribbonId);
    ext->Release();
    std::wstring text = SUCCEEDED(hr) && xml ? std::wstring(xml) : std::wstring();
    SysFreeString(xml);
    if (FAILED(hr)) Report(L"GetCustomUI of the add-in " + a.progId + L" failed (" + Hex(hr) + L").");
    if (text.empty()) return;
    auto ribbon = std::make_shared<RibbonState>();
    RibbonError error;
    if (!ReadRibbonDocument(text, ribbon->doc, error)) {
        Report(L"The ribbon of the add-in " + a.progId + L" is refused: line " + std::to_wstring(error.line) +
               L", column " + std::to_wstring(error.column) + L": " + error.reason + L".");
        return;
    }
    ribbon->states.resize(ribbon->doc.controls.size());
    ribbon->ui = new RibbonUIObj(ribbon);
    a.ribbon = ribbon;
    if (!ribbon->doc.onLoad.empty()) {
        VARIANT ui;
        ui.vt = VT_DISPATCH;
        ui.pdispVal = ribbon->ui;
        Callback(a, ribbon->doc.onLoad, {ui}, nullptr);
    }
}

void AddinHost::Impl::Show(Addin& a) {
    std::shared_ptr<RibbonState> ribbon = a.ribbon;
    if (!ribbon) return;
    IDispatch* context = nullptr;
    VARIANT v;
    VariantInit(&v);
    if (SUCCEEDED(InvokeOn(app, L"ActiveExplorer", DISPATCH_PROPERTYGET, &v)) && v.vt == VT_DISPATCH) {
        context = v.pdispVal;
        v.vt = VT_EMPTY;
    }
    ribbon->invalidated.clear();
    for (std::size_t i = 0; i < ribbon->doc.controls.size(); ++i) {
        if (ribbon->states[i].asked) continue;
        const RibbonControl c = ribbon->doc.controls[i];
        RibbonControlState s;
        s.asked = true;
        s.visible = c.Attr(L"visible") != L"false";
        s.enabled = c.Attr(L"enabled") != L"false";
        if (context) context->AddRef();
        IDispatch* control = new RibbonControlObj(c.id, c.Attr(L"tag"), context);
        VARIANT arg;
        arg.vt = VT_DISPATCH;
        arg.pdispVal = control;
        const std::pair<const wchar_t*, bool*> asks[] = {
            {L"getVisible", &s.visible}, {L"getEnabled", &s.enabled}, {L"getPressed", &s.pressed}};
        for (auto& [attr, field] : asks) {
            std::wstring name = c.Attr(attr);
            if (name.empty() || !Alive(&a)) continue;
            VARIANT r;
            VariantInit(&r);
            if (SUCCEEDED(Callback(a, name, {arg}, &r))) *field = Truth(r, *field);
            VariantClear(&r);
        }
        std::wstring image = c.Attr(L"image");
        if (!image.empty() && !ribbon->doc.loadImage.empty() && Alive(&a)) {
            VARIANT id, r;
            id.vt = VT_BSTR;
            id.bstrVal = SysAllocString(image.c_str());
            VariantInit(&r);
            if (SUCCEEDED(Callback(a, ribbon->doc.loadImage, {id}, &r)) &&
                (r.vt == VT_DISPATCH || r.vt == VT_UNKNOWN) && r.punkVal) {
                IPictureDisp* picture = nullptr;
                s.picture = SUCCEEDED(r.punkVal->QueryInterface(IID_IPictureDisp, reinterpret_cast<void**>(&picture)));
                if (picture) picture->Release();
            }
            VariantClear(&r);
            SysFreeString(id.bstrVal);
        }
        control->Release();
        // A callback may have invalidated controls meanwhile; the answer stands for this showing.
        ribbon->states[i] = s;
    }
    if (context) context->Release();
}

HRESULT AddinHost::Impl::Act(const std::wstring& progId, const std::wstring& controlId, const VARIANT* checked) {
    Addin* a = Find(progId);
    if (!a || !a->ribbon) return E_INVALIDARG;
    std::shared_ptr<RibbonState> ribbon = a->ribbon;
    int index = ribbon->doc.Find(controlId);
    if (index < 0) return E_INVALIDARG;
    const RibbonControl c = ribbon->doc.controls[static_cast<std::size_t>(index)];
    if ((c.kind == L"checkBox") != (checked != nullptr)) return E_INVALIDARG;
    Show(*a);
    if (!Alive(a)) return E_ACCESSDENIED;
    for (int i = index; i >= 0; i = ribbon->doc.controls[static_cast<std::size_t>(i)].parent) {
        const RibbonControlState& s = ribbon->states[static_cast<std::size_t>(i)];
        if (!s.visible || (i == index && !s.enabled)) return E_ACCESSDENIED;
    }
    std::wstring action = c.Attr(L"onAction");
    if (action.empty()) return S_FALSE;
    VARIANT v;
    VariantInit(&v);
    IDispatch* context = nullptr;
    if (SUCCEEDED(InvokeOn(app, L"ActiveExplorer", DISPATCH_PROPERTYGET, &v)) && v.vt == VT_DISPATCH) {
        context = v.pdispVal;
        v.vt = VT_EMPTY;
    }
    IDispatch* control = new RibbonControlObj(c.id, c.Attr(L"tag"), context);
    VARIANT arg;
    arg.vt = VT_DISPATCH;
    arg.pdispVal = control;
    std::vector<VARIANT> args = {arg};
    if (checked) args.push_back(*checked);
    HRESULT hr = Callback(*a, action, args, nullptr);
    control->Release();
    if (checked && SUCCEEDED(hr)) ribbon->states[static_cast<std::size_t>(index)].pressed = checked->boolVal != VARIANT_FALSE;
    return SUCCEEDED(hr) ? S_OK : hr;
}

HRESULT AddinHost::Impl::Unload(const std::wstring& progId, ext_DisconnectMode mode) {
    auto it = std::find_if(addins.begin(), addins.end(),
                           [&](auto& a) { return wcscasecmp(a->progId.c_str(), progId.c_str()) == 0; });
    if (it == addins.end()) return S_FALSE;
    std::unique_ptr<Addin> a = std::move(*it);
    addins.erase(it);
    HRESULT hr = E_UNEXPECTED;
    try {
        hr = a->ext->OnDisconnection(mode, nullptr);
    } catch (...) {
    }
    if (FAILED(hr)) Report(L"The add-in " + a->progId + L" failed to disconnect (" + Hex(hr) + L").");
    a->Release();
    return S_OK;
}

// ---- the host ------------------------------------------------------------------------------------

AddinHost::AddinHost(IDispatch* application) : m_impl(std::make_shared<Impl>()) {
    m_impl->app = application;
    if (application) application->AddRef();
    // Explorers answer CommandBars (up to version 12).
    if (application) InstallCommandBars(application);
}

AddinHost::~AddinHost() {
    if (m_impl->app) orv::outlook::test::SetQuitHandler(m_impl->app, nullptr);
    for (auto& a : m_impl->addins) a->Release();
    m_impl->addins.clear();
    if (m_impl->app) m_impl->app->Release();
}

HRESULT AddinHost::Start() {
    Impl& h = *m_impl;
    if (!h.app) return E_POINTER;
    if (h.started) return S_FALSE;
    h.started = true;
    std::weak_ptr<Impl> weak = m_impl;
    orv::outlook::test::SetQuitHandler(h.app, [this, weak] {
        if (weak.lock()) Quit(false);
    });
    std::vector<std::pair<std::wstring, Registration>> regs;
    ReadRegistrations(HKEY_LOCAL_MACHINE, regs);
    ReadRegistrations(HKEY_CURRENT_USER, regs);
    for (auto& [progId, r] : regs)
        if (r.loadBehavior == 3) h.Load(progId, ext_cm_Startup);
    // Callbacks may disconnect add-ins or quit: each step looks its add-ins up again.
    for (auto& id : Connected())
        if (Addin* a = h.Find(id)) h.LoadRibbon(*a);
    if (h.quitting) return S_OK;
    // The first explorer (opened unless one is open already), and the ribbon in it.
    VARIANT v;
    VariantInit(&v);
    InvokeOn(h.app, L"ActiveExplorer", DISPATCH_PROPERTYGET, &v);
    if (v.vt != VT_DISPATCH || !v.pdispVal) orv::outlook::test::OpenExplorer(h.app, nullptr, nullptr);
    VariantClear(&v);
    for (auto& id : Connected())
        if (Addin* a = h.Find(id)) h.Show(*a);
    if (h.quitting) return S_OK;
    std::vector<_IDTExtensibility2*> started;
    for (auto& a : h.addins) {
        a->ext->AddRef();
        started.push_back(a->ext);
    }
    for (_IDTExtensibility2* ext : started) {
        HRESULT hr = E_UNEXPECTED;
        try {
            hr = ext->OnStartupComplete(nullptr);
        } catch (...) {
        }
        if (FAILED(hr)) h.Report(L"OnStartupComplete of an add-in failed: " + FailureText(hr) + L".");
        ext->Release();
    }
    orv::outlook::test::RaiseStartup(h.app);
    return S_OK;
}

std::vector<std::wstring> AddinHost::Connected() const {
    std::vector<std::wstring> out;
    for (auto& a : m_impl->addins) out.push_back(a->progId);
    return out;
}

HRESULT AddinHost::Connect(const std::wstring& progId) { return m_impl->Load(progId, ext_cm_AfterStartup); }

HRESULT AddinHost::Disconnect(const std::wstring& progId) { return m_impl->Unload(progId, ext_dm_UserClosed); }

HRESULT AddinHost::Quit(bool fast) {
    Impl& h = *m_impl;
    if (h.quitting || !h.app) return S_FALSE;
    h.quitting = true;
    std::shared_ptr<Impl> keep = m_impl;
    orv::outlook::test::RaiseQuit(h.app, fast);
    std::vector<std::unique_ptr<Addin>> addins = std::move(h.addins);
    h.addins.clear();
    if (!fast) {
        for (auto& a : addins) {
            HRESULT hr = E_UNEXPECTED;
            try {
                hr = a->ext->OnBeginShutdown(nullptr);
            } catch (...) {
            }
            if (FAILED(hr)) h.Report(L"OnBeginShutdown of the add-in " + a->progId + L" failed (" + Hex(hr) + L").");
        }
        for (auto& a : addins) {
            HRESULT hr = E_UNEXPECTED;
            try {
                hr = a->ext->OnDisconnection(ext_dm_HostShutdown, nullptr);
            } catch (...) {
            }
            if (FAILED(hr)) h.Report(L"The add-in " + a->progId + L" failed to disconnect (" + Hex(hr) + L").");
        }
    }
    for (auto& a : addins) a->Release();
    orv::outlook::test::SetQuitHandler(h.app, nullptr);
    return S_OK;
}

HRESULT AddinHost::GetCOMAddIn(const std::wstring& progId, COMAddIn** out) const {
    if (!out) return E_POINTER;
    *out = nullptr;
    Addin* a = m_impl->Find(progId);
    if (!a) return E_INVALIDARG;
    a->record->AddRef();
    *out = a->record;
    return S_OK;
}

bool AddinHost::HasRibbon(const std::wstring& progId) const {
    Addin* a = m_impl->Find(progId);
    return a && a->ribbon;
}

HRESULT AddinHost::ShowRibbon() {
    std::vector<std::wstring> ids = Connected();
    for (auto& id : ids)
        if (Addin* a = m_impl->Find(id)) m_impl->Show(*a);
    return S_OK;
}

HRESULT AddinHost::Click(const std::wstring& progId, const std::wstring& controlId) {
    return m_impl->Act(progId, controlId, nullptr);
}

HRESULT AddinHost::Check(const std::wstring& progId, const std::wstring& controlId, bool checked) {
    VARIANT v;
    v.vt = VT_BOOL;
    v.boolVal = checked ? VARIANT_TRUE : VARIANT_FALSE;
    return m_impl->Act(progId, controlId, &v);
}

HRESULT AddinHost::GetControlState(const std::wstring& progId, const std::wstring& controlId,
                                   RibbonControlState& out) const {
    Addin* a = m_impl->Find(progId);
    if (!a || !a->ribbon) return E_INVALIDARG;
    int index = a->ribbon->doc.Find(controlId);
    if (index < 0) return E_INVALIDARG;
    out = a->ribbon->states[static_cast<std::size_t>(index)];
    return S_OK;
}

std::vector<std::wstring> AddinHost::TakeInvalidated(const std::wstring& progId) {
    Addin* a = m_impl->Find(progId);
    if (!a || !a->ribbon) return {};
    std::vector<std::wstring> out;
    out.swap(a->ribbon->invalidated);
    return out;
}

std::vector<std::wstring> AddinHost::TakeReports() {
    std::vector<std::wstring> out;
    out.swap(m_impl->reports);
    return out;
}

}  // namespace orv::host
