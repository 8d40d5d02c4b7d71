// COVApp: the product's shared application class, between the framework's CSuperApp and the
// application class of each module (CLedgerlaneApp, ...). It adds no data and one hook,
// ExtraHook, which answers 0.
//
// GetAppTitleText(): the application (profile) name of the module's string table, string
// 57344 ("Orvantis"), loaded once per module; null when the table has none, which leaves the
// module's own name. The modules hand it to their application's constructor.
#pragma once

#include "framework/core/superapp.h"

#define IDS_OV_APP_TITLE 57344u  // "Orvantis"

LPCTSTR GetAppTitleText();

class COVApp : public CSuperApp {
    DECLARE_DYNAMIC(COVApp)
public:
    explicit COVApp(LPCTSTR lpszAppName = nullptr) : CSuperApp(lpszAppName) {}
    ~COVApp() override = default;

    virtual int ExtraHook() { return 0; }
};
