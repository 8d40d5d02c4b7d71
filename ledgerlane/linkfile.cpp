#include "ledgerlane/linkfile.h"

#include <algorithm>
#include <string>

#include "afx/winapp.h"
#include "base/exceptions.h"
#include "base/textconv.h"
#include "base/winerror.h"
#include "framework/core/linkadvanced.h"
#include "framework/core/loadconsts.h"
#include "framework/core/strhelpers.h"
#include "framework/core/superapp.h"
#include "framework/outlook/dbfieldlink.h"
#include "framework/outlook/olfieldlink.h"
#include "ui/msgbox.h"

namespace {

const wchar_t kAttachmentPrefix[] = L"Attachments_";
const wchar_t kPrimKeyStoreType[] = L"PrimKeyStoreType";
const wchar_t kPrimKeyFile[] = L"PrimKeyFile";
const wchar_t kOutlookFilter[] = L"OutlookFilter";
const wchar_t kUserDefinedType[] = L"(User Defined Type)";
const wchar_t kOptionsComment[] =
    L"# Format: OPTIONS=X,X,X. 0 or 1 values slash for advanced options in "
    L"format:NOPRIVATE,NOOUTLOOKUPDATE,NODBUPDATE,,,DELOUTLOOK_ITEM,DELDB_RECORD,BLOCKDELETECONFIRM,DBTIMEOUT,"
    L"BLOCKDB_DELETECONFIRM\\USE_LASTMODIFICATION_TIME,CONFLICT_RESOLUTION";

// The sections, in the order in which a header line selects them.
enum class Section {
    None, Fields, PrimaryKeys, MandatoryKeys, OptionsWhereFilter, WhereFilter, FolderOptions, DisableToolbarButtons,
    InsertSQLCmd, UpdateSQLCmd, DeleteSQLCmd, StartSQLCmd, EndSQLCmd, DBDetectSQL, DBDetectUpdateSQL,
    DBDetectEnable, DBDetectExecSeconds, AttachmentExtractionEnabled, AttachmentExtractionPath,
    DeleteAttachmentExtraction, PrimKeyStoreType, PrimKeyFile, OutlookFilter
};

struct SectionName {
    Section section;
    const CString* name;  // nullptr: one of the three unprefixed names below
    const wchar_t* plain;
    bool prefixed;
};

const SectionName kSections[] = {
    {Section::Fields, &g_linkPartFields, nullptr, true},
    {Section::PrimaryKeys, &g_linkPartPrimaryKeys, nullptr, true},
    {Section::MandatoryKeys, &g_linkPartMandatoryKeys, nullptr, true},
    {Section::OptionsWhereFilter, &g_linkPartOptionsWhereFilter, nullptr, true},
    {Section::WhereFilter, &g_linkPartWhereFilter, nullptr, true},
    {Section::FolderOptions, &g_linkPartFolderOptions, nullptr, true},
    {Section::DisableToolbarButtons, &g_linkPartDisableToolbarButtons, nullptr, true},
    {Section::InsertSQLCmd, &g_linkPartInsertSQLCmd, nullptr, true},
    {Section::UpdateSQLCmd, &g_linkPartUpdateSQLCmd, nullptr, true},
    {Section::DeleteSQLCmd, &g_linkPartDeleteSQLCmd, nullptr, true},
    {Section::StartSQLCmd, &g_linkPartStartSQLCmd, nullptr, true},
    {Section::EndSQLCmd, &g_linkPartEndSQLCmd, nullptr, true},
    {Section::DBDetectSQL, &g_linkPartDBDetectSQL, nullptr, true},
    {Section::DBDetectUpdateSQL, &g_linkPartDBDetectUpdateSQL, nullptr, true},
    {Section::DBDetectEnable, &g_linkPartDBDetectEnable, nullptr, true},
    {Section::DBDetectExecSeconds, &g_linkPartDBDetectExecSeconds, nullptr, true},
    {Section::AttachmentExtractionEnabled, &g_linkPartAttachmentExtractionEnabled, nullptr, true},
    {Section::AttachmentExtractionPath, &g_linkPartAttachmentExtractionPath, nullptr, true},
    {Section::DeleteAttachmentExtraction, &g_linkPartDeleteAttachmentExtraction, nullptr, true},
    {Section::PrimKeyStoreType, nullptr, kPrimKeyStoreType, false},
    {Section::PrimKeyFile, nullptr, kPrimKeyFile, false},
    {Section::OutlookFilter, nullptr, kOutlookFilter, false},
};

CString NameOf(const SectionName& s) { return s.name ? *s.name : CString(s.plain); }

CString IntText(int value) {
    CString text;
    return IntToString(text, value);
}

// Flags as the reader takes them: "1" sets, anything else clears.
CString FlagText(int flag) { return flag ? L"1" : L"0"; }

// The detection seconds as the reader keeps them: the leading number, 30 below 1.
CString SecondsText(const CString& seconds) {
    const int value = seconds.IsEmpty() ? 0 : LeadingNumber(seconds);
    return IntText(value < 1 ? 30 : value);
}

CString AfterEquals(const CString& line) {
    const int eq = line.Find(L'=');
    return eq < 0 ? CString() : line.Mid(eq + 1);
}

CString DropLeadingSpaces(const CString& line) {
    int i = 0;
    while (i < line.GetLength() && line[i] == L' ') ++i;
    return line.Mid(i);
}

CString TrimBlanks(const CString& line) {
    int first = 0, last = line.GetLength();
    while (first < last && (line[first] == L' ' || line[first] == L'\t')) ++first;
    while (last > first && (line[last - 1] == L' ' || line[last - 1] == L'\t')) --last;
    return line.Mid(first, last - first);
}

// A value the line form could not keep (a line break in a value that does not continue, or a
// continuation line the reader would drop, shorten or take for something else) is written as
// one line: its key, "\=" and the value with "\\" for a backslash, "\r" for CR and "\n" for LF.
// No other writer writes "\=" right after a key, so files of other writers read as before.
const wchar_t kEncodedEquals[] = L"\\=";

CString EncodeValue(const CString& value) {
    CString out;
    for (int i = 0; i < value.GetLength(); ++i) {
        switch (const wchar_t c = value[i]) {
            case L'\\': out += L"\\\\"; break;
            case L'\r': out += L"\\r"; break;
            case L'\n': out += L"\\n"; break;
            default: out += c; break;
        }
    }
    return out;
}

bool DecodeValue(const CString& text, CString& value) {
    value.Empty();
    for (int i = 0; i < text.GetLength(); ++i) {
        if (text[i] != L'\\') {
            value += text[i];
            continue;
        }
        if (++i >= text.GetLength()) return false;
        switch (text[i]) {
            case L'\\': value += L'\\'; break;
            case L'r': value += L'\r'; break;
            case L'n': value += L'\n'; break;
            default: return false;
        }
    }
    return true;
}

bool HoldsLineBreak(const CString& text) { return text.Find(L'\r') >= 0 || text.Find(L'\n') >= 0; }

// The encoded value of a line that begins with `key` + "\=": TRUE with the value, FALSE for
// another line; `bad` set when the line begins so but its value does not decode.
BOOL ReadEncodedLine(const CString& key, CString& value, const CString& line, bool& bad) {
    const CString head = key + kEncodedEquals;
    if (key.IsEmpty() || line.Left(head.GetLength()) != head) return FALSE;
    if (DecodeValue(line.Mid(head.GetLength()), value)) return TRUE;
    bad = true;
    return FALSE;
}

BOOL ReadStatementLine(const CString& key, CString& target, const CString& line) {
    if (line.IsEmpty() || line.Find(key + L"=") < 0) return FALSE;
    target += AfterEquals(line);
    return TRUE;
}

BOOL ReadValueLine(CString& target, const CString& line) {
    if (line.IsEmpty() || line.Find(L'=') < 0) return FALSE;
    target = AfterEquals(line);
    return TRUE;
}

// Flags set only by the text "1"; the list must have exactly `count` parts, else all clear.
void ParseFlags(const CString& text, int* const flags[], int count) {
    for (int i = 0; i < count; ++i) *flags[i] = 0;
    if (text.IsEmpty()) return;
    CStringArray parts;
    SplitString(text, parts, L",");
    if (parts.GetSize() != count) return;
    for (int i = 0; i < count; ++i) *flags[i] = parts[i] == L"1" ? 1 : 0;
}

BOOL ReadFieldLine(COutlookFieldLinkArray& fields, CDBFieldLinkArray& columns, const CString& line) {
    const int eq = line.Find(L'=');
    if (eq <= 0) return FALSE;
    const CString field = line.Left(eq);
    const CString rest = line.Mid(eq + 1);
    const int comma = rest.Find(L',');
    if (comma < 0) return FALSE;  // no conversion part: nothing of the line is taken
    const CString column = rest.Left(comma);
    COutlookFieldLink* entry = fields.FindLink(field);
    const int marker = field.Find(kUserDefinedType);
    if (!entry && marker > 0) {
        const int propertyType = LeadingNumber(field.Mid(marker + static_cast<int>(wcslen(kUserDefinedType))));
        UINT listId = 0;
        const int typeCode = OutlookPropertyToLinkType(field, propertyType, &listId);
        CString list;
        if (listId) list.LoadString(listId);
        entry = fields.SetLink(field, IntText(typeCode), list);
    }
    if (!entry) return FALSE;
    CDBFieldLink* link = columns.FindLink(column);
    if (!link) return FALSE;
    entry->m_column = link;
    link->SetConversion(rest.Mid(comma + 1));
    return TRUE;
}

BOOL ReadKeyColumnLine(CDBFieldLinkArray& columns, const CString& line, bool primary) {
    const int eq = line.Find(L'=');
    if (eq < 0) return FALSE;
    const CString name = line.Left(eq);
    CDBFieldLink* link = columns.FindLink(name);
    if (!link && eq > 0 && name[eq - 1] == L'\\') {
        // "column\=" and the encoded statement (never a parent column).
        link = columns.FindLink(name.Left(eq - 1));
        CString statement;
        if (!link || !DecodeValue(line.Mid(eq + 1), statement)) return FALSE;
        link->m_newStatement = statement;
        if (primary) link->m_primaryKey = 1;
        else link->m_mandatory = 1;
        return TRUE;
    }
    if (!link) return FALSE;
    CString value = line.Mid(eq + 1);
    if (primary && value.Find(g_linkPartParentColumn) >= 0) {
        value.Replace(g_linkPartParentColumn, L"");
        link->m_parentColumn = value;
        link->m_primaryKey = 1;
        return TRUE;
    }
    link->m_newStatement = value;
    if (primary) link->m_primaryKey = 1;
    else link->m_mandatory = 1;
    return TRUE;
}

}  // namespace

