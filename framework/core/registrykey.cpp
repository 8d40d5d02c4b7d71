#include "framework/core/registrykey.h"

#include <string>
#include <vector>

#include "registry/regdata.h"

namespace {
const wchar_t kAppRoot[] = L"SOFTWARE\\Velmora\\Orvantis\\";
const wchar_t kFolders[] = L"Folders\\";
}  // namespace

CRegistry::CRegistry(HKEY root, LPCTSTR basePath) : m_root(root), m_basePath(basePath ? basePath : L"") {}

CRegistry::~CRegistry() { CloseKey(); }

void CRegistry::SetAppBasePath() { m_basePath += kAppRoot; }

void CRegistry::SetFoldersBasePath() {
    SetAppBasePath();
    m_basePath += kFolders;
}

CString CRegistry::KeyPath(LPCTSTR name) const { return m_basePath + (name ? name : L""); }

BOOL CRegistry::OpenKey(LPCTSTR name, REGSAM access) {
    CloseKey();
    m_lastResult = ::RegOpenKeyExW(m_root, KeyPath(name), 0, access, &m_key);
    m_open = m_lastResult == ERROR_SUCCESS;
    if (!m_open) m_key = nullptr;
    return m_open;
}

BOOL CRegistry::CreateKey(LPCTSTR name) {
    CloseKey();
    m_lastResult = ::RegCreateKeyExW(m_root, KeyPath(name), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_key, nullptr);
    m_open = m_lastResult == ERROR_SUCCESS;
    if (!m_open) m_key = nullptr;
    return m_open;
}

void CRegistry::CloseKey() {
    if (m_open) ::RegCloseKey(m_key);
    m_key = nullptr;
    m_open = FALSE;
}

BOOL CRegistry::QueryValue(LPCTSTR name, DWORD& type, CByteArray& data) {
    data.RemoveAll();
    type = REG_NONE;
    if (!m_open) {
        m_lastResult = ERROR_INVALID_HANDLE;
        return FALSE;
    }
    std::vector<BYTE> buffer(m_valueBufferSize ? m_valueBufferSize : 1);
    DWORD size = m_valueBufferSize;
    m_lastResult = ::RegQueryValueExW(m_key, name, nullptr, &type, buffer.data(), &size);
    if (m_lastResult != ERROR_SUCCESS) return FALSE;
    data.SetSize(static_cast<INT_PTR>(size));
    for (DWORD i = 0; i < size; ++i) data[static_cast<INT_PTR>(i)] = buffer[i];
    return TRUE;
}

BOOL CRegistry::QueryString(LPCTSTR name, CString& text) {
    text.Empty();
    DWORD type = REG_NONE;
    CByteArray data;
    if (!QueryValue(name, type, data)) return FALSE;
    if (type != REG_SZ && type != REG_EXPAND_SZ) {
        m_lastResult = ERROR_INVALID_DATA;
        return FALSE;
    }
    const auto chars = static_cast<int>(data.GetSize() / static_cast<INT_PTR>(sizeof(wchar_t)));
    std::wstring value(reinterpret_cast<const wchar_t*>(data.GetData()), static_cast<std::size_t>(chars));
    const std::size_t end = value.find(L'\0');
    if (end != std::wstring::npos) value.resize(end);
    text = value.c_str();
    return TRUE;
}

BOOL CRegistry::QueryDword(LPCTSTR name, DWORD& value) {
    DWORD type = REG_NONE;
    CByteArray data;
    if (!QueryValue(name, type, data)) return FALSE;
    if (type != REG_DWORD || data.GetSize() != 4) {
        m_lastResult = ERROR_INVALID_DATA;
        return FALSE;
    }
    value = static_cast<DWORD>(data[0]) | static_cast<DWORD>(data[1]) << 8 | static_cast<DWORD>(data[2]) << 16 |
            static_cast<DWORD>(data[3]) << 24;
    return TRUE;
}

BOOL CRegistry::GetValueNames(CStringArray& names, CStringArray* texts) {
    if (!m_open) {
        m_lastResult = ERROR_INVALID_HANDLE;
        return FALSE;
    }
    std::vector<orv::RegValue> values;
    m_lastResult = orv::RegReadValues(m_key, values);
    if (m_lastResult != ERROR_SUCCESS) return FALSE;
    for (const orv::RegValue& value : values) {
        names.Add(CString(value.name.c_str()));
        if (!texts) continue;
        std::wstring text;
        orv::RegDataText(value.type, value.data.data(), value.data.size(), text);  // another type: the empty text
        texts->Add(CString(text.c_str()));
    }
    return TRUE;
}

BOOL CRegistry::SetBinary(LPCTSTR name, const BYTE* data, DWORD bytes) {
    if (!m_open) {
        m_lastResult = ERROR_INVALID_HANDLE;
        return FALSE;
    }
    m_lastResult = ::RegSetValueExW(m_key, name, 0, REG_BINARY, data, bytes);
    return m_lastResult == ERROR_SUCCESS;
}

BOOL CRegistry::DeleteValue(LPCTSTR name) {
    if (!m_open) {
        m_lastResult = ERROR_INVALID_HANDLE;
        return FALSE;
    }
    m_lastResult = ::RegDeleteValueW(m_key, name);
    if (m_lastResult == ERROR_FILE_NOT_FOUND) m_lastResult = ERROR_SUCCESS;
    return m_lastResult == ERROR_SUCCESS;
}
