#include "framework/core/registrykey.h"

#include <string>
#include <vector>

#include "registry/regdata.h"

namespace {
const wchar_t kAppRoot[] = L"SOFTWARE\\Velmora\\Orvantis\\";
const wchar_t kFolders[] = L"Folders\\";
constexpr DWORD kNameChars = 255;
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
    std::vector<wchar_t> buffer(kNameChars + 1);
    std::vector<BYTE> data(texts ? 1024 : 0);
    for (DWORD index = 0;; ++index) {
        DWORD size = kNameChars;
        DWORD type = REG_NONE;
        DWORD bytes = static_cast<DWORD>(data.size());
        auto read = [&] {
            return ::RegEnumValueW(m_key, index, buffer.data(), &size, nullptr, texts ? &type : nullptr,
                                   texts ? data.data() : nullptr, texts ? &bytes : nullptr);
        };
        LONG result = read();
        // The name or (with texts) the data did not fit: grown to what the registry asked for,
        // the name to twice that, and read again.
        for (int attempt = 0; attempt < 2 && result == ERROR_MORE_DATA; ++attempt) {
            if (size >= buffer.size()) buffer.resize(static_cast<std::size_t>(size) * 2 + 1);
            if (texts && bytes > data.size()) data.resize(bytes);
            size = static_cast<DWORD>(buffer.size() - 1);
            bytes = static_cast<DWORD>(data.size());
            result = read();
        }
        if (result == ERROR_NO_MORE_ITEMS) break;
        if (result != ERROR_SUCCESS) continue;  // any other answer leaves this index out
        names.Add(CString(buffer.data(), static_cast<int>(size)));
        if (texts) {
            std::wstring text;
            orv::RegDataText(type, data.data(), bytes, text);  // another type: the empty text
            texts->Add(CString(text.c_str()));
        }
    }
    m_lastResult = ERROR_SUCCESS;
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
