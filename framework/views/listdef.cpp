#include "framework/views/listdef.h"

#include <algorithm>
#include <memory>

#include "afx/dlgtemplate.h"
#include "framework/core/objectfactory.h"
#include "framework/core/superapp.h"
#include "framework/data/fieldinfo.h"
#include "framework/views/columndefs.h"
#include "framework/views/fieldlink.h"
#include "module/module.h"

IMPLEMENT_DYNAMIC(CListDefinition, CViewDefinition)

namespace {

CString ColumnCaption(UINT fieldId, UINT captionId) {
    return CViewFieldDefinition::LoadText(captionId ? captionId : fieldId);
}

BOOL IsForeignColumn(const CObject* column) {
    return column && column->IsKindOf(RUNTIME_CLASS(CListForeignColumnDefinition));
}

const CListColumnDefinition* AsColumn(const CObject* object) {
    return DYNAMIC_DOWNCAST(CListColumnDefinition, const_cast<CObject*>(object));
}

}  // namespace

template <class T, class Setup>
BOOL CListDefinition::AddMadeColumn(T* column, LPCTSTR caption, int order, int flags, int alignment, int width,
                                    Setup setup) {
    if (!column) return FALSE;
    std::unique_ptr<T> owned(column);
    owned->SetCaption(caption);
    owned->SetFlags(static_cast<UINT>(flags));
    setup(*owned);
    owned->SetAlignment(alignment);
    owned->SetWidth(width);
    owned->SetOrder(order);
    if (!AddFieldDefinition(owned.get())) return FALSE;
    owned.release();
    return TRUE;
}

#define ORV_CAPTION_ID_FORM(Name, ...)                                                                               \
    return Name(fieldId, static_cast<LPCTSTR>(ColumnCaption(fieldId, captionId)), __VA_ARGS__)

BOOL CListDefinition::AddColumn(UINT fieldId, LPCTSTR caption, int order, int flags, int alignment, int width) {
    CObjectFactory* factory = GetAppObjectFactory();
    return AddMadeColumn(factory ? factory->CreateListColumnDefinition(fieldId) : nullptr, caption, order, flags,
                         alignment, width, [](CListColumnDefinition&) {});
}

BOOL CListDefinition::AddColumn(UINT fieldId, UINT captionId, int order, int flags, int alignment, int width) {
    ORV_CAPTION_ID_FORM(AddColumn, order, flags, alignment, width);
}

BOOL CListDefinition::AddCharColumn(UINT fieldId, LPCTSTR caption, int order, int flags, int alignment, int width) {
    CObjectFactory* factory = GetAppObjectFactory();
    return AddMadeColumn(factory ? factory->CreateListCharColumnDefinition(fieldId) : nullptr, caption, order, flags,
                         alignment, width, [](CListCharColumnDefinition&) {});
}

BOOL CListDefinition::AddCharColumn(UINT fieldId, UINT captionId, int order, int flags, int alignment, int width) {
    ORV_CAPTION_ID_FORM(AddCharColumn, order, flags, alignment, width);
}

BOOL CListDefinition::AddDateColumn(UINT fieldId, LPCTSTR caption, int order, int flags, LPCTSTR format,
                                    int alignment, int width) {
    CObjectFactory* factory = GetAppObjectFactory();
    return AddMadeColumn(factory ? factory->CreateListDateColumnDefinition(fieldId) : nullptr, caption, order, flags,
                         alignment, width, [&](CListDateColumnDefinition& c) { c.SetFormat(format); });
}

BOOL CListDefinition::AddDateColumn(UINT fieldId, UINT captionId, int order, int flags, LPCTSTR format,
                                    int alignment, int width) {
    ORV_CAPTION_ID_FORM(AddDateColumn, order, flags, format, alignment, width);
}

