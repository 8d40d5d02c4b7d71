// The item module's database connection of a folder link: the framework's CDBConnection with
// a shared-connection mode, the table record it makes and keeps for the linked table, a
// filtered delete of the link's rows, and its own delete of the current row.
//
// - The shared flag (constructor): a shared connection never disconnects or removes the
//   application's named SQL object, which another connection of the session still uses.
// - GetSQLObject: the application's SQL object of the connection's name ("D_CONNECT" when
//   empty), or null.
// - CreateTableRecord(table): the old record object goes; a new item-module record
//   (itemhold::CDynamicPersistentObject) of the table on the
//   connection's named SQL object takes its place and its SQL object the connection's
//   time-out. An empty table name leaves no record (FALSE).
// - GetTableRecord(table, quote, child): without child, the table's record made anew, with
//   the quoting flag of the connection and of the record set to `quote`; quoting on, the
//   driver's identifier quote character (SQLGetInfo) becomes the record's. With child, a new
//   attachment record (child 61001) of the table under the current record, its quoting as
//   `quote` says (CreateAttachmentRecord); null without a record or for an empty table.
// - ReportAttachmentError(id) / ReportAttachmentErrorText(text): "Attachment error: %s" with
//   the text goes to the handler's ShowMessage, whose answer comes back (0 stops the run);
//   without a handler nothing is shown and the answer is 1.
// - DeleteRecord (the delete of the current row; DeleteCurrentRecord under its own name):
//   the row's WHERE filter is the link's (none when asked to ignore it); with attachments
//   the attachment rows of the row go first (a failure the handler stops keeps the row:
//   S_FALSE, rows 0), then the row itself.
// - DeleteRecords(rows): deletes the rows of the link's WHERE filter (every row without one)
//   in one statement (the record's BuildFilteredDeleteStatement) and gives the driver's count
//   of deleted rows. A failure reports the
//   driver's text (or 62713) with E_FAIL through the handler.
// Without a record object the record operations report 62691 with E_INVALIDARG.
//
// Attachments (dbattachments.cpp): the attachment record is the table record's child 61001;
// GetAttachmentRecord gives its transfer side (CAttachmentRecord over the child's own columns
// and extraction settings), which follows the child. BOOL answers mean go on (1) or stop the run (0), as the handler's
// ShowMessage decides for every failure reported through ReportAttachmentError(Text).
// - GetStoredAttachmentNumbers(numbers, read ok): the numbers of the current row's
//   attachment rows, ascending (62715 without a number column).
// - BuildExtractionPrefix (attachtransfer.h) of the attachment key; DeleteExtractedFiles(key,
//   number or -1, keep set): the row's extracted files (all, or of one attachment number) in
//   the extraction folder. DeleteExtractedAttachments: those of the current row.
// - DeleteAttachmentRecords(rows, files, read-only): the attachment rows of the current key
//   values, then (rows gone, and deleting extracted files set) their extracted files, counted;
//   the row of the key itself stays. A failed delete keeps the files and answers as the
//   handler's ShowMessage decides (0 stops the run).
// - DeleteCurrentRecord deletes the attachment rows first, then (rows gone, and deleting
//   extracted files set) the row's extracted files, then the row. A stop keeps all of them.
// - SaveAttachments(item, counts, warnings): the attachments of the item's MAPI message
//   (COutlookItemWrapper::OpenMapiObject) into the table (rows updated, inserted, and those
//   of attachments no longer there deleted); an attachment that cannot be opened keeps its
//   row. LoadAttachments(item, counts, warnings): the rows into the message's attachments,
//   reusing them in order, creating missing ones and deleting those without a row; every
//   attachment created, saved or deleted marks the item's message changed (SetMapiChanged).
//   In contact-picture mode the first row that is the contact picture replaces the
//   contact's picture through the item (HasPicture 0xFABF, RemovePicture 0xFABE, AddPicture
//   0xFABD with the picture in a temporary file of its own, WriteContactPictureToTempFile,
//   removed at the end) instead of an attachment, and the photo attachment is never deleted
//   as a leftover. The caller commits the message. Both move the warnings of a transfer
//   into `warnings`: the record's conversion warnings (CollectLinkWarnings, in front) and
//   the refused paths. A message that cannot be opened is 62716.
#pragma once

#include "framework/data/dbconnection.h"
#include "itemhold/attachrecord.h"

class COVSQLObject;
class CDynamicPersistentObject;

namespace itemhold {

class COutlookItemWrapper;

enum : UINT {
    IDS_LINK_DELETE_RECORDS_FAILED = 62713,
    IDS_LINK_NO_ATTACHMENT_NUMBER = 62715,
    IDS_LINK_ATTACHMENT_NUMBERS = 62716,
    IDS_LINK_EMPTY_PARENT_KEY = 62717,
    IDS_LINK_PICTURE_FILE = 61620,
    IDS_LINK_PICTURE_EXCEPTION = 61633,
};

// What one attachment transfer did.
struct CAttachmentCounts {
    BOOL changed = FALSE;
    int inserted = 0;
    int updated = 0;
    int deleted = 0;
    int filesDeleted = 0;
    int readOnlyFiles = 0;
};

class CDBConnection : public ::CDBConnection {
public:
    CDBConnection(CExternErrorHandler* handler, BOOL shared, LPCTSTR connectionName = nullptr);

    COVSQLObject* GetSQLObject() const;
    BOOL CreateTableRecord(LPCTSTR table);
    ::CDynamicPersistentObject* GetTableRecord(LPCTSTR table, BOOL quoteIdentifiers, BOOL child);

    int ReportAttachmentError(UINT id);
    int ReportAttachmentErrorText(LPCTSTR text);

    HRESULT DeleteRecord(int* rowsAffected, int* attachmentRowsAffected, void* filesDeleted, void* readOnlyFiles,
                         BOOL noFilter) override;
    HRESULT DeleteCurrentRecord(int* rowsAffected, int* attachmentRowsAffected, int* filesDeleted,
                                int* readOnlyFiles, BOOL noFilter);
    HRESULT DeleteRecords(int* rowsAffected);

    CAttachmentRecord& GetAttachmentRecord();
    BOOL GetStoredAttachmentNumbers(CDWordArray& numbers, BOOL* readOk);
    BOOL DeleteExtractedFiles(const CMapWordToString& key, int attachmentNumber, const CMapStringToString* keep,
                              int* filesDeleted, int* readOnlyFiles);
    BOOL DeleteExtractedAttachments(int* filesDeleted, int* readOnlyFiles);
    BOOL DeleteAttachmentRecords(int* attachmentRowsAffected, int* filesDeleted, int* readOnlyFiles);
    BOOL SaveAttachments(COutlookItemWrapper& item, CAttachmentCounts& counts, CStringArray& warnings);
    BOOL LoadAttachments(COutlookItemWrapper& item, CAttachmentCounts& counts, CStringArray& warnings);

    BOOL IsShared() const { return m_shared; }
    BOOL GetQuoteIdentifiers() const { return m_quoteIdentifiers; }

private:
    // The attachment key set-up; the attachment record or null after reporting (*answer).
    ::CDynamicPersistentObject* SetUpAttachmentKey(CMapWordToString& key, int* answer);
    // The item's MAPI message with its attachment numbers, or null after reporting (*answer).
    IMessage* OpenItemMessage(COutlookItemWrapper& item, CDWordArray& numbers, int* answer);

    CAttachmentRecord m_attachmentRecord;
};

}  // namespace itemhold
