// Explorers and their events: the connection points of the model's objects, the explorer
// objects (each with its folder, selection and window), the Explorers collection, and the
// test interface that opens, activates, switches and closes them.
#include <algorithm>
#include <cstdio>

#include "com/comcp.h"
#include "mapi/mapitest.h"
#include "outlook/olobjects.h"

namespace orv::outlook {

// ---- connection points ------------------------------------------------------------------------

EventPoint::~EventPoint() { Clear(); }

STDMETHODIMP EventPoint::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid != IID_IUnknown && riid != IID_IConnectionPoint) return E_NOINTERFACE;
    *ppv = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
}

HRESULT EventPoint::Find(REFIID riid, IConnectionPoint** cp) {
    if (!cp) return E_POINTER;
    *cp = nullptr;
    if (riid != m_iid) return CONNECT_E_NOCONNECTION;
    AddRef();
    *cp = this;
    return S_OK;
}

STDMETHODIMP EventPoint::GetConnectionInterface(IID* iid) {
    if (!iid) return E_POINTER;
    *iid = m_iid;
    return S_OK;
}

STDMETHODIMP EventPoint::GetConnectionPointContainer(IConnectionPointContainer** cpc) {
    if (!cpc) return E_POINTER;
    m_container->AddRef();
    *cpc = m_container;
    return S_OK;
}

STDMETHODIMP EventPoint::Advise(IUnknown* sink, DWORD* cookie) {
    if (!sink || !cookie) return E_POINTER;
    *cookie = 0;
    IDispatch* d = nullptr;
    if (FAILED(sink->QueryInterface(m_iid, reinterpret_cast<void**>(&d))) || !d) return CONNECT_E_CANNOTCONNECT;
    std::lock_guard<std::mutex> g(m_lock);
    *cookie = m_next++;
    m_sinks.emplace_back(*cookie, d);
    return S_OK;
}

STDMETHODIMP EventPoint::Unadvise(DWORD cookie) {
    IDispatch* gone = nullptr;
    {
        std::lock_guard<std::mutex> g(m_lock);
        auto it = std::find_if(m_sinks.begin(), m_sinks.end(), [&](auto& s) { return s.first == cookie; });
        if (it == m_sinks.end()) return CONNECT_E_NOCONNECTION;
        gone = it->second;
        m_sinks.erase(it);
    }
    gone->Release();
    return S_OK;
}

STDMETHODIMP EventPoint::EnumConnections(IEnumConnections** e) {
    std::vector<CONNECTDATA> items;
    {
        std::lock_guard<std::mutex> g(m_lock);
        for (auto& [cookie, sink] : m_sinks) {
            sink->AddRef();
            items.push_back({sink, cookie});
        }
    }
    return orv::com::MakeEnumConnections(std::move(items), 0, e);
}

void EventPoint::Clear() {
    std::vector<std::pair<DWORD, IDispatch*>> sinks;
    {
        std::lock_guard<std::mutex> g(m_lock);
        sinks.swap(m_sinks);
    }
    for (auto& s : sinks) s.second->Release();
}

void EventPoint::Fire(const AppRef& app, DISPID id, const wchar_t* name, std::vector<VARIANT> args) {
    // A snapshot: sinks may advise and unadvise while they are called.
    std::vector<IDispatch*> sinks;
    {
        std::lock_guard<std::mutex> g(m_lock);
        for (auto& s : m_sinks) {
            s.second->AddRef();
            sinks.push_back(s.second);
        }
    }
    std::reverse(args.begin(), args.end());
    for (IDispatch* sink : sinks) {
        DISPPARAMS dp{args.empty() ? nullptr : args.data(), nullptr, static_cast<UINT>(args.size()), 0};
        EXCEPINFO ei{};
        HRESULT hr = S_OK;
        std::wstring why;
        try {
            hr = sink->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &dp, nullptr, &ei, nullptr);
        } catch (...) {
            why = L"threw an exception";
        }
        if (why.empty() && FAILED(hr)) {
            wchar_t code[16];
            std::swprintf(code, 16, L"0x%08X", static_cast<unsigned>(hr == DISP_E_EXCEPTION && ei.scode ? ei.scode : hr));
            why = std::wstring(L"failed with ") + code;
            if (ei.bstrDescription && *ei.bstrDescription) why += std::wstring(L": ") + ei.bstrDescription;
        }
        ClearExcepInfo(&ei);
        if (!why.empty()) {
            std::lock_guard<std::mutex> g(app->lock);
            app->sinkFaults.push_back(std::wstring(L"A sink of the event ") + name + L" " + why + L".");
        }
        sink->Release();
    }
}