#define ORV_TIMED_COLUMN(Name, Class, Creator, withoutSeconds)                                                      \
    BOOL CListDefinition::Name(UINT fieldId, LPCTSTR caption, int order, int flags, LPCTSTR format, int alignment,  \
                               int width) {                                                                        \
        CObjectFactory* factory = GetAppObjectFactory();                                                            \
        return AddMadeColumn(factory ? factory->Creator(fieldId) : nullptr, caption, order, flags, alignment, width, \
                             [&](Class& c) {                                                                        \
                                 c.SetFormat(format);                                                               \
                                 c.SetWithoutSeconds(withoutSeconds);                                               \
                             });                                                                                    \
    }                                                                                                               \
    BOOL CListDefinition::Name(UINT fieldId, UINT captionId, int order, int flags, LPCTSTR format, int alignment,   \
                               int width) {                                                                        \
        ORV_CAPTION_ID_FORM(Name, order, flags, format, alignment, width);                                          \
    }

ORV_TIMED_COLUMN(AddTimeColumn, CListTimeColumnDefinition, CreateListTimeColumnDefinition, FALSE)
ORV_TIMED_COLUMN(AddTimeColumnWithoutSeconds, CListTimeColumnDefinition, CreateListTimeColumnDefinition, TRUE)
ORV_TIMED_COLUMN(AddDateTimeColumn, CListDateTimeColumnDefinition, CreateListDateTimeColumnDefinition, FALSE)
ORV_TIMED_COLUMN(AddDateTimeColumnWithoutSeconds, CListDateTimeColumnDefinition, CreateListDateTimeColumnDefinition,
                 TRUE)
#undef ORV_TIMED_COLUMN

BOOL CListDefinition::AddFloatColumn(UINT fieldId, LPCTSTR caption, int order, int flags, int decimals,
                                     int separatorMode, int alignment, int width) {
    CObjectFactory* factory = GetAppObjectFactory();
    return AddMadeColumn(factory ? factory->CreateListFloatColumnDefinition(fieldId) : nullptr, caption, order,
                         flags, alignment, width, [&](CListFloatColumnDefinition& c) {
                             c.SetDecimals(decimals);
                             c.SetSeparatorMode(separatorMode);
                         });
}

BOOL CListDefinition::AddFloatColumn(UINT fieldId, UINT captionId, int order, int flags, int decimals,
                                     int separatorMode, int alignment, int width) {
    ORV_CAPTION_ID_FORM(AddFloatColumn, order, flags, decimals, separatorMode, alignment, width);
}

BOOL CListDefinition::AddIntColumn(UINT fieldId, LPCTSTR caption, int order, int flags, int alignment, int width) {
    CObjectFactory* factory = GetAppObjectFactory();
    return AddMadeColumn(factory ? factory->CreateListIntColumnDefinition(fieldId) : nullptr, caption, order, flags,
                         alignment, width, [](CListIntColumnDefinition&) {});
}

BOOL CListDefinition::AddIntColumn(UINT fieldId, UINT captionId, int order, int flags, int alignment, int width) {
    ORV_CAPTION_ID_FORM(AddIntColumn, order, flags, alignment, width);
}

CListForeignColumnDefinition* CListDefinition::AddForeignColumn(UINT fieldId, LPCTSTR caption, int order, int flags,
                                                                int displayMode, WCHAR separator, UINT emptyTextId,
                                                                int referencedDefinitionId, int alignment,
                                                                int width) {
    CObjectFactory* factory = GetAppObjectFactory();
    CListForeignColumnDefinition* column = factory ? factory->CreateListForeignColumnDefinition(fieldId) : nullptr;
    const BOOL added = AddMadeColumn(column, caption, order, flags, alignment, width,
                                     [&](CListForeignColumnDefinition& c) {
                                         c.SetDisplayMode(displayMode);
                                         c.SetSeparator(separator);
                                         c.LoadEmptyChoiceText(emptyTextId);
                                         c.SetReferencedDefinitionId(referencedDefinitionId);
                                     });
    return added ? column : nullptr;
}

