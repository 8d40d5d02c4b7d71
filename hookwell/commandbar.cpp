// The toolbar of an explorer window before the ribbon: building, finding, watching and
// removing it and its buttons, and the buttons' click sinks (explorerevents.h).
#include <algorithm>
#include <memory>

#include "afx/winapp.h"
#include "hookwell/barcalls.h"
#include "hookwell/eventmanager.h"
#include "hookwell/explorerevents.h"
#include "hookwell/reports.h"
#include "hookwell/tetherlink.h"
#include "hookwell/textreaders.h"
#include "host/commandbars.h"
#include "time/clock.h"
#include "win/clipboard.h"
#include "win/gdi.h"
#include "win/image.h"

namespace hookwell {

namespace {

// The six buttons in their order: id (also the caption's string), tooltip string, face, style.
struct BarButton {
    int id, tipId, bitmapId, style;
};
constexpr BarButton kBarButtons[] = {{33002, 33004, 223, msoButtonIconAndCaption},
                                     {33010, 33012, 235, msoButtonIconAndCaption},
                                     {33014, 33016, 241, msoButtonIconAndCaption},
                                     {33006, 33008, 236, msoButtonIconAndCaption},
                                     {33019, 33021, 242, msoButtonIconAndCaption},
                                     {33020, 33022, 249, msoButtonIcon}};

CString LoadText(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

// A setting of "Settings" whose missing or negative value is written back as 0.
int SettingWrittenBack(LPCWSTR name) {
    CWinApp* app = AfxGetApp();
    if (!app) return 0;
    int value = app->GetProfileInt(L"Settings", name, -1);
    if (value < 0) {
        app->WriteProfileInt(L"Settings", name, 0);
        value = 0;
    }
    return value;
}

template <class F>
BOOL ReportBarErrors(LPCWSTR pattern, F&& step, bool show = true) {
    try {
        step();
        return TRUE;
    } catch (_com_error& e) {
        if (show) {
            CString text;
            ReportComError(text, e, nullptr, pattern);
        }
    } catch (CException* e) {
        if (show) {
            CString text;
            ReportException(text, e, nullptr, pattern);
        } else {
            e->Delete();
        }
    }
    return FALSE;
}

long long NowSeconds() { return static_cast<long long>(orv::ClockNow().tv_sec); }

}  // namespace

CString MakeMarkerTag() { return L"_" + FormatInt(kBarNameId) + L"$"; }
CString MakeButtonTag(int id) { return FormatInt(kBarNameId) + FormatInt(id); }

void CExplorerEvents::GuardBar(LPCWSTR pattern, const std::function<void()>& step) { ReportBarErrors(pattern, step); }

// ---- click sink ---------------------------------------------------------------------------------

CComBarEventHandler::CComBarEventHandler(ITetherlink* owner, IConnectionPoint* point)
    : m_point(point), m_owner(owner) {
    if (m_point) m_point->AddRef();
    if (m_owner) m_owner->AddRef();
}

CComBarEventHandler::~CComBarEventHandler() {
    if (m_point) m_point->Release();
    if (m_owner) m_owner->Release();
}

STDMETHODIMP CComBarEventHandler::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid != IID_IUnknown && riid != IID_IDispatch && riid != DIID__CommandBarButtonEvents) return E_NOINTERFACE;
    *ppv = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
}
STDMETHODIMP_(ULONG) CComBarEventHandler::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_refs)); }
STDMETHODIMP_(ULONG) CComBarEventHandler::Release() {
    LONG left = InterlockedDecrement(&m_refs);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
}
STDMETHODIMP CComBarEventHandler::GetTypeInfoCount(UINT*) { return E_NOTIMPL; }
STDMETHODIMP CComBarEventHandler::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }
STDMETHODIMP CComBarEventHandler::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }

STDMETHODIMP CComBarEventHandler::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                                         UINT*) {
    if (id != 1) return S_OK;
    IDispatch* control = nullptr;
    BOOL cancel = FALSE;  // never written back: the built-in action goes on
    for (UINT i = params ? params->cArgs : 0; i > 0; --i) {
        const VARIANT& v = params->rgvarg[i - 1];
        if (v.vt == VT_DISPATCH && !control) control = v.pdispVal;
        if (v.vt == (VT_BOOL | VT_BYREF) && v.pboolVal) cancel = *v.pboolVal == VARIANT_TRUE;
    }
    OnClick(control, &cancel);
    return S_OK;
}