namespace {

// ---- explorers ------------------------------------------------------------------------------

void EnsureExplorerClass() {
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = kExplorerWindowClass;
        wc.style = CS_GLOBALCLASS;
        return RegisterClassExW(&wc) != 0;
    }();
    (void)registered;
}

HRESULT InboxEid(const AppRef& app, Bytes& eid) {
    IMAPISession* s = nullptr;
    HRESULT hr = app->Session(&s);
    if (FAILED(hr)) return hr;
    IMsgStore* store = nullptr;
    hr = orv::mapi::test::OpenDefaultStore(s, &store);
    s->Release();
    if (FAILED(hr)) return Fail(hr, L"The default store could not be opened.");
    hr = DefaultFolderEid(app, store, olFolderInbox, eid);
    store->Release();
    return hr;
}

class ExplorerObj final : public DispObject, public IConnectionPointContainer {
public:
    ExplorerObj(AppRef app, Bytes folder)
        : DispObject(std::move(app)), m_folder(std::move(folder)),
          m_events(static_cast<DispObject*>(this), this, DIID_ExplorerEvents) {}
    ~ExplorerObj() override {
        for (IDispatch* d : m_selection) d->Release();
        if (m_commandBars) m_commandBars->Release();
        if (m_window) DestroyWindow(m_window);
    }

    ORV_OL_DISPATCH_MEMBERS
    STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
    STDMETHODIMP FindConnectionPoint(REFIID riid, IConnectionPoint** cp) override { return m_events.Find(riid, cp); }

