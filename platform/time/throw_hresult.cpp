#include "time/throw_hresult.h"

#include <cstdio>

namespace orv {

namespace {
std::string Describe(HRESULT hr) {
    char text[32];
    std::snprintf(text, sizeof text, "HRESULT 0x%08X", static_cast<unsigned>(hr));
    return text;
}
}  // namespace

HresultError::HresultError(HRESULT hr) : std::runtime_error(Describe(hr)), m_hr(hr) {}

void ThrowHresult(HRESULT hr) { throw HresultError(hr); }

}  // namespace orv
