// One attachment moved into the fields of an attachment row and out of them again: names,
// method, data and other properties by their tags, the extraction to a file, the
// compare-first write, a by-reference-only row, the kept path of a contact photo and the
// recognition of a contact picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "afx/winapp.h"
#include "base/textconv.h"
#include "framework/core/appfactory_app.h"
#include "framework/core/appobjectfactory.h"
#include "framework/core/ovapp.h"
#include "framework/data/dynpersistent.h"
#include "framework/data/fieldinfo.h"
#include "framework/data/sqlobject.h"
#include "itemhold/attachrecord.h"
#include "itemhold/attachtransfer.h"
#include "itemhold/dynfieldinfo.h"
#include "itemhold/dynrecord.h"
#include "itemhold/fieldlink.h"
#include "mapi/mapiguid.h"
#include "mapi/mapitags.h"
#include "mapi/mapiutil.h"
#include "platform/mapi/mapi_fixture.h"
#include "support/test_env.h"
#include "attach_test_util.h"

namespace {

namespace fs = std::filesystem;
using mapitest::Ptr;
using Bytes = attachtest::Bytes;

using attachtest::B;
using attachtest::SetBinary;
using attachtest::SetLong;

std::string Binary(IAttach* attach) { return attachtest::BinaryText(attach); }
void SetProp(IAttach* attach, ULONG tag, const wchar_t* text) { attachtest::SetText(attach, tag, text); }

using RecordApp = orvtest::AppFactoryApp;

enum : WORD { kNum = 1, kFileName, kLongName, kPath, kMethod, kData, kDisplay, kRendering, kPreset };

class AttachmentRow : public mapitest::MapiTest {
protected:
    void SetUp() override {
        mapitest::MapiTest::SetUp();
        m_app = std::make_unique<RecordApp>(L"AttachmentRow");
        OpenFolder(mapitest::Folder::Inbox, inbox);
        ASSERT_EQ(S_OK, inbox->CreateMessage(nullptr, 0, message.put()));
        MakeRow({kNum, kFileName, kLongName, kPath, kMethod, kData, kDisplay, kRendering, kPreset});
    }
    void TearDown() override {
        fields.clear();
        row.reset();
        message.reset();
        inbox.reset();
        m_app->ExitInstance();
        mapitest::MapiTest::TearDown();
    }
    // A row with the given columns, each linked to its attachment property (the display name
    // through a link of a 12-character column).
    void MakeRow(std::vector<WORD> ids) {
        fields.clear();
        row = std::make_unique<itemhold::CDynamicPersistentObject>();
        record.SetRecord(row.get());
        struct Column { WORD id; int sqlType; const wchar_t* name; ULONG tag; };
        const Column columns[] = {
            {kNum, 4, L"Num", PR_ATTACH_NUM},
            {kFileName, 12, L"FileName", PR_ATTACH_FILENAME_W},
            {kLongName, 12, L"LongName", PR_ATTACH_LONG_FILENAME_W},
            {kPath, 12, L"Path", PR_ATTACH_PATHNAME_W},
            {kMethod, 4, L"Method", PR_ATTACH_METHOD},
            {kData, -4, L"Data", PR_ATTACH_DATA_BIN},
            {kDisplay, 12, L"Display", PR_DISPLAY_NAME_W},
            {kRendering, 4, L"Rendering", PR_RENDERING_POSITION},
            {kPreset, 12, L"Preset", 0},
        };
        for (const Column& c : columns) {
            if (std::find(ids.begin(), ids.end(), c.id) == ids.end()) continue;
            itemhold::CDynamicFieldInformation* field = row->AddField(c.name, c.sqlType, 200, FALSE, c.id == kNum);
            ASSERT_NE(field, nullptr);
            field->SetMapiTag(c.tag);
            if (c.id == kPreset) field->SetPresetText(L"from the session");
            if (c.id == kDisplay) {
                itemhold::CDB_FieldLink link;
                link.m_columnName = c.name;
                link.m_sqlType = 12;
                link.m_columnSize = 12;
                link.m_outlookFieldName = L"Display";
                field->SetFieldLink(&link);
            }
            fields[c.id] = field;
        }
    }
    itemhold::CDynamicFieldInformation* Field(WORD id) {
        auto found = fields.find(id);
        return found == fields.end() ? nullptr : found->second;
    }
    // One write of the row; whether it changed the attachment.
    BOOL Write(IAttach* attach, BOOL compareFirst, BOOL keepPath = FALSE) {
        BOOL changed = FALSE;
        CString error;
        EXPECT_TRUE(record.WriteToAttachment(attach, &changed, error, nullptr, compareFirst, keepPath))
            << orv::WideToUtf8(error.GetString());
        return changed;
    }
    void Set(WORD id, const wchar_t* text) {
        ASSERT_NE(Field(id), nullptr);
        Field(id)->SetNewValue(text);
    }
    void SetData(const Bytes& bytes) { ASSERT_TRUE(itemhold::TakeFieldData(Field(kData), bytes.data(), bytes.size())); }
    std::wstring Text(WORD id) { return Field(id)->GetNewValueText(); }
    Bytes Data() {
        const CBlob& blob = Field(kData)->GetBlob();
        const auto* data = static_cast<const BYTE*>(blob.GetData());
        return data ? Bytes(data, data + blob.GetSize()) : Bytes();
    }
    void NewAttachment(Ptr<IAttach>& attach) {
        ULONG num = 0;
        ASSERT_EQ(S_OK, message->CreateAttach(nullptr, 0, &num, attach.put()));
    }
    std::unique_ptr<RecordApp> m_app;
    Ptr<IMAPIFolder> inbox;
    Ptr<IMessage> message;
    std::unique_ptr<itemhold::CDynamicPersistentObject> row;
    std::map<WORD, itemhold::CDynamicFieldInformation*> fields;
    itemhold::CAttachmentRecord record;
};

TEST_F(AttachmentRow, ReadsEveryColumnByItsTag) {
    Ptr<IAttach> attach;
    NewAttachment(attach);
    SetLong(attach.get(), PR_ATTACH_METHOD, ATTACH_BY_VALUE);
    SetProp(attach.get(), PR_ATTACH_FILENAME_W, L"OFFER~1.PDF");
    SetProp(attach.get(), PR_ATTACH_LONG_FILENAME_W, L"Offer 2024.pdf");
    SetProp(attach.get(), PR_DISPLAY_NAME_W, L"Offer");
    SetLong(attach.get(), PR_RENDERING_POSITION, -1);
    SetBinary(attach.get(), B("%PDF"));
    Set(kNum, L"3");
    CString error;
    ASSERT_TRUE(record.ReadFromAttachment(attach.get(), error, nullptr, nullptr)) << error.GetString();
    EXPECT_EQ(Text(kNum), L"3");  // the caller's
    EXPECT_EQ(Text(kFileName), L"OFFER~1.PDF");
    EXPECT_EQ(Text(kLongName), L"Offer 2024.pdf");
    EXPECT_EQ(Text(kMethod), L"1");
    EXPECT_EQ(Text(kDisplay), L"Offer");
    EXPECT_EQ(Text(kRendering), L"-1");
    EXPECT_EQ(Text(kPreset), L"from the session");
    EXPECT_EQ(Text(kPath), L"");  // not there: empty
    EXPECT_EQ(Data(), B("%PDF"));
}

TEST_F(AttachmentRow, AValueCutToItsColumnLeavesTheLinksWarningForTheRecord) {
    Ptr<IAttach> attach;
    NewAttachment(attach);
    SetProp(attach.get(), PR_DISPLAY_NAME_W, L"Quarterly figures");
    SetBinary(attach.get(), B("data"));
    CString error;
    ASSERT_TRUE(record.ReadFromAttachment(attach.get(), error, nullptr, nullptr)) << error.GetString();
    EXPECT_EQ(Text(kDisplay), L"Quarterly fi");
    CStringArray warnings;
    warnings.Add(L"earlier");
    row->CollectLinkWarnings(warnings);
    ASSERT_EQ(warnings.GetSize(), 2);
    EXPECT_NE(warnings[0].Find(L"Display"), -1) << orv::WideToUtf8(warnings[0].GetString());
    EXPECT_EQ(warnings[1], CString(L"earlier"));
    // Taken once.
    CStringArray again;
    row->CollectLinkWarnings(again);
    EXPECT_EQ(again.GetSize(), 0);
}

TEST_F(AttachmentRow, ExtractsToAFileAndKeepsTheDataOnlyWhenTheFileHeldIt) {
    orvtest::TempDir dir("rowextract");
    row->SetExtractionPath(orv::Utf8ToWide(dir.path().string()).c_str());
    row->SetExtractionEnabled(TRUE);
    Ptr<IAttach> attach;
    NewAttachment(attach);
    SetProp(attach.get(), PR_ATTACH_LONG_FILENAME_W, L"notes.txt");
    SetBinary(attach.get(), B("first"));
    CString error, extracted;
    ASSERT_TRUE(record.ReadFromAttachment(attach.get(), error, L"7_0_", &extracted)) << error.GetString();
    const fs::path file = dir.path() / "7_0_notes.txt";
    EXPECT_EQ(orv::WideToUtf8(extracted.GetString()), dir.path().string() + "\\7_0_notes.txt");
    EXPECT_EQ(Text(kPath), std::wstring(extracted.GetString()));
    EXPECT_EQ(Text(kLongName), L"notes.txt");
    EXPECT_EQ(Text(kMethod), L"0");
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "first");
    EXPECT_TRUE(Data().empty());  // the file stands for the data