CLinkFile::CLinkFile() { SetSectionPrefix(nullptr); }

CLinkFile::~CLinkFile() = default;  // a file written but not completed is dropped

void CLinkFile::SetSectionPrefix(LPCTSTR prefix) {
    m_sectionPrefix = prefix ? prefix : L"";
    for (const SectionName& s : kSections) {
        const CString name = (s.prefixed ? m_sectionPrefix : CString()) + NameOf(s);
        bool known = false;
        for (INT_PTR i = 0; i < m_knownSectionNames.GetSize() && !known; ++i) known = m_knownSectionNames[i] == name;
        if (!known) m_knownSectionNames.Add(name);
    }
}

BOOL CLinkFile::Open(LPCTSTR fileName, UINT openFlags, CFileException* error) {
    Close();
    m_fileError = 0;
    m_writing = (openFlags & (CFile::modeWrite | CFile::modeReadWrite)) != 0;
    m_recordedLength = 0;
    CFileStatus status;
    if (!m_writing && CFile::GetStatus(fileName, status)) m_recordedLength = status.m_size;
    m_file = m_writing ? std::unique_ptr<CFile>(new CAtomicFile) : std::make_unique<CFile>();
    CFileException local;
    if (m_file->Open(fileName, openFlags, error ? error : &local)) return TRUE;
    m_fileError = static_cast<DWORD>((error ? error : &local)->m_lOsError);
    m_file.reset();
    return FALSE;
}

