// The dispatch base of the object model (see olbase.h).
#include "outlook/olbase.h"

#include <cwchar>
#include <cwctype>

#include "com/oledate.h"
#include "mapi/mapiutil.h"
#include "time/systime.h"

namespace orv::outlook {

AppState::~AppState() {
    for (IDispatch* d : inspectors) d->Release();
    if (session) {
        session->Logoff(0, 0, 0);
        session->Release();
    }
    if (initialized) MAPIUninitialize();
}

HRESULT AppState::Session(IMAPISession** out) {
    std::lock_guard<std::mutex> g(lock);
    if (!session) {
        if (!initialized) {
            MAPIINIT_0 init{MAPI_INIT_VERSION, MAPI_MULTITHREAD_NOTIFICATIONS | MAPI_NO_COINIT};
            HRESULT hr = MAPIInitialize(&init);
            if (FAILED(hr)) return Fail(hr, L"The messaging system could not be started.");
            initialized = true;
        }
        std::wstring name(profile.begin(), profile.end());
        ULONG flags = MAPI_EXTENDED | MAPI_UNICODE | MAPI_NEW_SESSION | MAPI_ALLOW_OTHERS;
        if (name.empty()) flags |= MAPI_USE_DEFAULT;
        HRESULT hr = MAPILogonEx(0, name.empty() ? nullptr : name.data(), nullptr, flags, &session);
        if (FAILED(hr)) {
            session = nullptr;
            return Fail(hr, L"The profile could not be opened.");
        }
    }
    session->AddRef();
    *out = session;
    return S_OK;
}

bool AppState::FailuresPending() {
    // Every call asks: the flag answers without the lock.
    return anyFailOnce.load(std::memory_order_acquire);
}

HRESULT AppState::TakeFailure(const wchar_t* member, bool* deferTexts) {
    std::lock_guard<std::mutex> g(lock);
    if (deferTexts) *deferTexts = false;
    if (failOnce.empty() || !member) return S_OK;
    std::wstring key = member;
    for (auto& c : key) c = static_cast<wchar_t>(std::towlower(c));
    auto it = failOnce.find(key);
    if (it == failOnce.end()) return S_OK;
    HRESULT hr = it->second;
    failOnce.erase(it);
    anyFailOnce.store(!failOnce.empty(), std::memory_order_release);
    if (deferTexts) *deferTexts = deferFailureTexts;
    deferFailureTexts = false;
    return hr;
}

HRESULT Fail(HRESULT hr, const std::wstring& text) { return orv::SetErrorText(hr, L"Outlook", text.c_str()); }

// ---- arguments --------------------------------------------------------------------------

Args::Args(DISPPARAMS* dp, bool put) {
    m_total = dp ? dp->cArgs : 0;
    if (!dp || dp->cArgs == 0) return;
    UINT first = 0;
    if (put) {
        m_value = &dp->rgvarg[0];  // the one named argument, DISPID_PROPERTYPUT
        first = 1;
    }
    for (UINT i = dp->cArgs; i > first; --i) m_args.push_back(&dp->rgvarg[i - 1]);
}

bool Args::Has(size_t i) const {
    if (i >= m_args.size()) return false;
    const VARIANT* v = m_args[i];
    if (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal) v = v->pvarVal;
    return !(v->vt == VT_ERROR && v->scode == DISP_E_PARAMNOTFOUND);
}

bool Args::IsText(size_t i) const {
    if (i >= m_args.size()) return false;
    const VARIANT* v = m_args[i];
    if (v->vt == (VT_BYREF | VT_VARIANT)) v = v->pvarVal;
    return v && (v->vt == VT_BSTR || v->vt == (VT_BYREF | VT_BSTR));
}

HRESULT Args::Convert(size_t i, VARTYPE vt, VARIANT& out) {
    VariantInit(&out);
    if (i >= m_args.size()) return DISP_E_BADPARAMCOUNT;
    VARIANT deref;
    VariantInit(&deref);
    HRESULT hr = VariantCopyInd(&deref, m_args[i]);
    if (SUCCEEDED(hr)) hr = VariantChangeType(&out, &deref, 0, vt);
    VariantClear(&deref);
    if (FAILED(hr)) {
        badArg = m_total - 1 - static_cast<UINT>(i);  // its index in rgvarg
        return DISP_E_TYPEMISMATCH;
    }
    return S_OK;
}

HRESULT Args::String(size_t i, std::wstring& out) {
    if (i < m_args.size()) {
        // A text given as text is taken as it is.
        const VARIANT* given = m_args[i];
        const BSTR* text = nullptr;
        if (given->vt == VT_BSTR) text = &given->bstrVal;
        else if (given->vt == (VT_BYREF | VT_BSTR)) text = given->pbstrVal;
        else if (given->vt == (VT_BYREF | VT_VARIANT) && given->pvarVal && given->pvarVal->vt == VT_BSTR)
            text = &given->pvarVal->bstrVal;
        if (text) {
            out.assign(*text ? *text : L"", *text ? SysStringLen(*text) : 0);
            return S_OK;
        }
    }
    VARIANT v;
    HRESULT hr = Convert(i, VT_BSTR, v);
    if (FAILED(hr)) return hr;
    out.assign(v.bstrVal ? v.bstrVal : L"", v.bstrVal ? SysStringLen(v.bstrVal) : 0);
    VariantClear(&v);
    return S_OK;
}

HRESULT Args::Long(size_t i, LONG& out) {
    VARIANT v;
    HRESULT hr = Convert(i, VT_I4, v);
    if (FAILED(hr)) return hr;
    out = v.lVal;
    return S_OK;
}

HRESULT Args::Bool(size_t i, bool& out) {
    VARIANT v;
    HRESULT hr = Convert(i, VT_BOOL, v);
    if (FAILED(hr)) return hr;
    out = v.boolVal != VARIANT_FALSE;
    return S_OK;
}

HRESULT Args::Date(size_t i, double& out) {
    VARIANT v;
    HRESULT hr = Convert(i, VT_DATE, v);
    if (FAILED(hr)) return hr;
    out = v.date;
    return S_OK;
}

HRESULT Args::Object(size_t i, IDispatch** out) {
    *out = nullptr;
    if (i >= m_args.size()) return DISP_E_BADPARAMCOUNT;
    VARIANT* v = m_args[i];
    if (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal) v = v->pvarVal;
    if (v->vt == VT_EMPTY || v->vt == VT_NULL) return S_OK;
    VARIANT conv;
    HRESULT hr = Convert(i, VT_DISPATCH, conv);
    if (FAILED(hr)) return hr;
    *out = conv.pdispVal;  // the reference of the conversion
    return S_OK;
}

// ---- the dispatch base ------------------------------------------------------------------

namespace {
// Source and description of a failure from the thread's error information (taken), with
// general texts where it has none.
void FillFailureTexts(EXCEPINFO* excep) {
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) == S_OK && info) {
        if (!excep->bstrSource) info->GetSource(&excep->bstrSource);
        if (!excep->bstrDescription) info->GetDescription(&excep->bstrDescription);
        info->Release();
    }
    if (!excep->bstrSource) excep->bstrSource = SysAllocString(L"Outlook");
    if (!excep->bstrDescription) excep->bstrDescription = SysAllocString(L"The operation failed.");
}

