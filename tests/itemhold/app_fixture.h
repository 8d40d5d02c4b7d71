// An Itemhold application object for one test, started as the module starts it, with a main
// window (where a stop would go) and the message-box sink cleared.
#pragma once

#include <gtest/gtest.h>

#include "itemhold/itemholdapp.h"
#include "support/module_app_test.h"
#include "win/message.h"

namespace orvtest {

// The application with its stop flag reachable (nothing in the module sets it).
class CTestItemholdApp : public itemhold::CItemholdApp {
public:
    void SetStopWindow(HWND window) { m_stopWindow = window; }
};

class ItemholdAppTest : public ModuleAppTest<CTestItemholdApp> {
protected:
    // TRUE when a message of the id waits for the main window (it is left there).
    bool Waiting(UINT message) {
        MSG msg;
        return ::PeekMessageW(&msg, m_main.m_hWnd, message, message, PM_NOREMOVE) != FALSE;
    }
};

}  // namespace orvtest