    // The file already holds the data: the row keeps it.
    ASSERT_TRUE(record.ReadFromAttachment(attach.get(), error, L"7_0_", &extracted));
    EXPECT_EQ(Data(), B("first"));

    // An attachment name that climbs out of the folder stays inside it.
    SetProp(attach.get(), PR_ATTACH_LONG_FILENAME_W, L"..\\..\\escape.txt");
    ASSERT_TRUE(record.ReadFromAttachment(attach.get(), error, L"7_0_", &extracted)) << error.GetString();
    EXPECT_TRUE(fs::exists(dir.path() / "7_0_....escape.txt"));
    EXPECT_FALSE(fs::exists(dir.path().parent_path() / "escape.txt"));
}

TEST_F(AttachmentRow, WritesTheRowAndOnlyWhatDiffersWhenComparingFirst) {
    Set(kNum, L"0");
    Set(kFileName, L"a.txt");
    Set(kLongName, L"alpha.txt");
    Set(kMethod, L"1");
    Set(kRendering, L"-1");
    SetData(B("abcd"));
    Ptr<IAttach> attach;
    NewAttachment(attach);
    EXPECT_TRUE(Write(attach.get(), FALSE));
    EXPECT_EQ(Binary(attach.get()), "abcd");
    EXPECT_EQ(WideText(attach.get(), PR_ATTACH_LONG_FILENAME_W), L"alpha.txt");
    EXPECT_FALSE(Write(attach.get(), TRUE));

    struct Edit {
        const char* what;
        std::function<void()> apply;
        std::function<void()> check;
    };
    const Edit edits[] = {
        {"data of the same size", [&] { SetData(B("abce")); }, [&] { EXPECT_EQ(Binary(attach.get()), "abce"); }},
        {"a name", [&] { Set(kFileName, L"b.txt"); },
         [&] { EXPECT_EQ(WideText(attach.get(), PR_ATTACH_FILENAME_W), L"b.txt"); }},
    };
    for (const Edit& edit : edits) {
        edit.apply();
        EXPECT_TRUE(Write(attach.get(), TRUE)) << edit.what;
        edit.check();
    }
}

