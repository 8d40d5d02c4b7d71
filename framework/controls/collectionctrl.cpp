#include "framework/controls/collectionctrl.h"

#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "afx/cmdtarget.h"
#include "base/codepage.h"
#include "base/exceptions.h"
#include "base/file.h"
#include "base/textconv.h"
#include "framework/core/records.h"
#include "framework/core/strhelpers.h"
#include "framework/core/superapp.h"
#include "framework/data/persistent.h"
#include "framework/data/superpersistent.h"
#include "framework/views/progressmsg.h"
#include "process/globalmem.h"
#include "ui/beep.h"
#include "ui/msgbox.h"
#include "win/clipboard.h"
#include "win/message.h"

namespace {

CString JoinColumnTexts(const CStringArray& columns) {
    CString text;
    JoinStrings(text, columns, CCollectionCtrl::kColumnSeparator);
    return text;
}

}  // namespace

// ---- adding, inserting, removing ------------------------------------------------------------

int CCollectionCtrl::AddItemColumns(const CStringArray& columns, DWORD_PTR data) {
    return AddItem(JoinColumnTexts(columns), data);
}

int CCollectionCtrl::AddItem(LPCTSTR, DWORD_PTR) { return -1; }

int CCollectionCtrl::InsertItemColumns(int index, const CStringArray& columns, DWORD_PTR data) {
    return InsertItem(index, JoinColumnTexts(columns), data);
}

int CCollectionCtrl::InsertItem(int, LPCTSTR, DWORD_PTR) { return -1; }

int CCollectionCtrl::DeleteItem(int) { return -1; }

// ---- reading and changing items -------------------------------------------------------------

BOOL CCollectionCtrl::GetItem(int, CString&, DWORD_PTR*) { return FALSE; }

BOOL CCollectionCtrl::GetItemData(int, DWORD_PTR*) { return FALSE; }

BOOL CCollectionCtrl::GetItemColumns(int index, CStringArray& columns) {
    columns.RemoveAll();
    CString text;
    if (!GetItemText(index, text)) return FALSE;
    SplitString(text, columns, kColumnSeparator);
    return TRUE;
}

BOOL CCollectionCtrl::GetItemText(int, CString&) { return FALSE; }

BOOL CCollectionCtrl::SetCurSel(int) { return FALSE; }

BOOL CCollectionCtrl::SetItemData(int, DWORD_PTR) { return FALSE; }

BOOL CCollectionCtrl::SetItemColumns(int index, const CStringArray& columns) {
    return SetItemText(index, JoinColumnTexts(columns));
}

BOOL CCollectionCtrl::SetItemText(int index, LPCTSTR text) {
    const BOOL ownedBefore = m_ownsRecords;
    std::unique_ptr<CMapWordToString> copy;
    DWORD_PTR data = 0;
    if (CMapWordToString* record = m_ownsRecords ? GetItemRecord(index) : nullptr) {
        copy = std::make_unique<CMapWordToString>();
        copy->Copy(*record);
        data = reinterpret_cast<DWORD_PTR>(copy.get());
    } else if (!GetItemData(index, &data)) {
        return FALSE;
    }
    DeleteItem(index);  // frees the item's own record
    const int inserted = InsertItem(index, text, data);
    if (inserted < 0) return FALSE;  // the copy goes with `copy`
    if (copy) {
        copy.release();  // the item holds it now
        if (!ownedBefore) m_ownsRecords = TRUE;
    }
    return inserted == index;
}

int CCollectionCtrl::FindItemText(LPCTSTR text) {
    if (!text) return -1;
    const int count = GetCount();
    CString itemText;
    for (int i = 0; i < count; ++i) {
        if (GetItemText(i, itemText) && itemText.Find(text) >= 0) return i;
    }
    return -1;
}

int CCollectionCtrl::SelectOrAddText(LPCTSTR text) {
    const CString wanted = text ? text : L"";
    int found = -1;
    for (int i = 0; i < GetCount() && found < 0; ++i) {
        CString entry;
        if (GetItemText(i, entry) && entry == wanted) found = i;
    }
    if (found < 0 && !wanted.IsEmpty()) found = AddItem(wanted, 0);
    SetCurSel(found);
    return found;
}

int CCollectionCtrl::SelectItemText(LPCTSTR text) {
    const int found = FindItemText(text);
    if (found < 0) return -1;
    SetCurSel(found);
    return found;
}

// ---- columns ----------------------------------------------------------------------------------

BOOL CCollectionCtrl::SetColumns(const CStringArray&) { return TRUE; }
BOOL CCollectionCtrl::SetColumnsText(LPCTSTR) { return TRUE; }
BOOL CCollectionCtrl::SetColumnFormat(int, int) { return TRUE; }
BOOL CCollectionCtrl::SetColumnWidth(int, int) { return TRUE; }
BOOL CCollectionCtrl::SetHeaderImageList(CImageList*) { return FALSE; }
BOOL CCollectionCtrl::SetSortImage(int, int) { return FALSE; }

