// The configuration password's hash reader over stored bytes from outside (a damaged or
// changed "Password" value): IsPasswordHash decides, and VerifyPasswordHash refuses exactly
// what it does not take (E_INVALIDARG) and otherwise answers match or no match. Hashes of
// large costs are only classified, not verified, to keep each run short.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "crypto/velmcrypto.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const bool hash = orv::crypto::IsPasswordHash(bytes);
    unsigned long long memory = 0, passes = 0, lanes = 0;
    const std::size_t costs = bytes.find("$m=");
    const bool cheap = costs != std::string::npos &&
                       std::sscanf(bytes.c_str() + costs, "$m=%llu,t=%llu,p=%llu$", &memory, &passes, &lanes) == 3 &&
                       memory <= 1024 && passes <= 3;
    if (hash && !cheap) return 0;
    const HRESULT hr = orv::crypto::VerifyPasswordHash(bytes, "password");
    if (hash != (hr != E_INVALIDARG)) std::abort();
    if (hr != S_OK && hr != S_FALSE && hr != E_INVALIDARG) std::abort();
    return 0;
}
