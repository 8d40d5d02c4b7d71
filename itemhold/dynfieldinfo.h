// The column of the item module's table record (CDynamicPersistentObject of dynrecord.h): the
// framework's ODBC field information with what the link's field link adds to it.
//
// - Members: the MAPI tag and the Outlook field id of the field link, its new-value statement,
//   the preset text the session gives the column on every transfer, the body flag (the long
//   column holds the item's HTML or RTF body) and an owned copy of the field link, whose
//   conversions gather the warnings that CollectLinkWarnings takes.
// - Long text is kept in the value text whatever its size; only long binary data lives in the
//   binary value (UsesBlob).
// - UseParameter (NeedsParameter): long data only. A body field with more than one character,
//   long text above 500 characters, long binary with any byte at all travel as a bound
//   parameter ("?"); a binary value of one byte is a value too and never becomes NULL.
// - GetSqlValueText: "?", "NULL" for an empty value, the quoted value with "'" doubled, or the
//   checked number (a value that is no number gives no text: the statement is refused).
// - FormatSqlLiteral: a quoted date-time value text becomes {ts 'YYYY-MM-DD HH:NN:SS'}; a text
//   that does not read as one keeps its characters without quotes: {ts '...'} when one to three
//   characters follow its first ".", '...' when more follow, and unchanged (FALSE) without a
//   ".". Other types take the framework's literal forms.
// - CMySQLBitDynamicFieldInformation: a BIT(1) column of a MySQL-family server; its value is
//   written as the bare digit (and must be a number).
// - RunNewValueStatement: runs the link's new-value statement on a second statement of the
//   owner's connection; the first column of the first row becomes the field's new value.
// - WriteContactPictureToTempFile: the binary value written to a new "ov*.jpg" in the user's
//   temporary directory; the name is reserved through a unique temporary file, which is then
//   renamed (never over an existing file), so no empty "OV*.tmp" stays behind. Only the file
//   name is lower case. A picture without bytes, or one that cannot be written, leaves no
//   file and answers FALSE.
#pragma once

#include <memory>

#include "base/cstring.h"
#include "base/wintypes.h"
#include "framework/data/fieldinfo.h"
#include "framework/data/sqlobject.h"

namespace itemhold {

class CDB_FieldLink;

class CDynamicFieldInformation : public CODBCFieldInformation {
    DECLARE_DYNAMIC(CDynamicFieldInformation)

public:
    explicit CDynamicFieldInformation(LPCTSTR column = nullptr);
    ~CDynamicFieldInformation() override;

    // The column name as it is (no string-table look-up).
    BOOL GetColumnName(CString& name, UINT stringId) const override;
    CString GetDisplayName() const { return GetName(); }
    BOOL FormatSqlLiteral(CString& literal) override;
    // A date-time as the "{ts '...'}" of its literal holds it (FALSE for the values the literal
    // writes otherwise: those with a fraction of a second).
    BOOL GetDateTimeText(const CString& value, CString& text) const override;
    CFieldInformation* Clone() const override;
    BOOL NeedsParameter() const override;
    BOOL UseParameter() const { return NeedsParameter(); }
    BOOL UsesBlob() const override { return m_type == DBFT_BLOBBINARY; }
    virtual BOOL IsBinary() const { return m_type == DBFT_BLOBBINARY; }
    // Everything but the binary value and the body flag; the copy belongs to no record.
    void CopyFrom(const CFieldInformation& other) override;

    // A copy of the link (null: none); the copy held before goes.
    void SetFieldLink(const CDB_FieldLink* link);
    CDB_FieldLink* GetFieldLink() const { return m_fieldLink.get(); }
    BOOL RunNewValueStatement(CString& error);

    ULONG GetMapiTag() const { return m_mapiTag; }
    void SetMapiTag(ULONG tag) { m_mapiTag = tag; }
    const CString& GetNewValueStatement() const { return m_newValueStatement; }
    void SetNewValueStatement(LPCTSTR statement) { m_newValueStatement = statement ? statement : L""; }
    int GetOutlookFieldId() const { return m_outlookFieldId; }
    void SetOutlookFieldId(int id) { m_outlookFieldId = id; }
    const CString& GetPresetText() const { return m_presetText; }
    void SetPresetText(LPCTSTR text) { m_presetText = text ? text : L""; }
    BOOL IsBodyField() const { return m_bodyField; }
    void SetBodyField(BOOL on) { m_bodyField = on ? TRUE : FALSE; }

protected:
    // A new field of the same class for Clone.
    virtual CDynamicFieldInformation* MakeEmpty() const { return new CDynamicFieldInformation(GetName()); }

    ULONG m_mapiTag = 0;
    CString m_newValueStatement;
    int m_outlookFieldId = 0;
    CString m_presetText;
    BOOL m_bodyField = FALSE;
    std::unique_ptr<CDB_FieldLink> m_fieldLink;
};

class CMySQLBitDynamicFieldInformation : public CDynamicFieldInformation {
    DECLARE_DYNAMIC(CMySQLBitDynamicFieldInformation)

public:
    using CDynamicFieldInformation::CDynamicFieldInformation;
    ~CMySQLBitDynamicFieldInformation() override = default;

    // The bit is written bare.
    BOOL IsQuotedType() const override { return FALSE; }

protected:
    CDynamicFieldInformation* MakeEmpty() const override { return new CMySQLBitDynamicFieldInformation(GetName()); }
};

// Writes the field's binary value to a new temporary ".jpg" file; `path` gets its name.
BOOL WriteContactPictureToTempFile(CDynamicFieldInformation* picture, CString& path);

}  // namespace itemhold
