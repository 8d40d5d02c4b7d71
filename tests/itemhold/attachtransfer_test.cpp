// An attachment's data moved into and out of a row's binary field by method (binary, path,
// OLE storage, embedded message) over the emulated store, and the files attachments are
// extracted to: their names, their writing inside the extraction folder only, and their
// clean-up.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/textconv.h"
#include "framework/data/fieldinfo.h"
#include "framework/data/sqlobject.h"
#include "itemhold/attachtransfer.h"
#include "itemhold/memstorage.h"
#include "mapi/mapiguid.h"
#include "mapi/mapitags.h"
#include "mapi/mapiutil.h"
#include "platform/mapi/mapi_fixture.h"
#include "support/test_env.h"

namespace {

namespace fs = std::filesystem;
using mapitest::Ptr;
using Bytes = std::vector<BYTE>;

Bytes B(const char* text) { return Bytes(text, text + std::strlen(text)); }

Bytes FieldBytes(const CFieldInformation& field) {
    const auto* data = static_cast<const BYTE*>(field.GetBlob().GetData());
    return data ? Bytes(data, data + field.GetBlob().GetSize()) : Bytes();
}

void SetField(CFieldInformation& field, const Bytes& bytes) {
    ASSERT_TRUE(itemhold::TakeFieldData(&field, bytes.data(), bytes.size()));
    field.SetModified(FALSE);
}

class BinaryField : public CFieldInformation {
public:
    BinaryField() { SetType(DBFT_BLOBBINARY); }
};

class AttachmentData : public mapitest::MapiTest {
protected:
    void SetUp() override {
        mapitest::MapiTest::SetUp();
        OpenFolder(mapitest::Folder::Inbox, inbox);
        ASSERT_EQ(S_OK, inbox->CreateMessage(nullptr, 0, message.put()));
    }
    void TearDown() override {
        message.reset();
        inbox.reset();
        mapitest::MapiTest::TearDown();
    }
    void NewAttachment(Ptr<IAttach>& attach, int method = -1) {
        ULONG num = 0;
        ASSERT_EQ(S_OK, message->CreateAttach(nullptr, 0, &num, attach.put()));
        if (method >= 0) SetLong(attach.get(), PR_ATTACH_METHOD, method);
    }
    static void SetLong(IAttach* attach, ULONG tag, LONG value) {
        SPropValue v{};
        v.ulPropTag = tag;
        v.Value.l = value;
        ASSERT_EQ(S_OK, HrSetOneProp(attach, &v));
    }
    static void SetText(IMAPIProp* object, ULONG tag, const wchar_t* text) {
        SPropValue v{};
        v.ulPropTag = tag;
        v.Value.lpszW = const_cast<LPWSTR>(text);
        ASSERT_EQ(S_OK, HrSetOneProp(object, &v));
    }
    static void SetBinary(IAttach* attach, const Bytes& bytes) {
        SPropValue v{};
        v.ulPropTag = PR_ATTACH_DATA_BIN;
        v.Value.bin.cb = static_cast<ULONG>(bytes.size());
        v.Value.bin.lpb = const_cast<LPBYTE>(bytes.data());
        ASSERT_EQ(S_OK, HrSetOneProp(attach, &v));
    }
    // An OLE object whose storage holds one stream.
    static void SetOleObject(IAttach* attach, const Bytes& contents) {
        Ptr<IStorage> storage;
        ASSERT_EQ(S_OK, attach->OpenProperty(PR_ATTACH_DATA_OBJ, &IID_IStorage, 0, MAPI_CREATE | MAPI_MODIFY,
                                             storage.unk()));
        Ptr<IStream> stream;
        ASSERT_EQ(S_OK, storage->CreateStream(L"Contents", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                                              stream.put()));
        ULONG written = 0;
        ASSERT_EQ(S_OK, stream->Write(contents.data(), static_cast<ULONG>(contents.size()), &written));
        ASSERT_EQ(S_OK, storage->Commit(STGC_DEFAULT));
    }
    static Bytes OleContents(IAttach* attach) {
        Ptr<IStorage> storage;
        if (FAILED(attach->OpenProperty(PR_ATTACH_DATA_OBJ, &IID_IStorage, 0, 0, storage.unk()))) return B("<none>");
        Ptr<IStream> stream;
        if (FAILED(storage->OpenStream(L"Contents", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, stream.put())))
            return B("<no stream>");
        Bytes bytes(256);
        ULONG read = 0;
        stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
        bytes.resize(read);
        return bytes;
    }
    // An embedded message with a subject.
    static void SetEmbedded(IAttach* attach, const wchar_t* subject) {
        Ptr<IMessage> embedded;
        ASSERT_EQ(S_OK, attach->OpenProperty(PR_ATTACH_DATA_OBJ, &IID_IMessage, 0, MAPI_CREATE | MAPI_MODIFY,
                                             embedded.unk()));
        SetText(embedded.get(), PR_SUBJECT_W, subject);
        ASSERT_EQ(S_OK, embedded->SaveChanges(KEEP_OPEN_READWRITE));
    }
    std::wstring EmbeddedSubject(IAttach* attach) {
        Ptr<IMessage> embedded;
        if (FAILED(attach->OpenProperty(PR_ATTACH_DATA_OBJ, &IID_IMessage, 0, 0, embedded.unk()))) return L"<none>";
        return Subject(embedded.get());
    }

