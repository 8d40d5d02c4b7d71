// Constants and shared objects that every module builds when it is loaded.
//
// Each module links the framework statically, so each has its own copy of everything here,
// built once per module by the C++ run time before the module's entry runs, in the order of
// loadconsts.cpp (the texts of the module's main source file first: the product name, then
// the backslash; then the other shared texts, the folder-link part names, the constant
// values and the load-time objects). Destruction runs in the reverse order at unload.
// Nothing here reads an object of another source file while it is built.
//
// The texts, part names and constant values never change after load. g_outlookVersionText
// is set by the Outlook access code, g_tableAliasPool grows and shrinks with the persistent
// objects (one thread, no lock), g_datePickerMenuText stays empty. The critical sections are
// recursive; where two are held together the order is g_progressCreateLock or
// g_progressUsersLock before g_progressWindowLock, g_statusCreateLock before
// g_statusWindowLock. g_minDate and g_maxDate live in date.h (constant data).
//
// g_tableAliasPool, g_odbcEnvironmentLock and g_sqlTraceLock are the very objects the
// database layer uses (persistent.cpp, odbcobject.cpp and sqltrace.cpp reach them through the
// functions below). They are made on first use, so that an object built by a static
// initialiser of another source file finds them ready, and freed when the module unloads,
// after the objects of this and the later source files: an object of an earlier source file
// that uses one while it is destroyed (an application's prototypes, the last ODBC object, a
// trace written during the unload) makes it anew instead of using a destroyed one.
#pragma once

#include <vector>

#include "base/collections.h"
#include "base/cstring.h"
#include "com/comstr.h"
#include "com/variant.h"
#include "afx/imagelist.h"
#include "framework/core/ownprops.h"
#include "sync/afxmt.h"

// Shared texts.
extern const CString g_productName;       // "Orvantis"
extern const CString g_backslashText;     // "\\"
extern const CString g_emptyText;         // ""
extern const CString g_commaText;         // ","
extern const CString g_settingsSection;   // "Settings"
extern const CString g_smtpAddressType;   // "SMTP"
extern const CString g_semicolonText;     // ";"
extern const CString g_spaceText;         // " "
extern const CString g_dashText;          // "-"
extern const CString g_quoteText;         // "\""

// Names of the parts of a folder link, as the link settings file writes them.
extern const CString g_linkPartFields;                       // "Fields"
extern const CString g_linkPartPrimaryKeys;                  // "PrimaryKeys"
extern const CString g_linkPartMandatoryKeys;                // "MandatoryKeys"
extern const CString g_linkPartWhereFilter;                  // "WhereFilter"
extern const CString g_linkPartFolderOptions;                // "FolderOptions"
extern const CString g_linkPartOptionsWhereFilter;           // "OptionsWhereFilter"
extern const CString g_linkPartInsertSQLCmd;                 // "InsertSQLCmd"
extern const CString g_linkPartUpdateSQLCmd;                 // "UpdateSQLCmd"
extern const CString g_linkPartDeleteSQLCmd;                 // "DeleteSQLCmd"
extern const CString g_linkPartStartSQLCmd;                  // "StartSQLCmd"
extern const CString g_linkPartEndSQLCmd;                    // "EndSQLCmd"
extern const CString g_linkPartDBDetectSQL;                  // "DBDetectSQL"
extern const CString g_linkPartDBDetectUpdateSQL;            // "DBDetectUpdateSQL"
extern const CString g_linkPartDBDetectEnable;               // "DBDetectEnable"
extern const CString g_linkPartDBDetectExecSeconds;          // "DBDetectExecSeconds"
extern const CString g_linkPartDisableToolbarButtons;        // "DisableToolbarButtons"
extern const CString g_linkPartAttachmentExtractionPath;     // "AttachmentExtractionPath"
extern const CString g_linkPartAttachmentExtractionEnabled;  // "AttachmentExtractionEnabled"
extern const CString g_linkPartDeleteAttachmentExtraction;   // "DeleteAttachmentExtraction"
extern const CString g_linkPartParentColumn;                 // "[ParentColumn]"
extern const CString g_linkPartWhereOptions;                 // "WHEREOPTIONS"
extern const CString g_linkPartWhere;                        // "WHERE"
extern const CString g_linkPartOptions;                      // "OPTIONS"
extern const CString g_linkPartSeparator;                    // "="
// The folder-link part names above, in their order.
const std::vector<const CString*>& GetFolderLinkPartNames();

// Constant values for calls into Outlook.
// The property-accessor name of the SMTP address (MAPI property tag 0x39FE001E).
extern const _bstr_t g_smtpAddressProperty;
// VT_BOOL holding VARIANT_TRUE.
extern const VARIANT g_variantTrue;

// Load-time objects.
extern CMapOurProps g_ownPropertyNames;
extern CString g_outlookVersionText;
extern CStringArray& g_tableAliasPool;
extern CImageList g_progressImageList;  // no image list created at load
extern CString g_datePickerMenuText;
extern CCriticalSection g_progressUsersLock;
extern CCriticalSection g_progressWindowLock;
extern CCriticalSection g_progressCreateLock;
extern CCriticalSection g_statusWindowLock;
extern CCriticalSection g_statusCreateLock;
extern CCriticalSection& g_odbcEnvironmentLock;
extern CCriticalSection& g_sqlTraceLock;

namespace orv::core {
// The objects of g_tableAliasPool, g_odbcEnvironmentLock and g_sqlTraceLock, made on first use.
CStringArray& TableAliasPool();
CCriticalSection& OdbcEnvironmentLock();
CCriticalSection& SqlTraceLock();
}  // namespace orv::core

// The names of the objects above in the order in which this module built them.
const std::vector<const char*>& GetLoadTimeOrder();
