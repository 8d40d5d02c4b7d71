// Database change journal reading: the bytes as a journal loaded into a queue that holds one
// change. A journal that is refused leaves that change alone and names its fault; one that
// loads is written and loaded again, and must give the same changes and the same bytes.
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "hookwell/dbchangejournal.h"

namespace {

std::string g_journal;
std::string g_written;

bool SameDBChanges(const hookwell::CDBChangeRecordArray& a, const hookwell::CDBChangeRecordArray& b) {
    if (a.GetSize() != b.GetSize()) return false;
    for (INT_PTR i = 0; i < a.GetSize(); ++i) {
        const auto &x = a[i], &y = b[i];
        if (x.folderEntryId != y.folderEntryId || x.folderStoreId != y.folderStoreId ||
            x.transactionNr != y.transactionNr || x.operation != y.operation || x.keyNames != y.keyNames ||
            x.keyValues != y.keyValues)
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    orvfuzz::UsePrivateHome();
    g_journal = std::string(std::getenv("TMPDIR")) + "/journal.ov";
    g_written = std::string(std::getenv("TMPDIR")) + "/written.ov";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    orvfuzz::WriteFile(g_journal, data, size);
    hookwell::CDBChangeRecordArray queue;
    hookwell::CDBChangeRecord kept;
    kept.folderEntryId = L"KEPT";
    kept.operation = L'u';
    queue.Add(kept);
    CString error;
    const CString path(orv::Utf8ToWide(g_journal).c_str());
    if (!hookwell::LoadDBChangeJournal(path, queue, error)) {
        if (error.IsEmpty() || queue.GetSize() != 1 || queue[0].folderEntryId != L"KEPT") std::abort();
        return 0;
    }
    const CString written(orv::Utf8ToWide(g_written).c_str());
    if (!hookwell::SaveDBChangeJournal(written, {&queue}, error)) std::abort();
    hookwell::CDBChangeRecordArray back;
    if (!hookwell::LoadDBChangeJournal(written, back, error) || !SameDBChanges(queue, back)) std::abort();
    const std::string first = orvfuzz::ReadFile(g_written);
    if (!hookwell::SaveDBChangeJournal(written, {&back}, error) || orvfuzz::ReadFile(g_written) != first) std::abort();
    return 0;
}