    Ptr<IMAPIFolder> inbox;
    Ptr<IMessage> message;
};

TEST(AttachmentDataTag, FollowsTheMethod) {
    struct Case { int method; ULONG tag; };
    const Case cases[] = {
        {0, PR_ATTACH_DATA_BIN},   {1, PR_ATTACH_DATA_BIN},   {2, PR_ATTACH_PATHNAME_W},
        {3, PR_ATTACH_PATHNAME_W}, {4, PR_ATTACH_PATHNAME_W}, {5, PR_ATTACH_DATA_OBJ},
        {6, PR_ATTACH_DATA_OBJ},   {7, PR_BODY_W},            {-1, PR_BODY_W},
    };
    for (const Case& c : cases) {
        ULONG tag = PR_BODY_W;  // the caller's tag stays for a method it does not know
        int method = -5;
        EXPECT_TRUE(itemhold::GetAttachmentDataTag(nullptr, &c.method, tag, method)) << c.method;
        EXPECT_EQ(tag, c.tag) << c.method;
        EXPECT_EQ(method, c.method);
    }
}

TEST_F(AttachmentData, AnAttachmentWithoutMethodIsReadLikeOneByValue) {
    Ptr<IAttach> attach;
    NewAttachment(attach);
    ULONG tag = 0;
    int method = -1;
    ASSERT_TRUE(itemhold::GetAttachmentDataTag(attach.get(), nullptr, tag, method));
    EXPECT_EQ(method, 0);
    EXPECT_EQ(tag, PR_ATTACH_DATA_BIN);
    SetLong(attach.get(), PR_ATTACH_METHOD, ATTACH_EMBEDDED_MSG);
    ASSERT_TRUE(itemhold::GetAttachmentDataTag(attach.get(), nullptr, tag, method));
    EXPECT_EQ(method, 5);
    EXPECT_EQ(tag, PR_ATTACH_DATA_OBJ);
}

TEST_F(AttachmentData, BinaryDataOfTheSameSizeButOtherBytesIsTakenEitherWay) {
    Ptr<IAttach> attach;
    NewAttachment(attach, ATTACH_BY_VALUE);
    SetBinary(attach.get(), B("AAAA"));
    BinaryField field;
    CString error;
    ASSERT_TRUE(itemhold::ReadBinaryData(attach.get(), &field, error)) << error.GetString();
    EXPECT_EQ(FieldBytes(field), B("AAAA"));
    EXPECT_TRUE(field.IsModified());

    // The same bytes again: the row keeps its value and counts as unchanged.
    ASSERT_TRUE(itemhold::ReadBinaryData(attach.get(), &field, error));
    EXPECT_FALSE(field.IsModified());

    // Edited in Outlook to other bytes of the same size: taken, and changed.
    SetBinary(attach.get(), B("ABBA"));
    BOOL same = TRUE;
    ASSERT_TRUE(itemhold::ReadBinaryData(attach.get(), &field, error, &same));
    EXPECT_FALSE(same);
    EXPECT_EQ(FieldBytes(field), B("AAAA"));  // compare mode takes nothing
    ASSERT_TRUE(itemhold::ReadBinaryData(attach.get(), &field, error));
    EXPECT_EQ(FieldBytes(field), B("ABBA"));
    EXPECT_TRUE(field.IsModified());

    // Edited in the row to other bytes of the same size: the comparison sees it, the write
    // carries it.
    SetField(field, B("ZZZZ"));
    ASSERT_TRUE(itemhold::ReadBinaryData(attach.get(), &field, error, &same));
    EXPECT_FALSE(same);
    ASSERT_EQ(S_OK, itemhold::SetBinaryProp(attach.get(), PR_ATTACH_DATA_BIN, &field));
    ASSERT_TRUE(itemhold::ReadBinaryData(attach.get(), &field, error, &same));
    EXPECT_TRUE(same);
}

TEST_F(AttachmentData, ComparesByContentNotBySize) {
    Ptr<IAttach> attach;
    NewAttachment(attach, ATTACH_BY_VALUE);
    SetBinary(attach.get(), B("data"));
    struct Case { const char* field; BOOL same; };
    const Case cases[] = {
        {"data", TRUE},
        {"date", FALSE},     // same size, other bytes
        {"data\r\n\0", FALSE},  // three bytes longer is not the same either
        {"dat", FALSE},
        {"", FALSE},
    };
    for (const Case& c : cases) {
        BinaryField field;
        Bytes bytes = B(c.field);
        if (std::string(c.field) == "data\r\n") bytes.push_back(0);
        SetField(field, bytes);
        BOOL same = !c.same;
        CString error;
        ASSERT_TRUE(itemhold::ReadBinaryData(attach.get(), &field, error, &same));
        EXPECT_EQ(same, c.same) << c.field;
    }
}

TEST_F(AttachmentData, AMissingDataPropertyGivesTheMapiText) {
    Ptr<IAttach> attach;
    NewAttachment(attach, ATTACH_BY_VALUE);
    BinaryField field;
    CString error;
    EXPECT_FALSE(itemhold::ReadBinaryData(attach.get(), &field, error));
    EXPECT_NE(error.Find(L"MAPI_E_NOT_FOUND"), -1) << error.GetString();
}

TEST_F(AttachmentData, AnOleObjectTravelsAsItsStorageImage) {
    Ptr<IAttach> source;
    NewAttachment(source, ATTACH_OLE);
    SetOleObject(source.get(), B("object bytes"));
    BinaryField field;
    CString error;
    ASSERT_TRUE(itemhold::ReadOleData(source.get(), &field, error)) << error.GetString();
    const Bytes image = FieldBytes(field);
    ASSERT_FALSE(image.empty());
    BinaryField fromStorage;
    ASSERT_TRUE(itemhold::ReadOleStorage(source.get(), &fromStorage, error)) << error.GetString();
    EXPECT_EQ(FieldBytes(fromStorage), image);

    Ptr<IAttach> target;
    NewAttachment(target, ATTACH_OLE);
    ASSERT_TRUE(itemhold::WriteOleStorage(target.get(), &field, error)) << error.GetString();
    EXPECT_EQ(OleContents(target.get()), B("object bytes"));
    BOOL same = FALSE;
    ASSERT_TRUE(itemhold::ReadOleData(target.get(), &field, error, &same));
    EXPECT_TRUE(same);

    // The object edited to other bytes of the same size is no longer the same.
    SetOleObject(target.get(), B("object BYTES"));
    ASSERT_TRUE(itemhold::ReadOleData(target.get(), &field, error, &same));
    EXPECT_FALSE(same);
}

TEST_F(AttachmentData, BytesThatAreNoStorageLeaveTheObjectAlone) {
    Ptr<IAttach> target;
    NewAttachment(target, ATTACH_OLE);
    SetOleObject(target.get(), B("kept"));
    BinaryField field;
    SetField(field, B("not a compound file"));
    CString error;
    EXPECT_FALSE(itemhold::WriteOleStorage(target.get(), &field, error));
    EXPECT_EQ(error, L"Can't create storage from binary:Invalid attachment object");
    EXPECT_EQ(OleContents(target.get()), B("kept"));
}

TEST_F(AttachmentData, AnEmbeddedMessageTravelsAsAMessageInAStorage) {
    Ptr<IAttach> source;
    NewAttachment(source, ATTACH_EMBEDDED_MSG);
    SetEmbedded(source.get(), L"Weekly report");
    BinaryField field;
    CString error;
    ASSERT_TRUE(itemhold::ReadEmbeddedMessage(source.get(), &field, error)) << error.GetString();
    ASSERT_FALSE(FieldBytes(field).empty());
    EXPECT_TRUE(field.IsModified());
    ASSERT_TRUE(itemhold::ReadEmbeddedMessage(source.get(), &field, error));
    EXPECT_FALSE(field.IsModified());  // the same message, though saved anew

    Ptr<IAttach> target;
    NewAttachment(target, ATTACH_EMBEDDED_MSG);
    ASSERT_TRUE(itemhold::WriteEmbeddedMessage(target.get(), &field, error)) << error.GetString();
    EXPECT_EQ(EmbeddedSubject(target.get()), L"Weekly report");
    BOOL same = FALSE;
    ASSERT_TRUE(itemhold::ReadEmbeddedMessage(target.get(), &field, error, &same));
    EXPECT_TRUE(same);

    // A subject edited to one of the same length is a change.
    SetEmbedded(target.get(), L"Weekly REPORT");
    ASSERT_TRUE(itemhold::ReadEmbeddedMessage(target.get(), &field, error, &same));
    EXPECT_FALSE(same);
}

TEST_F(AttachmentData, BytesThatAreNoMessageLeaveTheEmbeddedMessageAlone) {
    Ptr<IAttach> target;
    NewAttachment(target, ATTACH_EMBEDDED_MSG);
    SetEmbedded(target.get(), L"Kept");
    BinaryField field;
    SetField(field, B("garbage"));
    CString error;
    EXPECT_FALSE(itemhold::WriteEmbeddedMessage(target.get(), &field, error));
    EXPECT_EQ(error, L"Can't create MemStorageFromHandle");
    EXPECT_EQ(EmbeddedSubject(target.get()), L"Kept");

    Ptr<IAttach> notMessage;
    NewAttachment(notMessage, ATTACH_EMBEDDED_MSG);
    EXPECT_FALSE(itemhold::ReadEmbeddedMessage(notMessage.get(), &field, error));
    EXPECT_EQ(error.Find(L"Invalid Message Attachment:"), 0) << error.GetString();
}

TEST_F(AttachmentData, ReadsByDataTagAndTheFileOfAByReferenceAttachment) {
    orvtest::TempDir dir("byref");
    const fs::path file = dir.path() / "report.txt";
    std::ofstream(file, std::ios::binary) << "file bytes";
    Ptr<IAttach> attach;
    NewAttachment(attach, ATTACH_BY_REFERENCE);
    const std::wstring path = orv::Utf8ToWide(file.string());
    SetText(attach.get(), PR_ATTACH_PATHNAME_W, path.c_str());
    BinaryField field;
    CString error;
    ASSERT_TRUE(itemhold::ReadAttachmentData(&field, PR_ATTACH_PATHNAME_W, ATTACH_BY_REFERENCE, attach.get(), error));
    EXPECT_EQ(FieldBytes(field), B("file bytes"));
    // A tag that holds no data reads nothing.
    BinaryField untouched;
    EXPECT_TRUE(itemhold::ReadAttachmentData(&untouched, PR_BODY_W, 9, attach.get(), error));
    EXPECT_TRUE(FieldBytes(untouched).empty());
}

// ---- extracted files ----------------------------------------------------------------------------

TEST(ExtractionNames, PrefixEscapesWhatWouldMixRowsUp) {
    struct Case { const wchar_t* value; const wchar_t* prefix; };
    const Case cases[] = {
        {L"1042", L"1042_"},
        {L"1_2", L"1%5F2_"},
        {L"a/b", L"a%2Fb_"},
        {L"..\\x", L"..%5Cx_"},
        {L"50%", L"50%25_"},
        {L"Grüße 東京", L"Grüße 東京_"},
    };
    for (const Case& c : cases) {
        CMapWordToString key;
        key.SetAt(1, c.value);
        BOOL empty = TRUE;
        EXPECT_EQ(std::wstring(itemhold::BuildExtractionPrefix(key, empty).GetString()), c.prefix);
        EXPECT_FALSE(empty);
    }
    // Several values follow the key map's own order; an empty one gives no prefix.
    CMapWordToString key;
    key.SetAt(1, L"12");
    key.SetAt(2, L"AB");
    std::wstring expected;
    for (POSITION pos = key.GetStartPosition(); pos;) {
        WORD id = 0;
        CString value;
        key.GetNextAssoc(pos, id, value);
        expected += std::wstring(value.GetString()) + L"_";
    }
    BOOL empty = TRUE;
    EXPECT_EQ(std::wstring(itemhold::BuildExtractionPrefix(key, empty).GetString()), expected);
    EXPECT_FALSE(empty);
    key.SetAt(3, L"");
    EXPECT_TRUE(itemhold::BuildExtractionPrefix(key, empty).IsEmpty());
    EXPECT_TRUE(empty);
}

TEST(ExtractionNames, TakeTheFirstNameThereIsWithoutPathCharacters) {
    struct Case { const wchar_t* longName; const wchar_t* shortName; std::wstring display; int method; std::wstring name; };
    const std::wstring fifty(50, L'x');
    const Case cases[] = {
        {L"Offer 2024.pdf", L"OFFER~1.PDF", L"Offer", 1, L"7_0_Offer 2024.pdf"},
        {L"", L"OFFER~1.PDF", L"Offer", 1, L"7_0_OFFER~1.PDF"},
        {L"", L"", L"Weekly report", 5, L"7_0_Weekly report.msg"},
        {L"", L"", L"old.msg copy", 5, L"7_0_old.msg copy"},
        {L"", L"", L"Weekly report", 6, L"7_0_Weekly report"},
        {L"..\\..\\etc/passwd", L"", L"", 1, L"7_0_....etcpasswd"},
        {L"a?b<c>d:e*f|g\"h", L"", L"", 1, L"7_0_abcdefgh"},
        {L"", L"", fifty + L"tail", 1, L"7_0_" + fifty},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::wstring(
                      itemhold::BuildExtractionFileName(L"7_0_", c.longName, c.shortName, c.display.c_str(), c.method).GetString()),
                  c.name);
    EXPECT_EQ(itemhold::BuildExtractionFullPath(L"C:\\Files", L"a.txt"), L"C:\\Files\\a.txt");
    EXPECT_EQ(itemhold::BuildExtractionFullPath(L"C:\\Files\\", L"a.txt"), L"C:\\Files\\a.txt");
}

class ExtractionFolder : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(m_dir.path() / "out");
        fs::create_directories(m_dir.path() / "elsewhere");
        folder = W(m_dir.path() / "out");
    }
    static CString W(const fs::path& path) { return CString(orv::Utf8ToWide(path.string()).c_str()); }
    fs::path In(const std::string& name) const { return m_dir.path() / "out" / name; }
    fs::path Elsewhere(const std::string& name) const { return m_dir.path() / "elsewhere" / name; }
    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void Write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    orvtest::TempDir m_dir{"extract"};
    CString folder;
};

