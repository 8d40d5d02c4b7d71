// Office command bars of the explorers (see commandbars.h).
#include "host/commandbars.h"

#include <algorithm>
#include <cwctype>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "com/connpoint.h"
#include "com/dispresult.h"
#include "com/errorinfo.h"
#include "host/hostobject.h"
#include "outlook/outlook.h"
#include "win/clipboard.h"

namespace orv::host {
namespace {

constexpr WORD kGet = DISPATCH_PROPERTYGET | DISPATCH_METHOD;

HRESULT Failure(HRESULT hr, const wchar_t* text) { return orv::SetErrorText(hr, L"Office", text); }

// Failures set for the next call of a member (test::FailOnce), by lower-case name.
std::mutex g_failLock;
std::map<std::wstring, HRESULT>& PendingFailures() {
    static auto* failures = new std::map<std::wstring, HRESULT>();
    return *failures;
}
HRESULT TakeFailure(const std::vector<std::pair<const wchar_t*, DISPID>>& names, DISPID id) {
    std::lock_guard<std::mutex> g(g_failLock);
    if (PendingFailures().empty()) return S_OK;
    for (auto& [name, member] : names) {
        if (member != id) continue;
        std::wstring key(name);
        for (wchar_t& c : key) c = static_cast<wchar_t>(towlower(c));
        auto it = PendingFailures().find(key);
        if (it == PendingFailures().end()) return S_OK;
        HRESULT hr = it->second;
        PendingFailures().erase(it);
        return Failure(hr, L"The member failed as the test asked.");
    }
    return S_OK;
}
HRESULT Deleted() { return Failure(E_FAIL, L"The object has been deleted."); }

// An argument as a long (missing: `fallback`).
HRESULT ArgLong(const std::vector<VARIANT*>& args, size_t i, LONG fallback, LONG& out) {
    out = fallback;
    if (i >= args.size() || args[i]->vt == VT_ERROR || args[i]->vt == VT_EMPTY) return S_OK;
    VARIANT v;
    VariantInit(&v);
    HRESULT hr = VariantChangeType(&v, args[i], 0, VT_I4);
    if (SUCCEEDED(hr)) out = v.lVal;
    return FAILED(hr) ? DISP_E_TYPEMISMATCH : S_OK;
}
HRESULT ArgText(const std::vector<VARIANT*>& args, size_t i, std::wstring& out) {
    out.clear();
    if (i >= args.size()) return DISP_E_BADPARAMCOUNT;
    VARIANT v;
    VariantInit(&v);
    if (FAILED(VariantChangeType(&v, args[i], 0, VT_BSTR))) return DISP_E_TYPEMISMATCH;
    out = v.bstrVal ? v.bstrVal : L"";
    VariantClear(&v);
    return S_OK;
}
using com::PutBool;
using com::PutLong;
using com::PutString;

class CommandBarObj;
class CommandBarsObj;

// Properties of a bar or a control: texts, numbers and switches by DISPID, read and put alike.
struct PropertyTable {
    struct Entry {
        const wchar_t* name;
        DISPID id;
        VARTYPE vt;  // VT_BSTR, VT_I4 or VT_BOOL
    };
    std::vector<Entry> entries;
    std::map<DISPID, std::wstring> texts;
    std::map<DISPID, LONG> numbers;

