// CLinkFile: the link settings file ("template") of a folder link or of its attachment table:
// the texts of the link's page as lines of "[Section]" headers and "key=value" lines, read back
// into the same page.
//
// The file is UTF-8 text (written without a byte-order mark; one at the start is skipped when
// read); every line written ends in CR LF; values are written as they are, so a statement
// that holds line breaks continues on the following lines. The attachment table's file puts
// "Attachments_" before every section name and fixed key, never before field and column
// names; it never holds the key storage sections.
//
// Writing: Open(file, modeCreate | modeWrite...) writes to a temporary file beside the target
// (CAtomicFile); WriteLinkSettings writes the lines in their fixed order and, when all are
// written, puts the file in the target's place. FALSE (the old file as it was, the system's
// error in GetFileError) when the lists are missing, the file is not open for writing or a
// write fails. The file keeps what it is given: the writer writes only what the reader
// below gives back as it was.
// - A statement whose continuation lines the reader keeps (each not empty, without leading
//   blanks, no comment, no section header, no key line of its statement; line breaks CR LF)
//   and any other value without a line break is written as "key=value". Any other (a key
//   column's new-record statement or the options with a line break, a statement line that
//   is empty, indented, begins with "#" or is a section header, a lone CR or LF, a key
//   column's statement holding "[ParentColumn]") is written on one line as "key\=" and the
//   value with "\\", "\r" and "\n" for a backslash, CR and LF.
// - Flags are written "1" or "0"; the detection seconds as the reader keeps them.
// - What no line can keep is refused, with the reason in GetWriteError() (GetFileError()
//   ERROR_INVALID_DATA) and the old file as it was: a field or key column name that is empty,
//   holds a line break or "=" (a column of a field line: ","), begins with a blank or "#", or
//   names another entry of its list as well (the lists are searched regardless of case); a
//   conversion with a line break or "[UTC_DB_VALUES]" of its own; a parent column holding a
//   line break or "[ParentColumn]"; a character that is no Unicode character or NUL; a line
//   above kMaxLineChars or a file above kMaxFileBytes.
//
// Reading: Open(file, modeRead...) and ReadLinkSettings. The file is outside input:
// - it is read in blocks; a read that gives no bytes ends it, also before the length found
//   at opening; a file above kMaxFileBytes is refused whole (one error line, nothing reset);
// - CR, LF and CR LF end a line; a line above kMaxLineChars, or not UTF-8, is an error line;
// - a line is a section header only when, without its leading and trailing blanks, it is
//   exactly "[name]" for one of the 22 known names (a statement that names [Fields] in it is
//   still the statement); a header whose name selects no section of this page (an unprefixed
//   name in an attachment table's file) leaves the reader in no section;
// - "#" after leading spaces starts a comment line; leading spaces (not tabs) are dropped;
// - "key\=" with the encoded value (above) is taken, in a statement section and for the
//   options and the key file, when the key is the section's, and in the key sections when the
//   column is known and no column is named with the backslash; a value that does not decode
//   is an error line;
// - in a statement section a line that is not the section's key line continues the
//   statement (after CR LF); two key lines of one statement join their values;
// - flags are set only by the text "1"; WHERE options need two parts, toolbar flags four;
//   detection seconds below 1 read as 30; detection on only for 1;
// - a key storage type other than 0 or 1 is an error line; another storage type or key file
//   than the page's is taken only after the user's Yes (one question per import; its answer
//   also decides the key file);
// - lines listed as errors: key lines before any section or in no section, lines whose field
//   or column the lists do not know, field lines without a conversion part (nothing of them
//   is applied), and key lines of sections whose target the page did not pass.
// - a file that holds no setting and no error line (empty, comments or headers only) gets the
//   one error line kNoSettingLine, so that the import says it applied nothing.
// The result is the number of key lines applied (0 also when a list is missing).
#pragma once

#include <memory>

#include "base/collections.h"
#include "base/cstring.h"
#include "base/file.h"

