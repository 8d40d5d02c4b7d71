// CDB_FieldLinkArray: the field links of one folder link (one CDB_FieldLink per Outlook field,
// each naming the column it maps to), the folder link's identity (folder EntryID, data source,
// table, key-column list, ANSI quoting) and the warnings the links produce. The array owns its
// links. fieldlinkarray.cpp holds the run-time operations, linkbuilder.cpp the building of the
// links from the stored folder link and a sample item of the folder.
//
// Lookups
// - FindByColumn / FindByOutlookField: the link of that name, ignoring case; among links of
//   equal names the last one in the array. An empty name finds nothing. Answers are cached per
//   asked text (exact key), and a cached position is used only while it still points at a
//   link of that name; every change of the contents empties both caches.
//
// Values of one item
// - GetItemValues(columns, values, item, key flag): on an appointment folder, for the non-key
//   columns of a meeting request (message class containing "IPM.Schedule.Meeting."), the
//   values of its associated appointment (the warning 61795 names the request); otherwise
//   ReadLinkValues. ReadLinkValues appends column name and value of every linked link whose
//   key flag matches (walking from the last link to the first); a failed read still appends
//   (the value as read) and adds the warning 57411. E_INVALIDARG for a null item or output
//   arrays of different sizes. With `replace` the arrays' contents are replaced instead of
//   added to; the texts they held take the new ones in place (a caller reading item after
//   item into the same arrays then needs no new room for the column names).
// - SetItemValues(columns, values, item, changed, write option, MAPI pass): writes the linked,
//   writable columns in input order; the normal pass skips links written through MAPI, the
//   MAPI pass all others. The normal pass writes the late fields (fieldcatalogue.h) after all
//   others, in the order of their table; the MAPI pass writes a last-modification link
//   (PR_LAST_MODIFICATION_TIME) last: when something changed, through the link's
//   last-modification write with the current time (57412 when that fails), otherwise like the
//   others. changed tells whether a link that tracks writes wrote a value. E_INVALIDARG for a
//   null item or input arrays of different sizes.
// - SetLinkValue(link, value, item, write option): the link's write. A COM error or framework
//   exception becomes "Error Item:<subject>" followed by its description and "."; a
//   description containing "Unspecified error" or "Operation aborted" is raised again as a
//   COM error of the caught HRESULT (the run stops). A failed write adds the error text and
//   57413 "(Column:<field>)", or 57412 without an error text.
// - MergeKeyValues(record columns, record values, key names, key values): for each key name
//   (last first) the last record column of exactly that name: a non-empty record value
//   replaces the key value, an empty one takes the key value. Positions past the end of a
//   value array raise the framework's bounds error.
//
// Building (linkbuilder.cpp; the stored texts it reads are described there)
// - LoadLinks(data source, table, error, folder, full scan): FALSE without data source or
//   table (the links stay); otherwise every link is rebuilt from the catalogue of the folder's
//   item type, the item properties, user-defined and MAPI named properties of a sample item
//   (item 1, or a new unsaved item; with full scan the user-defined properties of up to
//   "MaxItemsScan" items), the stored user-defined fields and, when the stored link is of this
//   table, its column descriptions and key columns. FALSE when the folder gives no sample
//   item. The folder reference is released in every case; failures of the folder's own calls
//   are raised.
// - LoadAttachmentLinks(enabled): for an attachment array whose "AttachmentSupport" is 1, its
//   links from its own section (the attachment pseudo-fields); TRUE otherwise, nothing built.
// - AddLink: creates or updates the link of the field name (ignoring case); a stored
//   description of five or more parts maps its column. AddMandatoryKeyLink: a key or
//   mandatory column of the stored list; key columns are appended to the key-column list.
//
// Other members
// - SetFolderID(id): another id (ignoring case) deletes all links first.
// - RemoveAll: deletes every link, last first. RemoveUnlinked: deletes the links without field
//   id or without column name, unless they carry the mandatory or the key flag.
// - IsAttachmentLinks: the folder id contains "\Attachments" (case-sensitive).
// - IsReadOnlyLink(link): the catalogue's decision for the link's id, name and tag.
// - TakeLinkWarnings(link): moves the link's warnings to the end of the array's.
// - RemoveValueFromArray(array, value): removes every element equal to value; the new size.
//
// Single-threaded: lookups change the caches, so even reading from two threads is unsafe.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/coll_array.h"
#include "base/collections.h"
#include "base/cstring.h"
#include "itemhold/fieldcatalogue.h"
#include "itemhold/fieldlink.h"