HRESULT STDMETHODCALLTYPE DeferredFillIn(EXCEPINFO* excep) {
    if (!excep) return E_POINTER;
    FillFailureTexts(excep);
    return S_OK;
}
}  // namespace

void* DispObject::FindInterface(REFIID) { return nullptr; }

STDMETHODIMP DispObject::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid == IID_IUnknown || riid == IID_IDispatch) *ppv = static_cast<IDispatch*>(this);
    else if (!(*ppv = FindInterface(riid)) && riid == PrimaryIid()) *ppv = static_cast<IDispatch*>(this);
    if (!*ppv) return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

STDMETHODIMP DispObject::GetTypeInfoCount(UINT* pctinfo) {
    if (!pctinfo) return E_POINTER;
    *pctinfo = 0;
    return S_OK;
}

STDMETHODIMP DispObject::GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) {
    if (ppTInfo) *ppTInfo = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP DispObject::GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT cNames, LCID, DISPID* ids) {
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    if (!names || !ids) return E_POINTER;
    for (UINT i = 0; i < cNames; ++i) ids[i] = DISPID_UNKNOWN;
    if (cNames == 0) return S_OK;
    for (const Member& m : Members()) {
        if (names[0] && wcscasecmp(names[0], m.name) == 0) {
            ids[0] = m.id;
            break;
        }
    }
    return ids[0] == DISPID_UNKNOWN || cNames > 1 ? DISP_E_UNKNOWNNAME : S_OK;
}

