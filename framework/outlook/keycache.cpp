#include "framework/outlook/keycache.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "afx/winapp.h"
#include "base/archive.h"
#include "base/exceptions.h"
#include "base/file.h"
#include "base/textconv.h"
#include "com/guid.h"
#include "framework/core/errortexts.h"
#include "process/fileapi.h"
#include "sync/kernelobj.h"
#include "sync/syncapi.h"

#include <sodium.h>

IMPLEMENT_DYNCREATE(CPrimKeyCache, CObject)

namespace {

const wchar_t kPrimKeyStoreType[] = L"PrimKeyStoreType";
const wchar_t kPrimKeyFile[] = L"PrimKeyFile";
const wchar_t kCheckFileSetting[] = L"(Check file setting: Assign Table->Options->Advanced)";
const wchar_t kReadFailed[] = L"Can't Read File(KeyCache::Read):";
const wchar_t kWriteFailed[] = L"Can't Write File(KeyCache::Write):";
const wchar_t kJournalFailed[] = L"Can't Write File(KeyCache::Journal):";
constexpr UINT kEntryBlockSize = 1024;
constexpr UINT kTextBlockSize = 10;
// Buckets of the maps to start with: key files of large folders hold tens of thousands of
// entries, and a hundred thousand and more; the maps grow beyond it with their entries.
constexpr UINT kHashTableSize = 4099;

template <class MAP>
MAP& Sized(MAP& map) {
    map.InitHashTable(kHashTableSize, FALSE);
    return map;
}

// Once a map's entries outnumber its buckets they move to a table of about two and a half
// buckets per entry (the platform map keeps the size it was given), so the chains stay short
// and each growth is paid for by as many insertions as it moved.
// `expected`: the entries it is about to hold, when more than it holds now.
template <class MAP>
void GrowWithEntries(MAP& map, INT_PTR expected = 0) {
    const INT_PTR count = std::max(map.GetCount(), expected);
    if (count <= static_cast<INT_PTR>(map.GetHashTableSize())) return;
    using Value = std::remove_cv_t<std::remove_reference_t<decltype(map.PGetFirstAssoc()->value)>>;
    std::vector<std::pair<CString, Value>> entries;
    entries.reserve(static_cast<size_t>(count));
    for (auto* p = map.PGetFirstAssoc(); p != nullptr; p = map.PGetNextAssoc(p)) entries.emplace_back(p->key, p->value);
    map.RemoveAll();
    map.InitHashTable(HashTableSizeFor(count * 2), FALSE);
    for (auto& [key, value] : entries) map.SetAt(key, value);
}

CString ExceptionText(CException* e) {
    CString text;
    GetExceptionText(text, e, nullptr, TRUE);
    return text;
}

CString FileErrorText(const CFileException& e) {
    return e.GetErrorMessageText();
}

// The bytes of a file. FALSE when it cannot be opened (the cause in *openError); read
// failures raise. `openedAs`: the path as the open names it.
BOOL ReadWholeFile(LPCTSTR path, UINT openFlags, std::vector<BYTE>& bytes, CFileException* openError,
                   CString* openedAs = nullptr) {
    bytes.clear();
    CFile file;
    if (!file.Open(path, openFlags | CFile::typeBinary, openError)) return FALSE;
    if (openedAs) *openedAs = file.GetFilePath();
    BYTE buffer[16384];
    for (UINT got; (got = file.Read(buffer, sizeof buffer)) > 0;) bytes.insert(bytes.end(), buffer, buffer + got);
    file.Close();
    return TRUE;
}

// A key file written by an older build carries its identity after the entry map: "OVKI" and
// 16 bytes. A reader takes it only when exactly these 20 bytes follow the map.
constexpr BYTE kFileIdMagic[4] = {'O', 'V', 'K', 'I'};
constexpr size_t kFileIdTrailerSize = 4 + 16;

// One map read from a file's bytes (`name` names the file in the errors), and, given `fileId`,
// an older build's identity after it (zeros when there is none). Read failures raise.
template <class MAP>
void ParseMapBytes(const std::vector<BYTE>& bytes, const CString& name, MAP& map,
                   std::array<BYTE, 16>* fileId = nullptr) {
    if (bytes.size() > 0xFFFFFFFFu) AfxThrowFileException(CFileException::diskFull, -1, name);
    BYTE none = 0;
    CMemFile mem(bytes.empty() ? &none : const_cast<BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()));
    CArchive ar(&mem, CArchive::load);
    ar.m_strFileName = name;
    map.Serialize(ar);
    if (fileId) {
        fileId->fill(0);
        BYTE rest[kFileIdTrailerSize + 1];
        const UINT got = ar.Read(rest, sizeof rest);
        if (got == kFileIdTrailerSize && std::memcmp(rest, kFileIdMagic, 4) == 0)
            std::memcpy(fileId->data(), rest + 4, 16);
    }
    ar.Close();
}

