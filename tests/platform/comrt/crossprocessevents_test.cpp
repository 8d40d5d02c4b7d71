// Connection points between processes: a sink of one process advised on a point of another
// process's object (the usual QueryInterface / FindConnectionPoint / Advise), the events reach
// it, Unadvise stops them; the object model's explorers raise their events to a sink of another
// process; and the advise of a process that has gone is dropped by the point.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "base/textconv.h"
#include "com/comcp.h"
#include "com/comruntime.h"
#include "com/comvariant.h"
#include "com/remote.h"
#include "localserver/eventsource.h"
#include "localserver/localserver_client.h"
#include "outlook/outlook.h"
#include "platform/outlook/outlook_fixture.h"
#include "win/message.h"

namespace crossprocessevents_test {

using namespace localserver;

// The arguments as the calls pass them (held by the caller to the end of the call).
_variant_t IidArg(REFIID iid) { return _variant_t(orv::GuidToText(iid).c_str()); }
_variant_t ObjectArg(IUnknown* object) { return _variant_t(object); }

// A member of an object called late-bound with no argument or one; its VT_I4 answer (-1 when
// the call failed).
LONG CallLong(IDispatch* object, DISPID id, std::vector<VARIANT> args = {}) {
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPPARAMS dp{reversed.empty() ? nullptr : reversed.data(), nullptr, UINT(reversed.size()), 0};
    VARIANT r;
    VariantInit(&r);
    const HRESULT hr = object->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &dp, &r, nullptr, nullptr);
    const LONG value = SUCCEEDED(hr) && r.vt == VT_I4 ? r.lVal : -1;
    VariantClear(&r);
    return value;
}

// Serves this thread's messages (calls of other processes among them) until the condition holds
// or the time is up.
template <class Condition>
bool ServeUntil(Condition condition, int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

class CrossProcessEventsTest : public TestServerFixture {
protected:
    // The server's member with the arguments, first to last; its VT_I4 answer, or the failure.
    HRESULT ServerLong(DISPID id, std::vector<VARIANT> args, LONG& value) {
        VARIANT r;
        VariantInit(&r);
        const HRESULT hr = CallServer(id, std::move(args), &r);
        value = r.vt == VT_I4 ? r.lVal : -1;
        VariantClear(&r);
        return hr;
    }
    LONG EventsHeardThere() {
        LONG heard = -1;
        EXPECT_EQ(S_OK, ServerLong(kEventsHeard, {}, heard));
        return heard;
    }
};

// This process's sink on the server's object: the full sequence through the proxy, the events
// reach the sink, Unadvise stops them; the points' refusals come back as they are.
TEST_F(CrossProcessEventsTest, SinkAdvisedOnAnotherProcessesPointHearsItsEventsUntilUnadvised) {
    VARIANT made;
    VariantInit(&made);
    ASSERT_EQ(S_OK, CallServer(kMakeSource, {}, &made));
    ASSERT_EQ(VT_DISPATCH, made.vt);
    IDispatch* source = made.pdispVal;
    ASSERT_TRUE(orv::com::remote::IsProxy(source));

    auto* sink = new CountingSink(DIID_TestEvents);
    DWORD cookie = 0;
    ASSERT_EQ(S_OK, AtlAdvise(source, static_cast<IDispatch*>(sink), DIID_TestEvents, &cookie));
    EXPECT_NE(0u, cookie);
    EXPECT_EQ(1, CallLong(source, kSinkCount));
    EXPECT_EQ(1, CallLong(source, kRaise, {_variant_t(LONG(7))})) << "the sink was not called";
    EXPECT_EQ(1, sink->heard);
    EXPECT_EQ(kEventPing, sink->last);

    IConnectionPointContainer* container = nullptr;
    ASSERT_EQ(S_OK, source->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)));
    IConnectionPoint* point = nullptr;
    EXPECT_EQ(CONNECT_E_NOCONNECTION, container->FindConnectionPoint(IID_IDispatch, &point));
    EXPECT_EQ(nullptr, point);
    ASSERT_EQ(S_OK, container->FindConnectionPoint(DIID_TestEvents, &point));
    IID iid{};
    EXPECT_EQ(S_OK, point->GetConnectionInterface(&iid));
    EXPECT_TRUE(iid == DIID_TestEvents);
    IConnectionPointContainer* back = nullptr;
    EXPECT_EQ(S_OK, point->GetConnectionPointContainer(&back));
    if (back) back->Release();
    // A sink without the outgoing interface is refused.
    auto* other = new CountingSink(IID_IConnectionPoint);
    DWORD refused = 0;
    EXPECT_EQ(CONNECT_E_CANNOTCONNECT, point->Advise(static_cast<IDispatch*>(other), &refused));
    other->Release();

    EXPECT_EQ(S_OK, point->Unadvise(cookie));
    EXPECT_EQ(CONNECT_E_NOCONNECTION, point->Unadvise(cookie)) << "an unknown cookie";
    EXPECT_EQ(0, CallLong(source, kSinkCount));
    EXPECT_EQ(0, CallLong(source, kRaise, {_variant_t(LONG(8))}));
    EXPECT_EQ(1, sink->heard) << "an event reached the sink after Unadvise";
    point->Release();
    container->Release();
    sink->Release();
    VariantClear(&made);
}

