// Version resources: the reader of version.txt, then every kind of query on the data it built
// (fixed information, translation, string values of this and another translation).
#include <cstring>
#include <string>
#include <vector>

#include "process/fileversion.h"
#include "fuzz_support.h"

// Where the values' bytes are read to, so that the reads stay.
volatile BYTE fileversionRead;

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
    auto queryAll = [&](const std::vector<BYTE>& bytes) {
        for (const wchar_t* query : queries)
            if (VerQueryValueW(bytes.data(), query, &value, &length) && length > 0)
                fileversionRead = static_cast<const BYTE*>(value)[length - 1];  // a byte of the value
    };
    queryAll(block);
    // The same data with one of its counts or lengths damaged (the first ones after the fixed
    // part): the queries stay inside the data.
    const std::size_t countAt = 2 * sizeof(DWORD) + sizeof(VS_FIXEDFILEINFO) + sizeof(DWORD);
    for (std::size_t at = countAt; at + sizeof(DWORD) <= block.size() && at < countAt + 64 * sizeof(DWORD);
         at += sizeof(DWORD)) {
        for (DWORD damage : {0u, 1u, 0x3FFFFFFFu, 0xFFFFFFFFu}) {
            std::vector<BYTE> damaged = block;
            std::memcpy(damaged.data() + at, &damage, sizeof damage);
            queryAll(damaged);
        }
    }
    return 0;
}
