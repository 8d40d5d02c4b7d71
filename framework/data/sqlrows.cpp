// CSQLObject: the typed shortcuts of binding and reading, the bound result columns and the
// values of the current row.
#include <cstdint>

#include "base/collections.h"
#include "base/exceptions.h"
#include "base/file.h"
#include "framework/data/baseexception.h"
#include "framework/data/columnbinding.h"
#include "framework/data/odbcapi.h"
#include "framework/data/sqlobject.h"

BOOL CSQLObject::BindColumnLong(int column, LONG* buffer, long long* indicator) {
    return BindColumn(column, DBFT_INT, buffer, 0, indicator);
}
BOOL CSQLObject::BindColumnDouble(int column, double* buffer, long long* indicator) {
    return BindColumn(column, DBFT_DOUBLE, buffer, 0, indicator);
}
BOOL CSQLObject::BindColumnShort(int column, short* buffer, long long* indicator) {
    return BindColumn(column, DBFT_SMALLINT, buffer, 0, indicator);
}
BOOL CSQLObject::BindColumnText(int column, void* buffer, long long length, long long* indicator) {
    return BindColumn(column, DBFT_VARCHAR, buffer, length, indicator);
}
BOOL CSQLObject::BindColumn(int, int, void*, long long, long long*) { return FALSE; }

BOOL CSQLObject::BindParameterLong(int index, LONG* value, int direction, BOOL useDefault) {
    return BindParameter(index, DBFT_INT, DBFT_INT, value, 0, direction, useDefault);
}
BOOL CSQLObject::BindParameterDouble(int index, double* value, int direction, BOOL useDefault) {
    return BindParameter(index, DBFT_DOUBLE, DBFT_DOUBLE, value, 0, direction, useDefault);
}
BOOL CSQLObject::BindParameterShort(int index, short* value, int direction, BOOL useDefault) {
    return BindParameter(index, DBFT_SMALLINT, DBFT_SMALLINT, value, 0, direction, useDefault);
}
BOOL CSQLObject::BindParameterText(int index, void* value, long long length, int direction, BOOL useDefault) {
    return BindParameter(index, DBFT_VARCHAR, DBFT_VARCHAR, value, length, direction, useDefault);
}
BOOL CSQLObject::BindParameter(int, int, int, void*, long long, int, BOOL) { return FALSE; }
BOOL CSQLObject::BindInputValue(int, short, short, unsigned long long, const void*, long long) { return FALSE; }

BOOL CSQLObject::Prepare(LPCWSTR, BOOL, int) { return FALSE; }
BOOL CSQLObject::Execute(BOOL, PutLongDataCallback, void*) { return FALSE; }
BOOL CSQLObject::ExecDirect(LPCWSTR, BOOL, BOOL, int, PutLongDataCallback, void*) { return FALSE; }
BOOL CSQLObject::PrepareProcedureCall(LPCWSTR, LONG*, int, BOOL, int) { return FALSE; }
BOOL CSQLObject::ExecuteKept(LPCWSTR, const std::function<BOOL()>&, long long& rows) {
    rows = -1;
    return FALSE;
}
BOOL CSQLObject::ExecuteKeptQuery(LPCWSTR, const std::function<BOOL()>&) { return FALSE; }
BOOL CSQLObject::SetAsyncMode(BOOL) { return FALSE; }
BOOL CSQLObject::GetScrollSupport(int, int*) { return FALSE; }

BOOL CSQLObject::GetDataLong(int column, LONG* buffer, long long* indicator) {
    return GetData(column, DBFT_INT, buffer, 0, indicator);
}
BOOL CSQLObject::GetDataDouble(int column, double* buffer, long long* indicator) {
    return GetData(column, DBFT_DOUBLE, buffer, 0, indicator);
}
BOOL CSQLObject::GetDataShort(int column, short* buffer, long long* indicator) {
    return GetData(column, DBFT_SMALLINT, buffer, 0, indicator);
}
BOOL CSQLObject::GetDataText(int column, void* buffer, long long length, long long* indicator) {
    return GetData(column, DBFT_VARCHAR, buffer, length, indicator);
}
BOOL CSQLObject::GetData(int, int, void*, long long, long long*) { return FALSE; }
void* CSQLObject::GetLongData(int, CBlob*, int* outcome) {
    if (outcome) *outcome = 0;
    return nullptr;
}
BOOL CSQLObject::GetColumnText(int, CString&, int) { return FALSE; }

BOOL CSQLObject::FreeParameters() {
    for (INT_PTR i = m_parameters.GetSize() - 1; i >= 0; --i) delete static_cast<CDBParameter*>(m_parameters[i]);
    m_parameters.RemoveAll();
    return TRUE;
}

