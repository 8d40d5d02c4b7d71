#include "framework/data/columnbinding.h"

#include <cstring>
#include <new>

#include "base/exceptions.h"
#include "framework/data/odbcapi.h"
#include "framework/data/odbcobject.h"
#include "framework/data/sqlobject.h"

static_assert(sizeof(long long) == sizeof(orvodbc::SQLLEN), "indicators are SQLLEN cells");

CDBColumnBinding::~CDBColumnBinding() {
    FreeBuffer();
    FreeLongData();
}

void CDBColumnBinding::FreeLongData() {
    longData.Unlock();
    longData.Free();
    longDataSize = 0;
    longDataValueSize = 0;
}

void CDBColumnBinding::FreeBuffer() {
    buffer.reset();
    indicators.reset();
    m_rows = 0;
}

BOOL CDBColumnBinding::Bind(CSQLObject& object) {
    if (IsLongDataType(fieldType)) {
        bindType = 0;
        isLong = TRUE;
        return TRUE;
    }
    currentRow = object.GetCurrentRowPointer();
    long long characters = (displaySize > 0 ? displaySize : defaultSize) + 1;
    elementSize = characters * 2;
    bindType = DBFT_VARCHAR;
    int rows = object.GetRowsetSize() > 0 ? object.GetRowsetSize() : 1;
    try {
        buffer.reset(new unsigned char[static_cast<std::size_t>(rows * elementSize)]());
        indicators.reset(new long long[static_cast<std::size_t>(rows)]());
    } catch (const std::bad_alloc&) {
        FreeBuffer();
        object.OnColumnOutOfMemory(this);
    } catch (CMemoryException* e) {
        e->Delete();
        FreeBuffer();
        object.OnColumnOutOfMemory(this);
    }
    m_rows = rows;
    if (!object.BindColumn(column, DBFT_VARCHAR, buffer.get(), elementSize, indicators.get())) {
        FreeBuffer();
        elementSize = 0;
        return FALSE;
    }
    return TRUE;
}

BOOL CDBColumnBinding::Rebind(CSQLObject& object, BOOL bindAgain) {
    FreeLongData();
    if (isLong) return TRUE;
    if (!buffer || !indicators || m_rows < 1) return FALSE;
    std::memset(buffer.get(), 0, static_cast<std::size_t>(m_rows * elementSize));
    std::memset(indicators.get(), 0, static_cast<std::size_t>(m_rows) * sizeof(long long));
    if (!bindAgain) return TRUE;
    return object.BindColumn(column, DBFT_VARCHAR, buffer.get(), elementSize, indicators.get());
}

bool CDBColumnBinding::IsNull() const {
    int row = RowIndex();
    if (!indicators || row < 0 || row >= m_rows) return true;
    return indicators[row] == SQL_NULL_DATA;
}

const char16_t* CDBColumnBinding::GetElement() const {
    int row = RowIndex();
    if (!buffer || row < 0 || row >= m_rows) return nullptr;
    return reinterpret_cast<const char16_t*>(buffer.get() + row * elementSize);
}

std::size_t CDBColumnBinding::GetValueBytes() const {
    const char16_t* element = GetElement();
    if (!element || IsNull()) return 0;
    // the text as it stands in the element (a value longer than the element was cut by the driver)
    std::size_t limit = static_cast<std::size_t>(elementSize / 2) - 1, n = 0;
    while (n < limit && element[n] != 0) ++n;
    return n * sizeof(char16_t);
}

void CDBColumnBinding::GetValueText(CString& out) {
    const char16_t* element = GetElement();
    if (!element) {
        out.Empty();
        return;
    }
    if (IsNull()) {
        const_cast<char16_t*>(element)[0] = 0;
        out.Empty();
        return;
    }
    // the text as it stands in the element (a value longer than the element was cut by the driver)
    orv::FromOdbcText(reinterpret_cast<const orvodbc::SQLWCHAR*>(element), -1,
                      static_cast<std::size_t>(elementSize / 2) - 1, out.str());
}

LPCWSTR CDBColumnBinding::GetValue() {
    GetValueText(m_valueText);
    return m_valueText.GetString();
}

BOOL CMySQLColumnBinding::Bind(CSQLObject& object) {
    if (sqlType != SQL_BIT || displaySize != 1) return CDBColumnBinding::Bind(object);
    auto* odbc = dynamic_cast<CODBCObject*>(&object);
    if (!odbc) return CDBColumnBinding::Bind(object);
    bindType = DBFT_SMALLINT;
    currentRow = object.GetCurrentRowPointer();
    elementSize = 1;
    int rows = object.GetRowsetSize() > 0 ? object.GetRowsetSize() : 1;
    bitValues.reset(new unsigned short[static_cast<std::size_t>(rows)]());
    indicators.reset(new long long[static_cast<std::size_t>(rows)]());
    m_rows = rows;
    if (!BindBits(*odbc)) {
        bitValues.reset();
        FreeBuffer();
        elementSize = 0;
        return FALSE;
    }
    return TRUE;
}

void CMySQLColumnBinding::GetValueText(CString& out) {
    if (!bitValues) return CDBColumnBinding::GetValueText(out);
    int row = RowIndex();
    if (row < 0 || row >= m_rows || IsNull())
        out.Empty();
    else
        out = bitValues[row] == 1 ? L"1" : L"0";
}

BOOL CMySQLColumnBinding::Rebind(CSQLObject& object, BOOL bindAgain) {
    if (!bitValues) return CDBColumnBinding::Rebind(object, bindAgain);
    auto* odbc = dynamic_cast<CODBCObject*>(&object);
    if (!odbc || !indicators || m_rows < 1) return FALSE;
    std::memset(bitValues.get(), 0, static_cast<std::size_t>(m_rows) * sizeof(unsigned short));
    std::memset(indicators.get(), 0, static_cast<std::size_t>(m_rows) * sizeof(long long));
    return bindAgain ? BindBits(*odbc) : TRUE;
}

BOOL CMySQLColumnBinding::BindBits(CODBCObject& object) {
    return object.CheckSqlReturn(object.OdbcBindCol(static_cast<unsigned short>(column), SQL_C_USHORT, bitValues.get(),
                                                    0, reinterpret_cast<orvodbc::SQLLEN*>(indicators.get())));
}

LPCWSTR CMySQLColumnBinding::GetValue() {
    if (!bitValues) return CDBColumnBinding::GetValue();
    GetValueText(bitText);
    return bitText.GetString();
}
