#include "framework/data/dbpermissions.h"

IMPLEMENT_DYNAMIC(CDBPermissionsObject, CObject)
