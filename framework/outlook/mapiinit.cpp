#include "framework/outlook/mapiinit.h"

#include <string>

#include "base/codepage.h"
#include "com/comerror.h"
#include "mapi/mapiutil.h"

namespace {
// The module-wide instance: the first CMAPIInitWithSession constructed.
CMAPIInitWithSession* g_mapiInstance = nullptr;

// The longest entry id shown as text: 499 bytes.
constexpr ULONG kMaxHexChars = 999;
}  // namespace

// ---- CMAPIInit ---------------------------------------------------------------------------

CMAPIInit::CMAPIInit() { CMAPIInit::Initialize(); }

CMAPIInit::~CMAPIInit() {
    if (m_initialized) MAPIUninitialize();
    m_initialized = FALSE;
}

HRESULT CMAPIInit::Initialize() {
    if (m_initialized) return S_OK;
    MAPIINIT_0 init{MAPI_INIT_VERSION, MAPI_MULTITHREAD_NOTIFICATIONS};
    m_lastResult = MAPIInitialize(&init);
    if (FAILED(m_lastResult)) {
        init.ulFlags = 0;
        m_lastResult = MAPIInitialize(&init);
        if (FAILED(m_lastResult)) return m_lastResult;
    }
    m_initialized = TRUE;
    return m_lastResult;
}

void CMAPIInit::Uninitialize() {
    if (!m_initialized) return;
    MAPIUninitialize();
    m_initialized = FALSE;
    m_lastResult = S_OK;
}

// ---- CMAPIInitWithSession ----------------------------------------------------------------

CMAPIInitWithSession::CMAPIInitWithSession() {
    if (!g_mapiInstance) g_mapiInstance = this;
}

CMAPIInitWithSession::~CMAPIInitWithSession() {
    ReleaseSession();
    if (g_mapiInstance == this) g_mapiInstance = nullptr;
}

CMAPIInitWithSession* CMAPIInitWithSession::GetInstance() { return g_mapiInstance; }

void CMAPIInitWithSession::ReleaseSession() {
    if (m_session) m_session->Release();
    m_session = nullptr;
}

HRESULT CMAPIInitWithSession::Initialize() {
    ReleaseSession();
    return CMAPIInit::Initialize();
}

void CMAPIInitWithSession::Uninitialize() {
    ReleaseSession();
    CMAPIInit::Uninitialize();
}

IMAPISession* CMAPIInitWithSession::GetSession(IUnknown* mapiObject) {
    // The module-wide instance keeps the session for every holder.
    CMAPIInitWithSession* owner = g_mapiInstance ? g_mapiInstance : this;
    if (owner->m_session) {
        owner->m_session->AddRef();
        return owner->m_session;
    }
    if (mapiObject) mapiObject->AddRef();
    auto keep = [&](IMAPISession* found) -> IMAPISession* {
        // found carries one reference, which becomes the cache's.
        owner->ReleaseSession();
        owner->m_session = found;
        found->AddRef();
        return found;
    };
    IMAPISession* result = nullptr;
    if (mapiObject) {
        IMAPISession* session = nullptr;
        if (SUCCEEDED(mapiObject->QueryInterface(IID_IMAPISession, reinterpret_cast<void**>(&session))) && session)
            result = keep(session);
    }
    if (!result) {
        IMAPISession* logon = nullptr;
        MAPILogonEx(0, nullptr, nullptr, MAPI_UNICODE | MAPI_USE_DEFAULT | MAPI_EXTENDED | MAPI_ALLOW_OTHERS, &logon);
        if (logon) {
            IUnknown* unknown = nullptr;
            if (SUCCEEDED(logon->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown))) && unknown) {
                IMAPISession* session = nullptr;
                if (SUCCEEDED(unknown->QueryInterface(IID_IMAPISession, reinterpret_cast<void**>(&session))) &&
                    session)
                    result = keep(session);
                unknown->Release();
            }
            logon->Release();
        }
    }
    if (mapiObject) mapiObject->Release();
    return result;
}

IMAPISession* GetMAPISession(IUnknown* mapiObject) {
    return g_mapiInstance ? g_mapiInstance->GetSession(mapiObject) : nullptr;
}

// ---- buffers -----------------------------------------------------------------------------

void CMAPIRowSetPtr::Free() {
    if (m_rows) FreeProws(m_rows);
    m_rows = nullptr;
}

// ---- entry ids and values as text ------------------------------------------------------

BOOL HexToEntryID(LPCTSTR hex, ULONG& cb, CMAPIPtr<ENTRYID>& entryID) {
    CString text(hex);
    cb = static_cast<ULONG>(text.GetLength() / 2);
    LPVOID buffer = nullptr;
    if (MAPIAllocateBuffer(cb, &buffer) != S_OK || !buffer) return FALSE;
    entryID.Attach(static_cast<LPENTRYID>(buffer));
    return ScBinFromHexBounded(text.GetBuffer(), reinterpret_cast<LPBYTE>(entryID.Get()), cb) == S_OK;
}

BOOL EntryIDToHex(ULONG cb, const BYTE* bytes, CString& text) {
    if (static_cast<unsigned long long>(cb) * 2 > kMaxHexChars || (cb && !bytes)) {
        text.Empty();
        return FALSE;
    }
    // Straight into the text (the digits and HexFromBin's closing NUL, which is then cut).
    std::wstring& out = text.str();
    out.resize(static_cast<size_t>(cb) * 2 + 1);
    HexFromBin(const_cast<LPBYTE>(bytes), static_cast<int>(cb), out.data());
    out.resize(static_cast<size_t>(cb) * 2);
    return TRUE;
}

CString PropValueToText(const SPropValue* value) {
    if (!value) return CString();
    switch (PROP_TYPE(value->ulPropTag)) {
        case PT_STRING8:
            return value->Value.lpszA ? CString(orv::CodePageToWide(value->Value.lpszA, CP_ACP).c_str()) : CString();
        case PT_UNICODE: return value->Value.lpszW ? CString(value->Value.lpszW) : CString();
        default: return CString();
    }
}

CString GetPropValueText(const SPropValue* value) { return PropValueToText(value); }

CString VariantToString(const VARIANT& value) {
    VARIANT text;
    VariantInit(&text);
    HRESULT hr = VariantChangeType(&text, &value, 0, VT_BSTR);
    if (FAILED(hr)) _com_issue_error(hr);
    CString result(text.bstrVal ? text.bstrVal : L"");
    VariantClear(&text);
    return result;
}
