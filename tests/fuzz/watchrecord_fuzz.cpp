// Watch record reading: the bytes as a folder's watch record loaded into a record that holds one
// item. A file that is refused leaves that record alone; a file that loads is saved and loaded
// again, and must give the same items and the same bytes.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz_support.h"
#include "hookwell/watchrecord.h"

namespace {

std::string g_recordFile;
std::string g_savedRecord;

std::string WatchRecordBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool SameWatchRecord(const hookwell::CWatchRecord& a, const hookwell::CWatchRecord& b) {
    if (a.folderId != b.folderId || a.storeId != b.storeId || a.items.size() != b.items.size()) return false;
    for (auto i = a.items.begin(), j = b.items.begin(); i != a.items.end(); ++i, ++j)
        if (i->first != j->first || i->second.stamp != j->second.stamp || !(i->second.key == j->second.key)) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    orvfuzz::UsePrivateHome();
    g_recordFile = std::string(std::getenv("TMPDIR")) + "/record.dat";
    g_savedRecord = std::string(std::getenv("TMPDIR")) + "/saved-record.dat";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        std::ofstream out(g_recordFile, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    hookwell::CWatchRecord record;
    record.folderId = L"F";
    record.items[L"KEPT"] = hookwell::CWatchedItem{L"1", CPrimKeyCache(L"ID", L"1", L"s")};
    CString error;
    if (!record.Load(CString(orv::Utf8ToWide(g_recordFile).c_str()), error)) {
        if (error.IsEmpty() || record.folderId != L"F" || record.items.size() != 1 || !record.items.count(L"KEPT"))
            std::abort();
        return 0;
    }
    for (const auto& [entryId, item] : record.items)
        if (entryId.empty()) std::abort();
    const CString saved(orv::Utf8ToWide(g_savedRecord).c_str());
    if (!record.Save(saved, error)) std::abort();
    hookwell::CWatchRecord back;
    if (!back.Load(saved, error) || !SameWatchRecord(record, back)) std::abort();
    const std::string first = WatchRecordBytes(g_savedRecord);
    if (!back.Save(saved, error) || WatchRecordBytes(g_savedRecord) != first) std::abort();
    return 0;
}
