// View definitions: plain data objects that describe one view of a persistent object's
// records by definition id (a record form, a list, a report). The object factory makes
// them; a persistent object registers them by id and owns them; the views read them.
//
// CViewDefinition (the common part):
// - id, caption, title, dialog flag (0), property-page flag (0), show-buttons flag (1), four
//   id lists (command ids, button ids, related definition ids, report ids) and the field
//   definitions (owned, deleted last to first).
// - Init(id, caption, captionId, dialogFlag): the caption from the text when it is not null,
//   else from the string captionId when that is not 0, else left as it was.
// - SetCaption(text): null empties the caption and leaves the title. Otherwise the caption
//   is the text (a pointer value up to 0xFFFF is a string id); when it holds "{>" and "<}",
//   the text between the first of each becomes the title (empty when "<}" comes first) and
//   every "{>" + title + "<}" leaves the caption: "Customers{>Customer list<}" is the caption
//   "Customers" with the title "Customer list". Without both marks the title stays.
//   SetCaption(id): 0 empties the caption; another id passes its string to the text form.
// - GetTitle: the title, or the caption when the title is empty.
// - Id lists: Add... appends (duplicates allowed) and gives the index; Remove... removes the
//   first equal id and answers TRUE either way; Get... inserts the list at the front of
//   `out` (what `out` held stays behind it); Insert... (related and report ids) puts the
//   ids at the front of the own list.
// - CopyFrom(other): Init with the other's id, caption and dialog flag, the title through
//   GetTitle (so a copy of an untitled definition is titled with the caption), the page and
//   button flags, the four lists, and clones of the other's field definitions in place of
//   its own (a field definition that cannot be cloned fails the copy: FALSE, with the
//   fields it had made removed).
//
// CEntryDefinition (a record form): separator ('-'), navigation mode (0), child lists
// (CChildListViewDefinition, reportdef.h; owned) and the typed field factories: each asks
// the object factory for the entry field definition of its kind, sets caption (a caption id
// 0 means the field id's string), flags, the kind's own values and limits, then the default
// (so the default is checked against them), the control id (0: the field id) and tooltip id,
// and adds it. FALSE (null for AddForeignField) when the factory made nothing or when the
// definition is refused; nothing is added then. Bounds given as text may be string ids; a
// null text is no bound, an empty one 0 (numbers). Time bounds start as midnight of
// 1 January 1980, local time.
// - Child lists: AddChildList makes one through the factory; a pair of ids already held is
//   refused (FALSE, the new one deleted). RemoveChildList deletes the first match.
// - Selections empty `out` first and keep the order of adding; foreign means a
//   CEntryForeignFieldDefinition. The ...WithFlag forms keep those whose flags hold the flag
//   (0x100 mandatory, 0x200 the second mark).
// - Clone: a new entry definition through the factory, CopyFrom this; null when it fails.
#pragma once

#include "base/collections.h"
#include "base/cstring.h"
#include "base/object.h"
#include "framework/core/date.h"
#include "framework/core/datetime.h"
#include "time/timevalue.h"

class CViewFieldDefinition;
class CEntryFieldDefinition;
class CEntryForeignFieldDefinition;
class CChildListViewDefinition;
class CSuperPersistentObject;

class CViewDefinition : public CObject {
    DECLARE_DYNAMIC(CViewDefinition)
public:
    CViewDefinition() = default;
    ~CViewDefinition() override;
    CViewDefinition(const CViewDefinition&) = delete;
    CViewDefinition& operator=(const CViewDefinition&) = delete;

