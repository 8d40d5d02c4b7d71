// An event manager with its window on an unconnected connection object, and the recording
// database interface object registered under its class id.
#pragma once

#include "hookwell/app_fixture.h"
#include "hookwell/eventmanager.h"
#include "hookwell/modulestate.h"
#include "hookwell/tetherlink.h"
#include "support/recording_dbinterface.h"

namespace hookwelltest {

// The commands posted as "WM_COMBAR_BUTTON" and still waiting (taken out).
inline std::vector<LPARAM> TakePostedBarCommands() {
    std::vector<LPARAM> commands;
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, WM_COMBAR_BUTTON, WM_COMBAR_BUTTON, PM_REMOVE)) commands.push_back(msg.lParam);
    return commands;
}

class EventManagerTest : public HookwellAppTest {
protected:
    void SetUp() override {
        HookwellAppTest::SetUp();
        if (HasFatalFailure()) return;
        orvtest::RecordingDBInterface::Register();
        ASSERT_EQ(S_OK, CComObject<hookwell::CTetherlink>::CreateInstance(&m_link));
        m_link->AddRef();
        m_manager = m_link->GetEventManager();
        ASSERT_TRUE(m_manager->EnsureWindow());
    }
    void TearDown() override {
        if (m_link) {
            m_link->Shutdown();
            m_link->Release();
        }
        m_link = nullptr;
        orvtest::RecordingDBInterface::Revoke();
        HookwellAppTest::TearDown();
    }
    static std::vector<std::wstring>& Calls() { return orvtest::RecordingDBInterface::Calls(); }

    CComObject<hookwell::CTetherlink>* m_link = nullptr;
    hookwell::CEventManager* m_manager = nullptr;
};

}  // namespace hookwelltest
