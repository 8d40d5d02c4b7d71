// Raising a failure that carries an HRESULT.
//
// The time and synchronisation classes report a refused argument or a failed system
// call the way the window framework does: by throwing an exception that carries the
// HRESULT (E_INVALIDARG, E_FAIL, HRESULT_FROM_WIN32(...)). Every such throw goes
// through orv::ThrowHresult, so that the exception type is decided in one place.
// Until the framework's exception family is available, the thrown type is
// orv::HresultError (a std::runtime_error with hr()).
#pragma once

#include <stdexcept>

#include "base/wintypes.h"

namespace orv {

class ORV_PLATFORM_API HresultError : public std::runtime_error {
public:
    explicit HresultError(HRESULT hr);
    HRESULT hr() const noexcept { return m_hr; }

private:
    HRESULT m_hr;
};

[[noreturn]] ORV_PLATFORM_API void ThrowHresult(HRESULT hr);

}  // namespace orv