// Reads one map from a file. FALSE when the file cannot be opened (the open error in
// *openError); read failures raise.
template <class MAP>
BOOL LoadMapFile(LPCTSTR path, UINT openFlags, MAP& map, CFileException* openError) {
    std::vector<BYTE> bytes;
    CString name;
    if (!ReadWholeFile(path, openFlags, bytes, openError, &name)) return FALSE;
    ParseMapBytes(bytes, name, map);
    return TRUE;
}

// A file as it is on disk now: FALSE when it does not exist; other failures raise.
template <class MAP>
BOOL LoadPresentFile(LPCTSTR path, MAP& map) {
    CFileException error;
    if (LoadMapFile(path, CFile::modeRead | CFile::shareDenyNone, map, &error)) return TRUE;
    if (error.m_cause == CFileException::fileNotFound) return FALSE;
    throw new CFileException(error.m_cause, error.m_lOsError, error.m_strFileName);
}

template <class MAP>
void StoreMapFile(CFile& file, MAP& map) {
    CArchive ar(&file, CArchive::store);
    ar.m_strFileName = file.GetFilePath();
    map.Serialize(ar);
    ar.Close();
}

// ---------------------------------------------------------------- the seal
//
// The key file's seal, its name with "S" appended, keeps what tells the key file from a
// damaged one or another put in its place, without a byte of the key file's own layout:
// "OVKS", the key file's identity (16 bytes: random, made with the file; zeros for a file
// made before files had one), the checksum of the key file's bytes and the checksum of the
// bytes that write replaced (zeros when it replaced none); each checksum 32 bytes of
// BLAKE2b. It is written with every write of the key file (a temporary file renamed into
// place) just before the key file, so a writer killed between the two leaves the old key file
// beside a seal that still names it. A key file passes when its checksum is one of the two;
// a key file without a seal passes as it is (files of older builds, of other tools).
constexpr BYTE kSealMagic[4] = {'O', 'V', 'K', 'S'};
using Checksum = std::array<BYTE, 32>;
constexpr size_t kSealSize = 4 + 16 + 32 + 32;

Checksum ChecksumOf(const std::vector<BYTE>& bytes) {
    static const int ready = sodium_init();
    (void)ready;
    Checksum sum{};
    crypto_generichash(sum.data(), sum.size(), bytes.data(), bytes.size(), nullptr, 0);
    return sum;
}

struct KeyFileSeal {
    std::array<BYTE, 16> fileId{};
    Checksum current{};
    Checksum previous{};
    // Whether it names a key file of these bytes' checksum.
    bool Names(const Checksum& sum) const { return sum == current || (previous != Checksum{} && sum == previous); }
};

// The seal beside a key file: FALSE when there is none. A seal of another length or magic
// names no key file. Failures other than a missing file raise.
BOOL LoadSeal(const CString& path, KeyFileSeal& seal) {
    seal = KeyFileSeal();
    std::vector<BYTE> bytes;
    CFileException error;
    if (!ReadWholeFile(path, CFile::modeRead | CFile::shareDenyNone, bytes, &error)) {
        if (error.m_cause == CFileException::fileNotFound) return FALSE;
        throw new CFileException(error.m_cause, error.m_lOsError, error.m_strFileName);
    }
    if (bytes.size() == kSealSize && std::memcmp(bytes.data(), kSealMagic, 4) == 0) {
        std::memcpy(seal.fileId.data(), bytes.data() + 4, 16);
        std::memcpy(seal.current.data(), bytes.data() + 20, 32);
        std::memcpy(seal.previous.data(), bytes.data() + 52, 32);
    } else {
        // No checksum of it can match: the key file beside it is taken for a damaged one.
        seal.current.fill(0);
        seal.previous.fill(0);
    }
    return TRUE;
}

void StoreSeal(CFile& file, const KeyFileSeal& seal) {
    std::vector<BYTE> bytes(kSealMagic, kSealMagic + 4);
    bytes.insert(bytes.end(), seal.fileId.begin(), seal.fileId.end());
    bytes.insert(bytes.end(), seal.current.begin(), seal.current.end());
    bytes.insert(bytes.end(), seal.previous.begin(), seal.previous.end());
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
}

// A key file its seal does not name: the text of the failure (the caller puts its prefix).
struct DamagedKeyFile {
    CString text;
};

// What a read of a key file learnt besides its map.
struct KeyFileFacts {
    std::array<BYTE, 16> fileId{};  // from the seal, else an older build's trailer, else zeros
    Checksum checksum{};            // of the key file's bytes
};

