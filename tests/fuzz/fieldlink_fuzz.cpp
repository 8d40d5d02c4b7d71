// Column links of the configuration side over stored texts: column descriptions as a link
// settings file and a folder link's profile sections hold them, and the conversion lists and
// date formats the checks read. A description either gives a link of a non-empty name or none;
// a check answers 0 or one of its texts.
#include <cstdlib>

#include "base/textconv.h"
#include "framework/outlook/dbfieldlink.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    orvfuzz::UsePrivateHome();  // the date checks read the regional settings
    return 0;
}

namespace {

bool IsCheckAnswer(UINT id) {
    return id == 0 || id == IDS_CONV_NOT_POSSIBLE || id == IDS_CONV_NOT_A_BIT || id == IDS_CONV_TOO_LONG ||
           id == IDS_CONV_DIGITS_ONLY || id == IDS_CONV_NOT_A_NUMBER || id == IDS_CONV_NEEDS_TEXT;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1024) return 0;
    orvfuzz::Input in{data, size};
    const uint8_t choice = in.Byte();
    const std::wstring description = orv::Utf8ToWide(in.Part());
    const std::wstring conversion = orv::Utf8ToWide(in.Rest());

    // The shared reader of stored descriptions (also the item module's): a refused text leaves
    // nothing behind, an accepted one gives the link the same values.
    CColumnDescription parts;
    const BOOL parsed = ParseColumnDescription(description.c_str(), parts);
    if (!parsed && (!parts.name.IsEmpty() || parts.hasExtra || parts.sqlType || parts.size)) std::abort();

    CDBFieldLinkArray links;
    CDBFieldLink* link = links.AddFromColumnDescription(description.c_str());
    if (link && (!parsed || link->m_columnName != parts.name || link->m_sqlType != parts.sqlType ||
                 link->m_size != parts.size || link->m_primaryKey != parts.primaryKey))
        std::abort();
    if (link && link->m_columnName.IsEmpty()) std::abort();
    if (!link) {
        static const int kTypes[] = {1, 12, -9, -1, 2, 4, -5, -7, 9, 11, 93, 0};
        link = links.SetLink(L"Column", nullptr, nullptr, orv::TextOrId(L""), nullptr);
        if (!link) std::abort();
        link->m_sqlType = kTypes[choice % (sizeof(kTypes) / sizeof(kTypes[0]))];
        link->m_size = choice & 0x10 ? 0 : 8;
    }
    if (links.FindLink(link->m_columnName) != link) std::abort();
    (void)link->GetTypeName();
    if (!IsCheckAnswer(link->CheckLongConversion(conversion.c_str()))) std::abort();
    if (!IsCheckAnswer(link->CheckBitConversion(conversion.c_str()))) std::abort();
    link->SetConversion(orv::TextOrId(conversion.c_str()));
    if (link->GetConversion(FALSE).Find(L"[UTC_DB_VALUES]") >= 0) std::abort();
    (void)link->CheckDateConversion(4 + choice % 3);
    return 0;
}
