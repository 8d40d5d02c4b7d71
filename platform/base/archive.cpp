#include "base/archive.h"

#include <algorithm>
#include <climits>
#include <exception>

#include "base/exceptions.h"
#include "base/file.h"
#include "base/textconv.h"

namespace {
constexpr WORD kNullTag = 0;
constexpr WORD kNewClassTag = 0xFFFF;
constexpr WORD kClassTag = 0x8000;
constexpr WORD kBigObjectTag = 0x7FFF;
constexpr DWORD kBigClassTag = 0x80000000u;
constexpr DWORD kMaxMapCount = 0x3FFFFFFEu;
constexpr size_t kMaxClassName = 64;  // a name of this length or more is refused
constexpr size_t kReadChunk = 32768;   // text is read in chunks of this many units
}  // namespace

CArchive::CArchive(CFile* pFile, UINT nMode, int nBufSize, void*, orv::CClassList* pClassList)
    : m_pFile(pFile), m_nMode(nMode), m_pClassList(pClassList) {
    if (pFile == nullptr) AfxThrowInvalidArgException();
    if (nBufSize < 128) nBufSize = 128;
    m_buffer.resize(static_cast<size_t>(nBufSize));
    m_strFileName = pFile->GetFilePath();
    m_loadArray.emplace_back();  // index 0: the null object
}

CArchive::~CArchive() {
    if (m_pFile == nullptr) return;
    if (IsStoring() && !(m_nMode & bNoFlushOnDelete) && std::uncaught_exceptions() == 0) {
        try {
            Close();
        } catch (CException* e) {
            e->Delete();
        } catch (...) {
        }
    }
    m_pFile = nullptr;
}

void CArchive::Throw(int cause) const { AfxThrowArchiveException(cause, m_strFileName); }

void CArchive::CheckOpen() const {
    if (m_pFile == nullptr) Throw(CArchiveException::genericException);
}

UINT CArchive::GetObjectSchema() {
    const UINT n = m_nObjectSchema;
    m_nObjectSchema = static_cast<UINT>(-1);
    return n;
}

// ---------------------------------------------------------------- raw bytes

void CArchive::FillBuffer() {
    m_nBufPos = 0;
    m_nBufEnd = m_pFile->Read(m_buffer.data(), static_cast<UINT>(m_buffer.size()));
}

UINT CArchive::Read(void* lpBuf, UINT nMax) {
    CheckOpen();
    if (IsStoring()) Throw(CArchiveException::writeOnly);
    if (nMax == 0) return 0;
    if (lpBuf == nullptr) AfxThrowInvalidArgException();
    auto* out = static_cast<BYTE*>(lpBuf);
    UINT done = 0;
    while (done < nMax) {
        if (m_nBufPos >= m_nBufEnd) {
            // Large reads go straight to the file.
            if (nMax - done >= m_buffer.size()) {
                const UINT n = m_pFile->Read(out + done, nMax - done);
                done += n;
                break;
            }
            FillBuffer();
            if (m_nBufEnd == 0) break;
        }
        const size_t n = std::min<size_t>(nMax - done, m_nBufEnd - m_nBufPos);
        std::memcpy(out + done, m_buffer.data() + m_nBufPos, n);
        m_nBufPos += n;
        done += static_cast<UINT>(n);
    }
    return done;
}

void CArchive::ReadExact(void* lpBuf, UINT n) {
    if (Read(lpBuf, n) != n) Throw(CArchiveException::endOfFile);
}

void CArchive::WriteBuffer() {
    if (m_nBufPos == 0) return;
    const size_t n = m_nBufPos;
    m_nBufPos = 0;
    m_pFile->Write(m_buffer.data(), static_cast<UINT>(n));
}

void CArchive::Write(const void* lpBuf, UINT nMax) {
    CheckOpen();
    if (IsLoading()) Throw(CArchiveException::readOnly);
    if (nMax == 0) return;
    if (lpBuf == nullptr) AfxThrowInvalidArgException();
    const auto* in = static_cast<const BYTE*>(lpBuf);
    if (m_nBufPos + nMax > m_buffer.size()) {
        WriteBuffer();
        if (nMax >= m_buffer.size()) {
            m_pFile->Write(in, nMax);
            return;
        }
    }
    std::memcpy(m_buffer.data() + m_nBufPos, in, nMax);
    m_nBufPos += nMax;
}

