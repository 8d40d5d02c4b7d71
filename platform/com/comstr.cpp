#include "com/comstr.h"

#include <cstring>

#include "base/textconv.h"

namespace {
BSTR MustAlloc(std::wstring_view s) {
    BSTR b = orv::BstrFromView(s);
    if (!b) _com_issue_error(E_OUTOFMEMORY);
    return b;
}
BSTR CopyBstr(BSTR b) {
    if (!b) return nullptr;
    BSTR c = SysAllocStringByteLen(reinterpret_cast<const char*>(b), SysStringByteLen(b));
    if (!c) _com_issue_error(E_OUTOFMEMORY);
    return c;
}
}  // namespace

_bstr_t::_bstr_t(const char* s) : m_Data(nullptr) {
    if (s) m_Data = new Data_t(MustAlloc(orv::Utf8ToWide(s)));
}

_bstr_t::_bstr_t(const wchar_t* s) : m_Data(nullptr) {
    if (s) m_Data = new Data_t(MustAlloc(s));
}

_bstr_t::_bstr_t(BSTR bstr, bool fCopy) : m_Data(nullptr) {
    BSTR held = fCopy ? CopyBstr(bstr) : bstr;
    try {
        m_Data = new Data_t(held);
    } catch (...) {
        if (fCopy) SysFreeString(held);
        throw;
    }
}

_bstr_t& _bstr_t::operator=(const _bstr_t& s) noexcept {
    if (m_Data != s.m_Data) {
        if (s.m_Data) s.m_Data->AddRef();
        Free();
        m_Data = s.m_Data;
    }
    return *this;
}

_bstr_t& _bstr_t::operator=(_bstr_t&& s) noexcept {
    if (this != &s) {
        Free();
        m_Data = s.m_Data;
        s.m_Data = nullptr;
    }
    return *this;
}

_bstr_t& _bstr_t::operator+=(const _bstr_t& s) {
    BSTR r = nullptr;
    if (FAILED(VarBstrCat(m_Data ? m_Data->wstr : nullptr, s.m_Data ? s.m_Data->wstr : nullptr, &r)))
        _com_issue_error(E_OUTOFMEMORY);
    Data_t* d = new Data_t(r);
    Free();
    m_Data = d;
    return *this;
}

_bstr_t::operator const char*() const {
    if (!m_Data || !m_Data->wstr) return nullptr;
    m_Data->narrow = orv::WideToUtf8(orv::BstrView(m_Data->wstr));
    return m_Data->narrow.c_str();
}

_bstr_t::operator char*() const { return const_cast<char*>(static_cast<const char*>(*this)); }

int _bstr_t::compare(const _bstr_t& s) const noexcept {
    HRESULT r = VarBstrCmp(m_Data ? m_Data->wstr : nullptr, s.m_Data ? s.m_Data->wstr : nullptr, 0, 0);
    return r == VARCMP_LT ? -1 : r == VARCMP_GT ? 1 : 0;
}

BSTR _bstr_t::copy(bool fCopy) const {
    if (!m_Data) return nullptr;
    return fCopy ? CopyBstr(m_Data->wstr) : m_Data->wstr;
}

void _bstr_t::Assign(BSTR s) {
    BSTR c = CopyBstr(s);
    if (m_Data && m_Data->refs == 1) {
        SysFreeString(m_Data->wstr);
        m_Data->wstr = c;
        return;
    }
    Data_t* d = new Data_t(c);
    Free();
    m_Data = d;
}

BSTR& _bstr_t::GetBSTR() {
    if (!m_Data) m_Data = new Data_t(nullptr);
    return m_Data->wstr;
}

BSTR* _bstr_t::GetAddress() {
    Attach(nullptr);
    return &m_Data->wstr;
}

void _bstr_t::Attach(BSTR s) {
    Data_t* d = new Data_t(s);
    Free();
    m_Data = d;
}

BSTR _bstr_t::Detach() {
    if (!m_Data) return nullptr;
    BSTR r;
    if (m_Data->refs == 1) {
        r = m_Data->wstr;
        m_Data->wstr = nullptr;
    } else {
        r = CopyBstr(m_Data->wstr);
    }
    Free();
    return r;
}