// ---- result columns ------------------------------------------------------------------------

CDBColumnBinding* CSQLObject::CreateColumnBinding() { return new CDBColumnBinding; }

CDBColumnBinding* CSQLObject::GetBinding(int column) const {
    if (column < 1 || column > m_bindings.GetSize()) return nullptr;
    return static_cast<CDBColumnBinding*>(m_bindings[column - 1]);
}

namespace {

void DeleteBindings(CPtrArray& bindings) {
    for (INT_PTR i = bindings.GetSize() - 1; i >= 0; --i) delete static_cast<CDBColumnBinding*>(bindings[i]);
    bindings.RemoveAll();
}

}  // namespace

BOOL CSQLObject::FreeColumnBindings() {
    SetAsideColumnBindings(FALSE);
    return TRUE;
}

void CSQLObject::SetAsideColumnBindings(BOOL leftBound) {
    const unsigned long long boundOn = leftBound ? m_bindingsBoundOn : 0;
    m_bindingsBoundOn = 0;
    if (m_bindingsShape.IsEmpty() || m_bindings.GetSize() == 0) {
        m_bindingsShape.Empty();
        DeleteBindings(m_bindings);
        return;
    }
    // Bindings of a shaped result are kept for the next result of that shape (their long
    // values are let go now).
    DeleteBindings(m_kept.bindings);
    for (INT_PTR i = 0; i < m_bindings.GetSize(); ++i) static_cast<CDBColumnBinding*>(m_bindings[i])->FreeLongData();
    m_kept.bindings.Append(m_bindings);
    m_kept.shape = m_bindingsShape;
    m_kept.maxTextLength = m_bindingsMaxTextLength;
    m_kept.asLongText = m_bindingsAsLongText;
    m_kept.boundOn = boundOn;
    m_bindings.RemoveAll();
    m_bindingsShape.Empty();
}

void CSQLObject::DropKeptColumnBindings() {
    DeleteBindings(m_kept.bindings);
    m_kept.shape.Empty();
    m_kept.boundOn = 0;
}

BOOL CSQLObject::RebindKeptColumns(int count, int maxTextLength, BOOL asLongText, BOOL stillBoundOnly) {
    if (m_resultShape.IsEmpty() || m_kept.shape != m_resultShape || m_kept.bindings.GetSize() != count ||
        m_kept.maxTextLength != maxTextLength || m_kept.asLongText != asLongText || !CanReuseColumnBindings())
        return FALSE;
    // Still bound on this very statement (a kept query run again): only emptied.
    const unsigned long long statement = GetCurrentKeptSerial();
    const BOOL bindAgain = statement == 0 || m_kept.boundOn != statement;
    if (stillBoundOnly && bindAgain) return FALSE;
    const int rows = GetRowsetSize() > 0 ? GetRowsetSize() : 1;
    for (INT_PTR i = 0; i < m_kept.bindings.GetSize(); ++i) {
        auto* binding = static_cast<CDBColumnBinding*>(m_kept.bindings[i]);
        if (!binding->isLong && binding->GetRowCount() != rows) return FALSE;
    }
    m_bindings.Append(m_kept.bindings);
    m_kept.bindings.RemoveAll();
    m_kept.shape.Empty();
    m_kept.boundOn = 0;
    for (int column = 1; column <= count; ++column) {
        if (!GetBinding(column)->Rebind(*this, bindAgain)) {
            FreeColumnBindings();  // unbinds what was bound again
            return FALSE;
        }
    }
    m_bindingsShape = m_resultShape;
    m_bindingsMaxTextLength = maxTextLength;
    m_bindingsAsLongText = asLongText;
    m_bindingsBoundOn = statement;
    return TRUE;
}

BOOL CSQLObject::BindColumns(int maxTextLength, BOOL asLongText) {
    int count = GetResultColumnCount();
    if (count == -1) return FALSE;
    // Nothing bound but the kept bindings, still bound on this statement: nothing to unbind.
    if (m_bindings.GetSize() == 0 && RebindKeptColumns(count, maxTextLength, asLongText, TRUE)) return TRUE;
    FreeColumnBindings();
    if (RebindKeptColumns(count, maxTextLength, asLongText, FALSE)) return TRUE;
    for (int column = 1; column <= count; ++column) {
        CDBColumnBinding* binding = CreateColumnBinding();
        m_bindings.Add(binding);
        BOOL ok = DescribeColumn(column, *binding);
        if (ok) {
            if (maxTextLength != -1 && maxTextLength < binding->displaySize) {
                if (asLongText)
                    binding->fieldType = DBFT_BLOBVARCHAR;
                else
                    binding->displaySize = maxTextLength;
            }
            ok = binding->Bind(*this);
        }
        if (!ok) {
            FreeColumnBindings();
            return FALSE;
        }
    }
    m_bindingsShape = m_resultShape;
    m_bindingsMaxTextLength = maxTextLength;
    m_bindingsAsLongText = asLongText;
    m_bindingsBoundOn = GetCurrentKeptSerial();
    return TRUE;
}