    virtual void Init(int id, LPCTSTR caption, UINT captionId, int dialogFlag);
    virtual void SetCaption(LPCTSTR text);
    virtual void SetCaption(UINT captionId);
    virtual CString GetCaption() const { return m_caption; }
    virtual void SetTitle(LPCTSTR text) { m_title = text ? text : L""; }
    virtual CString GetTitle() const;
    virtual void SetDialogFlag(int flag) { m_dialogFlag = flag; }
    virtual int GetDialogFlag() const { return m_dialogFlag; }
    virtual void SetPropertyPageFlag(int flag) { m_propertyPageFlag = flag; }
    virtual void SetShowButtonsFlag(int flag) { m_showButtonsFlag = flag; }
    virtual int GetShowButtonsFlag() const { return m_showButtonsFlag; }
    virtual int GetPropertyPageFlag() const { return m_propertyPageFlag; }
    // Takes ownership; TRUE.
    virtual BOOL AddFieldDefinition(CViewFieldDefinition* definition);
    virtual int GetId() const { return m_id; }
    virtual BOOL GetPlainFieldDefinitions(CObArray& out) const = 0;
    virtual BOOL GetPlainFieldIds(CUIntArray& out) const = 0;
    virtual BOOL GetForeignFieldDefinitions(CObArray& out) const = 0;
    virtual BOOL GetForeignFieldIds(CUIntArray& out) const = 0;
    virtual BOOL GetFieldDefinitions(CObArray& out) const = 0;
    virtual BOOL GetFieldIds(CUIntArray& out) const = 0;
    virtual int AddCommandId(UINT id) { return static_cast<int>(m_commandIds.Add(id)); }
    virtual BOOL RemoveCommandId(UINT id) { return RemoveFirst(m_commandIds, id); }
    virtual int AddButtonId(UINT id) { return static_cast<int>(m_buttonIds.Add(id)); }
    virtual BOOL RemoveButtonId(UINT id) { return RemoveFirst(m_buttonIds, id); }
    virtual void GetCommandIds(CUIntArray& out) const { out.InsertAt(0, &m_commandIds); }
    virtual void GetButtonIds(CUIntArray& out) const { out.InsertAt(0, &m_buttonIds); }
    virtual void GetRelatedIds(CUIntArray& out) const { out.InsertAt(0, &m_relatedIds); }
    virtual int AddRelatedId(UINT id) { return static_cast<int>(m_relatedIds.Add(id)); }
    virtual BOOL InsertRelatedIds(const CUIntArray& ids);
    virtual BOOL RemoveRelatedId(UINT id) { return RemoveFirst(m_relatedIds, id); }
    virtual void GetReportIds(CUIntArray& out) const { out.InsertAt(0, &m_reportIds); }
    virtual int AddReportId(UINT id) { return static_cast<int>(m_reportIds.Add(id)); }
    virtual BOOL InsertReportIds(const CUIntArray& ids);
    virtual BOOL RemoveReportId(UINT id) { return RemoveFirst(m_reportIds, id); }
    virtual CViewDefinition* Clone() const = 0;
    // This definition, or null when a field definition could not be cloned (see above).
    virtual CViewDefinition* CopyFrom(const CViewDefinition& other);
    virtual void Reserved() {}

    // The field definitions, in the order added (owned by the definition).
    const CObArray& FieldDefinitions() const { return m_fieldDefinitions; }
    void RemoveAllFieldDefinitions();

protected:
    static BOOL RemoveFirst(CUIntArray& ids, UINT id);
    // `out` emptied, then the field definitions `keep` accepts, or their field ids.
    template <class Keep>
    void SelectDefinitions(CObArray& out, Keep keep) const;
    template <class Keep>
    void SelectIds(CUIntArray& out, Keep keep) const;

    int m_id = 0;
    CString m_caption;
    CString m_title;
    int m_dialogFlag = 0;
    int m_propertyPageFlag = 0;
    int m_showButtonsFlag = 1;
    CUIntArray m_commandIds;
    CUIntArray m_buttonIds;
    CUIntArray m_relatedIds;
    CUIntArray m_reportIds;
    CObArray m_fieldDefinitions;
};

class CEntryDefinition : public CViewDefinition {
    DECLARE_DYNAMIC(CEntryDefinition)
public:
    CEntryDefinition() = default;
    ~CEntryDefinition() override;

