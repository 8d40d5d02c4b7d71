// MAPI memory: MAPIAllocateBuffer, MAPIAllocateMore, MAPIFreeBuffer.
//
// MAPIAllocateBuffer gives a block aligned for any value (16 bytes). MAPIAllocateMore
// gives a block linked to a block from MAPIAllocateBuffer (or to another linked block,
// which then means its root); MAPIFreeBuffer of the root frees the root and every block
// linked to it, in one call. MAPIFreeBuffer(nullptr) is harmless; freeing a linked block
// on its own does nothing (it goes with its root). A size of 0 gives a valid block.
// Allocation failure answers MAPI_E_NOT_ENOUGH_MEMORY; a null out-pointer or parent
// answers MAPI_E_INVALID_PARAMETER. Safe from any thread.
#pragma once

#include "base/wintypes.h"

ORV_PLATFORM_API SCODE MAPIAllocateBuffer(ULONG cbSize, LPVOID* lppBuffer);
ORV_PLATFORM_API SCODE MAPIAllocateMore(ULONG cbSize, LPVOID lpObject, LPVOID* lppBuffer);
ORV_PLATFORM_API ULONG MAPIFreeBuffer(LPVOID lpBuffer);

typedef SCODE (*LPALLOCATEBUFFER)(ULONG cbSize, LPVOID* lppBuffer);
typedef SCODE (*LPALLOCATEMORE)(ULONG cbSize, LPVOID lpObject, LPVOID* lppBuffer);
typedef ULONG (*LPFREEBUFFER)(LPVOID lpBuffer);
