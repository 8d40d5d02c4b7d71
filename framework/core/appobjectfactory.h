// CAppObjectFactory: the object factory of the database-interface module. It makes the
// application SQL object (COVSQLObject) instead of the plain ODBC object; every other kind
// comes from CObjectFactory. It adds no data.
//
// - CreateSQLObject(name): with a name, as CObjectFactory (a clone of the registered
//   connection, null when none). Without a name, a new, unconnected COVSQLObject with value
//   formatting on that runs its statements on its execution thread exactly when the
//   administrator setting "ExecInThread" is 1; an unset (or negative) "ExecInThread" is
//   written back as 0.
// The grid of this module (a grid whose context menu customises its columns) comes with the
// controls, as an override of their creator.
#pragma once

#include "framework/core/objectfactory.h"

class CAppObjectFactory : public CObjectFactory {
    DECLARE_DYNAMIC(CAppObjectFactory)

public:
    CSQLObject* CreateSQLObject(LPCTSTR connectionName) override;
};