// Reads the key file's map after checking its bytes against the seal beside it. FALSE when
// the file cannot be opened (the open error in *openError); a file the seal does not name
// raises DamagedKeyFile, read failures their exception.
BOOL LoadKeyFile(LPCTSTR path, UINT openFlags, CMapEntryToPrimKey& map, CFileException* openError,
                 KeyFileFacts& facts) {
    std::vector<BYTE> bytes;
    CString name;
    if (!ReadWholeFile(path, openFlags, bytes, openError, &name)) return FALSE;
    facts.checksum = ChecksumOf(bytes);
    KeyFileSeal seal;
    const CString sealName = CMapEntry2KeyCache::GetSealFileName(path);
    const BOOL sealed = LoadSeal(sealName, seal);
    if (sealed && !seal.Names(facts.checksum)) {
        DamagedKeyFile damaged;
        damaged.text.Format(L"The key file %s does not match the check kept beside it in %s: it is damaged, or another "
                            L"file was put in its place. Nothing was read: put back the key file that belongs there, "
                            L"or remove %s to take this key file as it is.",
                            name.GetString(), sealName.GetString(), sealName.GetString());
        throw damaged;
    }
    ParseMapBytes(bytes, name, map, &facts.fileId);
    if (sealed) facts.fileId = seal.fileId;
    return TRUE;
}

// The key file as it is on disk now: FALSE when it does not exist; other failures raise.
BOOL LoadPresentKeyFile(LPCTSTR path, CMapEntryToPrimKey& map, KeyFileFacts& facts) {
    CFileException error;
    if (LoadKeyFile(path, CFile::modeRead | CFile::shareDenyNone, map, &error, facts)) return TRUE;
    if (error.m_cause == CFileException::fileNotFound) return FALSE;
    throw new CFileException(error.m_cause, error.m_lOsError, error.m_strFileName);
}

// FNV-1a over a range of characters or bytes (each element's value taken whole).
template <class IT>
std::uint64_t Fnv1a(IT begin, IT end, std::uint64_t h = 14695981039346656037ull) {
    for (IT it = begin; it != end; ++it) {
        h ^= static_cast<std::uint64_t>(static_cast<std::uint32_t>(*it));
        h *= 1099511628211ull;
    }
    return h;
}

// The writers of one key file, in every process of the user, one at a time: a named mutex
// named after the file's full path. A writer that died holding it leaves it free.
class KeyFileWriteLock {
public:
    explicit KeyFileWriteLock(const CString& fullPath) {
        // A hash of the path's characters keeps the name short whatever the path.
        const std::wstring& path = fullPath.str();
        CString name;
        name.Format(L"OrvantisKeyFileWrite.%016llX", static_cast<unsigned long long>(Fnv1a(path.begin(), path.end())));
        m_mutex = CreateMutexW(nullptr, FALSE, name);
        if (m_mutex == nullptr) return;
        const DWORD wait = WaitForSingleObject(m_mutex, INFINITE);
        m_held = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
    }
    ~KeyFileWriteLock() {
        if (m_held) ReleaseMutex(m_mutex);
        if (m_mutex != nullptr) CloseHandle(m_mutex);
    }
    KeyFileWriteLock(const KeyFileWriteLock&) = delete;
    KeyFileWriteLock& operator=(const KeyFileWriteLock&) = delete;
    bool Held() const { return m_held; }

private:
    HANDLE m_mutex = nullptr;
    bool m_held = false;
};

// ---------------------------------------------------------------- the journal
//
// A record: the magic "OVKR", the payload's length (u32), a check (u32) and the payload: the
// key file's identity (16 bytes), a kind byte, then texts, each as its count of UTF-16 units
// (u32) and the units. Numbers little-endian, texts UTF-16LE. The check is the low half of a
// polynomial hash of the payload (each byte plus one, base kCheckBase, modulo 2^61-1): the
// hash of any stretch of the journal comes from one pass of prefix hashes, so a scan checks
// every candidate in constant time, however many false headers a damaged or crafted journal
// holds.

enum JournalKind : BYTE { kSetEntry = 1, kRemoveEntry = 2, kSetText = 3, kRemoveText = 4 };
constexpr std::uint32_t kJournalMagic = 0x524B564Fu;  // "OVKR" in the file
constexpr size_t kJournalHeaderSize = 12;
constexpr size_t kJournalIdSize = 16;
constexpr std::uint32_t kMaxJournalPayload = 1u << 24;
constexpr std::uint64_t kCheckModulus = (1ull << 61) - 1;
constexpr std::uint64_t kCheckBase = 0x2F6B3A91D5ull;

struct JournalOp {
    std::array<BYTE, 16> fileId{};
    BYTE kind = 0;
    std::wstring id, first, second, third;
};

