// The conflict rules between an item and its row, and the modification times they compare.
//
// With "ConflictResolution" entry 0 set, a transfer of an item that has a row compares the
// item's value of the "LastModificationTime" link with the row's value of the linked column
// (the link's date-time comparison, "MaxTimeDifferenceSeconds" as tolerance). Equal times let
// the transfer go ahead, or drop it with entry 2 set. Different times follow the rule of entry
// 1: 0 drops the item, 1 lets Outlook win (a load stores the item instead), 2 lets the
// database win (a store loads the row instead), 3 lets the newer side win (a row without a
// date is older); any other rule lets the transfer go ahead.
#include "itemhold/itemhelpers.h"
#include "itemhold/itemholdobj.h"
#include "itemhold/itemwrapper.h"

namespace itemhold {

namespace {

constexpr HRESULT kAbort = static_cast<HRESULT>(0x80004004L);
constexpr int kDirectionLoad = 0;
const wchar_t kModificationField[] = L"LastModificationTime";

enum ConflictRule { kRuleIgnore = 0, kRuleOutlookWins = 1, kRuleDatabaseWins = 2, kRuleNewerWins = 3 };

}  // namespace

INT_PTR CItemhold::FindModificationColumn(const CStringArray& rowNames, const CString& column) {
    const INT_PTR cached = m_modificationTimeIndex;
    if (cached >= 0 && cached < rowNames.GetSize() && rowNames[cached] == column) return cached;
    INT_PTR index = 0;
    while (index < rowNames.GetSize() && rowNames[index] != column) ++index;
    // A search that finds nothing leaves the position past the end: the next call searches again.
    m_modificationTimeIndex = static_cast<int>(index);
    return index < rowNames.GetSize() ? index : -1;
}

BOOL CItemhold::WarnConflict(UINT id, COutlookItemWrapper& item) {
    if (!IsRaisedAtLevel(MessageKind::Warning, m_messageLevel)) return TRUE;
    return ShowItemWarning(id, &item);
}

BOOL CItemhold::ResolveConflict(COutlookItemWrapper& item, const CStringArray& rowNames, const CStringArray& rowValues,
                                int direction, int* cancelled, int* equalTimes, HRESULT* written) {
    if (equalTimes) *equalTimes = 0;
    if (cancelled) *cancelled = 0;
    if (written) *written = S_OK;
    if (!m_useLastModificationTime) return TRUE;
    auto cancel = [cancelled] {
        if (cancelled) *cancelled = 1;
    };

    CDB_FieldLink* link = m_fieldLinks.FindByOutlookField(kModificationField);
    if (!link || link->m_columnName.IsEmpty()) {
        m_fieldLinks.m_warnings.Add(FormatIdText(IDS_ITEMHOLD_NO_MODIFICATION_COLUMN));
        return TRUE;
    }
    const INT_PTR column = FindModificationColumn(rowNames, link->m_columnName);
    if (column < 0 || column >= rowValues.GetSize()) return TRUE;
    const CString databaseTime = rowValues[column];

    CString outlookTime, error;
    if (!link->TryGetItemValue(outlookTime, &item, &error)) {
        m_fieldLinks.m_warnings.Add(FormatIdText(IDS_FIELDLINK_READ_ERROR, link->m_outlookFieldName, error));
        return TRUE;
    }

    if (link->IsSameDateTime(outlookTime, databaseTime)) {
        if (!m_ignoreEqualTimes) return TRUE;
        if (equalTimes) *equalTimes = 1;
        if (IsRaisedAtLevel(MessageKind::Status, m_messageLevel) && !ShowItemStatus(IDS_ITEMHOLD_EQUAL_TIMES, &item))
            cancel();
        return FALSE;
    }

    int rule = m_conflictResolution;
    if (rule == kRuleNewerWins) {
        const double databaseDate = link->DBValueToDate(databaseTime);
        const double outlookDate = link->DBValueToDate(outlookTime);
        rule = databaseDate == kNoDate || databaseDate < outlookDate ? kRuleOutlookWins : kRuleDatabaseWins;
    }
    switch (rule) {
    case kRuleIgnore:
        if (!WarnConflict(IDS_ITEMHOLD_CONFLICT_IGNORED, item)) cancel();
        return FALSE;
    case kRuleOutlookWins: {
        if (direction != kDirectionLoad) return TRUE;
        if (!WarnConflict(IDS_ITEMHOLD_CONFLICT_OUTLOOK_WINS, item)) {
            cancel();
            return FALSE;
        }
        // Within Load all the store waits until the rows' query is closed: a database that lets
        // no connection write while another one reads would refuse it (or wait for it).
        if (m_deferredStores) {
            m_deferredStores->Add(item.GetEntryID());
            return FALSE;
        }
        // The store holds a reference of its own.
        const HRESULT stored = StoreItem(item.m_lpDispatch, TRUE);
        if (stored == kAbort) cancel();
        if (written) *written = stored;
        return FALSE;
    }
    case kRuleDatabaseWins: {
        if (direction == kDirectionLoad) return TRUE;
        if (!WarnConflict(IDS_ITEMHOLD_CONFLICT_DATABASE_WINS, item)) {
            cancel();
            return FALSE;
        }
        // The load takes a reference of its own over.
        if (item.m_lpDispatch) item.m_lpDispatch->AddRef();
        const HRESULT loaded = LoadRecordIntoItem(item.m_lpDispatch, nullptr, TRUE, FALSE);
        if (loaded == kAbort) cancel();
        if (written) *written = loaded;
        return FALSE;
    }
    default: return TRUE;
    }
}

}  // namespace itemhold
