// The late-bound invoker (see dispatcher.h).
#include "framework/outlook/dispatcher.h"

#include <cstring>
#include <vector>

#include "base/exceptions.h"
#include "com/bstr.h"
#include "com/guid.h"
#include "com/variant.h"

COleDispatcher::~COleDispatcher() {
    // Not through the virtual slot: a derived object is already gone here.
    if (m_lpDispatch && m_bAutoRelease) m_lpDispatch->Release();
    m_lpDispatch = nullptr;
}

void COleDispatcher::AttachDispatch(IDispatch* dispatch, BOOL autoRelease) {
    ReleaseDispatch();
    m_lpDispatch = dispatch;
    m_bAutoRelease = autoRelease;
}

IDispatch* COleDispatcher::DetachDispatch() {
    IDispatch* dispatch = m_lpDispatch;
    m_lpDispatch = nullptr;
    return dispatch;
}

void COleDispatcher::ReleaseDispatch() {
    if (m_lpDispatch && m_bAutoRelease) m_lpDispatch->Release();
    m_lpDispatch = nullptr;
}

void COleDispatcher::InvokeHelper(DISPID dispid, WORD flags, VARTYPE resultType, void* result, const BYTE* paramTypes,
                                  ...) {
    va_list args;
    va_start(args, paramTypes);
    try {
        InvokeHelperV(dispid, flags, resultType, result, paramTypes, args);
    } catch (...) {
        va_end(args);
        throw;
    }
    va_end(args);
}

namespace {

// The arguments of one call: frees the BSTRs it made and writes the by-reference BOOLs back.
struct CallArgs {
    std::vector<VARIANT> vars;
    std::vector<VARTYPE> types;  // the type of each VARIANT as given (by-reference mapped)
    std::vector<BOOL*> bools;    // by-reference BOOLs, one per VARIANT (null for others)

    explicit CallArgs(size_t count) : vars(count), types(count, VT_EMPTY), bools(count, nullptr) {
        for (VARIANT& v : vars) std::memset(&v, 0, sizeof v);
    }
    ~CallArgs() {
        for (size_t i = 0; i < vars.size(); ++i)
            if (types[i] == VT_BSTR) VariantClear(&vars[i]);
    }
    void WriteBackBools() {
        for (size_t i = 0; i < vars.size(); ++i)
            if (bools[i]) {
                const VARIANT_BOOL b = *reinterpret_cast<VARIANT_BOOL*>(bools[i]);
                *bools[i] = b != 0 ? 1 : 0;
            }
    }
};

void ReadArgument(VARIANT& v, VARTYPE vt, va_list& args, BOOL*& boolRef) {
    v.vt = vt;
    switch (vt) {
        case VT_I1:
        case VT_UI1: v.bVal = static_cast<BYTE>(va_arg(args, int)); return;
        case VT_I2:
        case VT_UI2: v.iVal = static_cast<SHORT>(va_arg(args, int)); return;
        case VT_I4:
        case VT_UI4:
        case VT_ERROR:
        case VT_INT:
        case VT_UINT: v.lVal = static_cast<LONG>(va_arg(args, int)); return;
        case VT_R4: v.fltVal = static_cast<FLOAT>(va_arg(args, double)); return;
        case VT_R8:
        case VT_DATE: v.dblVal = va_arg(args, double); return;
        case VT_I8:
        case VT_UI8: v.llVal = va_arg(args, LONGLONG); return;
        case VT_DISPATCH:
        case VT_UNKNOWN: v.byref = va_arg(args, void*); return;
        case VT_CY: {
            const CY* cy = va_arg(args, const CY*);
            if (cy) v.cyVal = *cy;
            return;
        }
        case VT_VARIANT: {
            const VARIANT* source = va_arg(args, const VARIANT*);
            if (source) v = *source;  // shallow: the caller keeps ownership
            else v.vt = VT_EMPTY;
            return;
        }
        case VT_BSTR: {
            const wchar_t* text = va_arg(args, const wchar_t*);
            v.bstrVal = text ? SysAllocString(text) : nullptr;
            if (text && !v.bstrVal) AfxThrowMemoryException();
            return;
        }
        case VT_BOOL: v.boolVal = va_arg(args, int) != 0 ? VARIANT_TRUE : VARIANT_FALSE; return;
        case VT_BYREF | VT_BOOL: {
            BOOL* p = va_arg(args, BOOL*);
            if (p) {
                const bool on = *p != 0;
                *p = 0;
                *reinterpret_cast<VARIANT_BOOL*>(p) = on ? VARIANT_TRUE : VARIANT_FALSE;
                boolRef = p;
            }
            v.pboolVal = reinterpret_cast<VARIANT_BOOL*>(p);
            return;
        }
        default: break;
    }
    if ((vt & VT_BYREF) != 0) {
        const VARTYPE base = static_cast<VARTYPE>(vt & ~VT_BYREF);
        if (base >= VT_I2 && base <= VT_UINT && base != VT_DECIMAL && base != 15) v.byref = va_arg(args, void*);
    }
    // VT_EMPTY, VT_NULL, VT_DECIMAL and unknown codes: the type only.
}

void StoreResult(VARIANT& r, VARTYPE vt, void* result) {
    switch (vt) {
        case VT_I1:
        case VT_UI1: *static_cast<BYTE*>(result) = r.bVal; break;
        case VT_I2:
        case VT_UI2: *static_cast<SHORT*>(result) = r.iVal; break;
        case VT_I4:
        case VT_UI4:
        case VT_ERROR: *static_cast<LONG*>(result) = r.lVal; break;
        case VT_INT:
        case VT_UINT: *static_cast<INT*>(result) = r.intVal; break;
        case VT_I8:
        case VT_UI8: *static_cast<LONGLONG*>(result) = r.llVal; break;
        case VT_R4: *static_cast<FLOAT*>(result) = r.fltVal; break;
        case VT_R8:
        case VT_DATE: *static_cast<DOUBLE*>(result) = r.dblVal; break;
        case VT_CY: *static_cast<CY*>(result) = r.cyVal; break;
        case VT_BSTR:
            // Written into the caller's text, whose room serves again (up to the first NUL, as before).
            *static_cast<CString*>(result) = static_cast<LPCWSTR>(r.bstrVal);
            VariantClear(&r);
            break;
        case VT_BOOL: *static_cast<BOOL*>(result) = r.boolVal != 0 ? 1 : 0; break;
        case VT_VARIANT: *static_cast<VARIANT*>(result) = r; break;
        case VT_DISPATCH: *static_cast<IDispatch**>(result) = r.pdispVal; break;
        case VT_UNKNOWN: *static_cast<IUnknown**>(result) = r.punkVal; break;
        default: VariantClear(&r); break;  // nowhere to put it
    }
}

}  // namespace

