// A message tree and its head as the store writes them: every value reads back as it was
// written, whatever room its groups take in the compact form, and the size the store gives
// for a message is the size of what it writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mapi/core.h"
#include "mapi/mapitags.h"

namespace message_encoding_test {

using namespace orv::mapi::core;

// A Unicode value of the given 32-bit groups as they stand (not only characters: the store
// keeps what it is given).
Prop Groups(ULONG tag, const std::vector<ULONG>& groups) {
    Prop p{CHANGE_PROP_TYPE(tag, PT_UNICODE), {}};
    for (ULONG g : groups)
        for (int i = 0; i < 4; ++i) p.data.push_back(static_cast<BYTE>(g >> (8 * i)));
    return p;
}

// The values of one message: each of the compact form's group lengths (1 to 5 bytes), a text
// too long for the head, a value that is no whole number of groups, multi-valued text, bytes.
PropMap ValuesOfEveryShape(ULONG firstId) {
    PropMap m;
    ULONG id = firstId;
    auto add = [&](Prop p) {
        p.tag = PROP_TAG(PROP_TYPE(p.tag), id);
        m[id++] = std::move(p);
    };
    add(Groups(PR_SUBJECT_W, {}));
    add(MakeWString(PR_SUBJECT_W, L"Plain text"));
    add(Groups(PR_SUBJECT_W, {0x7F, 0x80, 0x3FFF, 0x4000, 0x1FFFFF, 0x200000, 0xFFFFFFF, 0x10000000, 0xFFFFFFFF}));
    add(MakeWString(PR_SUBJECT_W, L"Gr\u00FC\u00DFe \u65E5\u672C \U0001F600"));
    add(MakeWString(PR_BODY_W, std::wstring(3000, L'\u00E9') + L"end"));
    add(Prop{PR_SUBJECT_W, {1, 2, 3, 4, 5}});
    Prop multi{PROP_TAG(PT_MV_UNICODE, 0), {}};
    for (BYTE b : {2, 0, 0, 0, 8, 0, 0, 0, 0x41, 0, 0, 0, 0xE9, 0, 0, 0, 4, 0, 0, 0, 0x80, 0, 0, 0})
        multi.data.push_back(b);
    add(multi);
    add(MakeBinary(PR_ENTRYID, std::vector<BYTE>(700, 0xAB)));
    add(MakeLong(PR_MESSAGE_FLAGS, -5));
    return m;
}

void ExpectSameTree(const MessageData& written, const MessageData& read) {
    EXPECT_EQ(written.props, read.props);
    EXPECT_EQ(written.nextRowId, read.nextRowId);
    EXPECT_EQ(written.nextAttachNum, read.nextAttachNum);
    ASSERT_EQ(written.recips.size(), read.recips.size());
    for (size_t i = 0; i < written.recips.size(); ++i) {
        EXPECT_EQ(written.recips[i].rowid, read.recips[i].rowid);
        EXPECT_EQ(written.recips[i].props, read.recips[i].props);
    }
    ASSERT_EQ(written.attachs.size(), read.attachs.size());
    for (const auto& [num, a] : written.attachs) {
        const auto it = read.attachs.find(num);
        ASSERT_NE(it, read.attachs.end());
        EXPECT_EQ(a.props, it->second.props);
        ASSERT_EQ(a.embedded.size(), it->second.embedded.size());
        for (size_t i = 0; i < a.embedded.size(); ++i) ExpectSameTree(a.embedded[i], it->second.embedded[i]);
    }
}

TEST(MessageEncoding, TreeReadsBackAsWrittenAndItsSizeIsWhatIsWritten) {
    MessageData embedded;
    embedded.props = ValuesOfEveryShape(0x6000);
    MessageData m;
    m.props = ValuesOfEveryShape(0x6100);
    m.nextRowId = 3;
    m.recips.push_back({1, ValuesOfEveryShape(0x6200)});
    m.recips.push_back({2, {}});
    m.nextAttachNum = 8;
    m.attachs[7] = AttachData{7, ValuesOfEveryShape(0x6300), {embedded}};

    struct Case {
        const char* name;
        MessageData message;
    };
    for (const Case& c : {Case{"empty", MessageData{}}, Case{"flat", embedded}, Case{"with every part", m}}) {
        SCOPED_TRACE(c.name);
        const std::vector<BYTE> bytes = EncodeMessage(c.message);
        EXPECT_EQ(EncodedMessageSize(c.message), bytes.size());
        MessageData read;
        ASSERT_TRUE(DecodeMessage(bytes, read));
        ExpectSameTree(c.message, read);
    }
}

TEST(MessageEncoding, HeadHoldsTheSmallValuesAsWrittenAndNamesTheLargeOnes) {
    MessageData m;
    m.props = ValuesOfEveryShape(0x6400);
    const std::vector<BYTE> bytes = EncodeMessage(m);
    const std::vector<BYTE> headBytes = EncodeMessageHead(m, bytes.size());
    MessageHead head;
    ASSERT_TRUE(DecodeMessageHead(headBytes.data(), headBytes.size(), PropIdSet{}, head));
    EXPECT_EQ(bytes.size(), head.size);
    EXPECT_FALSE(head.hasAttach);
    for (const auto& [id, p] : m.props) {
        SCOPED_TRACE(id);
        const auto it = head.props.find(id);
        if (p.data.size() > 512) {
            EXPECT_EQ(it, head.props.end());
        } else {
            ASSERT_NE(it, head.props.end());
            EXPECT_EQ(p, it->second);
        }
    }
    // A large value that is wanted is only in the whole tree.
    PropIdSet body{false, {}};
    body.Add(0x6404);
    ASSERT_TRUE(DecodeMessageHead(headBytes.data(), headBytes.size(), body, head));
    EXPECT_TRUE(head.incomplete);
}

// A writer that keeps its buffers from save to save encodes each message as a fresh buffer
// would: nothing of a larger message encoded before is left in them.
TEST(MessageEncoding, BuffersUsedAgainHoldExactlyTheNextMessagesBytes) {
    MessageData large;
    large.props = ValuesOfEveryShape(0x6500);
    large.recips.push_back({1, ValuesOfEveryShape(0x6600)});
    MessageData small;
    small.props[0x6700] = MakeWString(PROP_TAG(PT_UNICODE, 0x6700), L"small");
    std::vector<BYTE> tree, head;
    for (const MessageData* m : {&large, &small, &large}) {
        EncodeMessageInto(*m, tree);
        EncodeMessageHeadInto(*m, tree.size(), head);
        EXPECT_EQ(EncodeMessage(*m), tree);
        EXPECT_EQ(EncodeMessageHead(*m, tree.size()), head);
    }
}

}  // namespace message_encoding_test
