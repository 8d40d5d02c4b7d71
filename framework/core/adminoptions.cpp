#include "framework/core/adminoptions.h"

#include <climits>
#include <cwchar>

#include "afx/winapp.h"
#include "framework/core/loadconsts.h"

CString GetAdminOptionsSection() {
    static const CString section = g_settingsSection + g_backslashText + L"AdminOptions";
    return section;
}

namespace {

using S = SettingsSection;
using K = SettingsKind;

// An int without an unset rule.
constexpr SettingsValue Int(S section, const wchar_t* name, int value) {
    return {section, name, K::Int, value, INT_MIN, INT_MAX, value, false, nullptr};
}
// An int read with -1 whose negative values are unset and written back as `value`.
constexpr SettingsValue Unset(S section, const wchar_t* name, int value) {
    return {section, name, K::Int, -1, 0, INT_MAX, value, true, nullptr};
}
constexpr SettingsValue Text(S section, const wchar_t* name, const wchar_t* value = L"") {
    return {section, name, K::Text, 0, 0, 0, 0, false, value};
}

// Each value with who reads it; who writes it (the modules and windows of the system).
constexpr SettingsValue kValues[] = {
    // Settings\AdminOptions
    Int(S::AdminOptions, L"DEBUG", 0),  // item module at start; written by the admin options dialog
    Int(S::AdminOptions, L"OutlookChangeDelay", 0),  // connection module (change queue); admin options dialog
    // Read by the item field links with -1; a negative tolerance is 1 second.
    {S::AdminOptions, L"MaxTimeDifferenceSeconds", K::Int, -1, 0, INT_MAX, 1, true, nullptr},
    Int(S::AdminOptions, L"BlockInspectorRefresh", 0),  // item module; admin options dialog
    // Only 0 and 1 are kept: 2 or more (also the unset state, read with 2) is rewritten 0.
    {S::AdminOptions, L"SQLTrace", K::Int, 2, INT_MIN, 1, 0, true, nullptr},
    Text(S::AdminOptions, L"BlockedFolders"),  // folder scans, link tree; admin options dialog, link tree
    Text(S::AdminOptions, L"BlockedFoldersSep", L","),  // with BlockedFolders; admin options dialog
    Text(S::AdminOptions, L"IncludeFoldersPath"),  // folder scans, link tree; admin options dialog, link tree
    Text(S::AdminOptions, L"IncludeFoldersPathSep", L","),  // with IncludeFoldersPath; admin options dialog
    Unset(S::AdminOptions, L"BlockSQLServerFastForward", 0),  // SQL object; admin options dialog
    Unset(S::AdminOptions, L"ForceForwardOnly", 0),  // SQL object; admin options dialog
    Unset(S::AdminOptions, L"DefaultDBVarcharLength", 128),  // SQL object; registry only
    Unset(S::AdminOptions, L"ExecInThread", 0),  // object factory (all modules); admin options dialog
    Int(S::AdminOptions, L"BlockCountSQLStmt", 0),  // item module before Load all; admin options dialog
    Unset(S::AdminOptions, L"IgnoreStoresCheck", 0),  // connection module (store check); admin options dialog
    Unset(S::AdminOptions, L"LogFilePerSync", 0),  // run log of the database interface; registry only
    Int(S::AdminOptions, L"UseStatusBar", 1),  // database interface runs; options page
    Int(S::AdminOptions, L"BlockMessageBox", 0),  // application objects of all modules; options page
    {S::AdminOptions, L"MaxDBDetectExec", K::Int, -1, 1, INT_MAX, 3, true, nullptr},
    Text(S::AdminOptions, L"OfflineFile"),  // connection module (offline changes), written back when empty
    Int(S::AdminOptions, L"TaskRun", 0),  // connection module polls and resets it; the outside scheduler sets it
    Text(S::AdminOptions, L"TaskName"),  // connection module; the outside scheduler
    Int(S::AdminOptions, L"AutoRunExit", 0),  // nobody reads it; connection module after a scheduled run
    Int(S::AdminOptions, L"RelinkFolders", 0),  // connection module at start, reset when taken; set by hand
    Unset(S::AdminOptions, L"ForceDBCursor", 0),  // item module (second connection); registry only
    // item module with ForceDBCursor; registry only:
    {S::AdminOptions, L"RowsetSize", K::Int, -1, 1, INT_MAX, 20, true, nullptr},
    Unset(S::AdminOptions, L"MaxItemsScan", 50),  // item field links (user-defined fields); registry only
    // Read and written by the add-in through the registry itself (milliseconds).
    {S::AdminOptions, L"OutlookStartDelay", K::Int, 200, 1, INT_MAX, 200, true, nullptr},
    {S::AdminOptions, L"Password", K::Binary, 0, 0, 0, 0, false, nullptr},
    // Settings
    Int(S::Settings, L"ShowReadonlyFields", 1),  // field links, link page; admin options dialog
    Int(S::Settings, L"ShowMapiNamedFields", 0),  // field links, link page; admin options dialog, item module
    Unset(S::Settings, L"IgnoreRowsAffected", 0),  // run-time table records; admin options dialog
    Text(S::Settings, L"CacheFile"),  // connection module (key cache); admin options dialog
    Int(S::Settings, L"ScanCache", 0),  // item module (key array); admin options dialog
    Int(S::Settings, L"CacheFileRebuild", 0),  // connection module, reset when taken; key storage conversion
    Text(S::Settings, L"Options"),  // database interface, ribbon; options page, ribbon
    Text(S::Settings, L"LogDirectory"),  // database interface; options page
    Int(S::Settings, L"NTLog", 0),  // database interface; options page
    Text(S::Settings, L"Synchronize"),  // database interface, synchronize page; synchronize page
    Int(S::Settings, L"SynchronizeGridSortCol", 3),
    Int(S::Settings, L"SynchronizeGridSortType", 0),
    Text(S::Settings, L"OpenSharedMailbox"),  // connection module, link tree; link tree
    Text(S::Settings, L"OpenSharedMailboxMail"),  // connection module, link tree; link tree
    Text(S::Settings, L"Folder", L"200,100,100"),
    Unset(S::Settings, L"ShowSysTables", 0),
    Text(S::Settings, L"InitDir"),
    Text(S::Settings, L"Link"),
    Text(S::Settings, L"Attachments"),
    Int(S::Settings, L"PrimKeyStoreType", 0),  // key storage, link page; key defaults dialog
    Text(S::Settings, L"PrimKeyDirectory"),  // key storage, link page; key defaults dialog
    Text(S::Settings, L"ConvDate", L"47,256"),
    Text(S::Settings, L"ConvLong", L"94,83,71"),
    Text(S::Settings, L"PrimaryKey", L"94,76,169"),
    Int(S::Settings, L"BringToTop", 1),
    Int(S::Settings, L"AutoScroll", 1),
    // Values below 100 stand for 4000 lines (not written back).
    {S::Settings, L"MaxProgressRows", K::Int, 4000, 100, INT_MAX, 4000, false, nullptr},  // progress window
    Int(S::Settings, L"ShowDetails", 1),  // progress window; progress window
    Unset(S::Settings, L"BlockToolbarLoad", 0),  // connection module (ribbon); registry only
    Unset(S::Settings, L"BlockToolbarBitmapLoad", 0),  // connection module (images); registry only
    Int(S::Settings, L"ShowToolbarException", 0),  // connection module; registry only
    Unset(S::Settings, L"PublishCOMAddin", 0),  // connection module; registry only
};

int ReadInt(SettingsSection section, LPCTSTR name, bool mayWrite) {
    const SettingsValue* value = FindSettingsValue(section, name);
    CWinApp* app = AfxGetApp();
    if (!value || value->kind != SettingsKind::Int)
        return app ? static_cast<int>(app->GetProfileInt(GetSettingsSectionName(section), name, 0)) : 0;
    if (!app) return value->fallback;
    const int read = static_cast<int>(app->GetProfileInt(GetSettingsSectionName(section), name, value->readWith));
    if (read >= value->minimum && read <= value->maximum) return read;
    if (mayWrite && value->writeBack) WriteSettingsInt(section, name, value->fallback);
    return value->fallback;
}

}  // namespace

