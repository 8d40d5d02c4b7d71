#include "framework/outlook/mapierrors.h"

#include "mapiinit_fixture.h"

namespace olkmapitest {
namespace {

struct CodeCase {
    HRESULT code;
    const char* name;
};

// The 74 MAPI status codes, in ascending order of their unsigned value.
const CodeCase kCodes[] = {
    {0x00040203, "MAPI_W_NO_SERVICE"}, {0x00040380, "MAPI_W_ERRORS_RETURNED"},
    {0x00040481, "MAPI_W_POSITION_CHANGED"}, {0x00040482, "MAPI_W_APPROX_COUNT"},
    {0x00040580, "MAPI_W_CANCEL_MESSAGE"}, {0x00040680, "MAPI_W_PARTIAL_COMPLETION"},
    {static_cast<HRESULT>(0x80004002), "MAPI_E_INTERFACE_NOT_SUPPORTED"},
    {static_cast<HRESULT>(0x80004005), "MAPI_E_CALL_FAILED"},
    {static_cast<HRESULT>(0x80040102), "MAPI_E_NO_SUPPORT"}, {static_cast<HRESULT>(0x80040103), "MAPI_E_BAD_CHARWIDTH"},
    {static_cast<HRESULT>(0x80040105), "MAPI_E_STRING_TOO_LONG"},
    {static_cast<HRESULT>(0x80040106), "MAPI_E_UNKNOWN_FLAGS"},
    {static_cast<HRESULT>(0x80040107), "MAPI_E_INVALID_ENTRYID"},
    {static_cast<HRESULT>(0x80040108), "MAPI_E_INVALID_OBJECT"},
    {static_cast<HRESULT>(0x80040109), "MAPI_E_OBJECT_CHANGED"},
    {static_cast<HRESULT>(0x8004010A), "MAPI_E_OBJECT_DELETED"}, {static_cast<HRESULT>(0x8004010B), "MAPI_E_BUSY"},
    {static_cast<HRESULT>(0x8004010D), "MAPI_E_NOT_ENOUGH_DISK"},
    {static_cast<HRESULT>(0x8004010E), "MAPI_E_NOT_ENOUGH_RESOURCES"},
    {static_cast<HRESULT>(0x8004010F), "MAPI_E_NOT_FOUND"}, {static_cast<HRESULT>(0x80040110), "MAPI_E_VERSION"},
    {static_cast<HRESULT>(0x80040111), "MAPI_E_LOGON_FAILED"},
    {static_cast<HRESULT>(0x80040112), "MAPI_E_SESSION_LIMIT"},
    {static_cast<HRESULT>(0x80040113), "MAPI_E_USER_CANCEL"},
    {static_cast<HRESULT>(0x80040114), "MAPI_E_UNABLE_TO_ABORT"},
    {static_cast<HRESULT>(0x80040115), "MAPI_E_NETWORK_ERROR"}, {static_cast<HRESULT>(0x80040116), "MAPI_E_DISK_ERROR"},
    {static_cast<HRESULT>(0x80040117), "MAPI_E_TOO_COMPLEX"}, {static_cast<HRESULT>(0x80040118), "MAPI_E_BAD_COLUMN"},
    {static_cast<HRESULT>(0x80040119), "MAPI_E_EXTENDED_ERROR"}, {static_cast<HRESULT>(0x8004011A), "MAPI_E_COMPUTED"},
    {static_cast<HRESULT>(0x8004011B), "MAPI_E_CORRUPT_DATA"}, {static_cast<HRESULT>(0x8004011C), "MAPI_E_UNCONFIGURED"},
    {static_cast<HRESULT>(0x8004011D), "MAPI_E_FAILONEPROVIDER"},
    {static_cast<HRESULT>(0x8004011E), "MAPI_E_UNKNOWN_CPID"}, {static_cast<HRESULT>(0x8004011F), "MAPI_E_UNKNOWN_LCID"},
    {static_cast<HRESULT>(0x80040120), "MAPI_E_PASSWORD_CHANGE_REQUIRED"},
    {static_cast<HRESULT>(0x80040121), "MAPI_E_PASSWORD_EXPIRED"},
    {static_cast<HRESULT>(0x80040122), "MAPI_E_INVALID_WORKSTATION_ACCOUNT"},
    {static_cast<HRESULT>(0x80040123), "MAPI_E_INVALID_ACCESS_TIME"},
    {static_cast<HRESULT>(0x80040124), "MAPI_E_ACCOUNT_DISABLED"},
    {static_cast<HRESULT>(0x80040200), "MAPI_E_END_OF_SESSION"},
    {static_cast<HRESULT>(0x80040201), "MAPI_E_UNKNOWN_ENTRYID"},
    {static_cast<HRESULT>(0x80040202), "MAPI_E_MISSING_REQUIRED_COLUMN"},
    {static_cast<HRESULT>(0x80040301), "MAPI_E_BAD_VALUE"}, {static_cast<HRESULT>(0x80040302), "MAPI_E_INVALID_TYPE"},
    {static_cast<HRESULT>(0x80040303), "MAPI_E_TYPE_NO_SUPPORT"},
    {static_cast<HRESULT>(0x80040304), "MAPI_E_UNEXPECTED_TYPE"}, {static_cast<HRESULT>(0x80040305), "MAPI_E_TOO_BIG"},
    {static_cast<HRESULT>(0x80040306), "MAPI_E_DECLINE_COPY"}, {static_cast<HRESULT>(0x80040307), "MAPI_E_UNEXPECTED_ID"},
    {static_cast<HRESULT>(0x80040400), "MAPI_E_UNABLE_TO_COMPLETE"}, {static_cast<HRESULT>(0x80040401), "MAPI_E_TIMEOUT"},
    {static_cast<HRESULT>(0x80040402), "MAPI_E_TABLE_EMPTY"}, {static_cast<HRESULT>(0x80040403), "MAPI_E_TABLE_TOO_BIG"},
    {static_cast<HRESULT>(0x80040405), "MAPI_E_INVALID_BOOKMARK"}, {static_cast<HRESULT>(0x80040500), "MAPI_E_WAIT"},
    {static_cast<HRESULT>(0x80040501), "MAPI_E_CANCEL"}, {static_cast<HRESULT>(0x80040502), "MAPI_E_NOT_ME"},
    {static_cast<HRESULT>(0x80040600), "MAPI_E_CORRUPT_STORE"}, {static_cast<HRESULT>(0x80040602), "MAPI_E_NO_SUPPRESS"},
    {static_cast<HRESULT>(0x80040604), "MAPI_E_COLLISION"}, {static_cast<HRESULT>(0x80040605), "MAPI_E_NOT_INITIALIZED"},
    {static_cast<HRESULT>(0x80040606), "MAPI_E_NON_STANDARD"}, {static_cast<HRESULT>(0x80040607), "MAPI_E_NO_RECIPIENTS"},
    {static_cast<HRESULT>(0x80040608), "MAPI_E_SUBMITTED"}, {static_cast<HRESULT>(0x80040609), "MAPI_E_HAS_FOLDERS"},
    {static_cast<HRESULT>(0x8004060A), "MAPI_E_HAS_MESSAGES"}, {static_cast<HRESULT>(0x8004060B), "MAPI_E_FOLDER_CYCLE"},
    {static_cast<HRESULT>(0x8004060C), "MAPI_E_STORE_FULL"}, {static_cast<HRESULT>(0x80040700), "MAPI_E_AMBIGUOUS_RECIP"},
    {static_cast<HRESULT>(0x80070005), "MAPI_E_NO_ACCESS"}, {static_cast<HRESULT>(0x8007000E), "MAPI_E_NOT_ENOUGH_MEMORY"},
    {static_cast<HRESULT>(0x80070057), "MAPI_E_INVALID_PARAMETER"},
};

TEST(MapiErrorCodeText, EveryMapiCodeHasItsText) {
    ASSERT_EQ(74u, sizeof(kCodes) / sizeof(kCodes[0]));
    for (const CodeCase& c : kCodes) {
        const std::string name = c.name;
        const bool oneBlank = name == "MAPI_E_NOT_FOUND" || name == "MAPI_E_UNKNOWN_CPID" ||
                              name == "MAPI_E_UNKNOWN_LCID" || name == "MAPI_E_NO_ACCESS";
        CString expected = L"MAPI Error. (Unable to get error description from MAPI) MAPI Error code:";
        expected += oneBlank ? L" " : L"  ";
        expected += CString(c.name);
        CString text = L"before";
        GetMapiErrorCodeText(c.code, text);
        EXPECT_EQ(expected, text) << name;
    }
}

TEST(MapiErrorCodeText, OtherCodesAreUnknown) {
    for (HRESULT code : {S_OK, S_FALSE, static_cast<HRESULT>(0x80040601) /* not in the table */,
                         static_cast<HRESULT>(0x80004321), static_cast<HRESULT>(0x80040104)}) {
        CString text;
        GetMapiErrorCodeText(code, text);
        EXPECT_EQ(CString(L"Unknown MAPI Error"), text) << std::hex << code;
    }
}

TEST(MapiErrorCodeText, ComCodesShareTheMapiNames) {
    CString text;
    GetMapiErrorCodeText(E_OUTOFMEMORY, text);
    EXPECT_EQ(CString(L"MAPI Error. (Unable to get error description from MAPI) MAPI Error code:  "
                      L"MAPI_E_NOT_ENOUGH_MEMORY"),
              text);
}

using MapiErrorTextTest = MapiAccessTest;

TEST_F(MapiErrorTextTest, ProviderDescriptionWithTheCodeText) {
    std::vector<BYTE> eid = AddInboxMessage({Unicode(PR_SUBJECT_W, L"x")});
    Ptr<IMessage> readOnly;
    ASSERT_EQ(S_OK, Open(eid, readOnly, 0));
    HRESULT hr = readOnly->SaveChanges(KEEP_OPEN_READWRITE);
    ASSERT_EQ(MAPI_E_NO_ACCESS, hr);
    CString codeText;
    GetMapiErrorCodeText(hr, codeText);
    LPMAPIERROR record = nullptr;
    ASSERT_EQ(S_OK, readOnly->GetLastError(hr, MAPI_UNICODE, &record));
    CString expected;
    expected.Format(L"MAPI Error: Component %s Error %s LowLevelError %u Context %u HRESULT: %s", record->lpszComponent,
                    record->lpszError, record->ulLowLevelError, record->ulContext, codeText.GetString());
    CString appended;
    appended.Format(L"Save failed. Native:MAPI Error: Component %s Error %s LowLevelError %u Context %u. HRESULT %s",
                    record->lpszComponent, record->lpszError, record->ulLowLevelError, record->ulContext,
                    codeText.GetString());
    EXPECT_NE(0, wcslen(record->lpszError));
    MAPIFreeBuffer(record);

    CString text = L"replaced";
    GetMapiErrorText(readOnly.get(), hr, text);
    EXPECT_EQ(expected, text);
    text = L"Save failed.";
    AppendMapiErrorText(readOnly.get(), hr, text);
    EXPECT_EQ(appended, text);
}

TEST(MapiErrorText, NullObjectLeavesTheText) {
    CString text = L"kept";
    GetMapiErrorText(static_cast<IMAPIProp*>(nullptr), MAPI_E_NOT_FOUND, text);
    GetMapiErrorText(static_cast<IMAPISession*>(nullptr), MAPI_E_NOT_FOUND, text);
    EXPECT_EQ(CString(L"kept"), text);
    AppendMapiErrorText(static_cast<IMAPIProp*>(nullptr), MAPI_E_NOT_FOUND, text);
    AppendMapiErrorText(static_cast<IMAPISession*>(nullptr), MAPI_E_NOT_FOUND, text);
    EXPECT_EQ(CString(L"kept"), text);
}

TEST(MapiErrorText, WithoutRecordTheCodeTextAndNarrowRecordsConverted) {
    CString codeText;
    GetMapiErrorCodeText(MAPI_E_NOT_FOUND, codeText);
    EXPECT_EQ(codeText, FormatMapiErrorRecord(nullptr, FALSE, MAPI_E_NOT_FOUND, FALSE));
    EXPECT_EQ(codeText, FormatMapiErrorRecord(nullptr, FALSE, MAPI_E_NOT_FOUND, TRUE));
    char component[] = "Speicher \xC3\xA4";
    char error[] = "Fehler";
    MAPIERROR record{MAPI_ERROR_VERSION, reinterpret_cast<LPTSTR>(error), reinterpret_cast<LPTSTR>(component), 7, 3};
    EXPECT_EQ(CString(L"MAPI Error: Component Speicher ä Error Fehler LowLevelError 7 Context 3 HRESULT: ") + codeText,
              FormatMapiErrorRecord(&record, TRUE, MAPI_E_NOT_FOUND, FALSE));
    EXPECT_EQ(CString(L"MAPI Error: Component Speicher ä Error Fehler LowLevelError 7 Context 3. HRESULT ") + codeText,
              FormatMapiErrorRecord(&record, TRUE, MAPI_E_NOT_FOUND, TRUE));
}

}  // namespace
}  // namespace olkmapitest
