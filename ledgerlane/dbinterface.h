// CDBInterface: the one creatable COM class of Ledgerlane (CLSID_DBInterface, ProgIDs
// "Ledgerlane.DBInterface.1" and "Ledgerlane.DBInterface"), creatable plain and aggregated.
// Its registration is registry script 102 as data rows (dbinterface.cpp): the two ProgID keys
// and the class key (rebuilt on registration) with ProgID, VersionIndependentProgID, the
// empty key Programmable, InprocServer32 = the module's path without a ThreadingModel value,
// and TypeLib. Each object holds the module's lock while it exists.
#pragma once

#include "com/comdisp.h"
#include "com/comtoolkit.h"
#include "ledgerlane/interfaces.h"

class CDBInterface : public CComObjectRootEx<CComSingleThreadModel>,
                     public CComCoClass<CDBInterface, &CLSID_DBInterface>,
                     public IDispatchImpl<IDBInterface, &IID_IDBInterface, &LIBID_LedgerlaneLib, 1, 0> {
public:
    static HRESULT UpdateRegistry(BOOL bRegister);

    BEGIN_COM_MAP(CDBInterface)
        COM_INTERFACE_ENTRY(IDBInterface)
        COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()
};
