// The hook of the named run points (see runpoints.h).
#include "itemhold/runpoints.h"

#include <cstdint>
#include <cwchar>

#include "sync/kernelobj.h"
#include "sync/syncapi.h"

namespace itemhold {

namespace {
RunPointHook g_hook = nullptr;
// No column name starts with this character.
constexpr wchar_t kNotStoredMark[] = L"\x01?";
}

CLinkRunLock::~CLinkRunLock() {
    if (m_held) ReleaseMutex(static_cast<HANDLE>(m_mutex));
    if (m_mutex) CloseHandle(static_cast<HANDLE>(m_mutex));
}

BOOL CLinkRunLock::TryTake(LPCTSTR linkId) {
    if (m_held) return TRUE;
    // A hash of the link's id keeps the name short whatever the id.
    std::uint64_t hash = 14695981039346656037ull;
    for (const wchar_t* c = linkId ? linkId : L""; *c; ++c) {
        hash ^= static_cast<std::uint64_t>(static_cast<std::uint32_t>(*c));
        hash *= 1099511628211ull;
    }
    CString name;
    name.Format(L"OrvantisLinkRun.%016llX", static_cast<unsigned long long>(hash));
    if (!m_mutex) m_mutex = CreateMutexW(nullptr, FALSE, name);
    if (!m_mutex) return FALSE;
    const DWORD wait = WaitForSingleObject(static_cast<HANDLE>(m_mutex), 0);
    m_held = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
    return m_held;
}

CString MarkKeyNotStored(LPCTSTR names) { return CString(kNotStoredMark) + (names ? names : L""); }

BOOL HasKeyNotStoredMark(LPCTSTR names) {
    const size_t length = sizeof(kNotStoredMark) / sizeof(wchar_t) - 1;
    return names && std::wcsncmp(names, kNotStoredMark, length) == 0;
}

BOOL TakeKeyNotStoredMark(CString& names) {
    const int length = static_cast<int>(sizeof(kNotStoredMark) / sizeof(wchar_t)) - 1;
    if (names.Left(length) != kNotStoredMark) return FALSE;
    names = names.Mid(length);
    return TRUE;
}

void SetRunPointHook(RunPointHook hook) { g_hook = hook; }

void RunPoint(const char* point) {
    if (g_hook) g_hook(point);
}

}  // namespace itemhold
