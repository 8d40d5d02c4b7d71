// Connection strings: reading attribute values (brace-quoted or not), and quoting a value so
// that it reads back unchanged from a built string, and masking a password value whole.
#include <cstdlib>

#include "framework/data/odbcobject.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    orvfuzz::Input in{data, size};
    const std::wstring key = orv::Utf8ToWide(in.Part());
    const std::wstring rest = orv::Utf8ToWide(in.Rest());
    CString value;
    GetConnectStringValue(rest.c_str(), key.c_str(), value);
    for (const wchar_t* k : {L"DSN", L"UID=", L"PWD", L""}) GetConnectStringValue(rest.c_str(), k, value);

    // A value quoted into a built string reads back as it was (values hold no NUL).
    const CString quoted = QuoteConnectStringValue(rest.c_str());
    const CString built = CString(L"DSN=x;PWD=") + quoted + L";UID=u";
    CString back;
    if (!GetConnectStringValue(built, L"PWD", back) || back != CString(rest.c_str())) std::abort();
    if (!GetConnectStringValue(built, L"UID", back) || back != L"u") std::abort();
    // Masked, nothing of the value is left, whatever it holds.
    if (HideConnectStringSecrets(built) != L"DSN=x;PWD=***;UID=u") std::abort();
    HideConnectStringSecrets(rest.c_str());
    return 0;
}