    const Entry* Find(DISPID id) const {
        for (auto& e : entries)
            if (e.id == id) return &e;
        return nullptr;
    }
    HRESULT Handle(const Entry& e, WORD flags, const std::vector<VARIANT*>& args, VARIANT* r) {
        if (flags & DISPATCH_PROPERTYPUT) {
            if (args.size() != 1) return DISP_E_BADPARAMCOUNT;
            if (e.vt == VT_BSTR) return ArgText(args, 0, texts[e.id]);
            LONG value = 0;
            if (HRESULT hr = ArgLong(args, 0, 0, value); FAILED(hr)) return hr;
            numbers[e.id] = e.vt == VT_BOOL ? (value != 0) : value;
            return S_OK;
        }
        if (e.vt == VT_BSTR) return PutString(r, texts[e.id]);
        if (e.vt == VT_BOOL) return PutBool(r, numbers[e.id] != 0);
        return PutLong(r, numbers[e.id]);
    }
};

// The point of _CommandBarButtonEvents of one button.
class ButtonEventsPoint final : public orv::com::RefObject<IConnectionPoint> {
public:
    explicit ButtonEventsPoint(IConnectionPointContainer* container) : m_container(container) {}
    ~ButtonEventsPoint() override { Clear(); }
    STDMETHODIMP GetConnectionInterface(IID* iid) override {
        if (!iid) return E_POINTER;
        *iid = DIID__CommandBarButtonEvents;
        return S_OK;
    }
    STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer** cpc) override {
        if (!cpc) return E_POINTER;
        *cpc = m_container;
        if (m_container) m_container->AddRef();
        return m_container ? S_OK : E_UNEXPECTED;
    }
    STDMETHODIMP Advise(IUnknown* sink, DWORD* cookie) override {
        if (!sink || !cookie) return E_POINTER;
        *cookie = 0;
        IDispatch* d = nullptr;
        if (FAILED(sink->QueryInterface(DIID__CommandBarButtonEvents, reinterpret_cast<void**>(&d))) || !d)
            return CONNECT_E_CANNOTCONNECT;
        *cookie = m_next++;
        m_sinks.emplace_back(*cookie, d);
        return S_OK;
    }
    STDMETHODIMP Unadvise(DWORD cookie) override {
        auto it = std::find_if(m_sinks.begin(), m_sinks.end(), [&](auto& s) { return s.first == cookie; });
        if (it == m_sinks.end()) return CONNECT_E_NOCONNECTION;
        IDispatch* gone = it->second;
        m_sinks.erase(it);
        gone->Release();
        return S_OK;
    }
    STDMETHODIMP EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }
    void Forget() { m_container = nullptr; }
    void Clear() {
        auto sinks = std::move(m_sinks);
        m_sinks.clear();
        for (auto& s : sinks) s.second->Release();
    }
    // Click to every sink; true when one asked to cancel the built-in action.
    bool FireClick(IDispatch* control) {
        std::vector<IDispatch*> sinks;
        for (auto& s : m_sinks) {
            s.second->AddRef();
            sinks.push_back(s.second);
        }
        VARIANT_BOOL cancel = VARIANT_FALSE;
        for (IDispatch* sink : sinks) {
            VARIANT args[2];
            args[1].vt = VT_DISPATCH;  // Ctrl (first)
            args[1].pdispVal = control;
            args[0].vt = VT_BOOL | VT_BYREF;  // CancelDefault
            args[0].pboolVal = &cancel;
            DISPPARAMS dp{args, nullptr, 2, 0};
            sink->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &dp, nullptr, nullptr, nullptr);
            sink->Release();
        }
        return cancel != VARIANT_FALSE;
    }

private:
    IConnectionPointContainer* m_container;  // not held: the button outlives its point's use
    std::vector<std::pair<DWORD, IDispatch*>> m_sinks;
    DWORD m_next = 1;
};

enum ControlId : DISPID {
    kType = 1, kTag, kCaption, kOnAction, kTooltipText, kDescriptionText, kHelpFile, kBeginGroup, kVisible,
    kHelpContextId, kStyle, kEnabled, kWidth, kParent, kDelete, kPasteFace, kExecute
};