    void Fire(DISPID id, const wchar_t* name, std::vector<VARIANT> args = {}) {
        m_events.Fire(m_app, id, name, std::move(args));
    }
    // The folder shown (the Inbox when none was given).
    HRESULT Folder(Bytes& eid) {
        {
            std::lock_guard<std::mutex> g(m_app->lock);
            eid = m_folder;
        }
        return eid.empty() ? InboxEid(m_app, eid) : S_OK;
    }
    void SetFolder(const Bytes& eid) {
        std::vector<IDispatch*> old;
        {
            std::lock_guard<std::mutex> g(m_app->lock);
            m_folder = eid;
            old.swap(m_selection);
        }
        for (IDispatch* d : old) d->Release();
        UpdateCaption();
    }
    void SetSelection(const std::vector<IDispatch*>& items) {
        for (IDispatch* d : items) d->AddRef();
        std::vector<IDispatch*> old;
        {
            std::lock_guard<std::mutex> g(m_app->lock);
            old.swap(m_selection);
            m_selection = items;
        }
        for (IDispatch* d : old) d->Release();
    }
    std::vector<IDispatch*> Selection() {
        std::lock_guard<std::mutex> g(m_app->lock);
        return m_selection;
    }
    void CreateWindowOf() {
        EnsureExplorerClass();
        m_window = CreateWindowExW(0, kExplorerWindowClass, L"", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600, nullptr,
                                   nullptr, nullptr, nullptr);
        UpdateCaption();
    }
    void DestroyWindowOf() {
        if (m_window) DestroyWindow(m_window);
        m_window = nullptr;
    }
    HWND Window() const { return m_window; }
    void Closed() {
        m_events.Clear();
        // The window's command bars go with it.
        IDispatch* bars = nullptr;
        {
            std::lock_guard<std::mutex> g(m_app->lock);
            std::swap(bars, m_commandBars);
        }
        if (bars) bars->Release();
    }
    HRESULT CommandBars(VARIANT* r) {
        IDispatch* bars = nullptr;
        CommandBarsProvider provider;
        {
            std::lock_guard<std::mutex> g(m_app->lock);
            bars = m_commandBars;
            if (bars) bars->AddRef();
            provider = m_app->commandBars;
        }
        if (!bars) {
            if (!provider) return DISP_E_MEMBERNOTFOUND;
            HRESULT hr = provider(m_app->app, &bars);
            if (FAILED(hr)) return hr;
            if (!bars) return Fail(E_FAIL, L"The command bars could not be made.");
            std::lock_guard<std::mutex> g(m_app->lock);
            if (m_commandBars) {
                bars->Release();
                bars = m_commandBars;
            } else {
                m_commandBars = bars;
            }
            bars->AddRef();
        }
        return PutObject(r, bars);
    }

protected:
    const IID& PrimaryIid() const override { return IID__Explorer; }
    void* FindInterface(REFIID riid) override {
        if (riid == IID_IConnectionPointContainer) return static_cast<IConnectionPointContainer*>(this);
        return nullptr;
    }
    std::vector<Member> Members() const override {
        return {{L"Selection", 0x2202}, {L"CurrentFolder", 0x2101}, {L"Caption", 0x2111}, {L"Close", 0x2103},
                {L"Display", 0x2104}, {L"Activate", 0x2133}, {L"Application", 0xF000}, {L"Class", 0xF00A},
                {L"Session", 0xF00B}, {L"Parent", 0xF001}, {L"CommandBars", 0x2100}};
    }
    HRESULT Call(DISPID id, bool put, Args& a, VARIANT* r) override;

private:
    std::wstring Caption() {
        Bytes eid;
        if (FAILED(Folder(eid))) return L"";
        IMAPIFolder* f = nullptr;
        if (FAILED(OpenFolder(m_app, eid, &f))) return L"";
        std::wstring name = GetText(f, PR_DISPLAY_NAME_W).value_or(L"");
        f->Release();
        return name;
    }
    void UpdateCaption() {
        if (m_window) SetWindowTextW(m_window, Caption().c_str());
    }

    Bytes m_folder;
    std::vector<IDispatch*> m_selection;  // references held
    IDispatch* m_commandBars = nullptr;   // held once made
    HWND m_window = nullptr;
    EventPoint m_events;
};

ExplorerObj* ExplorerOf(IDispatch* d) { return d ? dynamic_cast<ExplorerObj*>(d) : nullptr; }

VARIANT DispArg(IDispatch* d) {
    VARIANT v;
    v.vt = VT_DISPATCH;
    v.pdispVal = d;
    return v;
}

HRESULT Activate(ExplorerObj* e) {
    IDispatch* previous = nullptr;
    {
        std::lock_guard<std::mutex> g(e->App()->lock);
        previous = e->App()->activeExplorer;
        if (previous == static_cast<DispObject*>(e)) return S_FALSE;
        if (std::find(e->App()->explorers.begin(), e->App()->explorers.end(), static_cast<DispObject*>(e)) ==
            e->App()->explorers.end())
            return Fail(E_FAIL, L"The explorer is closed.");
        if (previous) previous->AddRef();
        e->App()->activeExplorer = static_cast<DispObject*>(e);
    }
    if (previous) {
        ExplorerOf(previous)->Fire(kEventDeactivate, L"Deactivate");
        previous->Release();
    }
    e->Fire(kEventActivate, L"Activate");
    return S_OK;
}