TEST_F(ExtractionFolder, WritesAFileUnlessItHoldsTheseVeryBytes) {
    BinaryField field;
    SetField(field, B("new content"));
    const CString path = itemhold::BuildExtractionFullPath(folder, L"1_0_a.txt");
    CString error;
    ASSERT_TRUE(itemhold::WriteExtractedFile(folder, path, &field, error)) << error.GetString();
    EXPECT_EQ(Read(In("1_0_a.txt")), "new content");

    // Same size, other bytes: rewritten.
    Write(In("1_0_a.txt"), "old content");
    ASSERT_TRUE(itemhold::WriteExtractedFile(folder, path, &field, error));
    EXPECT_EQ(Read(In("1_0_a.txt")), "new content");

    // The very bytes: left alone (an old modification time shows that nothing was written).
    const auto old = fs::file_time_type(std::chrono::hours(24 * 365 * 30));
    fs::last_write_time(In("1_0_a.txt"), old);
    EXPECT_TRUE(itemhold::WriteExtractedFile(folder, path, &field, error)) << error.GetString();
    EXPECT_EQ(fs::last_write_time(In("1_0_a.txt")), old);
    SetField(field, B("NEW CONTENT"));
    EXPECT_TRUE(itemhold::WriteExtractedFile(folder, path, &field, error));
    EXPECT_NE(fs::last_write_time(In("1_0_a.txt")), old);
    EXPECT_EQ(Read(In("1_0_a.txt")), "NEW CONTENT");
}