void CLinkFile::Close() {
    if (!m_file) return;
    if (m_writing) static_cast<CAtomicFile*>(m_file.get())->Abort();
    else m_file->Abort();
    m_file.reset();
    m_readPosition = m_bufferFill = 0;
    m_bytesRead = 0;
    m_ended = false;
    m_firstLine = true;
}

namespace {

// Why a name cannot stand before "=" on a line of its own and be read back: empty text when
// it can. `separators` are further characters it must not hold.
CString NameProblem(const CString& name, const wchar_t* separators) {
    if (name.IsEmpty()) return L"is empty";
    if (HoldsLineBreak(name)) return L"holds a line break";
    for (const wchar_t* c = separators; *c; ++c)
        if (name.Find(*c) >= 0) return CString(L"holds \"") + *c + L"\"";
    if (name[0] == L' ') return L"begins with a blank";
    if (name[0] == L'#') return L"begins with \"#\"";
    return CString();
}

}  // namespace

void CLinkFile::Refuse(const CString& reason) { throw WriteRefusal{L"The settings are not written: " + reason}; }

void CLinkFile::WriteLine(const CString& text, const CString& what) {
    bool invalid = false;
    const std::string bytes = orv::WideToUtf8(std::wstring_view(text.GetString(), text.GetLength()), &invalid) + "\r\n";
    if (invalid || bytes.find('\0') != std::string::npos) Refuse(what + L" holds a character that cannot be written.");
    int longest = 0;  // a statement's text holds its lines
    for (int start = 0; start <= text.GetLength();) {
        int end = text.Find(L"\r\n", start);
        if (end < 0) end = text.GetLength();
        longest = std::max(longest, end - start);
        start = end + 2;
    }
    if (longest > kMaxLineChars) {
        CString reason;
        reason.Format(L" is longer than a line of the file may be (%d characters).", kMaxLineChars);
        Refuse(what + reason);
    }
    m_bytesWritten += bytes.size();
    if (m_bytesWritten > kMaxFileBytes) {
        CString reason;
        reason.Format(L"they take more than the %u bytes of a settings file that is read.",
                      static_cast<unsigned>(kMaxFileBytes));
        Refuse(reason);
    }
    m_file->Write(bytes.data(), static_cast<UINT>(bytes.size()));
}

