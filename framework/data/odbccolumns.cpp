// Result columns, column values and long data of CODBCObject.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "framework/data/dbprogress.h"
#include "framework/data/dbseams.h"
#include "framework/data/odbcobject.h"

using orvodbc::SQLColAttributeW;
using orvodbc::SQLDescribeColW;
using orvodbc::SQLLEN;
using orvodbc::SQLPOINTER;
using orvodbc::SQLRETURN;
using orvodbc::SQLSetPos;
using orvodbc::SQLSMALLINT;
using orvodbc::SQLUINTEGER;
using orvodbc::SQLULEN;
using orvodbc::SQLUSMALLINT;
using orvodbc::SQLWCHAR;
using namespace orv::dbseam;

namespace {

constexpr std::size_t kNameChars = 129;
// Long values read without a known total grow by this much per piece.
constexpr std::size_t kLongPiece = 1048576;
// Long parameters go to the driver in pieces of at most this many bytes.
constexpr long long kPutPiece = 500000;

void CopyName(WCHAR (&target)[kNameChars], const SQLWCHAR* source, std::ptrdiff_t units) {
    std::wstring text = orv::FromOdbcText(source, units, kNameChars - 1);
    if (text.size() > kNameChars - 1) text.resize(kNameChars - 1);
    std::wmemcpy(target, text.c_str(), text.size() + 1);
}

// The first `count` characters of text (all of it when shorter) with every "-" removed.
CString TakeWithoutDashes(const CString& text, int count) {
    CString part = text.Left(count);
    part.Remove(L'-');
    return part;
}

}  // namespace

SQLRETURN CODBCObject::OdbcDescribeCol(SQLUSMALLINT column, SQLWCHAR* name, SQLSMALLINT nameChars,
                                       SQLSMALLINT* nameLength, SQLSMALLINT* sqlType, SQLULEN* columnSize,
                                       SQLSMALLINT* decimalDigits, SQLSMALLINT* nullable) {
    return SQLDescribeColW(m_statement, column, name, nameChars, nameLength, sqlType, columnSize, decimalDigits,
                           nullable);
}

SQLRETURN CODBCObject::OdbcColAttribute(SQLUSMALLINT column, SQLUSMALLINT field, SQLPOINTER text,
                                        SQLSMALLINT textBytes, SQLSMALLINT* textLength, SQLLEN* number) {
    return SQLColAttributeW(m_statement, column, field, text, textBytes, textLength, number);
}

CDBColumnBinding* CODBCObject::CreateColumnBinding() {
    if (IsMySQLFamily()) return new CMySQLColumnBinding;
    return new CDBColumnBinding;
}

int CODBCObject::GetDefaultTextLength() { return IsFileMaker() ? 128 : -1; }

BOOL CODBCObject::DescribeColumn(int column, CDBColumnInfo& info) {
    SQLWCHAR name[kNameChars] = {};
    SQLSMALLINT nameLength = 0, sqlType = 0, decimalDigits = 0, nullable = 0;
    SQLULEN columnSize = 0;
    if (!CheckSqlReturn(OdbcDescribeCol(static_cast<SQLUSMALLINT>(column), name, kNameChars, &nameLength, &sqlType,
                                        &columnSize, &decimalDigits, &nullable)))
        return FALSE;
    info.column = column;
    CopyName(info.name, name, nameLength);
    info.sqlType = sqlType;
    info.columnSize = columnSize;
    info.decimalDigits = decimalDigits;
    info.fieldType = FieldTypeOfSqlType(sqlType, 1);
    info.nullable = nullable == SQL_NO_NULLS ? 2 : nullable == SQL_NULLABLE ? 1 : 0;

    SQLWCHAR label[kNameChars] = {};
    SQLSMALLINT labelBytes = 0;
    if (CheckSqlReturn(OdbcColAttribute(static_cast<SQLUSMALLINT>(column), SQL_COLUMN_LABEL, label, sizeof(label),
                                        &labelBytes, nullptr)) &&
        label[0] != 0)
        CopyName(info.label, label, labelBytes / static_cast<SQLSMALLINT>(sizeof(SQLWCHAR)));
    else
        std::wmemcpy(info.label, info.name, kNameChars);

    SQLLEN displaySize = 0;
    if (!CheckSqlReturn(OdbcColAttribute(static_cast<SQLUSMALLINT>(column), SQL_COLUMN_DISPLAY_SIZE, nullptr, 0,
                                         nullptr, &displaySize))) {
        info.displaySize = -1;
    } else {
        info.displaySize = displaySize;
        if (info.fieldType == DBFT_VARCHAR && displaySize == 0) info.fieldType = DBFT_BLOBVARCHAR;
    }
    if (info.displaySize < -1) info.displaySize = static_cast<std::int32_t>(info.displaySize & 0xFFFFFFFF);
    return TRUE;
}