HRESULT Close(ExplorerObj* e) {
    IDispatch* self = static_cast<DispObject*>(e);
    {
        std::lock_guard<std::mutex> g(e->App()->lock);
        auto& list = e->App()->explorers;
        if (std::find(list.begin(), list.end(), self) == list.end()) return S_FALSE;
    }
    self->AddRef();
    e->Fire(kEventClose, L"Close");
    IDispatch* next = nullptr;
    bool wasActive = false;
    {
        std::lock_guard<std::mutex> g(e->App()->lock);
        auto& list = e->App()->explorers;
        list.erase(std::remove(list.begin(), list.end(), self), list.end());
        wasActive = e->App()->activeExplorer == self;
        if (wasActive) e->App()->activeExplorer = nullptr;
        if (wasActive && !list.empty()) next = list.back();
        if (next) next->AddRef();
    }
    e->DestroyWindowOf();
    e->Closed();
    self->Release();  // the collection's reference
    self->Release();
    if (next) {
        Activate(ExplorerOf(next));
        next->Release();
    }
    return S_OK;
}

HRESULT SwitchTo(ExplorerObj* e, IDispatch* folder) {
    Bytes eid = FolderEidOf(folder);
    if (eid.empty()) return Fail(E_INVALIDARG, L"The folder is not valid.");
    VARIANT_BOOL cancel = VARIANT_FALSE;
    VARIANT c;
    c.vt = VT_BOOL | VT_BYREF;
    c.pboolVal = &cancel;
    e->Fire(kEventBeforeFolderSwitch, L"BeforeFolderSwitch", {DispArg(folder), c});
    if (cancel != VARIANT_FALSE) return S_FALSE;
    e->SetFolder(eid);
    e->Fire(kEventFolderSwitch, L"FolderSwitch");
    e->Fire(kEventSelectionChange, L"SelectionChange");
    return S_OK;
}

class ExplorersObj final : public DispObject, public IConnectionPointContainer {
public:
    explicit ExplorersObj(AppRef app)
        : DispObject(std::move(app)), m_events(static_cast<DispObject*>(this), this, DIID_ExplorersEvents) {}

    ORV_OL_DISPATCH_MEMBERS
    STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
    STDMETHODIMP FindConnectionPoint(REFIID riid, IConnectionPoint** cp) override { return m_events.Find(riid, cp); }
    void Fire(DISPID id, const wchar_t* name, std::vector<VARIANT> args) {
        m_events.Fire(m_app, id, name, std::move(args));
    }
    void Clear() { m_events.Clear(); }

protected:
    const IID& PrimaryIid() const override { return IID__Explorers; }
    void* FindInterface(REFIID riid) override {
        if (riid == IID_IConnectionPointContainer) return static_cast<IConnectionPointContainer*>(this);
        return nullptr;
    }
    std::vector<Member> Members() const override {
        return {{L"Count", 0x50}, {L"Item", 0x51}, {L"Add", 0x5F}, {L"Application", 0xF000}, {L"Class", 0xF00A},
                {L"Session", 0xF00B}, {L"Parent", 0xF001}};
    }
    HRESULT Call(DISPID id, bool put, Args& a, VARIANT* r) override {
        if (put) return DISP_E_MEMBERNOTFOUND;
        HRESULT hr = S_OK;
        switch (id) {
            case 0x50: {
                if (FAILED(hr = NeedArgs(a, 0, 0))) return hr;
                EnsureFirstExplorer(m_app);
                std::lock_guard<std::mutex> g(m_app->lock);
                return PutLong(r, static_cast<LONG>(m_app->explorers.size()));
            }
            case 0x51: {
                if (FAILED(hr = NeedArgs(a, 1, 1))) return hr;
                LONG i = 0;
                if (FAILED(hr = a.Long(0, i))) return hr;
                EnsureFirstExplorer(m_app);
                std::lock_guard<std::mutex> g(m_app->lock);
                if (i < 1 || static_cast<size_t>(i) > m_app->explorers.size())
                    return Fail(DISP_E_BADINDEX, L"Array index out of bounds.");
                m_app->explorers[i - 1]->AddRef();
                return PutObject(r, m_app->explorers[i - 1]);
            }
            case 0x5F: {
                // Add(Folder, DisplayMode): a new explorer, not yet shown.
                if (FAILED(hr = NeedArgs(a, 1, 2))) return hr;
                IDispatch* folder = nullptr;
                if (FAILED(hr = a.Object(0, &folder))) return hr;
                IDispatch* e = nullptr;
                hr = AddExplorer(m_app, folder, &e);
                if (folder) folder->Release();
                return FAILED(hr) ? hr : PutObject(r, e);
            }
            case 0xF000:
            case 0xF001: return AppOf(m_app, r);
            case 0xF00A: return PutLong(r, 60);  // olExplorers
            case 0xF00B: return PutObject(r, NewNamespace(m_app));
            default: return DISP_E_MEMBERNOTFOUND;
        }
    }

private:
    EventPoint m_events;
};

