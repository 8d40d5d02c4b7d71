// CContactEvents: the sink that a DBInterface object advises on the item module's
// _IItemholdEvents for every connection; it turns each event into a call on its owner and
// answers so that the item module knows whether to go on.
//
// Invoke takes each argument from the DISPPARAMS array (the parameters last first) by position
// or as the first element of a given type; a missing or differently typed argument counts as 0
// or NULL:
//   1 SetStatusMessage   text = first VT_BYREF|VT_BSTR             -> OnMessage(text, 0)
//   2 SetProgressRange   nMax = element 0 (VT_I4), nMin = element 1 of two (VT_I4)
//   3 SetProgressPosition position = element 0 (VT_I4)
//   4 IncreaseProgressRange count = first VT_I4
//   5 SetMessage         status = first VT_I4, text = first VT_BYREF|VT_BSTR
//   6 ShowCheckItDlg     positions = element 0 (VT_BYREF|VT_VARIANT), yes = first
//                        VT_BYREF|VT_BOOL, title = first VT_BYREF|VT_BSTR, names = element 3 of
//                        four (VT_BYREF|VT_VARIANT) -> the owner's ShowCheckItDlg through its
//                        IDBInterface (which, with nobody to ask, answers no); S_OK
//   7 YesNoDlg           result = first VT_BYREF|VT_I4, type = first VT_UI4, text = first
//                        VT_BYREF|VT_BSTR -> the owner's ShowYesNo; S_OK
//   8 SetProgressPositionWithText text = element 1 of two (VT_BYREF|VT_BSTR), position =
//                        element 0 (VT_I4)
//   other DISPIDs        S_OK, nothing happens.
// The answer is returned and, when a result VARIANT is given, stored there as VT_ERROR with the
// answer as its code. Handlers answer S_FALSE without an owner (and OnMessage without a text),
// E_ABORT when the owner asks the run to stop, else S_OK.
// Once the owner is exiting (BeforeExit) every event is answered E_ABORT and reaches nothing.
#pragma once

#include "com/comtoolkit.h"
#include "com/comdisp.h"
#include "itemhold/interfaces.h"

class CDBInterface;

class CContactEvents : public CComObjectRootEx<CComSingleThreadModel>,
                       public ISupportErrorInfoImpl<&DIID__IItemholdEvents>,
                       public IDispatchImpl<IDispatch, &DIID__IItemholdEvents> {
public:
    BEGIN_COM_MAP(CContactEvents)
        COM_INTERFACE_ENTRY_IID(DIID__IItemholdEvents, IDispatch)
        COM_INTERFACE_ENTRY(IDispatch)
        COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    STDMETHOD(Invoke)(DISPID dispid, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO* excepInfo, UINT* argErr) override;

    HRESULT OnMessage(BSTR* text, LONG status);
    HRESULT OnProgressRange(LONG minimum, LONG maximum);
    HRESULT OnProgressPosition(LONG position);
    HRESULT OnIncreaseProgressRange(LONG count);
    HRESULT OnProgressPositionWithText(LONG position, BSTR* text);

    CDBInterface* m_pOwner = nullptr;
};

// Creates a sink for the owner and advises it on the item module's object (the cookie in
// *cookie); the HRESULT of the first failing step. E_INVALIDARG without an object.
HRESULT AdviseItemEvents(IUnknown* itemhold, DWORD* cookie, CDBInterface* owner);
// E_FAIL without an object or with cookie 0; else the unadvise's HRESULT.
HRESULT UnadviseItemEvents(IUnknown* itemhold, DWORD* cookie);