void COleDispatcher::InvokeHelperV(DISPID dispid, WORD flags, VARTYPE resultType, void* result,
                                   const BYTE* paramTypes, va_list argList) {
    if (!m_lpDispatch) return;

    const size_t count = paramTypes ? std::strlen(reinterpret_cast<const char*>(paramTypes)) : 0;
    DISPID putId = DISPID_PROPERTYPUT;
    DISPPARAMS params{};
    if ((flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0) {
        params.cNamedArgs = 1;
        params.rgdispidNamedArgs = &putId;
    }

    CallArgs call(count);
    va_list args;
    va_copy(args, argList);
    try {
        // The first argument goes last: DISPPARAMS holds them in reverse order.
        for (size_t i = 0; i < count; ++i) {
            const size_t index = count - 1 - i;
            BYTE code = paramTypes[i];
            VARTYPE vt = static_cast<VARTYPE>(code & ~0x40);
            if ((code & 0x40) != 0) vt |= VT_BYREF;
            call.types[index] = vt;
            ReadArgument(call.vars[index], vt, args, call.bools[index]);
        }
    } catch (...) {
        va_end(args);
        throw;
    }
    va_end(args);
    params.cArgs = static_cast<UINT>(count);
    params.rgvarg = count ? call.vars.data() : nullptr;

    VARIANT out;
    VariantInit(&out);
    EXCEPINFO info{};
    UINT argError = static_cast<UINT>(-1);
    const HRESULT hr = m_lpDispatch->Invoke(dispid, IID_NULL, 0, flags, &params,
                                            resultType != VT_EMPTY ? &out : nullptr, &info, &argError);
    call.WriteBackBools();

    if (FAILED(hr)) {
        VariantClear(&out);
        if (hr != DISP_E_EXCEPTION) {
            ClearExcepInfo(&info);
            AfxThrowOleException(hr);
        }
        if (info.pfnDeferredFillIn) info.pfnDeferredFillIn(&info);
        auto* e = new COleDispatchException(info.bstrDescription ? info.bstrDescription : L"", info.dwHelpContext,
                                            info.wCode);
        e->m_scError = info.scode;
        if (info.bstrSource) e->m_strSource = info.bstrSource;
        if (info.bstrHelpFile) e->m_strHelpFile = info.bstrHelpFile;
        e->m_dwHelpContext = info.dwHelpContext;
        ClearExcepInfo(&info);
        throw e;
    }
    ClearExcepInfo(&info);

    if (resultType == VT_EMPTY) return;
    if (resultType != VT_VARIANT && out.vt != resultType) {
        const HRESULT converted = VariantChangeType(&out, &out, 0, resultType);
        if (FAILED(converted)) {
            VariantClear(&out);
            AfxThrowOleException(converted);
        }
    }
    if (result) StoreResult(out, resultType, result);
    else VariantClear(&out);
}
