// The sinks of Outlook's explorer windows and of the Explorers collection (explorerevents.h).
#include "hookwell/explorerevents.h"

#include <algorithm>

#include "hookwell/barcalls.h"
#include "hookwell/eventmanager.h"
#include "hookwell/reports.h"
#include "hookwell/tetherlink.h"
#include "win/message.h"
#include "win/window.h"

namespace hookwell {

namespace {

// Arguments of an event by their type: the first object, the first VARIANT_BOOL by reference.
IDispatch* FirstObjectArgument(const DISPPARAMS* params) {
    for (UINT i = params ? params->cArgs : 0; i > 0; --i) {
        const VARIANT& v = params->rgvarg[i - 1];
        if (v.vt == VT_DISPATCH) return v.pdispVal;
    }
    return nullptr;
}

// A VARIANT_BOOL argument handed to a handler as a BOOL of its own (never written back).
class CVarBool {
public:
    explicit CVarBool(const DISPPARAMS* params) {
        for (UINT i = params ? params->cArgs : 0; i > 0; --i) {
            const VARIANT& v = params->rgvarg[i - 1];
            if (v.vt == (VT_BOOL | VT_BYREF)) {
                m_value = v.pboolVal && *v.pboolVal == VARIANT_TRUE;
                break;
            }
        }
    }
    virtual ~CVarBool() = default;
    BOOL* Get() { return &m_value; }

private:
    BOOL m_value = FALSE;
};

void ShowAdviseError(const CString& step, const _com_error& error) {
    CString text;
    ReportComError(text, error, nullptr, CString(L"%s (AdviseEvents):") + step);
}
void ShowAdviseError(const CString& step, CException* exception) {
    CString text;
    ReportException(text, exception, nullptr, CString(L"%s (AdviseEvents):") + step);
}

// Outlook's prompt that an item will lose its signature, answered Yes.
void AnswerSigningPrompt() {
    HWND box = ::FindWindowW(L"#32770", L"Microsoft Office Outlook");
    if (!box) return;
    HWND text = ::FindWindowExW(box, nullptr, L"MSOUNISTAT", nullptr);
    if (!text) return;
    wchar_t buffer[1024] = {};
    ::GetWindowTextW(text, buffer, 1023);
    if (!wcsstr(buffer, L"will no longer be digitally signed")) return;
    HWND parent = ::GetParent(text);
    HWND yes = parent ? ::GetDlgItem(parent, IDYES) : nullptr;
    if (yes) ::SendMessageW(parent, WM_COMMAND, IDYES, reinterpret_cast<LPARAM>(yes));
}

}  // namespace

// ---- the sink of one window ---------------------------------------------------------------------

CExplorerEvents::~CExplorerEvents() {
    RemoveButtons();
    if (m_owner) {
        auto& sinks = m_owner->ExplorerSinks();
        auto it = std::find(sinks.begin(), sinks.end(), this);
        if (it != sinks.end()) sinks.erase(it);
        if (m_windowClosed && sinks.empty()) {
            m_owner->FreeAll();
            if (m_owner->OutlookVersionLevel() > 3) m_owner->Shutdown();
        }
    }
}

STDMETHODIMP CExplorerEvents::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO*, UINT*) {
    long answer = 0;
    // The sink holds itself for the event: Close may unadvise it.
    IDispatch* self = static_cast<IDispatch*>(this);
    self->AddRef();
    switch (id) {
        case orv::outlook::kEventActivate:
            if (!m_hasCommandBar) OnFolderSwitch();
            break;
        case orv::outlook::kEventFolderSwitch: answer = OnFolderSwitch(); break;
        case orv::outlook::kEventBeforeFolderSwitch: {
            CVarBool cancel(params);  // never written back: the switch goes on
            answer = OnBeforeFolderSwitch(FirstObjectArgument(params), cancel.Get());
            break;
        }
        case orv::outlook::kEventViewSwitch: answer = OnViewSwitch(); break;
        case orv::outlook::kEventBeforeViewSwitch: answer = OnBeforeViewSwitch(); break;
        case orv::outlook::kEventDeactivate: answer = OnDeactivate(); break;
        case orv::outlook::kEventSelectionChange:
            if (!m_hasCommandBar) OnFolderSwitch();
            answer = OnSelectionChange();
            break;
        case orv::outlook::kEventClose:
            m_closed = TRUE;
            m_windowClosed = TRUE;
            OnClose();
            break;
        default: break;
    }
    if (result) {
        VariantInit(result);
        result->vt = VT_I4;
        result->lVal = answer;
    }
    self->Release();
    return S_OK;
}

void CExplorerEvents::Register(CTetherlink* owner) {
    m_owner = owner;
    if (!owner) return;
    auto& sinks = owner->ExplorerSinks();
    if (std::find(sinks.begin(), sinks.end(), this) == sinks.end()) sinks.push_back(this);
}

