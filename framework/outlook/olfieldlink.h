// Outlook field links of the configuration side: one COutlookFieldLink per Outlook field that
// the link dialog or a link settings file maps, all of them in a COutlookFieldLinkArray.
//
// COutlookFieldLink: the field's name, its value list (display names and values, all
// separated by TAB; empty for fields without coded values), its type code (table below), the
// column it is mapped to (a CDBFieldLink of the column array, not owned; null when unmapped),
// a state (2 after a failed conversion check) and a pointer the link dialog keeps with it.
// Type codes (GetTypeName): 0 "unknown", 1 "bit", 2 "long", 3 "varchar", 4 "date", 5 "time",
// 6 "datetime", 7 "number", 8 "string array", 9 "binary"; any other code "unknown".
// - CheckConversion(&id): TRUE (id 0) without a column. Otherwise the column learns its
//   Outlook field, and by type code: 1 the column's bit check of its conversion (without the
//   UTC marker), 2 its whole-number check; 4, 5, 6 on a text, number or binary column (1 to 8,
//   12, -1, -2, -5, -6, -8, -9, -10) the date check (else 60010), on a date or time column
//   nothing to check, on any other column 60002; other codes pass. A failure sets the state
//   to 2. The id is handed out (when asked for); TRUE when it is 0.
//
// COutlookFieldLinkArray owns its entries (deleted last first):
// - FindLink(name): ignoring case; null when none.
// - SetLink(name, type code text, value list): null for an empty name; else the entry of that
//   name (found, or new and appended) with the name, the type code (a non-number counts as 0)
//   and the value list; the column is the caller's to set.
// - IsColumnLinked(column): TRUE when an entry's column has that name (ignoring case).
//
// OutlookPropertyToLinkType(name, user property type, &value list id): the type code and value
// list of an Outlook user property: yes/no (6) is 1 with list 60106; a text property (1) named
// exactly "CreationTime", "LastModificationTime", "ReceivedTime" or "SentOn" is 6; otherwise
// number, percent and currency (3, 12, 14) are 7, date-time (5) 6, duration (7) 2, keywords
// (11) 8, any other 3; the value list by exact name: "MeetingStatus" 60107, "NetMeetingType"
// 60109, "BusyStatus" 60102, "Status" 60103, "BodyFormat" 60104, "FlagIcon" 60105,
// "FlagStatus" 60111, "RemoteStatus" 60114, "Color" 60112, any other 0.
#pragma once

#include "base/collections.h"
#include "base/cstring.h"
#include "base/object.h"

// Value lists of fields with coded values ("name TAB value" pairs).
#define IDS_LIST_BUSY_STATUS 60102u
#define IDS_LIST_TASK_STATUS 60103u
#define IDS_LIST_BODY_FORMAT 60104u
#define IDS_LIST_FLAG_ICON 60105u
#define IDS_LIST_YES_NO 60106u
#define IDS_LIST_MEETING_STATUS 60107u
#define IDS_LIST_NET_MEETING_TYPE 60109u
#define IDS_LIST_FLAG_STATUS 60111u
#define IDS_LIST_NOTE_COLOR 60112u
#define IDS_LIST_REMOTE_STATUS 60114u

class CDBFieldLink;

class COutlookFieldLink : public CObject {
    DECLARE_DYNAMIC(COutlookFieldLink)

public:
    COutlookFieldLink() = default;
    ~COutlookFieldLink() override = default;

    CString GetTypeName() const;
    BOOL CheckConversion(UINT* messageId);

    CString m_name;
    CString m_valueList;
    CDBFieldLink* m_column = nullptr;
    int m_typeCode = 0;
    int m_state = 0;
    void* m_dialogData = nullptr;
};

class COutlookFieldLinkArray : public CPtrArray {
public:
    COutlookFieldLinkArray() = default;
    ~COutlookFieldLinkArray() override;
    COutlookFieldLinkArray(const COutlookFieldLinkArray&) = delete;
    COutlookFieldLinkArray& operator=(const COutlookFieldLinkArray&) = delete;

    COutlookFieldLink* GetLink(INT_PTR index) const { return static_cast<COutlookFieldLink*>(GetAt(index)); }
    COutlookFieldLink* FindLink(LPCTSTR name) const;
    COutlookFieldLink* SetLink(LPCTSTR name, LPCTSTR typeCode, LPCTSTR valueList);
    BOOL IsColumnLinked(LPCTSTR columnName) const;
    void DeleteAll();
};

int OutlookPropertyToLinkType(LPCTSTR name, int propertyType, UINT* valueListId);
