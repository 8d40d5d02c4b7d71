// CAppObjectFactory: the object factory of the database-interface module. It makes the
// application SQL object (COVSQLObject) instead of the plain ODBC object and the
// column-customising grid instead of the plain grid; every other kind comes from
// CObjectFactory. It adds no data.
//
// - CreateSQLObject(name): with a name, as CObjectFactory (a clone of the registered
//   connection, null when none). Without a name, a new, unconnected COVSQLObject with value
//   formatting on that runs its statements on its execution thread exactly when the
//   administrator setting "ExecInThread" is 1; an unset (or negative) "ExecInThread" is
//   written back as 0.
// - CreateGridBox(): a new column-customising grid (controls/gridcolcustomize.h) whose header
//   menu is the full one (30134: customise, the two fits, export), as its control part.
#pragma once

#include "framework/core/objectfactory.h"

class CAppObjectFactory : public CObjectFactory {
    DECLARE_DYNAMIC(CAppObjectFactory)

public:
    CSQLObject* CreateSQLObject(LPCTSTR connectionName) override;
    CControl* CreateGridBox() override;
};
