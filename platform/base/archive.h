// CArchive: the framework's binary serialisation over a CFile.
//
// An archive either stores (writes) or loads (reads); it buffers through a buffer of
// nBufSize bytes (default 4096; the size never shows in the data). All numbers are
// little-endian.
//
// Values:   BYTE, char, bool (1 byte: 0 or 1); WORD, short, wchar_t (2 bytes); int, LONG,
//           BOOL, unsigned, DWORD, UINT (4 bytes); float (4), double (8); LONGLONG,
//           ULONGLONG (8). Narrow and wide string pointers have no operator (write a CString).
// Counts:   WriteCount/ReadCount: a WORD below 0xFFFF; else 0xFFFF and a DWORD below
//           0xFFFFFFFF; else 0xFFFF, 0xFFFFFFFF and a 64-bit count.
// Texts:    a CString (wide) is written as the byte 0xFF and the WORD 0xFFFE (wide marker),
//           then its length n in UTF-16 code units: one byte when n < 0xFF, else 0xFF and a
//           WORD when n < 0xFFFE, else 0xFF, 0xFFFF and a DWORD when n < 0xFFFFFFFF, else
//           0xFF, 0xFFFF, 0xFFFFFFFF and a 64-bit n; then n UTF-16LE code units (characters
//           outside the BMP as surrogate pairs), no terminator. A CStringA is written the
//           same way without the marker, its bytes (UTF-8) following. Reading accepts both
//           forms for both string types (narrow data is UTF-8, the thread code page);
//           narrow bytes read into a CString that are not valid in that code page raise
//           genericException (a CStringA takes the bytes as they are).
// Objects:  WriteObject / operator<<(CObject*) write
//             a null pointer:             WORD 0;
//             an object already written:  WORD index (below 0x7FFF), else WORD 0x7FFF and
//                                         DWORD index;
//             else its class reference, then the object's Serialize. A class seen for the
//             first time is WORD 0xFFFF, WORD schema, WORD name length and the ASCII name;
//             a class already written is WORD 0x8000|index (index below 0x7FFF), else WORD
//             0x7FFF and DWORD 0x80000000|index.
//           Indices count classes and objects together from 1 in the order of their first
//           appearance. ReadObject creates the object by class name through the class list
//           of the module that made the archive (see base/object.h) and reads it with its
//           Serialize; GetObjectSchema tells the object which schema number the data has.
//
// Objects read belong to the archive until the outermost reading operation that made them
// (ReadObject, or a container's Serialize, each holding a LoadScope) returns; when it ends by
// an exception, the archive deletes every object it created during it, each once, the
// newest first (the half-read ones included), so a failed read leaks nothing. A class whose
// Serialize reads objects into its members therefore must not delete them when that read
// fails. Objects nest at most kMaxObjectDepth deep; deeper data raises genericException.
//
// Bad data raises CArchiveException (by pointer, as every framework exception):
// endOfFile when the data ends early (a length or count larger than the remaining data
// included: text is read chunk by chunk, so a lying length never makes the archive allocate
// more than the data holds), badClass for an unknown, non-serialisable or unexpected class
// or a class name that is too long (64 characters or more), badSchema for another schema
// number of a class without VERSIONABLE_SCHEMA, badIndex for a reference to an index that
// was not read or does not name an object / class, genericException for a text length
// that no string can hold or narrow text that does not convert (data of a format this
// archive cannot read). Reading from a storing archive gives writeOnly, writing to a
// loading one readOnly.
//
// Close() flushes the buffer to the file (and, when loading, moves the file back to the
// first byte not consumed) and detaches the file; the caller closes the file. The
// destructor of an archive that was not closed flushes as Close does but cannot report a
// failure: call Close() to see errors.
#pragma once

#include <bit>
#include <cstring>
#include <exception>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/cstring.h"
#include "base/object.h"
#include "base/wintypes.h"

class CFile;

class ORV_PLATFORM_API CArchive {
public:
    enum Mode { store = 0, load = 1, bNoFlushOnDelete = 2, bNoByteSwap = 4 };

