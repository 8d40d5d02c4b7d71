// COM ids and interfaces of Ledgerlane and of the item module it creates.
//
// IDBInterface is the dual interface of the DBInterface class; its methods come with the run
// control of the module, so for now it answers IUnknown and IDispatch only. IItemhold is the
// interface of the item module's Itemhold class, as far as Ledgerlane needs it to create one.
#pragma once

#include "com/automation.h"
#include "com/comtypes.h"
#include "com/unknwn.h"

ORV_DEFINE_GUID(CLSID_DBInterface, "4C357B17-B317-4644-B7CD-B213372F06B5");
ORV_DEFINE_GUID(LIBID_LedgerlaneLib, "92024CCC-AE95-4ECB-91A7-29524685187D");
ORV_DEFINE_GUID(CLSID_Itemhold, "EFCA596C-A8C3-4737-93F4-CB1C5A4420F7");

struct IDBInterface : IDispatch {};
ORV_DECLARE_IID(IDBInterface, "5BC60197-5A28-431C-9CA6-AF470EA3A23D");

struct IItemhold : IDispatch {};
ORV_DECLARE_IID(IItemhold, "2644DD26-D387-41F7-AA2A-2AA28AF6DD48");

#define LEDGERLANE_DBINTERFACE_PROGID L"Ledgerlane.DBInterface.1"
#define LEDGERLANE_DBINTERFACE_VI_PROGID L"Ledgerlane.DBInterface"
#define ITEMHOLD_PROGID L"Itemhold.Itemhold"
