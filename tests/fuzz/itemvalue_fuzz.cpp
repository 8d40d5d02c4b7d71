// A field link's conversions of database texts, under a column type, size and conversion text
// taken from the input: into database text (trim, truncation, decimal comma, dates), dates
// both ways, list entries both ways, key values, date-time tolerance, Outlook texts and the
// VARIANT a user-defined property of each type is given. A text that cannot be converted
// raises the conversion error; nothing may crash, a conversion text never keeps the UTC
// marker, and a character column of a positive size never gets a longer text.
#include <cstdlib>
#include <memory>

#include "base/exceptions.h"
#include "com/comerror.h"
#include "com/variant.h"
#include "fuzz_support.h"
#include "itemhold/fieldlink.h"
#include "itemhold/itemholdapp.h"
#include "ui/msgbox.h"

namespace {

itemhold::CItemholdApp* g_app = nullptr;

template <class F>
void Guarded(F f) {
    try {
        f();
    } catch (CException* e) {
        e->Delete();
    } catch (const _com_error&) {
    }
}

bool IsCharacterType(int sqlType) { return sqlType == 1 || sqlType == 12 || sqlType == -8 || sqlType == -9; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    orvfuzz::UsePrivateHome();  // the regional settings and admin options live in the private registry
    orv::MessageBoxSink::SetEcho(false);
    g_app = new itemhold::CItemholdApp();
    g_app->InitInstance();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1024) return 0;
    static const int kSqlTypes[] = {1, 12, -1, -8, -9, -10, 2, 3, 4, 5, -5, -6, -7, 6, 7, 8, 9, 10, 11, 91, 92, 93, -2, -3, -4};
    static const int kPropertyTypes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 17, 18, 19, 20};
    orvfuzz::Input in{data, size};
    const int sqlType = kSqlTypes[in.Byte() % (sizeof kSqlTypes / sizeof kSqlTypes[0])];
    const int columnSize = in.Byte() % 48;
    const uint8_t flags = in.Byte();
    const int propertyType = kPropertyTypes[flags % (sizeof kPropertyTypes / sizeof kPropertyTypes[0])];
    const std::wstring conversion = orv::Utf8ToWide(in.Part());
    const std::wstring text = orv::Utf8ToWide(in.Rest());
    const CString value(text.c_str());

    itemhold::CDB_FieldLink link;
    link.m_sqlType = sqlType;
    link.m_columnSize = columnSize;
    link.m_propertyType = propertyType;
    link.m_rtfBody = (flags & 0x80) ? 1 : 0;
    link.m_outlookFieldName = L"Field";
    link.m_maxTimeDifference = (flags >> 5) & 3;  // as read from the settings (a registry read per link is slow)
    link.SetConversion(conversion.c_str());
    if (link.m_conversion.Find(L"[UTC_DB_VALUES]") >= 0) std::abort();

    Guarded([&] {
        const CString converted = link.ConvertToDBValue(value, nullptr);
        if (link.m_conversion.IsEmpty() && IsCharacterType(sqlType) && columnSize > 0 &&
            converted.GetLength() > columnSize)
            std::abort();
    });
    Guarded([&] {
        const double date = link.DBValueToDate(value, sqlType);
        (void)link.DateToDBValue(date, sqlType);
    });
    Guarded([&] {
        const int entry = link.TextToEnum(value);
        (void)link.EnumToText(entry);
    });
    Guarded([&] { (void)link.IsValidKeyValue(value); });
    Guarded([&] { (void)link.IsSameDateTime(value, CString(conversion.c_str())); });
    Guarded([&] { (void)link.DBValueToOutlookText(value); });
    Guarded([&] {
        VARIANT v;
        VariantInit(&v);
        (void)link.TextToVariant(v, value);
        VariantClear(&v);
    });
    link.m_warnings.RemoveAll();
    return 0;
}
