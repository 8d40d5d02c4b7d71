// CRegistry: one registry key, opened by name below a base path under a root key
// (HKEY_CURRENT_USER unless given), with the value queries the settings code needs. The
// destructor closes an open key.
//
// - The key's path is the base path followed by the name (the base path ends in "\" where it
//   is a folder; an empty base path leaves the name alone). SetAppBasePath appends
//   "SOFTWARE\Velmora\Orvantis\" (the application's profile root), SetFoldersBasePath that
//   and "Folders\" (the folder links, one key per folder entry id).
// - OpenKey(name, access) opens an existing key (KEY_ALL_ACCESS unless given; readers ask for
//   KEY_READ); CreateKey(name) opens or creates it for writing. Both close the key held
//   before, keep the registry's answer (GetLastResult) and answer TRUE on success. A NULL
//   name answers FALSE and changes nothing (the key held stays open, the answer kept).
// - SetRootKey(root): a key held below another root is closed first. Close() closes the key
//   held (the registry's answer kept).
// - QueryValue(name, type, data) reads a value of at most the value buffer size (1023 bytes
//   unless set): a larger one answers FALSE with ERROR_MORE_DATA and leaves data empty.
//   QueryString reads REG_SZ / REG_EXPAND_SZ text (FALSE with ERROR_INVALID_DATA for another
//   type), QueryDword a REG_DWORD.
// - GetValueNames(names, texts) appends the names of the key's values in the registry's
//   order, all read at once. With `texts`, also each value's text as a profile read answers it
//   (REG_SZ / REG_EXPAND_SZ up to its first NUL, unexpanded; the empty text for any other
//   type), one per name. FALSE (both arrays as they were, the registry's answer kept) when
//   no key is open or the key cannot be read.
// - SetBinary writes a REG_BINARY value; DeleteValue removes one (TRUE when it is gone,
//   also when there was none).
// Not thread-safe: one object, one thread.
//
// CPrivilegeEnabler(name): switches a privilege of the process on for as long as it lives
// (the hive restore needs "SeRestorePrivilege" and "SeBackupPrivilege"). A privilege found on
// is left alone and nothing is restored; one this object switched on is switched off again
// when it ends. IsEnabled(): the privilege is on (found or switched on); FALSE when the token
// cannot be opened, the name is unknown or the privilege is not held.
//
// ShowWin32Error(code, text): the error box of a Win32 failure: the text, a line break and the
// system's text for the code (the thread's last error when `code` is kNoWin32Code); without
// a text, the system's text alone. Nothing is shown when the message is empty (code 0 and no
// text): FALSE; TRUE when a box was shown.
#pragma once

#include "base/collections.h"
#include "base/cstring.h"
#include "process/userenv.h"
#include "registry/winreg.h"

class CRegistry {
public:
    explicit CRegistry(HKEY root = HKEY_CURRENT_USER, LPCTSTR basePath = nullptr);
    ~CRegistry();
    CRegistry(const CRegistry&) = delete;
    CRegistry& operator=(const CRegistry&) = delete;

    void SetBasePath(LPCTSTR path) { m_basePath = path ? path : L""; }
    const CString& GetBasePath() const { return m_basePath; }
    void SetAppBasePath();
    void SetFoldersBasePath();

    void SetRootKey(HKEY root);
    HKEY GetRootKey() const { return m_root; }
    BOOL OpenKey(LPCTSTR name, REGSAM access = KEY_ALL_ACCESS);
    BOOL CreateKey(LPCTSTR name);
    void Close();
    BOOL IsOpen() const { return m_open; }
    HKEY GetKey() const { return m_key; }
    LONG GetLastResult() const { return m_lastResult; }
    DWORD GetValueBufferSize() const { return m_valueBufferSize; }
    void SetValueBufferSize(DWORD bytes) { m_valueBufferSize = bytes; }

    BOOL QueryValue(LPCTSTR name, DWORD& type, CByteArray& data);
    BOOL QueryString(LPCTSTR name, CString& text);
    BOOL QueryDword(LPCTSTR name, DWORD& value);
    BOOL GetValueNames(CStringArray& names, CStringArray* texts = nullptr);
    BOOL SetBinary(LPCTSTR name, const BYTE* data, DWORD bytes);
    BOOL DeleteValue(LPCTSTR name);

private:
    CString KeyPath(LPCTSTR name) const;

    HKEY m_root;
    CString m_basePath;
    HKEY m_key = nullptr;
    BOOL m_open = FALSE;
    LONG m_lastResult = ERROR_SUCCESS;
    DWORD m_valueBufferSize = 1023;
};

class CPrivilegeEnabler {
public:
    explicit CPrivilegeEnabler(LPCTSTR privilege);
    ~CPrivilegeEnabler();
    CPrivilegeEnabler(const CPrivilegeEnabler&) = delete;
    CPrivilegeEnabler& operator=(const CPrivilegeEnabler&) = delete;
    BOOL IsEnabled() const { return m_enabled; }

private:
    HANDLE m_token = nullptr;  // held only when this object switched the privilege on
    BOOL m_enabled = FALSE;
    TOKEN_PRIVILEGES m_previousState{};
    DWORD m_previousStateSize = 0;
};

inline constexpr DWORD kNoWin32Code = 0xFFFFFFFFu;
BOOL ShowWin32Error(DWORD code, LPCTSTR text);
