// Attachment fields: the definition of each folder type and the removal of temporary files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "itemhold/attachdef.h"
#include "mapi/mapitags.h"
#include "support/test_env.h"
#include "support/text.h"

namespace {

namespace fs = std::filesystem;

struct Expected {
    const wchar_t* name;
    int type;
    ULONG tag;
};

const Expected kCommon[] = {
    {L"Attachment number", 2, PR_ATTACH_NUM},
    {L"Attachment filename", 3, PR_ATTACH_FILENAME_W},
    {L"Attachment long filename", 3, PR_ATTACH_LONG_FILENAME_W},
    {L"Attachment full path and filename", 3, PR_ATTACH_PATHNAME_W},
    {L"Attachment method", 2, PR_ATTACH_METHOD},
    {L"Attachment mime tag", 3, PR_ATTACH_MIME_TAG_W},
    {L"Attachment rendering position", 2, PR_RENDERING_POSITION},
    {L"Attachment content id", 3, PR_ATTACH_CONTENT_ID_W},
    {L"Attachment content location", 3, PR_ATTACH_CONTENT_LOCATION_W},
    {L"Attachment binary", 9, PR_ATTACH_DATA_BIN},
    {L"Attachment display name", 3, PR_DISPLAY_NAME_W},
};
const Expected kPicture = {L"Attachment is a contact picture", 1, PR_ATTACHMENT_CONTACTPHOTO};
const Expected kHidden = {L"Attachment is hidden", 1, PR_ATTACHMENT_HIDDEN};

TEST(AttachmentDefinition, FieldsOfEachFolderType) {
    for (int itemType = 0; itemType <= 7; ++itemType) {
        std::vector<Expected> expected(std::begin(kCommon), std::end(kCommon));
        if (itemType == 2) expected.push_back(kPicture);
        expected.push_back(kHidden);

        const CAttachmentDefinition definition(itemType);
        EXPECT_EQ(definition.GetDefinitionId(), 61001u);
        EXPECT_TRUE(definition.GetName().IsEmpty());
        ASSERT_EQ(definition.GetSize(), static_cast<INT_PTR>(expected.size())) << itemType;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const CAttachmentField& field = definition[static_cast<INT_PTR>(i)];
            EXPECT_EQ(std::wstring(field.m_name.GetString()), expected[i].name) << itemType << "/" << i;
            EXPECT_EQ(field.m_type, expected[i].type) << itemType << "/" << i;
            EXPECT_EQ(field.m_mapiTag, expected[i].tag) << itemType << "/" << i;
            // Only the yes/no fields carry the value list.
            EXPECT_EQ(std::wstring(field.m_valueList.GetString()),
                      expected[i].type == 1 ? L"FALSE\t0\tTRUE\t1" : L"")
                << itemType << "/" << i;
        }
    }
    const CAttachmentField empty;
    EXPECT_TRUE(empty.m_name.IsEmpty());
    EXPECT_EQ(empty.m_type, 0);
    EXPECT_EQ(empty.m_mapiTag, 0u);
}

void Touch(const fs::path& path) { std::ofstream(path) << "x"; }

TEST(AutoDeleteFile, DeletesWhatExistsAndEmptiesTheList) {
    const orvtest::TempDir dir("autodelete");
    const fs::path a = dir.path() / "a.tmp", b = dir.path() / "b.tmp", gone = dir.path() / "gone.tmp";
    const fs::path other = dir.path() / "other.tmp";
    const fs::path sub = dir.path() / "sub";
    Touch(a);
    Touch(b);
    Touch(other);
    fs::create_directory(sub);
    Touch(sub / "inner.tmp");

    CAutoDeleteFile files;
    for (const fs::path& p : {a, gone, sub, b}) files.m_files.Add(orvtest::Wide(p.string()));
    files.m_files.Add(L"");
    files.DeleteFiles();
    EXPECT_EQ(files.m_files.GetSize(), 0);
    EXPECT_FALSE(fs::exists(a));
    EXPECT_FALSE(fs::exists(b));
    // A path that cannot be removed (a directory) stays, and so does everything not listed.
    EXPECT_TRUE(fs::exists(sub / "inner.tmp"));
    EXPECT_TRUE(fs::exists(other));
}

TEST(AutoDeleteFile, DestructorDeletes) {
    const orvtest::TempDir dir("autodelete");
    const fs::path a = dir.path() / "picture.jpg";
    Touch(a);
    {
        CAutoDeleteFile files;
        files.m_files.Add(orvtest::Wide(a.string()));
    }
    EXPECT_FALSE(fs::exists(a));
}

}  // namespace