    // Made by the calling module: reads objects through that module's class list.
    __attribute__((visibility("hidden"))) CArchive(CFile* pFile, UINT nMode, int nBufSize = 4096, void* lpBuf = nullptr)
        : CArchive(pFile, nMode, nBufSize, lpBuf, &orv::ThisModuleClassList()) {}
    // Reads objects through the given class list (then the platform's).
    CArchive(CFile* pFile, UINT nMode, int nBufSize, void* lpBuf, orv::CClassList* pClassList);
    ~CArchive();
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    BOOL IsLoading() const { return (m_nMode & load) != 0; }
    BOOL IsStoring() const { return (m_nMode & load) == 0; }
    BOOL IsBufferEmpty() const { return m_nBufPos >= m_nBufEnd; }
    CFile* GetFile() const { return m_pFile; }

    // Schema number of the object being read (UINT(-1) when none); reading it resets it.
    UINT GetObjectSchema();
    void SetObjectSchema(UINT nSchema) { m_nObjectSchema = nSchema; }

    // Raw bytes. Read returns the number of bytes read (fewer only at the end of the data).
    UINT Read(void* lpBuf, UINT nMax);
    void Write(const void* lpBuf, UINT nMax);
    void Flush();
    void Close();
    void Abort();

    // Objects and classes.
    CObject* ReadObject(const CRuntimeClass* pClassRefRequested);
    void WriteObject(const CObject* pOb);
    CRuntimeClass* ReadClass(const CRuntimeClass* pClassRefRequested = nullptr, UINT* pSchema = nullptr,
                             DWORD* pObTag = nullptr);
    void WriteClass(const CRuntimeClass* pClassRef);

    // Deepest nesting of objects in objects that ReadObject accepts.
    static constexpr int kMaxObjectDepth = 256;

    // Marks a reading operation that creates objects (see the top of this header).
    class LoadScope {
    public:
        explicit LoadScope(CArchive& ar) : m_ar(ar), m_nExceptions(std::uncaught_exceptions()) { ar.EnterLoad(); }
        ~LoadScope() { m_ar.LeaveLoad(std::uncaught_exceptions() > m_nExceptions); }
        LoadScope(const LoadScope&) = delete;
        LoadScope& operator=(const LoadScope&) = delete;

    private:
        CArchive& m_ar;
        int m_nExceptions;
    };

    // Counts.
    DWORD_PTR ReadCount();
    void WriteCount(DWORD_PTR dwCount);

    // Values.
    CArchive& operator<<(BYTE by) { return WriteRaw(by); }
    CArchive& operator<<(char ch) { return WriteRaw(static_cast<BYTE>(ch)); }
    CArchive& operator<<(signed char ch) { return WriteRaw(static_cast<BYTE>(ch)); }
    CArchive& operator<<(bool b) { return WriteRaw(static_cast<BYTE>(b ? 1 : 0)); }
    CArchive& operator<<(WORD w) { return WriteRaw(w); }
    CArchive& operator<<(short n) { return WriteRaw(static_cast<WORD>(n)); }
    CArchive& operator<<(wchar_t ch) { return WriteRaw(static_cast<WORD>(ch)); }
    CArchive& operator<<(int n) { return WriteRaw(static_cast<std::int32_t>(n)); }
    CArchive& operator<<(unsigned n) { return WriteRaw(static_cast<std::uint32_t>(n)); }
    CArchive& operator<<(long n) { return WriteRaw(static_cast<std::int64_t>(n)); }
    CArchive& operator<<(unsigned long n) { return WriteRaw(static_cast<std::uint64_t>(n)); }
    CArchive& operator<<(long long n) { return WriteRaw(static_cast<std::int64_t>(n)); }
    CArchive& operator<<(unsigned long long n) { return WriteRaw(static_cast<std::uint64_t>(n)); }
    CArchive& operator<<(float f) { return WriteRaw(f); }
    CArchive& operator<<(double d) { return WriteRaw(d); }
    CArchive& operator<<(const char*) = delete;
    CArchive& operator<<(const wchar_t*) = delete;
    CArchive& operator<<(const void*) = delete;

