// CLinkAdvancedParams: a folder link's advanced settings, kept in its profile section
// "Folders\%s" (GetFolderSection).
//
// Fields, in order: the change detection part (on/off; the polling seconds as decimal text;
// the detection query; the statement run after changes were taken over), then the key file
// path, the key store type (0 on the Outlook items, 1 in the key file) and the Outlook filter.
// A new record has detection off, the seconds "30", empty texts and store type 0.
//
// - Load(section) reads "EnableDBChangeDetection" (on exactly when 1; default 0),
//   "DBDetectionSeconds" (default 30, held as its decimal text), "DBDetectionSQL",
//   "DBDetectionUpdateSQL", "PrimKeyStoreType" (default 0), "PrimKeyFile" and "OutlookFilter"
//   (texts, default empty) through the module's application profile. A store type other than
//   0 with a key file of fewer than 2 characters becomes 0. Without an application object
//   the record keeps its values and Load answers FALSE.
// - Save(section) writes the same seven values in the same order: the flag as 1 or 0, the
//   seconds as the number of the text (0 when it is empty or no number), then the texts and
//   the store type. FALSE when there is no application object or a write failed (the
//   remaining values are still written).
//
// CToolbarButtonsParams: a folder link's four toolbar switches, in order disable load all,
// load item, store all, store item ("DisableTBARLoadAll", "DisableTBARLoadItem",
// "DisableTBARStoreAll", "DisableTBARStoreItem"; 1 disables). Load(section) reads them
// (default 0); FALSE without an application object.
// CAttachmentExtractionParams: the attachment table's extraction record: enabled
// ("ExtractionEnabled"), delete extracted files ("DeleteExtractedFiles") and the directory
// ("ExtractionFullPath").
#pragma once

#include "base/cstring.h"

class CDBDetectionParams {
public:
    BOOL m_enabled = FALSE;
    CString m_seconds = L"30";
    CString m_detectionSql;
    CString m_updateSql;
};

class CLinkAdvancedParams {
public:
    CDBDetectionParams m_detection;
    CString m_primKeyFile;
    int m_primKeyStoreType = 0;
    CString m_outlookFilter;

    BOOL Load(LPCTSTR section);
    BOOL Save(LPCTSTR section) const;
};

class CToolbarButtonsParams {
public:
    int m_disableLoadAll = 0;
    int m_disableLoadItem = 0;
    int m_disableStoreAll = 0;
    int m_disableStoreItem = 0;

    BOOL Load(LPCTSTR section);
};

class CAttachmentExtractionParams {
public:
    int m_enabled = 0;
    int m_deleteExtractedFiles = 0;
    CString m_directory;
};
