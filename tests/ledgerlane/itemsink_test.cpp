// The item module's events as the DBInterface object's sink takes them: arguments by position
// and by type, missing ones as 0 or NULL, the answers, and what reaches the owner.
#include <gtest/gtest.h>

#include <vector>

#include "app_fixture.h"
#include "dbi_helpers.h"
#include "com/comruntime.h"
#include "framework/core/adminoptions.h"
#include "ledgerlane/dbinterface.h"
#include "ledgerlane/itemsink.h"
#include "ledgerlane/runwindows.h"

namespace {

// One argument of an event.
VARIANT SinkLong(LONG value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}
VARIANT SinkText(BSTR* text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR | VT_BYREF;
    v.pbstrVal = text;
    return v;
}

class ItemEventSink : public orvtest::LedgerlaneAppTest {
protected:
    void SetUp() override {
        LedgerlaneAppTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        // Neither window: the answers alone.
        m_app->WriteProfileString(L"Settings", L"Options", L"0,,,0,0");
        m_app->WriteProfileInt(GetAdminOptionsSection(), L"UseStatusBar", 0);
        m_owner = dbitest::NewDBInterface();
        ASSERT_NE(m_owner, nullptr);
        m_owner->ReadRunOptions(nullptr);
        ASSERT_EQ(CComObject<CContactEvents>::CreateInstance(&m_sink), S_OK);
        m_sink->AddRef();
        m_sink->m_pOwner = m_owner;
        m_text = SysAllocString(L"Updated: a");
    }
    void TearDown() override {
        SysFreeString(m_text);
        if (m_sink) m_sink->Release();
        if (m_owner) m_owner->Release();
        CoUninitialize();
        // The profile outlives the test: later tests expect the windows of a run.
        m_app->WriteProfileString(L"Settings", L"Options", nullptr);
        m_app->WriteProfileString(GetAdminOptionsSection(), L"UseStatusBar", nullptr);
        LedgerlaneAppTest::TearDown();
    }
    // Invokes the event with its arguments (last parameter first); the result VARIANT's code.
    HRESULT Fire(DISPID id, std::vector<VARIANT> args, SCODE* stored = nullptr) {
        DISPPARAMS params{args.empty() ? nullptr : args.data(), nullptr, UINT(args.size()), 0};
        VARIANT result;
        VariantInit(&result);
        const HRESULT hr = m_sink->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
        EXPECT_EQ(result.vt, VT_ERROR);
        if (stored) *stored = result.scode;
        return hr;
    }