    // ---- typed field factories (caption as text, then as string id) -------------------
    virtual BOOL AddField(UINT fieldId, LPCTSTR caption, LPCTSTR defaultValue, int controlId, UINT flags,
                          UINT tooltipId);
    virtual BOOL AddField(UINT fieldId, UINT captionId, LPCTSTR defaultValue, int controlId, UINT flags,
                          UINT tooltipId);
    virtual BOOL AddCharField(UINT fieldId, int maxLength, LPCTSTR caption, int controlId, LPCTSTR mask,
                              LPCTSTR defaultValue, UINT flags, UINT tooltipId);
    virtual BOOL AddCharField(UINT fieldId, int maxLength, UINT captionId, int controlId, LPCTSTR mask,
                              LPCTSTR defaultValue, UINT flags, UINT tooltipId);
    virtual BOOL AddIntField(UINT fieldId, int min, int max, int defaultValue, LPCTSTR caption, int controlId,
                             UINT flags, UINT tooltipId);
    virtual BOOL AddIntField(UINT fieldId, int min, int max, int defaultValue, UINT captionId, int controlId,
                             UINT flags, UINT tooltipId);
    virtual BOOL AddIntField(UINT fieldId, int min, int max, LPCTSTR caption, LPCTSTR defaultValue, int controlId,
                             UINT flags, UINT tooltipId);
    virtual BOOL AddIntField(UINT fieldId, int min, int max, UINT captionId, LPCTSTR defaultValue, int controlId,
                             UINT flags, UINT tooltipId);
    virtual BOOL AddIntField(UINT fieldId, LPCTSTR minText, LPCTSTR maxText, LPCTSTR caption, LPCTSTR defaultValue,
                             int controlId, UINT flags, UINT tooltipId);
    virtual BOOL AddIntField(UINT fieldId, LPCTSTR minText, LPCTSTR maxText, UINT captionId, LPCTSTR defaultValue,
                             int controlId, UINT flags, UINT tooltipId);
    virtual BOOL AddIntField(UINT fieldId, const int* min, const int* max, LPCTSTR caption, LPCTSTR defaultValue,
                             int controlId, UINT flags, UINT tooltipId);
    virtual BOOL AddIntField(UINT fieldId, const int* min, const int* max, UINT captionId, LPCTSTR defaultValue,
                             int controlId, UINT flags, UINT tooltipId);
    virtual BOOL AddFloatField(UINT fieldId, double min, double max, double defaultValue, LPCTSTR caption,
                               int controlId, UINT flags, UINT tooltipId, int decimals = 2, int separatorMode = 0);
    virtual BOOL AddFloatField(UINT fieldId, double min, double max, double defaultValue, UINT captionId,
                               int controlId, UINT flags, UINT tooltipId, int decimals = 2, int separatorMode = 0);
    virtual BOOL AddFloatField(UINT fieldId, double min, double max, LPCTSTR caption, LPCTSTR defaultValue,
                               int controlId, UINT flags, UINT tooltipId, int decimals = 2, int separatorMode = 0);
    virtual BOOL AddFloatField(UINT fieldId, double min, double max, UINT captionId, LPCTSTR defaultValue,
                               int controlId, UINT flags, UINT tooltipId, int decimals = 2, int separatorMode = 0);
    virtual BOOL AddFloatField(UINT fieldId, LPCTSTR minText, LPCTSTR maxText, LPCTSTR caption,
                               LPCTSTR defaultValue, int controlId, UINT flags, UINT tooltipId, int decimals = 2,
                               int separatorMode = 0);
    virtual BOOL AddFloatField(UINT fieldId, LPCTSTR minText, LPCTSTR maxText, UINT captionId, LPCTSTR defaultValue,
                               int controlId, UINT flags, UINT tooltipId, int decimals = 2, int separatorMode = 0);
    virtual BOOL AddFloatField(UINT fieldId, const double* min, const double* max, LPCTSTR caption,
                               LPCTSTR defaultValue, int controlId, UINT flags, UINT tooltipId, int decimals = 2,
                               int separatorMode = 0);
    virtual BOOL AddFloatField(UINT fieldId, const double* min, const double* max, UINT captionId,
                               LPCTSTR defaultValue, int controlId, UINT flags, UINT tooltipId, int decimals = 2,
                               int separatorMode = 0);
    virtual BOOL AddDateField(UINT fieldId, CDate min, CDate max, CDate defaultDate, LPCTSTR caption, int controlId,
                              UINT flags, LPCTSTR format, UINT tooltipId);
    virtual BOOL AddDateField(UINT fieldId, CDate min, CDate max, CDate defaultDate, UINT captionId, int controlId,
                              UINT flags, LPCTSTR format, UINT tooltipId);
    virtual BOOL AddDateField(UINT fieldId, CDate min, CDate max, LPCTSTR caption, LPCTSTR defaultValue,
                              int controlId, UINT flags, LPCTSTR format, UINT tooltipId);
    virtual BOOL AddDateField(UINT fieldId, CDate min, CDate max, UINT captionId, LPCTSTR defaultValue,
                              int controlId, UINT flags, LPCTSTR format, UINT tooltipId);
    virtual BOOL AddDateField(UINT fieldId, LPCTSTR minText, LPCTSTR maxText, LPCTSTR caption, LPCTSTR defaultValue,
                              int controlId, UINT flags, LPCTSTR format, UINT tooltipId);
    virtual BOOL AddDateField(UINT fieldId, LPCTSTR minText, LPCTSTR maxText, UINT captionId, LPCTSTR defaultValue,
                              int controlId, UINT flags, LPCTSTR format, UINT tooltipId);
    virtual BOOL AddDateField(UINT fieldId, const CDate* min, const CDate* max, LPCTSTR caption,
                              LPCTSTR defaultValue, int controlId, UINT flags, LPCTSTR format, UINT tooltipId);
    virtual BOOL AddDateField(UINT fieldId, const CDate* min, const CDate* max, UINT captionId, LPCTSTR defaultValue,
                              int controlId, UINT flags, LPCTSTR format, UINT tooltipId);
    virtual BOOL AddDateTimeField(UINT fieldId, const CDateTime& min, const CDateTime& max,
                                  const CDateTime& defaultValue, LPCTSTR caption, int controlId, UINT flags,
                                  LPCTSTR format, UINT tooltipId);
    virtual BOOL AddDateTimeField(UINT fieldId, const CDateTime& min, const CDateTime& max,
                                  const CDateTime& defaultValue, UINT captionId, int controlId, UINT flags,
                                  LPCTSTR format, UINT tooltipId);
    virtual BOOL AddDateTimeField(UINT fieldId, const CDateTime& min, const CDateTime& max, LPCTSTR caption,
                                  LPCTSTR defaultValue, int controlId, UINT flags, LPCTSTR format, UINT tooltipId);
    virtual BOOL AddDateTimeField(UINT fieldId, const CDateTime& min, const CDateTime& max, UINT captionId,
                                  LPCTSTR defaultValue, int controlId, UINT flags, LPCTSTR format, UINT tooltipId);
    virtual BOOL AddDateTimeField(UINT fieldId, LPCTSTR minText, LPCTSTR maxText, LPCTSTR caption,
                                  LPCTSTR defaultValue, int controlId, UINT flags, LPCTSTR format, UINT tooltipId);
    virtual BOOL AddDateTimeField(UINT fieldId, LPCTSTR minText, LPCTSTR maxText, UINT captionId,
                                  LPCTSTR defaultValue, int controlId, UINT flags, LPCTSTR format, UINT tooltipId);
    virtual BOOL AddDateTimeField(UINT fieldId, const CDateTime* min, const CDateTime* max, LPCTSTR caption,
                                  LPCTSTR defaultValue, int controlId, UINT flags, LPCTSTR format, UINT tooltipId);
    virtual BOOL AddDateTimeField(UINT fieldId, const CDateTime* min, const CDateTime* max, UINT captionId,
                                  LPCTSTR defaultValue, int controlId, UINT flags, LPCTSTR format, UINT tooltipId);
    virtual BOOL AddDateTimeFieldWithoutSeconds(UINT fieldId, const CDateTime& min, const CDateTime& max,
                                                const CDateTime& defaultValue, LPCTSTR caption, int controlId,
                                                UINT flags, LPCTSTR format, UINT tooltipId);
    virtual BOOL AddDateTimeFieldWithoutSeconds(UINT fieldId, const CDateTime& min, const CDateTime& max,
                                                const CDateTime& defaultValue, UINT captionId, int controlId,
                                                UINT flags, LPCTSTR format, UINT tooltipId);
    virtual BOOL AddDateTimeFieldWithoutSeconds(UINT fieldId, const CDateTime& min, const CDateTime& max,
                                                LPCTSTR caption, LPCTSTR defaultValue, int controlId, UINT flags,
                                                LPCTSTR format, UINT tooltipId);
    virtual BOOL AddDateTimeFieldWithoutSeconds(UINT fieldId, const CDateTime& min, const CDateTime& max,
                                                UINT captionId, LPCTSTR defaultValue, int controlId, UINT flags,
                                                LPCTSTR format, UINT tooltipId);
    virtual BOOL AddDateTimeFieldWithoutSeconds(UINT fieldId, LPCTSTR minText, LPCTSTR maxText, LPCTSTR caption,
                                                LPCTSTR defaultValue, int controlId, UINT flags, LPCTSTR format,
                                                UINT tooltipId);
    virtual BOOL AddDateTimeFieldWithoutSeconds(UINT fieldId, LPCTSTR minText, LPCTSTR maxText, UINT captionId,
                                                LPCTSTR defaultValue, int controlId, UINT flags, LPCTSTR format,
                                                UINT tooltipId);
    virtual BOOL AddDateTimeFieldWithoutSeconds(UINT fieldId, const CDateTime* min, const CDateTime* max,
                                                LPCTSTR caption, LPCTSTR defaultValue, int controlId, UINT flags,
                                                LPCTSTR format, UINT tooltipId);
    virtual BOOL AddDateTimeFieldWithoutSeconds(UINT fieldId, const CDateTime* min, const CDateTime* max,
                                                UINT captionId, LPCTSTR defaultValue, int controlId, UINT flags,
                                                LPCTSTR format, UINT tooltipId);
    virtual BOOL AddTimeField(UINT fieldId, const CTime& min, const CTime& max, const CTime& defaultValue,
                              LPCTSTR caption, int controlId, UINT flags, LPCTSTR format, UINT tooltipId);
    virtual BOOL AddTimeField(UINT fieldId, const CTime& min, const CTime& max, const CTime& defaultValue,
                              UINT captionId, int controlId, UINT flags, LPCTSTR format, UINT tooltipId);
    virtual BOOL AddTimeField(UINT fieldId, const CTime& min, const CTime& max, LPCTSTR caption,
                              LPCTSTR defaultValue, int controlId, UINT flags, LPCTSTR format, UINT tooltipId);
    virtual BOOL AddTimeField(UINT fieldId, const CTime& min, const CTime& max, UINT captionId, LPCTSTR defaultValue,
                              int controlId, UINT flags, LPCTSTR format, UINT tooltipId);
    virtual BOOL AddTimeField(UINT fieldId, LPCTSTR minText, LPCTSTR maxText, LPCTSTR caption, LPCTSTR defaultValue,
                              int controlId, UINT flags, LPCTSTR format, UINT tooltipId);
    virtual BOOL AddTimeField(UINT fieldId, LPCTSTR minText, LPCTSTR maxText, UINT captionId, LPCTSTR defaultValue,
                              int controlId, UINT flags, LPCTSTR format, UINT tooltipId);
    virtual BOOL AddTimeField(UINT fieldId, const CTime* min, const CTime* max, LPCTSTR caption,
                              LPCTSTR defaultValue, int controlId, UINT flags, LPCTSTR format, UINT tooltipId);
    virtual BOOL AddTimeField(UINT fieldId, const CTime* min, const CTime* max, UINT captionId, LPCTSTR defaultValue,
                              int controlId, UINT flags, LPCTSTR format, UINT tooltipId);
    virtual BOOL AddTimeFieldWithoutSeconds(UINT fieldId, const CTime& min, const CTime& max,
                                            const CTime& defaultValue, LPCTSTR caption, int controlId, UINT flags,
                                            LPCTSTR format, UINT tooltipId);
    virtual BOOL AddTimeFieldWithoutSeconds(UINT fieldId, const CTime& min, const CTime& max,
                                            const CTime& defaultValue, UINT captionId, int controlId, UINT flags,
                                            LPCTSTR format, UINT tooltipId);
    virtual BOOL AddTimeFieldWithoutSeconds(UINT fieldId, const CTime& min, const CTime& max, LPCTSTR caption,
                                            LPCTSTR defaultValue, int controlId, UINT flags, LPCTSTR format,
                                            UINT tooltipId);
    virtual BOOL AddTimeFieldWithoutSeconds(UINT fieldId, const CTime& min, const CTime& max, UINT captionId,
                                            LPCTSTR defaultValue, int controlId, UINT flags, LPCTSTR format,
                                            UINT tooltipId);
    virtual BOOL AddTimeFieldWithoutSeconds(UINT fieldId, LPCTSTR minText, LPCTSTR maxText, LPCTSTR caption,
                                            LPCTSTR defaultValue, int controlId, UINT flags, LPCTSTR format,
                                            UINT tooltipId);
    virtual BOOL AddTimeFieldWithoutSeconds(UINT fieldId, LPCTSTR minText, LPCTSTR maxText, UINT captionId,
                                            LPCTSTR defaultValue, int controlId, UINT flags, LPCTSTR format,
                                            UINT tooltipId);
    virtual BOOL AddTimeFieldWithoutSeconds(UINT fieldId, const CTime* min, const CTime* max, LPCTSTR caption,
                                            LPCTSTR defaultValue, int controlId, UINT flags, LPCTSTR format,
                                            UINT tooltipId);
    virtual BOOL AddTimeFieldWithoutSeconds(UINT fieldId, const CTime* min, const CTime* max, UINT captionId,
                                            LPCTSTR defaultValue, int controlId, UINT flags, LPCTSTR format,
                                            UINT tooltipId);
    // Values list and caption both by string id (no fallback to the field id for the list).
    virtual BOOL AddLogicalField(UINT fieldId, UINT valuesListId, UINT captionId, LPCTSTR defaultValue,
                                 int controlId, UINT flags, UINT tooltipId, WCHAR separator,
                                 const CStringArray* texts = nullptr);
    // The values list split at every separator (a pointer value up to 0xFFFF is a string id).
    virtual BOOL AddLogicalField(UINT fieldId, LPCTSTR valuesList, LPCTSTR caption, LPCTSTR defaultValue,
                                 int controlId, UINT flags, UINT tooltipId, WCHAR separator,
                                 const CStringArray* texts = nullptr);
    virtual BOOL AddLogicalField(UINT fieldId, LPCTSTR valuesList, UINT captionId, LPCTSTR defaultValue,
                                 int controlId, UINT flags, UINT tooltipId, WCHAR separator,
                                 const CStringArray* texts = nullptr);
    virtual BOOL AddLogicalField(UINT fieldId, const CStringArray& values, LPCTSTR caption, LPCTSTR defaultValue,
                                 int controlId, UINT flags, UINT tooltipId, const CStringArray* texts = nullptr);
    virtual BOOL AddLogicalField(UINT fieldId, const CStringArray& values, UINT captionId, LPCTSTR defaultValue,
                                 int controlId, UINT flags, UINT tooltipId, const CStringArray* texts = nullptr);
    // The new definition (owned by this one), or null.
    virtual CEntryForeignFieldDefinition* AddForeignField(UINT fieldId, LPCTSTR caption, int controlId, UINT flags,
                                                          WCHAR separator, UINT emptyTextId,
                                                          int referencedDefinitionId, UINT tooltipId);
    virtual CEntryForeignFieldDefinition* AddForeignField(UINT fieldId, UINT captionId, int controlId, UINT flags,
                                                          WCHAR separator, UINT emptyTextId,
                                                          int referencedDefinitionId, UINT tooltipId);
    virtual BOOL AddOleField(UINT fieldId, int oleOption, LPCTSTR caption, int controlId, LPCTSTR oleText,
                             UINT flags, UINT tooltipId);
    virtual BOOL AddOleField(UINT fieldId, int oleOption, UINT captionId, int controlId, LPCTSTR oleText,
                             UINT flags, UINT tooltipId);

