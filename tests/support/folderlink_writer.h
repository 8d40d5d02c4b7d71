// Writes a folder link the way the configuration side stores it, through the application
// profile of the running test application: the folder section "Folders\<entry id>" and its
// sub-sections "LinkedFields" (one column description per Outlook field), "MandatoryKey" (one
// description per key or mandatory column, plus the TAB list "MandatoryKey" of the section)
// and "MAPINamedFields", and the values of "Settings" and "Settings\AdminOptions".
//
//   orvtest::FolderLinkWriter link(L"00AB12");
//   link.Link(L"Orders", L"dbo.Contacts");
//   link.Field(L"Subject", L"Title", 12, 50);                // Title varchar(50)
//   link.KeyColumn(L"Id", 4, 4, 1, 1, L"SELECT MAX(Id)+1");  // in the section's key list too
//   link.RawField(L"Body", L"Notes\t12");                     // a stored text as it stands
#pragma once

#include <cstdio>
#include <string>

#include "afx/winapp.h"
#include "base/cstring.h"
#include "framework/core/adminoptions.h"
#include "framework/core/foldersection.h"

namespace orvtest {

class FolderLinkWriter {
public:
    explicit FolderLinkWriter(LPCTSTR folderEntryId) : m_section(GetFolderSection(folderEntryId)) {}

    const CString& Section() const { return m_section; }
    CString SubSection(LPCTSTR name) const { return m_section + L"\\" + name; }

    // "DataSource" and "Table" of the section.
    void Link(LPCTSTR dataSource, LPCTSTR table) const {
        Text(L"DataSource", dataSource);
        Text(L"Table", table);
    }
    void Text(LPCTSTR name, LPCTSTR value) const { App()->WriteProfileString(m_section, name, value); }
    void Number(LPCTSTR name, int value) const { App()->WriteProfileInt(m_section, name, value); }

    // A field's column description: column TAB SQL type TAB size TAB mandatory TAB key, and TAB
    // conversion when one is given.
    void Field(LPCTSTR fieldName, LPCTSTR column, int sqlType, int size, int mandatory = 0, int key = 0,
               LPCTSTR conversion = nullptr) const {
        std::wstring text = std::wstring(column) + L"\t" + Numbers({sqlType, size, mandatory, key});
        if (conversion) text += std::wstring(L"\t") + conversion;
        RawField(fieldName, text.c_str());
    }
    void RawField(LPCTSTR fieldName, LPCTSTR description) const {
        App()->WriteProfileString(SubSection(L"LinkedFields"), fieldName, description);
    }

    // A key or mandatory column: its description (SQL type TAB size TAB mandatory TAB key TAB
    // new-value statement) and its name appended to the section's "MandatoryKey" list.
    void KeyColumn(LPCTSTR column, int sqlType, int size, int mandatory, int key, LPCTSTR newStatement = L"") {
        const std::wstring text = Numbers({sqlType, size, mandatory, key}) + L"\t" + newStatement;
        RawKeyColumn(column, text.c_str());
    }
    void RawKeyColumn(LPCTSTR column, LPCTSTR stored) {
        App()->WriteProfileString(SubSection(L"MandatoryKey"), column, stored);
        if (!m_keyList.IsEmpty()) m_keyList += L"\t";
        m_keyList += column;
        Text(L"MandatoryKey", m_keyList);
    }

    // The TAB list of the user-defined fields the link uses.
    void LinkedUserDefinedFields(LPCTSTR list) const { Text(L"[Linked User Defined Fields]", list); }
    void MapiNamed(LPCTSTR name, LPCTSTR tagText) const {
        App()->WriteProfileString(SubSection(L"MAPINamedFields"), name, tagText);
    }

    static void Setting(LPCTSTR name, int value) { App()->WriteProfileInt(L"Settings", name, value); }
    static void AdminOption(LPCTSTR name, int value) { App()->WriteProfileInt(GetAdminOptionsSection(), name, value); }

private:
    static CWinApp* App() { return AfxGetApp(); }
    static std::wstring Numbers(std::initializer_list<int> values) {
        std::wstring text;
        for (int v : values) {
            if (!text.empty()) text += L"\t";
            text += std::to_wstring(v);
        }
        return text;
    }

    CString m_section;
    CString m_keyList;
};

}  // namespace orvtest