CListForeignColumnDefinition* CListDefinition::AddForeignColumn(UINT fieldId, UINT captionId, int order, int flags,
                                                                int displayMode, WCHAR separator, UINT emptyTextId,
                                                                int referencedDefinitionId, int alignment,
                                                                int width) {
    ORV_CAPTION_ID_FORM(AddForeignColumn, order, flags, displayMode, separator, emptyTextId, referencedDefinitionId,
                        alignment, width);
}
#undef ORV_CAPTION_ID_FORM

// ---- selections ------------------------------------------------------------------------------

template <class Keep>
void CListDefinition::SelectColumns(CObArray& out, Keep keep) const {
    out.RemoveAll();
    for (INT_PTR i = 0; i < m_fieldDefinitions.GetSize(); ++i)
        if (keep(m_fieldDefinitions[i])) out.Add(m_fieldDefinitions[i]);
}

template <class Keep>
void CListDefinition::SelectColumnIds(CUIntArray& out, Keep keep) const {
    out.RemoveAll();
    for (INT_PTR i = 0; i < m_fieldDefinitions.GetSize(); ++i)
        if (keep(m_fieldDefinitions[i]))
            out.Add(static_cast<const CViewFieldDefinition*>(static_cast<const CObject*>(m_fieldDefinitions[i]))
                        ->GetFieldId());
}

namespace {
auto WithColumnFlag(UINT flag) {
    return [flag](const CObject* object) {
        return (static_cast<const CViewFieldDefinition*>(object)->GetFlags() & flag) != 0;
    };
}
auto AllColumns = [](const CObject*) { return true; };
auto PlainColumns = [](const CObject* object) { return !IsForeignColumn(object); };
auto ForeignColumns = [](const CObject* object) { return IsForeignColumn(object); };
}  // namespace

void CListDefinition::GetSearchableColumns(CObArray& out) const { SelectColumns(out, WithColumnFlag(0x2)); }
void CListDefinition::GetSearchableColumnIds(CUIntArray& out) const { SelectColumnIds(out, WithColumnFlag(0x2)); }
void CListDefinition::GetSortableColumns(CObArray& out) const { SelectColumns(out, WithColumnFlag(0x4)); }
void CListDefinition::GetSortableColumnIds(CUIntArray& out) const { SelectColumnIds(out, WithColumnFlag(0x4)); }
void CListDefinition::GetVisibleColumns(CObArray& out) const { SelectColumns(out, WithColumnFlag(0x1)); }
void CListDefinition::GetVisibleColumnIds(CUIntArray& out) const { SelectColumnIds(out, WithColumnFlag(0x1)); }

BOOL CListDefinition::GetPlainFieldDefinitions(CObArray& out) const {
    SelectColumns(out, PlainColumns);
    return TRUE;
}
BOOL CListDefinition::GetPlainFieldIds(CUIntArray& out) const {
    SelectColumnIds(out, PlainColumns);
    return TRUE;
}
BOOL CListDefinition::GetForeignFieldDefinitions(CObArray& out) const {
    SelectColumns(out, ForeignColumns);
    return TRUE;
}
BOOL CListDefinition::GetForeignFieldIds(CUIntArray& out) const {
    SelectColumnIds(out, ForeignColumns);
    return TRUE;
}
BOOL CListDefinition::GetFieldDefinitions(CObArray& out) const {
    SelectColumns(out, AllColumns);
    return TRUE;
}
BOOL CListDefinition::GetFieldIds(CUIntArray& out) const {
    SelectColumnIds(out, AllColumns);
    return TRUE;
}

CListColumnDefinition* CListDefinition::FindColumn(UINT fieldId) const {
    for (INT_PTR i = m_fieldDefinitions.GetSize() - 1; i >= 0; --i) {
        const CListColumnDefinition* column = AsColumn(m_fieldDefinitions[i]);
        if (column && column->GetFieldId() == fieldId) return const_cast<CListColumnDefinition*>(column);
    }
    return nullptr;
}

void CListDefinition::GetColumnOrderMap(CMapWordToWord& map) const {
    for (INT_PTR i = m_fieldDefinitions.GetSize() - 1; i >= 0; --i) {
        const CListColumnDefinition* column = AsColumn(m_fieldDefinitions[i]);
        if (column)
            map.SetAt(static_cast<WORD>(column->GetFieldId()), static_cast<WORD>(column->GetOrder()));
    }
}

