// Change file reading: the bytes as a change file loaded into a queue that holds one change.
// A file that is refused leaves that change alone; a file that loads is saved and loaded
// again, and must give the same changes and the same bytes.
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "hookwell/changequeues.h"

namespace {

std::string g_changeFile;
std::string g_savedFile;

bool SameChanges(const hookwell::CSinkEventDataArray& a, const hookwell::CSinkEventDataArray& b) {
    if (a.GetSize() != b.GetSize()) return false;
    for (INT_PTR i = 0; i < a.GetSize(); ++i) {
        if (!a[i].SameEvent(b[i]) || !(a[i].key == b[i].key)) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    orvfuzz::UsePrivateHome();
    g_changeFile = std::string(std::getenv("TMPDIR")) + "/changes.dat";
    g_savedFile = std::string(std::getenv("TMPDIR")) + "/saved.dat";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    orvfuzz::WriteFile(g_changeFile, data, size);
    hookwell::CSinkEventDataArray queue;
    queue.AddEvent(L"KEPT", L"F", L"S", hookwell::kSinkEventModified, CPrimKeyCache(L"ID", L"1", L"s"));
    CString error;
    const CString path(orv::Utf8ToWide(g_changeFile).c_str());
    if (!queue.Load(path, error)) {
        if (error.IsEmpty() || queue.GetSize() != 1 || queue[0].entryId != L"KEPT") std::abort();
        return 0;
    }
    const CString saved(orv::Utf8ToWide(g_savedFile).c_str());
    if (!queue.Save(saved, error)) std::abort();
    hookwell::CSinkEventDataArray back;
    if (!back.Load(saved, error) || !SameChanges(queue, back)) std::abort();
    const std::string first = orvfuzz::ReadFile(g_savedFile);
    if (!back.Save(saved, error) || orvfuzz::ReadFile(g_savedFile) != first) std::abort();
    return 0;
}