TEST_F(AttachmentRow, AByReferenceOnlyRowWithoutDataWritesItsPropertiesAlone) {
    MakeRow({kNum, kFileName, kPath, kMethod});
    Set(kMethod, L"4");
    Set(kFileName, L"linked.doc");
    Set(kPath, L"\\\\server\\share\\linked.doc");
    Ptr<IAttach> attach;
    NewAttachment(attach);
    EXPECT_TRUE(Write(attach.get(), FALSE));
    EXPECT_EQ(Binary(attach.get()), "<none>");
    EXPECT_EQ(WideText(attach.get(), PR_ATTACH_PATHNAME_W), L"\\\\server\\share\\linked.doc");

    // The contact photo keeps its path.
    Ptr<IAttach> photo;
    NewAttachment(photo);
    Write(photo.get(), FALSE, TRUE);
    EXPECT_EQ(WideText(photo.get(), PR_ATTACH_PATHNAME_W), L"<none>");
}

TEST_F(AttachmentRow, AnEmbeddedMessageRoundTripsThroughTheRow) {
    Ptr<IAttach> source;
    NewAttachment(source);
    {
        Ptr<IMessage> embedded;
        ASSERT_EQ(S_OK, source->OpenProperty(PR_ATTACH_DATA_OBJ, &IID_IMessage, 0, MAPI_CREATE | MAPI_MODIFY,
                                             embedded.unk()));
        SPropValue v{};
        v.ulPropTag = PR_SUBJECT_W;
        v.Value.lpszW = const_cast<LPWSTR>(L"Weekly report");
        ASSERT_EQ(S_OK, HrSetOneProp(embedded.get(), &v));
        ASSERT_EQ(S_OK, embedded->SaveChanges(0));
    }
    SetLong(source.get(), PR_ATTACH_METHOD, ATTACH_EMBEDDED_MSG);
    CString error;
    ASSERT_TRUE(record.ReadFromAttachment(source.get(), error, nullptr, nullptr)) << error.GetString();
    EXPECT_EQ(Text(kMethod), L"5");
    Ptr<IAttach> target;
    NewAttachment(target);
    Write(target.get(), FALSE);
    Ptr<IMessage> copy;
    ASSERT_EQ(S_OK, target->OpenProperty(PR_ATTACH_DATA_OBJ, &IID_IMessage, 0, 0, copy.unk()));
    EXPECT_EQ(Subject(copy.get()), L"Weekly report");
    EXPECT_FALSE(Write(target.get(), TRUE));
}