CEventManager* CExplorerEvents::GetEventManager() { return m_owner ? m_owner->GetEventManager() : nullptr; }

IDispatch* CExplorerEvents::GetCurrentFolder() {
    if (!m_source) return nullptr;
    IDispatch* explorer = nullptr;
    if (FAILED(m_source->QueryInterface(IID__Explorer, reinterpret_cast<void**>(&explorer))) || !explorer)
        return nullptr;
    IDispatch* folder = nullptr;
    try {
        folder = bar::Object(explorer, L"CurrentFolder");
    } catch (_com_error&) {
    } catch (CException* e) {
        e->Delete();
    }
    explorer->Release();
    return folder;
}

CString CExplorerEvents::GetCurrentFolderId() {
    bar::Ref folder(GetCurrentFolder());
    if (!folder) return CString();
    try {
        return bar::Text(folder.p, L"EntryID");
    } catch (_com_error&) {
    } catch (CException* e) {
        e->Delete();
    }
    return CString();
}

BOOL CExplorerEvents::IsCurrentFolderLinked(CString* entryId, CString* storeId) {
    CEventManager* manager = GetEventManager();
    if (!manager) return FALSE;
    bar::Ref folder(GetCurrentFolder());
    if (!folder) return FALSE;
    MAPIFolder* mapiFolder = nullptr;
    folder.p->QueryInterface(IID_MAPIFolder, reinterpret_cast<void**>(&mapiFolder));
    if (!mapiFolder) return FALSE;
    BOOL linked = manager->IsFolderLinked(mapiFolder, entryId, storeId);
    mapiFolder->Release();
    return linked;
}

HRESULT CExplorerEvents::Advise() {
    return AtlAdvise(m_source, static_cast<IDispatch*>(this), DIID_ExplorerEvents, &m_cookie);
}

HRESULT CExplorerEvents::Unadvise() {
    if (!m_source || !m_cookie) return E_FAIL;
    DWORD cookie = m_cookie;
    m_cookie = 0;
    return AtlUnadvise(m_source, DIID_ExplorerEvents, cookie);
}

long CExplorerEvents::OnFolderSwitch() {
    if (m_closed) return 0;
    const CString entryId = GetCurrentFolderId();
    if (entryId == m_lastFolder) return 0;
    m_lastFolder = entryId;
    if (!m_hasCommandBar) GuardBar(L"%s (AddCommandBars)", [&] { AddCommandBars(FALSE); });
    if (m_hasCommandBar) GuardBar(L"%s (RestoreBarState)", [&] { RestoreBarState(entryId); });
    if (m_owner) m_owner->InvalidateSyncButtons();
    return 0;
}

long CExplorerEvents::OnBeforeFolderSwitch(IDispatch*, BOOL*) {
    if (!m_hasCommandBar) {
        if (!m_closed) GuardBar(L"%s (AddCommandBars)", [&] { AddCommandBars(FALSE); });
        if (!m_hasCommandBar) return 0;
    }
    GuardBar(L"%s (SaveBarState)", [&] { SaveBarState(GetCurrentFolderId()); });
    return 0;
}

long CExplorerEvents::OnDeactivate() {
    if (m_hasCommandBar && !m_closed)
        GuardBar(L"%s (SaveBarState)", [&] { SaveBarState(GetCurrentFolderId()); });
    if (m_owner) {
        if (CEventManager* manager = m_owner->ExistingEventManager(); manager && manager->GetBusy())
            AnswerSigningPrompt();
    }
    return 0;
}

long CExplorerEvents::OnSelectionChange() {
    CString entryId, storeId;
    if (IsCurrentFolderLinked(&entryId, &storeId)) {
        CEventManager* manager = GetEventManager();
        bar::Ref folder(GetCurrentFolder());
        if (manager && folder) {
            // The folder's sink is attached or updated, and the selection loaded when the
            // link asks for it; WatchFolder takes the folder reference over.
            manager->WatchFolder(entryId, storeId, TRUE, ol::AsMapiFolder(folder.p), nullptr);
        }
    } else if (CEventManager* manager = GetEventManager()) {
        manager->SinkHandler().RemoveSink(entryId, storeId);
    }
    return 0;
}

long CExplorerEvents::OnClose() {
    RemoveButtons();
    if (m_owner && m_ordinal == 0) {
        CEventManager* manager = m_owner->ExistingEventManager();
        // Only the window's own closing ends the connection object's work; a reconnect that
        // closes the sinks itself goes on.
        if (m_windowClosed && !m_owner->IsClosingFlag() && manager && manager->GetSafeHwnd())
            m_owner->SetClosingFlag(TRUE);
        m_owner->DisconnectExplorerEvents(FALSE);
    }
    return Unadvise();
}