    CComObject<CDBInterface>* m_owner = nullptr;
    CComObject<CContactEvents>* m_sink = nullptr;
    BSTR m_text = nullptr;
};

TEST_F(ItemEventSink, TakesArgumentsByPositionAndTypeAndAnswersEachEvent) {
    SCODE stored = -1;
    // SetStatusMessage: the text as a success message.
    EXPECT_EQ(Fire(DISPID_EVENT_SETSTATUSMESSAGE, {SinkText(&m_text)}, &stored), S_OK);
    EXPECT_EQ(stored, S_OK);
    // ... and without a text: S_FALSE, stored as such.
    EXPECT_EQ(Fire(DISPID_EVENT_SETSTATUSMESSAGE, {SinkLong(3)}, &stored), S_FALSE);
    EXPECT_EQ(stored, S_FALSE);
    // SetProgressRange (min, max) and with the maximum only.
    EXPECT_EQ(Fire(DISPID_EVENT_SETPROGRESSRANGE, {SinkLong(250), SinkLong(5)}), S_OK);
    EXPECT_EQ(m_owner->GetProgressMax(), 250);
    EXPECT_EQ(Fire(DISPID_EVENT_SETPROGRESSRANGE, {SinkLong(40)}), S_OK);
    EXPECT_EQ(m_owner->GetProgressMax(), 40);
    // IncreaseProgressRange leaves the owner's maximum alone.
    EXPECT_EQ(Fire(DISPID_EVENT_INCREASEPROGRESSRANGE, {SinkLong(7)}), S_OK);
    EXPECT_EQ(m_owner->GetProgressMax(), 40);
    // Positions, with and without their text; a mistyped position reads as 0.
    EXPECT_EQ(Fire(DISPID_EVENT_SETPROGRESSPOSITION, {SinkLong(3)}), S_OK);
    EXPECT_EQ(Fire(DISPID_EVENT_SETPROGRESSPOSITION, {SinkText(&m_text)}), S_OK);
    EXPECT_EQ(Fire(DISPID_EVENT_SETPROGRESSPOSITIONWITHTEXT, {SinkLong(4), SinkText(&m_text)}), S_OK);
    EXPECT_EQ(Fire(DISPID_EVENT_SETPROGRESSPOSITIONWITHTEXT, {SinkLong(5)}), S_OK);
    // SetMessage by type, in either order; status 2 marks the run as failed.
    EXPECT_EQ(Fire(DISPID_EVENT_SETMESSAGE, {SinkLong(1), SinkText(&m_text)}), S_OK);
    EXPECT_FALSE(m_owner->HasRunError());
    EXPECT_EQ(Fire(DISPID_EVENT_SETMESSAGE, {SinkText(&m_text), SinkLong(2)}), S_OK);
    EXPECT_TRUE(m_owner->HasRunError());
    // An unknown event, and the check list: S_OK, nothing happens.
    EXPECT_EQ(Fire(9, {SinkLong(1)}, &stored), S_OK);
    EXPECT_EQ(stored, S_OK);
    EXPECT_EQ(Fire(DISPID_EVENT_SHOWCHECKITDLG, {}), S_OK);
    EXPECT_EQ(orv::MessageBoxSink::ShownCount(), 0u);
}

// YesNoDlg without an answer pointer shows nothing; with one, an unattended box answers no.
TEST_F(ItemEventSink, AsksTheYesNoQuestionOnlyWithAnAnswerPointer) {
    VARIANT type;
    VariantInit(&type);
    type.vt = VT_UI4;
    type.ulVal = MB_YESNO | MB_ICONQUESTION;
    EXPECT_EQ(Fire(DISPID_EVENT_YESNODLG, {type, SinkText(&m_text)}), S_OK);
    EXPECT_EQ(orv::MessageBoxSink::ShownCount(), 0u);
    LONG answer = 0;
    VARIANT result;
    VariantInit(&result);
    result.vt = VT_I4 | VT_BYREF;
    result.plVal = &answer;
    EXPECT_EQ(Fire(DISPID_EVENT_YESNODLG, {result, type, SinkText(&m_text)}), S_OK);
    EXPECT_EQ(orv::MessageBoxSink::ShownCount(), 1u);
    EXPECT_EQ(answer, IDNO);
}

// After BeforeExit every progress or message event asks the item module to stop; a sink
// without an owner answers S_FALSE.
TEST_F(ItemEventSink, AsksTheRunToStopAfterBeforeExitAndAnswersSFalseWithoutOwner) {
    EXPECT_EQ(m_owner->BeforeExit(), S_OK);
    EXPECT_EQ(m_owner->CancelAll(), S_FALSE);
    SCODE stored = 0;
    EXPECT_EQ(Fire(DISPID_EVENT_SETPROGRESSPOSITION, {SinkLong(1)}, &stored), E_ABORT);
    EXPECT_EQ(stored, E_ABORT);
    EXPECT_EQ(Fire(DISPID_EVENT_SETMESSAGE, {SinkLong(0), SinkText(&m_text)}), E_ABORT);
    m_sink->m_pOwner = nullptr;
    EXPECT_EQ(Fire(DISPID_EVENT_SETMESSAGE, {SinkLong(0), SinkText(&m_text)}), S_FALSE);
    EXPECT_EQ(Fire(DISPID_EVENT_SETPROGRESSRANGE, {SinkLong(1), SinkLong(0)}), S_FALSE);
    EXPECT_EQ(Fire(DISPID_EVENT_YESNODLG, {}), S_OK);
}

}  // namespace

namespace {

// Without the progress window the status icon's text follows the run: "." after a range, and
// with a range of 100 or more the counted text only at every tenth position.
TEST_F(ItemEventSink, TheStatusTextCountsEveryTenthPositionOfALongRange) {
    BSTR start = SysAllocString(L"Folder: Tasks");
    ASSERT_EQ(m_owner->SetRunOutside(VARIANT_TRUE, VARIANT_FALSE), S_OK);
    m_app->WriteProfileInt(GetAdminOptionsSection(), L"UseStatusBar", 1);
    EXPECT_EQ(m_owner->LogMessage(&start, 0), S_OK);
    SysFreeString(start);
    EXPECT_FALSE(m_owner->IsProgressInUse());
    EXPECT_EQ(Fire(DISPID_EVENT_SETPROGRESSRANGE, {SinkLong(250), SinkLong(0)}), S_OK);
    EXPECT_EQ(runwindows::GetStatusText(), CString(L"."));
    const CString item(L"Updated: a");
    std::vector<std::wstring> texts;
    for (int position = 1; position <= 20; ++position) {
        m_owner->ReportPosition(position, &item);
        texts.emplace_back(runwindows::GetStatusText().GetString());
    }
    EXPECT_EQ(texts[8], L".");                             // position 9: unchanged
    EXPECT_EQ(texts[9], L"10 of 250 Updated: a");          // position 10
    EXPECT_EQ(texts[18], L"10 of 250 Updated: a");         // position 19: unchanged
    EXPECT_EQ(texts[19], L"20 of 250 Updated: a");
    // A position event without text at the same position leaves the text alone.
    EXPECT_EQ(Fire(DISPID_EVENT_SETPROGRESSPOSITION, {SinkLong(20)}), S_OK);
    EXPECT_EQ(runwindows::GetStatusText(), CString(L"20 of 250 Updated: a"));
    EXPECT_EQ(m_owner->Disconnect(), S_OK);
    EXPECT_FALSE(runwindows::Exists(runwindows::Kind::Status));
}

}  // namespace
