// CDynWhereParam: the placeholders of a folder link's user-written SQL (WHERE filter, user
// commands) and their values of the moment of use.
//
// SetParams(db login, db user name, Outlook user, folder) empties the map and sets, in this
// order:
//   "{WINDOWS_USER}"                 GetUserNameW (260 characters)
//   "{WINDOWS_NT_USER}"              GetUserNameExW(NameSamCompatible) (260 characters)
//   "{OUTLOOK_USER}"                 the Outlook user's name    } only when that name is
//   "{OUTLOOK_USER_EMAIL}"           the Outlook user's e-mail  } not empty
//   "{DB_LOGIN_USER}"                the login name of the connection
//   "{DB_USER_NAME}"                 the user name the data source reports
//   "{OUTLOOK_FOLDER_FULL}"          the folder's full path
//   "{OUTLOOK_FOLDER_NAME}"          the path after its last "\" (the whole path when it has
//                                    none or ends with one)
//   "{COMPUTER_NAME}"                GetComputerNameW (16 characters)
//   "{EXCHANGE_FOLDER_OWNER}"        the folder record's owner name
//   "{EXCHANGE_FOLDER_OWNER_ENTRYID}" its owner entry id
//   "{EXCHANGE_FOLDER_OWNER_EMAIL}"  its e-mail address
//   "{EXCHANGE_FOLDER_USER_NAME}"    its user name
// Every other placeholder is always present (empty when its source is empty or its call
// fails). The map holds each value with every "'" doubled. A null user or folder record
// counts as empty. Returns TRUE.
//
// Replace(text) replaces the placeholders of the map in one pass from left to right (exact,
// case-sensitive names; unknown ones stay as they are). A value that was put in is never
// searched for placeholders again, and no value can end the literal it stands in:
// - inside a '...' literal the value goes in with "'" doubled (Owner='{OUTLOOK_USER}' becomes
//   Owner='O''Neil');
// - inside a "..." identifier with '"' doubled;
// - outside quotes a value of letters, digits and "_" only (a name, as in
//   {DB_LOGIN_USER}.Contacts) or a number (an optional sign, digits, at most one decimal
//   point) goes in bare, a negative number behind a "-" after a blank (so that no "--"
//   comment begins); any other value goes in as a '...' literal with "'" doubled, so that it
//   stays one value.
// With backslashEscapes (a server that reads "\" as an escape inside '...' literals) every
// "\" of a value that goes into such a literal is doubled as well, so a trailing "\" cannot
// swallow the closing quote, and the statement's own "\x" inside a literal is read as the
// server reads it (an escaped "'" does not end the literal).
//
// GetParamNames(names, exclude, quoted) appends every placeholder name of the map except
// `exclude` (null: none excluded), as "'<name>'" when quoted.
//
// The object lives for one replacement: construct, SetParams, Replace, destroy.
#pragma once

#include "base/collections.h"
#include "base/cstring.h"
#include "framework/data/linkinfo.h"

class CDynWhereParam {
public:
    CDynWhereParam() = default;
    virtual ~CDynWhereParam();

    virtual BOOL SetParams(LPCTSTR dbLoginUser, LPCTSTR dbUserName, const COutlookUserInfo* outlookUser,
                           const CExchangeFolderInfo* folder);

    void Replace(CString& text, BOOL backslashEscapes = FALSE) const;
    void GetParamNames(CStringArray& names, LPCTSTR exclude, BOOL quoted) const;

    const CMapStringToString& GetParams() const { return m_params; }

protected:
    // Stores the value under the placeholder with every "'" doubled.
    void SetParam(LPCTSTR name, const CString& value);

    CMapStringToString m_params;
};

// The folder name of a folder path: the part after the last "\"; the whole path when it has
// no "\" or ends with one.
CString FolderNameOfPath(const CString& path);
