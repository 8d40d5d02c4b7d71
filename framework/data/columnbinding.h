// Result columns of a statement: their description (CDBColumnInfo) and the bindings that
// hold one block of fetched values per column.
//
// - CDBColumnInfo: what the driver says of a column (name, label, SQL type, sizes,
//   nullability) and the framework field type it maps to (FieldTypeOfSqlType).
// - CDBColumnBinding: a rowset buffer of rowsetSize elements, each the value of one row as
//   UTF-16 text (the driver converts every non-long column to SQL_C_WCHAR), with one
//   length/indicator per row. elementSize = (characters + 1) x 2 bytes, characters being the
//   display size, or defaultSize when the driver gives none. The binding reads the row the
//   owning SQL object's cursor stands on (currentRow points at the object's field).
//   Long columns (field types 7 and 8) get no buffer: their values are read on request with
//   CSQLObject::GetLongData into longData.
// - CMySQLColumnBinding: a MySQL BIT(1) column is bound as 16-bit numbers and reads as "1",
//   "0" or the empty text for NULL; every other column binds as CDBColumnBinding.
// GetValue returns the text of the current row (empty for NULL); the pointer is valid until
// the next GetValue of this binding, the next fetch or the next statement. GetValueText
// writes the same text straight into the caller's string (no copy held by the binding).
#pragma once

#include <memory>
#include <vector>

#include "base/cstring.h"
#include "base/wintypes.h"
#include "framework/data/blob.h"

class CODBCObject;
class CSQLObject;

class CDBColumnInfo {
public:
    virtual ~CDBColumnInfo() = default;

    int defaultSize = 128;
    int column = 0;
    WCHAR name[129] = {};
    WCHAR label[129] = {};
    int fieldType = 6;
    short sqlType = 0;
    unsigned long long columnSize = 0;
    long long displaySize = -1;
    short decimalDigits = 0;
    int nullable = 0;
};

class CDBColumnBinding : public CDBColumnInfo {
public:
    CDBColumnBinding() = default;
    ~CDBColumnBinding() override;
    CDBColumnBinding(const CDBColumnBinding&) = delete;
    CDBColumnBinding& operator=(const CDBColumnBinding&) = delete;

    virtual BOOL Bind(CSQLObject& object);
    // Binds the buffers made by an earlier Bind again, emptied, for a new result of the same
    // columns (see CSQLObject::SetResultShape); bindAgain FALSE: the statement still has them
    // bound, they are only emptied.
    virtual BOOL Rebind(CSQLObject& object, BOOL bindAgain);
    virtual LPCWSTR GetValue();
    virtual void GetValueText(CString& out);

    void FreeLongData();
    // Frees the rowset buffer and the indicators.
    void FreeBuffer();

    // True when the value of the current row is NULL.
    bool IsNull() const;
    // Bytes of the current row's value (without the terminator), 0 for NULL.
    std::size_t GetValueBytes() const;
    // The current row's element (UTF-16 units); null without a buffer.
    const char16_t* GetElement() const;
    // Rows of the buffer (the rowset size it was bound for).
    int GetRowCount() const { return m_rows; }

    std::unique_ptr<unsigned char[]> buffer;
    long long elementSize = 0;
    int bindType = 0;
    std::unique_ptr<long long[]> indicators;
    const int* currentRow = nullptr;
    BOOL isLong = FALSE;
    CBlob longData;
    long long longDataSize = 0;
    // Bytes of the value read last into longData (without the room for a terminator).
    long long longDataValueSize = 0;

protected:
    int RowIndex() const { return currentRow ? *currentRow : 0; }
    int m_rows = 0;
    CString m_valueText;
};

class CMySQLColumnBinding : public CDBColumnBinding {
public:
    ~CMySQLColumnBinding() override = default;
    BOOL Bind(CSQLObject& object) override;
    BOOL Rebind(CSQLObject& object, BOOL bindAgain) override;
    LPCWSTR GetValue() override;
    void GetValueText(CString& out) override;

    CString bitText;
    std::unique_ptr<unsigned short[]> bitValues;

private:
    BOOL BindBits(CODBCObject& object);
};
