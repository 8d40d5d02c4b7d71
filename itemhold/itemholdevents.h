// CProxy_IItemholdEvents: the connection point of _IItemholdEvents on the Itemhold object and
// one raising operation per event. Each walks the advised sinks in advise order and calls
// IDispatch::Invoke on each (IID_NULL, LCID 0x400, DISPATCH_METHOD; the arguments last
// parameter first; by-reference arguments point at the caller's storage so that a sink can
// write its answer back). The answer is the HRESULT of the last sink's Invoke, S_OK without
// sinks. IncreaseProgressRange (DISPID 4) is part of the interface but never raised.
#pragma once

#include "com/comcp.h"
#include "com/comdisp.h"
#include "itemhold/interfaces.h"

namespace itemhold {

// The YesNoDlg box type: MB_YESNO | MB_ICONQUESTION.
inline constexpr ULONG kYesNoDlgType = 36;

template <class T>
class CProxy_IItemholdEvents : public IConnectionPointImpl<T, &DIID__IItemholdEvents, CComDynamicUnkArray> {
public:
    HRESULT Fire_SetStatusMessage(BSTR* status) {
        VARIANT args[1];
        SetBstrRef(args[0], status);
        return Fire(DISPID_EVENT_SETSTATUSMESSAGE, args, 1);
    }
    HRESULT Fire_SetProgressRange(LONG maximum) {
        VARIANT args[2];
        SetLong(args[0], maximum);
        SetLong(args[1], 0);
        return Fire(DISPID_EVENT_SETPROGRESSRANGE, args, 2);
    }
    HRESULT Fire_SetProgressPosition(LONG position) {
        VARIANT args[1];
        SetLong(args[0], position);
        return Fire(DISPID_EVENT_SETPROGRESSPOSITION, args, 1);
    }
    HRESULT Fire_SetMessage(BSTR* message, LONG status) {
        VARIANT args[2];
        SetLong(args[0], status);
        SetBstrRef(args[1], message);
        return Fire(DISPID_EVENT_SETMESSAGE, args, 2);
    }
    HRESULT Fire_ShowCheckItDlg(VARIANT* names, BSTR* title, VARIANT_BOOL* yesOrNo, VARIANT* resultIndexes) {
        VARIANT args[4];
        SetVariantRef(args[0], resultIndexes);
        VariantInit(&args[1]);
        args[1].vt = VT_BOOL | VT_BYREF;
        args[1].pboolVal = yesOrNo;
        SetBstrRef(args[2], title);
        SetVariantRef(args[3], names);
        return Fire(DISPID_EVENT_SHOWCHECKITDLG, args, 4);
    }
    HRESULT Fire_YesNoDlg(BSTR* text, LONG* result) {
        VARIANT args[3];
        VariantInit(&args[0]);
        args[0].vt = VT_I4 | VT_BYREF;
        args[0].plVal = result;
        VariantInit(&args[1]);
        args[1].vt = VT_UI4;
        args[1].ulVal = kYesNoDlgType;
        SetBstrRef(args[2], text);
        return Fire(DISPID_EVENT_YESNODLG, args, 3);
    }
    HRESULT Fire_SetProgressPositionWithText(LONG position, BSTR* message) {
        VARIANT args[2];
        SetBstrRef(args[0], message);
        SetLong(args[1], position);
        return Fire(DISPID_EVENT_SETPROGRESSPOSITIONWITHTEXT, args, 2);
    }

private:
    HRESULT Fire(DISPID id, VARIANT* args, UINT count) { return orv::com::FireDispatchEvent(this, id, args, count); }
    static void SetLong(VARIANT& v, LONG value) {
        VariantInit(&v);
        v.vt = VT_I4;
        v.lVal = value;
    }
    static void SetBstrRef(VARIANT& v, BSTR* text) {
        VariantInit(&v);
        v.vt = VT_BSTR | VT_BYREF;
        v.pbstrVal = text;
    }
    static void SetVariantRef(VARIANT& v, VARIANT* value) {
        VariantInit(&v);
        v.vt = VT_VARIANT | VT_BYREF;
        v.pvarVal = value;
    }
};

}  // namespace itemhold
