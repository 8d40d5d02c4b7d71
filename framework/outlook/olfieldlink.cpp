#include "framework/outlook/olfieldlink.h"

#include <cwchar>

#include "framework/outlook/dbfieldlink.h"

IMPLEMENT_DYNAMIC(COutlookFieldLink, CObject)

CString COutlookFieldLink::GetTypeName() const {
    switch (m_typeCode) {
        case 1: return L"bit";
        case 2: return L"long";
        case 3: return L"varchar";
        case 4: return L"date";
        case 5: return L"time";
        case 6: return L"datetime";
        case 7: return L"number";
        case 8: return L"string array";
        case 9: return L"binary";
        default: return L"unknown";
    }
}

BOOL COutlookFieldLink::CheckConversion(UINT* messageId) {
    UINT id = 0;
    if (m_column) {
        m_column->m_outlookLink = this;
        switch (m_typeCode) {
            case 1: id = m_column->CheckBitConversion(m_column->GetConversion(FALSE)); break;
            case 2: id = m_column->CheckLongConversion(m_column->GetConversion(FALSE)); break;
            case 4:
            case 5:
            case 6:
                if (IsDateValueSqlType(m_column->m_sqlType))
                    id = m_column->CheckDateConversion(m_typeCode) ? 0 : IDS_CONV_DATE_AS_TEXT;
                else if (!IsDateSqlType(m_column->m_sqlType))
                    id = IDS_CONV_NOT_POSSIBLE;
                break;
            default: break;
        }
        if (id != 0) m_state = 2;
    }
    if (messageId) *messageId = id;
    return id == 0;
}

COutlookFieldLinkArray::~COutlookFieldLinkArray() { DeleteAll(); }

void COutlookFieldLinkArray::DeleteAll() {
    for (INT_PTR i = GetSize() - 1; i >= 0; --i) delete GetLink(i);
    RemoveAll();
}

COutlookFieldLink* COutlookFieldLinkArray::FindLink(LPCTSTR name) const {
    if (!name) return nullptr;
    for (INT_PTR i = 0; i < GetSize(); ++i) {
        COutlookFieldLink* link = GetLink(i);
        if (link && link->m_name.CompareNoCase(name) == 0) return link;
    }
    return nullptr;
}

COutlookFieldLink* COutlookFieldLinkArray::SetLink(LPCTSTR name, LPCTSTR typeCode, LPCTSTR valueList) {
    if (!name || !*name) return nullptr;
    COutlookFieldLink* link = FindLink(name);
    const bool isNew = link == nullptr;
    if (isNew) link = new COutlookFieldLink;
    link->m_name = name;
    link->m_typeCode = typeCode ? static_cast<int>(std::wcstol(typeCode, nullptr, 10)) : 0;
    link->m_valueList = valueList ? valueList : L"";
    if (isNew) Add(link);
    return link;
}

BOOL COutlookFieldLinkArray::IsColumnLinked(LPCTSTR columnName) const {
    if (!columnName) return FALSE;
    for (INT_PTR i = 0; i < GetSize(); ++i) {
        const COutlookFieldLink* link = GetLink(i);
        if (link && link->m_column && link->m_column->m_columnName.CompareNoCase(columnName) == 0) return TRUE;
    }
    return FALSE;
}

int OutlookPropertyToLinkType(LPCTSTR name, int propertyType, UINT* valueListId) {
    const CString field = name ? name : L"";
    if (valueListId) *valueListId = 0;
    if (propertyType == 6) {
        if (valueListId) *valueListId = IDS_LIST_YES_NO;
        return 1;
    }
    int code = 3;
    if (propertyType == 1 && (field == L"CreationTime" || field == L"LastModificationTime" ||
                              field == L"ReceivedTime" || field == L"SentOn")) {
        code = 6;
    } else {
        switch (propertyType) {
            case 3:
            case 12:
            case 14: code = 7; break;
            case 5: code = 6; break;
            case 7: code = 2; break;
            case 11: code = 8; break;
            default: code = 3; break;
        }
    }
    struct Named {
        const wchar_t* name;
        UINT list;
    };
    static const Named lists[] = {
        {L"MeetingStatus", IDS_LIST_MEETING_STATUS}, {L"NetMeetingType", IDS_LIST_NET_MEETING_TYPE},
        {L"BusyStatus", IDS_LIST_BUSY_STATUS},       {L"Status", IDS_LIST_TASK_STATUS},
        {L"BodyFormat", IDS_LIST_BODY_FORMAT},       {L"FlagIcon", IDS_LIST_FLAG_ICON},
        {L"FlagStatus", IDS_LIST_FLAG_STATUS},       {L"RemoteStatus", IDS_LIST_REMOTE_STATUS},
        {L"Color", IDS_LIST_NOTE_COLOR},
    };
    if (valueListId)
        for (const Named& n : lists)
            if (field == n.name) *valueListId = n.list;
    return code;
}