BOOL CODBCObject::BindColumn(int column, int fieldType, void* buffer, long long length, long long* indicator) {
    short cType = SqlCTypeOfFieldType(fieldType);
    if (cType == 0) cType = SQL_C_WCHAR;
    return CheckSqlReturn(OdbcBindCol(static_cast<SQLUSMALLINT>(column), cType, buffer, static_cast<SQLLEN>(length),
                                      reinterpret_cast<SQLLEN*>(indicator)));
}

void CODBCObject::PositionOnCurrentRow() {
    if (!m_statement || !m_rowStatus || m_rowsFetched == static_cast<unsigned long long>(-1) || m_rowsFetched < 2)
        return;
    SQLSetPos(m_statement, static_cast<orvodbc::SQLSETPOSIROW>(m_currentRow + 1), SQL_POSITION, SQL_LOCK_NO_CHANGE);
}

BOOL CODBCObject::BindResultColumns() {
    if (!BindColumns(GetMaxTextLength(), FALSE)) return FALSE;
    if (!m_rowStatus || m_rowsetSize < 2) return TRUE;
    bool hasLong = false;
    for (int column = 1; column <= GetBindingCount() && !hasLong; ++column) hasLong = GetBinding(column)->isLong != FALSE;
    if (!hasLong) return TRUE;
    // Long values are read with SQLGetData from the row the driver's cursor stands on. A driver
    // that cannot do that inside a block of rows fetches this result one row per block. The
    // MySQL-family driver claims it can, but after positioning on a later row of the block it
    // still hands out the first row's value (or none).
    SQLUINTEGER extensions = 0;
    if (!IsMySQLFamily() &&
        SQL_SUCCEEDED(OdbcGetInfo(SQL_GETDATA_EXTENSIONS, &extensions, sizeof(extensions), nullptr)) &&
        (extensions & SQL_GD_BLOCK))
        return TRUE;
    if (SQL_SUCCEEDED(OdbcSetStmtAttr(SQL_ROWSET_SIZE, 1))) SetRowsetSize(1);
    return TRUE;
}

BOOL CODBCObject::GetData(int column, int fieldType, void* buffer, long long length, long long* indicator) {
    PositionOnCurrentRow();
    short cType = SqlCTypeOfFieldType(fieldType);
    if (cType == 0) cType = SQL_C_WCHAR;
    return CheckSqlReturn(OdbcGetData(static_cast<SQLUSMALLINT>(column), cType, buffer, static_cast<SQLLEN>(length),
                                      reinterpret_cast<SQLLEN*>(indicator)));
}

BOOL CODBCObject::FreeColumnBindings() {
    if (m_statement) {
        ForgetColumnsBoundOn(GetCurrentKeptSerial());
        OdbcFreeStmt(SQL_UNBIND);
    }
    return CSQLObject::FreeColumnBindings();
}

BOOL CODBCObject::GetColumnText(int column, CString& out, int fieldType) {
    CDBColumnBinding* binding = GetBinding(column);
    if (!binding || binding->isLong) return FALSE;
    ConvertedValue(*binding, fieldType, out);
    return TRUE;
}

BOOL CODBCObject::ConvertValue(CString& out, LPCWSTR text, int fieldType) {
    CString value(text ? text : L"");
    if (value.IsEmpty()) {
        out.Empty();
        return TRUE;
    }
    switch (fieldType) {
    case DBFT_CHAR: value.TrimRight(L' '); out = value; break;
    case DBFT_DATE: out = TakeWithoutDashes(value, 10); break;
    case DBFT_TIME: out = value.GetLength() > 11 ? value.Mid(11, 8) : CString(); break;
    case DBFT_SMALLTIME: out = value.GetLength() > 11 ? value.Mid(11, 5) : CString(); break;
    case DBFT_DATETIME: out = TakeWithoutDashes(value, 19); break;
    case DBFT_SMALLDATETIME: out = TakeWithoutDashes(value, 16); break;
    default: out = value; break;
    }
    return TRUE;
}

// ---- long data -----------------------------------------------------------------------------

