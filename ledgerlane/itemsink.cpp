#include "ledgerlane/itemsink.h"

#include "ledgerlane/dbinterface.h"

namespace {

// The first argument of exactly this type (with its VT_BYREF bit), or null.
VARIANT* FirstOfType(DISPPARAMS* params, VARTYPE vt) {
    for (UINT i = 0; params && i < params->cArgs; ++i)
        if (params->rgvarg[i].vt == vt) return &params->rgvarg[i];
    return nullptr;
}

// Argument `index` when there are at least `count` arguments and it has the type, else null.
VARIANT* AtPosition(DISPPARAMS* params, UINT index, UINT count, VARTYPE vt) {
    if (!params || params->cArgs < count || index >= params->cArgs) return nullptr;
    return params->rgvarg[index].vt == vt ? &params->rgvarg[index] : nullptr;
}

LONG LongOf(const VARIANT* v) { return v ? v->lVal : 0; }
BSTR* TextOf(const VARIANT* v) { return v ? v->pbstrVal : nullptr; }

}  // namespace

STDMETHODIMP CContactEvents::Invoke(DISPID dispid, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result,
                                    EXCEPINFO*, UINT*) {
    HRESULT answer = S_OK;
    // An owner that is exiting asks for a stop at every event, and shows nothing more.
    if (m_pOwner && m_pOwner->IsExiting()) {
        answer = E_ABORT;
        dispid = DISPID_UNKNOWN;
    }
    switch (dispid) {
    case DISPID_EVENT_SETSTATUSMESSAGE:
        answer = OnMessage(TextOf(FirstOfType(params, VT_BYREF | VT_BSTR)), 0);
        break;
    case DISPID_EVENT_SETPROGRESSRANGE:
        answer = OnProgressRange(LongOf(AtPosition(params, 1, 2, VT_I4)), LongOf(AtPosition(params, 0, 1, VT_I4)));
        break;
    case DISPID_EVENT_SETPROGRESSPOSITION:
        answer = OnProgressPosition(LongOf(AtPosition(params, 0, 1, VT_I4)));
        break;
    case DISPID_EVENT_INCREASEPROGRESSRANGE:
        answer = OnIncreaseProgressRange(LongOf(FirstOfType(params, VT_I4)));
        break;
    case DISPID_EVENT_SETMESSAGE:
        answer = OnMessage(TextOf(FirstOfType(params, VT_BYREF | VT_BSTR)), LongOf(FirstOfType(params, VT_I4)));
        break;
    case DISPID_EVENT_SHOWCHECKITDLG:
        // The owner asks the person (or, with nobody there, keeps every item); the answer
        // goes back through the by-reference flag and positions.
        if (m_pOwner) {
            VARIANT* positions = AtPosition(params, 0, 1, VT_BYREF | VT_VARIANT);
            VARIANT* yes = FirstOfType(params, VT_BYREF | VT_BOOL);
            BSTR* title = TextOf(FirstOfType(params, VT_BYREF | VT_BSTR));
            VARIANT* names = params && params->cArgs == 4 ? AtPosition(params, 3, 4, VT_BYREF | VT_VARIANT) : nullptr;
            static_cast<IDBInterface*>(m_pOwner)->ShowCheckItDlg(names ? names->pvarVal : nullptr, title,
                                                                 yes ? yes->pboolVal : nullptr,
                                                                 positions ? positions->pvarVal : nullptr);
        }
        break;
    case DISPID_EVENT_YESNODLG:
        if (m_pOwner) {
            VARIANT* resultArg = FirstOfType(params, VT_BYREF | VT_I4);
            const VARIANT* type = FirstOfType(params, VT_UI4);
            BSTR* text = TextOf(FirstOfType(params, VT_BYREF | VT_BSTR));
            m_pOwner->ShowYesNo(CString(text && *text ? *text : L""), type ? type->ulVal : 0,
                                resultArg ? resultArg->plVal : nullptr);
        }
        break;
    case DISPID_EVENT_SETPROGRESSPOSITIONWITHTEXT:
        answer = OnProgressPositionWithText(LongOf(AtPosition(params, 0, 1, VT_I4)),
                                            TextOf(AtPosition(params, 1, 2, VT_BYREF | VT_BSTR)));
        break;
    default:  // unknown events
        break;
    }
    if (result) {
        VariantClear(result);
        result->vt = VT_ERROR;
        result->scode = answer;
    }
    return answer;
}

HRESULT CContactEvents::OnMessage(BSTR* text, LONG status) {
    if (!m_pOwner || !text) return S_FALSE;
    return m_pOwner->ReportMessage(CString(*text ? *text : L""), static_cast<int>(status)) ? E_ABORT : S_OK;
}

HRESULT CContactEvents::OnProgressRange(LONG minimum, LONG maximum) {
    if (!m_pOwner) return S_FALSE;
    m_pOwner->SetProgressRange(static_cast<int>(minimum), static_cast<int>(maximum));
    return S_OK;
}

HRESULT CContactEvents::OnProgressPosition(LONG position) {
    if (!m_pOwner) return S_FALSE;
    return m_pOwner->ReportPosition(static_cast<int>(position), nullptr) ? E_ABORT : S_OK;
}

HRESULT CContactEvents::OnIncreaseProgressRange(LONG count) {
    if (!m_pOwner) return S_FALSE;
    m_pOwner->IncreaseProgressRange(static_cast<int>(count));
    return S_OK;
}

HRESULT CContactEvents::OnProgressPositionWithText(LONG position, BSTR* text) {
    if (!text) return OnProgressPosition(position);
    if (!m_pOwner) return S_FALSE;
    const CString value(*text ? *text : L"");
    return m_pOwner->ReportPosition(static_cast<int>(position), &value) ? E_ABORT : S_OK;
}

HRESULT AdviseItemEvents(IUnknown* itemhold, DWORD* cookie, CDBInterface* owner) {
    CComObject<CContactEvents>* sink = nullptr;
    if (FAILED(CComObject<CContactEvents>::CreateInstance(&sink)) || !sink) return E_OUTOFMEMORY;
    sink->m_pOwner = owner;
    sink->AddRef();
    HRESULT hr = itemhold ? AtlAdvise(itemhold, static_cast<IDispatch*>(sink), DIID__IItemholdEvents, cookie)
                          : E_INVALIDARG;
    sink->Release();
    return hr;
}

HRESULT UnadviseItemEvents(IUnknown* itemhold, DWORD* cookie) {
    if (!itemhold || !cookie || *cookie == 0) return E_FAIL;
    return AtlUnadvise(itemhold, DIID__IItemholdEvents, *cookie);
}
