// The item module's MAPI property accessor: the framework's CMapiValue (reading) with the
// writing side, and CMapiValueEx, whose conversions are those of an item field link.
//
// - PropValueToText(value, text, direction): direction 0 shows the value as text (the
//   framework's reading); direction 1 sets the value from the text by the tag's type:
//   PT_I2, PT_LONG and PT_BOOLEAN through ParseInteger; PT_R4 and PT_DOUBLE as a
//   floating-point number (0 for an empty text); PT_CURRENCY as a decimal number
//   ("-1234.5678"; 0 for an empty text) with four decimals kept (the fifth rounds half away
//   from zero) scaled by 10000, FALSE for any other text or a value beyond 64 bits;
//   PT_APPTIME through ParseDate;
//   PT_STRING8 converted to the ANSI code page (kept in this object until the next
//   conversion); PT_UNICODE pointing at the text itself (the text must outlive the write);
//   PT_SYSTIME through ParseDate as local time, moved to UTC and made a FILETIME (FALSE when
//   a step fails); PT_BINARY read as hex, length/2 bytes from MAPIAllocateBuffer that the
//   caller frees (FALSE, nothing allocated, for text that is no hex or holds a NUL); any
//   other type FALSE.
// - Currency shows as a decimal text with four decimals ("-12.3400").
// - SetPropText(tag, text): PR_RTF_COMPRESSED goes to SetRtfText; otherwise the value is
//   converted and written with HrSetOneProp (result kept in GetLastResult). A written sender
//   name, address type or e-mail address is written again under its sent-representing tag;
//   that second write never changes the result.
// - SetRtfText(text): a non-empty RTF text is written through the compressed-RTF wrapper (in
//   the form the store keeps, IsRtfStoredUncompressed) and the property stream committed;
//   then RTFSync(RTF_SYNC_RTF_CHANGED) brings the plain body in step. An empty text clears
//   PR_BODY_W and syncs with RTF_SYNC_BODY_CHANGED. The message synced is the held object
//   when it is known to be a message, else the object's IMessage interface; without one the
//   write alone counts (TRUE).
// - WriteStreamText(stream, text): RTF is 7-bit text, so characters beyond ASCII are written
//   as RTF escapes \uN (N the signed 16-bit unit; two escapes for a character beyond the
//   Basic Multilingual Plane), each followed by as many "?" as the \ucN in force at that
//   place of the document asks for (one without any; \uc0: none, a blank ends the escape;
//   above eight the escape goes into a group of its own with \uc1); the bytes after
//   conversion are written whole, a short write is E_FAIL, then the stream is committed. An
//   empty text writes nothing (S_OK).
// - GetContactPhotoFlag(flag): PR_ATTACHMENT_CONTACTPHOTO of the held attachment; TRUE when
//   read (S_OK), the flag then 0 or 1.
#pragma once

#include <string>

#include "framework/outlook/mapivalue.h"

namespace itemhold {

class CMapiValue : public ::CMapiValue {
public:
    explicit CMapiValue(IMAPIProp* object = nullptr, BOOL isMessage = FALSE) : ::CMapiValue(object) {
        m_mode = isMessage ? 1 : 0;
    }

    BOOL PropValueToText(const SPropValue* value, CString& text) override;
    BOOL PropValueToText(SPropValue* value, CString& text, int direction);
    BOOL SetPropText(ULONG tag, const CString& text);
    BOOL SetRtfText(const CString& text);
    HRESULT WriteStreamText(IStream* stream, const CString& text);
    BOOL GetContactPhotoFlag(int* flag);

    BOOL IsMessage() const { return m_mode != 0; }

private:
    BOOL TextToValue(SPropValue* value, const CString& text);
    std::string m_narrow;  // the PT_STRING8 text of the last conversion
};

// The conversions of an item field link, as the item field links give them.
class CFieldLinkConversions {
public:
    virtual ~CFieldLinkConversions() = default;
    virtual CString DateToDBValue(double date) = 0;
    virtual CString EnumToText(int value) = 0;
    virtual CString ConvertToDBValue(const CString& text) = 0;
    virtual int TextToEnum(const CString& text) = 0;
    virtual double DBValueToDate(const CString& text) = 0;
};

// A property accessor over an item's message that converts with a field link (not owned);
// without a link it converts as CMapiValue does.
class CMapiValueEx : public CMapiValue {
public:
    CMapiValueEx(IMAPIProp* message, CFieldLinkConversions* link) : CMapiValue(message, TRUE), m_link(link) {}

    CString FormatDate(double date) override;
    CString FormatInteger(int value) override;
    CString FormatText(const CString& text) override;
    int ParseInteger(const CString& text) override;
    double ParseDate(const CString& text) override;

private:
    CFieldLinkConversions* m_link = nullptr;
};

// Currency values (64-bit, scaled by 10000) as decimal text and back.
CString CurrencyToText(LONGLONG scaled);
BOOL TextToCurrency(const CString& text, LONGLONG& scaled);

}  // namespace itemhold
