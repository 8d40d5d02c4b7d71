#include "eventlog/nteventlog.h"

#include <syslog.h>

#include <mutex>

#include "base/textconv.h"
#include "com/comruntime.h"
#include "com/processclass.h"
#include "com/refobject.h"
#include "process/fileapi.h"

namespace {

std::mutex g_lock;
std::string g_entryFile;
DWORD g_classCookie = 0;

void WriteEntry(int priority, const std::wstring& source, const std::wstring& text) {
    std::string file;
    {
        std::lock_guard<std::mutex> g(g_lock);
        file = g_entryFile;
    }
    const std::string body = orv::WideToUtf8(text);
    if (file.empty()) {
        openlog("Orvantis", LOG_PID, LOG_USER);
        syslog(priority, "%s", body.c_str());
        closelog();
        return;
    }
    orv::PrivateAppendFile out;
    if (!out.Open(orv::Utf8ToWide(file).c_str())) return;
    const std::string line =
        std::string(priority == LOG_ERR ? "ERROR " : "WARNING ") + orv::WideToUtf8(source) + ": " + body + "\n";
    out.Append(line.data(), line.size());
}

class EventLogObject final : public orv::com::RefObject<INTEventLog, IDispatch> {
public:
    STDMETHODIMP GetTypeInfoCount(UINT* count) override {
        if (count) *count = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return DISP_E_MEMBERNOTFOUND;
    }
    STDMETHODIMP Open(BSTR*, BSTR* source, long) override {
        if (!source || !*source || !**source) return E_INVALIDARG;
        m_source = *source;
        return S_OK;
    }
    STDMETHODIMP Close() override {
        m_source.clear();
        return S_OK;
    }
    STDMETHODIMP Warning(BSTR* text) override { return Write(LOG_WARNING, text); }
    STDMETHODIMP Error(BSTR* text) override { return Write(LOG_ERR, text); }

private:
    HRESULT Write(int priority, BSTR* text) {
        if (m_source.empty()) return E_UNEXPECTED;
        WriteEntry(priority, m_source, text && *text ? *text : L"");
        return S_OK;
    }
    std::wstring m_source;
};

class EventLogFactory final : public orv::com::RefObject<IClassFactory> {
public:
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        auto* object = new EventLogObject;
        HRESULT hr = object->QueryInterface(riid, ppv);
        object->Release();
        return hr;
    }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }
};

}  // namespace

HRESULT RegisterEventLogClass() {
    std::lock_guard<std::mutex> g(g_lock);
    if (g_classCookie) return S_FALSE;
    auto* factory = new EventLogFactory;
    HRESULT hr = orv::com::RegisterProcessClass(CLSID_NTEventLog, kNTEventLogProgId, factory, &g_classCookie);
    factory->Release();
    return hr;
}

void RevokeEventLogClass() {
    std::lock_guard<std::mutex> g(g_lock);
    orv::com::RevokeProcessClass(&g_classCookie);
}

namespace orv::eventlog {

void SetEntryFile(const std::string& path) {
    std::lock_guard<std::mutex> g(g_lock);
    g_entryFile = path;
}

}  // namespace orv::eventlog
