// Web addresses typed into an edit or read from a field: what the check lets through is
// always an address the shell opens in the browser, and never a path or another scheme.
#include <cstdlib>
#include <cwctype>
#include <string>

#include "framework/controls/weblink.h"
#include "fuzz_support.h"
#include "ui/shellexec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    const std::wstring text = orvfuzz::WideText(data, size);
    CString address = L"old";
    if (!MakeWebAddress(text.c_str(), address)) {
        if (!address.IsEmpty()) std::abort();
        return 0;
    }
    const std::wstring taken(address.GetString());
    if (!orv::IsOpenableAddress(taken)) std::abort();
    std::wstring lower;
    for (wchar_t c : taken.substr(0, 8)) lower += static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    if (lower.rfind(L"http://", 0) != 0 && lower.rfind(L"https://", 0) != 0 && lower.rfind(L"mailto:", 0) != 0)
        std::abort();
    return 0;
}