void CComBarEventHandler::OnClick(IDispatch* control, BOOL*) {
    if (!control || !m_owner) return;
    int command = 0;
    const BOOL read = ReportBarErrors(L"%s (OnBarClick)", [&] {
        IDispatch* button = nullptr;
        if (FAILED(control->QueryInterface(IID__CommandBarButton, reinterpret_cast<void**>(&button))) || !button)
            throw ComErrorOf(E_POINTER);
        bar::Ref held(button);
        // Text that is not a number reads as 0.
        command = OnActionCommand(bar::Text(button, L"OnAction"));
    });
    if (read) m_owner->OnBarClick(command);
}

ULONG CComBarEventHandler::Disconnect() {
    if (m_owner) m_owner->Release();
    m_owner = nullptr;
    if (m_point) {
        m_point->Unadvise(m_cookie);
        m_point->Release();
        m_point = nullptr;
    }
    return Release();
}

// ---- button records -----------------------------------------------------------------------------

CCommandBarButtonInfo::CCommandBarButtonInfo(ITetherlink* owner, const CString& tag) : m_owner(owner), m_tag(tag) {
    if (m_owner) m_owner->AddRef();
}

CCommandBarButtonInfo::~CCommandBarButtonInfo() {
    delete m_lastRefind;
    UnadviseClick();
    if (m_control) m_control->Release();
    if (m_owner) m_owner->Release();
}

int CCommandBarButtonInfo::GetStyle() { return static_cast<int>(bar::Long(m_control, L"Style")); }
void CCommandBarButtonInfo::SetStyle(int style) { bar::Put(m_control, L"Style", _variant_t(long(style))); }

void CCommandBarButtonInfo::SetControl(IDispatch* control) {
    if (control) control->AddRef();
    if (m_control) m_control->Release();
    m_control = control;
}

void CCommandBarButtonInfo::SetTag(int id) {
    m_tag = MakeButtonTag(id);
    if (m_control && bar::Text(m_control, L"Tag") != m_tag) bar::Put(m_control, L"Tag", _variant_t(m_tag.GetString()));
}

BOOL CCommandBarButtonInfo::IsAlive(CExplorerEvents* window) {
    if (m_control) {
        IDispatch* parent = nullptr;
        ReportBarErrors(L"", [&] { parent = bar::Object(m_control, L"Parent"); }, false);
        if (parent) {
            parent->Release();
            return TRUE;
        }
        m_control->Release();
        m_control = nullptr;
    }
    if (!window) return FALSE;
    const long long now = NowSeconds();
    if (m_lastRefind && now - *m_lastRefind < kBarRefindSeconds && now >= *m_lastRefind) return FALSE;
    if (!m_lastRefind) m_lastRefind = new long long(0);
    *m_lastRefind = now;
    bar::Ref found(window->FindControlByTag(m_tag));
    if (!found) return FALSE;
    SetControl(found.p);
    AdviseClick();
    return IsAlive(nullptr);
}

BOOL CCommandBarButtonInfo::AdviseClick() {
    UnadviseClick();
    if (!m_control) return FALSE;
    IConnectionPointContainer* container = nullptr;
    if (FAILED(m_control->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container))) ||
        !container)
        return FALSE;
    IConnectionPoint* point = nullptr;
    container->FindConnectionPoint(DIID__CommandBarButtonEvents, &point);
    container->Release();
    if (!point) return FALSE;
    m_clickSink = new CComBarEventHandler(m_owner, point);
    point->Advise(static_cast<IDispatch*>(m_clickSink), &m_clickSink->m_cookie);
    point->Release();
    return TRUE;
}

void CCommandBarButtonInfo::UnadviseClick() {
    if (!m_clickSink) return;
    CComBarEventHandler* sink = m_clickSink;
    m_clickSink = nullptr;
    sink->Disconnect();
}

// ---- the window's toolbar -----------------------------------------------------------------------

