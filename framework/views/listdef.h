// CListDefinition: a list view of a persistent object's rows: its columns (columndefs.h),
// the operations it allows, the most rows it loads, the record forms that open a row, its
// filter and order texts and two linked record maps.
//
// - operations mask 15 (0x1 add, 0x2 update, 0x4 delete, 0x8 show, 0x10 edit rows in the
//   grid, 0x20 add rows in the grid); list flags 5 (0x1 refresh rows on changes elsewhere,
//   0x2 mark the list outdated on changes elsewhere, 0x4 load rows when the view opens);
//   maximum rows 4000; add, update, show, default and grid entry ids, the search entry
//   definition id, query parameter and relation id all 0.
// - Add...Column (caption as text, or as string id where 0 means the field id's string):
//   the factory's column of that kind with caption, flags, its own values, alignment, width
//   and order; FALSE (AddForeignColumn: null) when the factory made nothing; a refused column
//   is deleted.
// - Column selections empty `out` and keep the order of adding. FindColumn searches from the
//   last added; GetColumnOrderMap walks from the last to the first, so of two columns with
//   one field id the first added gives the order; the map is not emptied first.
// - SortFieldLinks(links): the links in ascending column order (a link whose field has no
//   column counts as 0; a link without field information never stops the search); equal
//   orders keep their given order.
// - GetDialogTemplateId(second): the stored template id; else the definition id when the
//   module has a dialog template of that number, else 3025 (dialog flag 0), 3026 (dialog
//   flag set) or 3027 (dialog flag set, second list); the choice is kept.
// - Sorted columns first (off): the list query then puts the links of the columns it sorts
//   by first, in the order of the sort.
// - CopyFrom: the view part (columns replaced by clones), then every value of the list and
//   both maps. Clone: a new list definition through the factory with this one's content.
#pragma once

#include "framework/core/records.h"
#include "framework/views/viewdef.h"

class CListColumnDefinition;
class CListForeignColumnDefinition;

// The dialog templates a list without its own template is shown on (supplied by the module
// that shows such a list).
constexpr int IDD_DEFAULT_LIST = 3025;
constexpr int IDD_DEFAULT_LIST_DIALOG = 3026;
constexpr int IDD_DEFAULT_LIST_DIALOG_SECOND = 3027;

class CListDefinition : public CViewDefinition {
    DECLARE_DYNAMIC(CListDefinition)
public:
    CListDefinition() = default;

    virtual BOOL AddColumn(UINT fieldId, LPCTSTR caption, int order, int flags, int alignment, int width);
    virtual BOOL AddColumn(UINT fieldId, UINT captionId, int order, int flags, int alignment, int width);
    virtual BOOL AddCharColumn(UINT fieldId, LPCTSTR caption, int order, int flags, int alignment, int width);
    virtual BOOL AddCharColumn(UINT fieldId, UINT captionId, int order, int flags, int alignment, int width);
    virtual BOOL AddDateColumn(UINT fieldId, LPCTSTR caption, int order, int flags, LPCTSTR format, int alignment,
                               int width);
    virtual BOOL AddDateColumn(UINT fieldId, UINT captionId, int order, int flags, LPCTSTR format, int alignment,
                               int width);
    virtual BOOL AddTimeColumn(UINT fieldId, LPCTSTR caption, int order, int flags, LPCTSTR format, int alignment,
                               int width);
    virtual BOOL AddTimeColumn(UINT fieldId, UINT captionId, int order, int flags, LPCTSTR format, int alignment,
                               int width);
    virtual BOOL AddTimeColumnWithoutSeconds(UINT fieldId, LPCTSTR caption, int order, int flags, LPCTSTR format,
                                             int alignment, int width);
    virtual BOOL AddTimeColumnWithoutSeconds(UINT fieldId, UINT captionId, int order, int flags, LPCTSTR format,
                                             int alignment, int width);
    virtual BOOL AddDateTimeColumn(UINT fieldId, LPCTSTR caption, int order, int flags, LPCTSTR format,
                                   int alignment, int width);
    virtual BOOL AddDateTimeColumn(UINT fieldId, UINT captionId, int order, int flags, LPCTSTR format, int alignment,
                                   int width);
    virtual BOOL AddDateTimeColumnWithoutSeconds(UINT fieldId, LPCTSTR caption, int order, int flags, LPCTSTR format,
                                                 int alignment, int width);
    virtual BOOL AddDateTimeColumnWithoutSeconds(UINT fieldId, UINT captionId, int order, int flags, LPCTSTR format,
                                                 int alignment, int width);
    virtual BOOL AddFloatColumn(UINT fieldId, LPCTSTR caption, int order, int flags, int decimals, int separatorMode,
                                int alignment, int width);
    virtual BOOL AddFloatColumn(UINT fieldId, UINT captionId, int order, int flags, int decimals, int separatorMode,
                                int alignment, int width);
    virtual BOOL AddIntColumn(UINT fieldId, LPCTSTR caption, int order, int flags, int alignment, int width);
    virtual BOOL AddIntColumn(UINT fieldId, UINT captionId, int order, int flags, int alignment, int width);
    virtual CListForeignColumnDefinition* AddForeignColumn(UINT fieldId, LPCTSTR caption, int order, int flags,
                                                           int displayMode, WCHAR separator, UINT emptyTextId,
                                                           int referencedDefinitionId, int alignment, int width);
    virtual CListForeignColumnDefinition* AddForeignColumn(UINT fieldId, UINT captionId, int order, int flags,
                                                           int displayMode, WCHAR separator, UINT emptyTextId,
                                                           int referencedDefinitionId, int alignment, int width);

