// CMapiValue: MAPI properties of one object (message, store, address entry) as text.
//
// - GetPropText(tag): PR_RTF_COMPRESSED through GetRtfText; otherwise the property read with
//   HrGetOneProp and shown by PropValueToText. A missing property reads as an empty text
//   (PR_SENSITIVITY as "0") with TRUE; any other failure answers FALSE with an empty text.
// - PropValueToText by type: PT_I2, PT_LONG and PT_BOOLEAN through FormatInteger; PT_R4 and
//   PT_DOUBLE as "%lf"; PT_CURRENCY leaves the text alone (TRUE); PT_APPTIME through
//   FormatDate; PT_STRING8 (from the ANSI code page) and PT_UNICODE through FormatText;
//   PT_SYSTIME converted to local time of the current zone for that instant, then
//   FormatDate (FALSE when a conversion fails); PT_BINARY as hex (FALSE from 500 bytes);
//   any other type leaves the text alone and answers FALSE.
// - GetRtfText: the RTF body decompressed (either stored form); no body or a corrupt one
//   reads as an empty text with TRUE; other failures answer FALSE.
// - IsRtfStoredUncompressed: whether stores keep RTF uncompressed (PR_STORE_SUPPORT_MASK bit
//   STORE_UNCOMPRESSED_RTF), read once per module from the first object asked, or again
//   when reread is TRUE.
// - ReadStreamText reads a stream to its end in chunks of 65535 bytes, keeping the bytes of
//   a last read that answers S_FALSE, and converts them from the thread's code page; the
//   caller frees the text with delete[]. A failed read answers its error, also after
//   earlier chunks were read.
// The five conversions are virtual so that a derived class can format for a column; the
// base formats integers and texts plainly, dates as an empty text. PropValueToText is virtual
// too, so that a module's build can show a type its own way (the item module's currency).
#pragma once

#include "base/cstring.h"
#include "mapi/mapidefs.h"

class CMapiValue {
public:
    explicit CMapiValue(IMAPIProp* object = nullptr) : m_object(object) {}
    virtual ~CMapiValue() = default;

    virtual CString FormatDate(double date);
    virtual CString FormatInteger(int value);
    virtual CString FormatText(const CString& text);
    virtual int ParseInteger(const CString& text);
    virtual double ParseDate(const CString& text);

    BOOL GetPropText(ULONG tag, CString& text);
    virtual BOOL PropValueToText(const SPropValue* value, CString& text);
    BOOL GetRtfText(CString& text);
    BOOL IsRtfStoredUncompressed(BOOL reread = FALSE);
    HRESULT ReadStreamText(IStream* stream, wchar_t** text);

    void SetObject(IMAPIProp* object) { m_object = object; }
    IMAPIProp* GetObject() const { return m_object; }
    HRESULT GetLastResult() const { return m_lastResult; }

protected:
    int m_mode = 0;
    IMAPIProp* m_object = nullptr;  // not owned
    HRESULT m_lastResult = S_OK;
};
