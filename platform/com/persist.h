// IPersist and IPersistFile: an object that keeps itself in a file.
//
// - GetClassID: the class of the object.
// - IsDirty: S_OK when the object changed since it was last loaded or saved, else S_FALSE.
// - Save(fileName, remember): with a null name, into the object's own file. What an object
//   accepts otherwise, and whether it answers Load, its own header says.
// - GetCurFile: the object's file as a new text from CoTaskMemAlloc (the caller frees it).
// IIDs are the documented values.
#pragma once

#include "com/guid.h"

struct IPersist : IUnknown {
    STDMETHOD(GetClassID)(CLSID* pClassID) PURE;
};
ORV_DECLARE_IID(IPersist, "0000010C-0000-0000-C000-000000000046");

struct IPersistFile : IPersist {
    STDMETHOD(IsDirty)() PURE;
    STDMETHOD(Load)(LPCOLESTR pszFileName, DWORD dwMode) PURE;
    STDMETHOD(Save)(LPCOLESTR pszFileName, BOOL fRemember) PURE;
    STDMETHOD(SaveCompleted)(LPCOLESTR pszFileName) PURE;
    STDMETHOD(GetCurFile)(LPOLESTR* ppszFileName) PURE;
};
ORV_DECLARE_IID(IPersistFile, "0000010B-0000-0000-C000-000000000046");