void PutU32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::uint32_t GetU32(const BYTE* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint64_t MulMod(std::uint64_t a, std::uint64_t b) {
    const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    std::uint64_t r = static_cast<std::uint64_t>(product & kCheckModulus) + static_cast<std::uint64_t>(product >> 61);
    if (r >= kCheckModulus) r -= kCheckModulus;
    return r;
}

std::uint64_t PowMod(std::uint64_t base, std::uint64_t exponent) {
    std::uint64_t result = 1;
    for (; exponent > 0; exponent >>= 1, base = MulMod(base, base))
        if (exponent & 1) result = MulMod(result, base);
    return result;
}

// Prefix hashes: prefix[i] is the hash of the first i bytes.
class PrefixHashes {
public:
    PrefixHashes(const BYTE* data, size_t size) : m_prefix(size + 1, 0) {
        for (size_t i = 0; i < size; ++i) {
            std::uint64_t h = MulMod(m_prefix[i], kCheckBase) + data[i] + 1;
            if (h >= kCheckModulus) h -= kCheckModulus;
            m_prefix[i + 1] = h;
        }
    }
    // The hash of the bytes [begin, end).
    std::uint64_t Range(size_t begin, size_t end) const {
        const std::uint64_t shifted = MulMod(m_prefix[begin], PowMod(kCheckBase, end - begin));
        return m_prefix[end] >= shifted ? m_prefix[end] - shifted : m_prefix[end] + kCheckModulus - shifted;
    }

private:
    std::vector<std::uint64_t> m_prefix;
};

std::uint32_t JournalCheck(const BYTE* payload, size_t size) {
    return static_cast<std::uint32_t>(PrefixHashes(payload, size).Range(0, size) & 0xFFFFFFFFu);
}

std::string JournalRecord(const std::array<BYTE, 16>& fileId, BYTE kind,
                          std::initializer_list<std::wstring_view> texts) {
    std::string payload(reinterpret_cast<const char*>(fileId.data()), fileId.size());
    payload.push_back(static_cast<char>(kind));
    for (std::wstring_view text : texts) {
        const std::u16string units = orv::WideToUtf16(text);
        PutU32(payload, static_cast<std::uint32_t>(units.size()));
        for (char16_t u : units) {
            payload.push_back(static_cast<char>(u & 0xFF));
            payload.push_back(static_cast<char>((u >> 8) & 0xFF));
        }
    }
    std::string record;
    PutU32(record, kJournalMagic);
    PutU32(record, static_cast<std::uint32_t>(payload.size()));
    PutU32(record, JournalCheck(reinterpret_cast<const BYTE*>(payload.data()), payload.size()));
    return record + payload;
}

// One payload; false when it is not a whole record of a known kind.
bool DecodeJournalPayload(const BYTE* p, size_t size, JournalOp& op) {
    if (size < kJournalIdSize + 1) return false;
    std::memcpy(op.fileId.data(), p, kJournalIdSize);
    op.kind = p[kJournalIdSize];
    int count = 0;
    switch (op.kind) {
    case kSetEntry: count = 4; break;
    case kSetText: count = 2; break;
    case kRemoveEntry:
    case kRemoveText: count = 1; break;
    default: return false;
    }
    std::wstring* texts[] = {&op.id, &op.first, &op.second, &op.third};
    size_t pos = kJournalIdSize + 1;
    for (int i = 0; i < count; ++i) {
        if (size - pos < 4) return false;
        const std::uint32_t units = GetU32(p + pos);
        pos += 4;
        if (units > (size - pos) / 2) return false;
        std::u16string text(units, u'\0');
        for (std::uint32_t u = 0; u < units; ++u, pos += 2) {
            text[u] = static_cast<char16_t>(p[pos] | (p[pos + 1] << 8));
            if (text[u] == 0) return false;  // texts hold no NUL
        }
        *texts[i] = orv::Utf16ToWide(text);
    }
    return pos == size && !op.id.empty();
}

// The complete records of a journal that belong to the key file of the identity, in order.
// Bytes that are no whole record (the tail of an append cut short by a killed process,
// damage) are skipped up to the next record that checks. `work` counts the bytes hashed and
// decoded: one pass over the journal and the payloads of the records that check, whatever the
// bytes are.
std::vector<JournalOp> ParseJournal(const std::vector<BYTE>& bytes, const std::array<BYTE, 16>& fileId,
                                    size_t& work) {
    std::vector<JournalOp> ops;
    const BYTE* data = bytes.data();
    const size_t size = bytes.size();
    work = 0;
    if (size < kJournalHeaderSize) return ops;
    const PrefixHashes hashes(data, size);
    work += size;
    size_t pos = 0;
    while (size - pos >= kJournalHeaderSize) {
        const std::uint32_t length = GetU32(data + pos + 4);
        const size_t payload = pos + kJournalHeaderSize;
        if (GetU32(data + pos) != kJournalMagic || length > kMaxJournalPayload || length > size - payload ||
            GetU32(data + pos + 8) != static_cast<std::uint32_t>(hashes.Range(payload, payload + length) & 0xFFFFFFFFu)) {
            ++pos;
            continue;
        }
        JournalOp op;
        work += length;
        // A record of another key file of the same name (one deleted and made again) is
        // passed over whole.
        if (DecodeJournalPayload(data + payload, length, op) && op.fileId == fileId) ops.push_back(std::move(op));
        pos = payload + length;
    }
    return ops;
}

void ApplyJournal(const std::vector<JournalOp>& ops, CMapEntryToPrimKey& entries, CMapStringToString& texts) {
    for (const JournalOp& op : ops) {
        switch (op.kind) {
        case kSetEntry: {
            CPrimKeyCache entry(op.first.c_str(), op.second.c_str(), op.third.c_str());
            entries.SetAt(op.id.c_str(), entry);
            break;
        }
        case kRemoveEntry: entries.RemoveKey(op.id.c_str()); break;
        case kSetText: texts.SetAt(op.id.c_str(), op.first.c_str()); break;
        case kRemoveText: texts.RemoveKey(op.id.c_str()); break;
        default: break;
        }
    }
}

// The journal's bytes; empty when there is none. Failures other than a missing file raise.
std::vector<BYTE> LoadJournal(LPCTSTR path) {
    std::vector<BYTE> bytes;
    CFileException error;
    if (!ReadWholeFile(path, CFile::modeRead | CFile::shareDenyNone, bytes, &error) &&
        error.m_cause != CFileException::fileNotFound)
        throw new CFileException(error.m_cause, error.m_lOsError, error.m_strFileName);
    return bytes;
}

// Empties the journal once its records are in the key files (a missing journal is empty).
void RemoveJournal(LPCTSTR path) {
    try {
        CFile::Remove(path);
    } catch (CFileException* e) {
        if (e->m_cause != CFileException::fileNotFound) throw;
        e->Delete();
    }
}

}  // namespace

