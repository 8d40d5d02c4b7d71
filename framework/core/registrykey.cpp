#include "framework/core/registrykey.h"

#include <string>
#include <vector>

#include "com/formatmsg.h"
#include "framework/core/appservices.h"
#include "process/process.h"
#include "registry/regdata.h"
#include "sync/kernelobj.h"

namespace {
const wchar_t kAppRoot[] = L"SOFTWARE\\Velmora\\Orvantis\\";
const wchar_t kFolders[] = L"Folders\\";
}  // namespace

CRegistry::CRegistry(HKEY root, LPCTSTR basePath) : m_root(root), m_basePath(basePath ? basePath : L"") {}

CRegistry::~CRegistry() { Close(); }

void CRegistry::SetRootKey(HKEY root) {
    if (m_open && root != m_root) Close();
    m_root = root;
}

void CRegistry::SetAppBasePath() { m_basePath += kAppRoot; }

void CRegistry::SetFoldersBasePath() {
    SetAppBasePath();
    m_basePath += kFolders;
}

CString CRegistry::KeyPath(LPCTSTR name) const { return m_basePath + (name ? name : L""); }

BOOL CRegistry::OpenKey(LPCTSTR name, REGSAM access) {
    if (!name) return FALSE;
    Close();
    m_lastResult = ::RegOpenKeyExW(m_root, KeyPath(name), 0, access, &m_key);
    m_open = m_lastResult == ERROR_SUCCESS;
    if (!m_open) m_key = nullptr;
    return m_open;
}

BOOL CRegistry::CreateKey(LPCTSTR name) {
    if (!name) return FALSE;
    Close();
    m_lastResult = ::RegCreateKeyExW(m_root, KeyPath(name), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_key, nullptr);
    m_open = m_lastResult == ERROR_SUCCESS;
    if (!m_open) m_key = nullptr;
    return m_open;
}

void CRegistry::Close() {
    if (m_open) m_lastResult = ::RegCloseKey(m_key);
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

CPrivilegeEnabler::CPrivilegeEnabler(LPCTSTR privilege) {
    HANDLE token = nullptr;
    LUID luid{};
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return;
    if (!::LookupPrivilegeValueW(nullptr, privilege, &luid)) {
        ::CloseHandle(token);
        return;
    }
    DWORD needed = 0;
    ::GetTokenInformation(token, TokenPrivileges, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed ? needed : sizeof(TOKEN_PRIVILEGES));
    if (::GetTokenInformation(token, TokenPrivileges, buffer.data(), static_cast<DWORD>(buffer.size()), &needed)) {
        const auto* held = reinterpret_cast<const TOKEN_PRIVILEGES*>(buffer.data());
        for (DWORD i = 0; i < held->PrivilegeCount; ++i) {
            const LUID_AND_ATTRIBUTES& entry = held->Privileges[i];
            if (entry.Luid.LowPart == luid.LowPart && entry.Luid.HighPart == luid.HighPart &&
                (entry.Attributes & SE_PRIVILEGE_ENABLED)) {
                ::CloseHandle(token);  // found on: nothing to restore
                m_enabled = TRUE;
                return;
            }
        }
    }
    TOKEN_PRIVILEGES wanted{};
    wanted.PrivilegeCount = 1;
    wanted.Privileges[0].Luid = luid;
    wanted.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    m_previousStateSize = 0;
    // A privilege the process does not hold is not switched on, though the call succeeds.
    if (::AdjustTokenPrivileges(token, FALSE, &wanted, sizeof m_previousState, &m_previousState,
                                &m_previousStateSize) &&
        ::GetLastError() != ERROR_NOT_ALL_ASSIGNED) {
        m_token = token;
        m_enabled = TRUE;
        return;
    }
    ::CloseHandle(token);
}

CPrivilegeEnabler::~CPrivilegeEnabler() {
    if (!m_enabled || !m_token) return;
    ::AdjustTokenPrivileges(m_token, FALSE, &m_previousState, 0, nullptr, nullptr);
    ::CloseHandle(m_token);
}

BOOL ShowWin32Error(DWORD code, LPCTSTR text) {
    if (code == kNoWin32Code) code = ::GetLastError();
    CString system;
    if (code != 0) {
        wchar_t buffer[1024] = {};
        if (::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                             MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), buffer, 1024, nullptr))
            system = buffer;
    }
    CString message = text && *text ? CString(text) + L"\n" + system : system;
    if (message.IsEmpty()) return FALSE;
    orv::core::ShowAppError(message);
    return TRUE;
}
