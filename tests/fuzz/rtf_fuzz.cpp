// Compressed RTF (Decompress of both forms) and RTF to text; what decompresses is compressed
// again and must decompress to the same RTF.
#include <cstdlib>
#include <string>
#include <vector>

#include "mapi/rtf.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return 0;
    const std::vector<BYTE> input(data, data + size);
    std::vector<BYTE> rtf;
    if (SUCCEEDED(orv::mapi::rtf::Decompress(input, rtf))) {
        orv::mapi::rtf::RtfToText(std::string(rtf.begin(), rtf.end()));
        for (bool uncompressed : {false, true}) {
            std::vector<BYTE> again;
            if (FAILED(orv::mapi::rtf::Decompress(orv::mapi::rtf::Compress(rtf, uncompressed), again)) || again != rtf)
                std::abort();
        }
    }
    // The input as RTF text itself.
    orv::mapi::rtf::RtfToText(std::string(input.begin(), input.end()));
    return 0;
}
