// Free utility functions of the framework: running processes by name, string arrays as
// SAFEARRAYs of BSTR inside VARIANTs, owning containers, duplicate removal and small texts.
//
// - FindProcessByName(name, holder): the first running process (in the order of the
//   process list) whose module base name equals the name ignoring case; processes that
//   cannot be opened are skipped. On a match a holder gets the open handle (closing its
//   previous one), the base name and an empty path. Processes are opened for querying only.
// - CProcessInfo owns one process handle (closed by the destructor); GetBaseName and
//   GetModulePath read the process's main module on first request and cache the text.
// - StringArrayToVariant: an empty array leaves the VARIANT empty; otherwise a one-
//   dimensional SAFEARRAY of BSTR, index 0 first, each BSTR of the full length (embedded
//   NULs kept). VariantToStringArray appends the elements of a one-dimensional BSTR array
//   (FALSE for anything else, an empty VARIANT included); SafeArrayToStringArray accepts an
//   empty VARIANT too (TRUE, nothing appended) and leaves the growth step alone.
// - InsertThousandsSeparators(out, number, decimal, group, grouping): groups the integer
//   digits from the right by the sizes of the ";"-separated grouping list (an entry below 1
//   or a missing first entry means 3); a final 0, or the end of the list, repeats the last
//   size, so "3;0" and "3" group every three digits and "3;2;0" gives 12,34,56,789. A
//   leading "-" and the fraction (from the decimal character on) are kept as they are.
// - GetDecimalSeparator: the first character of win.ini [intl] sDecimal, read on every call;
//   "," without it. (The value classes ask the application's cached setting instead,
//   GetDecimalSeparatorSetting in regional.h.)
// - GetTempDirectory: the temporary directory with a trailing separator ("C:\" when it
//   cannot be read). The separator of this platform's paths is kept ("/").
// - TrimTrailingSpaces: removes trailing blanks (character 32 only) unless the text is all
//   blanks.
// - CreatePersistentObject(id, owner): a clone (CloneRecord) of the application's prototype
//   of the definition id; null without an application or a prototype. With an owner the new
//   record works on the owner's connection name. The caller owns the record.
// - ReportErrorAndCloseQuery(object): FALSE for null; when the object has an SQL error (or no
//   SQL object yet) the application reports its SQL object's error
//   (CSuperApp::ReportConnectionError); then the object's query is closed; TRUE.
// - BuildFieldNameList(out, definitions, controlId): the captions of the non-null entry field
//   definitions in array order, each after a "," (except the first) and a line break:
//   "\nName,\nCity". The out control id gets the control id of the first one listed (it is
//   left alone when none is).
// - Windows: IsWindowOfClass compares the class name ignoring case (FALSE for null);
//   IsPushButton: class "BUTTON" with a push or default push button style. EnableControl
//   moves the focus on (the parent dialog's next control) before it disables the focused
//   control. GetNextTabStopControl: the next (or previous) enabled, visible tab-stop child
//   of the parent after the start control, wrapping around; the start control itself when
//   the walk comes back to it and it qualifies; null when none qualifies.
#pragma once

#include "base/collections.h"
#include "base/cstring.h"
#include "base/textorid.h"
#include "com/variant.h"

class CWnd;
class CSuperPersistentObject;

class CProcessInfo {
public:
    CProcessInfo() = default;
    ~CProcessInfo();
    CProcessInfo(const CProcessInfo&) = delete;
    CProcessInfo& operator=(const CProcessInfo&) = delete;

    CString GetBaseName();
    CString GetModulePath();
    // Takes over an open process handle, closing the one held before.
    void Attach(HANDLE process, const CString& baseName);
    HANDLE GetHandle() const { return m_hProcess; }
    // Whether the held process still runs. Without a handle, or when its state cannot be read,
    // *error is set and the answer is FALSE. An exit code of STILL_ACTIVE alone is no proof (a
    // process may end with 259): the handle's signal decides then.
    BOOL IsRunning(BOOL* error);
    // Closes the held handle (the texts stay).
    void Close();

private:
    HANDLE m_hProcess = nullptr;
    CString m_sBaseName;
    CString m_sModulePath;
};

BOOL FindProcessByName(const orv::TextOrId& name, CProcessInfo* holder);

void StringArrayToVariant(const CStringArray& items, VARIANT* out);
BOOL VariantToStringArray(const VARIANT* in, CStringArray& items);
BOOL SafeArrayToStringArray(const VARIANT* in, CStringArray& items);

void DeleteObjectArray(CObArray& objects);
void DeleteObjectMap(CMapWordToOb& objects);
void RemoveDuplicateStrings(CStringArray& items);
void RemoveDuplicatePointers(CPtrArray& items);

CSuperPersistentObject* CreatePersistentObject(WORD definitionId, CSuperPersistentObject* owner);
BOOL ReportErrorAndCloseQuery(CSuperPersistentObject* object);

TCHAR GetDecimalSeparator();
void GetTempDirectory(CString& path);
CString& TrimTrailingSpaces(CString& text);
void InsertThousandsSeparators(CString& out, const orv::TextOrId& number, TCHAR decimal, TCHAR group,
                               const orv::TextOrId& grouping);
// `definitions` holds CEntryFieldDefinition objects (other entries are passed over).
void BuildFieldNameList(CString& out, const CObArray& definitions, int* controlId);

BOOL IsWindowOfClass(LPCTSTR className, CWnd* window);
BOOL IsPushButton(CWnd* window);
BOOL EnableControl(CWnd* control, BOOL enable);
CWnd* GetNextTabStopControl(CWnd* parent, CWnd* start, BOOL backwards);
