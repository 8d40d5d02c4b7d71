// Run messages of the Itemhold object: the level filter, the cancel protocol, the message
// operations and the error reports (see itemholdobj.h).
#include "afx/winapp.h"
#include "com/errorreport.h"
#include "framework/core/errortexts.h"
#include "itemhold/itemholdobj.h"
#include "itemhold/itemwrapper.h"

namespace itemhold {

namespace {

constexpr HRESULT kAbort = static_cast<HRESULT>(0x80004004L);
constexpr LONG kStatusWarning = 1;
constexpr LONG kStatusError = 2;
constexpr LONG kStatusInfo = -1;

// The text of a string id, used as the format of the argument when one is given.
CString IdText(UINT id, LPCTSTR argument) {
    CString pattern;
    pattern.LoadString(id);
    if (!argument) return pattern;
    CString text;
    text.Format(pattern, argument);
    return text;
}

// A BSTR copy of a text for the events (a copy that cannot be made is a COM error).
class CEventText {
public:
    explicit CEventText(LPCTSTR text) : m_text(SysAllocString(text ? text : L"")) {
        if (!m_text) throw _com_error(E_OUTOFMEMORY);
    }
    ~CEventText() { SysFreeString(m_text); }
    CEventText(const CEventText&) = delete;
    CEventText& operator=(const CEventText&) = delete;
    // The sink may replace the text through the reference; the replacement is freed here.
    BSTR* Ref() { return &m_text; }

private:
    BSTR m_text;
};

}  // namespace

bool IsRaisedAtLevel(MessageKind kind, int level) {
    switch (kind) {
    case MessageKind::Status: return level == 0;
    case MessageKind::Progress: return level == 0 || level == 3 || level == 4;
    case MessageKind::Warning: return level == 0 || level == 2 || level == 3;
    case MessageKind::Error:
    case MessageKind::Info: return level >= 0 && level <= 4;
    }
    return false;
}

BOOL CItemhold::TakeAnswer(HRESULT answer) {
    if (!m_cancelled && answer == kAbort) m_cancelled = 1;
    return !m_cancelled;
}

// ---- message operations ---------------------------------------------------------------------

BOOL CItemhold::ShowError(LPCTSTR text) {
    ++m_errorCount;
    if (!IsRaisedAtLevel(MessageKind::Error, m_messageLevel)) return !m_cancelled;
    CString shown = text ? text : L"";
    int marker = shown.Find(L":END_WARNING_ONLY");
    if (marker >= 0) shown = shown.Left(marker);
    CEventText message(shown);
    return TakeAnswer(Fire_SetMessage(message.Ref(), kStatusError));
}

BOOL CItemhold::ShowErrorId(UINT id, LPCTSTR text) {
    if (m_messageLevel == 5) {
        ++m_errorCount;
        return !m_cancelled;
    }
    return ShowError(IdText(id, text));
}

BOOL CItemhold::ShowItemError(UINT id, COutlookItemWrapper* item) {
    return ShowErrorId(id, GetItemDescription(item, 2));
}

BOOL CItemhold::ShowWarning(LPCTSTR text) {
    if (!IsRaisedAtLevel(MessageKind::Warning, m_messageLevel)) return !m_cancelled;
    CEventText message(text);
    return TakeAnswer(Fire_SetMessage(message.Ref(), kStatusWarning));
}

BOOL CItemhold::ShowWarningId(UINT id, LPCTSTR text) {
    if (!IsRaisedAtLevel(MessageKind::Warning, m_messageLevel)) return !m_cancelled;
    return ShowWarning(IdText(id, text));
}

BOOL CItemhold::ShowItemWarning(UINT id, COutlookItemWrapper* item) {
    if (!IsRaisedAtLevel(MessageKind::Warning, m_messageLevel)) return !m_cancelled;
    return ShowWarning(IdText(id, GetItemDescription(item, 2)));
}

BOOL CItemhold::ShowInfo(LPCTSTR text) {
    if (!IsRaisedAtLevel(MessageKind::Info, m_messageLevel)) return !m_cancelled;
    CEventText message(text);
    return TakeAnswer(Fire_SetMessage(message.Ref(), kStatusInfo));
}

BOOL CItemhold::ShowInfoId(UINT id, LPCTSTR text) { return ShowInfo(IdText(id, text)); }

BOOL CItemhold::ShowStatus(LPCTSTR text) {
    if (!IsRaisedAtLevel(MessageKind::Status, m_messageLevel)) return !m_cancelled;
    CEventText status(text);
    return TakeAnswer(Fire_SetStatusMessage(status.Ref()));
}

BOOL CItemhold::ShowStatusId(UINT id, LPCTSTR text) {
    if (!IsRaisedAtLevel(MessageKind::Status, m_messageLevel)) return !m_cancelled;
    return ShowStatus(IdText(id, text));
}

BOOL CItemhold::ShowItemStatus(UINT id, COutlookItemWrapper* item) {
    if (!IsRaisedAtLevel(MessageKind::Status, m_messageLevel)) return !m_cancelled;
    return ShowStatusId(id, GetItemDescription(item, 2));
}

BOOL CItemhold::ShowProgress(LONG position) {
    if (!IsRaisedAtLevel(MessageKind::Progress, m_messageLevel)) return !m_cancelled;
    return TakeAnswer(Fire_SetProgressPosition(position));
}

BOOL CItemhold::ShowProgressText(LONG position, LPCTSTR text) {
    if (!IsRaisedAtLevel(MessageKind::Progress, m_messageLevel)) return !m_cancelled;
    CEventText message(text);
    return TakeAnswer(Fire_SetProgressPositionWithText(position, message.Ref()));
}

BOOL CItemhold::FlushFieldWarnings(CStringArray& warnings, COutlookItemWrapper* item) {
    if (warnings.GetSize() == 0) return TRUE;
    BOOL goOn = TRUE;
    if (IsRaisedAtLevel(MessageKind::Warning, m_messageLevel)) {
        CString prefix;
        if (item && item->m_lpDispatch) prefix = GetItemDescription(item, 2) + L":";
        for (INT_PTR i = 0; i < warnings.GetSize() && goOn; ++i) goOn = ShowWarning(prefix + warnings[i]);
    }
    warnings.RemoveAll();
    return goOn;
}

BOOL CItemhold::WarnAfterSaveOptions() {
    if (m_deleteAfterSave) return ShowWarningId(IDS_ITEMHOLD_DELETE_AFTER_SAVE);
    if (m_pMoveAfterSaveFolder) {
        if (!IsRaisedAtLevel(MessageKind::Warning, m_messageLevel)) return !m_cancelled;
        return ShowWarning(IdText(IDS_ITEMHOLD_MOVE_AFTER_SAVE, m_moveAfterSaveFolderPath));
    }
    return TRUE;
}

// ---- item texts -----------------------------------------------------------------------------

CString CItemhold::GetItemDescription(COutlookItemWrapper* item, int kind) {
    if (!item || !item->m_lpDispatch) return CString();
    bool shown = false;
    switch (kind) {
    case 0: shown = m_messageLevel == 0; break;
    case 1: shown = IsRaisedAtLevel(MessageKind::Warning, m_messageLevel); break;
    case 2: shown = true; break;
    default: break;
    }
    return shown ? ItemName(item) : CString();
}

CString CItemhold::ItemName(COutlookItemWrapper* item) {
    CString name = item->GetSubject();
    if (!name.IsEmpty()) return name;
    // A contact without a subject goes by its full name, its file-as or its company.
    if (m_nItemType == 2) {
        for (DISPID id : {DISPID(0x3001), DISPID(0x8005), DISPID(0x3A16)}) {
            try {
                item->InvokeHelper(id, DISPATCH_PROPERTYGET, VT_BSTR, &name, nullptr);
            } catch (const _com_error&) {
                name.Empty();
            } catch (CException* e) {
                e->Delete();
                name.Empty();
            }
            name.Trim();
            if (!name.IsEmpty()) return name;
        }
    }
    // Else by its entry id (reading its stored key could open the message and warn).
    try {
        name = item->GetEntryID();
    } catch (const _com_error&) {
        name.Empty();
    } catch (CException* e) {
        e->Delete();
        name.Empty();
    }
    return name.IsEmpty() ? CString(L"(item without a name)") : L"(item " + name + L")";
}

CString CItemhold::ReasonText(const CString& error, HRESULT hr) {
    CString text = error;
    text.Trim();
    if (!text.IsEmpty()) return error;
    if (FAILED(hr)) {
        text = _com_error(hr).ErrorMessage();
        text.Trim();
    }
    if (text.IsEmpty()) text.Format(L"error 0x%08X", static_cast<unsigned>(hr));
    return text;
}

CString CItemhold::GetItemDisplayText(COutlookItemWrapper* item) {
    if (!item || !item->m_lpDispatch) return CString();
    CString text = item->GetSubject();
    if (m_nItemType == 2) {
        CString address = item->GetEmail1Address();
        if (!address.IsEmpty()) text += L" (" + address + L" )";
    }
    return text;
}

// ---- error reports --------------------------------------------------------------------------

HRESULT CItemhold::ReportErrorText(LPCTSTR text, HRESULT hr) {
    const CString reason = ReasonText(text ? text : L"", hr);
    ShowError(reason);
    return AtlReportError(CLSID_Itemhold, reason.GetString(), GUID_NULL, hr);
}

HRESULT CItemhold::ReportErrorId(UINT id, HRESULT hr) {
    ShowErrorId(id);
    return AtlReportError(CLSID_Itemhold, IdText(id, nullptr).GetString(), GUID_NULL, hr);
}

HRESULT CItemhold::ReportComError(const _com_error& error, HRESULT* out) {
    CString text;
    HRESULT hr = S_OK;
    GetComErrorText(text, error, &hr);
    if (out) *out = hr;
    return ReportErrorText(text, hr);
}

HRESULT CItemhold::ReportException(CException* exception, HRESULT* out) {
    CString text;
    HRESULT hr = S_OK;
    GetExceptionText(text, exception, &hr);
    if (out) *out = hr;
    return ReportErrorText(text, hr);
}

HRESULT CItemhold::ReportRegistryError(LPCTSTR section, LPCTSTR key, LPCTSTR value) {
    CString where;
    where.Format(L": Section:%s Key:%s Value:%s", section ? section : L"", key ? key : L"", value ? value : L"");
    return ReportErrorText(IdText(IDS_ITEMHOLD_REGISTRY_SAVE, nullptr) + where, E_FAIL);
}

}  // namespace itemhold