void CLinkFile::WriteSectionHeader(const CString& name) { WriteLine(L"[" + name + L"]"); }

bool CLinkFile::IsSectionHeader(const CString& bare) const {
    if (bare.GetLength() <= 2 || bare[0] != L'[' || bare[bare.GetLength() - 1] != L']') return false;
    const CString name = bare.Mid(1, bare.GetLength() - 2);
    for (INT_PTR i = 0; i < m_knownSectionNames.GetSize(); ++i)
        if (m_knownSectionNames[i] == name) return true;
    return false;
}

bool CLinkFile::StatementKept(const CString& key, const CString& value) const {
    for (int start = 0, index = 0;; ++index) {
        const int end = value.Find(L"\r\n", start);
        const CString line = end < 0 ? value.Mid(start) : value.Mid(start, end - start);
        if (HoldsLineBreak(line)) return false;  // a CR or LF alone comes back as CR LF
        // A continuation line comes back only when it is not empty, keeps its leading blanks,
        // is no comment, no section header and no key line of the statement.
        if (index > 0 && (line.IsEmpty() || line[0] == L' ' || line[0] == L'#' || IsSectionHeader(TrimBlanks(line)) ||
                          line.Find(key + L"=") >= 0 || line.Left(key.GetLength() + 2) == key + kEncodedEquals))
            return false;
        if (end < 0) return true;
        start = end + 2;
    }
}

void CLinkFile::WriteValueLine(const CString& key, const CString& value, bool statement) {
    const CString what = L"the value of \"" + key + L"\"";
    if (statement ? StatementKept(key, value) : !HoldsLineBreak(value)) WriteLine(key + L"=" + value, what);
    else WriteLine(key + kEncodedEquals + EncodeValue(value), what);
}

void CLinkFile::WriteSection(const CString& name, const CString& key, const CString& value, bool statement) {
    WriteSectionHeader(name);
    WriteValueLine(key, value, statement);
    WriteLine(CString());
}

void CLinkFile::WriteFieldLine(const COutlookFieldLinkArray& fields, const CDBFieldLinkArray& columns,
                               const COutlookFieldLink& field) {
    const CDBFieldLink& column = *field.m_column;
    CString problem = NameProblem(field.m_name, L"=");
    if (problem.IsEmpty() && fields.FindLink(field.m_name) != &field) problem = L"is also another field's name";
    if (!problem.IsEmpty()) Refuse(L"the name of the Outlook field \"" + field.m_name + L"\" " + problem + L".");
    problem = NameProblem(column.m_columnName, L",");
    if (problem.IsEmpty() && columns.FindLink(column.m_columnName) != &column)
        problem = L"is not the name of one column of the list";
    if (!problem.IsEmpty()) Refuse(L"the name of the column \"" + column.m_columnName + L"\" " + problem + L".");
    const CString conversion = column.GetConversion(TRUE);
    CDBFieldLink back;
    back.SetConversion(conversion);
    if (HoldsLineBreak(conversion) || back.GetConversion(FALSE) != column.GetConversion(FALSE) ||
        back.m_utc != column.m_utc)
        Refuse(L"the conversion of the column \"" + column.m_columnName + L"\" holds a line break or the text " +
               CDBFieldLink::kUtcMarker + L".");
    WriteLine(field.m_name + L"=" + column.m_columnName + L"," + conversion,
              L"the line of the Outlook field \"" + field.m_name + L"\"");
}

void CLinkFile::WriteColumnLine(const CDBFieldLinkArray& columns, const CDBFieldLink& column, bool primary,
                                bool parentColumn) {
    const CString& name = column.m_columnName;
    CString problem = NameProblem(name, L"=");
    if (problem.IsEmpty() && columns.FindLink(name) != &column) problem = L"is also another column's name";
    if (!problem.IsEmpty()) Refuse(L"the name of the key column \"" + name + L"\" " + problem + L".");
    const CString what = L"the line of the key column \"" + name + L"\"";
    if (parentColumn) {
        if (HoldsLineBreak(column.m_parentColumn) || column.m_parentColumn.Find(g_linkPartParentColumn) >= 0)
            Refuse(L"the parent column of the key column \"" + name + L"\" holds a line break or the text " +
                   g_linkPartParentColumn + L".");
        WriteLine(name + L"=" + g_linkPartParentColumn + column.m_parentColumn, what);
        return;
    }
    const CString& statement = column.m_newStatement;
    if (!HoldsLineBreak(statement) && (!primary || statement.Find(g_linkPartParentColumn) < 0)) {
        WriteLine(name + L"=" + statement, what);
        return;
    }
    // "column\=" and the encoded statement, unless a column of that name would take the line.
    if (columns.FindLink(name + L"\\"))
        Refuse(L"the new-record statement of the key column \"" + name + L"\" is read back only on a line that the "
               L"column \"" + name + L"\\\" would take.");
    WriteLine(name + kEncodedEquals + EncodeValue(statement), what);
}

