// Field links: one field of a persistent object as a column of a list or a search. A link
// carries the column's caption, alignment, width and visibility and turns the field's stored
// value into display text in the field's own format. Field definitions make them through
// the object factory (CreateFieldLink); a link given an owner hands itself to the owner's
// AddFieldLink as the last step of its construction. The field is not owned.
//
// - CFieldLink(field, caption or null, alignment, width, owner or null, visible): a null
//   caption is the string whose id is the field's column id. GetText is the stored value
//   text as it is; a field without the read right (8) shows the no-access text (null here).
//   AddTextTo, AddCaptionTo, AddFieldIdTo, AddWidthTo and AddAlignmentTo append only while
//   the link is visible, so arrays filled by different calls stay parallel.
// - CFloatFieldLink: decimals, decimal character and its mode (0: the system's character,
//   system format; 1 ','; other '.'); shows the number with exactly its decimals.
// - CDateFieldLink, CTimeFieldLink, CDateTimeFieldLink: a mask; an empty mask or "WINI" is
//   the system's (time: without seconds for a field of type 11; the seconds-omitted flag of
//   time and date-time links follows the field's type, 11 or 13, then) and sets the
//   system-format flag.
// - CLogicalFieldLink: shows the display text of the value (CBaseLogicalType).
// - CForeignFieldLink: shows a foreign key through the links of the referenced record's
//   fields (its sub-links, owned by it from AddSubLink on). It carries a copy of the foreign
//   type part without the empty-choice text and the display columns. In display mode 0 it is
//   one column: its text joins the non-empty texts of the visible sub-links with the
//   separator, and its caption is rebuilt at construction (the field's own caption when
//   that leaves it empty). In any other mode every visible sub-link is a column of its own
//   (texts, captions, alignments, widths, field ids). A link that is not visible adds
//   nothing in either mode. Search and sort criteria come from every sub-link, visible or
//   not; with exactly one sub-link the last criterion takes the link's caption. IsLinkedTo
//   and UsesSystemFormat ask the sub-links (from the last). MoveLinkToFront(field) moves the
//   first sub-link linked to the field (looking into foreign sub-links) to the front.
// As the data layer's list links (listlinks.h) a link gives: its row texts (AddTextTo), the
// field ids of its columns (AddFieldIdTo; a foreign link in mode 0 its own field's id, else
// its visible sub-links'), the link id it shows through (a foreign link: its field's link
// id, once) and one key id per column (its own field's id): so the key ids stay parallel to
// the texts and FindListIndex finds a column by the field it stands for.
// CreateFieldLinkByType(field, caption, alignment, width, owner, visible): the link the field's
// type code asks for, through the object factory: types 1, 2 a plain (or logical) link,
// right-aligned; 3, 4 a float link with 2 decimals in the system format, right-aligned; 9 a
// date link, 10 and 11 a time link, 12 and 13 a date-time link, each in the system format,
// left-aligned; those all with width 0. Any other type: a plain link with the alignment and
// width given. Null without a field or a factory.
// Links are also condition links of a persistent object's queries (conditionsources.h).
#pragma once

#include "base/collections.h"
#include "base/cstring.h"
#include "base/object.h"
#include "framework/data/conditionsources.h"
#include "framework/data/listlinks.h"
#include "framework/views/typemixins.h"

class CFieldInformation;
class CFieldLink;

// What takes the links made for it (the views).
class CFieldLinkOwner {
public:
    virtual ~CFieldLinkOwner() = default;
    virtual void AddFieldLink(CFieldLink* link) = 0;
};

// The format of a time or date-time link.
struct CTimeFormat {
    BOOL withoutSeconds = 1;
    CString mask;
};

// The number format of a float link.
struct CNumberFormat {
    int decimals = 2;
    WCHAR separator = L'.';
    int separatorMode = 0;
};