void CArchive::Flush() {
    CheckOpen();
    if (IsStoring()) {
        WriteBuffer();
        m_pFile->Flush();
    } else if (m_nBufEnd > m_nBufPos) {
        // Give the unread bytes back to the file.
        m_pFile->Seek(-static_cast<LONGLONG>(m_nBufEnd - m_nBufPos), CFile::current);
        m_nBufPos = m_nBufEnd = 0;
    }
}

void CArchive::Close() {
    if (m_pFile == nullptr) return;
    try {
        Flush();
    } catch (...) {
        m_pFile = nullptr;
        throw;
    }
    m_pFile = nullptr;
}

void CArchive::Abort() {
    m_pFile = nullptr;
    m_nBufPos = m_nBufEnd = 0;
}

// ---------------------------------------------------------------- counts and texts

DWORD_PTR CArchive::ReadCount() {
    WORD w = 0;
    *this >> w;
    if (w != 0xFFFF) return w;
    DWORD dw = 0;
    *this >> dw;
    if (dw != 0xFFFFFFFFu) return dw;
    ULONGLONG qw = 0;
    *this >> qw;
    return static_cast<DWORD_PTR>(qw);
}

void CArchive::WriteCount(DWORD_PTR dwCount) {
    if (dwCount < 0xFFFF) {
        *this << static_cast<WORD>(dwCount);
        return;
    }
    *this << static_cast<WORD>(0xFFFF);
    if (dwCount < 0xFFFFFFFFu) {
        *this << static_cast<DWORD>(dwCount);
        return;
    }
    *this << static_cast<DWORD>(0xFFFFFFFFu) << static_cast<ULONGLONG>(dwCount);
}

void CArchive::WriteStringLength(ULONGLONG nLength, bool bWide) {
    if (bWide) *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFE);
    if (nLength < 0xFF) {
        *this << static_cast<BYTE>(nLength);
        return;
    }
    *this << static_cast<BYTE>(0xFF);
    if (nLength < 0xFFFE) {
        *this << static_cast<WORD>(nLength);
        return;
    }
    *this << static_cast<WORD>(0xFFFF);
    if (nLength < 0xFFFFFFFFu) {
        *this << static_cast<DWORD>(nLength);
        return;
    }
    *this << static_cast<DWORD>(0xFFFFFFFFu) << nLength;
}

ULONGLONG CArchive::ReadStringLength(bool& bWide) {
    bWide = false;
    BYTE b = 0;
    *this >> b;
    if (b < 0xFF) return b;
    WORD w = 0;
    *this >> w;
    if (w == 0xFFFE) {
        bWide = true;
        *this >> b;
        if (b < 0xFF) return b;
        *this >> w;
    }
    if (w < 0xFFFF) return w;
    DWORD dw = 0;
    *this >> dw;
    if (dw < 0xFFFFFFFFu) return dw;
    ULONGLONG qw = 0;
    *this >> qw;
    return qw;
}

std::u16string CArchive::ReadUtf16(ULONGLONG nUnits) {
    if (nUnits > static_cast<ULONGLONG>(INT_MAX)) Throw(CArchiveException::genericException);
    std::u16string units;
    // Chunk by chunk: memory grows only with data actually read.
    while (units.size() < nUnits) {
        const size_t chunk = static_cast<size_t>(std::min<ULONGLONG>(kReadChunk, nUnits - units.size()));
        const size_t old = units.size();
        units.resize(old + chunk);
        ReadExact(units.data() + old, static_cast<UINT>(chunk * sizeof(char16_t)));
    }
    return units;
}

std::string CArchive::ReadBytes(ULONGLONG nBytes) {
    if (nBytes > static_cast<ULONGLONG>(INT_MAX)) Throw(CArchiveException::genericException);
    std::string bytes;
    while (bytes.size() < nBytes) {
        const size_t chunk = static_cast<size_t>(std::min<ULONGLONG>(kReadChunk, nBytes - bytes.size()));
        const size_t old = bytes.size();
        bytes.resize(old + chunk);
        ReadExact(bytes.data() + old, static_cast<UINT>(chunk));
    }
    return bytes;
}