BOOL CCollectionCtrl::GetColumnNames(CStringArray& names) {
    names.RemoveAll();
    return TRUE;
}

BOOL CCollectionCtrl::GetColumnHeader(CString& header) {
    header.Empty();
    return TRUE;
}

BOOL CCollectionCtrl::GetColumnFormat(int, int*) { return TRUE; }
BOOL CCollectionCtrl::GetColumnWidth(int, int*) { return TRUE; }
BOOL CCollectionCtrl::SaveLayout(LPCTSTR) { return FALSE; }
BOOL CCollectionCtrl::LoadLayout(LPCTSTR) { return FALSE; }

// ---- filling from a result set ----------------------------------------------------------------

BOOL CCollectionCtrl::AttachResult(CPersistentObject* object, int mode, int count, BOOL reset) {
    m_fillMode = kFillNone;
    m_result = nullptr;  // forgotten, not closed
    if (reset) ResetContent();
    if (!object) return FALSE;
    InitStorage(m_maxItems, 30);
    m_fillMode = mode;
    m_result = object;
    if (mode == kFillAll) return FetchRows(-1);
    if (mode == kFillOnDemand) return FetchRows(count);
    CloseResult();
    return FALSE;
}

void CCollectionCtrl::CloseResult() {
    m_fillMode = kFillNone;
    if (m_result) m_result->CloseQuery();
    m_result = nullptr;
}

void CCollectionCtrl::ReportRowLimit() {
    CSuperApp* app = GetSuperApp();
    if (ReportsRowLimitInStatusBar()) {
        ::MessageBeep(MB_ICONHAND);
        if (app) app->ShowStatusMessage(IDS_MAX_ROWS, 0, -1);
    } else if (app) {
        app->ShowInformationById(IDS_MAX_ROWS);
    }
}

BOOL CCollectionCtrl::FetchRows(int count) {
    if (!m_result || m_fillMode == kFillNone) {
        CloseResult();
        return FALSE;
    }
    [[maybe_unused]] CWaitCursor wait;
    m_filling = TRUE;
    const bool locked = count == -1 || count > 1;
    if (locked) LockRedraw();
    const int start = GetCount();
    m_ownsRecords = TRUE;
    BOOL result = TRUE;
    std::unordered_set<DWORD_PTR> batch;  // the records this call added
    for (int i = 0; count == -1 || i < count; ++i) {
        if (start + i >= m_maxItems) {
            CloseResult();
            ReportRowLimit();
            result = FALSE;
            break;
        }
        if (!m_result->FetchNextRecord()) {
            CSQLObject* statement = m_result->GetSQLObject();
            const bool failed = m_result->HasSQLError() && (!statement || statement->GetStatus() != DBSTATUS_NO_DATA);
            if (failed) {
                if (CSuperApp* app = GetSuperApp())
                    app->ReportConnectionError(statement, dynamic_cast<CSuperPersistentObject*>(m_result));
                RemoveBatch(batch);  // a part must not pass for the whole
            }
            CloseResult();
            result = failed ? FALSE : TRUE;
            break;
        }
        auto record = std::make_unique<CMapWordToString>();
        CString text;
        if (!m_result->GetRowText(text, *record)) {
            CloseResult();
            result = FALSE;
            break;
        }
        if (AddItem(text, reinterpret_cast<DWORD_PTR>(record.get())) < 0) {
            record.reset();
            CloseResult();
            if (CSuperApp* app = GetSuperApp()) app->ShowErrorById(IDS_NO_MEMORY_FOR_ITEMS);
            result = FALSE;
            break;
        }
        batch.insert(reinterpret_cast<DWORD_PTR>(record.release()));  // the item owns it
    }
    if (locked) UnlockRedraw();
    if (m_adjustWidthAfterFill) AdjustWidth();
    m_filling = FALSE;
    return result;
}

void CCollectionCtrl::RemoveBatch(const std::unordered_set<DWORD_PTR>& batch) {
    // Found by their records, since a sorted control puts new items anywhere.
    for (int i = GetCount() - 1; i >= 0; --i) {
        DWORD_PTR data = 0;
        if (GetItemData(i, &data) && batch.count(data)) DeleteItem(i);
    }
}

void CCollectionCtrl::FetchOnScroll(UINT scrollCode, int count) {
    if (!IsAttached()) return;
    switch (scrollCode) {
    case 1: FetchRows(2); break;    // line down
    case 3: FetchRows(50); break;   // page down
    case 5:                         // thumb track
        if (count > 0) FetchRows(count);
        break;
    case 7: FetchRows(-1); break;   // bottom
    default: break;
    }
}