TEST_F(AttachmentRow, APathOfTheRowLoadsOnlyFromWhereItMay) {
    orvtest::TempDir dir("rowpath");
    fs::create_directories(dir.path() / "out");
    std::ofstream(dir.path() / "out" / "7_0_in.txt", std::ios::binary) << "inside";
    std::ofstream(dir.path() / "secret.txt", std::ios::binary) << "secret";
    const CString folder = orv::Utf8ToWide((dir.path() / "out").string()).c_str();
    struct Case { std::string path; const wchar_t* method; const char* data; bool refused; };
    const Case cases[] = {
        {(dir.path() / "out" / "7_0_in.txt").string(), L"1", "inside", false},
        {(dir.path() / "secret.txt").string(), L"1", "", true},  // the row's empty data
        {(dir.path() / "out" / ".." / "secret.txt").string(), L"1", "", true},
        {(dir.path() / "secret.txt").string(), L"2", "<none>", false},  // loaded; a path travels as itself
    };
    for (const Case& c : cases) {
        MakeRow({kNum, kPath, kMethod, kData});
        row->SetExtractionPath(folder);
        Set(kMethod, c.method);
        Set(kPath, orv::Utf8ToWide(c.path).c_str());
        Ptr<IAttach> attach;
        NewAttachment(attach);
        BOOL changed = FALSE;
        CString error, loaded;
        ASSERT_TRUE(record.WriteToAttachment(attach.get(), &changed, error, &loaded, FALSE, FALSE)) << c.path;
        EXPECT_EQ(Binary(attach.get()), c.data) << c.path;
        CStringArray warnings;
        record.ReleaseWarnings(warnings);
        EXPECT_EQ(warnings.GetSize(), c.refused ? 1 : 0) << c.path;
        EXPECT_EQ(loaded.IsEmpty(), c.refused) << c.path;
    }
    // A file the row names that is not there fails the write.
    MakeRow({kNum, kPath, kMethod, kData});
    row->SetExtractionPath(folder);
    Set(kMethod, L"1");
    Set(kPath, orv::Utf8ToWide((dir.path() / "out" / "missing.txt").string()).c_str());
    Ptr<IAttach> attach;
    NewAttachment(attach);
    CString error;
    EXPECT_FALSE(record.WriteToAttachment(attach.get(), nullptr, error, nullptr, FALSE, FALSE));
    EXPECT_EQ(error.Find(L"Can't read file:"), 0) << orv::WideToUtf8(error.GetString());
}

