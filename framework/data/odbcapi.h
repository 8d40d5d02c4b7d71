// The ODBC driver manager's C interface (unixODBC), as the database layer sees it.
//
// unixODBC's headers define Windows-like types (BOOL, HWND, WCHAR, DWORD) that clash with the
// platform's own. They are therefore read inside the namespace `orvodbc`: the ODBC types are
// orvodbc::SQLHENV, orvodbc::SQLWCHAR ... and the functions orvodbc::SQLDriverConnectW ...
// (the same C functions; only their names are scoped). The constants (SQL_SUCCESS, SQL_NTS,
// SQL_ATTR_...) are macros and stay global.
//
// SQLWCHAR is a 16-bit unit on unixODBC: wide text crosses the boundary as UTF-16 through
// OdbcText (in) and FromOdbcText (out), which convert exactly (surrogate pairs included).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cwchar>
#include <string>
#include <string_view>

#include "base/wintypes.h"

namespace orvodbc {
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>
}  // namespace orvodbc
#undef BOOL

static_assert(sizeof(orvodbc::SQLWCHAR) == sizeof(char16_t), "unixODBC's SQLWCHAR is UTF-16");

namespace orv {

// Null-terminated UTF-16 copy of wide text, handed to the wide ODBC functions.
class OdbcText {
public:
    explicit OdbcText(std::wstring_view text);
    orvodbc::SQLWCHAR* get() { return reinterpret_cast<orvodbc::SQLWCHAR*>(m_text.data()); }
    orvodbc::SQLSMALLINT length() const { return static_cast<orvodbc::SQLSMALLINT>(m_text.size()); }

private:
    std::u16string m_text;
};

// Wide text of a UTF-16 buffer returned by ODBC: `units` code units, or up to the first null
// when units is negative; never reads more than `capacity` units.
std::wstring FromOdbcText(const orvodbc::SQLWCHAR* text, std::ptrdiff_t units, std::size_t capacity);

}  // namespace orv
