// The module's load-time constants and objects, in the order in which they are built.
#include "framework/core/loadconsts.h"

#include <atomic>

namespace {

std::vector<const char*>& LoadOrder() {
    static std::vector<const char*> order;
    return order;
}

// Notes that the object defined just before it has been built.
struct LoadMark {
    explicit LoadMark(const char* name) { LoadOrder().push_back(name); }
};

}  // namespace

#define ORV_BUILT(name) static const LoadMark name##_built(#name)

namespace {

// The objects of the database layer's shared pool and locks (loadconsts.h). The slots are
// constant-initialised, so they are usable before any initialiser of the module runs; the
// objects are made on first use and freed when the module unloads, after every object of
// this and the later source files is gone. An object of an earlier source file that uses
// one while it is destroyed makes it anew.
std::atomic<CStringArray*> s_tableAliasPool{nullptr};
std::atomic<CCriticalSection*> s_odbcEnvironmentLock{nullptr};
std::atomic<CCriticalSection*> s_sqlTraceLock{nullptr};

template <class T>
T& MadeOnFirstUse(std::atomic<T*>& slot) {
    T* object = slot.load(std::memory_order_acquire);
    if (object) return *object;
    auto* fresh = new T;
    if (slot.compare_exchange_strong(object, fresh, std::memory_order_acq_rel)) return *fresh;
    delete fresh;  // another thread was first
    return *object;
}

struct SharedObjectsUnload {
    ~SharedObjectsUnload() {
        delete s_tableAliasPool.exchange(nullptr, std::memory_order_acq_rel);
        delete s_odbcEnvironmentLock.exchange(nullptr, std::memory_order_acq_rel);
        delete s_sqlTraceLock.exchange(nullptr, std::memory_order_acq_rel);
    }
} g_sharedObjectsUnload;

}  // namespace

// The texts of the module's main source file.
const CString g_productName(L"Orvantis");
ORV_BUILT(g_productName);
const CString g_backslashText(L"\\");
ORV_BUILT(g_backslashText);

// The other shared texts.
const CString g_emptyText;
ORV_BUILT(g_emptyText);
const CString g_commaText(L",");
ORV_BUILT(g_commaText);

// Folder-link part names.
const CString g_linkPartFields(L"Fields");
const CString g_linkPartPrimaryKeys(L"PrimaryKeys");
const CString g_linkPartMandatoryKeys(L"MandatoryKeys");
const CString g_linkPartWhereFilter(L"WhereFilter");
const CString g_linkPartFolderOptions(L"FolderOptions");
const CString g_linkPartOptionsWhereFilter(L"OptionsWhereFilter");
const CString g_linkPartInsertSQLCmd(L"InsertSQLCmd");
const CString g_linkPartUpdateSQLCmd(L"UpdateSQLCmd");
const CString g_linkPartDeleteSQLCmd(L"DeleteSQLCmd");
const CString g_linkPartStartSQLCmd(L"StartSQLCmd");
const CString g_linkPartEndSQLCmd(L"EndSQLCmd");
const CString g_linkPartDBDetectSQL(L"DBDetectSQL");
const CString g_linkPartDBDetectUpdateSQL(L"DBDetectUpdateSQL");
const CString g_linkPartDBDetectEnable(L"DBDetectEnable");
const CString g_linkPartDBDetectExecSeconds(L"DBDetectExecSeconds");
const CString g_linkPartDisableToolbarButtons(L"DisableToolbarButtons");
const CString g_linkPartAttachmentExtractionPath(L"AttachmentExtractionPath");
const CString g_linkPartAttachmentExtractionEnabled(L"AttachmentExtractionEnabled");
const CString g_linkPartDeleteAttachmentExtraction(L"DeleteAttachmentExtraction");
const CString g_linkPartParentColumn(L"[ParentColumn]");
const CString g_linkPartWhereOptions(L"WHEREOPTIONS");
const CString g_linkPartWhere(L"WHERE");
const CString g_linkPartOptions(L"OPTIONS");
const CString g_linkPartSeparator(L"=");
ORV_BUILT(g_linkPartNames);

