// What the tests that call the test local server share: its registration as the local server
// of its class, and the description of the thread's error information.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "base/textconv.h"
#include "com/errorinfo.h"
#include "localserver.h"
#include "support/com_server.h"
#include "support/test_env.h"

namespace localserver {

inline void RegisterTestServer() {
    ASSERT_TRUE(orvtest::WriteClassesText(L"CLSID\\" + orv::GuidToText(CLSID_TestRemote) + L"\\LocalServer32", nullptr,
                                          orv::Utf8ToWide((orvtest::TestBinDir() / "orvtest_localserver").string())));
}

// The description of the thread's error information (taken), "<none>" without one.
inline std::wstring TakeErrorDescription() {
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) != S_OK || !info) return L"<none>";
    BSTR description = nullptr;
    info->GetDescription(&description);
    std::wstring text(orv::BstrView(description));
    SysFreeString(description);
    info->Release();
    return text;
}

}  // namespace localserver
