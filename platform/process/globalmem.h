// Global memory blocks (HGLOBAL): the heap blocks that clipboard data, blobs and lock
// bytes on memory share.
//
// - A handle names a block; GlobalLock gives the address of its bytes and counts the lock,
//   GlobalUnlock counts it down (FALSE once no lock is left, with NO_ERROR; FALSE with
//   ERROR_NOT_LOCKED when it was not locked). Every block, fixed or moveable, is reached
//   through GlobalLock on this platform: a handle is never itself the address of the bytes.
// - GMEM_ZEROINIT zero-fills; GlobalSize is the size asked for (0 for a handle that is not
//   a live block, with ERROR_INVALID_HANDLE). GlobalReAlloc changes the size of a block
//   (zero-filling growth with GMEM_ZEROINIT) and keeps its handle; a locked block may move
//   only with GMEM_MOVEABLE in the flags, else it fails with ERROR_NOT_ENOUGH_MEMORY.
// - GlobalFree answers null on success and the handle itself for one that is not a live
//   block (ERROR_INVALID_HANDLE); freeing null is harmless. Handles are checked and never
//   given out twice, so a freed or foreign handle is refused rather than used.
#pragma once

#include "base/winerror.h"
#include "base/wintypes.h"

typedef HANDLE HGLOBAL;

#ifndef ERROR_NOT_LOCKED
#define ERROR_NOT_LOCKED 158L
#endif

#define GMEM_FIXED 0x0000u
#define GMEM_MOVEABLE 0x0002u
#define GMEM_ZEROINIT 0x0040u
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

ORV_PLATFORM_API HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes);
ORV_PLATFORM_API HGLOBAL GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags);
ORV_PLATFORM_API LPVOID GlobalLock(HGLOBAL hMem);
ORV_PLATFORM_API BOOL GlobalUnlock(HGLOBAL hMem);
ORV_PLATFORM_API SIZE_T GlobalSize(HGLOBAL hMem);
ORV_PLATFORM_API HGLOBAL GlobalFree(HGLOBAL hMem);
