// Structured storage in memory: ILockBytes over a global memory block and IStorage
// (compound files) kept in it.
//
// Lock bytes
// - CreateILockBytesOnHGlobal wraps a block (process/globalmem.h), or a new empty block when
//   the handle is null; the size of the lock bytes is the block's size, and writing past the
//   end grows the block (its handle stays the same). With fDeleteOnRelease the block is
//   freed on the last Release. A handle that is not a live block: E_INVALIDARG.
//   GetHGlobalFromILockBytes gives the block of lock bytes made here (E_INVALIDARG for others).
//   Once the block has been freed by its owner, the lock bytes answer STG_E_INVALIDHANDLE.
// - ReadAt past the end reads 0 bytes (S_OK); LockRegion/UnlockRegion answer
//   STG_E_INVALIDFUNCTION. Stat fills the type STGTY_LOCKBYTES and the size (no name).
//
// Storages
// - A storage lives in the lock bytes as one byte image of this system's own: the magic
//   "ORVSTG01", then the root storage; a storage is its class id (16 bytes, little-endian
//   fields), the count of its elements (32 bits), then each element in order of its name
//   compared without case: its type (1 byte: 1 storage, 2 stream), the length of its name in
//   UTF-16 code units (32 bits), the name (UTF-16LE), then a stream's size (64 bits) and
//   bytes or a storage's own image. All numbers are little-endian. The same content always
//   gives the same bytes, so a storage written, kept as bytes and reopened reads back the same.
// - StgCreateDocfileOnILockBytes starts an empty storage (lock bytes that already hold
//   bytes need STGM_CREATE, else STG_E_FILEALREADYEXISTS; write access is required, else
//   STG_E_INVALIDFLAG) and writes its image at once. StgOpenStorageOnILockBytes reads the
//   image: bytes that are not a storage give STG_E_INVALIDHEADER, a damaged image
//   STG_E_DOCFILECORRUPT; snbExclude is not supported (STG_E_UNIMPLEMENTEDFUNCTION).
//   StgIsStorageILockBytes answers S_OK for a storage image, else S_FALSE.
// - Every storage works in direct mode (STGM_TRANSACTED is treated as direct): changes are
//   visible at once to the other objects of the same storage; the image in the lock bytes is
//   rewritten by Commit (of the storage or any storage inside it) and when the last object of
//   the storage is released. Revert answers S_OK and changes nothing.
// - Element names are 1..31 characters without '/', '\\', ':' and '!' (else
//   STG_E_INVALIDNAME) and are compared without case. CreateStream/CreateStorage replace
//   an element of the name only with STGM_CREATE (else STG_E_FILEALREADYEXISTS);
//   OpenStream/OpenStorage of a missing element: STG_E_FILENOTFOUND. Write access
//   (STGM_WRITE or STGM_READWRITE) needs a storage opened for writing (else
//   STG_E_ACCESSDENIED). Streams of a storage are IStream objects whose Commit does nothing
//   (direct mode) and whose Clone answers STG_E_INVALIDFUNCTION.
// - CopyTo copies every element (streams, storages with their content, the class id) into
//   any IStorage, replacing streams of the same name and merging into storages of the same
//   name; IID_IStream / IID_IStorage in rgiidExclude leave out streams / storages, and
//   snbExclude (a null-terminated list of names) leaves out the named elements of this
//   storage. Copying into itself or into a storage inside it: STG_E_ACCESSDENIED.
// - Stat gives the name (CoTaskMemAlloc; none with STATFLAG_NONAME, and the root has an
//   empty name), the type, the class id and the mode. SetClass keeps the class id.
//   DestroyElement removes an element. MoveElementTo, EnumElements, RenameElement,
//   SetElementTimes and SetStateBits answer STG_E_UNIMPLEMENTEDFUNCTION.
#pragma once

#include <vector>

#include "com/guid.h"
#include "mapi/stream.h"
#include "process/globalmem.h"

#define STG_E_FILEALREADYEXISTS ((HRESULT)0x80030050L)
#define STG_E_INVALIDHEADER ((HRESULT)0x800300FBL)
#define STG_E_INVALIDNAME ((HRESULT)0x800300FCL)
#define STG_E_UNIMPLEMENTEDFUNCTION ((HRESULT)0x800300FEL)
#define STG_E_INVALIDFLAG ((HRESULT)0x800300FFL)
#define STG_E_DOCFILECORRUPT ((HRESULT)0x80030109L)

typedef LPOLESTR* SNB;

