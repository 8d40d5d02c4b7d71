#include "framework/core/ovapp.h"

IMPLEMENT_DYNAMIC(COVApp, CSuperApp)
