// The item module's table record and its columns without a database: which values travel as
// parameters, the value texts of user commands (quoting, numbers checked, timestamps as ODBC
// literals), the framework types of ODBC types, field numbers per record, copies of fields,
// link warnings, and the contact picture's temporary file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "framework/data/sqlobject.h"
#include "itemhold/dynfieldinfo.h"
#include "itemhold/dynrecord.h"
#include "itemhold/fieldlink.h"
#include "support/test_env.h"
#include "support/text.h"

namespace {

using itemhold::CDynamicFieldInformation;
using itemhold::CMySQLBitDynamicFieldInformation;
using orvtest::Narrow;

// A field of `type` whose new value is `value` (and `bytes` bytes of binary data).
void Fill(CDynamicFieldInformation& field, UINT type, const std::wstring& value, std::size_t bytes = 0) {
    field.SetType(type);
    field.SetNewValue(CString(value.c_str()));
    if (bytes > 0) {
        auto* data = static_cast<unsigned char*>(field.GetBlob().Alloc(bytes));
        for (std::size_t i = 0; i < bytes; ++i) data[i] = static_cast<unsigned char>(0x41 + i % 26);
    }
}

TEST(ItemRecordFields, LongValuesTravelAsParametersAboveTheirLimits) {
    struct Case { UINT type; BOOL body; std::size_t length; std::size_t bytes; BOOL parameter; };
    for (const Case& c : {
             Case{DBFT_VARCHAR, FALSE, 600, 0, FALSE},      // not long data
             Case{DBFT_BLOBVARCHAR, FALSE, 500, 0, FALSE},  // written inline
             Case{DBFT_BLOBVARCHAR, FALSE, 501, 0, TRUE},
             Case{DBFT_BLOBVARCHAR, TRUE, 2, 0, TRUE},      // a body goes as a parameter
             Case{DBFT_BLOBVARCHAR, TRUE, 1, 0, FALSE},
             Case{DBFT_BLOBBINARY, FALSE, 0, 0, FALSE},
             Case{DBFT_BLOBBINARY, FALSE, 0, 1, TRUE},      // one byte is a value, never NULL
             Case{DBFT_BLOBBINARY, FALSE, 0, 2, TRUE},
         }) {
        CDynamicFieldInformation field(L"Col");
        field.SetBodyField(c.body);
        Fill(field, c.type, std::wstring(c.length, L'x'), c.bytes);
        EXPECT_EQ(field.UseParameter(), c.parameter) << c.type << " " << c.length << " " << c.bytes;
        CString name, text;
        ASSERT_TRUE(field.GetSqlValueText(name, text));
        EXPECT_EQ(name, CString(L"Col"));
        if (c.parameter) {
            EXPECT_EQ(text, CString(L"?"));
        }
    }
    // Long text stays in the value text however large its column; only binary data is kept apart.
    CDynamicFieldInformation text(L"Notes");
    text.SetType(DBFT_BLOBVARCHAR);
    text.SetSize(0x7FFFFFFF);
    EXPECT_FALSE(text.UsesBlob());
    text.SetType(DBFT_BLOBBINARY);
    EXPECT_TRUE(text.UsesBlob());
    EXPECT_TRUE(text.IsBinary());
}

TEST(ItemRecordFields, ValueTextsOfUserCommands) {
    struct Case { bool bit; UINT type; const wchar_t* value; BOOL ok; const wchar_t* text; };
    for (const Case& c : {
             Case{false, DBFT_VARCHAR, L"x'y", TRUE, L"'x''y'"},
             Case{false, DBFT_VARCHAR, L"'); DELETE FROM t; --", TRUE, L"'''); DELETE FROM t; --'"},
             Case{false, DBFT_VARCHAR, L"", TRUE, L"NULL"},
             Case{true, DBFT_CHAR, L"", TRUE, L"NULL"},
             Case{true, DBFT_CHAR, L"1", TRUE, L"1"},
             Case{false, DBFT_CHAR, L"1", TRUE, L"'1'"},
             Case{true, DBFT_CHAR, L"1 or 1=1", FALSE, L""},  // a bare value must be a number
             Case{false, DBFT_INT, L"42", TRUE, L"42"},
             Case{false, DBFT_INT, L"-12", TRUE, L"-12"},
             Case{false, DBFT_DOUBLE, L"1.5e3", TRUE, L"1.5e3"},
             Case{false, DBFT_INT, L"7 OR 1=1", FALSE, L""},
             Case{false, DBFT_INT, L"1); DROP TABLE t; --", FALSE, L""},
             Case{false, DBFT_DATETIME, L"20240105 10:20:30", TRUE, L"{ts '2024-01-05 10:20:30'}"},
             Case{false, DBFT_SMALLDATETIME, L"20240105 10:20", TRUE, L"{ts '2024-01-05 10:20:00'}"},
             // Unreadable: one to three characters after the point keep the escape, more a plain
             // literal, none refuse; quotes never survive inside.
             Case{false, DBFT_DATETIME, L"x.12", TRUE, L"{ts 'x.12'}"},
             Case{false, DBFT_DATETIME, L"x.1234", TRUE, L"'x.1234'"},
             Case{false, DBFT_DATETIME, L"a'b.1", TRUE, L"{ts 'ab.1'}"},
             Case{false, DBFT_DATETIME, L"garbage", FALSE, L""},
             Case{false, DBFT_DATETIME, L"20240105 10:75:00", FALSE, L""},  // minutes out of range
             Case{false, DBFT_DATE, L"20240105", TRUE, L"{d '2024-01-05'}"},
         }) {
        CMySQLBitDynamicFieldInformation bit(L"Flag");
        CDynamicFieldInformation plain(L"Flag");
        CDynamicFieldInformation& field = c.bit ? bit : plain;
        Fill(field, c.type, c.value);
        CString name, text;
        EXPECT_EQ(field.GetSqlValueText(name, text), c.ok) << Narrow(c.value);
        if (c.ok) {
            EXPECT_EQ(text, CString(c.text)) << Narrow(c.value);
        }
    }
}

TEST(ItemRecordFields, OnlyQuotedTextsBecomeLiterals) {
    CDynamicFieldInformation field(L"When");
    field.SetType(DBFT_DATETIME);
    for (const wchar_t* text : {L"", L"20240105 10:20:30", L"NULL", L"?"}) {
        CString literal = text;
        EXPECT_TRUE(field.FormatSqlLiteral(literal));
        EXPECT_EQ(literal, CString(text));
    }
    CString literal = L"'no date'";
    EXPECT_FALSE(field.FormatSqlLiteral(literal));
    EXPECT_EQ(literal, CString(L"'no date'"));
}

TEST(ItemRecordFields, FrameworkTypesOfOdbcTypes) {
    struct Case { int sql; UINT type; };
    for (const Case& c : {Case{0, DBFT_UNKNOWN}, Case{1, DBFT_CHAR}, Case{-8, DBFT_CHAR}, Case{-7, DBFT_CHAR},
                          Case{2, DBFT_DOUBLE}, Case{3, DBFT_DOUBLE}, Case{8, DBFT_DOUBLE}, Case{4, DBFT_INT},
                          Case{-5, DBFT_INT}, Case{5, DBFT_SMALLINT}, Case{-6, DBFT_SMALLINT}, Case{6, DBFT_FLOAT},
                          Case{7, DBFT_FLOAT}, Case{9, DBFT_DATETIME}, Case{11, DBFT_DATETIME},
                          Case{93, DBFT_DATETIME}, Case{91, DBFT_DATE}, Case{92, DBFT_TIME},
                          Case{-1, DBFT_BLOBVARCHAR}, Case{-10, DBFT_BLOBVARCHAR}, Case{-3, DBFT_BLOBBINARY},
                          Case{-4, DBFT_BLOBBINARY}, Case{-2, DBFT_TIMESTAMP}, Case{12, DBFT_VARCHAR},
                          Case{-9, DBFT_VARCHAR}, Case{10, DBFT_VARCHAR}, Case{-11, DBFT_VARCHAR}}) {
        EXPECT_EQ(itemhold::FieldTypeOfSqlType(c.sql), c.type) << c.sql;
    }
}

TEST(ItemRecordFields, FieldNumbersCountPerRecordAndStayWithinSixteenBits) {
    // However many records a long-running process makes, each numbers its own fields.
    for (int connect = 0; connect < 3; ++connect) {
        itemhold::CDynamicPersistentObject record;
        for (WORD expected : {5000, 5001, 5002}) {
            CDynamicFieldInformation* field = record.AddField(L"c", 12, 10, FALSE, FALSE);
            ASSERT_NE(field, nullptr);
            EXPECT_EQ(field->GetColumnId(), expected);
            EXPECT_EQ(record.GetField(expected), field);
            EXPECT_EQ(field->GetOwner(), &record);
        }
    }
    // A record with every number in use refuses the next column rather than reusing one.
    itemhold::CDynamicPersistentObject full;
    for (unsigned n = 5000; n <= 0xFFFF; ++n) ASSERT_NE(full.AddField(L"c", 4, 4, FALSE, FALSE), nullptr) << n;
    EXPECT_EQ(full.AddField(L"last", 4, 4, FALSE, FALSE), nullptr);
}

TEST(ItemRecordFields, AddedColumnsCarryTheirDescription) {
    itemhold::CDynamicPersistentObject record;
    record.SetDefinitionId(600);
    CDynamicFieldInformation* field = record.AddField(L"Amount", 3, 12, TRUE, TRUE);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->GetTableId(), 600u);
    EXPECT_EQ(field->GetType(), static_cast<UINT>(DBFT_DOUBLE));
    EXPECT_EQ(field->GetSize(), 12u);
    EXPECT_TRUE(field->IsRequired());
    EXPECT_TRUE(field->IsPrimaryKey());
    EXPECT_EQ(field->GetMapiTag(), 0u);
    EXPECT_EQ(field->GetDisplayName(), CString(L"Amount"));
    // Without a MySQL-family connection a BIT(1) column is a plain one.
    CDynamicFieldInformation* bit = record.AddField(L"Flag", -7, 1, FALSE, FALSE);
    EXPECT_FALSE(bit->IsKindOf(RUNTIME_CLASS(CMySQLBitDynamicFieldInformation)));
    EXPECT_EQ(bit->GetType(), static_cast<UINT>(DBFT_CHAR));
}

