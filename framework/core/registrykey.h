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
//   before, keep the registry's answer (GetLastResult) and answer TRUE on success.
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
#pragma once

#include "base/collections.h"
#include "base/cstring.h"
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

    BOOL OpenKey(LPCTSTR name, REGSAM access = KEY_ALL_ACCESS);
    BOOL CreateKey(LPCTSTR name);
    void CloseKey();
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