BOOL CListDefinition::IsColumnSearchable(UINT fieldId) const {
    const CListColumnDefinition* column = FindColumn(fieldId);
    return column && column->IsSearchable();
}

BOOL CListDefinition::IsColumnSortable(UINT fieldId) const {
    const CListColumnDefinition* column = FindColumn(fieldId);
    return column && column->IsSortable();
}

void CListDefinition::SortFieldLinks(CObArray& links) const {
    CMapWordToWord orders;
    GetColumnOrderMap(orders);
    // The order of a link: its field's column order, 0 without a column; -1 without a field.
    auto orderOf = [&orders](CObject* object) -> int {
        auto* link = DYNAMIC_DOWNCAST(CFieldLink, object);
        CFieldInformation* field = link ? link->GetFieldInformation() : nullptr;
        if (!field) return -1;
        WORD order = 0;
        return orders.Lookup(static_cast<WORD>(field->GetColumnId()), order) ? order : 0;
    };
    CObArray sorted;
    for (INT_PTR i = 0; i < links.GetSize(); ++i) {
        const int own = std::max(orderOf(links[i]), 0);
        INT_PTR at = sorted.GetSize();
        for (INT_PTR j = 0; j < sorted.GetSize(); ++j) {
            const int other = orderOf(sorted[j]);
            if (other >= 0 && other > own) {
                at = j;
                break;
            }
        }
        sorted.InsertAt(at, links[i]);
    }
    links.Copy(sorted);
}

int CListDefinition::GetDialogTemplateId(BOOL second) {
    if (m_dialogTemplateId != 0) return m_dialogTemplateId;
    int id = m_id;
    if (id <= 0 || !orv::afx::FindDialogTemplate(AfxGetResourceHandle(), static_cast<UINT>(id))) {
        if (m_dialogFlag == 0)
            id = IDD_DEFAULT_LIST;
        else
            id = second ? IDD_DEFAULT_LIST_DIALOG_SECOND : IDD_DEFAULT_LIST_DIALOG;
    }
    m_dialogTemplateId = id;
    return id;
}

// ---- copies ----------------------------------------------------------------------------------

CViewDefinition* CListDefinition::Clone() const {
    CObjectFactory* factory = GetAppObjectFactory();
    CListDefinition* copy = factory ? factory->CreateListDefinition() : nullptr;
    if (copy && !copy->CopyFrom(*this)) {
        delete copy;
        return nullptr;
    }
    return copy;
}

CViewDefinition* CListDefinition::CopyFrom(const CViewDefinition& other) {
    if (const auto* list = dynamic_cast<const CListDefinition*>(&other)) return CopyFrom(*list);
    return CViewDefinition::CopyFrom(other);
}

CListDefinition* CListDefinition::CopyFrom(const CListDefinition& other) {
    if (&other == this) return this;
    if (!CViewDefinition::CopyFrom(other)) return nullptr;
    m_operationsMask = other.m_operationsMask;
    m_dialogTemplateId = other.m_dialogTemplateId;
    m_addEntryId = other.m_addEntryId;
    m_updateEntryId = other.m_updateEntryId;
    m_showEntryId = other.m_showEntryId;
    m_defaultEntryId = other.m_defaultEntryId;
    m_gridEntryId = other.m_gridEntryId;
    m_searchEntryDefinitionId = other.m_searchEntryDefinitionId;
    m_maxRows = other.m_maxRows;
    m_filterText = other.m_filterText;
    m_orderText = other.m_orderText;
    m_listFlags = other.m_listFlags;
    m_firstRecord.Copy(other.m_firstRecord);
    m_secondRecord.Copy(other.m_secondRecord);
    m_queryParameter = other.m_queryParameter;
    m_relationId = other.m_relationId;
    m_sortedColumnsFirst = other.m_sortedColumnsFirst;
    return this;
}
