// VARIANT: the tagged value of automation, and the functions that manage and convert it.
//
// Layout and names are those of automation: `vt` (a VARTYPE) then a union of the value
// fields (lVal, bstrVal, pdispVal, parray, pbstrVal, ...); DECIMAL overlays the whole.
// Ownership: a VARIANT owns its BSTR, its interface reference and its SAFEARRAY;
// VT_BYREF values are borrowed (never freed by VariantClear).
//
// - VariantInit sets VT_EMPTY. VariantClear frees what the variant owns (SysFreeString,
//   Release, SafeArrayDestroy) and sets VT_EMPTY; a locked array gives DISP_E_ARRAYISLOCKED
//   and leaves the variant as it was; an unknown type gives DISP_E_BADVARTYPE.
// - VariantCopy is deep: BSTRs and arrays are duplicated, interfaces AddRef'ed; by-reference
//   values are copied as references. VariantCopyInd also resolves one level of VT_BYREF.
// - VariantChangeType(Ex) converts between the types below. The locale of this platform is
//   fixed (lcid is accepted and ignored): numbers are written and read with "." as decimal
//   point ("," is accepted as thousands separator when reading); dates are written
//   "M/D/YYYY h:mm:ss AM" (only the date when the time is midnight, only the time when the
//   date is 12/30/1899) and read by VarDateFromStr (com/oledate.h).
//   Rules: numbers among themselves round half to even, and a value outside the target's
//   range gives DISP_E_OVERFLOW; VARIANT_BOOL is -1/0: any non-zero number converts to -1,
//   and a VT_BOOL converts as its 16-bit value (VARIANT_TRUE to -1, or to all bits set for
//   the unsigned types; a stray 1 stays 1); VT_BOOL to text is that number ("-1"/"0"), or
//   "True"/"False" with VARIANT_ALPHABOOL or VARIANT_LOCALBOOL; text to VT_BOOL accepts
//   "True"/"False" (any case) and numbers; DATE is a double; VT_EMPTY converts to 0, ""
//   and false; VT_NULL converts only to VT_NULL (DISP_E_TYPEMISMATCH otherwise); VT_ERROR
//   only to VT_ERROR; objects convert only to VT_DISPATCH/VT_UNKNOWN (by QueryInterface;
//   default properties are not read); arrays only to the same array type (a copy).
//   A failed conversion leaves the destination unchanged.
#pragma once

#include "com/bstr.h"
#include "com/unknwn.h"

typedef unsigned short VARTYPE;
typedef short VARIANT_BOOL;
typedef double DATE;
typedef LONG DISPID;

#define VARIANT_TRUE ((VARIANT_BOOL)-1)
#define VARIANT_FALSE ((VARIANT_BOOL)0)

enum VARENUM : unsigned short {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_DECIMAL = 14,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
    VT_TYPEMASK = 0x0FFF,
};

// Currency: a 64-bit integer scaled by 10000.
union CY {
    struct {
        ULONG Lo;
        LONG Hi;
    };
    LONGLONG int64;
};
typedef CY CURRENCY;

// Decimal: 96-bit unsigned integer Hi32:Lo64, a sign byte (0x80 negative) and a scale
// (power of ten, 0..28).
struct DECIMAL {
    USHORT wReserved;
    BYTE scale;
    BYTE sign;
    ULONG Hi32;
    ULONGLONG Lo64;
};
#define DECIMAL_NEG ((BYTE)0x80)

struct SAFEARRAY;
struct IDispatch;
struct IRecordInfo;

struct VARIANT {
    union {
        struct {
            VARTYPE vt;
            WORD wReserved1;
            WORD wReserved2;
            WORD wReserved3;
            union {
                LONGLONG llVal;
                LONG lVal;
                BYTE bVal;
                SHORT iVal;
                FLOAT fltVal;
                DOUBLE dblVal;
                VARIANT_BOOL boolVal;
                SCODE scode;
                CY cyVal;
                DATE date;
                BSTR bstrVal;
                IUnknown* punkVal;
                IDispatch* pdispVal;
                SAFEARRAY* parray;
                BYTE* pbVal;
                SHORT* piVal;
                LONG* plVal;
                LONGLONG* pllVal;
                FLOAT* pfltVal;
                DOUBLE* pdblVal;
                VARIANT_BOOL* pboolVal;
                SCODE* pscode;
                CY* pcyVal;
                DATE* pdate;
                BSTR* pbstrVal;
                IUnknown** ppunkVal;
                IDispatch** ppdispVal;
                SAFEARRAY** pparray;
                VARIANT* pvarVal;
                PVOID byref;
                CHAR cVal;
                USHORT uiVal;
                ULONG ulVal;
                ULONGLONG ullVal;
                INT intVal;
                UINT uintVal;
                DECIMAL* pdecVal;
                CHAR* pcVal;
                USHORT* puiVal;
                ULONG* pulVal;
                ULONGLONG* pullVal;
                INT* pintVal;
                UINT* puintVal;
                struct {
                    PVOID pvRecord;
                    IRecordInfo* pRecInfo;
                };
            };
        };
        DECIMAL decVal;
    };
};
typedef VARIANT VARIANTARG;
typedef VARIANT* LPVARIANT;
typedef VARIANT* LPVARIANTARG;

