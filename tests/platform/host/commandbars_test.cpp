// The explorers' command bars that the add-in host gives up to version 12: bars and buttons
// late-bound, clicks reaching the button's sinks, faces pasted from the clipboard, deleted
// controls failing, and no bars from version 14 on.
#include <gtest/gtest.h>

#include "host/commandbars.h"
#include "platform/host/host_fixture.h"
#include "win/clipboard.h"
#include "win/pngimage.h"

namespace hosttest {
namespace {

// A _CommandBarButtonEvents sink that counts clicks and asks to cancel when told.
class ClickSink final : public orv::com::RefObject<IDispatch> {
public:
    STDMETHODIMP GetTypeInfoCount(UINT* n) override { *n = 0; return S_OK; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* dp, VARIANT*, EXCEPINFO*, UINT*) override {
        if (id == 1 && dp && dp->cArgs == 2) {
            ++clicks;
            control = dp->rgvarg[1].vt == VT_DISPATCH ? dp->rgvarg[1].pdispVal : nullptr;
            if (cancel) *dp->rgvarg[0].pboolVal = VARIANT_TRUE;
        }
        return S_OK;
    }
    int clicks = 0;
    IDispatch* control = nullptr;
    bool cancel = false;

protected:
    void* FindInterface(REFIID riid) override {
        if (riid == DIID__CommandBarButtonEvents) return static_cast<IDispatch*>(this);
        return RefObject<IDispatch>::FindInterface(riid);
    }
};

class CommandBarsTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(S_OK, orv::outlook::test::SetVersion(app.get(), L"12.0.0.0"));
        host = std::make_unique<orv::host::AddinHost>(app.get());
        explorer = app.obj(L"ActiveExplorer");
    }
    void TearDown() override {
        explorer = Obj();
        HostTest::TearDown();
    }
    Obj explorer;
};

TEST_F(CommandBarsTest, BarsAndButtonsKeepWhatIsPutAndClicksReachTheSinks) {
    Obj bars = explorer.obj(L"CommandBars");
    EXPECT_EQ(1, bars.get(L"Count").value.lVal);
    EXPECT_EQ(L"Standard", bars.obj(L"Item", {1L}).text(L"Name"));
    Obj bar = bars.obj(L"Add", {_variant_t(L"Mine"), 1L, short(0), short(-1)});
    EXPECT_EQ(VARIANT_FALSE, bar.get(L"Visible").value.boolVal);
    EXPECT_EQ(S_OK, bar.put(L"NameLocal", L"Local"));
    EXPECT_EQ(L"Local", bars.obj(L"Item", {_variant_t(L"Mine")}).text(L"NameLocal"));
    Obj controls = bar.obj(L"Controls");
    Obj button = controls.obj(L"Add", {1L});
    EXPECT_EQ(S_OK, button.put(L"Tag", L"10633014"));
    EXPECT_EQ(S_OK, button.put(L"Style", 3L));
    EXPECT_EQ(L"10633014", controls.obj(L"Item", {_variant_t(1, VT_INT)}).text(L"Tag"));
    EXPECT_EQ(3, button.get(L"Style").value.lVal);
    EXPECT_EQ(bar.get(), button.obj(L"Parent").get());
    EXPECT_EQ(E_INVALIDARG, Call(controls.get(), L"Add", {2L}).hr);

    IConnectionPointContainer* container = nullptr;
    ASSERT_EQ(S_OK, button.get()->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)));
    IConnectionPoint* point = nullptr;
    ASSERT_EQ(S_OK, container->FindConnectionPoint(DIID__CommandBarButtonEvents, &point));
    container->Release();
    auto* sink = new ClickSink();
    DWORD cookie = 0;
    ASSERT_EQ(S_OK, point->Advise(sink, &cookie));
    EXPECT_EQ(S_OK, orv::host::test::ClickButton(button.get()));
    EXPECT_EQ(1, sink->clicks);
    EXPECT_EQ(button.get(), sink->control);
    sink->cancel = true;
    EXPECT_EQ(S_FALSE, orv::host::test::ClickButton(button.get()));
    EXPECT_EQ(S_OK, point->Unadvise(cookie));
    EXPECT_EQ(S_OK, orv::host::test::ClickButton(button.get()));
    EXPECT_EQ(2, sink->clicks);
    point->Release();
    sink->Release();
}

TEST_F(CommandBarsTest, DeletedControlsAndBarsFailLaterCalls) {
    Obj bars = explorer.obj(L"CommandBars");
    Obj bar = bars.obj(L"Add", {_variant_t(L"Mine")});
    Obj first = bar.obj(L"Controls").obj(L"Add", {1L});
    Obj second = bar.obj(L"Controls").obj(L"Add", {1L});
    EXPECT_EQ(S_OK, orv::host::test::DeleteControl(first.get()));
    EXPECT_EQ(E_FAIL, Get(first.get(), L"Parent").hr);
    EXPECT_EQ(1, bar.obj(L"Controls").get(L"Count").value.lVal);
    EXPECT_EQ(S_OK, bar.call(L"Delete"));
    EXPECT_EQ(E_FAIL, Get(second.get(), L"Tag").hr);
    EXPECT_EQ(E_FAIL, Get(bar.get(), L"Visible").hr);
    EXPECT_EQ(1, bars.get(L"Count").value.lVal);
    // The same explorer keeps its bars; they go when it closes.
    EXPECT_EQ(bars.get(), explorer.obj(L"CommandBars").get());
}

TEST_F(CommandBarsTest, PasteFaceTakesTheClipboardBitmapAndFailsWithoutOne) {
    Obj button = explorer.obj(L"CommandBars").obj(L"Add", {_variant_t(L"Mine")}).obj(L"Controls").obj(L"Add", {1L});
    ASSERT_TRUE(orv::SetClipboardText(nullptr, L"no picture"));
    EXPECT_EQ(E_FAIL, Call(button.get(), L"PasteFace").hr);
    orv::LoadedImage face;
    EXPECT_FALSE(orv::host::test::ButtonFace(button.get(), face));
    orv::LoadedImage image;
    image.width = image.height = 1;
    image.bitsPerPixel = 24;
    image.pixels = {0xFF123456u};
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    ASSERT_NE(nullptr, SetClipboardData(CF_BITMAP, orv::NewBitmapHandle(image)));
    CloseClipboard();
    EXPECT_EQ(S_OK, button.call(L"PasteFace"));
    ASSERT_TRUE(orv::host::test::ButtonFace(button.get(), face));
    EXPECT_EQ(image.pixels, face.pixels);
}

TEST_F(CommandBarsTest, VersionFourteenAndLaterHaveNoCommandBars) {
    Obj other = explorer;
    ASSERT_EQ(S_OK, orv::outlook::test::SetVersion(app.get(), L"14.0.0.0"));
    IDispatch* second = nullptr;
    ASSERT_EQ(S_OK, orv::outlook::test::OpenExplorer(app.get(), nullptr, &second));
    EXPECT_EQ(DISP_E_MEMBERNOTFOUND, Get(second, L"CommandBars").hr);
    second->Release();
}

}  // namespace
}  // namespace hosttest
