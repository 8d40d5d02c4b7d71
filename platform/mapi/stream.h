// Streams: ISequentialStream and IStream, their structures and flags, and an in-memory
// stream.
//
// - Read copies up to cb bytes from the current position and advances it; reading at or
//   past the end reads 0 bytes and answers S_OK (as the platform's memory streams do);
//   *pcbRead (optional) tells how many bytes were read.
// - Write writes at the position, growing the stream; STG_E_ACCESSDENIED on a read-only
//   stream.
// - Seek moves relative to STREAM_SEEK_SET/CUR/END; a position before 0 gives
//   STG_E_INVALIDFUNCTION. SetSize truncates or zero-fills. Stat fills cbSize and type
//   (STGTY_STREAM); pwcsName is null (STATFLAG_NONAME is implied: nothing to free).
// - Commit hands the bytes to the stream's owner (a property stream writes the property
//   back into its object); Revert, LockRegion and UnlockRegion answer STG_E_INVALIDFUNCTION.
//   Clone gives a second stream over a copy of the bytes at the same position.
// orv::CreateMemoryStream makes a stream over a copy of the given bytes. The optional
// commit function receives the whole content on Commit, and on the last Release when the
// content was written and not committed since.
#pragma once

#include <functional>
#include <vector>

#include "com/unknwn.h"
#include "time/systime.h"

union LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    };
    LONGLONG QuadPart;
};
union ULARGE_INTEGER {
    struct {
        DWORD LowPart;
        DWORD HighPart;
    };
    ULONGLONG QuadPart;
};
typedef LARGE_INTEGER* PLARGE_INTEGER;
typedef ULARGE_INTEGER* PULARGE_INTEGER;

#define STGM_DIRECT 0x00000000L
#define STGM_TRANSACTED 0x00010000L
#define STGM_SIMPLE 0x08000000L
#define STGM_READ 0x00000000L
#define STGM_WRITE 0x00000001L
#define STGM_READWRITE 0x00000002L
#define STGM_SHARE_DENY_NONE 0x00000040L
#define STGM_SHARE_DENY_READ 0x00000030L
#define STGM_SHARE_DENY_WRITE 0x00000020L
#define STGM_SHARE_EXCLUSIVE 0x00000010L
#define STGM_CREATE 0x00001000L
#define STGM_CONVERT 0x00020000L
#define STGM_FAILIFTHERE 0x00000000L

enum STREAM_SEEK { STREAM_SEEK_SET = 0, STREAM_SEEK_CUR = 1, STREAM_SEEK_END = 2 };
enum STGTY { STGTY_STORAGE = 1, STGTY_STREAM = 2, STGTY_LOCKBYTES = 3, STGTY_PROPERTY = 4 };
enum STATFLAG { STATFLAG_DEFAULT = 0, STATFLAG_NONAME = 1, STATFLAG_NOOPEN = 2 };
enum STGC { STGC_DEFAULT = 0, STGC_OVERWRITE = 1, STGC_ONLYIFCURRENT = 2, STGC_DANGEROUSLYCOMMITMERELYTODISKCACHE = 4 };

#define STG_E_INVALIDFUNCTION ((HRESULT)0x80030001L)
#define STG_E_FILENOTFOUND ((HRESULT)0x80030002L)
#define STG_E_ACCESSDENIED ((HRESULT)0x80030005L)
#define STG_E_INVALIDHANDLE ((HRESULT)0x80030006L)
#define STG_E_INSUFFICIENTMEMORY ((HRESULT)0x80030008L)
#define STG_E_INVALIDPOINTER ((HRESULT)0x80030009L)
#define STG_E_WRITEFAULT ((HRESULT)0x8003001DL)
#define STG_E_READFAULT ((HRESULT)0x8003001EL)
#define STG_E_MEDIUMFULL ((HRESULT)0x80030070L)
#define STG_E_INVALIDPARAMETER ((HRESULT)0x80030057L)

struct STATSTG {
    wchar_t* pwcsName;
    DWORD type;
    ULARGE_INTEGER cbSize;
    FILETIME mtime;
    FILETIME ctime;
    FILETIME atime;
    DWORD grfMode;
    DWORD grfLocksSupported;
    CLSID clsid;
    DWORD grfStateBits;
    DWORD reserved;
};

struct ISequentialStream : public IUnknown {
    STDMETHOD(Read)(void* pv, ULONG cb, ULONG* pcbRead) PURE;
    STDMETHOD(Write)(const void* pv, ULONG cb, ULONG* pcbWritten) PURE;
};
ORV_DECLARE_IID(ISequentialStream, "0C733A30-2A1C-11CE-ADE5-00AA0044773D");

struct IStream : public ISequentialStream {
    STDMETHOD(Seek)(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) PURE;
    STDMETHOD(SetSize)(ULARGE_INTEGER libNewSize) PURE;
    STDMETHOD(CopyTo)(IStream* pstm, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead, ULARGE_INTEGER* pcbWritten) PURE;
    STDMETHOD(Commit)(DWORD grfCommitFlags) PURE;
    STDMETHOD(Revert)() PURE;
    STDMETHOD(LockRegion)(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb, DWORD dwLockType) PURE;
    STDMETHOD(UnlockRegion)(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb, DWORD dwLockType) PURE;
    STDMETHOD(Stat)(STATSTG* pstatstg, DWORD grfStatFlag) PURE;
    STDMETHOD(Clone)(IStream** ppstm) PURE;
};
ORV_DECLARE_IID(IStream, "0000000C-0000-0000-C000-000000000046");
typedef IStream* LPSTREAM;

namespace orv {
using StreamCommit = std::function<HRESULT(const std::vector<BYTE>&)>;
// A new stream (one reference) over a copy of `bytes`, positioned at 0.
ORV_PLATFORM_API IStream* CreateMemoryStream(std::vector<BYTE> bytes, bool writable = true,
                                             StreamCommit commit = nullptr);
// The two halves of IStream::CopyTo over bytes in memory: the bytes from `pos` on, at most
// `cb` of them (advancing `pos`), taken under the stream's lock; then written to `dest`
// with both counts reported.
std::vector<BYTE> TakeBytes(const std::vector<BYTE>& bytes, ULONGLONG& pos, ULONGLONG cb);
HRESULT WriteTaken(IStream* dest, const std::vector<BYTE>& taken, ULARGE_INTEGER* pcbRead,
                   ULARGE_INTEGER* pcbWritten);
}  // namespace orv