#define V_VT(X) ((X)->vt)
#define V_ISBYREF(X) (V_VT(X) & VT_BYREF)
#define V_ISARRAY(X) (V_VT(X) & VT_ARRAY)
#define V_I1(X) ((X)->cVal)
#define V_UI1(X) ((X)->bVal)
#define V_I2(X) ((X)->iVal)
#define V_UI2(X) ((X)->uiVal)
#define V_I4(X) ((X)->lVal)
#define V_UI4(X) ((X)->ulVal)
#define V_I8(X) ((X)->llVal)
#define V_UI8(X) ((X)->ullVal)
#define V_INT(X) ((X)->intVal)
#define V_UINT(X) ((X)->uintVal)
#define V_R4(X) ((X)->fltVal)
#define V_R8(X) ((X)->dblVal)
#define V_CY(X) ((X)->cyVal)
#define V_DATE(X) ((X)->date)
#define V_BSTR(X) ((X)->bstrVal)
#define V_BSTRREF(X) ((X)->pbstrVal)
#define V_DISPATCH(X) ((X)->pdispVal)
#define V_UNKNOWN(X) ((X)->punkVal)
#define V_ERROR(X) ((X)->scode)
#define V_BOOL(X) ((X)->boolVal)
#define V_BOOLREF(X) ((X)->pboolVal)
#define V_I4REF(X) ((X)->plVal)
#define V_VARIANTREF(X) ((X)->pvarVal)
#define V_ARRAY(X) ((X)->parray)
#define V_BYREF(X) ((X)->byref)
#define V_DECIMAL(X) ((X)->decVal)

// Flags of VariantChangeType(Ex).
#define VARIANT_NOVALUEPROP 0x01
#define VARIANT_ALPHABOOL 0x02
#define VARIANT_NOUSEROVERRIDE 0x04
#define VARIANT_LOCALBOOL 0x10

ORV_PLATFORM_API void VariantInit(VARIANTARG* pvarg);
ORV_PLATFORM_API HRESULT VariantClear(VARIANTARG* pvarg);
ORV_PLATFORM_API HRESULT VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc);
ORV_PLATFORM_API HRESULT VariantCopyInd(VARIANT* pvarDest, const VARIANTARG* pvargSrc);
ORV_PLATFORM_API HRESULT VariantChangeType(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, USHORT wFlags,
                                           VARTYPE vt);
ORV_PLATFORM_API HRESULT VariantChangeTypeEx(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, LCID lcid,
                                             USHORT wFlags, VARTYPE vt);

// The scalar conversions behind VariantChangeType, for callers that hold a single value.
ORV_PLATFORM_API HRESULT VarBstrFromBool(VARIANT_BOOL boolIn, LCID lcid, ULONG dwFlags, BSTR* pbstrOut);
ORV_PLATFORM_API HRESULT VarBstrFromR8(double dblIn, LCID lcid, ULONG dwFlags, BSTR* pbstrOut);
ORV_PLATFORM_API HRESULT VarBstrFromI4(LONG lIn, LCID lcid, ULONG dwFlags, BSTR* pbstrOut);
ORV_PLATFORM_API HRESULT VarR8FromStr(LPCOLESTR strIn, LCID lcid, ULONG dwFlags, double* pdblOut);
ORV_PLATFORM_API HRESULT VarI4FromStr(LPCOLESTR strIn, LCID lcid, ULONG dwFlags, LONG* plOut);
ORV_PLATFORM_API HRESULT VarBoolFromStr(LPCOLESTR strIn, LCID lcid, ULONG dwFlags, VARIANT_BOOL* pboolOut);
ORV_PLATFORM_API HRESULT VarCyFromR8(double dblIn, CY* pcyOut);
ORV_PLATFORM_API HRESULT VarR8FromCy(CY cyIn, double* pdblOut);

namespace orv {
// Size in bytes of one value of a base type as stored in a SAFEARRAY (VT_VARIANT: the whole
// VARIANT); 0 for types that cannot be array elements.
ORV_PLATFORM_API UINT VarTypeElementSize(VARTYPE vt);
// Equality of two variants as the wrapper classes define it: same type and same value
// (BSTRs by content with NULL == "", interfaces by pointer, arrays by identity, by-reference
// values by what they point at).
ORV_PLATFORM_API bool VariantEquals(const VARIANT& a, const VARIANT& b);
}  // namespace orv