class ButtonObj final : public HostObject<_CommandBarButton>, public IConnectionPointContainer {
public:
    explicit ButtonObj(CommandBarObj* bar) : m_bar(bar), m_point(new ButtonEventsPoint(this)) {
        m_props.entries = {{L"Tag", kTag, VT_BSTR},
                           {L"Caption", kCaption, VT_BSTR},
                           {L"OnAction", kOnAction, VT_BSTR},
                           {L"TooltipText", kTooltipText, VT_BSTR},
                           {L"DescriptionText", kDescriptionText, VT_BSTR},
                           {L"HelpFile", kHelpFile, VT_BSTR},
                           {L"BeginGroup", kBeginGroup, VT_BOOL},
                           {L"Visible", kVisible, VT_BOOL},
                           {L"HelpContextId", kHelpContextId, VT_I4},
                           {L"Style", kStyle, VT_I4},
                           {L"Enabled", kEnabled, VT_BOOL},
                           {L"Width", kWidth, VT_I4}};
        m_props.numbers[kVisible] = 1;
        m_props.numbers[kEnabled] = 1;
        m_props.numbers[kWidth] = 23;
    }
    ~ButtonObj() override {
        m_point->Forget();
        m_point->Release();
    }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        return HostObject<_CommandBarButton>::QueryInterface(riid, ppv);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return HostObject<_CommandBarButton>::AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return HostObject<_CommandBarButton>::Release(); }
    STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
    STDMETHODIMP FindConnectionPoint(REFIID riid, IConnectionPoint** cp) override {
        if (!cp) return E_POINTER;
        *cp = nullptr;
        if (riid != DIID__CommandBarButtonEvents) return CONNECT_E_NOCONNECTION;
        if (!m_bar) return Deleted();
        m_point->AddRef();
        *cp = m_point;
        return S_OK;
    }

    bool Alive() const { return m_bar != nullptr; }
    // The control leaves its bar (its sinks are let go).
    void Detach() {
        m_bar = nullptr;
        m_point->Clear();
    }
    HRESULT Click() {
        if (!m_bar) return Deleted();
        AddRef();
        bool cancelled = m_point->FireClick(static_cast<IDispatch*>(static_cast<_CommandBarButton*>(this)));
        Release();
        return cancelled ? S_FALSE : S_OK;
    }
    const std::optional<orv::LoadedImage>& Face() const { return m_face; }
    HRESULT Delete();

protected:
    void* FindInterface(REFIID riid) override {
        if (riid == IID_IConnectionPointContainer) return static_cast<IConnectionPointContainer*>(this);
        return HostObject<_CommandBarButton>::FindInterface(riid);
    }
    std::vector<std::pair<const wchar_t*, DISPID>> Names() const override {
        std::vector<std::pair<const wchar_t*, DISPID>> names = {{L"Type", kType},        {L"Parent", kParent},
                                                                 {L"Delete", kDelete},    {L"PasteFace", kPasteFace},
                                                                 {L"Execute", kExecute}};
        for (auto& e : m_props.entries) names.emplace_back(e.name, e.id);
        return names;
    }
    HRESULT Member(DISPID id, WORD flags, const std::vector<VARIANT*>& args, VARIANT* r) override;

private:
    HRESULT PasteFace() {
        if (!OpenClipboard(nullptr)) return Failure(E_FAIL, L"The clipboard could not be opened.");
        orv::LoadedImage face;
        HANDLE bitmap = GetClipboardData(CF_BITMAP);
        const bool got = bitmap && orv::GetLoadedImage(bitmap, face);
        CloseClipboard();
        if (!got) return Failure(E_FAIL, L"The clipboard holds no picture.");
        m_face = std::move(face);
        return S_OK;
    }

    CommandBarObj* m_bar;  // not held; null once deleted
    ButtonEventsPoint* m_point;
    PropertyTable m_props;
    std::optional<orv::LoadedImage> m_face;
};

enum BarId : DISPID {
    kBarName = 1, kNameLocal, kBarVisible, kLeft, kTop, kRowIndex, kPosition, kControls, kBarParent, kBarDelete,
    kCount, kItem, kAdd
};

