// COleDispatcher: late-bound calls on one IDispatch by DISPID, for the Outlook objects the
// system reaches without typed interfaces.
//
// - The dispatcher holds one IDispatch pointer (null while nothing is attached) and an
//   auto-release flag. AttachDispatch first releases what it held (through the virtual
//   ReleaseDispatch, so a derived class sees it), then takes the pointer over without AddRef.
//   DetachDispatch hands the pointer back without releasing it. ReleaseDispatch releases it
//   when auto-release is set and clears it in every case; the destructor does the same.
// - InvokeHelper(dispid, flags, result type, result pointer, parameter types, ...) forwards
//   to the virtual InvokeHelperV. With nothing attached the call is skipped and the result
//   left untouched.
// - Parameter types: a zero-terminated byte string (VTS_* below), one byte per variadic
//   argument in order; bit 0x40 marks a by-reference argument (VT_BYREF). Arguments are read
//   as C++ passes them through "...": VT_I1/UI1/I2/UI2/I4/UI4/ERROR/INT/UINT an int-sized
//   value, VT_R4/R8/DATE a double, VT_I8/UI8 a 64-bit value, VT_CY a CY*, VT_VARIANT a
//   VARIANT* (shallow copy), VT_BSTR a wide string (copied into a BSTR for the call), VT_BOOL
//   an int (nonzero = VARIANT_TRUE), VT_DISPATCH/VT_UNKNOWN an interface pointer (borrowed),
//   by-reference types a pointer. A by-reference VT_BOOL is a BOOL* whose storage is used
//   as the VARIANT_BOOL and set back to 1 or 0 after the call. VT_EMPTY, VT_NULL,
//   VT_DECIMAL and unknown codes consume no argument.
// - A property put (DISPATCH_PROPERTYPUT / PUTREF) passes one named argument,
//   DISPID_PROPERTYPUT. Locale 0, IID_NULL.
// - Failures: DISP_E_EXCEPTION raises COleDispatchException (after the EXCEPINFO's deferred
//   fill-in) with its code, source, description, help file and context and its scode in
//   m_scError; any other failure COleException with the HRESULT. Exceptions are thrown as
//   pointers (catch CException*, Delete() them). A result that does not convert to the asked
//   type raises COleException with the conversion's HRESULT.
// - Result types and where the result goes: VT_I1/UI1 BYTE, VT_I2/UI2 SHORT, VT_I4/UI4/ERROR
//   LONG, VT_INT/UINT int, VT_I8/UI8 LONGLONG, VT_R4 float, VT_R8/DATE double, VT_CY CY,
//   VT_BSTR CString, VT_BOOL BOOL (1/0), VT_VARIANT VARIANT (unconverted, the caller clears
//   it), VT_DISPATCH/VT_UNKNOWN the interface pointer with the reference Invoke gave.
// Not thread-safe: used on the apartment thread of the object it holds.
#pragma once

#include <cstdarg>

#include "base/cstring.h"
#include "base/wintypes.h"
#include "com/automation.h"

// Parameter-type bytes.
#define VTS_I2 "\x02"
#define VTS_I4 "\x03"
#define VTS_R4 "\x04"
#define VTS_R8 "\x05"
#define VTS_CY "\x06"
#define VTS_DATE "\x07"
#define VTS_WBSTR "\x08"
#define VTS_BSTR VTS_WBSTR
#define VTS_DISPATCH "\x09"
#define VTS_SCODE "\x0A"
#define VTS_BOOL "\x0B"
#define VTS_VARIANT "\x0C"
#define VTS_UNKNOWN "\x0D"
#define VTS_I1 "\x10"
#define VTS_UI1 "\x11"
#define VTS_UI2 "\x12"
#define VTS_UI4 "\x13"
#define VTS_I8 "\x14"
#define VTS_UI8 "\x15"
#define VTS_PI2 "\x42"
#define VTS_PI4 "\x43"
#define VTS_PR4 "\x44"
#define VTS_PR8 "\x45"
#define VTS_PCY "\x46"
#define VTS_PDATE "\x47"
#define VTS_PBSTR "\x48"
#define VTS_PDISPATCH "\x49"
#define VTS_PSCODE "\x4A"
#define VTS_PBOOL "\x4B"
#define VTS_PVARIANT "\x4C"
#define VTS_PUNKNOWN "\x4D"
#define VTS_NONE nullptr

class COleDispatcher {
public:
    COleDispatcher() = default;
    explicit COleDispatcher(IDispatch* dispatch, BOOL autoRelease = TRUE)
        : m_lpDispatch(dispatch), m_bAutoRelease(autoRelease) {}
    COleDispatcher(const COleDispatcher&) = delete;
    COleDispatcher& operator=(const COleDispatcher&) = delete;
    virtual ~COleDispatcher();

    virtual void AttachDispatch(IDispatch* dispatch, BOOL autoRelease = TRUE);
    virtual IDispatch* DetachDispatch();
    virtual void ReleaseDispatch();
    virtual void InvokeHelperV(DISPID dispid, WORD flags, VARTYPE resultType, void* result, const BYTE* paramTypes,
                               va_list args);

    void InvokeHelper(DISPID dispid, WORD flags, VARTYPE resultType, void* result, const BYTE* paramTypes, ...);
    // The same with the parameter types as a VTS_* text.
    template <class... A>
    void Invoke(DISPID dispid, WORD flags, VARTYPE resultType, void* result, const char* paramTypes, A... args) {
        InvokeHelper(dispid, flags, resultType, result, reinterpret_cast<const BYTE*>(paramTypes), args...);
    }

    IDispatch* m_lpDispatch = nullptr;
    BOOL m_bAutoRelease = TRUE;
};