    virtual void GetSearchableColumns(CObArray& out) const;
    virtual void GetSearchableColumnIds(CUIntArray& out) const;
    virtual void GetSortableColumns(CObArray& out) const;
    virtual void GetSortableColumnIds(CUIntArray& out) const;
    virtual void GetVisibleColumns(CObArray& out) const;
    virtual void GetVisibleColumnIds(CUIntArray& out) const;
    virtual CListColumnDefinition* FindColumn(UINT fieldId) const;
    virtual void GetColumnOrderMap(CMapWordToWord& map) const;
    virtual BOOL IsColumnSearchable(UINT fieldId) const;
    virtual BOOL IsColumnSortable(UINT fieldId) const;
    virtual BOOL IsOperationAllowed(int mask) const { return (m_operationsMask & mask) != 0; }
    virtual int GetOperationsMask() const { return m_operationsMask; }
    virtual void SetOperationsMask(int mask) { m_operationsMask = mask; }
    virtual BOOL HasListFlag(int mask) const { return (m_listFlags & mask) != 0; }
    virtual int GetListFlags() const { return m_listFlags; }
    virtual void SetListFlags(int flags) { m_listFlags = flags; }
    virtual void SetRefreshOnChange(BOOL on) { SetListFlag(0x1, on); }
    virtual void SetOutdatedOnChange(BOOL on) { SetListFlag(0x2, on); }
    virtual int GetRelationId() const { return m_relationId; }
    virtual void SetAddEntryId(int id) { m_addEntryId = id; }
    virtual void SetUpdateEntryId(int id) { m_updateEntryId = id; }
    virtual void SetShowEntryId(int id) { m_showEntryId = id; }
    virtual void SetDefaultEntryId(int id) { m_defaultEntryId = id; }
    virtual void SetGridEntryId(int id) { m_gridEntryId = id; }
    virtual int GetAddEntryId() const { return m_addEntryId; }
    virtual int GetUpdateEntryId() const { return m_updateEntryId; }
    virtual int GetShowEntryId() const { return m_showEntryId; }
    virtual int GetDefaultEntryId() const { return m_defaultEntryId; }
    virtual int GetGridEntryId() const { return m_gridEntryId; }
    virtual int GetDialogTemplateId(BOOL second);
    virtual void SetDialogTemplateId(int id) { m_dialogTemplateId = id; }
    virtual int GetLoadOnOpen() const { return (m_listFlags & 0x4) ? 1 : 0; }
    virtual void SetLoadOnOpen(BOOL on) { SetListFlag(0x4, on); }
    virtual void SetMaxRows(int rows) { m_maxRows = rows; }
    virtual int GetMaxRows() const { return m_maxRows; }
    virtual BOOL SetSearchEntryDefinitionId(int id) {
        m_searchEntryDefinitionId = id;
        return TRUE;
    }
    virtual int GetSearchEntryDefinitionId() const { return m_searchEntryDefinitionId; }
    virtual int GetQueryParameter() const { return m_queryParameter; }
    // `links` holds CFieldLink objects (fieldlink.h).
    virtual void SortFieldLinks(CObArray& links) const;
    // Whether the list query puts the columns it sorts by first (off by default; copied).
    virtual BOOL GetSortedColumnsFirst() const { return m_sortedColumnsFirst; }
    virtual void SetSortedColumnsFirst(BOOL on) { m_sortedColumnsFirst = on ? TRUE : FALSE; }

    BOOL GetPlainFieldDefinitions(CObArray& out) const override;
    BOOL GetPlainFieldIds(CUIntArray& out) const override;
    BOOL GetForeignFieldDefinitions(CObArray& out) const override;
    BOOL GetForeignFieldIds(CUIntArray& out) const override;
    BOOL GetFieldDefinitions(CObArray& out) const override;
    BOOL GetFieldIds(CUIntArray& out) const override;
    CViewDefinition* Clone() const override;
    CViewDefinition* CopyFrom(const CViewDefinition& other) override;
    // This definition, or null when a column could not be cloned (nothing changed then).
    virtual CListDefinition* CopyFrom(const CListDefinition& other);

    // Read directly by the list views.
    CString m_filterText;
    CString m_orderText;
    CMapWordToString m_firstRecord;
    CMapWordToString m_secondRecord;

protected:
    void SetListFlag(int flag, BOOL on) { m_listFlags = on ? (m_listFlags | flag) : (m_listFlags & ~flag); }
    // Sets up a column the factory made and adds it; FALSE for none or a refused one (deleted).
    template <class T, class Setup>
    BOOL AddMadeColumn(T* column, LPCTSTR caption, int order, int flags, int alignment, int width, Setup setup);
    template <class Keep>
    void SelectColumns(CObArray& out, Keep keep) const;
    template <class Keep>
    void SelectColumnIds(CUIntArray& out, Keep keep) const;

    int m_operationsMask = 15;
    int m_listFlags = 5;
    int m_maxRows = 4000;
    int m_addEntryId = 0;
    int m_updateEntryId = 0;
    int m_showEntryId = 0;
    int m_defaultEntryId = 0;
    int m_gridEntryId = 0;
    int m_searchEntryDefinitionId = 0;
    int m_dialogTemplateId = 0;
    int m_queryParameter = 0;
    int m_relationId = 0;
    BOOL m_sortedColumnsFirst = FALSE;
};