BOOL CLinkFile::WriteLinkSettings(BOOL attachmentTable, COutlookFieldLinkArray* fieldLinks,
                                  CDBFieldLinkArray* columnLinks, const CString& whereFilter,
                                  int ignoreFilterForUpdates, int ignoreFilterForDeletes, const CString& options,
                                  const CString& insertCommand, const CString& updateCommand,
                                  const CString& deleteCommand, const CString& startCommand,
                                  const CString& endCommand, const CLinkAdvancedParams* advanced,
                                  const CToolbarButtonsParams* toolbar,
                                  const CAttachmentExtractionParams* extraction) {
    if (!fieldLinks || !columnLinks) return FALSE;
    if (!m_file || !m_writing) {
        m_fileError = ERROR_INVALID_HANDLE;
        return FALSE;
    }
    SetSectionPrefix(attachmentTable ? kAttachmentPrefix : nullptr);
    const CString& p = m_sectionPrefix;
    m_writeError.Empty();
    m_bytesWritten = 0;
    try {
        WriteLine(L"# Orvantis settings file");
        WriteLine(L"# Comments are allowed on a single line only!");
        WriteLine(CString());
        WriteSectionHeader(p + g_linkPartFields);
        WriteLine(L"# Format: outlookfield=column,conversion");
        for (INT_PTR i = 0; i < fieldLinks->GetSize(); ++i) {
            const COutlookFieldLink* field = fieldLinks->GetLink(i);
            if (field && field->m_column) WriteFieldLine(*fieldLinks, *columnLinks, *field);
        }
        WriteLine(CString());
        WriteSectionHeader(p + g_linkPartPrimaryKeys);
        WriteLine(L"# Format: column=newstatement");
        for (INT_PTR i = 0; i < columnLinks->GetSize(); ++i) {
            const CDBFieldLink* column = columnLinks->GetLink(i);
            if (!column || !column->m_primaryKey) continue;
            WriteColumnLine(*columnLinks, *column, true, attachmentTable && !column->m_parentColumn.IsEmpty());
        }
        WriteLine(CString());
        WriteSectionHeader(p + g_linkPartMandatoryKeys);
        WriteLine(L"# Format: column=newstatement");
        for (INT_PTR i = 0; i < columnLinks->GetSize(); ++i) {
            const CDBFieldLink* column = columnLinks->GetLink(i);
            if (column && !column->m_primaryKey && column->m_mandatory) WriteColumnLine(*columnLinks, *column, false, false);
        }
        WriteLine(CString());
        WriteSectionHeader(p + g_linkPartWhereFilter);
        WriteLine(L"# Format: WHERE=statement");
        WriteValueLine(p + g_linkPartWhere, whereFilter, true);
        WriteLine(CString());
        WriteSectionHeader(p + g_linkPartOptionsWhereFilter);
        WriteLine(L"# Format: WHEREOPTIONS=X,X 0 or 1 IgnoreForUpdate,IgnoreForDelete");
        WriteValueLine(p + g_linkPartWhereOptions, FlagText(ignoreFilterForUpdates) + L"," + FlagText(ignoreFilterForDeletes),
                       false);
        WriteLine(CString());
        WriteSectionHeader(p + g_linkPartFolderOptions);
        WriteLine(kOptionsComment);
        WriteValueLine(p + g_linkPartOptions, options, false);
        WriteLine(CString());
        WriteLine(L"# Format: InsertSQLCmd=statement,UpdateSQLCmd=statement,DeleteSQLCmd=statement ");
        WriteSection(p + g_linkPartInsertSQLCmd, p + g_linkPartInsertSQLCmd, insertCommand, true);
        WriteSection(p + g_linkPartUpdateSQLCmd, p + g_linkPartUpdateSQLCmd, updateCommand, true);
        WriteSection(p + g_linkPartDeleteSQLCmd, p + g_linkPartDeleteSQLCmd, deleteCommand, true);
        if (!attachmentTable) {
            if (advanced) {
                WriteLine(L"# Format: DB Detection params");
                WriteSection(p + g_linkPartDBDetectEnable, p + g_linkPartDBDetectEnable,
                             FlagText(advanced->m_detection.m_enabled), false);
                WriteSection(p + g_linkPartDBDetectExecSeconds, p + g_linkPartDBDetectExecSeconds,
                             SecondsText(advanced->m_detection.m_seconds), false);
                WriteSection(p + g_linkPartDBDetectSQL, p + g_linkPartDBDetectSQL, advanced->m_detection.m_detectionSql,
                             true);
                WriteSection(p + g_linkPartDBDetectUpdateSQL, p + g_linkPartDBDetectUpdateSQL,
                             advanced->m_detection.m_updateSql, true);
                WriteLine(L"# Format: Primary Key storage");
                WriteSection(kPrimKeyStoreType, kPrimKeyStoreType, IntText(advanced->m_primKeyStoreType), false);
                WriteSection(kPrimKeyFile, kPrimKeyFile, advanced->m_primKeyFile, false);
                WriteSection(kOutlookFilter, kOutlookFilter, advanced->m_outlookFilter, true);
                WriteLine(L"# Format: StartSQLCmd=statement,EndSQLCmd=statement ");
                WriteSection(p + g_linkPartStartSQLCmd, p + g_linkPartStartSQLCmd, startCommand, true);
                WriteSection(p + g_linkPartEndSQLCmd, p + g_linkPartEndSQLCmd, endCommand, true);
            }
            if (toolbar) {
                WriteLine(L"# Format: Disable Toolbar buttons");
                WriteSection(p + g_linkPartDisableToolbarButtons, p + g_linkPartDisableToolbarButtons,
                             FlagText(toolbar->m_disableLoadAll) + L"," + FlagText(toolbar->m_disableLoadItem) + L"," +
                                 FlagText(toolbar->m_disableStoreAll) + L"," + FlagText(toolbar->m_disableStoreItem),
                             false);
            }
        } else if (extraction) {
            WriteLine(L"# Format: Attachment extraction");
            WriteSection(p + g_linkPartAttachmentExtractionEnabled, p + g_linkPartAttachmentExtractionEnabled,
                         FlagText(extraction->m_enabled), false);
            WriteSection(p + g_linkPartAttachmentExtractionPath, p + g_linkPartAttachmentExtractionPath,
                         extraction->m_directory, true);
            WriteSection(p + g_linkPartDeleteAttachmentExtraction, p + g_linkPartDeleteAttachmentExtraction,
                         FlagText(extraction->m_deleteExtractedFiles), false);
        }
        static_cast<CAtomicFile*>(m_file.get())->Commit();
    } catch (CFileException* e) {
        m_fileError = e->m_lOsError ? static_cast<DWORD>(e->m_lOsError) : static_cast<DWORD>(ERROR_WRITE_FAULT);
        e->Delete();
        Close();  // the old file stays
        return FALSE;
    } catch (const WriteRefusal& refusal) {
        m_fileError = ERROR_INVALID_DATA;
        m_writeError = refusal.text;
        Close();  // the old file stays
        return FALSE;
    }
    m_file.reset();
    return TRUE;
}