TEST(ItemRecordFields, ACopyKeepsTheClassTheLinkAndTheValuesButNotTheData) {
    itemhold::CDB_FieldLink link;
    link.m_columnName = L"Flag";
    link.m_fieldId = 1120;
    link.SetConversion(L"yes,no[UTC_DB_VALUES]");
    link.SetMapiTag(0x1000001F, 0);
    link.m_trackWrites = 0;
    link.m_warnings.Add(L"not copied");

    CMySQLBitDynamicFieldInformation source(L"Flag");
    source.SetType(DBFT_CHAR);
    source.SetValue(L"0");
    source.SetNewValue(L"1");
    source.SetMapiTag(0x0E200003);
    source.SetOutlookFieldId(80001);
    source.SetNewValueStatement(L"SELECT 1");
    source.SetPresetText(L"preset");
    source.SetBodyField(TRUE);
    source.GetBlob().Alloc(3);
    source.SetFieldLink(&link);
    link.m_columnName = L"changed later";

    std::unique_ptr<CFieldInformation> made(source.Clone());
    auto* copy = dynamic_cast<CMySQLBitDynamicFieldInformation*>(made.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetDisplayName(), CString(L"Flag"));
    EXPECT_EQ(CString(copy->GetValueText()), CString(L"0"));
    EXPECT_EQ(CString(copy->GetNewValueText()), CString(L"1"));
    EXPECT_EQ(copy->GetMapiTag(), 0x0E200003u);
    EXPECT_EQ(copy->GetOutlookFieldId(), 80001);
    EXPECT_EQ(copy->GetNewValueStatement(), CString(L"SELECT 1"));
    EXPECT_EQ(copy->GetPresetText(), CString(L"preset"));
    EXPECT_FALSE(copy->IsBodyField());
    EXPECT_EQ(copy->GetBlob().GetSize(), 0u);
    EXPECT_EQ(copy->GetOwner(), nullptr);
    ASSERT_NE(copy->GetFieldLink(), nullptr);
    EXPECT_NE(copy->GetFieldLink(), source.GetFieldLink());
    EXPECT_EQ(copy->GetFieldLink()->m_columnName, CString(L"Flag"));
    EXPECT_EQ(copy->GetFieldLink()->m_conversion, CString(L"yes,no"));
    EXPECT_EQ(copy->GetFieldLink()->m_utcValues, 1);
    EXPECT_EQ(copy->GetFieldLink()->m_mapiTag, 0x1000001Fu);
    EXPECT_EQ(copy->GetFieldLink()->m_trackWrites, 0);
    EXPECT_EQ(copy->GetFieldLink()->m_warnings.GetSize(), 0);

    source.SetFieldLink(nullptr);
    EXPECT_EQ(source.GetFieldLink(), nullptr);
}

