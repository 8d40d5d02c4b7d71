// The values of a folder link's "Attachments" sub-section that the attachments page owns
// besides the values it shares with the link page (CFolderLinkRecord with attachments on), and
// the sub-section "ParentMappings" below it.
//
// CAttachmentLinkValues, in their order: "AttachmentSupport" (absent: off),
// "UseParentConnection" (absent: on), "ExtractionFullPath" (text, absent: empty),
// "ExtractionEnabled" and "DeleteExtractedFiles" (absent: off). Flags are written 1 or 0 and
// count as on only when they are 1. Load(section) reads them; Save(section) writes them in
// that order and stops at the first write the registry refuses (its HRESULT, with an error
// text naming the value).
//
// "ParentMappings": one text value per attachment-table column that repeats a parent key
// column; the value's name is the column, its data the parent key column.
// - ReadParentMappings(section, columns): every column link's parent-mapping text becomes the
//   value of its name (empty when there is none).
// - WriteParentMappings(section, columns): the sub-section is emptied first, so that a mapping
//   taken away does not come back at the next read; then every column link with a parent-
//   mapping text is written. The first failure ends it with its HRESULT.
#pragma once

#include "base/cstring.h"
#include "com/comtypes.h"

class CDBFieldLinkArray;

class CAttachmentLinkValues {
public:
    void Load(LPCTSTR section);
    HRESULT Save(LPCTSTR section) const;

    BOOL m_support = FALSE;
    BOOL m_useParentConnection = TRUE;
    CString m_extractionPath;
    BOOL m_extractionEnabled = FALSE;
    BOOL m_deleteExtracted = FALSE;
};

CString ParentMappingsSection(LPCTSTR section);
void ReadParentMappings(LPCTSTR section, CDBFieldLinkArray& columns);
HRESULT WriteParentMappings(LPCTSTR section, const CDBFieldLinkArray& columns);
