// The ribbon: its document by ribbon id and settings, clicks turned into posted commands, the
// "Show progress" check box over "Options", the redrawing of controls, and SyncFolder's
// directions.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "base/binres.h"
#include "framework/outlook/olversion.h"
#include "hookwell/dispatch_stub.h"
#include "hookwell/manager_fixture.h"
#include "hookwell/modulestate.h"
#include "hookwell/ribbon_stub.h"
#include "host/officeaddin.h"
#include "host/ribbondoc.h"
#include "win/message.h"

namespace hookwelltest {
namespace {

class RibbonControlStub : public DispatchStub<IRibbonControl, IDispatch> {
public:
    explicit RibbonControlStub(std::wstring id) : m_id(std::move(id)) {}
    STDMETHODIMP get_Id(BSTR* id) override {
        *id = SysAllocString(m_id.c_str());
        return S_OK;
    }
    STDMETHODIMP get_Context(IDispatch** window) override {
        *window = nullptr;
        return S_OK;
    }
    STDMETHODIMP get_Tag(BSTR* tag) override {
        *tag = nullptr;
        return S_OK;
    }

private:
    std::wstring m_id;
};

class RibbonTest : public EventManagerTest {
protected:
    void TearDown() override {
        orv::outlook::detail::ResetOutlookVersion();
        EventManagerTest::TearDown();
    }
    std::wstring CustomUI(const wchar_t* ribbonId, bool* given = nullptr) {
        BSTR xml = nullptr;
        _bstr_t id(ribbonId);
        EXPECT_EQ(S_OK, m_link->GetCustomUI(id, &xml));
        if (given) *given = xml != nullptr;
        std::wstring text = xml ? xml : L"";
        SysFreeString(xml);
        return text;
    }
    static std::wstring ResourceXml() {
        std::ifstream in(orv::BinaryResourceFile(AfxGetInstanceHandle(), MAKEINTRESOURCEW(252), L"XML"));
        std::stringstream bytes;
        bytes << in.rdbuf();
        const std::string narrow = bytes.str();
        return std::wstring(narrow.begin(), narrow.end());
    }
    std::vector<LPARAM> TakeCommands() { return TakePostedBarCommands(); }
    VARIANT_BOOL Pressed() {
        RibbonControlStub* box = new RibbonControlStub(L"Showprogress");
        VARIANT_BOOL pressed = 7;
        EXPECT_EQ(S_OK, m_link->UpdateRibbonCheckBox(box, &pressed));
        box->Release();
        return pressed;
    }
};

TEST_F(RibbonTest, DocumentByRibbonIdVersionAndSettings) {
    orv::outlook::detail::ResetOutlookVersion();
    bool given = true;
    CustomUI(L"Microsoft.Outlook.Explorer", &given);
    EXPECT_FALSE(given);  // the version is not known yet
    const std::wstring xml = CustomUI(L"FORCE:Microsoft.Outlook.Explorer");
    EXPECT_EQ(ResourceXml(), xml);
    EXPECT_NE(std::wstring::npos, xml.find(L"<button id=\"ID33014\" label=\"Load all\" image=\"ID253\" size=\"large\""));
    EXPECT_EQ(0, m_app->GetProfileInt(L"Settings", L"BlockToolbarLoad", -1));
    EXPECT_EQ(0, m_app->GetProfileInt(L"Settings", L"BlockToolbarBitmapLoad", -1));
    CustomUI(L"FORCE:Microsoft.Outlook.Mail.Read", &given);
    EXPECT_FALSE(given);

    ASSERT_TRUE(m_app->WriteProfileInt(L"Settings", L"BlockToolbarBitmapLoad", 1));
    const std::wstring small = CustomUI(L"FORCE:Microsoft.Outlook.Explorer");
    EXPECT_EQ(std::wstring::npos, small.find(L"size=\"large\""));
    EXPECT_NE(std::wstring::npos, small.find(L"<splitButton id=\"splitButton\" >"));
    ASSERT_TRUE(m_app->WriteProfileInt(L"Settings", L"BlockToolbarLoad", 1));
    CustomUI(L"FORCE:Microsoft.Outlook.Explorer", &given);
    EXPECT_FALSE(given);
}

TEST_F(RibbonTest, HostReadsTheDocumentWithItsControlsInOrder) {
    for (int blocked : {0, 1}) {
        ASSERT_TRUE(m_app->WriteProfileInt(L"Settings", L"BlockToolbarBitmapLoad", blocked));
        orv::host::RibbonDocument doc;
        orv::host::RibbonError error;
        ASSERT_TRUE(orv::host::ReadRibbonDocument(CustomUI(L"FORCE:Microsoft.Outlook.Explorer"), doc, error))
            << error.line << ":" << error.column << " " << std::string(error.reason.begin(), error.reason.end());
        EXPECT_EQ(L"RibbonInit", doc.onLoad);
        EXPECT_EQ(L"LoadRImage", doc.loadImage);
        std::vector<std::wstring> controls;
        for (const auto& c : doc.controls)
            controls.push_back(c.kind + L" " + c.id + L" " + (c.parent < 0 ? L"-" : doc.controls[c.parent].id));
        EXPECT_EQ((std::vector<std::wstring>{
                      L"tab Orvantis -", L"group OrvantisSetup Orvantis", L"splitButton splitButton OrvantisSetup",
                      L"button ID33002 splitButton", L"menu menu splitButton", L"checkBox Showprogress menu",
                      L"button ID33020 menu", L"group OrvantisSync Orvantis", L"button ID33014 OrvantisSync",
                      L"button ID33010 OrvantisSync", L"button ID33019 OrvantisSync", L"button ID33006 OrvantisSync",
                      L"group OrvantisEMarketing Orvantis", L"button ID33024 OrvantisEMarketing"}),
                  controls);
        const auto& loadAll = doc.controls[doc.Find(L"ID33014")];
        EXPECT_EQ(blocked ? L"" : L"large", loadAll.Attr(L"size"));
        EXPECT_EQ(L"IsRibbonButtonEnabled", loadAll.Attr(L"getEnabled"));
        EXPECT_EQ(L"IsMarketingVisible", doc.controls[doc.Find(L"OrvantisEMarketing")].Attr(L"getVisible"));
    }
}

TEST_F(RibbonTest, ClickPostsItsCommandOnceUntilHandled) {
    TakeCommands();
    for (const wchar_t* id : {L"ID33014abc", L"ID33014"}) {
        RibbonControlStub* control = new RibbonControlStub(id);
        EXPECT_EQ(S_OK, m_link->RibbonClicked(control));
        control->Release();
    }
    EXPECT_EQ(std::vector<LPARAM>{33014}, TakeCommands());
    EXPECT_EQ(S_OK, m_link->RibbonClicked(nullptr));
    EXPECT_TRUE(TakeCommands().empty());
}

TEST_F(RibbonTest, ShowProgressFollowsTheFourthOption) {
    struct Case {
        const wchar_t* options;
        VARIANT_BOOL pressed;
    } reads[] = {{L"1,0,1", VARIANT_TRUE}, {L"0,0,0,1", VARIANT_TRUE}, {L"0,0,0,0", VARIANT_FALSE},
                 {L"0,0,0,yes", VARIANT_FALSE}};
    for (const Case& c : reads) {
        ASSERT_TRUE(m_app->WriteProfileString(L"Settings", L"Options", c.options));
        EXPECT_EQ(c.pressed, Pressed()) << c.options;
    }
    struct Click {
        const wchar_t* before;
        VARIANT_BOOL checked;
        const wchar_t* after;
    } clicks[] = {{L"", VARIANT_FALSE, L"0,0,0,0"}, {L"1,1", VARIANT_TRUE, L"1,1,0,1"},
                  {L"a,b,c,d,e", VARIANT_TRUE, L"a,b,c,1,e"}};
    for (const Click& c : clicks) {
        ASSERT_TRUE(m_app->WriteProfileString(L"Settings", L"Options", c.before));
        RibbonControlStub* box = new RibbonControlStub(L"Showprogress");
        EXPECT_EQ(S_OK, m_link->RibbonCheckBoxClicked(box, c.checked));
        box->Release();
        EXPECT_EQ(std::wstring(c.after), std::wstring(m_app->GetProfileString(L"Settings", L"Options", L"-")))
            << c.before;
    }
}

TEST_F(RibbonTest, OptionsChangedElsewhereRedrawTheCheckBox) {
    SetOutlookVersion(L"16.0.0.0");
    auto* ribbon = new RibbonUIStub();
    ASSERT_EQ(S_OK, m_link->RibbonInit(ribbon));
    m_link->InvalidateSyncButtons();
    EXPECT_EQ((std::vector<std::wstring>{L"ID33014", L"ID33010", L"ID33019", L"ID33006"}), ribbon->invalidated);
    ribbon->invalidated.clear();
    ASSERT_TRUE(m_app->WriteProfileString(L"Settings", L"Options", L"0,0,0,1"));
    Pressed();
    m_link->CheckOptionsChanged();
    EXPECT_TRUE(ribbon->invalidated.empty());
    ASSERT_TRUE(m_app->WriteProfileString(L"Settings", L"Options", L"0,0,0,0"));
    m_link->CheckOptionsChanged();
    EXPECT_EQ(std::vector<std::wstring>{L"Showprogress"}, ribbon->invalidated);
    m_link->FreeAll();
    ribbon->Release();
}

TEST_F(RibbonTest, ButtonImagesArePicturesUnlessBlocked) {
    struct Case {
        const wchar_t* id;
        int blocked;
        bool picture;
    } cases[] = {{L"ID253", 0, true}, {L"ID259", 0, true}, {L"ID257", 0, false}, {L"ID253", 1, false}};
    for (const Case& c : cases) {
        ASSERT_TRUE(m_app->WriteProfileInt(L"Settings", L"BlockToolbarBitmapLoad", c.blocked));
        IPictureDisp* picture = nullptr;
        EXPECT_EQ(S_OK, m_link->LoadRImage(_bstr_t(c.id), &picture)) << c.id;
        EXPECT_EQ(c.picture, picture != nullptr) << c.id;
        if (!picture) continue;
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        VARIANT value;
        VariantInit(&value);
        ASSERT_EQ(S_OK, picture->Invoke(DISPID_PICT_TYPE, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &value, nullptr,
                                        nullptr));
        EXPECT_EQ(PICTYPE_BITMAP, value.iVal);
        ASSERT_EQ(S_OK, picture->Invoke(DISPID_PICT_WIDTH, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &value, nullptr,
                                        nullptr));
        EXPECT_EQ(32 * 2540 / 96, value.lVal);  // 32 pixels in HIMETRIC
        picture->Release();
    }
}

TEST_F(RibbonTest, MarketingNeverShowsAndButtonsNeedAManager) {
    VARIANT_BOOL visible = VARIANT_TRUE;
    EXPECT_EQ(S_OK, m_link->IsMarketingVisible(nullptr, &visible));
    EXPECT_EQ(VARIANT_FALSE, visible);
    EXPECT_EQ(S_OK, m_link->IsMarketingVisible(nullptr, nullptr));
    EXPECT_EQ(S_OK, m_link->IsRibbonButtonEnabled(nullptr, nullptr));
}

}  // namespace
}  // namespace hookwelltest
