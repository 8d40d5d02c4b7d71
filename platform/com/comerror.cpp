#include "com/comerror.h"

#include <cwchar>

#include "com/formatmsg.h"

_com_error::_com_error(HRESULT hr, IErrorInfo* perrinfo, bool fAddRef) noexcept
    : m_hresult(hr), m_perrinfo(perrinfo) {
    if (m_perrinfo && fAddRef) m_perrinfo->AddRef();
}

_com_error::_com_error(const _com_error& that) noexcept : m_hresult(that.m_hresult), m_perrinfo(that.m_perrinfo) {
    if (m_perrinfo) m_perrinfo->AddRef();
}

_com_error& _com_error::operator=(const _com_error& that) noexcept {
    if (this != &that) {
        if (that.m_perrinfo) that.m_perrinfo->AddRef();
        if (m_perrinfo) m_perrinfo->Release();
        m_hresult = that.m_hresult;
        m_perrinfo = that.m_perrinfo;
        m_message.clear();
        m_haveMessage = false;
    }
    return *this;
}

_com_error::~_com_error() {
    if (m_perrinfo) m_perrinfo->Release();
}

IErrorInfo* _com_error::ErrorInfo() const noexcept {
    if (m_perrinfo) m_perrinfo->AddRef();
    return m_perrinfo;
}

namespace {
// Reads one text of the error object; the BSTR it gives is taken over.
_bstr_t ReadText(IErrorInfo* info, HRESULT (STDMETHODCALLTYPE IErrorInfo::*get)(BSTR*)) {
    if (!info) return _bstr_t();
    BSTR b = nullptr;
    HRESULT hr = (info->*get)(&b);
    if (FAILED(hr)) {
        SysFreeString(b);
        return _bstr_t();
    }
    return _bstr_t(b, false);
}
}  // namespace

_bstr_t _com_error::Description() const {
    return ReadText(m_perrinfo, &IErrorInfo::GetDescription);
}

_bstr_t _com_error::Source() const {
    return ReadText(m_perrinfo, &IErrorInfo::GetSource);
}

_bstr_t _com_error::HelpFile() const {
    return ReadText(m_perrinfo, &IErrorInfo::GetHelpFile);
}

DWORD _com_error::HelpContext() const noexcept {
    DWORD ctx = 0;
    if (m_perrinfo && FAILED(m_perrinfo->GetHelpContext(&ctx))) ctx = 0;
    return ctx;
}

::GUID _com_error::GUID() const noexcept {
    ::GUID g = GUID_NULL;
    if (m_perrinfo && FAILED(m_perrinfo->GetGUID(&g))) g = GUID_NULL;
    return g;
}

const wchar_t* _com_error::ErrorMessage() const {
    if (!m_haveMessage) {
        const wchar_t* text = orv::SystemMessageText(static_cast<DWORD>(m_hresult));
        if (text) {
            m_message = text;
            while (!m_message.empty() && (m_message.back() == L'\n' || m_message.back() == L'\r')) m_message.pop_back();
        } else {
            wchar_t buf[64];
            if (WORD code = WCode())
                std::swprintf(buf, 64, L"IDispatch error #%d", static_cast<int>(code));
            else
                std::swprintf(buf, 64, L"Unknown error 0x%0lX", static_cast<unsigned long>(static_cast<std::uint32_t>(m_hresult)));
            m_message = buf;
        }
        m_haveMessage = true;
    }
    return m_message.c_str();
}

void _com_raise_error(HRESULT hr, IErrorInfo* perrinfo) { throw _com_error(hr, perrinfo); }

void _com_issue_error(HRESULT hr) { _com_raise_error(hr, nullptr); }

void _com_issue_errorex(HRESULT hr, IUnknown* punk, REFIID riid) {
    IErrorInfo* info = nullptr;
    if (punk) {
        ISupportErrorInfo* support = nullptr;
        if (SUCCEEDED(punk->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support))) && support) {
            if (support->InterfaceSupportsErrorInfo(riid) == S_OK && GetErrorInfo(0, &info) != S_OK) info = nullptr;
            support->Release();
        }
    }
    _com_raise_error(hr, info);
}
