// MAPI initialisation, the session of the Outlook profile, owners of MAPI-allocated memory,
// and entry ids as hexadecimal text.
//
// - CMAPIInit initialises MAPI when constructed (MAPIInitialize with
//   MAPI_MULTITHREAD_NOTIFICATIONS, once more without flags when that fails) and owes one
//   MAPIUninitialize until Uninitialize or destruction. A failed initialisation is not
//   reported here; later MAPI calls fail.
// - CMAPIInitWithSession adds the cached session. The first instance constructed in a module
//   becomes the module-wide instance (GetMAPISession asks it); later ones never replace it,
//   and destroying one that is not the module-wide instance leaves the pointer alone.
//   GetSession: the cached session; else the session behind the namespace's MAPIOBJECT
//   (QueryInterface for IMAPISession); else MAPILogonEx on the default profile sharing an
//   open session (MAPI_UNICODE | MAPI_USE_DEFAULT | MAPI_EXTENDED | MAPI_ALLOW_OTHERS). The
//   session found is cached in the module-wide instance and returned with a reference for
//   the caller; null when there is none.
// - CMAPIPtr<T> frees its buffer with MAPIFreeBuffer; CMAPIRowSetPtr its rows with FreeProws.
// - EntryIDToHex: upper-case hex, two digits per byte; an entry id of 500 bytes or more gives
//   an empty text and FALSE. HexToEntryID: the byte count (length / 2) is set even on
//   failure; TRUE when the buffer was allocated and the text read as hex.
// - PropValueToText: PT_UNICODE copied, PT_STRING8 converted from the ANSI code page, any
//   other type (and null) an empty text.
// - VariantToString: the VARIANT changed to VT_BSTR; a failed change raises _com_error.
// Everything here runs on the owner's apartment thread.
#pragma once

#include "base/cstring.h"
#include "com/variant.h"
#include "mapi/mapix.h"

class CMAPIInit {
public:
    CMAPIInit();
    virtual ~CMAPIInit();
    CMAPIInit(const CMAPIInit&) = delete;
    CMAPIInit& operator=(const CMAPIInit&) = delete;

    // 0 when already initialised, else the MAPIInitialize result.
    virtual HRESULT Initialize();
    virtual void Uninitialize();

    BOOL IsInitialized() const { return m_initialized; }
    HRESULT GetLastResult() const { return m_lastResult; }

protected:
    BOOL m_initialized = FALSE;
    HRESULT m_lastResult = S_OK;
};

class CMAPIInitWithSession : public CMAPIInit {
public:
    CMAPIInitWithSession();
    ~CMAPIInitWithSession() override;

    HRESULT Initialize() override;
    void Uninitialize() override;

    // The session with one reference for the caller, or null. mapiObject (may be null) is the
    // MAPIOBJECT of the Outlook namespace.
    IMAPISession* GetSession(IUnknown* mapiObject);

    // The module-wide instance (the first one constructed), or null.
    static CMAPIInitWithSession* GetInstance();

protected:
    void ReleaseSession();
    IMAPISession* m_session = nullptr;
};

// The session of the module-wide instance; null when there is no instance.
IMAPISession* GetMAPISession(IUnknown* mapiObject);

// Owner of one buffer that MAPI allocated.
template <class T>
class CMAPIPtr {
public:
    CMAPIPtr() = default;
    explicit CMAPIPtr(T* p) : m_p(p) {}
    virtual ~CMAPIPtr() { Free(); }
    CMAPIPtr(const CMAPIPtr&) = delete;
    CMAPIPtr& operator=(const CMAPIPtr&) = delete;

    void Free() {
        if (m_p) MAPIFreeBuffer(m_p);
        m_p = nullptr;
    }
    // Frees the buffer held and keeps p.
    void Attach(T* p) {
        if (p != m_p) Free();
        m_p = p;
    }
    T* Detach() {
        T* p = m_p;
        m_p = nullptr;
        return p;
    }
    // Frees the buffer held and gives the place for a new one.
    T** Put() {
        Free();
        return &m_p;
    }
    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }
    operator T*() const { return m_p; }

private:
    T* m_p = nullptr;
};

class CMAPIRowSetPtr {
public:
    CMAPIRowSetPtr() = default;
    ~CMAPIRowSetPtr() { Free(); }
    CMAPIRowSetPtr(const CMAPIRowSetPtr&) = delete;
    CMAPIRowSetPtr& operator=(const CMAPIRowSetPtr&) = delete;

    void Free();
    LPSRowSet* Put() {
        Free();
        return &m_rows;
    }
    void Attach(LPSRowSet rows) {
        if (rows != m_rows) Free();
        m_rows = rows;
    }
    LPSRowSet Get() const { return m_rows; }
    LPSRowSet operator->() const { return m_rows; }
    ULONG Count() const { return m_rows ? m_rows->cRows : 0; }

private:
    LPSRowSet m_rows = nullptr;
};

struct CMAPIEntryID {
    ULONG cb = 0;
    CMAPIPtr<ENTRYID> bytes;
};

BOOL HexToEntryID(LPCTSTR hex, ULONG& cb, CMAPIPtr<ENTRYID>& entryID);
BOOL EntryIDToHex(ULONG cb, const BYTE* bytes, CString& text);
CString PropValueToText(const SPropValue* value);
CString GetPropValueText(const SPropValue* value);
CString VariantToString(const VARIANT& value);