// A bar's controls collection: a view of the bar.
class ControlsObj final : public HostObject<CommandBarControls> {
public:
    explicit ControlsObj(CommandBarObj* bar);
    ~ControlsObj() override;

protected:
    std::vector<std::pair<const wchar_t*, DISPID>> Names() const override {
        return {{L"Count", kCount}, {L"Item", kItem}, {L"Add", kAdd}, {L"Parent", kBarParent}};
    }
    HRESULT Member(DISPID id, WORD flags, const std::vector<VARIANT*>& args, VARIANT* r) override;

private:
    CommandBarObj* m_bar;  // held
};

class CommandBarObj final : public HostObject<CommandBar> {
public:
    CommandBarObj(CommandBarsObj* bars, const std::wstring& name) : m_bars(bars) {
        m_props.entries = {{L"Name", kBarName, VT_BSTR},     {L"NameLocal", kNameLocal, VT_BSTR},
                           {L"Visible", kBarVisible, VT_BOOL}, {L"Left", kLeft, VT_I4},
                           {L"Top", kTop, VT_I4},             {L"RowIndex", kRowIndex, VT_I4},
                           {L"Position", kPosition, VT_I4}};
        m_props.texts[kBarName] = name;
        m_props.texts[kNameLocal] = name;
        m_props.numbers[kPosition] = msoBarTop;
    }
    ~CommandBarObj() override { DropControls(); }

    bool Alive() const { return m_bars != nullptr; }
    void Show() { m_props.numbers[kBarVisible] = 1; }
    void SetPosition(LONG position) { m_props.numbers[kPosition] = position; }
    const std::wstring& Name() { return m_props.texts[kBarName]; }
    // The bar leaves its collection: its controls go with it.
    void Detach() {
        m_bars = nullptr;
        DropControls();
    }
    std::vector<ButtonObj*>& Controls() { return m_controls; }
    HRESULT AddControl(LONG type, IDispatch** out) {
        *out = nullptr;
        if (!m_bars) return Deleted();
        if (type != msoControlButton) return Failure(E_INVALIDARG, L"Only buttons can be added.");
        auto* button = new ButtonObj(this);
        m_controls.push_back(button);  // the creator's reference
        button->AddRef();
        *out = button;
        return S_OK;
    }
    void RemoveControl(ButtonObj* button) {
        auto it = std::find(m_controls.begin(), m_controls.end(), button);
        if (it == m_controls.end()) return;
        m_controls.erase(it);
        button->Detach();
        button->Release();
    }
    HRESULT Delete();

protected:
    std::vector<std::pair<const wchar_t*, DISPID>> Names() const override {
        std::vector<std::pair<const wchar_t*, DISPID>> names = {
            {L"Controls", kControls}, {L"Parent", kBarParent}, {L"Delete", kBarDelete}};
        for (auto& e : m_props.entries) names.emplace_back(e.name, e.id);
        return names;
    }
    HRESULT Member(DISPID id, WORD flags, const std::vector<VARIANT*>& args, VARIANT* r) override;

private:
    void DropControls() {
        auto controls = std::move(m_controls);
        m_controls.clear();
        for (ButtonObj* b : controls) {
            b->Detach();
            b->Release();
        }
    }

    CommandBarsObj* m_bars;  // not held; null once deleted
    PropertyTable m_props;
    std::vector<ButtonObj*> m_controls;  // references held
};