// ---------------------------------------------------------------- CPrimKeyCache

void CPrimKeyCache::Serialize(CArchive& ar) {
    if (ar.IsStoring()) ar << m_strKeyNames << m_strKeyValues << m_strSubject;
    else ar >> m_strKeyNames >> m_strKeyValues >> m_strSubject;
}

bool CPrimKeyCache::operator==(const CPrimKeyCache& other) const {
    return m_strKeyNames.str() == other.m_strKeyNames.str() && m_strKeyValues.str() == other.m_strKeyValues.str() &&
           m_strSubject.str() == other.m_strSubject.str();
}

// ---------------------------------------------------------------- CMapEntry2KeyCache

CMapEntry2KeyCache::CMapEntry2KeyCache() : CMapEntryToPrimKey(kEntryBlockSize), m_textMap(kTextBlockSize) {
    Sized<CMapEntryToPrimKey>(*this);
    Sized(m_textMap);
}

CMapEntry2KeyCache::~CMapEntry2KeyCache() { Close(); }

CString CMapEntry2KeyCache::GetCompanionFileName(LPCTSTR keyFileName) {
    return CString(keyFileName) + L"T";
}

CString CMapEntry2KeyCache::GetJournalFileName(LPCTSTR keyFileName) {
    return CString(keyFileName) + L"J";
}

CString CMapEntry2KeyCache::GetSealFileName(LPCTSTR keyFileName) {
    return CString(keyFileName) + L"S";
}

CMapEntry2KeyCache::Triple CMapEntry2KeyCache::ToTriple(const CPrimKeyCache& entry) {
    return Triple{entry.m_strKeyNames.str(), entry.m_strKeyValues.str(), entry.m_strSubject.str()};
}

void CMapEntry2KeyCache::TakeEntrySnapshot() {
    m_entrySnapshot.clear();
    m_entrySnapshot.reserve(static_cast<size_t>(GetCount()));
    for (const CPair* p = PGetFirstAssoc(); p != nullptr; p = PGetNextAssoc(p))
        m_entrySnapshot[p->key.str()] = ToTriple(p->value);
}

void CMapEntry2KeyCache::TakeTextSnapshot() {
    m_textSnapshot.clear();
    m_textSnapshot.reserve(static_cast<size_t>(m_textMap.GetCount()));
    for (const auto* p = m_textMap.PGetFirstAssoc(); p != nullptr; p = m_textMap.PGetNextAssoc(p))
        m_textSnapshot[p->key.str()] = p->value.str();
}

bool CMapEntry2KeyCache::EntriesChanged() const {
    if (static_cast<size_t>(GetCount()) != m_entrySnapshot.size()) return true;
    for (const CPair* p = PGetFirstAssoc(); p != nullptr; p = PGetNextAssoc(p)) {
        auto it = m_entrySnapshot.find(p->key.str());
        if (it == m_entrySnapshot.end() || !(it->second == ToTriple(p->value))) return true;
    }
    return false;
}

bool CMapEntry2KeyCache::TextsChanged() const {
    if (static_cast<size_t>(m_textMap.GetCount()) != m_textSnapshot.size()) return true;
    for (const auto* p = m_textMap.PGetFirstAssoc(); p != nullptr; p = m_textMap.PGetNextAssoc(p)) {
        auto it = m_textSnapshot.find(p->key.str());
        if (it == m_textSnapshot.end() || it->second != p->value.str()) return true;
    }
    return false;
}

BOOL CMapEntry2KeyCache::IsChanged() const { return EntriesChanged() || TextsChanged(); }

void CMapEntry2KeyCache::ApplyEntryChanges(CMapEntryToPrimKey& target) const {
    for (const CPair* p = PGetFirstAssoc(); p != nullptr; p = PGetNextAssoc(p)) {
        auto it = m_entrySnapshot.find(p->key.str());
        if (it == m_entrySnapshot.end() || !(it->second == ToTriple(p->value))) {
            CPrimKeyCache value = p->value;
            target.SetAt(p->key, value);
        }
    }
    for (const auto& [key, value] : m_entrySnapshot)
        if (PLookup(key.c_str()) == nullptr) target.RemoveKey(key.c_str());
}