class COutlookFieldLink;
class COutlookFieldLinkArray;
class CDBFieldLink;
class CDBFieldLinkArray;
class CLinkAdvancedParams;
class CToolbarButtonsParams;
class CAttachmentExtractionParams;

class CLinkFile {
public:
    static constexpr ULONGLONG kMaxFileBytes = 4u << 20;
    static constexpr int kMaxLineChars = 256 << 10;
    // The one error line of a file that holds no setting and no error line.
    static constexpr const wchar_t* kNoSettingLine = L"The file holds no setting; nothing was applied.";

    CLinkFile();
    ~CLinkFile();
    CLinkFile(const CLinkFile&) = delete;
    CLinkFile& operator=(const CLinkFile&) = delete;

    BOOL Open(LPCTSTR fileName, UINT openFlags, CFileException* error = nullptr);
    void Close();
    DWORD GetFileError() const { return m_fileError; }
    // Why the last WriteLinkSettings refused to write the settings (empty when it did not).
    const CString& GetWriteError() const { return m_writeError; }

    void SetSectionPrefix(LPCTSTR prefix);

    BOOL WriteLinkSettings(BOOL attachmentTable, COutlookFieldLinkArray* fieldLinks, CDBFieldLinkArray* columnLinks,
                           const CString& whereFilter, int ignoreFilterForUpdates, int ignoreFilterForDeletes,
                           const CString& options, const CString& insertCommand, const CString& updateCommand,
                           const CString& deleteCommand, const CString& startCommand, const CString& endCommand,
                           const CLinkAdvancedParams* advanced, const CToolbarButtonsParams* toolbar,
                           const CAttachmentExtractionParams* extraction);

    int ReadLinkSettings(BOOL attachmentTable, COutlookFieldLinkArray* fieldLinks, CDBFieldLinkArray* columnLinks,
                         CString& whereFilter, int& ignoreFilterForUpdates, int& ignoreFilterForDeletes,
                         CString& options, CString& insertCommand, CString& updateCommand, CString& deleteCommand,
                         CString& startCommand, CString& endCommand, CLinkAdvancedParams* advanced,
                         CToolbarButtonsParams* toolbar, CStringArray& errorLines,
                         CAttachmentExtractionParams* extraction);

private:
    enum class LineResult { Line, TooLong, NotUtf8, End };

    struct WriteRefusal {
        CString text;
    };
    [[noreturn]] static void Refuse(const CString& reason);
    void WriteLine(const CString& text, const CString& what = CString());
    void WriteSectionHeader(const CString& name);
    bool IsSectionHeader(const CString& bare) const;
    bool StatementKept(const CString& key, const CString& value) const;
    void WriteValueLine(const CString& key, const CString& value, bool statement);
    void WriteSection(const CString& name, const CString& key, const CString& value, bool statement);
    void WriteFieldLine(const COutlookFieldLinkArray& fields, const CDBFieldLinkArray& columns,
                        const COutlookFieldLink& field);
    void WriteColumnLine(const CDBFieldLinkArray& columns, const CDBFieldLink& column, bool primary, bool parentColumn);
    LineResult ReadLine(CString& line);
    int AskOnce(const CString& question);

    std::unique_ptr<CFile> m_file;
    bool m_writing = false;
    DWORD m_fileError = 0;
    CString m_writeError;
    ULONGLONG m_bytesWritten = 0;
    int m_answer = -1;
    ULONGLONG m_recordedLength = 0;
    ULONGLONG m_bytesRead = 0;
    BYTE m_readBuffer[1024] = {};
    int m_readPosition = 0;
    int m_bufferFill = 0;
    bool m_ended = false;
    bool m_firstLine = true;
    CStringArray m_knownSectionNames;
    CString m_sectionPrefix;
};

// Shows the error lines of an import (string 2018, "Import File Error Count:%d \nError
// Lines:\n", then the lines joined by line feeds) in the application's error box; nothing
// for no lines.
void ShowLinkFileErrors(const CStringArray& errorLines);