class CommandBarsObj final : public HostObject<_CommandBars> {
public:
    CommandBarsObj() {
        auto* standard = new CommandBarObj(this, L"Standard");
        standard->Show();
        IDispatch* control = nullptr;
        standard->AddControl(msoControlButton, &control);
        if (control) control->Release();
        m_bars.push_back(standard);
    }
    ~CommandBarsObj() override {
        for (CommandBarObj* bar : m_bars) {
            bar->Detach();
            bar->Release();
        }
    }
    void RemoveBar(CommandBarObj* bar) {
        auto it = std::find(m_bars.begin(), m_bars.end(), bar);
        if (it == m_bars.end()) return;
        m_bars.erase(it);
        bar->Detach();
        bar->Release();
    }

protected:
    std::vector<std::pair<const wchar_t*, DISPID>> Names() const override {
        return {{L"Count", kCount}, {L"Item", kItem}, {L"Add", kAdd}};
    }
    HRESULT Member(DISPID id, WORD flags, const std::vector<VARIANT*>& args, VARIANT* r) override {
        if (flags & DISPATCH_PROPERTYPUT) return DISP_E_MEMBERNOTFOUND;
        switch (id) {
            case kCount: return PutLong(r, static_cast<LONG>(m_bars.size()));
            case kItem: {
                if (args.size() != 1) return DISP_E_BADPARAMCOUNT;
                if ((args[0]->vt & ~VT_BYREF) == VT_BSTR) {
                    std::wstring name;
                    ArgText(args, 0, name);
                    for (CommandBarObj* bar : m_bars)
                        if (bar->Name() == name) return PutDispatch(r, static_cast<CommandBar*>(bar));
                    return Failure(DISP_E_BADINDEX, L"No command bar has that name.");
                }
                LONG i = 0;
                if (HRESULT hr = ArgLong(args, 0, 0, i); FAILED(hr)) return hr;
                if (i < 1 || static_cast<size_t>(i) > m_bars.size())
                    return Failure(DISP_E_BADINDEX, L"Array index out of bounds.");
                return PutDispatch(r, static_cast<CommandBar*>(m_bars[i - 1]));
            }
            case kAdd: {
                std::wstring name;
                if (!args.empty() && args[0]->vt != VT_ERROR) ArgText(args, 0, name);
                LONG position = msoBarTop;
                ArgLong(args, 1, msoBarTop, position);
                auto* bar = new CommandBarObj(this, name);
                bar->SetPosition(position);
                m_bars.push_back(bar);
                return PutDispatch(r, static_cast<CommandBar*>(bar));
            }
            default: return DISP_E_MEMBERNOTFOUND;
        }
    }
    friend class CommandBarObj;

private:
    std::vector<CommandBarObj*> m_bars;  // references held
};

HRESULT ButtonObj::Delete() {
    if (!m_bar) return Deleted();
    m_bar->RemoveControl(this);
    return S_OK;
}

HRESULT ButtonObj::Member(DISPID id, WORD flags, const std::vector<VARIANT*>& args, VARIANT* r) {
    if (!m_bar) return Deleted();
    if (HRESULT hr = TakeFailure(Names(), id); FAILED(hr)) return hr;
    if (const PropertyTable::Entry* e = m_props.Find(id)) return m_props.Handle(*e, flags, args, r);
    if (flags & DISPATCH_PROPERTYPUT) return DISP_E_MEMBERNOTFOUND;
    switch (id) {
        case kType: return PutLong(r, msoControlButton);
        case kParent: return PutDispatch(r, static_cast<CommandBar*>(m_bar));
        case kDelete: return Delete();
        case kPasteFace: return PasteFace();
        case kExecute: return Click();
        default: return DISP_E_MEMBERNOTFOUND;
    }
}

ControlsObj::ControlsObj(CommandBarObj* bar) : m_bar(bar) { m_bar->AddRef(); }
ControlsObj::~ControlsObj() { m_bar->Release(); }

HRESULT ControlsObj::Member(DISPID id, WORD flags, const std::vector<VARIANT*>& args, VARIANT* r) {
    if (!m_bar->Alive()) return Deleted();
    if (flags & DISPATCH_PROPERTYPUT) return DISP_E_MEMBERNOTFOUND;
    auto& controls = m_bar->Controls();
    switch (id) {
        case kCount: return PutLong(r, static_cast<LONG>(controls.size()));
        case kItem: {
            LONG i = 0;
            if (args.size() != 1) return DISP_E_BADPARAMCOUNT;
            if (HRESULT hr = ArgLong(args, 0, 0, i); FAILED(hr)) return hr;
            if (i < 1 || static_cast<size_t>(i) > controls.size())
                return Failure(DISP_E_BADINDEX, L"Array index out of bounds.");
            return PutDispatch(r, static_cast<_CommandBarButton*>(controls[i - 1]));
        }
        case kAdd: {
            LONG type = msoControlButton;
            if (HRESULT hr = ArgLong(args, 0, msoControlButton, type); FAILED(hr)) return hr;
            IDispatch* control = nullptr;
            HRESULT hr = m_bar->AddControl(type, &control);
            if (FAILED(hr)) return hr;
            if (r) {
                r->vt = VT_DISPATCH;
                r->pdispVal = control;
            } else {
                control->Release();
            }
            return S_OK;
        }
        case kBarParent: return PutDispatch(r, static_cast<CommandBar*>(m_bar));
        default: return DISP_E_MEMBERNOTFOUND;
    }
}

