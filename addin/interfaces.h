// COM ids of OrvantisSync: the add-in class Connect and its type library id. The add-in declares
// no interface of its own: it answers ITetherlink's dispatch side (hookwell/interfaces.h) and
// drives the relay's ICOVRelaydesk (Pivotrelay/interfaces.h).
#pragma once

#include "Pivotrelay/interfaces.h"
#include "hookwell/interfaces.h"

ORV_DEFINE_GUID(LIBID_OrvantisSyncLib, "224A00B6-BEF4-45E9-BA8A-B88DE37D49A1");
ORV_DEFINE_GUID(CLSID_Connect, "9AB77C78-4357-43A7-A674-19C331F379E4");

#define ORVANTISSYNC_PROGID L"OrvantisSync.Connect.1"
#define ORVANTISSYNC_VI_PROGID L"OrvantisSync.Connect"
