#include "com/errorinfo.h"

#include <atomic>
#include <mutex>
#include <string>

namespace {

// One error object serves both sides, as the automation runtime's does.
class ErrorObject final : public ICreateErrorInfo, public IErrorInfo {
public:
    // IUnknown (both bases answer through these)
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_ICreateErrorInfo) {
            *ppv = static_cast<ICreateErrorInfo*>(this);
        } else if (riid == IID_IErrorInfo) {
            *ppv = static_cast<IErrorInfo*>(this);
        } else {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override {
        ULONG n = --m_refs;
        if (n == 0) delete this;
        return n;
    }

    // ICreateErrorInfo
    STDMETHODIMP SetGUID(REFGUID rguid) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_guid = rguid;
        return S_OK;
    }
    STDMETHODIMP SetSource(LPOLESTR s) override { return SetText(m_source, s); }
    STDMETHODIMP SetDescription(LPOLESTR s) override { return SetText(m_description, s); }
    STDMETHODIMP SetHelpFile(LPOLESTR s) override { return SetText(m_helpFile, s); }
    STDMETHODIMP SetHelpContext(DWORD ctx) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_helpContext = ctx;
        return S_OK;
    }

    // IErrorInfo
    STDMETHODIMP GetGUID(GUID* p) override {
        if (!p) return E_INVALIDARG;
        std::lock_guard<std::mutex> lock(m_mutex);
        *p = m_guid;
        return S_OK;
    }
    STDMETHODIMP GetSource(BSTR* p) override { return GetText(m_source, p); }
    STDMETHODIMP GetDescription(BSTR* p) override { return GetText(m_description, p); }
    STDMETHODIMP GetHelpFile(BSTR* p) override { return GetText(m_helpFile, p); }
    STDMETHODIMP GetHelpContext(DWORD* p) override {
        if (!p) return E_INVALIDARG;
        std::lock_guard<std::mutex> lock(m_mutex);
        *p = m_helpContext;
        return S_OK;
    }

private:
    struct Text {
        bool set = false;
        std::wstring value;
    };
    HRESULT SetText(Text& t, LPOLESTR s) {
        std::lock_guard<std::mutex> lock(m_mutex);
        t.set = s != nullptr;
        t.value = s ? s : L"";
        return S_OK;
    }
    HRESULT GetText(const Text& t, BSTR* p) {
        if (!p) return E_INVALIDARG;
        std::lock_guard<std::mutex> lock(m_mutex);
        *p = nullptr;
        if (!t.set) return S_OK;
        *p = orv::BstrFromView(t.value);
        return *p ? S_OK : E_OUTOFMEMORY;
    }

    std::atomic<ULONG> m_refs{1};
    std::mutex m_mutex;
    GUID m_guid = GUID_NULL;
    Text m_source, m_description, m_helpFile;
    DWORD m_helpContext = 0;
};

// The calling thread's error object; released when the thread ends.
struct ThreadSlot {
    IErrorInfo* info = nullptr;
    ~ThreadSlot() {
        if (info) info->Release();
    }
};
thread_local ThreadSlot t_slot;

}  // namespace

HRESULT CreateErrorInfo(ICreateErrorInfo** pperrinfo) {
    if (!pperrinfo) return E_INVALIDARG;
    *pperrinfo = new (std::nothrow) ErrorObject();
    return *pperrinfo ? S_OK : E_OUTOFMEMORY;
}

HRESULT SetErrorInfo(ULONG dwReserved, IErrorInfo* perrinfo) {
    if (dwReserved != 0) return E_INVALIDARG;
    if (perrinfo) perrinfo->AddRef();
    IErrorInfo* old = t_slot.info;
    t_slot.info = perrinfo;
    if (old) old->Release();
    return S_OK;
}

HRESULT GetErrorInfo(ULONG dwReserved, IErrorInfo** pperrinfo) {
    if (!pperrinfo) return E_INVALIDARG;
    *pperrinfo = nullptr;
    if (dwReserved != 0) return E_INVALIDARG;
    if (!t_slot.info) return S_FALSE;
    *pperrinfo = t_slot.info;  // the thread's reference passes to the caller
    t_slot.info = nullptr;
    return S_OK;
}

HRESULT orv::SetErrorText(HRESULT hr, LPCOLESTR source, LPCOLESTR description, REFGUID guid) {
    ICreateErrorInfo* create = nullptr;
    if (FAILED(CreateErrorInfo(&create)) || !create) return hr;
    create->SetGUID(guid);
    create->SetSource(const_cast<LPOLESTR>(source ? source : L""));
    create->SetDescription(const_cast<LPOLESTR>(description ? description : L""));
    IErrorInfo* info = nullptr;
    if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info))) && info) {
        SetErrorInfo(0, info);
        info->Release();
    }
    create->Release();
    return hr;
}
