// IProvideClassInfo: an object's way to give the type information of its class. Classes
// without a type library answer GetClassInfo with E_NOTIMPL.
#pragma once

#include "com/automation.h"
#include "com/unknwn.h"

struct IProvideClassInfo : IUnknown {
    STDMETHOD(GetClassInfo)(ITypeInfo** ppTI) PURE;
};
ORV_DECLARE_IID(IProvideClassInfo, "B196B283-BAB4-101A-B69C-00AA00341D07");
