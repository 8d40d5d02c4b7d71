// Key file reading: a key file, its seal and its companion, as the key cache reads them from
// disk. The first two bytes give the length of the key file's bytes; the rest is the companion
// (none when the first byte's low bit is set), and a rest that begins with "OVKS" gives its
// first 84 bytes to the seal instead. A file that reads is read again through a memory archive
// after writing it back, and must give the same keys.
#include <cstring>
#include <string>

#include "base/archive.h"
#include "base/exceptions.h"
#include "base/file.h"
#include "framework/outlook/keycache.h"
#include "fuzz_support.h"

namespace {

std::string g_keyFile;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    orvfuzz::UsePrivateHome();
    g_keyFile = std::string(std::getenv("TMPDIR")) + "/Fuzz.ov";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const bool companion = (data[0] & 1) == 0;
    const size_t mainSize = std::min<size_t>(size - 2, static_cast<size_t>(data[0] >> 1) | (static_cast<size_t>(data[1]) << 7));
    orvfuzz::WriteFile(g_keyFile, data + 2, mainSize);
    std::remove((g_keyFile + "T").c_str());
    std::remove((g_keyFile + "S").c_str());
    if (companion) {
        const uint8_t* rest = data + 2 + mainSize;
        size_t restSize = size - 2 - mainSize;
        constexpr size_t kSeal = 84;
        if (restSize >= kSeal && std::memcmp(rest, "OVKS", 4) == 0) {
            orvfuzz::WriteFile(g_keyFile + "S", rest, kSeal);
            rest += kSeal;
            restSize -= kSeal;
        }
        orvfuzz::WriteFile(g_keyFile + "T", rest, restSize);
    }

    CMapEntry2KeyCache cache;
    cache.SetKeyFileName(CString(orv::Utf8ToWide(g_keyFile).c_str()));
    const BOOL ok = cache.Read(data[1] & 1);
    if (cache.IsChanged() && ok) std::abort();  // a cache just read has nothing to write
    if (ok) {
        CMemFile mem;
        {
            CArchive ar(&mem, CArchive::store);
            cache.Serialize(ar);
            ar.Close();
        }
        mem.SeekToBegin();
        CMapEntryToPrimKey back(1024);
        CArchive ar(&mem, CArchive::load);
        back.Serialize(ar);
        ar.Close();
        if (back.GetCount() != cache.GetCount()) std::abort();
        for (auto* p = cache.PGetFirstAssoc(); p != nullptr; p = cache.PGetNextAssoc(p)) {
            const auto* q = back.PLookup(p->key);
            if (q == nullptr || !(q->value == p->value)) std::abort();
        }
    }
    cache.SetKeyFileName(L"");
    return 0;
}
