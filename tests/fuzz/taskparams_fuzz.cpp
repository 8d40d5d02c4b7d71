// The parameter string of a scheduled task, as a task stores it: any text reads as a set of
// values, and those values written and read again give the same values and the same string.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz_support.h"
#include "ledgerlane/config/taskparams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    const std::wstring text = orvfuzz::WideText(data, size);
    const CTaskParameters read = ReadTaskParameters(CString(text.c_str()));
    const CString written = BuildTaskParameters(read);
    const CTaskParameters again = ReadTaskParameters(written);
    if (!(again == read) || BuildTaskParameters(again) != written) std::abort();
    if (GetTaskSwitchValue(CString(text.c_str()), L"-p") != read.profile) std::abort();
    return 0;
}