class CFieldLink : public CObject, public CConditionFieldLink, public CListFieldLink {
    DECLARE_DYNAMIC(CFieldLink)
public:
    CFieldLink(CFieldInformation* field, LPCTSTR caption, int alignment, int width, CFieldLinkOwner* owner,
               BOOL visible);
    ~CFieldLink() override = default;
    CFieldLink(const CFieldLink&) = delete;
    CFieldLink& operator=(const CFieldLink&) = delete;

    virtual BOOL IsLinkedTo(const CFieldInformation* field) const { return field && field == m_field; }
    virtual BOOL CanRead() const;
    virtual LPCTSTR GetNoAccessText() const { return nullptr; }
    virtual void AddTextTo(CStringArray& texts);
    virtual LPCTSTR GetText();
    virtual void AddCaptionTo(CStringArray& captions) const;
    virtual const CString& GetCaption() const { return m_caption; }
    virtual void AddFieldIdTo(CUIntArray& ids) const;
    virtual void AddWidthTo(CUIntArray& widths) const;
    virtual void SetAlignment(int alignment) { m_alignment = alignment; }
    virtual void AddAlignmentTo(CUIntArray& alignments) const;
    virtual void SetVisible(BOOL visible) { m_visible = visible ? 1 : 0; }
    virtual BOOL IsVisible() const { return m_visible; }
    virtual BOOL UsesSystemFormat() const { return m_systemFormat; }
    // When the link's field may be read: appends a search (sort) criterion of the field made
    // by the object factory with the link's caption; nothing when none can be made.
    virtual void AddSearchCriterion(CObArray& criteria) const;
    virtual void AddSortCriterion(CObArray& criteria) const;

    int GetAlignment() const { return m_alignment; }
    int GetWidth() const { return m_width; }
    CFieldInformation* GetFieldInformation() const override { return m_field; }

    // ---- the data layer's list link (listlinks.h) ----------------------------------------
    void AddDisplayTexts(CStringArray& texts) const override;
    void AddFieldIds(CWordArray& ids) const override;
    void AddLinkIds(CWordArray& ids) const override;
    void AddKeyIds(CWordArray& ids) const override;
    // The number of columns the link shows (0 when it is not visible).
    virtual int GetColumnCount() const { return m_visible ? 1 : 0; }

protected:
    // The typed links' part: registers nothing (they register when they are complete).
    CFieldLink(CFieldInformation* field, LPCTSTR caption, int alignment, int width, BOOL visible);
    // The stored value text of the field (empty without a field).
    CString StoredText() const;
    // Hands the link to its owner: the last step of every link's construction.
    void Register(CFieldLinkOwner* owner);
    // The mask becomes the format text of the criterion appended after `before`, unless the
    // link uses the system format.
    void FormatLastCriterion(CObArray& criteria, INT_PTR before, const CString& mask) const;

    CFieldInformation* m_field;
    BOOL m_visible;
    CString m_caption;
    CString m_text;
    int m_alignment;
    int m_width;
    BOOL m_systemFormat = 0;
};

class CFloatFieldLink : public CFieldLink {
    DECLARE_DYNAMIC(CFloatFieldLink)
public:
    CFloatFieldLink(CFieldInformation* field, const CNumberFormat& format, LPCTSTR caption, int alignment, int width,
                    CFieldLinkOwner* owner, BOOL visible);
    LPCTSTR GetText() override;
    void AddSearchCriterion(CObArray& criteria) const override;
    BOOL GetNumberFormat(TCHAR& decimalSeparator, short& decimals) const override;
    int GetDecimals() const { return m_decimals; }
    WCHAR GetDecimalCharacter() const { return m_decimalCharacter; }
    int GetDecimalMode() const { return m_decimalMode; }

protected:
    int m_decimals;
    WCHAR m_decimalCharacter;
    int m_decimalMode;
};

class CDateFieldLink : public CFieldLink {
    DECLARE_DYNAMIC(CDateFieldLink)
public:
    CDateFieldLink(CFieldInformation* field, LPCTSTR mask, LPCTSTR caption, int alignment, int width,
                   CFieldLinkOwner* owner, BOOL visible);
    LPCTSTR GetText() override;
    void AddSearchCriterion(CObArray& criteria) const override;
    const CString& GetMask() const { return m_mask; }

protected:
    CString m_mask;
};