HRESULT CommandBarObj::Delete() {
    if (!m_bars) return Deleted();
    AddRef();
    m_bars->RemoveBar(this);
    Release();
    return S_OK;
}

HRESULT CommandBarObj::Member(DISPID id, WORD flags, const std::vector<VARIANT*>& args, VARIANT* r) {
    if (!m_bars) return Deleted();
    if (HRESULT hr = TakeFailure(Names(), id); FAILED(hr)) return hr;
    if (const PropertyTable::Entry* e = m_props.Find(id)) return m_props.Handle(*e, flags, args, r);
    if (flags & DISPATCH_PROPERTYPUT) return DISP_E_MEMBERNOTFOUND;
    switch (id) {
        case kControls: {
            if (!r) return S_OK;
            r->vt = VT_DISPATCH;
            r->pdispVal = new ControlsObj(this);
            return S_OK;
        }
        case kBarParent: return PutDispatch(r, static_cast<_CommandBars*>(m_bars));
        case kBarDelete: return Delete();
        default: return DISP_E_MEMBERNOTFOUND;
    }
}

ButtonObj* ButtonOf(IDispatch* control) { return control ? dynamic_cast<ButtonObj*>(control) : nullptr; }

// The major version of the application (Application.Version); 0 when it cannot be read.
int MajorVersion(IDispatch* app) {
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR names[] = {const_cast<LPOLESTR>(L"Version")};
    if (!app || FAILED(app->GetIDsOfNames(IID_NULL, names, 1, 0, &id))) return 0;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT v;
    VariantInit(&v);
    int major = 0;
    if (SUCCEEDED(app->Invoke(id, IID_NULL, 0, kGet, &none, &v, nullptr, nullptr)) && v.vt == VT_BSTR && v.bstrVal)
        major = static_cast<int>(wcstol(v.bstrVal, nullptr, 10));
    VariantClear(&v);
    return major;
}

}  // namespace

HRESULT InstallCommandBars(IDispatch* app) {
    return orv::outlook::SetCommandBarsProvider(app, [](IDispatch* application, IDispatch** bars) -> HRESULT {
        *bars = nullptr;
        if (MajorVersion(application) >= 14) return DISP_E_MEMBERNOTFOUND;
        *bars = static_cast<_CommandBars*>(new CommandBarsObj());
        return S_OK;
    });
}

namespace test {

void FailOnce(const std::wstring& member, HRESULT hr) {
    std::wstring key = member;
    for (wchar_t& c : key) c = static_cast<wchar_t>(towlower(c));
    std::lock_guard<std::mutex> g(g_failLock);
    if (FAILED(hr)) PendingFailures()[key] = hr;
    else PendingFailures().erase(key);
}

HRESULT ClickButton(IDispatch* control) {
    ButtonObj* button = ButtonOf(control);
    return button ? button->Click() : E_INVALIDARG;
}

HRESULT DeleteControl(IDispatch* control) {
    ButtonObj* button = ButtonOf(control);
    return button ? button->Delete() : E_INVALIDARG;
}

bool ButtonFace(IDispatch* control, orv::LoadedImage& face) {
    ButtonObj* button = ButtonOf(control);
    if (!button || !button->Face()) return false;
    face = *button->Face();
    return true;
}

}  // namespace test
}  // namespace orv::host
