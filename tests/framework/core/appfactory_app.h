// An application whose SQL objects are application SQL objects: its object factory is the
// database-interface module's (CAppObjectFactory), as in the modules that use it.
#pragma once

#include "framework/core/appobjectfactory.h"
#include "framework/core/ovapp.h"

namespace orvtest {

class AppFactoryApp : public COVApp {
public:
    using COVApp::COVApp;
    CObjectFactory* GetObjectFactory() override { return &m_factory; }

private:
    CAppObjectFactory m_factory;
};

}  // namespace orvtest