// The part the time and date-time links share: the seconds-omitted flag and the mask.
class CTimedFieldLink : public CFieldLink {
    DECLARE_DYNAMIC(CTimedFieldLink)
public:
    const CString& GetMask() const { return m_mask; }
    BOOL GetWithoutSeconds() const { return m_withoutSeconds; }
    void AddSearchCriterion(CObArray& criteria) const override;

protected:
    // An empty mask or "WINI" takes `systemMask(seconds omitted)`, the seconds-omitted flag
    // then being whether the field's type is `typeWithoutSeconds`.
    CTimedFieldLink(CFieldInformation* field, const CTimeFormat& format, LPCTSTR caption, int alignment, int width,
                    BOOL visible, UINT typeWithoutSeconds, CString (*systemMask)(BOOL));

    BOOL m_withoutSeconds;
    CString m_mask;
};

class CTimeFieldLink : public CTimedFieldLink {
    DECLARE_DYNAMIC(CTimeFieldLink)
public:
    CTimeFieldLink(CFieldInformation* field, const CTimeFormat& format, LPCTSTR caption, int alignment, int width,
                   CFieldLinkOwner* owner, BOOL visible);
    LPCTSTR GetText() override;
};

class CDateTimeFieldLink : public CTimedFieldLink {
    DECLARE_DYNAMIC(CDateTimeFieldLink)
public:
    CDateTimeFieldLink(CFieldInformation* field, const CTimeFormat& format, LPCTSTR caption, int alignment, int width,
                       CFieldLinkOwner* owner, BOOL visible);
    LPCTSTR GetText() override;
};

class CLogicalFieldLink : public CFieldLink, public CBaseLogicalType {
    DECLARE_DYNAMIC(CLogicalFieldLink)
public:
    CLogicalFieldLink(CFieldInformation* field, LPCTSTR caption, int alignment, int width, CFieldLinkOwner* owner,
                      BOOL visible);
    LPCTSTR GetText() override;
};

CFieldLink* CreateFieldLinkByType(CFieldInformation* field, LPCTSTR caption, int alignment, int width,
                                  CFieldLinkOwner* owner, BOOL visible);

class CForeignFieldLink : public CFieldLink, public CBaseForeignType {
    DECLARE_DYNAMIC(CForeignFieldLink)
public:
    CForeignFieldLink(CFieldInformation* field, const CBaseForeignType& type, LPCTSTR caption, int alignment, int width,
                      CFieldLinkOwner* owner, BOOL visible);
    ~CForeignFieldLink() override;

    BOOL IsLinkedTo(const CFieldInformation* field) const override;
    void AddTextTo(CStringArray& texts) override;
    LPCTSTR GetText() override;
    void AddWidthTo(CUIntArray& widths) const override;
    void AddAlignmentTo(CUIntArray& alignments) const override;
    void AddSearchCriterion(CObArray& criteria) const override;
    void AddSortCriterion(CObArray& criteria) const override;
    BOOL UsesSystemFormat() const override;
    // Takes the sub-link over (owned); TRUE.
    virtual BOOL AddSubLink(CFieldLink* link);
    virtual void AddCaptionsTo(CStringArray& captions);
    virtual CString BuildCaption();
    virtual void AddFieldIdsTo(CUIntArray& ids) const;
    void MoveLinkToFront(const CFieldInformation* field);

    void AddFieldIds(CWordArray& ids) const override;
    void AddLinkIds(CWordArray& ids) const override;
    void AddKeyIds(CWordArray& ids) const override;
    int GetColumnCount() const override;

    INT_PTR GetSubLinkCount() const { return m_subLinks.GetSize(); }
    CFieldLink* GetSubLink(INT_PTR index) const { return static_cast<CFieldLink*>(m_subLinks[index]); }

protected:
    // Appends the captions the last criterion gets when there is exactly one sub-link.
    void NameSingleCriterion(CObArray& criteria, INT_PTR before) const;

    CObArray m_subLinks;  // owned
};
