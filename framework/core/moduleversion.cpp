#include "framework/core/moduleversion.h"

#include <cstring>

#include "framework/core/utilities.h"

CModuleVersion::CModuleVersion() : VS_FIXEDFILEINFO{} {}

BOOL CModuleVersion::ReadVersionInfo(LPCTSTR fileName) {
    m_versionData.clear();
    static_cast<VS_FIXEDFILEINFO&>(*this) = VS_FIXEDFILEINFO{};
    DWORD handle = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(fileName, &handle);
    if (size == 0) return FALSE;
    m_versionData.resize(size);
    if (!::GetFileVersionInfoW(fileName, handle, size, m_versionData.data())) {
        m_versionData.clear();
        return FALSE;
    }
    LPVOID value = nullptr;
    UINT length = 0;
    if (::VerQueryValueW(m_versionData.data(), L"\\", &value, &length) && length >= sizeof(VS_FIXEDFILEINFO))
        std::memcpy(static_cast<VS_FIXEDFILEINFO*>(this), value, sizeof(VS_FIXEDFILEINFO));
    if (::VerQueryValueW(m_versionData.data(), L"\\VarFileInfo\\Translation", &value, &length) && length >= 4) {
        DWORD translation = 0;
        std::memcpy(&translation, value, sizeof translation);
        m_language = LOWORD(translation);
        m_codePage = HIWORD(translation);
    }
    return dwSignature == VS_FFI_SIGNATURE;
}

CString CModuleVersion::GetString(LPCTSTR key) const {
    if (m_versionData.empty() || !key) return CString();
    CString block;
    block.Format(L"\\StringFileInfo\\%04x%04x\\%s", m_language, m_codePage, key);
    LPVOID value = nullptr;
    UINT length = 0;
    if (!::VerQueryValueW(m_versionData.data(), block, &value, &length) || !value) return CString();
    return CString(static_cast<LPCWSTR>(value));
}

CString GetProcessImagePath(LPCTSTR baseName) {
    CString name = baseName ? baseName : L"";
    if (name.IsEmpty()) return CString();
    CProcessInfo process;
    if (FindProcessByName(name.GetString(), &process)) return process.GetModulePath();
    CString lower = name;
    lower.MakeLower();
    if (lower.GetLength() > 4 && lower.Right(4) == L".exe" &&
        FindProcessByName(name.Left(name.GetLength() - 4).GetString(), &process))
        return process.GetModulePath();
    return CString();
}