// ---- items that own records -------------------------------------------------------------------

int CCollectionCtrl::AddRecordItemColumns(const CStringArray& columns, CMapWordToString* record) {
    m_ownsRecords = TRUE;
    return AddItemColumns(columns, reinterpret_cast<DWORD_PTR>(record));
}

int CCollectionCtrl::AddRecordItem(LPCTSTR text, CMapWordToString* record) {
    m_ownsRecords = TRUE;
    return AddItem(text, reinterpret_cast<DWORD_PTR>(record));
}

int CCollectionCtrl::InsertRecordItemColumns(int index, const CStringArray& columns, CMapWordToString* record) {
    m_ownsRecords = TRUE;
    return InsertItemColumns(index, columns, reinterpret_cast<DWORD_PTR>(record));
}

int CCollectionCtrl::InsertRecordItem(int index, LPCTSTR text, CMapWordToString* record) {
    m_ownsRecords = TRUE;
    return InsertItem(index, text, reinterpret_cast<DWORD_PTR>(record));
}

void CCollectionCtrl::DeleteAllItemData() {
    if (!m_ownsRecords) return;
    for (int i = GetCount() - 1; i >= 0; --i) DeleteItemData(i);
    m_ownsRecords = FALSE;
}

int CCollectionCtrl::DeleteItemData(int index) {
    if (!m_ownsRecords) return -1;
    DWORD_PTR data = 0;
    if (!GetItemData(index, &data) || !data) return -1;
    delete reinterpret_cast<CMapWordToString*>(data);
    SetItemData(index, 0);
    return index;
}

int CCollectionCtrl::FindItemByRecord(const CMapWordToString& record, int start) {
    if (!m_ownsRecords) return -1;
    const int count = GetCount();
    for (int i = start < 0 ? 0 : start; i < count; ++i) {
        const CMapWordToString* own = GetItemRecord(i);
        if (own && own->IsEqual(record)) return i;
    }
    return -1;
}

CMapWordToString* CCollectionCtrl::GetSelectedRecord() {
    if (!m_ownsRecords) return nullptr;
    return GetItemRecord(GetCurSel());
}

CMapWordToString* CCollectionCtrl::GetItemRecord(int index) {
    if (index < 0 || !m_ownsRecords) return nullptr;
    DWORD_PTR data = 0;
    if (!GetItemData(index, &data)) return nullptr;
    return reinterpret_cast<CMapWordToString*>(data);
}

// ---- notification and selection -------------------------------------------------------------

UINT CCollectionCtrl::SelChangeMessage() {
    static const UINT message = ::RegisterWindowMessageW(L"CLN_SELCHANGE");
    return message;
}

UINT CCollectionCtrl::IsMsgEnabledMessage() {
    static const UINT message = ::RegisterWindowMessageW(L"WM_ISMSGENABLED");
    return message;
}

void CCollectionCtrl::NotifySelChange() {
    CWnd* window = GetWnd();
    HWND hWnd = window ? window->GetSafeHwnd() : nullptr;
    if (!hWnd) return;
    HWND parent = ::GetParent(hWnd);
    if (!parent) return;
    ::SendMessageW(parent, SelChangeMessage(), static_cast<WPARAM>(::GetDlgCtrlID(hWnd)),
                   reinterpret_cast<LPARAM>(hWnd));
}

int CCollectionCtrl::GetSelItems(int max, int* indexes) {
    const int current = GetCurSel();
    if (max <= 0 || !indexes || current < 0) return 0;
    indexes[0] = current;
    return 1;
}

int CCollectionCtrl::GetSelectedIndices(CArray<int, int>& indexes) {
    indexes.RemoveAll();
    const int count = GetSelCount();
    if (count <= 0) return count;
    indexes.SetSize(count);
    const int written = GetSelItems(count, indexes.GetData());
    indexes.SetSize(written < 0 ? 0 : written);
    return written;
}

int CCollectionCtrl::GetSelCount() { return GetCurSel() >= 0 ? 1 : 0; }

int CCollectionCtrl::SetSel(int, BOOL) { return -1; }

// ---- export and clipboard ---------------------------------------------------------------------

CString CCollectionCtrl::QuoteExportValue(const CString& value, const CString& separator) {
    const bool quote = (!separator.IsEmpty() && value.Find(separator) >= 0) || value.FindOneOf(L"\r\n") >= 0;
    if (!quote) return value;
    CString quoted = value;
    quoted.Replace(L"\"", L"\"\"");
    return L"\"" + quoted + L"\"";
}