void CMapEntry2KeyCache::ApplyTextChanges(CMapStringToString& target) const {
    for (const auto* p = m_textMap.PGetFirstAssoc(); p != nullptr; p = m_textMap.PGetNextAssoc(p)) {
        auto it = m_textSnapshot.find(p->key.str());
        if (it == m_textSnapshot.end() || it->second != p->value.str()) target.SetAt(p->key, p->value);
    }
    for (const auto& [key, value] : m_textSnapshot)
        if (m_textMap.PLookup(key.c_str()) == nullptr) target.RemoveKey(key.c_str());
}

// ---- changes kept in the journal

bool CMapEntry2KeyCache::Journaling() const { return !m_strKeyFileName.IsEmpty() && !m_bReadOnly; }

const CString& CMapEntry2KeyCache::LockPath() {
    if (m_strLockPath.IsEmpty() || m_strLockFor != m_strKeyFileName) {
        // The absolute path, as the write's temporary file names it; a file that exists
        // tells it without one.
        CFileStatus status;
        if (CFile::GetStatus(m_strKeyFileName, status) && std::wcslen(status.m_szFullName) < MAX_PATH - 1) {
            m_strLockPath = status.m_szFullName;
        } else {
            CAtomicFile probe;
            m_strLockPath = probe.Open(m_strKeyFileName, CFile::modeWrite | CFile::typeBinary)
                                ? probe.GetFilePath()
                                : CFile::NormalizePath(m_strKeyFileName);
            probe.Abort();
        }
        m_strLockFor = m_strKeyFileName;
    }
    return m_strLockPath;
}

BOOL CMapEntry2KeyCache::Append(const std::string& record) {
    try {
        KeyFileWriteLock lock(LockPath());
        if (!lock.Held()) {
            m_strError.Format(L"%sThe key file %s is in use and cannot be locked for writing.", kJournalFailed,
                              m_strKeyFileName.GetString());
            return FALSE;
        }
        CFile file;
        CFileException openError;
        if (!file.Open(GetJournalFileName(m_strKeyFileName),
                       CFile::modeWrite | CFile::modeCreate | CFile::modeNoTruncate | CFile::shareDenyNone |
                           CFile::typeBinary,
                       &openError)) {
            m_strError = CString(kJournalFailed) + FileErrorText(openError);
            return FALSE;
        }
        file.SeekToEnd();
        file.Write(record.data(), static_cast<UINT>(record.size()));
        file.Close();
    } catch (CException* e) {
        m_strError = CString(kJournalFailed) + ExceptionText(e);
        return FALSE;
    }
    return TRUE;
}

void CMapEntry2KeyCache::SetAt(LPCTSTR entryID, CPrimKeyCache& entry) {
    CMapEntryToPrimKey::SetAt(entryID, entry);
    GrowWithEntries<CMapEntryToPrimKey>(*this);
}

BOOL CMapEntry2KeyCache::SetEntry(LPCTSTR entryID, const CPrimKeyCache& entry) {
    CPrimKeyCache value = entry;
    SetAt(entryID, value);
    if (!Journaling()) return TRUE;
    return Append(JournalRecord(m_fileId, kSetEntry, {entryID, entry.m_strKeyNames.str(), entry.m_strKeyValues.str(),
                                            entry.m_strSubject.str()}));
}

BOOL CMapEntry2KeyCache::RemoveEntry(LPCTSTR entryID) {
    if (!RemoveKey(entryID) || !Journaling()) return TRUE;
    return Append(JournalRecord(m_fileId, kRemoveEntry, {entryID}));
}

BOOL CMapEntry2KeyCache::SetText(LPCTSTR entryID, LPCTSTR text) {
    m_textMap.SetAt(entryID, text);
    GrowWithEntries(m_textMap);
    if (!Journaling()) return TRUE;
    return Append(JournalRecord(m_fileId, kSetText, {entryID, text}));
}

BOOL CMapEntry2KeyCache::RemoveText(LPCTSTR entryID) {
    if (!m_textMap.RemoveKey(entryID) || !Journaling()) return TRUE;
    return Append(JournalRecord(m_fileId, kRemoveText, {entryID}));
}