void CArchive::StoreText(const CStringW& text) {
    const std::u16string units = orv::WideToUtf16(text.str());
    WriteStringLength(units.size(), true);
    if (!units.empty()) Write(units.data(), static_cast<UINT>(units.size() * sizeof(char16_t)));
}

void CArchive::StoreText(const CStringA& text) {
    const std::string& bytes = text.str();
    WriteStringLength(bytes.size(), false);
    if (!bytes.empty()) Write(bytes.data(), static_cast<UINT>(bytes.size()));
}

void CArchive::LoadText(CStringW& text) {
    bool wide = false;
    const ULONGLONG n = ReadStringLength(wide);
    if (wide) {
        text = CStringW(orv::Utf16ToWide(ReadUtf16(n)));
        return;
    }
    // Narrow bytes that are not text of the ANSI code page are bad data, not a text.
    bool invalid = false;
    std::wstring converted = orv::Utf8ToWide(ReadBytes(n), &invalid);
    if (invalid) Throw(CArchiveException::genericException);
    text = CStringW(std::move(converted));
}

void CArchive::LoadText(CStringA& text) {
    bool wide = false;
    const ULONGLONG n = ReadStringLength(wide);
    if (wide) text = CStringA(orv::WideToUtf8(orv::Utf16ToWide(ReadUtf16(n))));
    else text = CStringA(ReadBytes(n));
}

// ---------------------------------------------------------------- objects

DWORD CArchive::NextMapIndex() {
    if (m_nMapCount >= kMaxMapCount) Throw(CArchiveException::badIndex);
    return m_nMapCount++;
}

void CArchive::WriteClass(const CRuntimeClass* pClassRef) {
    if (pClassRef == nullptr) AfxThrowInvalidArgException();
    if (IsLoading()) Throw(CArchiveException::readOnly);
    if (pClassRef->m_wSchema == 0xFFFFu) Throw(CArchiveException::badClass);  // not serialisable
    auto it = m_storeMap.find(pClassRef);
    if (it != m_storeMap.end()) {
        const DWORD index = it->second;
        if (index < kBigObjectTag) *this << static_cast<WORD>(kClassTag | index);
        else *this << kBigObjectTag << static_cast<DWORD>(kBigClassTag | index);
        return;
    }
    *this << kNewClassTag;
    pClassRef->Store(*this);
    m_storeMap[pClassRef] = NextMapIndex();
}

void CArchive::WriteObject(const CObject* pOb) {
    CheckOpen();
    if (IsLoading()) Throw(CArchiveException::readOnly);
    if (pOb == nullptr) {
        *this << kNullTag;
        return;
    }
    auto it = m_storeMap.find(pOb);
    if (it != m_storeMap.end()) {
        const DWORD index = it->second;
        if (index < kBigObjectTag) *this << static_cast<WORD>(index);
        else *this << kBigObjectTag << index;
        return;
    }
    WriteClass(pOb->GetRuntimeClass());
    m_storeMap[pOb] = NextMapIndex();
    const_cast<CObject*>(pOb)->Serialize(*this);
}