TEST_F(ExtractionFolder, NeverWritesOutsideTheFolder) {
    fs::create_symlink(Elsewhere("target.txt"), In("1_0_link.txt"));
    BinaryField field;
    SetField(field, B("payload"));
    const CString cases[] = {
        itemhold::BuildExtractionFullPath(folder, L"..\\elsewhere\\escaped.txt"),
        W(In("1_0_link.txt")),
        W(Elsewhere("direct.txt")),
    };
    for (const CString& path : cases) {
        CString error;
        EXPECT_FALSE(itemhold::WriteExtractedFile(folder, path, &field, error)) << orv::WideToUtf8(path.GetString());
        EXPECT_EQ(error, L"Can't write file:" + path);
    }
    EXPECT_TRUE(fs::is_empty(m_dir.path() / "elsewhere"));
}

TEST_F(ExtractionFolder, RowPathsLoadOnlyByReferenceOrFromTheFolder) {
    Write(In("1_0_a.txt"), "x");
    Write(Elsewhere("secret.txt"), "s");
    struct Case { CString path; int method; BOOL loadable; };
    const Case cases[] = {
        {W(In("1_0_a.txt")), 1, TRUE},
        {W(In("1_0_a.txt")), 0, TRUE},
        {W(Elsewhere("secret.txt")), 1, FALSE},
        {W(Elsewhere("secret.txt")), 5, FALSE},
        {W(Elsewhere("secret.txt")), 2, TRUE},
        {W(Elsewhere("secret.txt")), 3, TRUE},
        {W(Elsewhere("secret.txt")), 4, TRUE},
        {folder + L"\\..\\elsewhere\\secret.txt", 1, FALSE},
        {L"", 2, FALSE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(itemhold::IsLoadablePath(c.path, c.method, folder), c.loadable)
            << orv::WideToUtf8(c.path.GetString()) << " method " << c.method;
    EXPECT_FALSE(itemhold::IsLoadablePath(W(In("1_0_a.txt")), 1, L""));
}

TEST_F(ExtractionFolder, CleanUpTakesExactlyTheRowsFiles) {
    for (const char* name : {"1_0_a.txt", "1_3_b.txt", "1_12_c.txt", "1%5F2_0_x.txt", "12_0_y.txt", "1_x.txt",
                             "1_3_kept.txt", "1_4_ro.txt", "2_0_z.txt"})
        Write(In(name), "data");
    Write(Elsewhere("victim.txt"), "precious");
    fs::create_symlink(Elsewhere("victim.txt"), In("1_5_link.txt"));
    fs::permissions(In("1_4_ro.txt"), fs::perms::owner_read);
    CMapStringToString keep;
    keep.SetAt(itemhold::BuildExtractionFullPath(folder, L"1_3_kept.txt"), L"");

    // The super-user may write every file: nothing is read-only then.
    const bool readOnlyShows = geteuid() != 0;
    int readOnly = -1;
    EXPECT_EQ(itemhold::DeleteExtractedFiles(L"1_", 3, folder, &keep, &readOnly), 1);
    EXPECT_EQ(readOnly, 0);
    EXPECT_FALSE(fs::exists(In("1_3_b.txt")));
    EXPECT_TRUE(fs::exists(In("1_3_kept.txt")));
    EXPECT_TRUE(fs::exists(In("1_0_a.txt")));

    EXPECT_EQ(itemhold::DeleteExtractedFiles(L"1_", -1, folder, nullptr, &readOnly), readOnlyShows ? 3 : 4);
    EXPECT_EQ(readOnly, readOnlyShows ? 1 : 0);
    for (const char* gone : {"1_0_a.txt", "1_12_c.txt", "1_3_kept.txt"}) EXPECT_FALSE(fs::exists(In(gone))) << gone;
    for (const char* stays : {"1%5F2_0_x.txt", "12_0_y.txt", "1_x.txt", "2_0_z.txt"})
        EXPECT_TRUE(fs::exists(In(stays))) << stays;
    EXPECT_EQ(fs::exists(In("1_4_ro.txt")), readOnlyShows);
    EXPECT_TRUE(fs::is_symlink(In("1_5_link.txt")));  // a link out of the folder stays
    EXPECT_EQ(Read(Elsewhere("victim.txt")), "precious");
    if (readOnlyShows) fs::permissions(In("1_4_ro.txt"), fs::perms::owner_all);

    EXPECT_EQ(itemhold::DeleteExtractedFiles(L"", -1, folder, nullptr, &readOnly), 0);
    EXPECT_EQ(itemhold::DeleteExtractedFiles(L"2_", -1, L"", nullptr, &readOnly), 0);
    EXPECT_TRUE(fs::exists(In("2_0_z.txt")));
}

}  // namespace