    // ---- child lists ----------------------------------------------------------------------
    virtual BOOL AddChildList(int childObjectId, int listDefinitionId, int mandatory, int followReadOnly);
    // Takes ownership when it answers TRUE.
    virtual BOOL AddChildListDefinition(CChildListViewDefinition* definition);
    virtual void RemoveAllChildLists();
    virtual BOOL RemoveChildList(int childObjectId, int listDefinitionId);
    virtual BOOL HasChildLists() const { return m_childLists.GetSize() > 0; }
    virtual CChildListViewDefinition* FindChildList(int childObjectId, int listDefinitionId) const;
    virtual void GetChildLists(CObArray& out) const;
    virtual void GetMandatoryChildLists(CObArray& out) const;

    // ---- lookups and selections ---------------------------------------------------------
    virtual CEntryFieldDefinition* FindFieldDefinition(UINT fieldId) const;
    virtual CEntryForeignFieldDefinition* FindForeignFieldDefinition(CSuperPersistentObject* object,
                                                                     int objectId) const;
    BOOL GetPlainFieldDefinitions(CObArray& out) const override;
    BOOL GetPlainFieldIds(CUIntArray& out) const override;
    BOOL GetForeignFieldDefinitions(CObArray& out) const override;
    BOOL GetForeignFieldIds(CUIntArray& out) const override;
    BOOL GetFieldDefinitions(CObArray& out) const override;
    BOOL GetFieldIds(CUIntArray& out) const override;
    virtual BOOL GetPlainFieldDefinitionsWithFlag(CObArray& out, UINT flag) const;
    virtual BOOL GetPlainFieldIdsWithFlag(CUIntArray& out, UINT flag) const;
    virtual BOOL GetForeignFieldDefinitionsWithFlag(CObArray& out, UINT flag) const;
    virtual BOOL GetForeignFieldIdsWithFlag(CUIntArray& out, UINT flag) const;
    virtual BOOL GetFieldDefinitionsWithFlag(CObArray& out, UINT flag) const;
    virtual BOOL GetFieldIdsWithFlag(CUIntArray& out, UINT flag) const;