STDMETHODIMP DispObject::Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                EXCEPINFO* excep, UINT* argErr) {
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    if (!params) params = &none;
    if (params->cArgs && !params->rgvarg) return E_INVALIDARG;
    const bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
    if (put) {
        if (params->cNamedArgs != 1 || !params->rgdispidNamedArgs ||
            params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT || params->cArgs < 1)
            return DISP_E_PARAMNOTFOUND;
    } else if (params->cNamedArgs != 0) {
        return DISP_E_NONAMEDARGS;
    }
    if (result) VariantInit(result);
    Args args(params, put);
    HRESULT hr = S_OK;
    bool deferTexts = false;
    hr = TakeSetUpFailure(id, &deferTexts);
    if (SUCCEEDED(hr)) {
        try {
            hr = Call(id, put, args, result);
        } catch (const std::bad_alloc&) {
            hr = Fail(E_OUTOFMEMORY, L"Out of memory.");
        }
    }
    if (hr == DISP_E_TYPEMISMATCH && argErr) *argErr = args.badArg;
    const bool dispatchError = hr == DISP_E_MEMBERNOTFOUND || hr == DISP_E_TYPEMISMATCH ||
                               hr == DISP_E_BADPARAMCOUNT || hr == DISP_E_PARAMNOTFOUND ||
                               hr == DISP_E_NONAMEDARGS;
    if (FAILED(hr) && result) VariantClear(result);
    if (FAILED(hr) && !dispatchError && excep) {
        *excep = EXCEPINFO{};
        excep->scode = hr;
        // Deferred: the texts stay with the thread until the caller asks for them.
        if (deferTexts) excep->pfnDeferredFillIn = DeferredFillIn;
        else FillFailureTexts(excep);
        return DISP_E_EXCEPTION;
    }
    return hr;
}

HRESULT DispObject::TakeSetUpFailure(DISPID id, bool* deferTexts) {
    if (deferTexts) *deferTexts = false;
    if (!m_app->FailuresPending()) return S_OK;
    for (const Member& m : Members()) {
        if (m.id != id) continue;
        HRESULT hr = m_app->TakeFailure(m.name, deferTexts);
        return FAILED(hr) ? Fail(hr, std::wstring(L"The operation ") + m.name + L" failed.") : S_OK;
    }
    return S_OK;
}

// ---- typed members -----------------------------------------------------------------------
// A typed call takes a failure set up for its member as the late-bound call does; its texts
// stay with the thread (there is no EXCEPINFO to defer them to).