    CArchive& operator>>(BYTE& by) { return ReadRaw(by); }
    CArchive& operator>>(char& ch) { return ReadAs<BYTE>(ch); }
    CArchive& operator>>(signed char& ch) { return ReadAs<BYTE>(ch); }
    CArchive& operator>>(bool& b) {
        BYTE by = 0;
        ReadRaw(by);
        b = by != 0;
        return *this;
    }
    CArchive& operator>>(WORD& w) { return ReadRaw(w); }
    CArchive& operator>>(short& n) { return ReadAs<WORD>(n); }
    CArchive& operator>>(wchar_t& ch) { return ReadAs<WORD>(ch); }
    CArchive& operator>>(int& n) { return ReadAs<std::int32_t>(n); }
    CArchive& operator>>(unsigned& n) { return ReadAs<std::uint32_t>(n); }
    CArchive& operator>>(long& n) { return ReadAs<std::int64_t>(n); }
    CArchive& operator>>(unsigned long& n) { return ReadAs<std::uint64_t>(n); }
    CArchive& operator>>(long long& n) { return ReadAs<std::int64_t>(n); }
    CArchive& operator>>(unsigned long long& n) { return ReadAs<std::uint64_t>(n); }
    CArchive& operator>>(float& f) { return ReadRaw(f); }
    CArchive& operator>>(double& d) { return ReadRaw(d); }

    friend CArchive& operator<<(CArchive& ar, const CObject* pOb) {
        ar.WriteObject(pOb);
        return ar;
    }
    friend CArchive& operator>>(CArchive& ar, CObject*& pOb) {
        pOb = ar.ReadObject(nullptr);
        return ar;
    }
    friend CArchive& operator>>(CArchive& ar, const CObject*& pOb) {
        pOb = ar.ReadObject(nullptr);
        return ar;
    }
    friend CArchive& operator<<(CArchive& ar, const CStringW& s) {
        ar.StoreText(s);
        return ar;
    }
    friend CArchive& operator<<(CArchive& ar, const CStringA& s) {
        ar.StoreText(s);
        return ar;
    }
    friend CArchive& operator>>(CArchive& ar, CStringW& s) {
        ar.LoadText(s);
        return ar;
    }
    friend CArchive& operator>>(CArchive& ar, CStringA& s) {
        ar.LoadText(s);
        return ar;
    }

    // Name used in exception messages (the file's path when it has one).
    CString m_strFileName;

private:
    // Texts in the length-prefixed form (see the top of this header).
    void StoreText(const CStringW& text);
    void StoreText(const CStringA& text);
    void LoadText(CStringW& text);
    void LoadText(CStringA& text);

    template <typename T>
    CArchive& WriteRaw(const T& v) {
        static_assert(std::endian::native == std::endian::little, "archives are little-endian");
        Write(&v, sizeof(T));
        return *this;
    }
    template <typename T>
    CArchive& ReadRaw(T& v) {
        ReadExact(&v, sizeof(T));
        return *this;
    }
    template <typename Raw, typename T>
    CArchive& ReadAs(T& v) {
        Raw r{};
        ReadExact(&r, sizeof(Raw));
        v = static_cast<T>(r);
        return *this;
    }
    void ReadExact(void* lpBuf, UINT n);
    void FillBuffer();
    void WriteBuffer();
    [[noreturn]] void Throw(int cause) const;
    void CheckOpen() const;
    // Length prefix of a text: returns the length and whether the text is wide.
    ULONGLONG ReadStringLength(bool& bWide);
    void WriteStringLength(ULONGLONG nLength, bool bWide);
    std::u16string ReadUtf16(ULONGLONG nUnits);
    std::string ReadBytes(ULONGLONG nBytes);
    DWORD NextMapIndex();
    void EnterLoad();
    void LeaveLoad(bool bFailed) noexcept;

    struct LoadEntry {
        CRuntimeClass* pClass = nullptr;  // a class entry
        UINT nSchema = 0;
        CObject* pObject = nullptr;       // an object entry
    };

    CFile* m_pFile;
    UINT m_nMode;
    orv::CClassList* m_pClassList;
    std::vector<BYTE> m_buffer;
    size_t m_nBufPos = 0;  // load: next byte; store: bytes held
    size_t m_nBufEnd = 0;  // load: bytes held
    UINT m_nObjectSchema = static_cast<UINT>(-1);
    DWORD m_nMapCount = 1;
    std::unordered_map<const void*, DWORD> m_storeMap;
    std::vector<LoadEntry> m_loadArray;
    int m_nLoadDepth = 0;       // open LoadScopes
    size_t m_nLoadMark = 0;     // m_loadArray's size when the outermost one opened
    int m_nObjectDepth = 0;     // objects being read, one inside the other
};
