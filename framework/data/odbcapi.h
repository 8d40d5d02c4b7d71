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
// Everything that hands text to the driver as SQLWCHAR takes it from OdbcText: names and
// statements, text parameters, and long text held in a long-value buffer (StoreOdbcText).
//
// Statement text of a driver without wide functions (the SQLite3 driver): the driver manager
// would convert the UTF-16 text unit by unit through UCS-2 and the process locale, which
// breaks every character beyond U+FFFF and, in the C locale, every one beyond Latin-1. Such a
// driver reads its statement text as UTF-8, so it gets exactly that through the narrow
// functions (OdbcPrepareText / OdbcExecDirectText with narrow set).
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

class CBlob;

namespace orv {

// Null-terminated UTF-16 copy of wide text, handed to the wide ODBC functions.
class OdbcText {
public:
    explicit OdbcText(std::wstring_view text);
    orvodbc::SQLWCHAR* get() { return reinterpret_cast<orvodbc::SQLWCHAR*>(m_text.data()); }
    orvodbc::SQLSMALLINT length() const { return static_cast<orvodbc::SQLSMALLINT>(m_text.size()); }
    // The UTF-16 units without the terminator, and their size in bytes.
    const char16_t* units() const { return m_text.c_str(); }
    std::size_t bytes() const { return m_text.size() * sizeof(char16_t); }

private:
    std::u16string m_text;
};

// Long text in a long-value buffer, in the form the driver reads and writes it (SQL_C_WCHAR):
// UTF-16 units followed by a terminator unit (without it when terminated is false: the text's
// bytes as a binary value). StoreOdbcText replaces the buffer's value (FALSE when no memory
// could be had; the buffer is then empty); OdbcTextBytes is the size of the
// text in bytes up to its terminator (what is sent to the driver); OdbcTextOf reads it back.
BOOL StoreOdbcText(CBlob& blob, std::wstring_view text, bool terminated = true);
std::size_t OdbcTextBytes(const CBlob& blob);
std::wstring OdbcTextOf(const CBlob& blob);

// SQLPrepare / SQLExecDirect of statement text: UTF-16 through the wide function, or UTF-8
// through the narrow one for a driver that reads its statement text narrow (see above).
orvodbc::SQLRETURN OdbcPrepareText(orvodbc::SQLHSTMT statement, std::wstring_view sql, bool narrow);
orvodbc::SQLRETURN OdbcExecDirectText(orvodbc::SQLHSTMT statement, std::wstring_view sql, bool narrow);
// The statement texts this process handed to the driver so far: prepared (OdbcPrepareText) and
// executed directly (OdbcExecDirectText). Tests read them to see how often a run prepares.
struct OdbcTextCounts {
    long prepared = 0;
    long direct = 0;
};
OdbcTextCounts GetOdbcTextCounts();

// Wide text of a UTF-16 buffer returned by ODBC: `units` code units, or up to the first null
// when units is negative; never reads more than `capacity` units.
std::wstring FromOdbcText(const orvodbc::SQLWCHAR* text, std::ptrdiff_t units, std::size_t capacity);
// The same into `out` (its old content replaced, its storage reused).
void FromOdbcText(const orvodbc::SQLWCHAR* text, std::ptrdiff_t units, std::size_t capacity, std::wstring& out);

}  // namespace orv
