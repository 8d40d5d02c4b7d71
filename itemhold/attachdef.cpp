#include "itemhold/attachdef.h"

#include "itemhold/fieldcatalogue.h"
#include "mapi/mapitags.h"
#include "outlook/outlook.h"
#include "process/fileapi.h"

namespace {

struct AttachmentFieldRow {
    LPCTSTR name;
    int type;
    ULONG tag;
    bool contactsOnly;
};

constexpr AttachmentFieldRow kAttachmentFields[] = {
    {L"Attachment number", 2, PR_ATTACH_NUM, false},
    {L"Attachment filename", 3, PR_ATTACH_FILENAME_W, false},
    {L"Attachment long filename", 3, PR_ATTACH_LONG_FILENAME_W, false},
    {L"Attachment full path and filename", 3, PR_ATTACH_PATHNAME_W, false},
    {L"Attachment method", 2, PR_ATTACH_METHOD, false},
    {L"Attachment mime tag", 3, PR_ATTACH_MIME_TAG_W, false},
    {L"Attachment rendering position", 2, PR_RENDERING_POSITION, false},
    {L"Attachment content id", 3, PR_ATTACH_CONTENT_ID_W, false},
    {L"Attachment content location", 3, PR_ATTACH_CONTENT_LOCATION_W, false},
    {L"Attachment binary", 9, PR_ATTACH_DATA_BIN, false},
    {L"Attachment display name", 3, PR_DISPLAY_NAME_W, false},
    {L"Attachment is a contact picture", 1, PR_ATTACHMENT_CONTACTPHOTO, true},
    {L"Attachment is hidden", 1, PR_ATTACHMENT_HIDDEN, false},
};

constexpr int kYesNoType = 1;

}  // namespace

CAttachmentDefinition::CAttachmentDefinition(int itemType) {
    CString yesNo;
    yesNo.LoadString(IDS_LIST_YES_NO);
    for (const AttachmentFieldRow& row : kAttachmentFields) {
        if (row.contactsOnly && itemType != orv::outlook::olContactItem) continue;
        CAttachmentField field;
        field.m_name = row.name;
        field.m_type = row.type;
        if (row.type == kYesNoType) field.m_valueList = yesNo;
        field.m_mapiTag = row.tag;
        Add(field);
    }
}

CAttachmentDefinition::~CAttachmentDefinition() {
    m_name.Empty();
    RemoveAll();
}

CAutoDeleteFile::~CAutoDeleteFile() { DeleteFiles(); }

void CAutoDeleteFile::DeleteFiles() {
    for (INT_PTR i = 0; i < m_files.GetSize(); ++i) {
        const CString& path = m_files[i];
        if (path.IsEmpty()) continue;
        if (GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) continue;
        DeleteFileW(path);  // a file that cannot be removed stays, without a message
    }
    m_files.RemoveAll();
}