HRESULT ExplorerObj::Call(DISPID id, bool put, Args& a, VARIANT* r) {
    HRESULT hr = S_OK;
    if (put) {
        if (id != 0x2101) return DISP_E_MEMBERNOTFOUND;
        VARIANT* v = a.Value();
        if (!v || v->vt != VT_DISPATCH || !v->pdispVal) return Fail(E_INVALIDARG, L"The folder is not valid.");
        hr = SwitchTo(this, v->pdispVal);
        return FAILED(hr) ? hr : S_OK;
    }
    if (FAILED(hr = NeedArgs(a, 0, id == 0x2104 ? 1 : 0))) return hr;
    switch (id) {
        case 0x2202: return PutObject(r, NewList(m_app, Selection(), IID__Selection, 74));  // olSelection
        case 0x2101: {
            Bytes eid;
            if (FAILED(hr = Folder(eid))) return hr;
            return PutObject(r, NewFolder(m_app, eid));
        }
        case 0x2111: return PutString(r, Caption());
        case 0x2100: return CommandBars(r);
        case 0x2103: return Close(this);
        case 0x2104:
        case 0x2133: Activate(this); return S_OK;
        case 0xF000:
        case 0xF001: return AppOf(m_app, r);
        case 0xF00A: return PutLong(r, 34);  // olExplorer
        case 0xF00B: return PutObject(r, NewNamespace(m_app));
        default: return DISP_E_MEMBERNOTFOUND;
    }
}

}  // namespace

// ---- shared with the application -----------------------------------------------------------------

IDispatch* NewExplorers(const AppRef& app) { return static_cast<DispObject*>(new ExplorersObj(app)); }

void DropExplorers(const AppRef& app) {
    std::vector<IDispatch*> list;
    IDispatch* explorers = nullptr;
    {
        std::lock_guard<std::mutex> g(app->lock);
        list.swap(app->explorers);
        app->activeExplorer = nullptr;
        explorers = app->explorersObj;
        app->explorersObj = nullptr;
    }
    for (IDispatch* d : list) {
        ExplorerOf(d)->DestroyWindowOf();
        ExplorerOf(d)->Closed();
        d->Release();
    }
    if (explorers) {
        static_cast<ExplorersObj*>(static_cast<DispObject*>(explorers))->Clear();
        explorers->Release();
    }
}

HRESULT AddExplorer(const AppRef& app, IDispatch* folder, IDispatch** out) {
    *out = nullptr;
    Bytes eid;
    if (folder && (eid = FolderEidOf(folder)).empty()) return Fail(E_INVALIDARG, L"The folder is not valid.");
    auto* e = new ExplorerObj(app, eid);
    e->CreateWindowOf();
    IDispatch* self = static_cast<DispObject*>(e);
    IDispatch* explorers = nullptr;
    {
        std::lock_guard<std::mutex> g(app->lock);
        app->explorerOpened = true;
        self->AddRef();
        app->explorers.push_back(self);
        explorers = app->explorersObj;
        if (explorers) explorers->AddRef();
    }
    if (explorers) {
        static_cast<ExplorersObj*>(static_cast<DispObject*>(explorers))->Fire(kEventNewExplorer, L"NewExplorer", {DispArg(self)});
        explorers->Release();
    }
    *out = self;
    return S_OK;
}

