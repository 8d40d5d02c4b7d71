// The times of a run's saves (GetChangeStamps): each item once with the time of its last save,
// kept in a few bytes a save when a run saves every item of a large folder.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "itemhold/writestamps.h"

namespace {

using itemhold::CWriteStamps;

// An entry id as a store makes them: 37 bytes of flags, provider and store, then the item's
// number in 8 bytes, low byte first.
std::vector<BYTE> WriteStampsEntryId(int store, unsigned long long number) {
    std::vector<BYTE> id(45, 0);
    for (int i = 4; i < 37; ++i) id[i] = static_cast<BYTE>(store * 31 + i);
    for (int i = 0; i < 8; ++i) id[37 + i] = static_cast<BYTE>(number >> (8 * i));
    return id;
}

std::wstring WriteStampsHex(const std::vector<BYTE>& id) {
    static const wchar_t kDigits[] = L"0123456789ABCDEF";
    std::wstring text;
    for (BYTE b : id) {
        text += kDigits[b >> 4];
        text += kDigits[b & 0x0F];
    }
    return text;
}

std::vector<std::pair<std::wstring, std::wstring>> WriteStampsAll(const CWriteStamps& stamps) {
    CStringArray ids, times;
    ids.Add(L"left over");
    stamps.GetAll(ids, times);
    EXPECT_EQ(ids.GetSize(), times.GetSize());
    std::vector<std::pair<std::wstring, std::wstring>> out;
    for (INT_PTR i = 0; i < ids.GetSize() && i < times.GetSize(); ++i)
        out.emplace_back(ids[i].GetString(), times[i].GetString());
    return out;
}

TEST(WriteStampsTest, GivesEachItemOnceWithTheTimeOfItsLastSave) {
    struct Save {
        int store;
        unsigned long long number, time;
    };
    struct Case {
        const char* name;
        std::vector<Save> saves;
        // (index into saves of the entry id, time) in the order of the first saves
        std::vector<std::pair<int, unsigned long long>> expected;
    };
    const unsigned long long big = 0xFFFFFFFFFFFFFFFFull;
    const std::vector<Case> cases = {
        {"nothing saved", {}, {}},
        {"saved twice in a row", {{1, 5, 100}, {1, 5, 130}}, {{0, 130}}},
        {"saved again after others", {{1, 5, 100}, {1, 6, 110}, {1, 5, 120}, {1, 7, 90}}, {{0, 120}, {1, 110}, {3, 90}}},
        {"an earlier time after a later one", {{1, 9, 500}, {1, 10, 20}, {1, 11, big}, {1, 12, 0}},
         {{0, 500}, {1, 20}, {2, big}, {3, 0}}},
        {"items of two stores", {{1, 5, 100}, {2, 5, 101}, {1, 5, 102}}, {{0, 102}, {1, 101}}},
        {"the last one replaced, then more", {{1, 1, 1}, {1, 2, 2}, {1, 2, 3}, {1, 3, 4}, {1, 2, 5}},
         {{0, 1}, {1, 5}, {3, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CWriteStamps stamps;
        for (const Save& s : c.saves) {
            const std::vector<BYTE> id = WriteStampsEntryId(s.store, s.number);
            stamps.Note(id.data(), id.size(), s.time);
        }
        std::vector<std::pair<std::wstring, std::wstring>> expected;
        for (const auto& [index, time] : c.expected) {
            const Save& s = c.saves[static_cast<std::size_t>(index)];
            expected.emplace_back(WriteStampsHex(WriteStampsEntryId(s.store, s.number)), std::to_wstring(time));
        }
        EXPECT_EQ(WriteStampsAll(stamps), expected);
        stamps.RemoveAll();
        EXPECT_TRUE(WriteStampsAll(stamps).empty());
        EXPECT_EQ(stamps.HeldBytes(), 0u);
    }
}

// A run that saves every item of a large folder twice (each item's saves one after the other),
// a few milliseconds apart: a few bytes an item (with the block's spare room), where an entry
// id's text alone takes 90 characters.
TEST(WriteStampsTest, KeepsTheSavesOfALargeFolderInAFewBytesAnItem) {
    constexpr int kItems = 100000;
    CWriteStamps stamps;
    unsigned long long time = 134000000000000000ull;
    for (int i = 0; i < kItems; ++i) {
        const std::vector<BYTE> id = WriteStampsEntryId(4, 500 + static_cast<unsigned long long>(i));
        for (int save = 0; save < 2; ++save) {
            time += 20000 + static_cast<unsigned long long>(i % 7) * 3000;
            stamps.Note(id.data(), id.size(), time);
        }
    }
    EXPECT_LE(stamps.HeldBytes(), static_cast<std::size_t>(kItems) * 10 * 2);
    const auto all = WriteStampsAll(stamps);
    ASSERT_EQ(all.size(), static_cast<std::size_t>(kItems));
    EXPECT_EQ(all[777].first, WriteStampsHex(WriteStampsEntryId(4, 500 + 777)));
    EXPECT_EQ(all.back().second, std::to_wstring(time));
}

}  // namespace