TEST(ItemRecordFields, FieldsAreFoundByTagAndGiveUpTheirLinksWarnings) {
    itemhold::CDynamicPersistentObject record;
    itemhold::CDB_FieldLink link;
    CDynamicFieldInformation* first = record.AddField(L"A", 12, 10, FALSE, FALSE);
    CDynamicFieldInformation* second = record.AddField(L"B", 12, 10, FALSE, FALSE);
    CDynamicFieldInformation* third = record.AddField(L"C", 12, 10, FALSE, FALSE);
    second->SetMapiTag(0x0E210003);
    third->SetMapiTag(0x0E210003);
    EXPECT_EQ(record.FindFieldByPropTag(0x0E210003), second);
    EXPECT_EQ(record.FindFieldByPropTag(0x0037001F), nullptr);
    EXPECT_EQ(record.FindFieldByPropTag(0), first);

    first->SetFieldLink(&link);
    third->SetFieldLink(&link);
    first->GetFieldLink()->m_warnings.Add(L"a1");
    first->GetFieldLink()->m_warnings.Add(L"a2");
    third->GetFieldLink()->m_warnings.Add(L"c1");
    CStringArray warnings;
    warnings.Add(L"earlier");
    record.CollectLinkWarnings(warnings);
    ASSERT_EQ(warnings.GetSize(), 4);
    EXPECT_EQ(warnings[0], CString(L"c1"));
    EXPECT_EQ(warnings[1], CString(L"a1"));
    EXPECT_EQ(warnings[2], CString(L"a2"));
    EXPECT_EQ(warnings[3], CString(L"earlier"));
    EXPECT_EQ(first->GetFieldLink()->m_warnings.GetSize(), 0);
    record.CollectLinkWarnings(warnings);
    EXPECT_EQ(warnings.GetSize(), 4);
}