TEST_F(AttachmentRow, RecognisesAContactPicture) {
    orvtest::TempDir dir("picture");
    std::ofstream(dir.path() / "photo.jpg", std::ios::binary) << "jpg";
    std::ofstream(dir.path() / ".." / "other.jpg", std::ios::binary) << "jpg";
    const CString folder = orv::Utf8ToWide(dir.path().string()).c_str();
    const std::string inside = (dir.path() / "photo.jpg").string();
    const std::string outside = (dir.path() / ".." / "other.jpg").string();
    struct Case {
        std::vector<WORD> columns;
        const wchar_t* method;
        const wchar_t* longName;
        const wchar_t* rendering;
        const char* data;
        std::string path;
        BOOL picture;
        bool pictureField;
    };
    const Case cases[] = {
        {{kNum, kFileName, kLongName, kMethod, kData, kRendering}, L"6", L"ContactPicture.jpg", L"-1", "jpg", "", TRUE, true},
        {{kNum, kFileName, kLongName, kMethod, kData}, L"1", L"ContactPicture.jpg", L"", "jpg", "", TRUE, true},
        {{kNum, kFileName, kLongName, kMethod, kData}, L"1", L"ContactPicture.jpg", L"", "", "", TRUE, false},
        {{kNum, kFileName, kLongName, kMethod, kData}, L"1", L"contactpicture.jpg", L"", "jpg", "", FALSE, false},
        {{kNum, kFileName, kLongName, kMethod, kPath}, L"1", L"ContactPicture.jpg", L"", "", inside, TRUE, false},
        {{kNum, kFileName, kLongName, kMethod, kPath}, L"1", L"ContactPicture.jpg", L"", "", outside, FALSE, false},
    };
    for (const Case& c : cases) {
        MakeRow(c.columns);
        row->SetExtractionPath(folder);
        row->SetContactPictureMode(TRUE);
        Set(kMethod, c.method);
        Set(kLongName, c.longName);
        if (Field(kRendering)) Set(kRendering, c.rendering);
        if (Field(kData)) SetData(B(c.data));
        if (Field(kPath)) Set(kPath, orv::Utf8ToWide(c.path).c_str());
        auto* picture = reinterpret_cast<itemhold::CDynamicFieldInformation*>(1);
        CString path;
        EXPECT_EQ(record.IsContactPicture(&picture, path), c.picture) << orv::WideToUtf8(c.longName) << c.path;
        EXPECT_EQ(picture != nullptr, c.pictureField) << c.path;
        row->SetContactPictureMode(FALSE);
        EXPECT_FALSE(record.IsContactPicture(&picture, path));
    }
}

// The attachment record made under a table record, and the settings of its section.
TEST_F(AttachmentRow, TheAttachmentRecordAndItsSectionsSettings) {
    itemhold::CDynamicPersistentObject main;
    EXPECT_EQ(main.CreateAttachmentRecord(L"", 1), nullptr);
    itemhold::CDynamicPersistentObject* first = main.CreateAttachmentRecord(L"OldFiles", 0);
    ASSERT_NE(first, nullptr);
    itemhold::CDynamicPersistentObject* child = main.CreateAttachmentRecord(L"Files", 1);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(main.GetAttachmentRecord(), child);  // the old one is gone
    EXPECT_EQ(child->GetDefinitionId(), DYNOBJ_ATTACHMENT_CHILD);
    EXPECT_EQ(child->GetRawTableName(), CString(L"Files"));
    EXPECT_TRUE(child->UsesQuoteIdentifiers());
    EXPECT_EQ(child->GetSQLObject(), nullptr);  // nothing runs before it is connected
    EXPECT_EQ(main.CreateAttachmentRecord(L"", 1), nullptr);
    EXPECT_EQ(main.GetAttachmentRecord(), child);  // an empty table changes nothing

    struct Case {
        const wchar_t* path;
        int enabled;
        int deleteFiles;
        BOOL extracts;
        BOOL deletes;
    };
    const Case cases[] = {
        {L"/data/out", 1, 1, TRUE, TRUE},
        {L"/data/out", 1, 0, TRUE, FALSE},
        {L"/data/out", 2, 1, FALSE, TRUE},  // only 1 is on
        {L"", 1, 1, FALSE, FALSE},          // without a folder neither flag is read
    };
    CWinApp* app = AfxGetApp();
    const CString section = L"Folders\\SETTINGS01\\Attachments";
    app->WriteProfileString(section, L"WhereFilter", L"Kind = 1");
    app->WriteProfileInt(section, L"UpdateIgnoreWhereFilter", 1);
    app->WriteProfileString(section, L"InsertSQLCmd", L"INSERT INTO Files (Num) VALUES ('@Num')");
    for (const Case& c : cases) {
        app->WriteProfileString(section, L"ExtractionFullPath", c.path);
        app->WriteProfileInt(section, L"ExtractionEnabled", c.enabled);
        app->WriteProfileInt(section, L"DeleteExtractedFiles", c.deleteFiles);
        child->ReadAttachmentSettings(section);
        EXPECT_EQ(child->GetExtractionPath(), CString(c.path));
        EXPECT_EQ(child->GetExtractionEnabled(), c.extracts) << orv::WideToUtf8(c.path);
        EXPECT_EQ(child->GetDeleteExtractedFiles(), c.deletes) << orv::WideToUtf8(c.path);
        EXPECT_EQ(child->GetWhereFilter(), CString(L"Kind = 1"));
        EXPECT_TRUE(child->GetNoFilterOnSelect());
        EXPECT_FALSE(child->GetNoFilterOnDelete());
        EXPECT_EQ(child->GetInsertCommand(), CString(L"INSERT INTO Files (Num) VALUES ('@Num')"));
    }
}

}  // namespace