struct ILockBytes : public IUnknown {
    STDMETHOD(ReadAt)(ULARGE_INTEGER ulOffset, void* pv, ULONG cb, ULONG* pcbRead) PURE;
    STDMETHOD(WriteAt)(ULARGE_INTEGER ulOffset, const void* pv, ULONG cb, ULONG* pcbWritten) PURE;
    STDMETHOD(Flush)() PURE;
    STDMETHOD(SetSize)(ULARGE_INTEGER cb) PURE;
    STDMETHOD(LockRegion)(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb, DWORD dwLockType) PURE;
    STDMETHOD(UnlockRegion)(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb, DWORD dwLockType) PURE;
    STDMETHOD(Stat)(STATSTG* pstatstg, DWORD grfStatFlag) PURE;
};
ORV_DECLARE_IID(ILockBytes, "0000000A-0000-0000-C000-000000000046");
typedef ILockBytes* LPLOCKBYTES;

struct IEnumSTATSTG;  // element enumeration is not provided

struct IStorage : public IUnknown {
    STDMETHOD(CreateStream)(const OLECHAR* pwcsName, DWORD grfMode, DWORD reserved1, DWORD reserved2,
                            IStream** ppstm) PURE;
    STDMETHOD(OpenStream)(const OLECHAR* pwcsName, void* reserved1, DWORD grfMode, DWORD reserved2,
                          IStream** ppstm) PURE;
    STDMETHOD(CreateStorage)(const OLECHAR* pwcsName, DWORD grfMode, DWORD reserved1, DWORD reserved2,
                             IStorage** ppstg) PURE;
    STDMETHOD(OpenStorage)(const OLECHAR* pwcsName, IStorage* pstgPriority, DWORD grfMode, SNB snbExclude,
                           DWORD reserved, IStorage** ppstg) PURE;
    STDMETHOD(CopyTo)(DWORD ciidExclude, const IID* rgiidExclude, SNB snbExclude, IStorage* pstgDest) PURE;
    STDMETHOD(MoveElementTo)(const OLECHAR* pwcsName, IStorage* pstgDest, const OLECHAR* pwcsNewName,
                             DWORD grfFlags) PURE;
    STDMETHOD(Commit)(DWORD grfCommitFlags) PURE;
    STDMETHOD(Revert)() PURE;
    STDMETHOD(EnumElements)(DWORD reserved1, void* reserved2, DWORD reserved3, IEnumSTATSTG** ppenum) PURE;
    STDMETHOD(DestroyElement)(const OLECHAR* pwcsName) PURE;
    STDMETHOD(RenameElement)(const OLECHAR* pwcsOldName, const OLECHAR* pwcsNewName) PURE;
    STDMETHOD(SetElementTimes)(const OLECHAR* pwcsName, const FILETIME* pctime, const FILETIME* patime,
                               const FILETIME* pmtime) PURE;
    STDMETHOD(SetClass)(REFCLSID clsid) PURE;
    STDMETHOD(SetStateBits)(DWORD grfStateBits, DWORD grfMask) PURE;
    STDMETHOD(Stat)(STATSTG* pstatstg, DWORD grfStatFlag) PURE;
};
ORV_DECLARE_IID(IStorage, "0000000B-0000-0000-C000-000000000046");
typedef IStorage* LPSTORAGE;

ORV_PLATFORM_API HRESULT CreateILockBytesOnHGlobal(HGLOBAL hGlobal, BOOL fDeleteOnRelease, LPLOCKBYTES* pplkbyt);
ORV_PLATFORM_API HRESULT GetHGlobalFromILockBytes(LPLOCKBYTES plkbyt, HGLOBAL* phglobal);
ORV_PLATFORM_API HRESULT StgCreateDocfileOnILockBytes(ILockBytes* plkbyt, DWORD grfMode, DWORD reserved,
                                                      IStorage** ppstgOpen);
ORV_PLATFORM_API HRESULT StgOpenStorageOnILockBytes(ILockBytes* plkbyt, IStorage* pstgPriority, DWORD grfMode,
                                                    SNB snbExclude, DWORD reserved, IStorage** ppstgOpen);
ORV_PLATFORM_API HRESULT StgIsStorageILockBytes(ILockBytes* plkbyt);

namespace orv {
// Lock bytes over a copy of `bytes` in a block of their own (freed on the last Release);
// Flush hands the whole content to `onFlush` when one is given.
ORV_PLATFORM_API ILockBytes* CreateMemoryLockBytes(const std::vector<BYTE>& bytes, StreamCommit onFlush = nullptr);
}  // namespace orv
