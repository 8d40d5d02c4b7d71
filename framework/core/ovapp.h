// COVApp: the product's shared application class, between the framework's CSuperApp and the
// application class of each module (CLedgerlaneApp, ...). It adds no data and one hook,
// ExtraHook, which answers 0.
#pragma once

#include "framework/core/superapp.h"

class COVApp : public CSuperApp {
    DECLARE_DYNAMIC(COVApp)
public:
    explicit COVApp(LPCTSTR lpszAppName = nullptr) : CSuperApp(lpszAppName) {}
    ~COVApp() override = default;

    virtual int ExtraHook() { return 0; }
};
