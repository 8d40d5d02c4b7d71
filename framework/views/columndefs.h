// The column definitions of a list definition (listdef.h): which field a column shows and
// how. Each class is made by its own creator of the object factory, with flags 7 (0x1
// visible, 0x2 searchable, 0x4 sortable), width 0, order 0 and alignment 0 (1 for integer
// and float columns).
//
// - CListColumnDefinition: the generic column; its field link follows the field's type code
//   (CreateFieldLinkByType, fieldlink.h: only a field of another type takes the column's
//   alignment and width).
// - CListCharColumnDefinition, CListIntColumnDefinition: a plain (or logical) link.
// - CListFloatColumnDefinition: decimals (2), decimal separator ('.') and separator mode (0).
// - CListDateColumnDefinition: format (empty: the system's).
// - CListTimeColumnDefinition, CListDateTimeColumnDefinition: without-seconds flag (1) and
//   format.
// - CListForeignColumnDefinition: the foreign type part with display mode 1 (separator TAB,
//   "(none)", referenced definition 0, no display columns); CreateForeignFieldLink makes a
//   foreign link with a copy of that part, registered with no owner.
// CreateFieldLink(field, owner): the column's link, visible as flag 0x1 says, handed to the
// owner; null without a field or factory. Clone: the twin through the class's creator with
// the column's content (the foreign part through CBaseForeignType::CopyFrom).
#pragma once

#include "framework/views/fielddef.h"
#include "framework/views/typemixins.h"

class CListColumnDefinition : public CViewFieldDefinition {
    DECLARE_DYNAMIC(CListColumnDefinition)
public:
    explicit CListColumnDefinition(UINT fieldId);
    CViewFieldDefinition* Clone() const override;
    CFieldLink* CreateFieldLink(CFieldInformation* field, CFieldLinkOwner* owner) override;
    virtual CListColumnDefinition* CopyFrom(const CListColumnDefinition& other);
    using CViewFieldDefinition::CopyFrom;

    void SetWidth(int width) { m_width = width; }
    int GetWidth() const { return m_width; }
    void SetOrder(int order) { m_order = order; }
    int GetOrder() const { return m_order; }
    void SetAlignment(int alignment) { m_alignment = alignment; }
    int GetAlignment() const { return m_alignment; }
    BOOL IsVisible() const { return (m_flags & 0x1) != 0; }
    BOOL IsSearchable() const { return (m_flags & 0x2) != 0; }
    BOOL IsSortable() const { return (m_flags & 0x4) != 0; }

protected:
    // The twin of `this` made by `created` (null stays null), with the column part copied.
    template <class T>
    T* CopiedInto(T* created) const {
        if (created) created->CListColumnDefinition::CopyFrom(*this);
        return created;
    }

    int m_width = 0;
    int m_order = 0;
    int m_alignment = 0;
};

class CListCharColumnDefinition : public CListColumnDefinition {
    DECLARE_DYNAMIC(CListCharColumnDefinition)
public:
    using CListColumnDefinition::CListColumnDefinition;
    CViewFieldDefinition* Clone() const override;
    CFieldLink* CreateFieldLink(CFieldInformation* field, CFieldLinkOwner* owner) override;
};

class CListIntColumnDefinition : public CListColumnDefinition {
    DECLARE_DYNAMIC(CListIntColumnDefinition)
public:
    explicit CListIntColumnDefinition(UINT fieldId) : CListColumnDefinition(fieldId) { m_alignment = 1; }
    CViewFieldDefinition* Clone() const override;
    CFieldLink* CreateFieldLink(CFieldInformation* field, CFieldLinkOwner* owner) override;
};

class CListFloatColumnDefinition : public CListColumnDefinition {
    DECLARE_DYNAMIC(CListFloatColumnDefinition)
public:
    explicit CListFloatColumnDefinition(UINT fieldId) : CListColumnDefinition(fieldId) { m_alignment = 1; }
    CViewFieldDefinition* Clone() const override;
    CFieldLink* CreateFieldLink(CFieldInformation* field, CFieldLinkOwner* owner) override;
    void SetDecimals(int decimals) { m_decimals = decimals; }
    int GetDecimals() const { return m_decimals; }
    void SetSeparatorMode(int mode) { m_separatorMode = mode; }
    int GetSeparatorMode() const { return m_separatorMode; }
    WCHAR GetDecimalSeparator() const { return m_decimalSeparator; }

protected:
    int m_decimals = 2;
    WCHAR m_decimalSeparator = L'.';
    int m_separatorMode = 0;
};

class CListDateColumnDefinition : public CListColumnDefinition {
    DECLARE_DYNAMIC(CListDateColumnDefinition)
public:
    using CListColumnDefinition::CListColumnDefinition;
    CViewFieldDefinition* Clone() const override;
    CFieldLink* CreateFieldLink(CFieldInformation* field, CFieldLinkOwner* owner) override;
    void SetFormat(LPCTSTR format) { m_format = format ? format : L""; }
    const CString& GetFormat() const { return m_format; }

protected:
    CString m_format;
};

// The part the time and date-time columns share: the format and the without-seconds flag.
class CListTimedColumnDefinition : public CListColumnDefinition {
    DECLARE_DYNAMIC(CListTimedColumnDefinition)
public:
    using CListColumnDefinition::CListColumnDefinition;
    void SetFormat(LPCTSTR format) { m_format = format ? format : L""; }
    const CString& GetFormat() const { return m_format; }
    void SetWithoutSeconds(BOOL on) { m_withoutSeconds = on ? 1 : 0; }
    BOOL GetWithoutSeconds() const { return m_withoutSeconds; }

protected:
    // The twin made by `created` with the column and its format copied.
    CListTimedColumnDefinition* CopiedTimedInto(CListTimedColumnDefinition* created) const;

    BOOL m_withoutSeconds = 1;
    CString m_format;
};

class CListTimeColumnDefinition : public CListTimedColumnDefinition {
    DECLARE_DYNAMIC(CListTimeColumnDefinition)
public:
    using CListTimedColumnDefinition::CListTimedColumnDefinition;
    CViewFieldDefinition* Clone() const override;
    CFieldLink* CreateFieldLink(CFieldInformation* field, CFieldLinkOwner* owner) override;
};

class CListDateTimeColumnDefinition : public CListTimedColumnDefinition {
    DECLARE_DYNAMIC(CListDateTimeColumnDefinition)
public:
    using CListTimedColumnDefinition::CListTimedColumnDefinition;
    CViewFieldDefinition* Clone() const override;
    CFieldLink* CreateFieldLink(CFieldInformation* field, CFieldLinkOwner* owner) override;
};

class CListForeignColumnDefinition : public CListColumnDefinition, public CBaseForeignType {
    DECLARE_DYNAMIC(CListForeignColumnDefinition)
public:
    explicit CListForeignColumnDefinition(UINT fieldId) : CListColumnDefinition(fieldId), CBaseForeignType(1) {}
    CViewFieldDefinition* Clone() const override;
    virtual CFieldLink* CreateForeignFieldLink(CFieldInformation* field);
};