int CCollectionCtrl::ExportRows(CFile* file, const CString& separator, const CString& lineEnd, BOOL selectedOnly,
                                const CStringArray* columns, BOOL ansi) {
    if (!file) return -1;
    // Header and the position of every control column in the given list (-1: left out).
    CString header;
    std::vector<int> map;
    bool mapped = false;
    int mappedCount = 0;
    CStringArray names;
    if (columns && columns->GetSize() > 0 && GetColumnNames(names)) {
        bool same = names.GetSize() == columns->GetSize();
        for (INT_PTR i = 0; same && i < names.GetSize(); ++i) same = names[i] == (*columns)[i];
        if (same) {
            GetColumnHeader(header);
        } else {
            JoinStrings(header, *columns, kColumnSeparator);
            mapped = true;
            mappedCount = static_cast<int>(columns->GetSize());
            for (INT_PTR i = 0; i < names.GetSize(); ++i) {
                int position = -1;
                for (INT_PTR j = 0; j < columns->GetSize() && position < 0; ++j)
                    if ((*columns)[j] == names[i]) position = static_cast<int>(j);
                map.push_back(position);
            }
        }
    } else {
        GetColumnHeader(header);
    }

    // The rows.
    std::vector<int> rows;
    if (selectedOnly) {
        CArray<int, int> selected;
        if (GetSelectedIndices(selected) < 1) {
            if (GetCurSel() >= 0) rows.push_back(GetCurSel());
        } else {
            for (INT_PTR i = 0; i < selected.GetSize(); ++i) rows.push_back(selected[i]);
        }
    } else {
        if (IsAttached()) FetchRows(m_maxItems - GetCount());
        for (int i = 0; i < GetCount(); ++i) rows.push_back(i);
    }

    CString progressText = file->GetFileName() + L" ";
    CString saving;
    CSuperApp* app = GetSuperApp();
    if (app && app->LoadMessageText(saving, IDS_DATA_SAVING)) progressText += saving;
    CProgressMsg progress(progressText, static_cast<int>(rows.size()));

    std::wstring out;
    auto addLine = [&](CString line) {
        line += lineEnd;
        out.append(line.GetString(), static_cast<std::size_t>(line.GetLength()));
    };
    if (!header.IsEmpty()) {
        CString line = header;
        line.Replace(kColumnSeparator, separator);
        addLine(line);
    }
    int written = 0;
    for (int row : rows) {
        if (app && app->IsBreakRequested()) break;
        CStringArray values;
        GetItemColumns(row, values);
        CStringArray fields;
        if (mapped) {
            fields.SetSize(mappedCount);
            for (INT_PTR i = 0; i < values.GetSize() && i < static_cast<INT_PTR>(map.size()); ++i)
                if (map[static_cast<std::size_t>(i)] >= 0)
                    fields[map[static_cast<std::size_t>(i)]] = QuoteExportValue(values[i], separator);
        } else {
            for (INT_PTR i = 0; i < values.GetSize(); ++i) fields.Add(QuoteExportValue(values[i], separator));
        }
        CString line;
        JoinStrings(line, fields, separator);
        addLine(line);
        progress.StepIt();
        ++written;
    }

    try {
        if (ansi) {
            CW2A narrow(out.c_str(), CP_THREAD_ACP);
            const char* bytes = narrow;
            file->Write(bytes, static_cast<UINT>(std::strlen(bytes)));
        } else {
            const std::u16string units = orv::WideToUtf16(out);
            file->Write(units.data(), static_cast<UINT>(units.size() * sizeof(char16_t)));
        }
    } catch (CFileException* e) {
        e->Delete();
        return -1;
    }
    return written;
}

BOOL CCollectionCtrl::IsMessageEnabled(UINT message) {
    return message == WM_COPY && GetSelCount() > 0;
}

BOOL CCollectionCtrl::CopyToClipboard() {
    [[maybe_unused]] CWaitCursor wait;
    CArray<int, int> selected;
    if (GetSelectedIndices(selected) < 1) return FALSE;
    CString text;
    for (INT_PTR i = 0; i < selected.GetSize(); ++i) {
        CString itemText;
        GetItemText(selected[i], itemText);
        if (i) text += L"\r\n";
        text += itemText;
    }
    const SIZE_T bytes = (static_cast<SIZE_T>(text.GetLength()) + 1) * sizeof(WCHAR);
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    if (!memory) return FALSE;
    void* target = ::GlobalLock(memory);
    if (!target) {
        ::GlobalFree(memory);
        return FALSE;
    }
    std::memcpy(target, text.GetString(), static_cast<std::size_t>(text.GetLength()) * sizeof(WCHAR));
    ::GlobalUnlock(memory);
    CWnd* window = GetWnd();
    if (!::OpenClipboard(window ? window->GetSafeHwnd() : nullptr)) {
        ::GlobalFree(memory);
        return FALSE;
    }
    ::EmptyClipboard();
    const BOOL set = ::SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    if (!set) ::GlobalFree(memory);
    ::CloseClipboard();
    return set;
}