void CSQLObject::OnColumnOutOfMemory(CDBColumnBinding* binding) {
    CString text;
    unsigned size = 0;  // Format reads "%lu" as 32 bits
    CString name;
    if (binding) {
        size = static_cast<unsigned>(binding->isLong ? binding->longDataSize : binding->elementSize);
        name = binding->name;
    }
    text.Format(L"Out of memory column:%s Buffer size:%lu Rowset size:%d", name.GetString(), size, m_rowsetSize);
    FreeColumnBindings();
    throw new CBaseException(text);
}

// ---- row values ----------------------------------------------------------------------------

void CSQLObject::ConvertedValue(CDBColumnBinding& binding, int fieldType, CString& out) {
    if (!GetFormatValues() || fieldType == DBFT_VARCHAR) {
        binding.GetValueText(out);  // the text as it stands, decoded once into out
        return;
    }
    LPCWSTR value = binding.GetValue();
    if (!value || !*value) {
        out.Empty();
        return;
    }
    ConvertValue(out, value, fieldType);
}

namespace {

// The long text of a column as GetLongData left it (UTF-16 bytes), empty for NULL.
CString LongText(CSQLObject& object, int column, CDBColumnBinding& binding) {
    int outcome = 0;
    const void* data = object.GetLongData(column, nullptr, &outcome);
    if (!data) return CString();
    std::size_t units = static_cast<std::size_t>(binding.longDataValueSize) / sizeof(char16_t);
    return CString(orv::FromOdbcText(static_cast<const orvodbc::SQLWCHAR*>(data), static_cast<std::ptrdiff_t>(units),
                                     units)
                       .c_str());
}

}  // namespace

BOOL CSQLObject::GetRowText(CString& out, LPCWSTR separator) {
    for (int column = 1; column <= GetBindingCount(); ++column) {
        CDBColumnBinding& binding = *GetBinding(column);
        if (column > 1) out += separator ? separator : L"";
        if (binding.fieldType == DBFT_BLOBVARCHAR) {
            out += LongText(*this, column, binding);
        } else if (binding.fieldType != DBFT_BLOBBINARY) {
            CString value;
            ConvertedValue(binding, binding.fieldType, value);
            out += value;
        }
    }
    return TRUE;
}

BOOL CSQLObject::GetRowValues(CStringArray& values) {
    values.RemoveAll();
    for (int column = 1; column <= GetBindingCount(); ++column) {
        CDBColumnBinding& binding = *GetBinding(column);
        if (binding.fieldType == DBFT_BLOBBINARY) continue;
        CString value;
        if (binding.fieldType == DBFT_BLOBVARCHAR)
            value = LongText(*this, column, binding);
        else
            ConvertedValue(binding, binding.fieldType, value);
        values.Add(value);
    }
    return TRUE;
}

BOOL CSQLObject::GetRowValuesByName(CMapStringToString& values) {
    for (int column = 1; column <= GetBindingCount(); ++column) {
        CDBColumnBinding& binding = *GetBinding(column);
        if (binding.fieldType == DBFT_BLOBBINARY) continue;
        CString value;
        if (binding.fieldType == DBFT_BLOBVARCHAR)
            value = LongText(*this, column, binding);
        else
            ConvertedValue(binding, binding.fieldType, value);
        values[binding.name] = value;
    }
    return TRUE;
}

BOOL CSQLObject::WriteColumnToFile(int column, CFile& file) {
    const void* data = GetLongData(column, nullptr, nullptr);
    if (!data) return FALSE;
    CDBColumnBinding* binding = GetBinding(column);
    // Only the value's bytes go to the file: the long value as read, or the text of a bound
    // column as UTF-16 without its terminator and the rest of its buffer element.
    std::size_t size = 0;
    if (binding && binding->isLong) {
        size = static_cast<std::size_t>(binding->longDataValueSize);
    } else if (binding) {
        size = binding->GetValueBytes();
        data = binding->GetElement();
    }
    if (size > 0 && data) file.Write(data, static_cast<UINT>(size));
    return TRUE;
}
