// Compressed RTF: the published example values of the format in both directions, the
// uncompressed form, corrupt and truncated input, large bodies, the stream wrapper, and
// the text of RTF documents.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "mapi/mapiutil.h"
#include "platform/mapi/mapi_fixture.h"

namespace {
using mapitest::Ptr;
using orv::mapi::rtf::Compress;
using orv::mapi::rtf::Crc32;
using orv::mapi::rtf::Decompress;

std::vector<BYTE> Bytes(const std::string& s) { return std::vector<BYTE>(s.begin(), s.end()); }

// The two worked examples of the public format description: a short document, and one
// whose repetition is coded as a reference that runs on into the bytes it produces.
struct Vector {
    const char* name;
    std::string rtf;
    std::vector<BYTE> compressed;
};
const std::vector<Vector>& PublishedVectors() {
    static const std::vector<Vector> v = {
        {"simple",
         "{\\rtf1\\ansi\\ansicpg1252\\pard hello world}\r\n",
         {0x2d, 0x00, 0x00, 0x00, 0x2b, 0x00, 0x00, 0x00, 0x4c, 0x5a, 0x46, 0x75, 0xf1, 0xc5, 0xc7,
          0xa7, 0x03, 0x00, 0x0a, 0x00, 0x72, 0x63, 0x70, 0x67, 0x31, 0x32, 0x35, 0x42, 0x32, 0x0a,
          0xf3, 0x20, 0x68, 0x65, 0x6c, 0x09, 0x00, 0x20, 0x62, 0x77, 0x05, 0xb0, 0x6c, 0x64, 0x7d,
          0x0a, 0x80, 0x0f, 0xa0}},
        {"run across the write position",
         "{\\rtf1 WXYZWXYZWXYZWXYZWXYZ}",
         {0x1a, 0x00, 0x00, 0x00, 0x1c, 0x00, 0x00, 0x00, 0x4c, 0x5a, 0x46, 0x75, 0xe2, 0xd4, 0x4b,
          0x51, 0x41, 0x00, 0x04, 0x20, 0x57, 0x58, 0x59, 0x5a, 0x0d, 0x6e, 0x7d, 0x01, 0x0e, 0xb0}},
    };
    return v;
}

ULONG Le32(const std::vector<BYTE>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<ULONG>(b[at + 3]) << 24;
}
void PutLe32(std::vector<BYTE>& b, size_t at, ULONG v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<BYTE>(v >> (8 * i));
}
// Recomputes the size and CRC fields after a test changed the content.
void Reseal(std::vector<BYTE>& b) {
    PutLe32(b, 0, static_cast<ULONG>(b.size() - 4));
    PutLe32(b, 12, Crc32(b.data() + 16, b.size() - 16));
}

TEST(RtfFormat, PublishedVectorsDecompressAndCompressExactly) {
    for (const auto& v : PublishedVectors()) {
        SCOPED_TRACE(v.name);
        EXPECT_EQ(Le32(v.compressed, 12), Crc32(v.compressed.data() + 16, v.compressed.size() - 16));
        std::vector<BYTE> rtf;
        ASSERT_EQ(S_OK, Decompress(v.compressed, rtf));
        EXPECT_EQ(v.rtf, std::string(rtf.begin(), rtf.end()));
        EXPECT_EQ(v.compressed, Compress(Bytes(v.rtf)));
    }
    // The CRC itself: the format's variant starts at 0 and is not inverted at the end.
    EXPECT_EQ(0u, Crc32(nullptr, 0));
    const BYTE check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(0x2DFD2D88u, Crc32(check, sizeof check));
}

TEST(RtfFormat, UncompressedFormIsHeaderAndText) {
    const std::string rtf = "{\\rtf1 plain}";
    const std::vector<BYTE> mela = {0x19, 0x00, 0x00, 0x00, 0x0d, 0x00, 0x00, 0x00, 0x4d, 0x45, 0x4c, 0x41,
                                    0x00, 0x00, 0x00, 0x00, '{',  '\\', 'r',  't',  'f',  '1',  ' ',  'p',
                                    'l',  'a',  'i',  'n',  '}'};
    EXPECT_EQ(mela, Compress(Bytes(rtf), true));
    std::vector<BYTE> out;
    ASSERT_EQ(S_OK, Decompress(mela, out));
    EXPECT_EQ(rtf, std::string(out.begin(), out.end()));
    // An empty document in both forms.
    for (bool uncompressed : {false, true}) {
        std::vector<BYTE> packed = Compress({}, uncompressed);
        ASSERT_EQ(S_OK, Decompress(packed, out));
        EXPECT_TRUE(out.empty());
    }
}

TEST(RtfFormat, CorruptAndTruncatedInputIsRejected) {
    const std::vector<BYTE> good = PublishedVectors()[0].compressed;
    std::vector<BYTE> out;
    EXPECT_EQ(MAPI_E_NOT_FOUND, Decompress({}, out));
    for (size_t n = 1; n < good.size(); ++n) {
        std::vector<BYTE> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_EQ(MAPI_E_CORRUPT_DATA, Decompress(cut, out)) << "cut to " << n << " bytes";
        EXPECT_TRUE(out.empty());
    }
    struct Case {
        const char* name;
        std::function<void(std::vector<BYTE>&)> change;
    };
    const Case cases[] = {
        {"unknown magic", [](auto& b) { b[8] = 'X'; }},
        {"wrong CRC", [](auto& b) { b[12] ^= 1; }},
        {"content changed under the CRC", [](auto& b) { b[20] ^= 0x40; }},
        {"compressed size below the header", [](auto& b) { PutLe32(b, 0, 11); }},
        {"compressed size beyond the data", [](auto& b) { PutLe32(b, 0, Le32(b, 0) + 1); }},
        {"raw size beyond the content", [](auto& b) { PutLe32(b, 4, Le32(b, 4) + 1); }},
        {"content without its end", [](auto& b) {
             b.resize(b.size() - 2);
             Reseal(b);
             PutLe32(b, 4, 0x7FFFFFFF);
         }},
        {"reference cut in half", [](auto& b) { b = {0, 0, 0, 0, 0x10, 0, 0, 0, 'L', 'Z', 'F', 'u', 0, 0, 0, 0,
                                                       0x01, 0x00}; Reseal(b); }},
        {"uncompressed raw size beyond the data", [](auto& b) {
             b = Compress(Bytes("{\\rtf1 x}"), true);
             PutLe32(b, 4, 10);
         }},
    };
    for (const auto& c : cases) {
        std::vector<BYTE> bad = good;
        c.change(bad);
        EXPECT_EQ(MAPI_E_CORRUPT_DATA, Decompress(bad, out)) << c.name;
    }
    // Bytes after the compressed size are not part of the value; a smaller raw size keeps
    // that many bytes.
    std::vector<BYTE> padded = good;
    padded.insert(padded.end(), {0xAA, 0xBB});
    ASSERT_EQ(S_OK, Decompress(padded, out));
    EXPECT_EQ(PublishedVectors()[0].rtf, std::string(out.begin(), out.end()));
    std::vector<BYTE> shorter = good;
    PutLe32(shorter, 4, 6);
    ASSERT_EQ(S_OK, Decompress(shorter, out));
    EXPECT_EQ("{\\rtf1", std::string(out.begin(), out.end()));
}

TEST(RtfFormat, RandomContentNeverOverrunsAndAnswersOkOrCorrupt) {
    std::mt19937 rng(7);
    std::vector<BYTE> out;
    for (int round = 0; round < 3000; ++round) {
        std::vector<BYTE> b(16 + rng() % 200);
        for (size_t i = 16; i < b.size(); ++i) b[i] = static_cast<BYTE>(rng());
        PutLe32(b, 8, orv::mapi::rtf::kMagicCompressed);
        Reseal(b);
        PutLe32(b, 4, rng() % 5000);
        HRESULT hr = Decompress(b, out);
        ASSERT_TRUE(hr == S_OK || hr == MAPI_E_CORRUPT_DATA) << std::hex << hr;
        if (hr == S_OK) {
            EXPECT_EQ(Le32(b, 4), out.size());
        }
    }
}

// Text with long and short repeats, runs, every byte value, and more than one dictionary
// length, so that the window wraps many times.
std::vector<BYTE> MixedBody(size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<BYTE> b;
    const std::string words[] = {"{\\rtf1", "\\par ", "\\pard\\plain", "hello", "world", "Arial", "\r\n", "}"};
    while (b.size() < size) {
        switch (rng() % 4) {
            case 0: {
                const std::string& w = words[rng() % 8];
                b.insert(b.end(), w.begin(), w.end());
                break;
            }
            case 1: b.insert(b.end(), 1 + rng() % 40, static_cast<BYTE>('a' + rng() % 3)); break;
            case 2:
                for (int i = 0; i < 12; ++i) b.push_back(static_cast<BYTE>(rng()));
                break;
            default:
                if (b.size() > 100) {
                    size_t from = b.size() - 1 - rng() % std::min<size_t>(b.size() - 1, 5000);
                    size_t n = 1 + rng() % 30;
                    for (size_t i = 0; i < n; ++i) b.push_back(b[from + i]);
                }
        }
    }
    b.resize(size);
    return b;
}

TEST(RtfFormat, BodiesOfEverySizeRoundTrip) {
    std::vector<BYTE> out;
    for (size_t size : {size_t{0}, size_t{1}, size_t{2}, size_t{17}, size_t{18}, size_t{3888}, size_t{3889},
                        size_t{3890}, size_t{4096}, size_t{9000}, size_t{2} << 20}) {
        SCOPED_TRACE(size);
        std::vector<BYTE> body = MixedBody(size, static_cast<unsigned>(size));
        for (bool uncompressed : {false, true}) {
            std::vector<BYTE> packed = Compress(body, uncompressed);
            ASSERT_EQ(S_OK, Decompress(packed, out));
            ASSERT_EQ(body, out);
        }
    }
    // Plain repetition compresses to a small fraction.
    std::string big;
    while (big.size() < 1000000) big += "{\\pard\\plain Line " + std::to_string(big.size() % 97) + "\\par}\r\n";
    std::vector<BYTE> packed = Compress(Bytes(big));
    EXPECT_LT(packed.size(), big.size() / 5);
    ASSERT_EQ(S_OK, Decompress(packed, out));
    EXPECT_EQ(big, std::string(out.begin(), out.end()));
}

std::vector<BYTE> ReadAll(IStream* s) {
    std::vector<BYTE> all;
    BYTE buf[65535];
    for (ULONG got = 0; SUCCEEDED(s->Read(buf, sizeof buf, &got)) && got;) all.insert(all.end(), buf, buf + got);
    return all;
}
std::vector<BYTE> Content(IStream* s) {
    LARGE_INTEGER zero{};
    s->Seek(zero, STREAM_SEEK_SET, nullptr);
    return ReadAll(s);
}

TEST(RtfWrapStream, ReadingDecompressesEitherForm) {
    const Vector& v = PublishedVectors()[0];
    for (bool uncompressed : {false, true}) {
        Ptr<IStream> raw;
        *raw.put() = orv::CreateMemoryStream(uncompressed ? Compress(Bytes(v.rtf), true) : v.compressed, false);
        Ptr<IStream> rtf;
        ASSERT_EQ(S_OK, WrapCompressedRTFStream(raw.get(), uncompressed ? STORE_UNCOMPRESSED_RTF : 0, rtf.put()));
        EXPECT_EQ(Bytes(v.rtf), ReadAll(rtf.get()));
        ULONG written = 7;
        EXPECT_EQ(STG_E_ACCESSDENIED, rtf->Write("x", 1, &written));
        EXPECT_EQ(0u, written);
    }
}

TEST(RtfWrapStream, BadArgumentsAndBadContentGiveMapiErrors) {
    LPSTREAM out = reinterpret_cast<LPSTREAM>(1);
    EXPECT_EQ(MAPI_E_INVALID_PARAMETER, WrapCompressedRTFStream(nullptr, 0, &out));
    EXPECT_EQ(nullptr, out);
    Ptr<IStream> raw;
    *raw.put() = orv::CreateMemoryStream({}, true);
    EXPECT_EQ(MAPI_E_INVALID_PARAMETER, WrapCompressedRTFStream(raw.get(), 0, nullptr));
    EXPECT_EQ(MAPI_E_UNKNOWN_FLAGS, WrapCompressedRTFStream(raw.get(), 0x100, &out));
    EXPECT_EQ(MAPI_E_NOT_FOUND, WrapCompressedRTFStream(raw.get(), 0, &out));
    EXPECT_EQ(nullptr, out);
    Ptr<IStream> bad;
    *bad.put() = orv::CreateMemoryStream({'n', 'o', 't', ' ', 'r', 't', 'f', ' ', 'a', 't', ' ', 'a', 'l', 'l', '!', '!'});
    EXPECT_EQ(MAPI_E_CORRUPT_DATA, WrapCompressedRTFStream(bad.get(), 0, &out));
    EXPECT_EQ(nullptr, out);
}

TEST(RtfWrapStream, WritingEncodesOnCommitInTheRequestedForm) {
    const Vector& v = PublishedVectors()[0];
    struct Case {
        ULONG flags;
        std::vector<BYTE> expected;
    };
    for (const Case& c : {Case{MAPI_MODIFY, v.compressed}, Case{MAPI_MODIFY | STORE_UNCOMPRESSED_RTF,
                                                               Compress(Bytes(v.rtf), true)}}) {
        // The target holds an older, longer value: it is replaced entirely.
        Ptr<IStream> raw;
        *raw.put() = orv::CreateMemoryStream(std::vector<BYTE>(500, 'z'), true);
        Ptr<IStream> rtf;
        ASSERT_EQ(S_OK, WrapCompressedRTFStream(raw.get(), c.flags, rtf.put()));
        ULONG written = 0;
        ASSERT_EQ(S_OK, rtf->Write(v.rtf.data(), 10, &written));
        ASSERT_EQ(S_OK, rtf->Write(v.rtf.data() + 10, static_cast<ULONG>(v.rtf.size() - 10), &written));
        EXPECT_EQ(std::vector<BYTE>(500, 'z'), Content(raw.get()));  // nothing before Commit
        ASSERT_EQ(S_OK, rtf->Commit(0));
        EXPECT_EQ(c.expected, Content(raw.get()));
    }
    // Written and released without Commit: the value still reaches the target.
    Ptr<IStream> raw;
    *raw.put() = orv::CreateMemoryStream({}, true);
    Ptr<IStream> rtf;
    ASSERT_EQ(S_OK, WrapCompressedRTFStream(raw.get(), MAPI_MODIFY, rtf.put()));
    ASSERT_EQ(S_OK, rtf->Write(v.rtf.data(), static_cast<ULONG>(v.rtf.size()), nullptr));
    rtf.reset();
    EXPECT_EQ(v.compressed, Content(raw.get()));
    // A read-only target refuses the commit.
    Ptr<IStream> ro;
    *ro.put() = orv::CreateMemoryStream({}, false);
    ASSERT_EQ(S_OK, WrapCompressedRTFStream(ro.get(), MAPI_MODIFY, rtf.put()));
    ASSERT_EQ(S_OK, rtf->Write("{}", 2, nullptr));
    EXPECT_EQ(STG_E_ACCESSDENIED, rtf->Commit(0));
}

TEST(RtfText, DocumentsShowTheirText) {
    using orv::mapi::rtf::RtfToText;
    struct Case {
        const char* rtf;
        const wchar_t* text;
    };
    const Case cases[] = {
        {"{\\rtf1\\ansi\\ansicpg1252\\pard hello world}\r\n", L"hello world"},
        {"{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}{\\colortbl;\\red255\\green0\\blue0;}"
         "{\\*\\generator Writer 1.0;}{\\info{\\title T}}\\pard A\\par\r\nB\\line C\\tab D}",
         L"A\r\nB\r\nC\tD"},
        {"{\\rtf1 caf\\'e9 \\'80 \\'93q\\'94}", L"caf\u00e9 \u20ac \u201cq\u201d"},
        {"{\\rtf1 \\u8364?\\uc2\\u8212\\'2d\\'2dx\\uc0\\u233 y}", L"\u20ac\u2014x\u00e9y"},
        {"{\\rtf1 \\u-10188?\\u-8930?}", L"\U0001D11E"},
        {"{\\rtf1 \\\\ \\{ \\} a\\~b\\_c\\-d}", L"\\ { } a\u00a0b-cd"},
        {"{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt link}} after}", L"link after"},
        {"{\\rtf1 {\\*\\htmltag64 <p>}{\\pict\\bin4 }{}x} y}", L" y"},
        {"{\\rtf1 a{\\b bold}c \\ldblquote q\\rdblquote}", L"aboldc \u201cq\u201d"},
        {"{\\rtf1 unbalanced {\\b text", L"unbalanced text"},
        {"{\\rtf1 a\\'zz\\'4}", L"azz\x04"},
        {"\\", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(std::wstring(c.text), RtfToText(c.rtf)) << c.rtf;
}

TEST(RtfText, UnicodeValuesThatAreNoCharacterBecomeTheReplacementCharacter) {
    using orv::mapi::rtf::RtfToText;
    struct Case {
        const char* rtf;
        const wchar_t* text;
    };
    const Case cases[] = {
        {"{\\rtf1 a\\u-9000?b}", L"a\uFFFDb"},                  // a low surrogate alone (0xDCD8)
        {"{\\rtf1 a\\u-10188?b}", L"a\uFFFDb"},                 // a high surrogate alone
        {"{\\rtf1 \\u-10188?\\u65?}", L"\uFFFDA"},              // a high surrogate before no low one
        {"{\\rtf1 \\u-8930?\\u-10188?}", L"\uFFFD\uFFFD"},      // the pair the wrong way round
        {"{\\rtf1 \\u-10188?\\u-8930?}", L"\U0001D11E"},         // a proper pair
        {"{\\rtf1 \\u55348?\\u56606?}", L"\U0001D11E"},          // the same pair written unsigned
        {"{\\rtf1 x\\u1114112?y}", L"x\uFFFDy"},                 // above U+10FFFF
        {"{\\rtf1 x\\u-70000?y}", L"x\uFFFDy"},                  // below the 16-bit range
        {"{\\rtf1 \\u-4?}", L"\uFFFC"},                          // negative: the 16-bit signed form
        {"{\\rtf1 \\u-10188?}", L"\uFFFD"},                       // a high surrogate at the end
    };
    for (const auto& c : cases) {
        std::wstring text = RtfToText(c.rtf);
        EXPECT_EQ(std::wstring(c.text), text) << c.rtf;
        for (wchar_t ch : text)
            EXPECT_TRUE(static_cast<unsigned long>(ch) <= 0x10FFFF && (ch < 0xD800 || ch > 0xDFFF)) << c.rtf;
    }
}

TEST(RtfText, TextMadeIntoRtfReadsBack) {
    using orv::mapi::rtf::RtfToText;
    using orv::mapi::rtf::TextToRtf;
    for (const wchar_t* text : {L"", L"plain", L"Line 1\r\nLine 2\r\n\r\n", L"a\tb {c} \\d\\", L"caf\u00e9 \u20ac",
                                L"clef \U0001D11E end", L"ctl\x01\x1f", L"1\\u2 3"}) {
        std::string rtf = TextToRtf(text);
        EXPECT_EQ(0u, rtf.find("{\\rtf1"));
        for (char ch : rtf) EXPECT_TRUE(static_cast<unsigned char>(ch) < 0x80) << rtf;
        EXPECT_EQ(std::wstring(text), RtfToText(rtf)) << rtf;
    }
}

}  // namespace
