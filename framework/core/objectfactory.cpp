#include "framework/core/objectfactory.h"

IMPLEMENT_DYNAMIC(CObjectFactory, CObject)
