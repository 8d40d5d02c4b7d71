// The link settings file: written line for line as the fixtures below, read back to the same
// values, and read from hand-made files: key storage questions, error lines, defaults, line
// ends, sizes and the statements that hold section names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "base/textconv.h"
#include "framework/core/linkadvanced.h"
#include "framework/outlook/dbfieldlink.h"
#include "framework/outlook/olfieldlink.h"
#include "ledgerlane/linkfile.h"
#include "support/scoped_home.h"

namespace {

using orv::MessageBoxSink;
namespace fs = std::filesystem;

// The values of a link page (or of the attachment table's page).
struct LinkFilePage {
    COutlookFieldLinkArray fields;
    CDBFieldLinkArray columns;
    CString where, options, insert, update, remove, start, end;
    int ignoreForUpdates = 0, ignoreForDeletes = 0;
    CLinkAdvancedParams advanced;
    CToolbarButtonsParams toolbar;
    CAttachmentExtractionParams extraction;
    CStringArray errors;

    LinkFilePage() {
        fields.SetLink(L"FullName", L"3", L"");
        fields.SetLink(L"Birthday", L"6", L"");
        fields.SetLink(L"Categories", L"8", L"");
        fields.SetLink(L"Unmapped", L"3", L"");
        columns.SetLink(L"id", L"4", L"0", L"", L"");
        columns.SetLink(L"name", L"12", L"50", L"", L"");
        columns.SetLink(L"born", L"93", L"0", L"", L"");
        columns.SetLink(L"cats", L"12", L"200", L"", L"");
    }
    // A page as the user set it up.
    void Fill() {
        fields.FindLink(L"FullName")->m_column = columns.FindLink(L"name");
        fields.FindLink(L"Birthday")->m_column = columns.FindLink(L"born");
        fields.FindLink(L"Categories")->m_column = columns.FindLink(L"cats");
        columns.FindLink(L"born")->SetConversion(L"DD.MM.YYYY HH:NN[UTC_DB_VALUES]");
        columns.FindLink(L"cats")->SetConversion(L"a=1,b=2,\u00e4=3");
        CDBFieldLink* id = columns.FindLink(L"id");
        id->m_primaryKey = 1;
        id->m_mandatory = 1;
        id->m_newStatement = L"SELECT MAX(id)+1 FROM t";
        id->m_parentColumn = L"task_id";
        CDBFieldLink* name = columns.FindLink(L"name");
        name->m_mandatory = 1;
        name->m_newStatement = L"'n\u00e4me'";
        where = L"active = 1";
        ignoreForUpdates = 1;
        options = L"0,1,0,,,0,0,0,,0,0,0,0,0,0,0\\1,0";
        insert = L"INSERT INTO t (a, b)\r\nSELECT x, [Fields] FROM s\r\nWHERE y = 'z'";
        update = L"UPDATE t SET a = 1";
        start = L"EXEC begin_sync";
        end = L"EXEC end_sync";
        advanced.m_detection.m_enabled = TRUE;
        advanced.m_detection.m_seconds = L"45";
        advanced.m_detection.m_detectionSql = L"SELECT id FROM changes";
        advanced.m_detection.m_updateSql = L"DELETE FROM changes";
        advanced.m_primKeyFile = L"keys.ov";
        advanced.m_primKeyStoreType = 1;
        advanced.m_outlookFilter = L"[Categories] = 'A'";
        toolbar.m_disableLoadAll = 1;
        toolbar.m_disableStoreItem = 1;
        extraction.m_enabled = 1;
        extraction.m_directory = L"/tmp/extract";
        extraction.m_deleteExtractedFiles = 0;
    }
};

std::string LinkFileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string LinkFileLines(std::initializer_list<const char*> lines) {
    std::string text;
    for (const char* line : lines) text += std::string(line) + "\r\n";
    return text;
}

// The lines every file of a folder link begins with, for the values of LinkFilePage::Fill.
std::string LinkFileHead(const char* p, bool attachment) {
    const std::string P = p;
    std::string text = LinkFileLines({"# Orvantis settings file", "# Comments are allowed on a single line only!", ""});
    text += "[" + P + "Fields]\r\n" + LinkFileLines({"# Format: outlookfield=column,conversion",
                                                      "FullName=name,",
                                                      "Birthday=born,DD.MM.YYYY HH:NN[UTC_DB_VALUES]",
                                                      "Categories=cats,a=1,b=2,\xc3\xa4=3", ""});
    text += "[" + P + "PrimaryKeys]\r\n# Format: column=newstatement\r\n" +
            (attachment ? std::string("id=[ParentColumn]task_id\r\n") : std::string("id=SELECT MAX(id)+1 FROM t\r\n")) +
            "\r\n";
    text += "[" + P + "MandatoryKeys]\r\n# Format: column=newstatement\r\nname='n\xc3\xa4me'\r\n\r\n";
    text += "[" + P + "WhereFilter]\r\n# Format: WHERE=statement\r\n" + P + "WHERE=active = 1\r\n\r\n";
    text += "[" + P + "OptionsWhereFilter]\r\n# Format: WHEREOPTIONS=X,X 0 or 1 IgnoreForUpdate,IgnoreForDelete\r\n" + P +
            "WHEREOPTIONS=1,0\r\n\r\n";
    text += "[" + P + "FolderOptions]\r\n" +
            LinkFileLines({"# Format: OPTIONS=X,X,X. 0 or 1 values slash for advanced options in "
                           "format:NOPRIVATE,NOOUTLOOKUPDATE,NODBUPDATE,,,DELOUTLOOK_ITEM,DELDB_RECORD,BLOCKDELETECONFIRM,"
                           "DBTIMEOUT,BLOCKDB_DELETECONFIRM\\USE_LASTMODIFICATION_TIME,CONFLICT_RESOLUTION"}) +
            P + "OPTIONS=0,1,0,,,0,0,0,,0,0,0,0,0,0,0\\1,0\r\n\r\n";
    text += "# Format: InsertSQLCmd=statement,UpdateSQLCmd=statement,DeleteSQLCmd=statement \r\n";
    text += "[" + P + "InsertSQLCmd]\r\n" + P +
            "InsertSQLCmd=INSERT INTO t (a, b)\r\nSELECT x, [Fields] FROM s\r\nWHERE y = 'z'\r\n\r\n";
    text += "[" + P + "UpdateSQLCmd]\r\n" + P + "UpdateSQLCmd=UPDATE t SET a = 1\r\n\r\n";
    text += "[" + P + "DeleteSQLCmd]\r\n" + P + "DeleteSQLCmd=\r\n\r\n";
    return text;
}

const std::string kLinkFileAdvanced = LinkFileLines({
    "# Format: DB Detection params",
    "[DBDetectEnable]", "DBDetectEnable=1", "",
    "[DBDetectExecSeconds]", "DBDetectExecSeconds=45", "",
    "[DBDetectSQL]", "DBDetectSQL=SELECT id FROM changes", "",
    "[DBDetectUpdateSQL]", "DBDetectUpdateSQL=DELETE FROM changes", "",
    "# Format: Primary Key storage",
    "[PrimKeyStoreType]", "PrimKeyStoreType=1", "",
    "[PrimKeyFile]", "PrimKeyFile=keys.ov", "",
    "[OutlookFilter]", "OutlookFilter=[Categories] = 'A'", "",
    "# Format: StartSQLCmd=statement,EndSQLCmd=statement ",
    "[StartSQLCmd]", "StartSQLCmd=EXEC begin_sync", "",
    "[EndSQLCmd]", "EndSQLCmd=EXEC end_sync", "",
});
const std::string kLinkFileToolbar =
    LinkFileLines({"# Format: Disable Toolbar buttons", "[DisableToolbarButtons]", "DisableToolbarButtons=1,0,0,1", ""});
const std::string kLinkFileExtraction = LinkFileLines({
    "# Format: Attachment extraction",
    "[Attachments_AttachmentExtractionEnabled]", "Attachments_AttachmentExtractionEnabled=1", "",
    "[Attachments_AttachmentExtractionPath]", "Attachments_AttachmentExtractionPath=/tmp/extract", "",
    "[Attachments_DeleteAttachmentExtraction]", "Attachments_DeleteAttachmentExtraction=0", "",
});

class LinkFileTest : public orvtest::LedgerlaneAppTest {
protected:
    CString Path(const char* name) const {
        return CString(orv::Utf8ToWide((m_home.path() / name).string()).c_str());
    }
    BOOL Write(LinkFilePage& page, const char* name, BOOL attachment, bool advanced, bool toolbar, bool extraction,
               CString* refusal = nullptr) {
        CLinkFile file;
        if (!file.Open(Path(name), CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive | CFile::typeBinary))
            return FALSE;
        const BOOL written = file.WriteLinkSettings(
            attachment, &page.fields, &page.columns, page.where, page.ignoreForUpdates, page.ignoreForDeletes,
            page.options, page.insert, page.update, page.remove, page.start, page.end, advanced ? &page.advanced : nullptr,
            toolbar ? &page.toolbar : nullptr, extraction ? &page.extraction : nullptr);
        if (refusal) *refusal = file.GetWriteError();
        return written;
    }
    int Read(LinkFilePage& page, const char* name, BOOL attachment = FALSE, bool advanced = true, bool toolbar = true,
             bool extraction = false) {
        CLinkFile file;
        if (!file.Open(Path(name), CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary)) return -1;
        return file.ReadLinkSettings(attachment, &page.fields, &page.columns, page.where, page.ignoreForUpdates,
                                     page.ignoreForDeletes, page.options, page.insert, page.update, page.remove,
                                     page.start, page.end, advanced ? &page.advanced : nullptr,
                                     toolbar ? &page.toolbar : nullptr, page.errors,
                                     extraction ? &page.extraction : nullptr);
    }
    void Put(const char* name, const std::string& bytes) const {
        std::ofstream out(m_home.path() / name, std::ios::binary | std::ios::trunc);
        out << bytes;
    }

