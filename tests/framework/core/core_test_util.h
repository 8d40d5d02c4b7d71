// Helpers shared by the core value tests: readable CString values in failure messages and
// the HRESULT of a raised failure.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include "base/cstring.h"
#include "base/exceptions.h"
#include "time/throw_hresult.h"

inline void PrintTo(const CString& s, std::ostream* os) { *os << '"' << CStringA(s).GetString() << '"'; }

namespace orvtest {

// The HRESULT a call raises, 0 when it raises none.
inline HRESULT RaisedBy(const std::function<void()>& call) {
    try {
        call();
    } catch (const orv::HresultError& e) {
        return e.hr();
    } catch (const CAtlException& e) {
        return e.m_hr;
    }
    return 0;
}

constexpr HRESULT kEFail = static_cast<HRESULT>(0x80004005L);
constexpr HRESULT kEInvalidArg = static_cast<HRESULT>(0x80070057L);

}  // namespace orvtest