void CMapEntry2KeyCache::CommitFiles(CAtomicFile& mainFile, CAtomicFile& textFile, CMapEntryToPrimKey& entries,
                                     CMapStringToString& texts, const Checksum* replaced) {
    StoreMapFile(textFile, texts);
    CMemFile memory(1u << 20);
    StoreMapFile(memory, entries);
    const std::vector<BYTE> bytes(memory.GetBufferPtr(), memory.GetBufferPtr() + memory.GetLength());
    mainFile.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    KeyFileSeal seal;
    seal.fileId = m_fileId;
    seal.current = ChecksumOf(bytes);
    if (replaced) seal.previous = *replaced;
    CAtomicFile sealFile;
    CFileException openError;
    const CString sealName = GetSealFileName(m_strKeyFileName);
    if (!sealFile.Open(sealName, CFile::modeWrite | CFile::typeBinary, &openError))
        throw new CFileException(openError.m_cause, openError.m_lOsError, sealName);
    StoreSeal(sealFile, seal);
    // The companion is in place before the key file, its seal just before it (naming the
    // file it replaces too), all of them before the journal is emptied.
    textFile.Commit();
    TakeTextSnapshot();
    sealFile.Commit();
    mainFile.Commit();
    TakeEntrySnapshot();
    RemoveJournal(GetJournalFileName(m_strKeyFileName));
}

BOOL CMapEntry2KeyCache::OpenKeyFile(LPCTSTR section, BOOL readOnly, BOOL& opened, CString& error, BOOL skipTypeCheck) {
    opened = FALSE;
    CWinApp* app = AfxGetApp();
    if (!skipTypeCheck && (app == nullptr || static_cast<int>(app->GetProfileInt(section, kPrimKeyStoreType, 0)) != 1)) {
        Detach();
        return TRUE;
    }
    const CString fileName = app != nullptr ? app->GetProfileString(section, kPrimKeyFile, L"") : CString();
    return OpenKeyFileByName(fileName, readOnly, opened, error);
}

BOOL CMapEntry2KeyCache::OpenKeyFileByName(LPCTSTR fileName, BOOL readOnly, BOOL& opened, CString& error,
                                           BOOL create) {
    Detach();
    opened = FALSE;
    const CString name = fileName != nullptr ? fileName : L"";
    if (name.IsEmpty()) {
        error = CString(L"Primary Key file name missing.") + kCheckFileSetting;
        return FALSE;
    }
    m_strKeyFileName = name;
    if (create && GetFileAttributesW(name) == INVALID_FILE_ATTRIBUTES && !Write()) {
        error.Format(L"Error write Primary Key file %s: %s : %s", kCheckFileSetting, name.GetString(),
                     m_strError.GetString());
        m_strKeyFileName.Empty();
        return FALSE;
    }
    if (!Read(readOnly)) {
        m_strKeyFileName.Empty();
        error = m_strError + kCheckFileSetting;
        return FALSE;
    }
    opened = TRUE;
    return TRUE;
}

void CMapEntry2KeyCache::SetKeyFileName(LPCTSTR path) {
    const CString name = path != nullptr ? path : L"";
    if (name != m_strKeyFileName) {
        // Another file: its identity is read or made anew.
        m_fileId.fill(0);
        m_fileIdKnown = false;
    }
    m_strKeyFileName = name;
}

void CMapEntry2KeyCache::Detach() {
    m_fileId.fill(0);
    m_fileIdKnown = false;
    m_strKeyFileName.Empty();
    RemoveAll();
    m_textMap.RemoveAll();
    m_entrySnapshot.clear();
    m_textSnapshot.clear();
}

BOOL CMapEntry2KeyCache::Read(BOOL readOnly) {
    m_strError.Empty();
    m_bReadOnly = readOnly;
    try {
        // Read with the writers held off: the files and the journal are one state.
        KeyFileWriteLock lock(LockPath());
        if (!lock.Held()) {
            m_strError.Format(L"%sThe key file %s is in use and cannot be locked.", kReadFailed,
                              m_strKeyFileName.GetString());
            return FALSE;
        }
        CMapEntryToPrimKey entries(kEntryBlockSize);
        Sized(entries);
        CFileException openError;
        const UINT mainFlags = readOnly ? (CFile::modeRead | CFile::shareDenyNone)
                                        : (CFile::modeReadWrite | CFile::shareDenyWrite);
        KeyFileFacts facts;
        if (!LoadKeyFile(m_strKeyFileName, mainFlags, entries, &openError, facts)) {
            m_strError = CString(kReadFailed) + FileErrorText(openError);
            return FALSE;
        }
        const std::array<BYTE, 16>& fileId = facts.fileId;
        CMapStringToString texts(kTextBlockSize);
        Sized(texts);
        CFileException companionError;
        const BOOL companionRead = LoadMapFile(GetCompanionFileName(m_strKeyFileName),
                                               CFile::modeRead | CFile::shareDenyNone, texts, &companionError);
        // The changes of runs that ended without writing the files come last.
        const std::vector<BYTE> journal = LoadJournal(GetJournalFileName(m_strKeyFileName));
        ApplyJournal(ParseJournal(journal, fileId, m_journalScanWork), entries, texts);
        GrowWithEntries(entries);
        GrowWithEntries(texts);
        m_fileId = fileId;
        m_fileIdKnown = true;

        for (CMapEntryToPrimKey::CPair* p = entries.PGetFirstAssoc(); p != nullptr; p = entries.PGetNextAssoc(p)) {
            SetAt(p->key, p->value);
            m_entrySnapshot[p->key.str()] = ToTriple(p->value);
        }
        for (const auto* p = texts.PGetFirstAssoc(); p != nullptr; p = texts.PGetNextAssoc(p)) {
            m_textMap.SetAt(p->key, p->value);
            m_textSnapshot[p->key.str()] = p->value.str();
        }
        GrowWithEntries(m_textMap);
        // A writer folds the journal into the files. A companion that is there but cannot be
        // read is not replaced: the journal stays until a write can.
        if (!readOnly && !journal.empty() &&
            (companionRead || companionError.m_cause == CFileException::fileNotFound)) {
            CAtomicFile mainFile;
            CAtomicFile textFile;
            if (!mainFile.Open(m_strKeyFileName, CFile::modeWrite | CFile::typeBinary, &openError) ||
                !textFile.Open(GetCompanionFileName(m_strKeyFileName), CFile::modeWrite | CFile::typeBinary,
                               &openError)) {
                m_strError = CString(kReadFailed) + FileErrorText(openError);
                return FALSE;
            }
            CommitFiles(mainFile, textFile, entries, texts, &facts.checksum);
        }
    } catch (CException* e) {
        m_strError = CString(kReadFailed) + ExceptionText(e);
        return FALSE;
    } catch (const DamagedKeyFile& damaged) {
        m_strError = CString(kReadFailed) + damaged.text;
        return FALSE;
    }
    return TRUE;
}

