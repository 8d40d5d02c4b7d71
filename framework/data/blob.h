// CBlob: one long value (long text or long binary) in a block of memory.
//
// The block is allocated zero-filled; Lock hands out its address and counts the locks,
// Unlock counts down and answers TRUE when no lock is left. Alloc frees the old block and
// returns the new one locked. The file operations return the number of bytes moved, -1 when
// the file raised an exception (absorbed) and -2 when no block could be had; a file of 0
// bytes reads as 0 and leaves no block.
// Long text from ODBC is held as UTF-16 (two bytes per unit), as the driver delivered it.
//
// Attach(handle, bytes) makes the blob the owner of an existing global memory block
// (process/globalmem.h) without copying it: the block held so far is unlocked and freed, the
// handle is kept unlocked (the locked pointer is null) with `bytes` as the value's size (0:
// the block's size as GlobalSize reports it). Every operation then works on that block (Lock
// locks it with GlobalLock), and the blob frees it with GlobalFree when it is freed, given
// another value or destroyed. A null handle, or a size larger than the block, is refused
// (FALSE, nothing changed). Attaching the handle the blob already holds only takes the new
// size (the block is not freed). GetGlobalHandle gives the held global block (null when the
// value is held otherwise).
#pragma once

#include <cstddef>
#include <memory>

#include "base/cstring.h"
#include "base/wintypes.h"
#include "process/globalmem.h"

class CFile;

class CBlob {
public:
    CBlob() = default;
    virtual ~CBlob();
    CBlob(const CBlob&) = delete;
    CBlob& operator=(const CBlob&) = delete;

    virtual long long LoadFromFile(LPCWSTR path);
    virtual long long ReadFromFile(CFile& file);
    virtual long long SaveToFile(LPCWSTR path);
    virtual long long WriteToFile(CFile& file);
    virtual CBlob* Clone();
    virtual BOOL CopyFrom(const CBlob& other);

    // Frees the current block, allocates `bytes` zero-filled and returns it locked (null on failure).
    void* Alloc(std::size_t bytes);
    void* Lock();
    BOOL Unlock();
    BOOL Free();

    // Takes over a block of `bytes` (allocated with new[]) as this blob's locked value.
    void* Adopt(std::unique_ptr<unsigned char[]> block, std::size_t bytes);
    // Takes over a global memory block without copying (see the header comment).
    BOOL Attach(HGLOBAL handle, SIZE_T bytes);
    HGLOBAL GetGlobalHandle() const { return m_global; }

    std::size_t GetSize() const { return m_size; }
    void* GetLockedPointer() const { return m_locked; }
    // The block's bytes for reading (null without a block), locked or not.
    const void* GetData() const;
    bool HasBlock() const { return m_block != nullptr || m_global != nullptr; }

private:
    std::unique_ptr<unsigned char[]> m_block;
    HGLOBAL m_global = nullptr;  // the value's block when it was attached (instead of m_block)
    void* m_locked = nullptr;
    std::size_t m_size = 0;
    int m_lockCount = 0;
};
