// SAFEARRAY: the self-describing multi-dimensional array of automation.
//
// - Dimensions are numbered from 1 (leftmost) in the API. As in automation, the descriptor
//   keeps its bounds in reverse order: rgsabound[0] describes the rightmost dimension, so
//   for a one-dimensional array rgsabound[0] is its only bound.
// - Elements are stored with the leftmost index varying fastest; SafeArrayRedim changes the
//   rightmost dimension only (elements cut off are released, new ones are zero).
// - Element types: VT_I1, VT_UI1, VT_I2, VT_UI2, VT_BOOL, VT_I4, VT_UI4, VT_INT, VT_UINT,
//   VT_R4, VT_ERROR, VT_I8, VT_UI8, VT_R8, VT_CY, VT_DATE, VT_BSTR, VT_DISPATCH, VT_UNKNOWN,
//   VT_VARIANT, VT_DECIMAL. The array owns its BSTR, interface and VARIANT elements.
// - SafeArrayGetElement returns a copy the caller owns (a new BSTR with the same length,
//   embedded NULs kept; an AddRef'ed interface; a VariantCopy). SafeArrayPutElement stores
//   a copy of the value and releases the element it replaces. An index outside a bound gives
//   DISP_E_BADINDEX, a wrong index count or dimension number DISP_E_BADINDEX as well.
// - Locks: SafeArrayLock/AccessData count up, Unlock/UnaccessData down (E_UNEXPECTED below
//   zero). Destroy and Redim refuse a locked array with DISP_E_ARRAYISLOCKED.
// - SafeArrayCopy is deep; a NULL source gives a NULL copy and S_OK.
// - Bad arguments (NULL pointers, zero dimensions, unsupported element type, sizes that do
//   not fit memory) give E_INVALIDARG / DISP_E_BADVARTYPE / E_OUTOFMEMORY or NULL from the
//   Create functions; they never crash.
#pragma once

#include "com/variant.h"

struct SAFEARRAYBOUND {
    ULONG cElements;
    LONG lLbound;
};
typedef SAFEARRAYBOUND* LPSAFEARRAYBOUND;

struct SAFEARRAY {
    USHORT cDims;
    USHORT fFeatures;
    ULONG cbElements;
    ULONG cLocks;
    PVOID pvData;
    SAFEARRAYBOUND rgsabound[1];
};
typedef SAFEARRAY* LPSAFEARRAY;

#define FADF_AUTO 0x0001
#define FADF_STATIC 0x0002
#define FADF_EMBEDDED 0x0004
#define FADF_FIXEDSIZE 0x0010
#define FADF_RECORD 0x0020
#define FADF_HAVEIID 0x0040
#define FADF_HAVEVARTYPE 0x0080
#define FADF_BSTR 0x0100
#define FADF_UNKNOWN 0x0200
#define FADF_DISPATCH 0x0400
#define FADF_VARIANT 0x0800

ORV_PLATFORM_API SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* rgsabound);
ORV_PLATFORM_API SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements);
ORV_PLATFORM_API HRESULT SafeArrayDestroy(SAFEARRAY* psa);
ORV_PLATFORM_API UINT SafeArrayGetDim(SAFEARRAY* psa);
ORV_PLATFORM_API UINT SafeArrayGetElemsize(SAFEARRAY* psa);
ORV_PLATFORM_API HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound);
ORV_PLATFORM_API HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound);
ORV_PLATFORM_API HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* pvt);
ORV_PLATFORM_API HRESULT SafeArrayGetElement(SAFEARRAY* psa, LONG* rgIndices, void* pv);
ORV_PLATFORM_API HRESULT SafeArrayPutElement(SAFEARRAY* psa, LONG* rgIndices, void* pv);
ORV_PLATFORM_API HRESULT SafeArrayPtrOfIndex(SAFEARRAY* psa, LONG* rgIndices, void** ppvData);
ORV_PLATFORM_API HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData);
ORV_PLATFORM_API HRESULT SafeArrayUnaccessData(SAFEARRAY* psa);
ORV_PLATFORM_API HRESULT SafeArrayLock(SAFEARRAY* psa);
ORV_PLATFORM_API HRESULT SafeArrayUnlock(SAFEARRAY* psa);
ORV_PLATFORM_API HRESULT SafeArrayRedim(SAFEARRAY* psa, SAFEARRAYBOUND* psaboundNew);
ORV_PLATFORM_API HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut);