void CExplorerEvents::AddCommandBars(BOOL atCreation) {
    CEventManager* manager = GetEventManager();
    if (manager && manager->GetOutlookVersion() > 3) return;
    if (SettingWrittenBack(L"BlockToolbarLoad") == 1) return;
    RemoveButtons();
    bar::Ref bars(GetCommandBars(atCreation));
    if (!bars) return;
    if (!AddCommandBar(bars.p)) return;
    bar::Ref commandBar(GetCommandBar());
    if (!commandBar) return;
    for (const BarButton& b : kBarButtons) AddCommandBarItem(b.id, b.tipId, b.bitmapId, b.style, commandBar.p);
    RestoreBarState(GetCurrentFolderId());
}

BOOL CExplorerEvents::AddCommandBar(IDispatch* commandBars) {
    if (!commandBars) return FALSE;
    BOOL result = FALSE;
    const BOOL ok = ReportBarErrors(L"%s (AddCommandBar)", [&] {
        const _variant_t temporary(short(-1));
        bar::Ref commandBar(bar::Object(commandBars, L"Add",
                                        {_variant_t(LoadText(kBarNameId).GetString()), _variant_t(long(msoBarTop)),
                                         _variant_t(short(0)), temporary}));
        if (!commandBar) return;
        result = TRUE;
        bar::Ref controls(bar::Object(commandBar.p, L"Controls"));
        if (!controls) return;
        bar::Ref marker(bar::Object(controls.p, L"Add",
                                    {_variant_t(long(msoControlButton)), bar::Missing(), bar::Missing(),
                                     bar::Missing(), temporary}));
        if (!marker) {
            bar::Get(commandBar.p, L"Delete");
            return;
        }
        bar::Put(marker.p, L"Visible", _variant_t(false));
        bar::Put(marker.p, L"Enabled", _variant_t(false));
        bar::Put(marker.p, L"Tag", _variant_t(MakeMarkerTag().GetString()));
        bar::Put(commandBar.p, L"Visible", _variant_t(false));
        m_hasCommandBar = TRUE;
    });
    return ok && result;
}

BOOL CExplorerEvents::AddCommandBarItem(int id, int tipId, int bitmapId, int style, IDispatch* commandBar) {
    CWinApp* app = AfxGetApp();
    const bool showFaceErrors = app && app->GetProfileInt(L"Settings", L"ShowToolbarException", 0) == 1;
    const bool captionsOnly = SettingWrittenBack(L"BlockToolbarBitmapLoad") == 1;
    bar::Ref ownBar;
    if (!commandBar) {
        ownBar.p = GetCommandBar();
        commandBar = ownBar.p;
    }
    if (!commandBar) return FALSE;
    bar::Ref controls(bar::Object(commandBar, L"Controls"));
    if (!controls) return FALSE;
    ITetherlink* owner = nullptr;
    if (!m_owner || FAILED(m_owner->QueryInterface(IID_ITetherlink, reinterpret_cast<void**>(&owner))) || !owner)
        return FALSE;
    // Freed here unless it joins the window's buttons.
    auto record = std::make_unique<CCommandBarButtonInfo>(owner, CString());
    owner->Release();
    ReportBarErrors(L"%s (_AddCommandBarItem)", [&] {
        bar::Ref control(FindControlByTag(MakeButtonTag(id)));
        if (!control)
            control.p = bar::Object(controls.p, L"Add",
                                    {_variant_t(long(msoControlButton)), bar::Missing(), bar::Missing(),
                                     bar::Missing(), _variant_t(short(-1))});
        IDispatch* button = nullptr;
        if (control) control.p->QueryInterface(IID__CommandBarButton, reinterpret_cast<void**>(&button));
        record->SetControl(button);
        if (button) button->Release();
    });
    if (!record->m_control) return FALSE;
    IDispatch* button = record->m_control;
    record->SetTag(id);
    if (captionsOnly) style = msoButtonCaption;
    const CString tip = LoadText(tipId);
    bar::Put(button, L"Caption", _variant_t(LoadText(id).GetString()));
    bar::Put(button, L"OnAction", _variant_t(FormatInt(id).GetString()));
    bar::Put(button, L"TooltipText", _variant_t(tip.GetString()));
    bar::Put(button, L"DescriptionText", _variant_t(tip.GetString()));
    bar::Put(button, L"HelpFile", _variant_t(L""));
    bar::Put(button, L"BeginGroup", _variant_t(false));
    bar::Put(button, L"Visible", _variant_t(true));
    bar::Put(button, L"HelpContextId", _variant_t(0L));
    bar::Put(button, L"Style", _variant_t(long(style)));
    bar::Put(button, L"Enabled", _variant_t(true));
    record->m_id = id;
    if (!captionsOnly && bitmapId != 0) {
        if (HBITMAP face = ::LoadBitmapW(AfxGetResourceHandle(), MAKEINTRESOURCEW(bitmapId))) {
            bool placed = false;
            if (::OpenClipboard(nullptr)) {
                ::EmptyClipboard();
                placed = ::SetClipboardData(CF_BITMAP, face) != nullptr;
                ::CloseClipboard();
            }
            if (!placed) ::DeleteObject(face);
            if (placed) {
                CString pattern = L"%s (CommandBarBitmap)";
                ReportBarErrors(pattern, [&] { bar::Get(button, L"PasteFace"); }, showFaceErrors);
            }
        }
    }
    if (!record->AdviseClick()) return FALSE;
    m_buttons.push_back(record.release());
    return TRUE;
}

