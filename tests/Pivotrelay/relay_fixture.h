// What the relay's tests share: the programs, the recording stand-in of the connection object
// registered in the test's home, its log, the files that steer it, and a ribbon control.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Pivotrelay/faces.h"
#include "Pivotrelay/interfaces.h"
#include "base/textconv.h"
#include "com/comruntime.h"
#include "com/errorinfo.h"
#include "com/refobject.h"
#include "host/officeaddin.h"
#include "mapi/mapitest.h"
#include "mapi/mapix.h"
#include "process/process.h"
#include "support/child_process.h"
#include "support/com_server.h"
#include "support/scoped_home.h"
#include "support/test_env.h"

namespace relaytest {

inline std::string RelayProgram() { return (orvtest::BinDir() / "Pivotrelay").string(); }
inline std::string HostProgram() { return (orvtest::BinDir() / "OUTLOOK.EXE").string(); }
inline std::filesystem::path HomeFile(const char* name) { return std::filesystem::path(orv::OrvantisHome()) / name; }

inline void Steer(const char* file, const std::string& content) { std::ofstream(HomeFile(file)) << content; }
inline void Unsteer(const char* file) { std::filesystem::remove(HomeFile(file)); }

// The stand-in's log, one call a line.
inline std::vector<std::string> Calls() {
    std::vector<std::string> lines;
    std::ifstream in(HomeFile("tetherlink.log"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}
inline void ForgetCalls() { std::filesystem::remove(HomeFile("tetherlink.log")); }
inline bool Called(const std::string& line) {
    for (const auto& l : Calls())
        if (l == line) return true;
    return false;
}
inline bool WaitForCall(const std::string& line, int ms = 10000) {
    for (int waited = 0; waited < ms; waited += 10) {
        if (Called(line)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The recording stand-in as the connection object's class in the home.
inline void RegisterRecordingTetherlink() {
    ASSERT_TRUE(orvtest::WriteClassesText(
        L"CLSID\\" + orv::GuidToText(CLSID_Tetherlink) + L"\\InprocServer32", nullptr,
        orv::Utf8ToWide((orvtest::TestBinDir() / ORVTEST_TETHERLINK_FILE).string())));
}

// The source and description of the thread's error information.
inline std::wstring ErrorText() {
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) != S_OK || !info) return L"<none>";
    BSTR source = nullptr, description = nullptr;
    info->GetSource(&source);
    info->GetDescription(&description);
    std::wstring text = std::wstring(orv::BstrView(source)) + L": " + std::wstring(orv::BstrView(description));
    SysFreeString(source);
    SysFreeString(description);
    info->Release();
    return text;
}

// A ribbon control of the host's ribbon, as the add-in hands it on.
class RibbonControl final : public orv::com::RefObject<IRibbonControl, IDispatch> {
public:
    explicit RibbonControl(const wchar_t* id) : m_id(id) {}
    STDMETHODIMP get_Id(BSTR* id) override { return (*id = SysAllocString(m_id.c_str())) ? S_OK : E_OUTOFMEMORY; }
    STDMETHODIMP get_Context(IDispatch** window) override {
        *window = nullptr;
        return S_OK;
    }
    STDMETHODIMP get_Tag(BSTR* tag) override { return (*tag = SysAllocString(L"")) ? S_OK : E_OUTOFMEMORY; }
    STDMETHODIMP GetTypeInfoCount(UINT* n) override {
        *n = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT, LCID, DISPID* ids) override {
        const std::wstring name = names[0];
        *ids = name == L"Id" ? 1 : name == L"Context" ? 2 : name == L"Tag" ? 3 : DISPID_UNKNOWN;
        return *ids == DISPID_UNKNOWN ? DISP_E_UNKNOWNNAME : S_OK;
    }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) override {
        if (!result) return S_OK;
        if (id == 2) {
            result->vt = VT_DISPATCH;
            result->pdispVal = nullptr;
            return S_OK;
        }
        result->vt = VT_BSTR;
        result->bstrVal = SysAllocString(id == 1 ? m_id.c_str() : L"");
        return S_OK;
    }

private:
    std::wstring m_id;
};

// A click on the control of that id (nullptr: a click without a control).
inline HRESULT Click(ICOVRelaydesk* relay, const wchar_t* id) {
    IDispatch* control = id ? new RibbonControl(id) : nullptr;
    const HRESULT hr = relay->RibbonClicked(control);
    if (control) control->Release();
    return hr;
}

class RelayTest : public ::testing::Test {
protected:
    void SetUp() override {
        MAPIINIT_0 init{MAPI_INIT_VERSION, MAPI_MULTITHREAD_NOTIFICATIONS | MAPI_NO_COINIT};
        ASSERT_EQ(MAPIInitialize(&init), S_OK);
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        pivotrelay::faces::RegisterRelayFaces();
    }
    void TearDown() override {
        CoUninitialize();
        MAPIUninitialize();
    }
};

}  // namespace relaytest
