// Attachment fields: the fixed pseudo-fields through which an item's attachments travel to
// and from the attachment table of a folder link (one row per attachment), and the list of
// temporary files the attachment transfer leaves behind.
//
// CAttachmentDefinition(item type) lists the pseudo-fields of a folder in this order (the
// position counts from 0; the link building gives each the field id 80000 + position):
//    0 "Attachment number"                  2 long     PR_ATTACH_NUM
//    1 "Attachment filename"                3 text     PR_ATTACH_FILENAME_W
//    2 "Attachment long filename"           3 text     PR_ATTACH_LONG_FILENAME_W
//    3 "Attachment full path and filename"  3 text     PR_ATTACH_PATHNAME_W
//    4 "Attachment method"                  2 long     PR_ATTACH_METHOD
//    5 "Attachment mime tag"                3 text     PR_ATTACH_MIME_TAG_W
//    6 "Attachment rendering position"      2 long     PR_RENDERING_POSITION
//    7 "Attachment content id"              3 text     PR_ATTACH_CONTENT_ID_W
//    8 "Attachment content location"        3 text     PR_ATTACH_CONTENT_LOCATION_W
//    9 "Attachment binary"                  9 binary   PR_ATTACH_DATA_BIN
//   10 "Attachment display name"            3 text     PR_DISPLAY_NAME_W
//   11 "Attachment is a contact picture"    1 yes/no   PR_ATTACHMENT_CONTACTPHOTO (contacts only)
//   11 or 12 "Attachment is hidden"         1 yes/no   PR_ATTACHMENT_HIDDEN
// A contact folder (item type 2) has 13 fields, every other folder 12. The two yes/no fields
// carry the value list of string 60106 ("FALSE", "0", "TRUE", "1" separated by TABs), the
// others none. The definition's id is always 61001, the id under which the attachment record
// hangs on the main record; its name is empty.
//
// CAutoDeleteFile keeps full paths of temporary files. DeleteFiles removes, in list order,
// every listed file that exists (empty paths are skipped; a file that cannot be removed stays
// without a message) and empties the list; the destructor calls DeleteFiles. Files are
// reached through the platform's file functions.
#pragma once

#include "base/coll_array.h"
#include "base/collections.h"
#include "base/cstring.h"
#include "base/wintypes.h"

inline constexpr UINT kAttachmentDefinitionId = 61001;

struct CAttachmentField {
    CString m_name;
    int m_type = 0;         // Outlook field type code: 1 yes/no, 2 long, 3 text, 9 binary
    CString m_valueList;    // the yes/no list for yes/no fields, else empty
    ULONG m_mapiTag = 0;
};

class CAttachmentDefinition : public CArray<CAttachmentField> {
public:
    explicit CAttachmentDefinition(int itemType);
    ~CAttachmentDefinition() override;

    UINT GetDefinitionId() const { return m_definitionId; }
    const CString& GetName() const { return m_name; }

private:
    CString m_name;
    UINT m_definitionId = kAttachmentDefinitionId;
};

class CAutoDeleteFile {
public:
    CAutoDeleteFile() = default;
    virtual ~CAutoDeleteFile();

    CAutoDeleteFile(const CAutoDeleteFile&) = delete;
    CAutoDeleteFile& operator=(const CAutoDeleteFile&) = delete;

    void DeleteFiles();

    CStringArray m_files;
};