TEST(ItemRecordFields, AnItemRecordClonesAsAnItemRecord) {
    itemhold::CDynamicPersistentObject record;
    record.SetRawTableName(L"T");
    record.AddField(L"A", 4, 4, FALSE, TRUE)->SetMapiTag(0x0E210003);
    record.SetContactPictureMode(TRUE);
    record.SetExtractionPath(L"/files");
    record.SetExtractionEnabled(TRUE);
    record.SetStartCommand(L"start");
    auto* child = new itemhold::CDynamicPersistentObject();
    child->SetRawTableName(L"Files");
    record.SetChildRecord(DYNOBJ_ATTACHMENT_CHILD, child);

    std::unique_ptr<CSuperPersistentObject> made(record.CloneRecord());
    auto* copy = dynamic_cast<itemhold::CDynamicPersistentObject*>(made.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->FindFieldByPropTag(0x0E210003), nullptr);
    EXPECT_TRUE(copy->GetContactPictureMode());
    EXPECT_EQ(copy->GetExtractionPath(), CString(L"/files"));
    EXPECT_TRUE(copy->GetExtractionEnabled());
    EXPECT_TRUE(copy->GetStartCommand().IsEmpty());  // held for the session only
    EXPECT_NE(dynamic_cast<itemhold::CDynamicPersistentObject*>(copy->GetChildRecord(DYNOBJ_ATTACHMENT_CHILD)),
              nullptr);
}

// The files of a directory whose names start with `prefix` (any case).
std::set<std::string> FilesStartingWith(const std::filesystem::path& dir, const std::string& prefix) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        std::string lower = name;
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (lower.rfind(prefix, 0) == 0) names.insert(name);
    }
    return names;
}

TEST(ItemRecordFields, TheContactPictureGoesToAFileOfItsOwnAndLeavesNoEmptyFileBehind) {
    // A temporary directory whose path has upper-case letters: only the file name changes case.
    const std::filesystem::path base = orvtest::TestRoot() / "PictureTemp";
    std::filesystem::create_directories(base);
    const char* saved = std::getenv("TMPDIR");
    const std::string previous = saved ? saved : "";
    setenv("TMPDIR", base.c_str(), 1);

    CDynamicFieldInformation picture(L"Photo");
    picture.SetType(DBFT_BLOBBINARY);
    std::set<std::string> paths;
    for (int i = 0; i < 3; ++i) {
        Fill(picture, DBFT_BLOBBINARY, L"", 5);
        CString path;
        ASSERT_TRUE(itemhold::WriteContactPictureToTempFile(&picture, path));
        const std::filesystem::path file(Narrow(path));
        EXPECT_EQ(file.extension(), ".jpg");
        EXPECT_EQ(file.filename().string().rfind("ov", 0), 0u) << file;
        EXPECT_EQ(file.parent_path().parent_path(), base);
        std::ifstream in(file, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes, "ABCDE");
        paths.insert(file.string());
    }
    EXPECT_EQ(paths.size(), 3u);
    const std::filesystem::path dir = std::filesystem::path(*paths.begin()).parent_path();
    for (const std::string& name : FilesStartingWith(dir, "ov"))
        EXPECT_EQ(std::filesystem::path(name).extension(), ".jpg") << name;  // no empty ".tmp"
    EXPECT_EQ(FilesStartingWith(dir, "ov").size(), 3u);

    // Nothing to write: FALSE, and no file at all.
    CDynamicFieldInformation empty(L"Photo");
    empty.SetType(DBFT_BLOBBINARY);
    CString path = L"x";
    EXPECT_FALSE(itemhold::WriteContactPictureToTempFile(&empty, path));
    EXPECT_TRUE(path.IsEmpty());
    EXPECT_EQ(FilesStartingWith(dir, "ov").size(), 3u);
    EXPECT_FALSE(itemhold::WriteContactPictureToTempFile(nullptr, path));

    if (saved)
        setenv("TMPDIR", previous.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

}  // namespace
