#include "framework/data/baseexception.h"

IMPLEMENT_DYNAMIC(CBaseException, CSimpleException)
