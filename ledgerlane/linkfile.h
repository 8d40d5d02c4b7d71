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
// write fails.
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

class COutlookFieldLinkArray;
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

    void WriteLine(const CString& text);
    void WriteSectionHeader(const CString& name);
    void WriteKeyLine(const CString& key, const CString& value);
    void WriteSection(const CString& name, const CString& key, const CString& value);
    LineResult ReadLine(CString& line);
    int AskOnce(const CString& question);

    std::unique_ptr<CFile> m_file;
    bool m_writing = false;
    DWORD m_fileError = 0;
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
