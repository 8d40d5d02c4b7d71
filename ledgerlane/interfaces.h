// COM ids and interfaces of Ledgerlane and of the item module it creates.
//
// IDBInterface is the dual interface of the DBInterface class; its methods come with the run
// control of the module, so for now it answers IUnknown and IDispatch only. The item module's
// Itemhold class and its interface IItemhold come from the item module's own header.
#pragma once

#include "com/automation.h"
#include "com/comtypes.h"
#include "com/unknwn.h"
#include "itemhold/interfaces.h"

ORV_DEFINE_GUID(CLSID_DBInterface, "4C357B17-B317-4644-B7CD-B213372F06B5");
ORV_DEFINE_GUID(LIBID_LedgerlaneLib, "92024CCC-AE95-4ECB-91A7-29524685187D");

struct IDBInterface : IDispatch {};
ORV_DECLARE_IID(IDBInterface, "5BC60197-5A28-431C-9CA6-AF470EA3A23D");

#define LEDGERLANE_DBINTERFACE_PROGID L"Ledgerlane.DBInterface.1"
#define LEDGERLANE_DBINTERFACE_VI_PROGID L"Ledgerlane.DBInterface"
