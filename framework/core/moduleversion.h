// Version resources of modules and the image paths of running programs, for the module lists
// of the configuration's About page.
//
// - CModuleVersion holds a module's fixed file information first (VS_FIXEDFILEINFO), then its
//   whole version data and its translation (language id and code page; before a file is read
//   language 0 and code page 1252). ReadVersionInfo(file) frees the data read before, reads
//   the file's version resource (GetFileVersionInfoSizeW, GetFileVersionInfoW), copies the
//   fixed information from "\" and the first translation from "\VarFileInfo\Translation" when
//   that value has at least 4 bytes; TRUE when the fixed information carries the signature
//   0xFEEF04BD. GetString(key): the text of "\StringFileInfo\<language><code page>\<key>"
//   (four hex digits each), empty when the value is missing.
// - GetProcessImagePath(baseName): the full image path of a running process of this home with
//   that base name (FindProcessByName; a name ending in ".exe" is also looked for without it,
//   as programs carry no extension here); empty when none runs.
#pragma once

#include <vector>

#include "base/cstring.h"
#include "process/fileversion.h"

class CModuleVersion : public VS_FIXEDFILEINFO {
public:
    CModuleVersion();
    virtual ~CModuleVersion() = default;

    BOOL ReadVersionInfo(LPCTSTR fileName);
    CString GetString(LPCTSTR key) const;
    WORD GetLanguage() const { return m_language; }
    WORD GetCodePage() const { return m_codePage; }

private:
    std::vector<BYTE> m_versionData;
    WORD m_language = 0;
    WORD m_codePage = 1252;
};

CString GetProcessImagePath(LPCTSTR baseName);