struct MAPIFolder;

#define IDS_LINKARRAY_ERROR_ITEM 126u           // "Error Item:%s"
#define IDS_LINKARRAY_CANT_SET 57412u           // "Can't set value. Column: %s"
#define IDS_LINKARRAY_COLUMN 57413u             // "(Column:%s)"
#define IDS_LINKARRAY_MEETING_REQUEST 61795u    // "Read only Meeting Request %s. Using Associated Appointment."

namespace itemhold {

class CSyncSessionData;
class COutlookItemWrapper;

using CMapNameToPosition = CMap<CString, LPCTSTR, long, long>;

// The profile sections of a folder link.
CString GetLinkedFieldsSection(LPCTSTR section);
CString GetMAPINamedFieldsSection(LPCTSTR section);
CString GetMandatoryKeySection(LPCTSTR section);
// Whether the name is one of the system's own item properties (exact, case-sensitive).
BOOL IsOwnItemProperty(LPCTSTR name);

INT_PTR RemoveValueFromArray(CArray<long, long>& values, long value);
void MergeKeyValues(CStringArray& recordColumns, CStringArray& recordValues, const CStringArray& keyNames,
                    CStringArray& keyValues);

class CDB_FieldLinkArray : public CPtrArray {
public:
    explicit CDB_FieldLinkArray(CSyncSessionData* session);
    ~CDB_FieldLinkArray() override;
    CDB_FieldLinkArray(const CDB_FieldLinkArray&) = delete;
    CDB_FieldLinkArray& operator=(const CDB_FieldLinkArray&) = delete;

    CDB_FieldLink* GetLink(INT_PTR index) const { return static_cast<CDB_FieldLink*>(GetAt(index)); }

    void SetFolderID(LPCTSTR folderId);
    void RemoveAll();
    void RemoveUnlinked();
    CDB_FieldLink* FindByColumn(LPCTSTR columnName);
    CDB_FieldLink* FindByOutlookField(LPCTSTR fieldName);

    HRESULT GetItemValues(CStringArray& columns, CStringArray& values, COutlookItemWrapper* item, BOOL keyFlag,
                          BOOL replace = FALSE);
    HRESULT ReadLinkValues(CStringArray& columns, CStringArray& values, COutlookItemWrapper* item, BOOL keyFlag,
                           BOOL replace = FALSE);
    HRESULT SetItemValues(const CStringArray& columns, const CStringArray& values, COutlookItemWrapper* item,
                          BOOL& changed, int writeOption, BOOL mapiPass);
    BOOL SetLinkValue(CDB_FieldLink* link, const CString& value, COutlookItemWrapper* item, int writeOption);

    void TakeLinkWarnings(CDB_FieldLink* link);
    BOOL IsReadOnlyLink(const CDB_FieldLink* link) const;
    BOOL IsAttachmentLinks() const;

    // Building the links (linkbuilder.cpp). The folder is released by LoadLinks.
    BOOL LoadLinks(LPCTSTR dataSource, LPCTSTR table, CString& error, MAPIFolder* folder, BOOL fullScan);
    BOOL LoadAttachmentLinks(BOOL& attachmentsEnabled);
    CDB_FieldLink* AddLink(UINT fieldId, LPCTSTR fieldName, int typeCode, LPCTSTR description, LPCTSTR valueList,
                           long propertyType, ULONG mapiTag);
    CDB_FieldLink* AddLinkWithListId(UINT fieldId, LPCTSTR fieldName, int typeCode, LPCTSTR description,
                                     UINT valueListId, long propertyType, ULONG mapiTag);
    void AddMandatoryKeyLink(LPCTSTR columnName);