    orvtest::ScopedHome m_home{"linkfile"};
};

TEST_F(LinkFileTest, FilesMatchTheLineTableByteForByte) {
    LinkFilePage page;
    page.Fill();
    const struct {
        BOOL attachment;
        bool advanced, toolbar, extraction;
        std::string expected;
    } cases[] = {
        {FALSE, false, false, false, LinkFileHead("", false)},
        {FALSE, true, true, true, LinkFileHead("", false) + kLinkFileAdvanced + kLinkFileToolbar},
        {FALSE, false, true, false, LinkFileHead("", false) + kLinkFileToolbar},
        {TRUE, false, false, false, LinkFileHead("Attachments_", true)},
        {TRUE, true, true, true, LinkFileHead("Attachments_", true) + kLinkFileExtraction},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(Write(page, "out.ini", c.attachment, c.advanced, c.toolbar, c.extraction));
        EXPECT_EQ(c.expected, LinkFileBytes(m_home.path() / "out.ini"))
            << c.attachment << c.advanced << c.toolbar << c.extraction;
    }
    // Missing lists write nothing; the old file stays.
    CLinkFile file;
    ASSERT_TRUE(file.Open(Path("out.ini"), CFile::modeCreate | CFile::modeWrite | CFile::typeBinary));
    EXPECT_FALSE(file.WriteLinkSettings(FALSE, nullptr, &page.columns, page.where, 0, 0, page.options, page.insert,
                                        page.update, page.remove, page.start, page.end, nullptr, nullptr, nullptr));
    file.Close();
    EXPECT_EQ(cases[4].expected, LinkFileBytes(m_home.path() / "out.ini"));
}

TEST_F(LinkFileTest, WrittenThenReadGivesTheSameValues) {
    LinkFilePage written;
    written.Fill();
    ASSERT_TRUE(Write(written, "link.ini", FALSE, true, true, false));
    LinkFilePage read;
    read.advanced.m_primKeyStoreType = 1;
    read.advanced.m_primKeyFile = L"keys.ov";  // the same storage: no question
    EXPECT_EQ(21, Read(read, "link.ini"));
    EXPECT_EQ(0, read.errors.GetSize()) << (read.errors.GetSize() ? orv::WideToUtf8(read.errors[0].GetString()) : "");
    EXPECT_EQ(0u, MessageBoxSink::ShownCount());
    for (INT_PTR i = 0; i < written.fields.GetSize(); ++i) {
        const COutlookFieldLink* w = written.fields.GetLink(i);
        const COutlookFieldLink* r = read.fields.FindLink(w->m_name);
        ASSERT_TRUE(r);
        EXPECT_EQ(w->m_column ? w->m_column->m_columnName : CString(), r->m_column ? r->m_column->m_columnName : CString());
    }
    for (INT_PTR i = 0; i < written.columns.GetSize(); ++i) {
        const CDBFieldLink* w = written.columns.GetLink(i);
        const CDBFieldLink* r = read.columns.FindLink(w->m_columnName);
        EXPECT_EQ(w->GetConversion(TRUE), r->GetConversion(TRUE)) << orv::WideToUtf8(w->m_columnName.GetString());
        EXPECT_EQ(w->m_primaryKey, r->m_primaryKey);
        EXPECT_EQ(w->m_mandatory && !w->m_primaryKey, r->m_mandatory);
        EXPECT_EQ(w->m_newStatement, r->m_newStatement);
    }
    EXPECT_EQ(written.where, read.where);
    EXPECT_EQ(written.options, read.options);
    EXPECT_EQ(1, read.ignoreForUpdates);
    EXPECT_EQ(0, read.ignoreForDeletes);
    EXPECT_EQ(written.insert, read.insert);
    EXPECT_EQ(written.update, read.update);
    EXPECT_EQ(written.start, read.start);
    EXPECT_EQ(written.end, read.end);
    EXPECT_EQ(written.advanced.m_detection.m_enabled, read.advanced.m_detection.m_enabled);
    EXPECT_EQ(CString(L"45"), read.advanced.m_detection.m_seconds);
    EXPECT_EQ(written.advanced.m_detection.m_detectionSql, read.advanced.m_detection.m_detectionSql);
    EXPECT_EQ(written.advanced.m_detection.m_updateSql, read.advanced.m_detection.m_updateSql);
    EXPECT_EQ(written.advanced.m_outlookFilter, read.advanced.m_outlookFilter);
    EXPECT_EQ(1, read.toolbar.m_disableLoadAll);
    EXPECT_EQ(0, read.toolbar.m_disableLoadItem);
    EXPECT_EQ(1, read.toolbar.m_disableStoreItem);

    // The attachment table's file: its parent column and extraction come back, never its start
    // and end commands.
    ASSERT_TRUE(Write(written, "att.ini", TRUE, false, false, true));
    LinkFilePage att;
    att.start = L"kept?";
    EXPECT_EQ(14, Read(att, "att.ini", TRUE, false, false, true));
    EXPECT_EQ(0, att.errors.GetSize());
    EXPECT_EQ(CString(L"task_id"), att.columns.FindLink(L"id")->m_parentColumn);
    EXPECT_EQ(1, att.extraction.m_enabled);
    EXPECT_EQ(CString(L"/tmp/extract"), att.extraction.m_directory);
    EXPECT_TRUE(att.start.IsEmpty());
}

// Values the line form would change come back as they were: key columns' statements with
// line breaks, statement lines that are empty, indented, begin with "#", are a section header
// (which set another section's value) or a key line, lone CR or LF, backslashes.
TEST_F(LinkFileTest, EveryValueComesBackAsWritten) {
    const struct {
        const char* what;
        const wchar_t* text;
    } texts[] = {
        {"plain", L"SELECT a FROM t"},
        {"a line break", L"SELECT a\r\nFROM t"},
        {"indented and empty lines", L"SELECT a\r\n  FROM t\r\n\r\n\tWHERE b"},
        {"a comment-like line", L"SELECT a\r\n# not a comment\r\nFROM t"},
        {"a section header", L"INSERT INTO t VALUES (1)\r\n[WhereFilter]\r\nWHERE=1=0"},
        {"an indented header", L"x\r\n\t[Fields] "},
        {"the key again", L"x\r\nUPDATE s SET InsertSQLCmd=1, WHERE=2"},
        {"a line break at the end", L"x\r\n"},
        {"LF and CR alone", L"a\nb\rc"},
        {"backslashes", L"C:\\dir\\n\\r\\\\"},
        {"an encoded-looking line", L"x\r\nInsertSQLCmd\\=y\r\nWHERE\\=z"},
        {"[ParentColumn]", L"[ParentColumn]x"},
        {"empty", L""},
    };
    for (const auto& t : texts) {
        for (const BOOL attachment : {FALSE, TRUE}) {
            LinkFilePage written;
            written.Fill();
            written.columns.FindLink(L"id")->m_parentColumn.Empty();
            written.columns.FindLink(L"id")->m_newStatement = t.text;
            written.columns.FindLink(L"name")->m_newStatement = t.text;
            written.where = written.insert = written.update = written.remove = written.start = written.end = t.text;
            written.options = t.text;
            written.advanced.m_detection.m_detectionSql = written.advanced.m_detection.m_updateSql = t.text;
            written.advanced.m_outlookFilter = written.extraction.m_directory = t.text;
            if (*t.text) written.advanced.m_primKeyFile = t.text;
            CString refusal;
            ASSERT_TRUE(Write(written, "values.ini", attachment, !attachment, !attachment, attachment, &refusal))
                << t.what << ": " << orv::WideToUtf8(refusal.GetString());
            LinkFilePage read;
            read.advanced.m_primKeyStoreType = 1;
            read.advanced.m_primKeyFile = written.advanced.m_primKeyFile;  // no question
            Read(read, "values.ini", attachment, !attachment, !attachment, attachment);
            EXPECT_EQ(0, read.errors.GetSize()) << t.what;
            const std::string what = std::string(t.what) + (attachment ? " (attachments)" : "");
            const CString text = t.text;
            EXPECT_EQ(text, read.columns.FindLink(L"id")->m_newStatement) << what;
            EXPECT_TRUE(read.columns.FindLink(L"id")->m_parentColumn.IsEmpty()) << what;
            EXPECT_EQ(text, read.columns.FindLink(L"name")->m_newStatement) << what;
            EXPECT_EQ(1, read.columns.FindLink(L"name")->m_mandatory) << what;
            for (const CString* value : {&read.where, &read.insert, &read.update, &read.remove, &read.options})
                EXPECT_EQ(text, *value) << what;
            if (attachment) {
                EXPECT_EQ(text, read.extraction.m_directory) << what;
            } else {
                for (const CString* value : {&read.start, &read.end, &read.advanced.m_detection.m_detectionSql,
                                             &read.advanced.m_detection.m_updateSql, &read.advanced.m_outlookFilter})
                    EXPECT_EQ(text, *value) << what;
            }
            // Written again: the same bytes.
            const std::string first = LinkFileBytes(m_home.path() / "values.ini");
            ASSERT_TRUE(Write(read, "again.ini", attachment, !attachment, !attachment, attachment)) << what;
            EXPECT_EQ(first, LinkFileBytes(m_home.path() / "again.ini")) << what;
        }
    }
    // A statement the lines keep stays on its lines; another is one line of its own form.
    LinkFilePage page;
    page.insert = L"SELECT a\r\nFROM t";
    page.update = L"SELECT a\r\n  FROM t\\x";
    ASSERT_TRUE(Write(page, "forms.ini", FALSE, false, false, false));
    const std::string bytes = LinkFileBytes(m_home.path() / "forms.ini");
    EXPECT_NE(std::string::npos, bytes.find("\r\nInsertSQLCmd=SELECT a\r\nFROM t\r\n"));
    EXPECT_NE(std::string::npos, bytes.find("\r\nUpdateSQLCmd\\=SELECT a\\r\\n  FROM t\\\\x\r\n"));
}

// What no line keeps is not written: the reason is given and the old file stays.
TEST_F(LinkFileTest, ValuesNoLineKeepsAreRefused) {
    const struct {
        const char* what;
        void (*change)(LinkFilePage&);
        const wchar_t* reason;
    } cases[] = {
        {"a field name with \"=\"", [](LinkFilePage& p) { p.fields.FindLink(L"FullName")->m_name = L"Full=Name"; },
         L"Outlook field \"Full=Name\" holds \"=\""},
        {"a field name with a line break",
         [](LinkFilePage& p) { p.fields.FindLink(L"FullName")->m_name = L"Full\r\nName"; }, L"holds a line break"},
        {"a field name beginning with a blank",
         [](LinkFilePage& p) { p.fields.FindLink(L"FullName")->m_name = L" FullName"; }, L"begins with a blank"},
        {"a field name beginning with \"#\"",
         [](LinkFilePage& p) { p.fields.FindLink(L"FullName")->m_name = L"#FullName"; }, L"begins with \"#\""},
        {"two field names but for case", [](LinkFilePage& p) { p.fields.FindLink(L"Birthday")->m_name = L"fullNAME"; },
         L"another field's name"},
        {"a column name with \",\"", [](LinkFilePage& p) { p.columns.FindLink(L"cats")->m_columnName = L"c,ats"; },
         L"column \"c,ats\" holds \",\""},
        {"a key column name with \"=\"", [](LinkFilePage& p) { p.columns.FindLink(L"id")->m_columnName = L"i=d"; },
         L"key column \"i=d\" holds \"=\""},
        {"two column names but for case", [](LinkFilePage& p) { p.columns.FindLink(L"id")->m_columnName = L"NAME"; },
         L"column \"name\""},
        {"a conversion with a line break", [](LinkFilePage& p) { p.columns.FindLink(L"cats")->m_conversion = L"a\nb"; },
         L"conversion of the column \"cats\""},
        {"a conversion with the UTC marker",
         [](LinkFilePage& p) { p.columns.FindLink(L"cats")->m_conversion = L"x[UTC_DB_VALUES]"; },
         L"conversion of the column \"cats\""},
        {"a statement with a NUL", [](LinkFilePage& p) { p.insert = CString(L"a\0b", 3); },
         L"\"InsertSQLCmd\" holds a character"},
        {"a statement taken by a column with a backslash",
         [](LinkFilePage& p) {
             p.columns.FindLink(L"id")->m_newStatement = L"a\r\nb";
             p.columns.FindLink(L"cats")->m_columnName = L"id\\";
         },
         L"key column \"id\""},
        {"a line too long", [](LinkFilePage& p) { p.update = CString(L'u', CLinkFile::kMaxLineChars); },
         L"\"UpdateSQLCmd\" is longer"},
    };
    for (const auto& c : cases) {
        Put("kept.ini", "old content");
        LinkFilePage page;
        page.Fill();
        c.change(page);
        CString refusal;
        EXPECT_FALSE(Write(page, "kept.ini", FALSE, true, true, false, &refusal)) << c.what;
        EXPECT_EQ(0, refusal.Find(L"The settings are not written: ")) << c.what;
        EXPECT_GE(refusal.Find(c.reason), 0) << c.what << ": " << orv::WideToUtf8(refusal.GetString());
        EXPECT_EQ("old content", LinkFileBytes(m_home.path() / "kept.ini")) << c.what;
    }
    // The parent column of an attachment table's key.
    LinkFilePage page;
    page.Fill();
    page.columns.FindLink(L"id")->m_parentColumn = L"[ParentColumn]x";
    CString refusal;
    EXPECT_FALSE(Write(page, "kept.ini", TRUE, false, false, true, &refusal));
    EXPECT_GE(refusal.Find(L"parent column of the key column \"id\""), 0);
}

TEST_F(LinkFileTest, ReaderCases) {
    const struct {
        const char* what;
        std::string file;
        int applied;
        std::vector<const wchar_t*> errors;
        std::vector<int> answers;  // scripted Yes/No; every one must be asked
        int storeType;
        const wchar_t* keyFile;
        const wchar_t* seconds;
        BOOL detection;
        const wchar_t* insert;
    } cases[] = {
        {"empty file", "", 0, {CLinkFile::kNoSettingLine}, {}, 0, L"old.ov", L"30", FALSE, L""},
        {"comments and headers only", "# x\r\n[Fields]\r\n  [WhereFilter]  \r\n", 0, {CLinkFile::kNoSettingLine}, {}, 0,
         L"old.ov", L"30", FALSE, L""},
        {"other type, Yes decides both", "[PrimKeyStoreType]\r\nPrimKeyStoreType=1\r\n[PrimKeyFile]\r\nx=new.ov\r\n", 2, {},
         {IDYES}, 1, L"new.ov", L"30", FALSE, L""},
        {"other type, No", "[PrimKeyStoreType]\r\nPrimKeyStoreType=1\r\n[PrimKeyFile]\r\nPrimKeyFile=new.ov\r\n", 2, {},
         {IDNO}, 0, L"old.ov", L"30", FALSE, L""},
        {"same type, other file", "[PrimKeyStoreType]\r\nPrimKeyStoreType=0\r\n[PrimKeyFile]\r\nPrimKeyFile=new.ov\r\n", 2,
         {}, {IDYES}, 0, L"new.ov", L"30", FALSE, L""},
        {"type 2 is no storage", "[PrimKeyStoreType]\r\nPrimKeyStoreType=2\r\n", 0, {L"PrimKeyStoreType=2"}, {}, 0,
         L"old.ov", L"30", FALSE, L""},
        {"seconds and flags", "[DBDetectExecSeconds]\r\nDBDetectExecSeconds=0\r\n[DBDetectEnable]\r\nDBDetectEnable=2\r\n", 2,
         {}, {}, 0, L"old.ov", L"30", FALSE, L""},
        {"seconds without digits", "[DBDetectExecSeconds]\r\nx=abc\r\n[DBDetectEnable]\r\nDBDetectEnable= 1\r\n", 2, {}, {},
         0, L"old.ov", L"30", TRUE, L""},
        {"LF only", "[DBDetectExecSeconds]\nDBDetectExecSeconds=12\n[InsertSQLCmd]\nInsertSQLCmd=a\nb\n", 2, {}, {}, 0,
         L"old.ov", L"12", FALSE, L"a\r\nb"},
        {"CR only", "[DBDetectExecSeconds]\rDBDetectExecSeconds=12\r[InsertSQLCmd]\rInsertSQLCmd=a\rb\r", 2, {}, {}, 0,
         L"old.ov", L"12", FALSE, L"a\r\nb"},
        {"byte-order mark", "\xEF\xBB\xBF[DBDetectExecSeconds]\r\nDBDetectExecSeconds=12\r\n", 1, {}, {}, 0, L"old.ov",
         L"12", FALSE, L""},
        {"errors", "before=1\r\n[Fields]\r\nNoSuchField=name,\r\nFullName=nocolumn,\r\nFullName=name\r\n[PrimaryKeys]\r\n"
         "zz=1\r\n[Attachments_Fields]\r\nFullName=name,\r\n[InsertSQLCmd]\r\nUpdateSQLCmd=x\r\n\xff\xfe=bad\r\n",
         0, {L"before=1", L"NoSuchField=name,", L"FullName=nocolumn,", L"FullName=name", L"zz=1",
             L"FullName=name,", L"(not UTF-8) \ufffd\ufffd=bad"},
         {}, 0, L"old.ov", L"30", FALSE, L"\r\nUpdateSQLCmd=x"},
        {"a section the page does not take", "[AttachmentExtractionPath]\r\nAttachmentExtractionPath=/x\r\n", 0,
         {L"AttachmentExtractionPath=/x (not taken by this page)"}, {}, 0, L"old.ov", L"30", FALSE, L""},
        {"a statement that names a section", "[InsertSQLCmd]\r\nInsertSQLCmd=SELECT [Fields]\r\n FROM [WhereFilter] x\r\n", 1,
         {}, {}, 0, L"old.ov", L"30", FALSE, L"SELECT [Fields]\r\nFROM [WhereFilter] x"},
        {"an encoded statement", "[InsertSQLCmd]\r\nInsertSQLCmd\\=a\\r\\n  b\\\\\r\n[UpdateSQLCmd]\r\nUpdateSQLCmd\\=x\\q\r\n",
         1, {L"UpdateSQLCmd\\=x\\q (not readable)"}, {}, 0, L"old.ov", L"30", FALSE, L"a\r\n  b\\"},
    };
    for (const auto& c : cases) {
        MessageBoxSink::Reset();
        MessageBoxSink::SetEcho(false);
        for (int answer : c.answers) MessageBoxSink::ScriptAnswers({answer});
        Put("case.ini", c.file);
        LinkFilePage page;
        page.advanced.m_primKeyFile = L"old.ov";
        page.advanced.m_detection.m_seconds = L"30";
        EXPECT_EQ(c.applied, Read(page, "case.ini")) << c.what;
        ASSERT_EQ(static_cast<INT_PTR>(c.errors.size()), page.errors.GetSize()) << c.what;
        for (std::size_t i = 0; i < c.errors.size(); ++i)
            EXPECT_EQ(CString(c.errors[i]), page.errors[static_cast<INT_PTR>(i)]) << c.what;
        EXPECT_EQ(c.answers.size(), MessageBoxSink::ShownCount()) << c.what;
        EXPECT_EQ(c.storeType, page.advanced.m_primKeyStoreType) << c.what;
        EXPECT_EQ(CString(c.keyFile), page.advanced.m_primKeyFile) << c.what;
        EXPECT_EQ(CString(c.seconds), page.advanced.m_detection.m_seconds) << c.what;
        EXPECT_EQ(c.detection, page.advanced.m_detection.m_enabled) << c.what;
        EXPECT_EQ(CString(c.insert), page.insert) << c.what;
    }
    // The questions' texts.
    MessageBoxSink::Reset();
    MessageBoxSink::SetEcho(false);
    MessageBoxSink::ScriptAnswers({IDNO});
    Put("q.ini", "[PrimKeyStoreType]\r\nPrimKeyStoreType=1\r\n");
    LinkFilePage page;
    Read(page, "q.ini");
    ASSERT_EQ(1u, MessageBoxSink::ShownCount());
    EXPECT_EQ(L"Template is using different Primary Key Storage type. Do you want to change Primary Key storage to File?",
              MessageBoxSink::Shown()[0].text);
    // The error box of the page: the count, then the lines.
    MessageBoxSink::Reset();
    MessageBoxSink::SetEcho(false);
    CStringArray lines;
    lines.Add(L"a=1");
    lines.Add(L"b=2");
    ShowLinkFileErrors(lines);
    ASSERT_EQ(1u, MessageBoxSink::ShownCount());
    EXPECT_EQ(L"Import File Error Count:2 \nError Lines:\na=1\nb=2", MessageBoxSink::Shown()[0].text);
}

TEST_F(LinkFileTest, OversizedFilesAndLinesAreRefused) {
    std::string big = "[InsertSQLCmd]\r\nInsertSQLCmd=x\r\n";
    big += std::string(CLinkFile::kMaxFileBytes, 'a');
    Put("big.ini", big);
    LinkFilePage page;
    page.insert = L"kept";
    EXPECT_EQ(0, Read(page, "big.ini"));
    ASSERT_EQ(1, page.errors.GetSize());
    EXPECT_EQ(CString(L"kept"), page.insert);  // nothing reset
    Put("line.ini", "[InsertSQLCmd]\r\nInsertSQLCmd=" + std::string(CLinkFile::kMaxLineChars + 1, 'b') +
                        "\r\n[UpdateSQLCmd]\r\nUpdateSQLCmd=u\r\n");
    LinkFilePage lines;
    EXPECT_EQ(1, Read(lines, "line.ini"));
    ASSERT_EQ(1, lines.errors.GetSize());
    EXPECT_EQ(0, lines.errors[0].Find(L"(line too long) InsertSQLCmd=bbb"));
    EXPECT_EQ(CString(L"u"), lines.update);
}

}  // namespace