IDispatch* CExplorerEvents::GetCommandBars(BOOL quiet) {
    IDispatch* bars = nullptr;
    ReportBarErrors(
        L"%s (GetCommandBars)",
        [&] {
            IDispatch* explorer = nullptr;
            if (!m_source ||
                FAILED(m_source->QueryInterface(IID__Explorer, reinterpret_cast<void**>(&explorer))) || !explorer)
                return;
            bar::Ref held(explorer);
            bars = bar::Object(explorer, L"CommandBars");
        },
        !quiet);
    return bars;
}

IDispatch* CExplorerEvents::GetCommandBar() {
    if (!m_hasCommandBar) return nullptr;
    if (bar::Ref marker{FindControlByTag(MakeMarkerTag())}) {
        IDispatch* parent = nullptr;
        ReportBarErrors(L"", [&] { parent = bar::Object(marker.p, L"Parent"); }, false);
        return parent;
    }
    bar::Ref bars(GetCommandBars(TRUE));
    if (!bars) return nullptr;
    IDispatch* found = nullptr;
    ReportBarErrors(
        L"", [&] { found = bar::Object(bars.p, L"Item", {_variant_t(LoadText(kBarNameId).GetString())}); }, false);
    return found;
}

IDispatch* CExplorerEvents::FindControlByTag(const CString& tag) {
    if (tag.IsEmpty()) return nullptr;
    bar::Ref bars(GetCommandBars(TRUE));
    if (!bars) return nullptr;
    IDispatch* found = nullptr;
    ReportBarErrors(
        L"",
        [&] {
            const long barCount = bar::Long(bars.p, L"Count");
            for (long b = 1; b <= barCount && !found; ++b) {
                bar::Ref commandBar(bar::Object(bars.p, L"Item", {_variant_t(int(b), VT_INT)}));
                if (!commandBar) continue;
                bar::Ref controls(bar::Object(commandBar.p, L"Controls"));
                if (!controls) continue;
                const long count = bar::Long(controls.p, L"Count");
                for (long c = 1; c <= count; ++c) {
                    bar::Ref control(bar::Object(controls.p, L"Item", {_variant_t(int(c), VT_INT)}));
                    if (control && bar::Long(control.p, L"Type") == msoControlButton &&
                        bar::Text(control.p, L"Tag") == tag) {
                        found = control.Take();
                        break;
                    }
                }
            }
        },
        false);
    return found;
}

BOOL CExplorerEvents::RemoveCommandBar() {
    if (!m_hasCommandBar || m_closed) return TRUE;
    while (!m_buttons.empty()) {
        CCommandBarButtonInfo* record = m_buttons.back();
        m_buttons.pop_back();
        if (record->IsAlive(this)) bar::Get(record->m_control, L"Delete", {bar::Missing()});
        delete record;
    }
    bar::Ref commandBar(GetCommandBar());
    if (!commandBar) return FALSE;
    bar::Get(commandBar.p, L"Delete");
    m_closed = TRUE;
    m_hasCommandBar = FALSE;
    return TRUE;
}

void CExplorerEvents::RemoveButtons() {
    // Outlook's errors while deleting are reported; the records go in every case.
    ReportBarErrors(L"%s (RemoveCommandBar)", [&] { RemoveCommandBar(); });
    while (!m_buttons.empty()) {
        delete m_buttons.back();
        m_buttons.pop_back();
    }
}

}  // namespace hookwell