// Texts of the source files that use them.
const CString g_settingsSection(L"Settings");
ORV_BUILT(g_settingsSection);
const CString g_smtpAddressType(L"SMTP");
ORV_BUILT(g_smtpAddressType);
const CString g_semicolonText(L";");
ORV_BUILT(g_semicolonText);
const CString g_spaceText(L" ");
ORV_BUILT(g_spaceText);
const CString g_dashText(L"-");
ORV_BUILT(g_dashText);
const CString g_quoteText(L"\"");
ORV_BUILT(g_quoteText);

// Constant values for calls into Outlook.
const _bstr_t g_smtpAddressProperty(L"http://schemas.microsoft.com/mapi/proptag/0x39FE001E");
ORV_BUILT(g_smtpAddressProperty);
namespace {
VARIANT MakeVariantTrue() {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BOOL;
    v.boolVal = VARIANT_TRUE;
    return v;
}
}  // namespace
const VARIANT g_variantTrue = MakeVariantTrue();
ORV_BUILT(g_variantTrue);

// Load-time objects.
CMapOurProps g_ownPropertyNames;
ORV_BUILT(g_ownPropertyNames);
CString g_outlookVersionText;
ORV_BUILT(g_outlookVersionText);
CStringArray& g_tableAliasPool = orv::core::TableAliasPool();
ORV_BUILT(g_tableAliasPool);
CImageList g_progressImageList;
ORV_BUILT(g_progressImageList);
CString g_datePickerMenuText;
ORV_BUILT(g_datePickerMenuText);
CCriticalSection g_progressUsersLock;
ORV_BUILT(g_progressUsersLock);
CCriticalSection g_progressWindowLock;
ORV_BUILT(g_progressWindowLock);
CCriticalSection g_progressCreateLock;
ORV_BUILT(g_progressCreateLock);
CCriticalSection g_statusWindowLock;
ORV_BUILT(g_statusWindowLock);
CCriticalSection g_statusCreateLock;
ORV_BUILT(g_statusCreateLock);
CCriticalSection& g_odbcEnvironmentLock = orv::core::OdbcEnvironmentLock();
ORV_BUILT(g_odbcEnvironmentLock);
CCriticalSection& g_sqlTraceLock = orv::core::SqlTraceLock();
ORV_BUILT(g_sqlTraceLock);

CStringArray& orv::core::TableAliasPool() { return MadeOnFirstUse(s_tableAliasPool); }

CCriticalSection& orv::core::OdbcEnvironmentLock() { return MadeOnFirstUse(s_odbcEnvironmentLock); }

CCriticalSection& orv::core::SqlTraceLock() { return MadeOnFirstUse(s_sqlTraceLock); }

const std::vector<const CString*>& GetFolderLinkPartNames() {
    static const std::vector<const CString*> names = {
        &g_linkPartFields, &g_linkPartPrimaryKeys, &g_linkPartMandatoryKeys, &g_linkPartWhereFilter,
        &g_linkPartFolderOptions, &g_linkPartOptionsWhereFilter, &g_linkPartInsertSQLCmd, &g_linkPartUpdateSQLCmd,
        &g_linkPartDeleteSQLCmd, &g_linkPartStartSQLCmd, &g_linkPartEndSQLCmd, &g_linkPartDBDetectSQL,
        &g_linkPartDBDetectUpdateSQL, &g_linkPartDBDetectEnable, &g_linkPartDBDetectExecSeconds,
        &g_linkPartDisableToolbarButtons, &g_linkPartAttachmentExtractionPath,
        &g_linkPartAttachmentExtractionEnabled, &g_linkPartDeleteAttachmentExtraction, &g_linkPartParentColumn,
        &g_linkPartWhereOptions, &g_linkPartWhere, &g_linkPartOptions, &g_linkPartSeparator};
    return names;
}

const std::vector<const char*>& GetLoadTimeOrder() { return LoadOrder(); }