CRuntimeClass* CArchive::ReadClass(const CRuntimeClass* pClassRefRequested, UINT* pSchema, DWORD* pObTag) {
    CheckOpen();
    if (IsStoring()) Throw(CArchiveException::writeOnly);
    WORD wTag = 0;
    *this >> wTag;
    DWORD obTag;
    if (wTag == kBigObjectTag) *this >> obTag;
    else obTag = (static_cast<DWORD>(wTag & kClassTag) << 16) | (wTag & ~kClassTag);

    if (!(obTag & kBigClassTag)) {
        // An object reference, not a class.
        if (pObTag == nullptr) Throw(CArchiveException::badIndex);
        *pObTag = obTag;
        return nullptr;
    }

    CRuntimeClass* pClassRef = nullptr;
    UINT nSchema = 0;
    if (wTag == kNewClassTag) {
        WORD wSchema = 0;
        WORD nLen = 0;
        *this >> wSchema >> nLen;
        if (nLen >= kMaxClassName) Throw(CArchiveException::badClass);
        char name[kMaxClassName] = {};
        ReadExact(name, nLen);
        name[nLen] = '\0';
        if (std::strlen(name) != nLen) Throw(CArchiveException::badClass);
        pClassRef = orv::FindClassByName(m_pClassList, name);
        if (pClassRef == nullptr || pClassRef->m_wSchema == 0xFFFFu || pClassRef->m_pfnCreateObject == nullptr)
            Throw(CArchiveException::badClass);
        if ((pClassRef->m_wSchema & ~VERSIONABLE_SCHEMA) != wSchema && !(pClassRef->m_wSchema & VERSIONABLE_SCHEMA))
            Throw(CArchiveException::badSchema);
        nSchema = wSchema;
        const DWORD index = NextMapIndex();
        if (m_loadArray.size() != index) Throw(CArchiveException::badIndex);
        LoadEntry entry;
        entry.pClass = pClassRef;
        entry.nSchema = nSchema;
        m_loadArray.push_back(entry);
    } else {
        const DWORD index = obTag & ~kBigClassTag;
        if (index == 0 || index >= m_loadArray.size() || m_loadArray[index].pClass == nullptr)
            Throw(CArchiveException::badIndex);
        pClassRef = m_loadArray[index].pClass;
        nSchema = m_loadArray[index].nSchema;
    }
    if (pClassRefRequested != nullptr && !pClassRef->IsDerivedFrom(pClassRefRequested))
        Throw(CArchiveException::badClass);
    if (pSchema != nullptr) *pSchema = nSchema;
    return pClassRef;
}

void CArchive::EnterLoad() {
    if (m_nLoadDepth++ == 0) m_nLoadMark = m_loadArray.size();
}

void CArchive::LeaveLoad(bool bFailed) noexcept {
    if (--m_nLoadDepth != 0 || !bFailed) return;
    // Nothing made by the failed read was handed out: delete it, newest first.
    for (size_t i = m_loadArray.size(); i-- > m_nLoadMark;) {
        CObject* pOb = m_loadArray[i].pObject;
        m_loadArray[i].pObject = nullptr;
        delete pOb;
    }
}

CObject* CArchive::ReadObject(const CRuntimeClass* pClassRefRequested) {
    LoadScope scope(*this);
    UINT nSchema = 0;
    DWORD obTag = 0;
    CRuntimeClass* pClassRef = ReadClass(pClassRefRequested, &nSchema, &obTag);
    if (pClassRef == nullptr) {
        if (obTag == 0) return nullptr;
        if (obTag >= m_loadArray.size() || m_loadArray[obTag].pObject == nullptr) Throw(CArchiveException::badIndex);
        CObject* pOb = m_loadArray[obTag].pObject;
        if (pClassRefRequested != nullptr && !pOb->IsKindOf(pClassRefRequested)) Throw(CArchiveException::badClass);
        return pOb;
    }
    if (m_nObjectDepth >= kMaxObjectDepth) Throw(CArchiveException::genericException);
    CObject* pOb = pClassRef->CreateObject();
    if (pOb == nullptr) Throw(CArchiveException::badClass);
    try {
        NextMapIndex();
        LoadEntry entry;
        entry.pObject = pOb;
        m_loadArray.push_back(entry);
    } catch (...) {
        delete pOb;
        throw;
    }
    // From here the archive owns the object until the outermost read completes.
    const UINT nSchemaSave = m_nObjectSchema;
    m_nObjectSchema = nSchema;
    ++m_nObjectDepth;
    try {
        pOb->Serialize(*this);
    } catch (...) {
        --m_nObjectDepth;
        m_nObjectSchema = nSchemaSave;
        throw;
    }
    --m_nObjectDepth;
    m_nObjectSchema = nSchemaSave;
    return pOb;
}

CObject* orv::ArchiveReadObject(CArchive& ar, const CRuntimeClass* pClassRefRequested) {
    return ar.ReadObject(pClassRefRequested);
}
