#include "framework/controls/griddllversions.h"

#include "afx/winapp.h"
#include "framework/core/moduleversion.h"
#include "process/process.h"

IMPLEMENT_DYNAMIC(CGridDllVersions, CGridColCustomize)

const wchar_t* const CGridDllVersions::kVersionKeyNames[kVersionKeys] = {
    L"FileVersion",    L"CompanyName",      L"FileDescription", L"InternalName",
    L"LegalCopyright", L"OriginalFilename", L"ProductName",     L"ProductVersion"};

namespace {

CString PathOf(HMODULE module) {
    wchar_t path[4096] = {};
    const DWORD length = ::GetModuleFileNameW(module, path, 4096);
    return length > 0 && length < 4096 ? CString(path) : CString();
}

// The full path of a module name as the grid shows it; empty when none was found.
CString FindModulePath(const CString& name) {
    CString path;
    if (HMODULE loaded = ::GetModuleHandleW(name)) {
        path = PathOf(loaded);
    } else {
        CString lower = name;
        lower.MakeLower();
        if (lower.Find(L".exe") >= 0) {
            path = GetProcessImagePath(name);
        } else {
            CString directory = PathOf(AfxGetInstanceHandle());
            const int slash = directory.ReverseFind(L'/');
            if (slash > 0) {
                directory = directory.Left(slash);
                wchar_t found[4096] = {};
                const DWORD length = ::SearchPathW(directory, name, nullptr, 4096, found, nullptr);
                if (length > 0 && length < 4096) path = found;
            }
        }
    }
    return !path.IsEmpty() && path[0] == L'/' ? path : CString();
}

}  // namespace

BOOL CGridDllVersions::ShowModuleVersions(const CStringArray* names) {
    CWaitCursor wait;
    CString columns;
    columns.LoadString(IDS_COLUMNS);
    SetColumnsText(columns);
    if (!names) return TRUE;
    ResetContent();
    SetExtendedStyle(GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    CString notFound;
    notFound.LoadString(IDS_FILE_NOT_FOUND);
    for (INT_PTR i = 0; i < names->GetSize(); ++i) {
        const CString& name = names->GetAt(i);
        CModuleVersion version;
        BOOL valid = version.ReadVersionInfo(name);
        const CString path = FindModulePath(name);
        if (!valid && !path.IsEmpty()) valid = version.ReadVersionInfo(path);
        CStringArray cells;
        cells.Add(name);
        if (valid) {
            for (const wchar_t* key : kVersionKeyNames) cells.Add(version.GetString(key));
            if (!path.IsEmpty()) cells.Add(path);
        } else {
            cells.Add(notFound);
        }
        AddItemColumns(cells);
    }
    AutoSizeVisibleColumns(LVSCW_AUTOSIZE);
    return TRUE;
}

CString CGridDllVersions::RowsAsMailText() {
    CString text;
    const int rows = GetCount();
    for (int row = 0; row < rows; ++row) {
        CString line;
        GetItemText(row, line);
        line.Replace(L"\t", L"\n");
        line.TrimRight(L"\n");  // the empty cells after the last text
        text += L"\n----------\n";
        text += line;
    }
    return text;
}
