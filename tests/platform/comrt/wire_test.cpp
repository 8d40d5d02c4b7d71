// The reader of the messages between processes: well-formed bodies are read whole, anything
// cut short, left over or beyond the limits is refused before it is acted on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "com/wire.h"
#include "support/test_env.h"

namespace wire_test {

namespace wire = orv::com::wire;
using Bytes = std::vector<uint8_t>;

std::vector<std::pair<std::string, Bytes>> Seeds() {
    std::vector<std::pair<std::string, Bytes>> seeds;
    for (const auto& e : std::filesystem::directory_iterator(orvtest::SourceDir() / "tests/fuzz/corpus/comwire")) {
        std::ifstream in(e.path(), std::ios::binary);
        seeds.emplace_back(e.path().filename().string(),
                           Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
    return seeds;
}

TEST(WireReader, ReadsEveryKindWholeAndRefusesEveryCutOrLeftover) {
    const auto seeds = Seeds();
    ASSERT_GE(seeds.size(), 8u);
    for (const auto& [name, body] : seeds) {
        EXPECT_TRUE(wire::CheckBody(body.data(), body.size())) << name;
        for (size_t cut = 0; cut < body.size(); ++cut)
            EXPECT_FALSE(wire::CheckBody(body.data(), cut)) << name << " cut at " << cut;
        Bytes longer = body;
        longer.push_back(0);
        EXPECT_FALSE(wire::CheckBody(longer.data(), longer.size())) << name << " with a byte left over";
    }
}

// An Invoke body with one argument of the given encoding.
Bytes InvokeWith(const Bytes& argument) {
    wire::Writer w;
    wire::WriteHeader(w, wire::Kind::Invoke, 1);
    w.U64(1);
    w.U32(1);
    w.U32(0);
    w.U16(1);
    w.U8(1);
    w.U32(1);
    w.U16(0);
    w.Raw(argument.data(), argument.size());
    w.U32(0);
    return w.Body();
}

Bytes Le(std::initializer_list<std::pair<uint64_t, int>> fields) {
    Bytes b;
    for (auto [v, n] : fields)
        for (int i = 0; i < n; ++i) b.push_back(uint8_t(v >> (8 * i)));
    return b;
}

TEST(WireReader, RefusesWhatIsBeyondItsLimits) {
    Bytes nested = Le({{VT_ARRAY | VT_VARIANT, 2}, {1, 2}, {1, 4}, {0, 4}});
    Bytes deep;
    for (int i = 0; i < wire::kMaxDepth + 2; ++i) deep.insert(deep.end(), nested.begin(), nested.end());
    deep.insert(deep.end(), {0, 0});
    const std::pair<const char*, Bytes> cases[] = {
        {"array count beyond the message", Le({{VT_ARRAY | VT_I4, 2}, {1, 2}, {0x7FFFFFFF, 4}, {0, 4}})},
        {"array of too many elements", Le({{VT_ARRAY | VT_UI1, 2}, {2, 2}, {1 << 16, 4}, {0, 4}, {1 << 16, 4}, {0, 4}})},
        {"too many dimensions", Le({{VT_ARRAY | VT_I4, 2}, {9, 2}})},
        {"text longer than the message", Le({{VT_BSTR, 2}, {0x00FFFFFF, 4}})},
        {"variants nested too deep", deep},
        {"unknown type", Le({{0x0FFF, 2}})},
        {"by-reference value on the wire", Le({{VT_I4 | VT_BYREF, 2}, {1, 4}})},
        {"array of records", Le({{VT_ARRAY | 36, 2}, {0, 2}})},
        {"object named by no texts", Le({{VT_DISPATCH, 2}, {0xFFFFFFFF, 4}, {0, 8}, {0, 4}})},
        {"object named by too many texts", Le({{VT_DISPATCH, 2}, {0xFFFFFFFF, 4}, {0, 8}, {wire::kMaxIdentity + 1, 4}})},
        {"named object with an object number", Le({{VT_DISPATCH, 2}, {0xFFFFFFFF, 4}, {7, 8}, {1, 4}, {0, 4}})},
    };
    for (const auto& [what, argument] : cases) {
        const Bytes body = InvokeWith(argument);
        EXPECT_FALSE(wire::CheckBody(body.data(), body.size())) << what;
    }
    const Bytes fine = InvokeWith(Le({{VT_I4, 2}, {5, 4}}));
    EXPECT_TRUE(wire::CheckBody(fine.data(), fine.size()));
}

}  // namespace wire_test