    CSyncSessionData* m_pSession = nullptr;
    CStringArray m_warnings;
    BOOL m_showReadOnlyFields = TRUE;
    BOOL m_showMapiNamedFields = FALSE;
    int m_folderItemType = 0;
    COutlookFieldCatalogue m_catalogue;
    CString m_folderId;
    CString m_dataSource;
    CString m_table;
    CString m_keyColumns;
    BOOL m_ansiQuoting = TRUE;

protected:
    BOOL BuildLinks(BOOL reuse, MAPIFolder* folder, BOOL fullScan, BOOL submitAfterInsert, CString& error);
    BOOL AddItemPropertyLinks(int walk, MAPIFolder* folder, BOOL reuse, CString& error);
    void AddItemPropertyLink(IDispatch* property, BOOL reuse, long index);
    void AddUserPropertyLinks(COutlookItemWrapper& sample, BOOL reuse);
    void AddAttachmentFieldLinks(BOOL reuse);
    void AddMapiNamedFieldLinks(COutlookItemWrapper& sample, BOOL reuse);
    void AddCatalogueFields(ECatalogueStep step, BOOL reuse, BOOL onlyMissing, UINT* counter);
    CDB_FieldLink* AddCatalogueField(const CCatalogueField& field, BOOL reuse, UINT idForName);
    CDB_FieldLink* AddFieldById(UINT fieldId, BOOL reuse, ULONG mapiTag = 0);
    void AddLabelField(COutlookItemWrapper& sample, BOOL reuse);
    void AddLinkedUserDefinedFields(BOOL reuse);
    // The stored description of a field when reusing, else the empty text. While LoadLinks
    // builds the links, it is answered from m_storedNames without a registry read (unless the
    // section holds a name beyond ASCII).
    CString StoredDescription(LPCTSTR fieldName, BOOL reuse) const;
    CString FolderSection() const;

private:
    CDB_FieldLink* Find(CMapNameToPosition& cache, LPCTSTR name, CString CDB_FieldLink::* member);
    void ClearCaches();
    void ReadSettings();

    // The values of the folder's "LinkedFields" section, names and texts read together once for
    // a build of the links that reuses the stored descriptions: the build asks for the
    // description of every field the item type has, and most have none. `folded` maps the
    // registry's case fold of each name, which for plain ASCII names is their ASCII upper case,
    // to its text; with any other name in the section (allAscii false) every description is read
    // from the registry as before. Set by LoadLinks for the time of BuildLinks only (nothing
    // writes the section meanwhile).
    struct CStoredNames {
        CStringArray names;
        std::unordered_map<std::string, CString> folded;
        bool allAscii = true;
    };
    std::optional<CStoredNames> m_storedNames;

    // A column of the last columns array SetItemValues resolved, with the link FindByColumn gave
    // for it and the link's facts that depend only on its field id, field name and tag.
    struct ResolvedColumn {
        CString column;          // the column name as passed
        CDB_FieldLink* link = nullptr;
        INT_PTR position = -1;   // the link's index in this array
        CString linkColumn;      // the link's m_columnName when resolved
        int fieldId = 0;         // the link's m_fieldId, m_outlookFieldName and m_mapiTag when the
        CString fieldName;       // two answers below were taken
        ULONG mapiTag = 0;
        BOOL readOnly = FALSE;   // IsReadOnlyLink(link)
        BOOL late = FALSE;       // LookupLateFieldPosition(link->m_outlookFieldName, latePosition)
        LONG latePosition = 0;
    };
    // The link FindByColumn(columns[i]) returns, through m_resolvedColumns where it still holds.
    CDB_FieldLink* ResolveColumn(const CStringArray& columns, INT_PTR i);
    // The read-only answer and late position of the entry's link, taken again when its field changed.
    void RefreshColumnFacts(ResolvedColumn& entry);

    CMapNameToPosition m_columnPositions;
    CMapNameToPosition m_fieldPositions;
    // Bumped whenever m_columnPositions changes (ClearCaches, and Find storing or dropping a
    // column position).
    unsigned m_columnPositionsGeneration = 0;
    // Cache of SetItemValues' column -> link look-ups, by index in the columns array. An entry holds
    // while m_columnPositionsGeneration is unchanged, the column text is exactly the same, the array
    // still holds the same link at the same index and that link's m_columnName is exactly the text it
    // had: FindByColumn would then find the same position in m_columnPositions, accept it and return
    // that link. Columns not found are not cached. The read-only answer and late position are taken
    // again when the link's field id, field name or tag differ from the entry's (the catalogue's
    // read-only table and the late order do not change after construction). Only the thread using
    // this array touches it.
    std::vector<ResolvedColumn> m_resolvedColumns;
    unsigned m_resolvedGeneration = 0;
};

}  // namespace itemhold
