// What the tests that call the test local server share: its registration as the local server
// of its class, and the description of the thread's error information.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/textconv.h"
#include "com/comruntime.h"
#include "com/errorinfo.h"
#include "localserver.h"
#include "support/com_server.h"
#include "support/test_env.h"

namespace localserver {

inline void RegisterTestServer() {
    ASSERT_TRUE(orvtest::WriteClassesText(L"CLSID\\" + orv::GuidToText(CLSID_TestRemote) + L"\\LocalServer32", nullptr,
                                          orv::Utf8ToWide((orvtest::TestBinDir() / "orvtest_localserver").string())));
}

// An object of the test local server, registered and started for it.
inline void CreateTestServerObject(IDispatch** server) {
    RegisterTestServer();
    ASSERT_EQ(CoCreateInstance(CLSID_TestRemote, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                               reinterpret_cast<void**>(server)),
              S_OK);
}

// A test with COM on its thread and an object of the test local server (started for it).
class TestServerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        CreateTestServerObject(&server);
    }
    void TearDown() override {
        if (server) server->Release();
        server = nullptr;
        CoUninitialize();
    }
    // A late-bound call of the server's object; arguments first to last.
    HRESULT CallServer(DISPID id, std::vector<VARIANT> args, VARIANT* result) {
        std::vector<VARIANT> reversed(args.rbegin(), args.rend());
        DISPPARAMS dp{reversed.empty() ? nullptr : reversed.data(), nullptr, UINT(reversed.size()), 0};
        return server->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &dp, result, nullptr, nullptr);
    }
    IDispatch* server = nullptr;
};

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