// The advise of a process that has gone is dropped by this process's point: it no longer holds
// (or calls) the dead process's sink.
TEST_F(CrossProcessEventsTest, AdviseOfAProcessThatHasGoneIsDropped) {
    EventSource* source = EventSource::Make();
    ASSERT_NE(nullptr, source);
    LONG cookie = 0;
    ASSERT_EQ(S_OK, ServerLong(kAdviseOn, {ObjectArg(static_cast<IDispatch*>(source)), IidArg(DIID_TestEvents)},
                               cookie));
    ASSERT_EQ(1u, source->SinkCount());
    EXPECT_EQ(1, source->Raise(_variant_t(LONG(1)))) << "the other process's sink was not called";
    EXPECT_EQ(1, EventsHeardThere());

    LONG pid = 0;
    ASSERT_EQ(S_OK, ServerLong(kPid, {}, pid));
    ASSERT_EQ(0, ::kill(static_cast<pid_t>(pid), SIGKILL));
    EXPECT_TRUE(ServeUntil([&] { return source->SinkCount() == 0; }, 60000))
        << "the point still holds the sink of the process that has gone";
    static_cast<IDispatch*>(source)->Release();
}

class ExplorerEventsElsewhereTest : public oltest::OutlookTest {
protected:
    void SetUp() override {
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        m_useFile = true;  // the other process opens the objects that cross by identity
        OutlookTest::SetUp();
        CreateTestServerObject(&server);
    }
    void TearDown() override {
        if (server) server->Release();
        server = nullptr;
        OutlookTest::TearDown();
        CoUninitialize();
    }
    LONG Server(DISPID id, std::vector<VARIANT> args = {}) { return CallLong(server, id, std::move(args)); }

    IDispatch* server = nullptr;
};

// The host's objects: a sink of another process advised on the Explorers collection and on an
// explorer hears NewExplorer and the folder switch, and nothing after it unadvised.
TEST_F(ExplorerEventsElsewhereTest, SinksOfAnotherProcessHearTheExplorersEvents) {
    oltest::Obj explorers = app.obj(L"Explorers");
    const LONG explorersCookie =
        Server(kAdviseOn, {ObjectArg(explorers.get()), IidArg(DIID_ExplorersEvents)});
    ASSERT_GT(explorersCookie, 0) << "the Explorers collection could not be advised from another process";
    IDispatch* opened = nullptr;
    ASSERT_EQ(S_OK, orv::outlook::test::OpenExplorer(app.get(), nullptr, &opened));
    oltest::Obj explorer(opened);
    EXPECT_EQ(1, Server(kEventsHeard)) << "NewExplorer did not reach the other process";

    const LONG cookie = Server(kAdviseOn, {ObjectArg(explorer.get()), IidArg(DIID_ExplorerEvents)});
    ASSERT_GT(cookie, 0) << "the explorer could not be advised from another process";
    ASSERT_EQ(S_OK, orv::outlook::test::SwitchFolder(explorer.get(), Folder(orv::outlook::olFolderContacts).get()));
    const LONG afterSwitch = Server(kEventsHeard);
    EXPECT_GT(afterSwitch, 1) << "the folder switch did not reach the other process";

    EXPECT_EQ(0, Server(kUnadviseFrom, {ObjectArg(explorer.get()), IidArg(DIID_ExplorerEvents),
                                        _variant_t(LONG(cookie))}));
    EXPECT_EQ(0, Server(kUnadviseFrom, {ObjectArg(explorers.get()), IidArg(DIID_ExplorersEvents),
                                        _variant_t(LONG(explorersCookie))}));
    ASSERT_EQ(S_OK, orv::outlook::test::SwitchFolder(explorer.get(), Folder(orv::outlook::olFolderTasks).get()));
    IDispatch* another = nullptr;
    ASSERT_EQ(S_OK, orv::outlook::test::OpenExplorer(app.get(), nullptr, &another));
    another->Release();
    EXPECT_EQ(afterSwitch, Server(kEventsHeard)) << "events reached the other process after it unadvised";
}

}  // namespace crossprocessevents_test