void EnsureFirstExplorer(const AppRef& app) {
    {
        std::lock_guard<std::mutex> g(app->lock);
        if (app->explorerOpened || !app->app) return;
    }
    IDispatch* e = nullptr;
    if (SUCCEEDED(AddExplorer(app, nullptr, &e))) {
        Activate(ExplorerOf(e));
        e->Release();
    }
}

IDispatch* ActiveExplorerOf(const AppRef& app) {
    EnsureFirstExplorer(app);
    std::lock_guard<std::mutex> g(app->lock);
    if (app->activeExplorer) app->activeExplorer->AddRef();
    return app->activeExplorer;
}

void CloseExplorers(const AppRef& app) {
    for (;;) {
        IDispatch* last = nullptr;
        {
            std::lock_guard<std::mutex> g(app->lock);
            if (app->explorers.empty()) return;
            last = app->explorers.back();
            last->AddRef();
        }
        Close(ExplorerOf(last));
        last->Release();
    }
}

// ---- test interface ------------------------------------------------------------------------------

namespace test {

HRESULT OpenExplorer(IDispatch* app, IDispatch* folder, IDispatch** explorer) {
    auto* a = dynamic_cast<DispObject*>(app);
    if (!a || a->App()->app != app) return E_INVALIDARG;
    IDispatch* e = nullptr;
    HRESULT hr = AddExplorer(a->App(), folder, &e);
    if (FAILED(hr)) return hr;
    Activate(ExplorerOf(e));
    if (explorer) *explorer = e;
    else e->Release();
    return S_OK;
}

HRESULT ActivateExplorer(IDispatch* explorer) {
    ExplorerObj* e = ExplorerOf(explorer);
    return e ? Activate(e) : E_INVALIDARG;
}

HRESULT CloseExplorer(IDispatch* explorer) {
    ExplorerObj* e = ExplorerOf(explorer);
    return e ? Close(e) : E_INVALIDARG;
}

HRESULT SwitchFolder(IDispatch* explorer, IDispatch* folder) {
    ExplorerObj* e = ExplorerOf(explorer);
    return e ? SwitchTo(e, folder) : E_INVALIDARG;
}

HRESULT SelectItems(IDispatch* explorer, const std::vector<IDispatch*>& items) {
    ExplorerObj* e = ExplorerOf(explorer);
    if (!e) return E_INVALIDARG;
    e->SetSelection(items);
    e->Fire(kEventSelectionChange, L"SelectionChange");
    return S_OK;
}

HWND ExplorerWindow(IDispatch* explorer) {
    ExplorerObj* e = ExplorerOf(explorer);
    return e ? e->Window() : nullptr;
}

HRESULT SetSelection(IDispatch* app, const std::vector<IDispatch*>& items) {
    auto* a = dynamic_cast<DispObject*>(app);
    if (!a || a->App()->app != app) return E_INVALIDARG;
    IDispatch* active = ActiveExplorerOf(a->App());
    if (!active) return E_FAIL;
    HRESULT hr = SelectItems(active, items);
    active->Release();
    return hr;
}

std::vector<std::wstring> TakeSinkFaults(IDispatch* app) {
    auto* a = dynamic_cast<DispObject*>(app);
    if (!a) return {};
    std::lock_guard<std::mutex> g(a->App()->lock);
    std::vector<std::wstring> out;
    out.swap(a->App()->sinkFaults);
    return out;
}

}  // namespace test
}  // namespace orv::outlook