CString GetSettingsSectionName(SettingsSection section) {
    return section == SettingsSection::AdminOptions ? GetAdminOptionsSection() : g_settingsSection;
}

std::span<const SettingsValue> GetSettingsValues() { return kValues; }

const SettingsValue* FindSettingsValue(SettingsSection section, LPCTSTR name) {
    if (!name) return nullptr;
    for (const SettingsValue& value : kValues)
        if (value.section == section && std::wcscmp(value.name, name) == 0) return &value;
    return nullptr;
}

int ReadSettingsInt(SettingsSection section, LPCTSTR name) { return ReadInt(section, name, true); }

int PeekSettingsInt(SettingsSection section, LPCTSTR name) { return ReadInt(section, name, false); }

CString ReadSettingsText(SettingsSection section, LPCTSTR name) {
    const SettingsValue* value = FindSettingsValue(section, name);
    const wchar_t* fallback = value && value->kind == SettingsKind::Text ? value->text : L"";
    CWinApp* app = AfxGetApp();
    return app ? app->GetProfileString(GetSettingsSectionName(section), name, fallback) : CString(fallback);
}

BOOL WriteSettingsInt(SettingsSection section, LPCTSTR name, int value) {
    CWinApp* app = AfxGetApp();
    return app && app->WriteProfileInt(GetSettingsSectionName(section), name, value);
}

BOOL WriteSettingsText(SettingsSection section, LPCTSTR name, LPCTSTR value) {
    CWinApp* app = AfxGetApp();
    return app && app->WriteProfileString(GetSettingsSectionName(section), name, value ? value : L"");
}