HRESULT DispObject::TypedCall(DISPID id, std::vector<VARIANT> args, VARIANT* out) {
    if (out) VariantInit(out);
    if (HRESULT hr = TakeSetUpFailure(id, nullptr); FAILED(hr)) return hr;
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPPARAMS dp{reversed.empty() ? nullptr : reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    Args a(&dp, false);
    HRESULT hr = Call(id, false, a, out);
    if (FAILED(hr) && out) VariantClear(out);
    return hr;
}

HRESULT DispObject::TypedPut(DISPID id, VARIANT value) {
    if (HRESULT hr = TakeSetUpFailure(id, nullptr); FAILED(hr)) return hr;
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS dp{&value, &put, 1, 1};
    Args a(&dp, true);
    return Call(id, true, a, nullptr);
}

HRESULT DispObject::TypedBstr(DISPID id, BSTR* out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    VARIANT v;
    HRESULT hr = TypedCall(id, {}, &v);
    if (FAILED(hr)) return hr;
    if (v.vt != VT_BSTR && FAILED(VariantChangeType(&v, &v, 0, VT_BSTR))) {
        VariantClear(&v);
        return DISP_E_TYPEMISMATCH;
    }
    *out = v.bstrVal;
    return S_OK;
}

namespace {
// A typed scalar result: the call, then the value of the expected VARIANT type (else empty).
template <class T, VARTYPE vt, T VARIANT::*member>
HRESULT TypedScalar(DispObject* self, DISPID id, T* out, HRESULT (DispObject::*call)(DISPID, std::vector<VARIANT>, VARIANT*)) {
    if (!out) return E_POINTER;
    VARIANT v;
    HRESULT hr = (self->*call)(id, {}, &v);
    if (FAILED(hr)) return hr;
    *out = v.vt == vt ? v.*member : T{};
    VariantClear(&v);
    return S_OK;
}
}  // namespace

HRESULT DispObject::TypedLong(DISPID id, LONG* out) {
    return TypedScalar<LONG, VT_I4, &VARIANT::lVal>(this, id, out, &DispObject::TypedCall);
}
HRESULT DispObject::TypedBool(DISPID id, VARIANT_BOOL* out) {
    return TypedScalar<VARIANT_BOOL, VT_BOOL, &VARIANT::boolVal>(this, id, out, &DispObject::TypedCall);
}
HRESULT DispObject::TypedDate(DISPID id, DATE* out) {
    return TypedScalar<DATE, VT_DATE, &VARIANT::date>(this, id, out, &DispObject::TypedCall);
}

HRESULT DispObject::TypedObject(DISPID id, IDispatch** out, std::vector<VARIANT> args) {
    if (!out) return E_POINTER;
    *out = nullptr;
    VARIANT v;
    HRESULT hr = TypedCall(id, std::move(args), &v);
    if (FAILED(hr)) return hr;
    if (v.vt == VT_DISPATCH) *out = v.pdispVal;
    else VariantClear(&v);
    return S_OK;
}

HRESULT DispObject::TypedPutBstr(DISPID id, BSTR value) {
    VARIANT v;
    v.vt = VT_BSTR;
    v.bstrVal = value;
    return TypedPut(id, v);
}

// ---- results ----------------------------------------------------------------------------

HRESULT PutDate(VARIANT* result, double v) {
    if (result) {
        result->vt = VT_DATE;
        result->date = v;
    }
    return S_OK;
}

HRESULT PutObject(VARIANT* result, IDispatch* obj) {
    if (!result) {
        if (obj) obj->Release();
        return S_OK;
    }
    result->vt = VT_DISPATCH;
    result->pdispVal = obj;
    return S_OK;
}

HRESULT PutUnknown(VARIANT* result, IUnknown* obj) {
    if (!result) return S_OK;
    result->vt = VT_UNKNOWN;
    result->punkVal = obj;
    if (obj) obj->AddRef();
    return S_OK;
}

// ---- entry ids and times ----------------------------------------------------------------

std::wstring HexOf(const std::vector<BYTE>& bytes) {
    static const wchar_t digits[] = L"0123456789ABCDEF";
    std::wstring s;
    s.reserve(bytes.size() * 2);
    for (BYTE b : bytes) {
        s.push_back(digits[b >> 4]);
        s.push_back(digits[b & 15]);
    }
    return s;
}

bool BytesOfHex(const std::wstring& text, std::vector<BYTE>& out) {
    out.clear();
    // FBinFromHex reads up to the first NUL: a text holding one is no hex.
    if (text.empty() || text.size() % 2 || text.find(L'\0') != std::wstring::npos) return false;
    out.resize(text.size() / 2);
    if (FBinFromHex(const_cast<LPTSTR>(text.c_str()), out.data())) return true;
    out.clear();
    return false;
}

double FileTimeToLocalDate(const FILETIME& ft) {
    SYSTEMTIME utc{}, local{};
    if (!FileTimeToSystemTime(&ft, &utc)) return 0;
    if (!SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) local = utc;
    double d = 0;
    if (!SystemTimeToVariantTime(&local, &d)) return 0;
    return d;
}

double FileTimeToUtcDate(const FILETIME& ft) {
    SYSTEMTIME utc{};
    double d = 0;
    if (!FileTimeToSystemTime(&ft, &utc) || !SystemTimeToVariantTime(&utc, &d)) return 0;
    return d;
}

bool UtcDateToFileTime(double date, FILETIME& ft) {
    SYSTEMTIME utc{};
    return VariantTimeToSystemTime(date, &utc) && SystemTimeToFileTime(&utc, &ft) != FALSE;
}

bool LocalDateToFileTime(double date, FILETIME& ft) {
    SYSTEMTIME local{}, utc{};
    if (!VariantTimeToSystemTime(date, &local)) return false;
    if (!TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc)) utc = local;
    return SystemTimeToFileTime(&utc, &ft) != FALSE;
}

}  // namespace orv::outlook
