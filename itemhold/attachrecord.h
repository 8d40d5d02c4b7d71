// The attachment row of a folder link: one MAPI attachment moved into the fields of the
// attachment record (Outlook to database) and out of them (database to Outlook).
//
// CAttachmentRecord works on the attachment record (an item-module table record, not owned):
// what the transfer needs of each column beyond its value is the column's own (the MAPI tag of
// its link, the preset text of a session value, the new-value statement and the link copy
// whose conversions read and write the property and gather the conversion warnings), and the
// extraction settings and contact-picture mode are the record's. Extraction counts only with
// a folder; deleting extracted files only with extraction on. Warnings of its own (a path
// refused) are kept until ReleaseWarnings moves them, in order, to the caller's list; the
// conversion warnings stay at the links for the record's CollectLinkWarnings.
//
// ReadFromAttachment(attach, error, prefix, extracted path out):
//  1. The data tag and method of the attachment (GetAttachmentDataTag; no method: 0, by value).
//  2. Extraction is on when the settings say so and a prefix is given: the file name is
//     BuildExtractionFileName of the prefix and the attachment's long, short and display names.
//  3. Every field in field-map order: a field without tag takes its preset text (when it has
//     one); with extraction on, the file-name fields take the attachment's names, the path
//     fields (PR_ATTACH_PATHNAME_W, PR_ATTACH_LONG_PATHNAME_W) the extracted file's full path
//     and the method field the method; PR_ATTACH_NUM is the caller's; PR_ATTACH_DATA_BIN
//     takes the data (ReadAttachmentData; a failure ends the transfer); the method field the
//     method; any other tag the property read as text through the column's conversions (kept
//     when the read fails).
//  4. A new row, or one with a changed field, runs the new-value statement of every field
//     without tag that has one; a failure ends the transfer.
//  5. With extraction on, the data (the data field's, else read into a temporary field) goes
//     to the file (WriteExtractedFile: inside the folder only). A file that already holds the
//     very bytes stays and the row keeps the data; a file written leaves the row without
//     data (the path and names stand for it). *extracted path gets the full path.
// WriteToAttachment(attach, changed out, error, loaded path out, compare first, keep path):
//  1. The method is the method field's (0 without one); the data field is PR_ATTACH_DATA_BIN's.
//  2. Unless the method is 4, a missing data field is a temporary one. Holding under 2 bytes,
//     it is loaded from the file the path field names, but only when IsLoadablePath allows
//     it (by-reference methods, or inside the extraction folder): another path is refused
//     with a warning ("Attachment file not loaded, it is outside the extraction folder: " +
//     path) and no data is loaded. An unreadable file: "Can't read file:" + path, FALSE.
//  3. Unless the method is 4 without data field, the data goes to the data property of the
//     row's method (a method above 6 is by value; without method field the attachment's):
//     embedded message (WriteEmbeddedMessage), OLE object (HrSetOneProp of the bytes, else
//     WriteOleStorage), binary (HrSetOneProp); a path travels as a property. With compare
//     first the attachment's data is compared first and equal content is not written.
//  4. Every other field with a tag (not PR_ATTACH_NUM, not PR_ATTACH_DATA_BIN, and not
//     PR_ATTACH_PATHNAME_W with keep path) is set from its text through its conversions
//     (CMapiValueEx::SetPropText: RTF, sender mirror); with compare first only when the
//     attachment's text differs. An empty text is not written to a property the attachment
//     lacks. *changed is set (never cleared) for every property visited or written.
// IsContactPicture(picture field out, path out): in contact-picture mode, one mark each for
// method 1, an empty short file name, the data field (the picture field), the long file name
// "ContactPicture.jpg", a path field naming an existing file that IsLoadablePath allows
// (another is refused with the warning above), rendering position -1; four marks and a
// picture field or a path make it the picture; *picture gets the field when it holds data.
#pragma once

#include "base/collections.h"
#include "base/cstring.h"
#include "mapi/mapidefs.h"

class CFieldInformation;

namespace itemhold {

class CDynamicPersistentObject;
class CDynamicFieldInformation;

inline constexpr const wchar_t* kPathRefused = L"Attachment file not loaded, it is outside the extraction folder: ";

class CAttachmentRecord {
public:
    explicit CAttachmentRecord(CDynamicPersistentObject* record = nullptr) : m_record(record) {}

    void SetRecord(CDynamicPersistentObject* record) { m_record = record; }
    CDynamicPersistentObject* GetRecord() const { return m_record; }
    CDynamicFieldInformation* FindFieldByPropTag(ULONG tag) const;

    // Extraction on: the record's flag and folder.
    BOOL Extracts() const;
    // Deleting extracted files: extraction on and the record's flag.
    BOOL DeletesExtracted() const;
    CString ExtractionPath() const;
    BOOL IsContactPictureMode() const;

    BOOL ReadFromAttachment(IAttach* attach, CString& error, LPCTSTR prefix, CString* extractedPath);
    BOOL WriteToAttachment(IAttach* attach, BOOL* changed, CString& error, CString* loadedPath, BOOL compareFirst,
                           BOOL keepPath);
    BOOL IsContactPicture(CDynamicFieldInformation** picture, CString& path);

    void AddWarning(const CString& text) { m_warnings.Add(text); }
    void ReleaseWarnings(CStringArray& into);

private:
    BOOL LoadNamedFile(CFieldInformation* field, const CString& path, int method, CString& error,
                       CString* loadedPath);

    CDynamicPersistentObject* m_record = nullptr;
    CStringArray m_warnings;
};

}  // namespace itemhold
