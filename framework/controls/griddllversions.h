// CGridDllVersions: a grid (CGridColCustomize) of modules with the texts of their version
// resources and their full paths.
//
// ShowModuleVersions(names) with the wait cursor: the ten column headers of string 61911
// ("File Name", "FileVersion", "CompanyName", "FileDescription", "InternalName",
// "LegalCopyright", "OriginalFilename", "ProductName", "ProductVersion", "FullPath"); without
// names that is all. Otherwise the rows are emptied, full-row selection is turned on and each
// name gets one row, in order:
// - the version resource is read under the bare name (CModuleVersion, core/moduleversion.h);
// - its full path: the module's file when it is loaded in this process; else, for a name
//   containing ".exe" (any case), the image of the running process of that name
//   (GetProcessImagePath), none when it does not run; else the file of that name beside the
//   module that holds this grid (SearchPathW in its directory). Only an absolute path counts;
// - when the bare name's resource was valid, or a path was found and its resource is: the name,
//   the eight texts of the translation's string block (empty when missing) and the path;
//   otherwise the name and string 61894 "File not found!".
// Then every visible column is sized to its contents. Answers TRUE. RowsAsMailText: the rows in
// list order, each "\n----------\n" followed by its text with every TAB a line feed (the
// empty cells at its end left out).
#pragma once

#include "framework/controls/gridcolcustomize.h"

class CGridDllVersions : public CGridColCustomize {
    DECLARE_DYNAMIC(CGridDllVersions)

public:
    enum : UINT { IDS_COLUMNS = 61911, IDS_FILE_NOT_FOUND = 61894 };
    static constexpr int kVersionKeys = 8;
    static const wchar_t* const kVersionKeyNames[kVersionKeys];

    CGridDllVersions() = default;
    ~CGridDllVersions() override = default;

    BOOL ShowModuleVersions(const CStringArray* names);
    CString RowsAsMailText();
};
