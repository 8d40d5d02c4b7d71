// Data messages between views and controls: which handler a message id reaches, a busy object
// that takes every message unseen, the sender's answer when a receiver objects, the record a
// message carries; and the control base's prompt in the message bar of the main frame.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "afx/afxwin.h"
#include "afx/commonctrls.h"
#include "afx/controls.h"
#include "afx/frame.h"
#include "framework/controls/control.h"
#include "framework/controls/visual.h"
#include "framework/core/ovapp.h"
#include "framework/views/mainview.h"

namespace visualtest {

// Records the handler each message reaches; answers FALSE from handler `refuseId`.
class CHandlerLog : public CVisual {
public:
    CWnd* GetWnd() override { return reinterpret_cast<CWnd*>(this); }
#define ORV_LOG_HANDLER(n) \
    BOOL OnMessage##n(CDataMessage* m) override { return Log(#n, m); }
    ORV_LOG_HANDLER(1) ORV_LOG_HANDLER(2) ORV_LOG_HANDLER(3) ORV_LOG_HANDLER(4) ORV_LOG_HANDLER(5)
    ORV_LOG_HANDLER(6) ORV_LOG_HANDLER(7) ORV_LOG_HANDLER(8) ORV_LOG_HANDLER(9) ORV_LOG_HANDLER(10)
    ORV_LOG_HANDLER(11) ORV_LOG_HANDLER(12) ORV_LOG_HANDLER(13) ORV_LOG_HANDLER(14) ORV_LOG_HANDLER(15)
    ORV_LOG_HANDLER(16) ORV_LOG_HANDLER(17) ORV_LOG_HANDLER(18) ORV_LOG_HANDLER(19)
#undef ORV_LOG_HANDLER
    BOOL OnOtherMessage(CDataMessage* m) override { return Log("other", m); }

