// Key file journal reading: the first byte's low bit chooses a read-only read, the rest is the
// journal beside an empty key file. Every read succeeds (damaged bytes are skipped); a
// read-only read changes no file, a writer's read folds the journal into the files so that
// reading them again gives the same keys.
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "base/textconv.h"
#include "framework/outlook/keycache.h"
#include "fuzz_support.h"

namespace {

std::string g_keyFile;

using Content = std::map<std::wstring, std::wstring>;

// The keys and texts of a cache, as one map (texts under a prefix no entry id has).
Content ContentOf(const CMapEntry2KeyCache& cache) {
    Content content;
    for (auto* p = cache.PGetFirstAssoc(); p != nullptr; p = cache.PGetNextAssoc(p))
        content[p->key.str()] = p->value.m_strKeyNames.str() + L"\n" + p->value.m_strKeyValues.str() + L"\n" +
                                p->value.m_strSubject.str();
    for (auto* p = cache.m_textMap.PGetFirstAssoc(); p != nullptr; p = cache.m_textMap.PGetNextAssoc(p))
        content[L"\n" + p->key.str()] = p->value.str();
    return content;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    orvfuzz::UsePrivateHome();
    g_keyFile = std::string(std::getenv("TMPDIR")) + "/Journal.ov";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool readOnly = (data[0] & 1) != 0;
    const uint8_t empty[] = {0, 0};
    orvfuzz::WriteFile(g_keyFile, empty, sizeof empty);
    std::remove((g_keyFile + "T").c_str());
    orvfuzz::WriteFile(g_keyFile + "J", data + 1, size - 1);
    const CString name(orv::Utf8ToWide(g_keyFile).c_str());

    CMapEntry2KeyCache cache;
    cache.SetKeyFileName(name);
    if (!cache.Read(readOnly)) std::abort();
    if (cache.IsChanged()) std::abort();
    const Content content = ContentOf(cache);
    cache.SetKeyFileName(L"");
    if (readOnly) {
        if (orvfuzz::ReadFile(g_keyFile) != std::string(2, '\0') || orvfuzz::ReadFile(g_keyFile + "J").size() != size - 1) std::abort();
        return 0;
    }
    if (size > 1 && std::ifstream(g_keyFile + "J").good()) std::abort();  // folded
    CMapEntry2KeyCache back;
    back.SetKeyFileName(name);
    if (!back.Read(TRUE) || ContentOf(back) != content) std::abort();
    back.SetKeyFileName(L"");
    return 0;
}