void* CODBCObject::GetLongData(int column, CBlob* target, int* outcome) {
    int ignored = 0;
    int& result = outcome ? *outcome : ignored;
    result = 0;
    if (target) target->Free();
    // A column outside the bound columns reads as "nothing to read", never as a crash.
    CDBColumnBinding* binding = GetBinding(column);
    if (!binding) {
        result = DBSTATUS_STOPPED;
        return nullptr;
    }
    if (!binding->isLong) return const_cast<LPWSTR>(binding->GetValue());

    if (binding->longData.GetLockedPointer()) binding->FreeLongData();
    binding->longDataValueSize = 0;
    const bool text = binding->fieldType == DBFT_BLOBVARCHAR;
    const SQLSMALLINT cType = text ? SQL_C_WCHAR : SQL_C_BINARY;

    PositionOnCurrentRow();
    unsigned char probe[4] = {};
    SQLLEN total = 0;
    SQLRETURN rc = OdbcGetData(static_cast<SQLUSMALLINT>(column), cType, probe, 0, &total);
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) {
        if (rc != SQL_NO_DATA) result = DBSTATUS_ERROR;
        CheckSqlReturn(rc);
        return nullptr;
    }
    if (total == SQL_NULL_DATA) {
        CheckSqlReturn(rc);
        return nullptr;
    }

    // The MySQL-family driver counts a long text's length in characters, so a text with
    // characters outside the BMP is longer than it says: such a text is read as one of
    // unknown length.
    if (cType == SQL_C_WCHAR && IsMySQLFamily()) total = SQL_NO_TOTAL;
    LongRead read{*binding, target ? *target : binding->longData, target != nullptr, column, cType};
    result = total == SQL_NO_TOTAL ? ReadLongDataInPieces(read) : ReadLongDataOfLength(read, total);
    if (result == DBSTATUS_SUCCESS) return read.data;
    binding->FreeLongData();
    if (target) target->Free();
    if (result == DBSTATUS_OUT_OF_MEMORY) {
        // The one way out for a value that finds no memory: shown to the user, status 7.
        SetStatus(DBSTATUS_OUT_OF_MEMORY);
        DbReportConnectionError(*this);
    }
    return nullptr;
}

int CODBCObject::ReadLongDataInPieces(LongRead& read) {
    // The driver does not know the length: read pieces into a growing block. A piece that
    // fills its buffer comes back truncated (SQL_SUCCESS_WITH_INFO) and holds the buffer less
    // the terminator of a text; the last piece reports its own length. A text piece always
    // leaves room for its terminator, so the block ends with one.
    const std::size_t terminator = read.cType == SQL_C_WCHAR ? sizeof(SQLWCHAR) : 0;
    std::size_t capacity = kLongPiece;
    std::unique_ptr<unsigned char[]> block(new (std::nothrow) unsigned char[capacity]());
    std::size_t received = 0;
    for (;;) {
        if (!block) return DBSTATUS_OUT_OF_MEMORY;
        SQLLEN length = 0;
        const std::size_t room = capacity - received;
        SQLRETURN rc = OdbcGetData(static_cast<SQLUSMALLINT>(read.column), read.cType, block.get() + received,
                                   static_cast<SQLLEN>(room), &length);
        if (rc == SQL_NO_DATA) break;
        if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) {
            CheckSqlReturn(rc);
            return DBSTATUS_ERROR;
        }
        if (rc == SQL_SUCCESS) {
            if (length > 0) received += std::min(static_cast<std::size_t>(length), room - terminator);
            break;
        }
        // truncated: the buffer is full
        std::size_t got = room - terminator;
        if (terminator) got -= got % sizeof(SQLWCHAR);
        if (length >= 0 && static_cast<std::size_t>(length) < got) got = static_cast<std::size_t>(length);
        received += got;
        std::unique_ptr<unsigned char[]> bigger(new (std::nothrow) unsigned char[received + kLongPiece]());
        if (bigger) std::memcpy(bigger.get(), block.get(), received);
        block = std::move(bigger);
        capacity = received + kLongPiece;
    }
    CheckSqlReturn(SQL_SUCCESS);
    if (received < 1) return DBSTATUS_SUCCESS;  // an empty value: no block
    read.data = read.holder.Adopt(std::move(block), received);
    if (!read.intoTarget) read.binding.longDataSize = static_cast<long long>(received);
    read.binding.longDataValueSize = static_cast<long long>(received);
    return DBSTATUS_SUCCESS;
}