    std::vector<std::string> log;
    int refuseId = -1000;

private:
    BOOL Log(const char* name, CDataMessage* m) {
        log.push_back(name);
        return m->m_messageId == refuseId ? FALSE : TRUE;
    }
};

TEST(DataMessages, EachIdReachesItsHandlerAndOtherIdsTheCatchAll) {
    struct Case {
        int id;
        const char* handler;
    };
    const Case cases[] = {{1, "1"}, {2, "2"}, {7, "7"}, {10, "10"}, {18, "18"}, {19, "19"},
                          {0, "other"}, {20, "other"}, {-1, "other"}, {1000, "other"}};
    for (const Case& c : cases) {
        CHandlerLog visual;
        CDataMessage message(c.id);
        EXPECT_TRUE(visual.OnDataMessage(&message)) << c.id;
        EXPECT_EQ(visual.log, (std::vector<std::string>{c.handler})) << c.id;
    }
    // The handler's answer is the dispatcher's.
    CHandlerLog refusing;
    refusing.refuseId = 5;
    CDataMessage five(5);
    EXPECT_FALSE(refusing.OnDataMessage(&five));
}

TEST(DataMessages, ABusyObjectTakesEveryMessageWithoutRunningAHandler) {
    CHandlerLog visual;
    visual.refuseId = 3;
    for (int state : {1, -1, 0x7fffffff}) {
        visual.SetState(state);
        EXPECT_EQ(visual.GetState(), state);
        for (int id : {0, 3, 19, 20}) {
            CDataMessage message(id);
            EXPECT_TRUE(visual.OnDataMessage(&message)) << state << " " << id;
        }
    }
    EXPECT_TRUE(visual.log.empty());
    visual.SetState(0);
    CDataMessage three(3);
    EXPECT_FALSE(visual.OnDataMessage(&three));
    EXPECT_EQ(visual.log, (std::vector<std::string>{"3"}));
}

// A receiver that may object by clearing the continue flag.
class CObjector : public CHandlerLog {
public:
    explicit CObjector(bool objects) : m_objects(objects) {}
    BOOL OnDataMessage(CDataMessage* m) override {
        received.push_back(m->m_messageId);
        if (m_objects) {
            m->m_continue = FALSE;
            m->m_responder = this;
        }
        return TRUE;
    }
    std::vector<int> received;

private:
    bool m_objects;
};

TEST(DataMessages, TheSenderReadsWhetherAnyReceiverObjected) {
    COVApp app(L"DataMessages");
    CObjector agreeing(false), objecting(false), sender(false);
    app.AddOpenObject(&objecting);
    app.AddOpenObject(&agreeing);
    app.AddOpenObject(&sender);
    CDataMessage quiet(4, nullptr, 12, 34);
    EXPECT_TRUE(sender.SendDataMessage(&quiet));
    EXPECT_EQ(quiet.m_sender, sender.GetWindow());
    EXPECT_EQ(quiet.m_value, 12);
    EXPECT_EQ(quiet.m_data, 34u);
    EXPECT_TRUE(sender.received.empty());

    CObjector stopper(true);
    app.AddOpenObject(&stopper);
    CDataMessage refused(5);
    EXPECT_FALSE(sender.SendDataMessage(&refused));
    EXPECT_EQ(refused.m_responder, &stopper);
    // The objection ended the broadcast: the objects opened before the objector never saw it.
    EXPECT_EQ(agreeing.received, (std::vector<int>{4}));
    EXPECT_EQ(objecting.received, (std::vector<int>{4}));
    app.ExitInstance();
}

TEST(DataMessages, AMessageCarriesItsOwnCopyOfTheRecord) {
    CMapWordToString record;
    record.SetAt(3, L"three");
    CDataMessage message(1, &record, 7, 9);
    record.SetAt(3, L"changed");
    record.SetAt(4, L"four");
    CString value;
    ASSERT_TRUE(message.m_values.Lookup(3, value));
    EXPECT_EQ(value, CString(L"three"));
    EXPECT_EQ(message.m_values.GetCount(), 1);
    EXPECT_TRUE(message.m_continue);
    EXPECT_EQ(message.m_sender, nullptr);
    CDataMessage empty(2);
    EXPECT_EQ(empty.m_values.GetCount(), 0);
    EXPECT_TRUE(empty.m_text.IsEmpty());
    // Without an application object nobody receives it and the answer is FALSE.
    CHandlerLog lonely;
    EXPECT_FALSE(lonely.SendDataMessage(&empty));
}

// A control with a window of its own (a plain static) for the prompt.
class CPromptControl : public CWndControl<CStatic> {};

class ControlPromptTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_app = std::make_unique<COVApp>(L"ControlPromptTest");
        m_view = std::make_unique<CMainView>();
        RECT rc{0, 0, 800, 500};
        ASSERT_TRUE(m_view->Create(nullptr, L"Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, rc));
        ASSERT_TRUE(m_bar.Create(m_view.get()));
        const UINT panes[] = {ID_SEPARATOR};
        m_bar.SetIndicators(panes, 1);
        m_app->m_pMainWnd = m_view.get();
        RECT place{10, 10, 100, 30};
        ASSERT_TRUE(m_control.Create(L"", WS_CHILD | WS_VISIBLE, place, m_view.get(), 77));
    }
    void TearDown() override {
        m_control.DestroyWindow();
        m_app->m_pMainWnd = nullptr;
        m_bar.DestroyWindow();
        m_view.reset();
        m_app->ExitInstance();
        m_app.reset();
    }
    std::unique_ptr<COVApp> m_app;
    std::unique_ptr<CMainView> m_view;
    CStatusBar m_bar;
    CPromptControl m_control;
};

TEST_F(ControlPromptTest, ThePromptStandsInTheMessageBarUntilHidden) {
    m_bar.SetPaneText(0, L"Ready");
    // The idle-message id without a string in the module, and id 0: no prompt.
    EXPECT_EQ(m_control.GetPromptId(), CControl::kIdlePromptId);
    EXPECT_FALSE(m_control.ShowPrompt());
    EXPECT_FALSE(m_control.IsPromptShown());
    m_control.SetPromptId(0);
    EXPECT_FALSE(m_control.ShowPrompt());
    EXPECT_TRUE(m_control.HidePrompt());  // nothing stood

    m_control.SetPromptText(L"Type the customer's name");
    EXPECT_TRUE(m_control.ShowPrompt());
    EXPECT_TRUE(m_control.IsPromptShown());
    EXPECT_EQ(m_bar.GetPaneText(0), CString(L"Type the customer's name"));
    EXPECT_TRUE(m_control.HidePrompt());
    EXPECT_FALSE(m_control.IsPromptShown());
    EXPECT_NE(m_bar.GetPaneText(0), CString(L"Type the customer's name"));
    // Without the tool-tip switch a prompt makes no tool tip.
    EXPECT_EQ(m_control.GetToolTip(), nullptr);
}

TEST_F(ControlPromptTest, TheToolTipFollowsThePromptTextWhileTheSwitchIsOn) {
    m_control.SetPromptText(L"First");
    m_control.SetToolTipSwitch(TRUE);
    CToolTipCtrl* tip = m_control.GetToolTip();
    ASSERT_NE(tip, nullptr);
    CString text;
    tip->GetText(text, &m_control);
    EXPECT_EQ(text, CString(L"First"));
    EXPECT_EQ(tip->GetDelayTime(TTDT_AUTOPOP), 32767);
    EXPECT_EQ(tip->GetDelayTime(TTDT_INITIAL), 0);
    EXPECT_EQ(tip->GetDelayTime(TTDT_RESHOW), 1);
    m_control.SetPromptText(L"Second");
    EXPECT_EQ(m_control.GetToolTip(), tip);
    tip->GetText(text, &m_control);
    EXPECT_EQ(text, CString(L"Second"));
    // An empty text (and no prompt id string) deletes it; a text makes a new one.
    m_control.SetPromptText(L"");
    EXPECT_EQ(m_control.GetToolTip(), nullptr);
    m_control.SetPromptText(L"Again");
    ASSERT_NE(m_control.GetToolTip(), nullptr);
    m_control.SetToolTipSwitch(FALSE);
    EXPECT_EQ(m_control.GetToolTip(), nullptr);
}

}  // namespace visualtest
