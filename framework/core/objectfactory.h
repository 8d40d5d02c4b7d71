// The module's object factory: the one place where framework objects are made.
// Every kind of framework object has a virtual creator here; a module changes what the
// framework makes by deriving its own factory and overriding creators. The application
// object owns the module's factory (CSuperApp::GetObjectFactory). The caller owns each
// object it receives.
#pragma once

#include "base/object.h"

class CObjectFactory : public CObject {
    DECLARE_DYNAMIC(CObjectFactory)

public:
    CObjectFactory() = default;
    ~CObjectFactory() override = default;
};
