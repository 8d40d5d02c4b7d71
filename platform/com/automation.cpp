#include "com/automation.h"

HRESULT DispGetParam(DISPPARAMS* pdispparams, UINT position, VARTYPE vtTarg, VARIANT* pvarResult, UINT* puArgErr) {
    if (!pdispparams || !pvarResult) return E_INVALIDARG;
    if (pdispparams->cNamedArgs > pdispparams->cArgs ||
        (pdispparams->cArgs && !pdispparams->rgvarg) ||
        (pdispparams->cNamedArgs && !pdispparams->rgdispidNamedArgs))
        return E_INVALIDARG;
    UINT index = pdispparams->cArgs;  // not found
    for (UINT i = 0; i < pdispparams->cNamedArgs; ++i)
        if (pdispparams->rgdispidNamedArgs[i] == static_cast<DISPID>(position)) index = i;
    if (index == pdispparams->cArgs) {
        UINT positional = pdispparams->cArgs - pdispparams->cNamedArgs;
        if (position >= positional) return DISP_E_PARAMNOTFOUND;
        index = pdispparams->cArgs - 1 - position;
    }
    VariantInit(pvarResult);
    HRESULT hr = VariantChangeType(pvarResult, &pdispparams->rgvarg[index], 0, vtTarg);
    if (FAILED(hr) && puArgErr) *puArgErr = index;
    return hr;
}
