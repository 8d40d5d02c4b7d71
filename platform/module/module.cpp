#include "module/module.h"

HINSTANCE AfxGetResourceHandle() { return nullptr; }
