// A stand-in module with an application object of its own.
#include "afx/afxwin.h"

namespace {
class CModuleApp : public CWinApp {
public:
    CModuleApp() : CWinApp(L"Second module") {}
};
CModuleApp theModuleApp;
}  // namespace

extern "C" __attribute__((visibility("default"))) CWinApp* OrvTestModuleApp() { return AfxGetApp(); }
extern "C" __attribute__((visibility("default"))) HINSTANCE OrvTestModuleInstance() { return AfxGetInstanceHandle(); }