int CODBCObject::ReadLongDataOfLength(LongRead& read, long long total) {
    // One block with room for the terminator of a text.
    const bool text = read.cType == SQL_C_WCHAR;
    const long long terminator = text ? static_cast<long long>(sizeof(SQLWCHAR)) : 0;
    const long long expected = total + terminator;
    const std::size_t blockSize = static_cast<std::size_t>(total) + (text ? 4 : 0);
    auto* data = static_cast<unsigned char*>(read.holder.Alloc(blockSize));
    if (!data) return DBSTATUS_OUT_OF_MEMORY;
    if (!read.intoTarget) read.binding.longDataSize = static_cast<long long>(blockSize);
    CString progressText;
    DbLoadStatementText(IDS_DB_LOADING_DATA, progressText);
    DbShowStatusProgress(progressText, 0, expected);
    struct ClearProgress {
        ~ClearProgress() { DbShowStatusProgress(CString(), -1, -1); }
    } clearProgress;
    long long done = 0;
    long long remaining = expected;
    while (remaining > 0) {
        DbShowStatusProgress(progressText, done, expected);
        SQLLEN length = 0;
        SQLRETURN rc = OdbcGetData(static_cast<SQLUSMALLINT>(read.column), read.cType, data + done,
                                   static_cast<SQLLEN>(remaining), &length);
        if (IsBreakRequested()) {
            CheckSqlReturn(SQL_SUCCESS);
            return DBSTATUS_STOPPED;
        }
        if (rc == SQL_SUCCESS || rc == SQL_NO_DATA) {
            if (rc == SQL_SUCCESS && length > 0) done += std::min<long long>(length, remaining);
            break;
        }
        if (rc == SQL_SUCCESS_WITH_INFO) {
            // the value is longer than the driver said: this piece filled what was offered
            long long got = remaining - terminator;
            if (length >= 0 && length < got) got = length;
            if (got <= 0) break;
            done += got;
            remaining -= got;
            if (terminator >= remaining) break;
            continue;
        }
        CheckSqlReturn(rc);
        return DBSTATUS_ERROR;
    }
    CheckSqlReturn(SQL_SUCCESS);
    read.binding.longDataValueSize = std::min<long long>(done, total);
    read.data = data;
    return DBSTATUS_SUCCESS;
}

SQLRETURN CODBCObject::PutLongData(PutLongDataCallback callback, void* context) {
    SQLPOINTER token = nullptr;
    SQLRETURN rc = OdbcParamData(&token);
    if (CheckSqlReturn(rc)) return rc;
    if (rc != SQL_NEED_DATA) return rc;
    const long long number = reinterpret_cast<SQLLEN>(token);
    CDBParameter* record = nullptr;
    if (number >= 1 && number <= m_parameters.GetSize())
        record = static_cast<CDBParameter*>(m_parameters[static_cast<INT_PTR>(number - 1)]);
    if (!record || !callback) {
        rc = OdbcPutData(nullptr, SQL_NULL_DATA);
        return CheckSqlReturn(rc) ? static_cast<SQLRETURN>(SQL_NEED_DATA) : rc;
    }
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[kPutPiece]());
    if (!buffer) {
        SetStatus(DBSTATUS_OUT_OF_MEMORY);
        DbReportConnectionError(*this);
        return SQL_ERROR;
    }
    const long long total = record->length;
    CString progressText;
    DbLoadStatementText(IDS_DB_SAVING_DATA, progressText);
    DbShowStatusProgress(progressText, 0, total);
    struct ClearProgress {
        ~ClearProgress() { DbShowStatusProgress(CString(), -1, -1); }
    } clearProgress;
    long long remaining = total;
    long long offset = 0;
    // A value that ends before its first piece is sent as an empty value: the driver manager
    // refuses the next SQLParamData for a parameter that got no SQLPutData at all.
    auto finish = [&]() {
        if (offset == 0) {
            rc = OdbcPutData(buffer.get(), 0);
            if (!CheckSqlReturn(rc)) return rc;
        }
        return static_cast<SQLRETURN>(SQL_NEED_DATA);
    };
    for (;;) {
        if (remaining <= 0) return finish();
        long long piece = std::min(remaining, kPutPiece);
        DbShowStatusProgress(progressText, total - remaining, total);
        long long n = callback(static_cast<int>(number), buffer.get(), piece, offset, context);
        if (n < 0) {
            OdbcPutData(nullptr, SQL_NULL_DATA);
            return SQL_NEED_DATA;
        }
        if (n == 0) return finish();
        n = std::min(n, piece);  // a callback never hands over more than it was offered
        // A text piece never ends between the two halves of a surrogate pair (a driver that
        // converts each piece on its own refuses the lone half): the high half goes with the
        // next piece, which the callback supplies from the offset.
        if (n > 2 && n < remaining && SqlCTypeOfFieldType(record->valueType) == SQL_C_WCHAR) {
            SQLWCHAR last = 0;
            std::memcpy(&last, buffer.get() + (n - n % 2) - sizeof last, sizeof last);
            if (last >= 0xD800 && last <= 0xDBFF) n = (n - n % 2) - static_cast<long long>(sizeof last);
        }
        rc = OdbcPutData(buffer.get(), static_cast<SQLLEN>(n));
        if (!CheckSqlReturn(rc)) return rc;
        offset += n;
        remaining = std::max(remaining - n, 0LL);
    }
}