BOOL CMapEntry2KeyCache::Write() {
    m_strError.Empty();
    const CString companion = GetCompanionFileName(m_strKeyFileName);
    CAtomicFile mainFile;
    CAtomicFile textFile;
    try {
        CFileException openError;
        if (!mainFile.Open(m_strKeyFileName, CFile::modeWrite | CFile::typeBinary, &openError) ||
            !textFile.Open(companion, CFile::modeWrite | CFile::typeBinary, &openError)) {
            m_strError = CString(kWriteFailed) + FileErrorText(openError);
            return FALSE;
        }
        m_strLockPath = mainFile.GetFilePath();
        m_strLockFor = m_strKeyFileName;
        KeyFileWriteLock lock(m_strLockPath);
        if (!lock.Held()) {
            m_strError.Format(L"%sThe key file %s is in use and cannot be locked for writing.", kWriteFailed,
                              mainFile.GetFilePath().GetString());
            return FALSE;
        }
        // The files as they are now: what other processes wrote since this cache read them
        // stays; a missing file starts from what this cache last knew of it. Then the journal
        // (the changes of every process not yet in the files, in their order), then this
        // cache's changes: the later write wins.
        CMapEntryToPrimKey entries(kEntryBlockSize);
        Sized(entries);
        // A file made anew gets a new identity; one this cache knew keeps its own, so that the
        // journal of its changes still applies.
        KeyFileFacts present;
        const BOOL there = LoadPresentKeyFile(m_strKeyFileName, entries, present);
        std::array<BYTE, 16> fileId = present.fileId;
        if (!there) {
            if (m_fileIdKnown) {
                fileId = m_fileId;
            } else {
                GUID made{};
                if (FAILED(CoCreateGuid(&made))) AfxThrowFileException(CFileException::genericException, -1, m_strKeyFileName);
                std::memcpy(fileId.data(), &made, sizeof made);
                if (fileId == std::array<BYTE, 16>{}) fileId[0] = 1;
            }
            for (const auto& [key, value] : m_entrySnapshot) {
                CPrimKeyCache entry(value.names.c_str(), value.values.c_str(), value.subject.c_str());
                entries.SetAt(key.c_str(), entry);
            }
        }
        m_fileId = fileId;
        m_fileIdKnown = true;
        CMapStringToString texts(kTextBlockSize);
        Sized(texts);
        if (!LoadPresentFile(companion, texts))
            for (const auto& [key, value] : m_textSnapshot) texts.SetAt(key.c_str(), value.c_str());
        ApplyJournal(ParseJournal(LoadJournal(GetJournalFileName(m_strKeyFileName)), fileId, m_journalScanWork), entries,
                     texts);
        // Room for this cache's entries, which go in next.
        GrowWithEntries(entries, entries.GetCount() + GetCount());
        GrowWithEntries(texts, texts.GetCount() + m_textMap.GetCount());
        ApplyEntryChanges(entries);
        ApplyTextChanges(texts);
        CommitFiles(mainFile, textFile, entries, texts, there ? &present.checksum : nullptr);
    } catch (CException* e) {
        m_strError = CString(kWriteFailed) + ExceptionText(e);
        return FALSE;
    } catch (const DamagedKeyFile& damaged) {
        // Left as it is: what it holds is for a person to judge.
        m_strError = CString(kWriteFailed) + damaged.text;
        return FALSE;
    }
    return TRUE;
}

BOOL CMapEntry2KeyCache::Close() {
    if (m_strKeyFileName.IsEmpty()) return TRUE;
    BOOL ok = TRUE;
    if (!m_bReadOnly && IsChanged()) ok = Write();
    m_strKeyFileName.Empty();
    return ok;
}
