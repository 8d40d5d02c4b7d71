// IMalloc, the task allocator interface, and the platform's allocator over the C heap.
//
// orv::com::TaskAllocator gives the process-wide allocator (its reference count is not
// kept: it lives as long as the process). Alloc/Realloc/Free are CoTaskMemAlloc/Realloc/Free;
// GetSize answers the usable size of a block (at least what was asked), (SIZE_T)-1 for null;
// DidAlloc answers -1 (not known); HeapMinimize does nothing.
#pragma once

#include "com/guid.h"

struct IMalloc : public IUnknown {
    STDMETHOD_(void*, Alloc)(SIZE_T cb) PURE;
    STDMETHOD_(void*, Realloc)(void* pv, SIZE_T cb) PURE;
    STDMETHOD_(void, Free)(void* pv) PURE;
    STDMETHOD_(SIZE_T, GetSize)(void* pv) PURE;
    STDMETHOD_(int, DidAlloc)(void* pv) PURE;
    STDMETHOD_(void, HeapMinimize)() PURE;
};
ORV_DECLARE_IID(IMalloc, "00000002-0000-0000-C000-000000000046");
typedef IMalloc* LPMALLOC;

namespace orv::com {
ORV_PLATFORM_API IMalloc* TaskAllocator();
}  // namespace orv::com