    virtual void SetSeparator(WCHAR separator) { m_separator = separator; }
    virtual WCHAR GetSeparator() const { return m_separator; }
    virtual void SetNavigationMode(int mode) { m_navigationMode = mode; }
    virtual int GetNavigationMode() const { return m_navigationMode; }

    CViewDefinition* Clone() const override;
    CViewDefinition* CopyFrom(const CViewDefinition& other) override;
    // This definition, or null when a field definition or child list could not be cloned.
    virtual CEntryDefinition* CopyFrom(const CEntryDefinition& other);

protected:
    // Sets up a definition the factory made: caption, flags, `setup` (the kind's values and
    // limits), the default through `setDefault`, control and tooltip ids; then adds it.
    // FALSE (the definition deleted) when refused; FALSE for a null definition.
    template <class T, class Setup, class SetDefault>
    BOOL AddMade(T* definition, LPCTSTR caption, int controlId, UINT flags, UINT tooltipId, Setup setup,
                 SetDefault setDefault);
    BOOL AddDateTimeKind(UINT fieldId, BOOL withoutSeconds, const CDateTime* min, const CDateTime* max,
                         LPCTSTR caption, const CDateTime* defaultDateTime, LPCTSTR defaultValue, int controlId,
                         UINT flags, LPCTSTR format, UINT tooltipId);
    BOOL AddTimeKind(UINT fieldId, BOOL withoutSeconds, const CTime* min, const CTime* max, LPCTSTR caption,
                     const CTime* defaultTime, LPCTSTR defaultValue, int controlId, UINT flags, LPCTSTR format,
                     UINT tooltipId);

    WCHAR m_separator = L'-';
    CObArray m_childLists;
    int m_navigationMode = 0;
};
