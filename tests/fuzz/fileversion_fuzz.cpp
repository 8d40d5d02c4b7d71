// Version resources: the reader of version.txt, then every kind of query on the data it built
// (fixed information, translation, string values of this and another translation).
#include <string>
#include <vector>

#include "process/fileversion.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<BYTE> block;
    std::string error;
    if (!orv::BuildVersionData(text, size % 2 == 0, block, error)) return 0;
    LPVOID value = nullptr;
    UINT length = 0;
    const wchar_t* queries[] = {L"\\", L"\\VarFileInfo\\Translation", L"\\StringFileInfo\\040904b0\\CompanyName",
                                L"\\StringFileInfo\\040904b0\\FileVersion", L"\\StringFileInfo\\00000000\\x",
                                L"\\StringFileInfo\\040904b0\\"};
    for (const wchar_t* query : queries)
        if (VerQueryValueW(block.data(), query, &value, &length) && length > 0)
            (void)static_cast<const BYTE*>(value)[length - 1];
    return 0;
}