CLinkFile::LineResult CLinkFile::ReadLine(CString& line) {
    line.Empty();
    std::string bytes;
    bool any = false, tooLong = false;
    for (;;) {
        if (m_readPosition >= m_bufferFill) {
            if (m_ended) break;
            const UINT got = m_file->Read(m_readBuffer, sizeof m_readBuffer);
            m_readPosition = 0;
            m_bufferFill = static_cast<int>(got);
            m_bytesRead += got;
            if (got == 0 || m_bytesRead > kMaxFileBytes) {  // no bytes: the file has ended, whatever its length was
                m_ended = true;
                m_bufferFill = 0;
                break;
            }
        }
        const BYTE b = m_readBuffer[m_readPosition++];
        any = true;
        if (b == '\r' || b == '\n') {
            // CR LF is one line end.
            if (b == '\r') {
                if (m_readPosition >= m_bufferFill && !m_ended) {
                    const UINT got = m_file->Read(m_readBuffer, sizeof m_readBuffer);
                    m_readPosition = 0;
                    m_bufferFill = static_cast<int>(got);
                    m_bytesRead += got;
                    if (got == 0) m_ended = true;
                }
                if (m_readPosition < m_bufferFill && m_readBuffer[m_readPosition] == '\n') ++m_readPosition;
            }
            break;
        }
        if (bytes.size() < static_cast<std::size_t>(kMaxLineChars) * 4) bytes.push_back(static_cast<char>(b));
        else tooLong = true;
    }
    if (!any) return LineResult::End;
    if (m_firstLine) {
        m_firstLine = false;
        if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);  // byte-order mark
    }
    bool invalid = false;
    const std::wstring text = orv::Utf8ToWide(bytes, &invalid);
    line = CString(text.c_str(), static_cast<int>(text.size()));
    if (tooLong || line.GetLength() > kMaxLineChars) {
        line = line.Left(80);
        return LineResult::TooLong;
    }
    return invalid ? LineResult::NotUtf8 : LineResult::Line;
}

int CLinkFile::AskOnce(const CString& question) {
    if (m_answer == -1) {
        CSuperApp* app = dynamic_cast<CSuperApp*>(AfxGetApp());
        m_answer = app ? app->AskYesNo(question) : IDNO;  // without anyone to ask nothing changes
    }
    return m_answer;
}