// ---- the sink of the Explorers collection -------------------------------------------------------

// ---- what both sinks share ----------------------------------------------------------------------

CEventCookie::~CEventCookie() {
    if (m_source) m_source->Release();
}

STDMETHODIMP CEventCookie::GetTypeInfoCount(UINT* n) {
    if (n) *n = 0;
    return S_OK;
}
STDMETHODIMP CEventCookie::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }
STDMETHODIMP CEventCookie::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return DISP_E_UNKNOWNNAME; }

void CEventCookie::SetSource(IUnknown* source) {
    if (source) source->AddRef();
    if (m_source) m_source->Release();
    m_source = source;
}

STDMETHODIMP CExplorersEvents::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result,
                                      EXCEPINFO*, UINT*) {
    long answer = id == orv::outlook::kEventNewExplorer ? OnNewExplorer(FirstObjectArgument(params)) : 0;
    if (result) {
        VariantInit(result);
        result->vt = VT_I4;
        result->lVal = answer;
    }
    return S_OK;
}

long CExplorersEvents::OnNewExplorer(IDispatch* explorer) {
    if (!m_owner) return 0;
    long count = 1;
    IDispatch* explorers = nullptr;
    if (m_source && SUCCEEDED(m_source->QueryInterface(IID__Explorers, reinterpret_cast<void**>(&explorers))) &&
        explorers) {
        try {
            count = bar::Long(explorers, L"Count");
        } catch (_com_error&) {
        } catch (CException* e) {
            e->Delete();
        }
        explorers->Release();
    }
    if (!explorer) return 1;
    IDispatch* window = nullptr;
    if (FAILED(explorer->QueryInterface(IID__Explorer, reinterpret_cast<void**>(&window))) || !window) return 0;
    window->AddRef();  // the connect takes one reference over
    const BOOL connected = m_owner->ConnectExplorerEvents(count > 1, window);
    long answer = 0;
    if (connected && count > 1) answer = AdviseEvents(window, m_owner, static_cast<int>(count - 1));
    window->Release();
    return answer;
}

// ---- advising -----------------------------------------------------------------------------------

HRESULT AdviseEvents(IDispatch* explorer, CTetherlink* owner, int ordinal) {
    CComObject<CExplorerEvents>* sink = nullptr;
    if (FAILED(CComObject<CExplorerEvents>::CreateInstance(&sink)) || !sink) return E_NOINTERFACE;
    // Held here until the connection point holds it.
    sink->AddRef();
    CString step = L"Register";
    HRESULT hr = E_FAIL;
    try {
        sink->Register(owner);
        step = L"SetServer";
        IUnknown* source = nullptr;
        hr = explorer ? explorer->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&source)) : E_NOINTERFACE;
        if (FAILED(hr) && hr != E_NOINTERFACE) RaiseIfFailed(hr);
        sink->SetSource(source);
        if (source) source->Release();
        sink->m_ordinal = ordinal;
        step = L"AddCommandBars";
        if (ordinal == 0) sink->AddCommandBars(TRUE);
        step = L"AtlAdvise";
        hr = sink->Advise();
        // A window whose events cannot be had stops the start here: the user learns why.
        if (FAILED(hr)) throw ComErrorOf(hr);
    } catch (_com_error& e) {
        ShowAdviseError(step, e);
        hr = E_FAIL;
    } catch (CException* e) {
        ShowAdviseError(step, e);
        hr = E_FAIL;
    }
    sink->Release();
    return hr;
}

HRESULT AdviseExplorersEvents(IDispatch* explorers, CTetherlink* owner, DWORD* cookie) {
    *cookie = 0;
    CComObject<CExplorersEvents>* sink = nullptr;
    if (FAILED(CComObject<CExplorersEvents>::CreateInstance(&sink)) || !sink) return E_NOINTERFACE;
    sink->AddRef();
    sink->m_owner = owner;
    if (explorers) {
        IUnknown* source = nullptr;
        HRESULT hr = explorers->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&source));
        if (FAILED(hr) && hr != E_NOINTERFACE) {
            sink->Release();
            throw ComErrorOf(hr);
        }
        sink->SetSource(source);
        if (source) source->Release();
    }
    HRESULT hr =
        explorers ? AtlAdvise(explorers, static_cast<IDispatch*>(sink), DIID_ExplorersEvents, cookie) : E_INVALIDARG;
    sink->Release();
    return hr;
}

HRESULT UnadviseExplorersEvents(IDispatch* explorers, DWORD cookie) {
    return AtlUnadvise(explorers, DIID_ExplorersEvents, cookie);
}

}  // namespace hookwell
