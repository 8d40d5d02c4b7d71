// Helpers shared by the core value tests: readable CString values in failure messages and
// the HRESULT of a raised failure.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <ostream>
#include <string>

#include "base/cstring.h"
#include "base/exceptions.h"

inline void PrintTo(const CString& s, std::ostream* os) { *os << '"' << CStringA(s).GetString() << '"'; }

namespace orvtest {

// The HRESULT a call raises, 0 when it raises none.
inline HRESULT RaisedBy(const std::function<void()>& call) {
    try {
        call();
    } catch (const CAtlException& e) {
        return e.m_hr;
    }
    return 0;
}

// Runs a test under a fixed time zone (TZ) and restores the previous one.
class TimeZoneScope {
public:
    explicit TimeZoneScope(const char* tz) {
        if (const char* old = std::getenv("TZ")) {
            m_had = true;
            m_old = old;
        }
        setenv("TZ", tz, 1);
        tzset();
    }
    ~TimeZoneScope() {
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    TimeZoneScope(const TimeZoneScope&) = delete;
    TimeZoneScope& operator=(const TimeZoneScope&) = delete;

private:
    bool m_had = false;
    std::string m_old;
};

constexpr HRESULT kEFail = static_cast<HRESULT>(0x80004005L);
constexpr HRESULT kEInvalidArg = static_cast<HRESULT>(0x80070057L);

}  // namespace orvtest
