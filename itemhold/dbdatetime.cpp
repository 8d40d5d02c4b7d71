#include "itemhold/dbdatetime.h"

#include "base/winerror.h"
#include "framework/core/date.h"
#include "framework/core/datemask.h"
#include "framework/core/datetime.h"
#include "framework/core/strhelpers.h"
#include "framework/core/timetext.h"
#include "time/timevalue.h"

namespace itemhold {

namespace {

ULONG FlagsOfKind(int kind) {
    switch (kind) {
    case kTimeOnly: return VAR_TIMEVALUEONLY;
    case kDateOnly: return VAR_DATEVALUEONLY;
    default: return 0;
    }
}

bool HasSecondsMarker(const CString& format) { return format.Find(L"%TIME") >= 0; }

}  // namespace

BOOL CDBDateTime::TakeParts(const COleDateTime& from, int kind) {
    // A part of an invalid value reads as -1, which the setters refuse.
    switch (kind) {
    case kTimeOnly: m_value.SetTime(from.GetHour(), from.GetMinute(), from.GetSecond()); break;
    case kDateOnly: m_value.SetDate(from.GetYear(), from.GetMonth(), from.GetDay()); break;
    default:
        m_value.SetDateTime(from.GetYear(), from.GetMonth(), from.GetDay(), from.GetHour(), from.GetMinute(),
                            from.GetSecond());
        break;
    }
    return m_value.GetStatus() == COleDateTime::valid ? TRUE : FALSE;
}

BOOL CDBDateTime::ParseValue(LPCTSTR text, int kind) {
    const CString value(text ? text : L"");
    if (HasSecondsMarker(m_format)) {
        COleDateTime read;
        if (!ReadSecondsSince1970(value, read)) return FALSE;
        if (m_format.Find(L"%TIME_TO_LOCAL") >= 0) {
            ::CDBDateTime shifted(read, L"");
            if (shifted.UtcToLocal()) read = shifted.m_value;
        }
        return TakeParts(read, kind);
    }

    // The column's own format settles the order of day and month.
    BOOL haveDate = FALSE;
    CDate date;
    if (kind != kTimeOnly && !m_format.IsEmpty()) {
        CString mask = m_format;
        mask.Remove(L'%');
        haveDate = ParseDateText(date, value.Left(10), mask);
    }
    DATE read = 0;
    const HRESULT hr = VarDateFromStr(value, LOCALE_USER_DEFAULT, FlagsOfKind(kind), &read);
    if (SUCCEEDED(hr)) {
        m_value = COleDateTime(read);
        if (haveDate) {
            if (kind == kDateOnly)
                m_value.SetDate(date.GetYear(), date.GetMonth(), date.GetDay());
            else
                m_value.SetDateTime(date.GetYear(), date.GetMonth(), date.GetDay(), m_value.GetHour(),
                                    m_value.GetMinute(), m_value.GetSecond());
        }
        return TRUE;
    }
    m_value.m_dt = hr == DISP_E_TYPEMISMATCH ? 0.0 : -1.0;
    m_value.SetStatus(COleDateTime::invalid);

    CString digits = value;
    digits.Remove(L' ');
    if (IsAllDigits(digits) && ParseDigits(digits, kind)) return TRUE;
    return ParseWithMasks(value, kind);
}

BOOL CDBDateTime::ParseDigits(const CString& digits, int kind) {
    CString shaped = digits;
    const int length = shaped.GetLength();
    if (kind == kTimeOnly) {
        if (length != 4 && length != 6) return FALSE;
        shaped.Insert(2, L':');                  // HH:MM
        if (length == 6) shaped.Insert(5, L':');  // HH:MM:SS
    } else {
        if (length <= 7) return FALSE;
        shaped.Insert(4, L'-');
        shaped.Insert(7, L'-');  // YYYY-MM-DD...
        if (kind == kDateOnly) {
            shaped = shaped.Left(10);
        } else {
            if (shaped.GetLength() > 10) shaped.Insert(10, L' ');  // ... HH
            if (shaped.GetLength() > 14) shaped.Insert(13, L':');  // ... HH:MM
            if (shaped.GetLength() > 16) shaped.Insert(16, L':');  // ... HH:MM:SS
        }
    }
    DATE read = 0;
    if (FAILED(VarDateFromStr(shaped, LOCALE_USER_DEFAULT, FlagsOfKind(kind), &read))) return FALSE;
    m_value = COleDateTime(read);
    return m_value.GetStatus() == COleDateTime::valid ? TRUE : FALSE;
}

BOOL CDBDateTime::ParseWithMasks(const CString& text, int kind) {
    switch (kind) {
    case kTimeOnly: {
        CTime time;
        if (!ParseTimeText(time, text, CString(), TRUE)) return FALSE;
        m_value.SetTime(time.GetHour(), time.GetMinute(), time.GetSecond());
        break;
    }
    case kDateOnly: {
        CDate date;
        if (!ParseDateText(date, text, CString())) return FALSE;
        m_value.SetDate(date.GetYear(), date.GetMonth(), date.GetDay());
        break;
    }
    default: {
        CDateTime typed;
        if (!ParseDateTimeText(typed, text, CString(), TRUE)) return FALSE;
        m_value.SetDateTime(typed.GetYear(), typed.GetMonth(), typed.GetDay(), typed.GetHour(), typed.GetMinute(),
                            typed.GetSecond());
        break;
    }
    }
    return m_value.GetStatus() == COleDateTime::valid ? TRUE : FALSE;
}

}  // namespace itemhold