int CLinkFile::ReadLinkSettings(BOOL attachmentTable, COutlookFieldLinkArray* fieldLinks,
                                CDBFieldLinkArray* columnLinks, CString& whereFilter, int& ignoreFilterForUpdates,
                                int& ignoreFilterForDeletes, CString& options, CString& insertCommand,
                                CString& updateCommand, CString& deleteCommand, CString& startCommand,
                                CString& endCommand, CLinkAdvancedParams* advanced, CToolbarButtonsParams* toolbar,
                                CStringArray& errorLines, CAttachmentExtractionParams* extraction) {
    if (!fieldLinks || !columnLinks) return 0;
    if (!m_file || m_writing) {
        errorLines.Add(L"The file is not open for reading.");
        return 0;
    }
    if (m_recordedLength > kMaxFileBytes) {
        CString text;
        text.Format(L"The file is larger than %u bytes and is not read.", static_cast<unsigned>(kMaxFileBytes));
        errorLines.Add(text);
        return 0;
    }
    if (advanced) {
        advanced->m_detection.m_enabled = FALSE;
        advanced->m_outlookFilter.Empty();
        advanced->m_detection.m_detectionSql.Empty();
        advanced->m_detection.m_updateSql.Empty();
    }
    if (extraction) extraction->m_directory.Empty();
    m_answer = -1;
    endCommand.Empty();
    startCommand.Empty();
    deleteCommand.Empty();
    updateCommand.Empty();
    insertCommand.Empty();
    whereFilter.Empty();
    SetSectionPrefix(attachmentTable ? kAttachmentPrefix : nullptr);
    const CString& p = m_sectionPrefix;
    for (INT_PTR i = 0; i < fieldLinks->GetSize(); ++i)
        if (COutlookFieldLink* field = fieldLinks->GetLink(i)) field->m_column = nullptr;

    Section section = Section::None;
    CString* target = nullptr;
    int applied = 0;
    CString raw;
    for (LineResult result; (result = ReadLine(raw)) != LineResult::End;) {
        if (result == LineResult::TooLong) {
            errorLines.Add(L"(line too long) " + raw);
            target = nullptr;
            continue;
        }
        if (result == LineResult::NotUtf8) {
            errorLines.Add(L"(not UTF-8) " + raw);
            target = nullptr;
            continue;
        }
        const bool hasEquals = raw.Find(L'=') >= 0;
        const CString line = DropLeadingSpaces(raw);
        if (line.IsEmpty() || line[0] == L'#') continue;
        const CString bare = TrimBlanks(line);
        if (IsSectionHeader(bare)) {
            const CString name = bare.Mid(1, bare.GetLength() - 2);
            section = Section::None;
            for (const SectionName& s : kSections)
                if ((s.prefixed ? p : CString()) + NameOf(s) == name) section = s.section;
            target = nullptr;
            continue;
        }
        if (!hasEquals) {
            if (target) *target += L"\r\n" + line;
            continue;
        }
        target = nullptr;
        // What the line applies to: the handler's answer, and the statement it continues.
        BOOL done = FALSE;
        CString* statement = nullptr;
        bool missingTarget = false, undecodable = false;
        CString scratch;
        switch (section) {
            case Section::None: break;
            case Section::Fields: done = ReadFieldLine(*fieldLinks, *columnLinks, line); break;
            case Section::PrimaryKeys: done = ReadKeyColumnLine(*columnLinks, line, true); break;
            case Section::MandatoryKeys: done = ReadKeyColumnLine(*columnLinks, line, false); break;
            case Section::WhereFilter: statement = &whereFilter; break;
            case Section::OptionsWhereFilter: {
                int* const flags[] = {&ignoreFilterForUpdates, &ignoreFilterForDeletes};
                ParseFlags(AfterEquals(line), flags, 2);
                done = TRUE;
                break;
            }
            case Section::FolderOptions:
                done = ReadEncodedLine(p + g_linkPartOptions, options, line, undecodable);
                if (!done && !undecodable) done = ReadValueLine(options, line);
                break;
            case Section::InsertSQLCmd: statement = &insertCommand; break;
            case Section::UpdateSQLCmd: statement = &updateCommand; break;
            case Section::DeleteSQLCmd: statement = &deleteCommand; break;
            case Section::StartSQLCmd: statement = &startCommand; break;
            case Section::EndSQLCmd: statement = &endCommand; break;
            case Section::DBDetectSQL:
                if (advanced) statement = &advanced->m_detection.m_detectionSql;
                else missingTarget = true;
                break;
            case Section::DBDetectUpdateSQL:
                if (advanced) statement = &advanced->m_detection.m_updateSql;
                else missingTarget = true;
                break;
            case Section::OutlookFilter:
                if (advanced) statement = &advanced->m_outlookFilter;
                else missingTarget = true;
                break;
            case Section::AttachmentExtractionPath:
                if (extraction) statement = &extraction->m_directory;
                else missingTarget = true;
                break;
            case Section::DBDetectEnable:
                if (!advanced) { missingTarget = true; break; }
                done = ReadValueLine(scratch, line);
                advanced->m_detection.m_enabled = !scratch.IsEmpty() && LeadingNumber(scratch) == 1;
                break;
            case Section::DBDetectExecSeconds: {
                if (!advanced) { missingTarget = true; break; }
                done = ReadValueLine(scratch, line);
                advanced->m_detection.m_seconds = SecondsText(scratch);
                break;
            }
            case Section::PrimKeyStoreType: {
                if (!advanced) { missingTarget = true; break; }
                ReadValueLine(scratch, line);
                const int type = scratch.IsEmpty() ? 0 : LeadingNumber(scratch);
                if (type != 0 && type != 1) break;  // no such storage: an error line
                done = TRUE;
                if (type == advanced->m_primKeyStoreType) break;
                CString question;
                question.Format(L"Template is using different Primary Key Storage type. Do you want to change Primary "
                                L"Key storage to %s?",
                                type ? L"File" : L"Outlook Item");
                if (AskOnce(question) == IDYES) advanced->m_primKeyStoreType = type;
                break;
            }
            case Section::PrimKeyFile: {
                if (!advanced) { missingTarget = true; break; }
                done = ReadEncodedLine(kPrimKeyFile, scratch, line, undecodable);
                if (!done && !undecodable) done = ReadValueLine(scratch, line);
                if (!done || scratch.IsEmpty() || scratch == advanced->m_primKeyFile) break;
                CString question = L"Template is using different Primary Key Storage File. Do you want to change File "
                                   L"storage to " + scratch + L"?";
                if (AskOnce(question) == IDYES) advanced->m_primKeyFile = scratch;
                break;
            }
            case Section::DisableToolbarButtons: {
                if (!toolbar) { missingTarget = true; break; }
                int* const flags[] = {&toolbar->m_disableLoadAll, &toolbar->m_disableLoadItem,
                                      &toolbar->m_disableStoreAll, &toolbar->m_disableStoreItem};
                ParseFlags(AfterEquals(line), flags, 4);
                done = TRUE;
                break;
            }
            case Section::AttachmentExtractionEnabled:
                if (!extraction) { missingTarget = true; break; }
                done = ReadValueLine(scratch, line);
                extraction->m_enabled = LeadingNumber(scratch) == 1 ? 1 : 0;
                break;
            case Section::DeleteAttachmentExtraction:
                if (!extraction) { missingTarget = true; break; }
                done = ReadValueLine(scratch, line);
                extraction->m_deleteExtractedFiles = LeadingNumber(scratch) == 1 ? 1 : 0;
                break;
        }
        if (statement && !done) {
            CString key = p + g_linkPartWhere;
            if (section != Section::WhereFilter)
                for (const SectionName& s : kSections)
                    if (s.section == section) key = (s.prefixed ? p : CString()) + NameOf(s);
            CString decoded;
            if (ReadEncodedLine(key, decoded, line, undecodable)) {
                *statement += decoded;
                done = TRUE;
            } else if (!undecodable) {
                done = ReadStatementLine(key, *statement, line);
            }
        }
        if (done) {
            ++applied;
            target = statement;
        } else if (undecodable) {
            errorLines.Add(line + L" (not readable)");
        } else if (statement) {
            *statement += L"\r\n" + line;  // a line of the statement that holds "="
            target = statement;
        } else {
            errorLines.Add(missingTarget ? line + L" (not taken by this page)" : line);
        }
    }
    if (m_bytesRead > kMaxFileBytes) {
        CString text;
        text.Format(L"The file grew beyond %u bytes while it was read; the rest is not read.",
                    static_cast<unsigned>(kMaxFileBytes));
        errorLines.Add(text);
    }
    if (attachmentTable) {
        startCommand.Empty();
        endCommand.Empty();
    }
    // A file that holds no setting (empty, comments or headers only) changes nothing: the
    // person who chose it is told so rather than left with a page that silently stayed as it was.
    if (applied == 0 && errorLines.GetSize() == 0) errorLines.Add(kNoSettingLine);
    return applied;
}

void ShowLinkFileErrors(const CStringArray& errorLines) {
    if (errorLines.GetSize() == 0) return;
    CString format;
    format.LoadString(2018);
    CString text;
    text.Format(format, static_cast<int>(errorLines.GetSize()));
    for (INT_PTR i = 0; i < errorLines.GetSize(); ++i) text += (i ? L"\n" : L"") + errorLines[i];
    if (CSuperApp* app = dynamic_cast<CSuperApp*>(AfxGetApp())) app->ShowError(text);
    else AfxMessageBox(text, MB_OK | MB_ICONERROR);
}
