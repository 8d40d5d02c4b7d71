// The configuration sheet behind the configuration password (SettingsDialog) and the check-list
// question of the item module (ShowCheckItDlg), driven as a person would: the password dialog
// refuses a wrong entry and stays, Cancel opens nothing, the sheet's pages come in tab order,
// the result follows the synchronize page's report, the progress window is hidden while the
// dialogs are up, and boxes ignore "BlockMessageBox" only while the sheet is up.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "dbi_helpers.h"
#include "afx/propsheet.h"
#include "com/comruntime.h"
#include "crypto/velmcrypto.h"
#include "framework/core/adminoptions.h"
#include "framework/core/storedpassword.h"
#include "framework/core/utilities.h"
#include "framework/views/resizeobject.h"
#include "ledgerlane/config/adminpassword.h"
#include "ledgerlane/configsheet.h"
#include "ledgerlane/dbinterface.h"
#include "ledgerlane/progresshide.h"
#include "support/scoped_home.h"
#include "support/window_driver.h"
#include "ui/msgbox.h"

namespace configdialogstest {

using orvtest::WindowDriver;

std::wstring WindowText(HWND window) {
    wchar_t text[256] = {};
    ::GetWindowTextW(window, text, 256);
    return text;
}

// What one run of SettingsDialog showed.
struct SettingsRun {
    HRESULT hr = E_FAIL;
    std::vector<std::wstring> dialogs;      // captions of the modal windows, in order
    std::vector<std::wstring> pageTitles;   // the sheet's tabs ("&&" shows as one "&")
    std::vector<UINT> pageTemplates;        // the sheet's pages' templates
    bool sheetMarkedOpen = false;           // the application's mark while the sheet was up
    bool progressVisibleInDialogs = true;   // the progress window while any dialog was up
    bool sheetHasUser = false;              // the user record reached the sheet
    bool sheetHasIcon = false;              // the module's icon 222 on the sheet's window
    bool pagesHaveSession = false;          // the three pages hold the folders' session
};

class ConfigDialogsTest : public orvtest::LedgerlaneAppTest {
protected:
    void SetUp() override {
        LedgerlaneAppTest::SetUp();
        if (HasFatalFailure()) return;
        m_home = std::make_unique<orvtest::ScopedHome>("configdialogs");
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        ASSERT_TRUE(SUCCEEDED(RegisterCryptoClass()));
        ASSERT_NO_FATAL_FAILURE(m_outlook.Open("configdialogs"));
        m_folders = m_outlook.outlook.obj(L"GetNamespace", {L"MAPI"}).obj(L"Folders");
        m_object = dbitest::NewDBInterface();
        ASSERT_NE(m_object, nullptr);
        m_db = m_object;
        ASSERT_EQ(WriteEncryptedPassword(GetAdminOptionsSection(), L""), S_OK);
        ASSERT_TRUE(m_progress.CreateEx(0, nullptr, L"progress", WS_POPUP | WS_VISIBLE, 0, 0, 1, 1, nullptr, nullptr));
        SetProgressWindow(m_progress.GetSafeHwnd());
    }
    void TearDown() override {
        SetProgressWindow(nullptr);
        if (m_progress.GetSafeHwnd()) m_progress.DestroyWindow();
        if (m_object) m_object->Release();
        m_folders = oltest::Obj();
        m_outlook.Close();
        WriteEncryptedPassword(GetAdminOptionsSection(), L"");
        RevokeCryptoClass();
        CoUninitialize();
        m_home.reset();
        LedgerlaneAppTest::TearDown();
    }

    // Runs SettingsDialog; `password` acts in the password dialog (none: Cancel), `sheet` acts in
    // the sheet and returns the button that closes it.
    SettingsRun RunSettings(VARIANT* result, std::function<void(HWND)> password,
                            std::function<int(CPropPageSheet&)> sheet) {
        SettingsRun run;
        WindowDriver::ModalAnswer answer([&](HWND window) {
            run.dialogs.push_back(WindowText(window));
            if (::IsWindowVisible(m_progress.GetSafeHwnd())) run.progressVisibleInDialogs = true;
            else if (run.dialogs.size() == 1) run.progressVisibleInDialogs = false;
            auto* propertySheet = dynamic_cast<CPropPageSheet*>(CWnd::FromHandlePermanent(window));
            if (propertySheet) {
                run.sheetMarkedOpen = m_app->IsConfigSheetOpen() != FALSE;
                for (int i = 0; i < propertySheet->GetPageCount(); ++i) {
                    TCITEMW item{};
                    wchar_t text[64] = {};
                    item.mask = TCIF_TEXT;
                    item.pszText = text;
                    item.cchTextMax = 64;
                    propertySheet->GetTabControl()->GetItem(i, &item);
                    run.pageTitles.push_back(text);
                    run.pageTemplates.push_back(propertySheet->GetPage(i)->m_nIDTemplate);
                }
                run.sheetHasIcon = ::SendMessageW(window, WM_GETICON, 1, 0) != 0;
                run.sheetHasUser = propertySheet->m_user.m_userName == CString(L"Ann Miller") &&
                                   propertySheet->m_user.m_email == CString(L"ann@example.org");
                run.pagesHaveSession = propertySheet->m_databasePage.GetSession() &&
                                       propertySheet->m_synchronizePage.GetSession() &&
                                       propertySheet->m_aboutPage.GetSession() &&
                                       !propertySheet->m_optionsPage.GetSession();
                const int button = sheet ? sheet(*propertySheet) : IDCANCEL;
                propertySheet->PressButton(button == IDOK ? PSBTN_OK : PSBTN_CANCEL);
                return;
            }
            if (password) password(window);
            else WindowDriver::Click(WindowDriver::Find(window, IDCANCEL));
        });
        BSTR user = SysAllocString(L"Ann Miller"), email = SysAllocString(L"ann@example.org");
        m_db->SetOutlookUser(&user, &email);
        SysFreeString(user);
        SysFreeString(email);
        run.hr = m_db->SettingsDialog(m_folders.get(), result);
        return run;
    }

    // Types an entry into the password dialog and presses a button.
    static void Enter(HWND dialog, const wchar_t* text, int button) {
        ::SetDlgItemTextW(dialog, CDlgAdminPassword::IDC_PASSWORD, text);
        WindowDriver::Click(WindowDriver::Find(dialog, button));
    }

    std::unique_ptr<orvtest::ScopedHome> m_home;
    dbitest::TaskFolder m_outlook;
    oltest::Obj m_folders;
    CComObject<CDBInterface>* m_object = nullptr;
    IDBInterface* m_db = nullptr;
    CWnd m_progress;
};

TEST_F(ConfigDialogsTest, AWrongPasswordIsRefusedAndTheRightOneOpensTheSheetInTabOrder) {
    ASSERT_EQ(WriteEncryptedPassword(GetAdminOptionsSection(), L"Tr0ub4dor"), S_OK);
    VARIANT result;
    VariantInit(&result);
    bool stillOpen = false;
    const SettingsRun run = RunSettings(
        &result,
        [&](HWND dialog) {
            Enter(dialog, L"tr0ub4dor", IDOK);
            stillOpen = ::IsWindowVisible(dialog) != FALSE;
            Enter(dialog, L"Tr0ub4dor", IDOK);
        },
        [](CPropPageSheet&) { return IDOK; });
    EXPECT_EQ(S_OK, run.hr);
    // One password dialog (it stayed open after the wrong entry), then the sheet.
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(2u, run.dialogs.size());
    EXPECT_EQ(L"Orvantis Setup password", run.dialogs[0]);
    EXPECT_EQ(L"Orvantis Configuration", run.dialogs[1]);
    const auto boxes = orv::MessageBoxSink::Shown();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(L"Invalid Password", boxes[0].text);
    EXPECT_EQ((std::vector<std::wstring>{L"Options", L"Database", L"Synchronize Schedule", L"About && Contact Info"}),
              run.pageTitles);
    EXPECT_EQ((std::vector<UINT>{107, 102, 109, 31030}), run.pageTemplates);
    EXPECT_TRUE(run.sheetHasUser);
    EXPECT_TRUE(run.sheetHasIcon);
    EXPECT_TRUE(run.pagesHaveSession);
    EXPECT_EQ(VT_I4, result.vt);
    EXPECT_EQ(0, result.lVal);
    EXPECT_FALSE(m_app->IsConfigSheetOpen());
}

TEST_F(ConfigDialogsTest, CancelledPasswordShowsNoSheetAndLeavesTheResultAlone) {
    ASSERT_EQ(WriteEncryptedPassword(GetAdminOptionsSection(), L"Tr0ub4dor"), S_OK);
    VARIANT result;
    VariantInit(&result);
    result.vt = VT_I4;
    result.lVal = 42;
    const SettingsRun run = RunSettings(
        &result, [](HWND dialog) { Enter(dialog, L"Tr0ub4dor", IDCANCEL); }, nullptr);
    EXPECT_EQ(S_OK, run.hr);
    EXPECT_EQ((std::vector<std::wstring>{L"Orvantis Setup password"}), run.dialogs);
    EXPECT_EQ(VT_I4, result.vt);
    EXPECT_EQ(42, result.lVal);
    EXPECT_FALSE(run.progressVisibleInDialogs);
    EXPECT_TRUE(::IsWindowVisible(m_progress.GetSafeHwnd()));
}

TEST_F(ConfigDialogsTest, ResultFollowsTheSynchronizePagesReport) {
    struct Case {
        const char* name;
        int button;
        BOOL scheduleChanged;
        VARTYPE wantType;
        LONG wantValue;
    } cases[] = {
        {"OK, unchanged", IDOK, FALSE, VT_I4, 0},
        {"OK, changed", IDOK, TRUE, VT_I4, 1},
        {"Cancel, changed", IDCANCEL, TRUE, VT_I4, 1},
        {"Cancel, unchanged", IDCANCEL, FALSE, VT_BSTR, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VARIANT result;
        VariantInit(&result);
        result.vt = VT_BSTR;
        result.bstrVal = SysAllocString(L"untouched");
        const SettingsRun run = RunSettings(&result, nullptr, [&](CPropPageSheet& sheet) {
            sheet.m_synchronizePage.SetScheduleChanged(c.scheduleChanged);
            return c.button;
        });
        EXPECT_EQ(S_OK, run.hr);
        // Without a stored password the sheet opens at once.
        EXPECT_EQ((std::vector<std::wstring>{L"Orvantis Configuration"}), run.dialogs);
        EXPECT_FALSE(run.progressVisibleInDialogs);
        EXPECT_TRUE(::IsWindowVisible(m_progress.GetSafeHwnd()));
        EXPECT_EQ(c.wantType, result.vt);
        if (c.wantType == VT_I4) { EXPECT_EQ(c.wantValue, result.lVal); }
        VariantClear(&result);
        EXPECT_FALSE(m_app->IsConfigSheetOpen());
    }
}

TEST_F(ConfigDialogsTest, BoxesIgnoreBlockMessageBoxOnlyWhileTheSheetIsUp) {
    SetBlockMessageBox(1);
    VARIANT result;
    VariantInit(&result);
    std::size_t shownInSheet = 0;
    const SettingsRun run = RunSettings(&result, nullptr, [&](CPropPageSheet&) {
        m_app->DoMessageBox(L"Shown while the sheet is up", MB_OK, 0);
        shownInSheet = orv::MessageBoxSink::ShownCount();
        return IDCANCEL;
    });
    EXPECT_TRUE(run.sheetMarkedOpen);
    EXPECT_EQ(1u, shownInSheet);
    m_app->DoMessageBox(L"Blocked after the sheet", MB_OK, 0);
    EXPECT_EQ(1u, orv::MessageBoxSink::ShownCount());
    EXPECT_FALSE(m_app->IsConfigSheetOpen());
}

TEST_F(ConfigDialogsTest, SettingsDialogRefusesWhatIsNoFolderCollection) {
    VARIANT result;
    VariantInit(&result);
    result.vt = VT_I4;
    result.lVal = 9;
    EXPECT_EQ(E_INVALIDARG, m_db->SettingsDialog(nullptr, &result));
    EXPECT_EQ(E_INVALIDARG, m_db->SettingsDialog(m_outlook.folder.get(), &result));
    EXPECT_EQ(9, result.lVal);
    EXPECT_EQ(0u, orv::MessageBoxSink::ShownCount());
}

// A stored password that cannot be checked keeps the sheet closed, with its message; it never
// reads as no password.
TEST_F(ConfigDialogsTest, AnUncheckablePasswordKeepsTheSheetClosed) {
    struct Case {
        const char* name;
        bool classMissing;  // an encrypted value with the crypto class gone; else damaged bytes
        std::wstring box;   // empty: any text
    } cases[] = {
        {"damaged value", false, L""},
        {"crypto class missing", true,
         L"Please close Outlook and reinstall Orvantis. Error create COM object:VelmCrypto.Crypto"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        orv::MessageBoxSink::Reset();
        if (c.classMissing) {
            ASSERT_EQ(WriteEncryptedPassword(GetAdminOptionsSection(), L"Tr0ub4dor"), S_OK);
            RevokeCryptoClass();
        } else {
            std::vector<BYTE> garbage{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
            ASSERT_TRUE(
                m_app->WriteProfileBinary(GetAdminOptionsSection(), L"Password", garbage.data(), UINT(garbage.size())));
        }
        VARIANT result;
        VariantInit(&result);
        const SettingsRun run = RunSettings(&result, nullptr, [](CPropPageSheet&) { return IDOK; });
        EXPECT_EQ(S_OK, run.hr);
        EXPECT_TRUE(run.dialogs.empty());
        ASSERT_EQ(1u, orv::MessageBoxSink::ShownCount());
        if (!c.box.empty()) {
            EXPECT_EQ(c.box, orv::MessageBoxSink::Shown()[0].text);
        }
        EXPECT_EQ(VT_EMPTY, result.vt);
        if (c.classMissing) {
            ASSERT_TRUE(SUCCEEDED(RegisterCryptoClass()));
        }
    }
}

// ShowCheckItDlg: the names as a check list; Yes gives the checked indexes in list order, No
// or Escape nothing, whatever was unchecked.
TEST_F(ConfigDialogsTest, CheckListQuestionAnsweredBothWays) {
    CStringArray names;
    for (const wchar_t* name : {L"Ann", L"Bert", L"Carl"}) names.Add(name);
    struct Case {
        const char* name;
        std::function<void(HWND)> act;
        VARIANT_BOOL wantYes;
        std::vector<std::wstring> wantIndexes;  // empty: VT_EMPTY
    } cases[] = {
        {"yes without Bert",
         [](HWND dialog) {
             WindowDriver::Pick(WindowDriver::Find(dialog, CCheckItDlg::IDC_CHECK_LIST), L"Bert");
             WindowDriver::Click(WindowDriver::Find(dialog, IDOK));
         },
         VARIANT_TRUE,
         {L"0", L"2"}},
        {"yes without Ann and Carl",
         [](HWND dialog) {
             HWND list = WindowDriver::Find(dialog, CCheckItDlg::IDC_CHECK_LIST);
             WindowDriver::Pick(list, L"Ann");
             WindowDriver::Pick(list, L"Carl");
             WindowDriver::Click(WindowDriver::Find(dialog, IDOK));
         },
         VARIANT_TRUE,
         {L"1"}},
        {"yes with none",
         [](HWND dialog) {
             WindowDriver::Check(WindowDriver::Find(dialog, CCheckItDlg::IDC_CHECK_ALL), BST_UNCHECKED);
             WindowDriver::Click(WindowDriver::Find(dialog, IDOK));
         },
         VARIANT_TRUE,
         {}},
        {"no", [](HWND dialog) { WindowDriver::Click(WindowDriver::Find(dialog, IDCANCEL)); }, VARIANT_FALSE, {}},
        {"Bert unchecked, then Escape",
         [](HWND dialog) {
             WindowDriver::Pick(WindowDriver::Find(dialog, CCheckItDlg::IDC_CHECK_LIST), L"Bert");
             WindowDriver::Press(VK_ESCAPE);
         },
         VARIANT_FALSE,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::wstring caption;
        WindowDriver::ModalAnswer answer([&](HWND dialog) {
            caption = WindowText(dialog);
            c.act(dialog);
        });
        VARIANT arrNames, indexes;
        VariantInit(&arrNames);
        VariantInit(&indexes);
        StringArrayToVariant(names, &arrNames);
        indexes.vt = VT_I4;
        BSTR title = SysAllocString(L"Delete these items?");
        VARIANT_BOOL yes = VARIANT_TRUE;
        EXPECT_EQ(S_OK, m_db->ShowCheckItDlg(&arrNames, &title, &yes, &indexes));
        EXPECT_EQ(L"Delete these items?", caption);
        EXPECT_EQ(c.wantYes, yes);
        if (c.wantIndexes.empty()) {
            EXPECT_EQ(VT_EMPTY, indexes.vt);
        } else {
            CStringArray got;
            ASSERT_TRUE(VariantToStringArray(&indexes, got));
            std::vector<std::wstring> texts;
            for (INT_PTR i = 0; i < got.GetSize(); ++i) texts.emplace_back(got[i].GetString());
            EXPECT_EQ(c.wantIndexes, texts);
        }
        SysFreeString(title);
        VariantClear(&arrNames);
        VariantClear(&indexes);
    }
}

TEST_F(ConfigDialogsTest, CheckListQuestionRefusesMissingOrWrongArguments) {
    BSTR title = SysAllocString(L"t");
    VARIANT notNames, indexes;
    VariantInit(&notNames);
    VariantInit(&indexes);
    notNames.vt = VT_I4;
    indexes.vt = VT_I4;
    indexes.lVal = 5;
    VARIANT_BOOL yes = VARIANT_TRUE;
    EXPECT_EQ(E_INVALIDARG, m_db->ShowCheckItDlg(&notNames, &title, &yes, &indexes));
    EXPECT_EQ(E_INVALIDARG, m_db->ShowCheckItDlg(nullptr, &title, &yes, &indexes));
    EXPECT_EQ(VARIANT_TRUE, yes);
    EXPECT_EQ(VT_I4, indexes.vt);
    EXPECT_EQ(5, indexes.lVal);
    SysFreeString(title);
}

// The item module's yes/no question takes the person's answer either way.
TEST_F(ConfigDialogsTest, YesNoQuestionTakesEitherAnswer) {
    for (int given : {IDYES, IDNO}) {
        orv::MessageBoxSink::ScriptAnswers({given});
        LONG answer = 0;
        m_object->ShowYesNo(L"Delete the record?", MB_YESNO, &answer);
        EXPECT_EQ(given, answer);
    }
}

// A resizable configuration page whose edit stretches and whose button moves with the
// bottom-right corner.
class CAnchoredPage : public CSizingPage {
public:
    enum : int { IDC_STRETCHES = 101, IDC_MOVES = 102 };
    // A page of cx x cy dialog units: the edit fills it but for a margin and the button's row.
    explicit CAnchoredPage(UINT id, short cx = 200, short cy = 100) : CSizingPage(id) {
        using orv::afx::DialogControl;
        orv::afx::DialogTemplate t;
        t.caption = L"Anchored";
        t.style = WS_CHILD | WS_CAPTION;
        t.place = {0, 0, cx, cy, true};
        const DWORD shown = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
        editUnits = {7, 7, cx - 14, cy - 47};
        buttonUnits = {cx - 57, cy - 21, 50, 14};
        t.controls = {DialogControl{L"Edit", IDC_STRETCHES, L"", shown, 0,
                                    {7, 7, static_cast<short>(cx - 14), static_cast<short>(cy - 47), true}},
                      DialogControl{L"Button", IDC_MOVES, L"More", shown, 0,
                                    {static_cast<short>(cx - 57), static_cast<short>(cy - 21), 50, 14, true}}};
        InitModalIndirect(t);
        m_nIDTemplate = id;
    }
    BOOL AddResizeControls(CResizeObject* manager) override {
        return manager->AddControl(GetDlgItem(101), 0x24) && manager->AddControl(GetDlgItem(102), 0x25);
    }
    RECT editUnits{}, buttonUnits{};  // the controls' places in dialog units: x, y, width, height
};

std::vector<LONG> PlaceInParent(HWND window) {
    RECT rect{};
    ::GetWindowRect(window, &rect);
    ::MapWindowPoints(HWND_DESKTOP, ::GetParent(window), reinterpret_cast<LPPOINT>(&rect), 2);
    return {rect.left, rect.top, rect.right, rect.bottom};
}

// The places of a page's two controls.
struct AnchoredPlaces {
    std::vector<LONG> stretches, moves;
};

AnchoredPlaces PlacesOf(const CAnchoredPage& page) {
    return {PlaceInParent(::GetDlgItem(page.m_hWnd, CAnchoredPage::IDC_STRETCHES)),
            PlaceInParent(::GetDlgItem(page.m_hWnd, CAnchoredPage::IDC_MOVES))};
}

// The page's controls are where `before` was with the page grown by dx, dy.
void ExpectGrownBy(const CAnchoredPage& page, const AnchoredPlaces& before, int dx, int dy) {
    const AnchoredPlaces now = PlacesOf(page);
    const auto& s = before.stretches;
    const auto& m = before.moves;
    EXPECT_EQ((std::vector<LONG>{s[0], s[1], s[2] + dx, s[3] + dy}), now.stretches);
    EXPECT_EQ((std::vector<LONG>{m[0] + dx, m[1] + dy, m[2] + dx, m[3] + dy}), now.moves);
}

// The first sizing page given a new size lays its controls out (never below 60 percent of
// its first size) and takes the sheet's other made pages onto its rectangle.
TEST(ConfigSizingPage, TheFirstPageLaysOutItsControlsAndTakesTheOtherPagesAlong) {
    struct Case {
        const char* name;
        int dx, dy;  // added to the first page's size
        bool belowMinimum;
    } cases[] = {{"larger", 60, 40, false}, {"below minimum", -1000, -1000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CAnchoredPage first(9301), second(9302);
        CPropertySheet sheet(L"Sizing pages");
        sheet.AddPage(&first);
        sheet.AddPage(&second);
        WindowDriver::ModalAnswer answer([&](HWND hSheet) {
            HWND tab = ::GetDlgItem(hSheet, AFX_IDC_TAB_CONTROL);
            ASSERT_TRUE(WindowDriver::PickTab(tab, 1));
            ASSERT_TRUE(WindowDriver::PickTab(tab, 0));
            ASSERT_NE(first.GetResizer(), nullptr);
            const std::vector<LONG> page = PlaceInParent(first.m_hWnd);
            const AnchoredPlaces before = PlacesOf(first);
            const int width = page[2] - page[0], height = page[3] - page[1];
            WindowDriver::DragSize(first.m_hWnd, std::max(1, width + c.dx), std::max(1, height + c.dy));
            ExpectGrownBy(first, before, c.belowMinimum ? width * 60 / 100 - width : c.dx,
                          c.belowMinimum ? height * 60 / 100 - height : c.dy);
            EXPECT_EQ(PlaceInParent(first.m_hWnd), PlaceInParent(second.m_hWnd));
            WindowDriver::Press(VK_ESCAPE);
        });
        EXPECT_EQ(sheet.DoModal(), IDCANCEL);
        EXPECT_EQ(first.GetResizer(), nullptr);
    }
}

// A sizing sheet of sizing pages dragged larger: the pages' own controls keep their anchors,
// on the page shown and on the other page, whether that was made before or after the drag.
TEST(ConfigSizingPage, PagesOfASizingSheetKeepTheirControlsAnchored) {
    constexpr int dx = 90, dy = 50;
    struct Case {
        const char* name;
        bool secondMadeBefore;
    } cases[] = {{"second page made before", true}, {"second page made after", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CAnchoredPage first(9311), second(9312);
        CPropertySheetSizeble sheet(L"Sizing sheet");
        sheet.AddPage(&first);
        sheet.AddPage(&second);
        WindowDriver::ModalAnswer answer([&](HWND hSheet) {
            HWND tab = ::GetDlgItem(hSheet, AFX_IDC_TAB_CONTROL);
            if (c.secondMadeBefore) {
                ASSERT_TRUE(WindowDriver::PickTab(tab, 1));
                ASSERT_TRUE(WindowDriver::PickTab(tab, 0));
            }
            const AnchoredPlaces before = PlacesOf(first);
            RECT window{};
            ::GetWindowRect(hSheet, &window);
            WindowDriver::DragSize(hSheet, window.right - window.left + dx, window.bottom - window.top + dy);
            ASSERT_TRUE(WindowDriver::PickTab(tab, 1));
            for (const CAnchoredPage* page : {&first, &second}) {
                SCOPED_TRACE(page == &first ? "first page" : "second page");
                ExpectGrownBy(*page, before, dx, dy);
            }
            WindowDriver::Press(VK_ESCAPE);
        });
        EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    }
}

// A later page smaller than the first is shown on the first page's place with the layout it
// was designed with (the pages share the first page's rectangle as the one they lay out
// against), and follows the first page's growth from there.
TEST(ConfigSizingPage, ASmallerLaterPageKeepsItsLayoutOnTheSharedPlace) {
    constexpr int dx = 40, dy = 30;
    CAnchoredPage first(9321), second(9322, 150, 60);
    CPropertySheet sheet(L"Pages of two sizes");
    sheet.AddPage(&first);
    sheet.AddPage(&second);
    WindowDriver::ModalAnswer answer([&](HWND hSheet) {
        ASSERT_TRUE(WindowDriver::PickTab(::GetDlgItem(hSheet, AFX_IDC_TAB_CONTROL), 1));
        EXPECT_EQ(PlaceInParent(first.m_hWnd), PlaceInParent(second.m_hWnd));
        auto designedPlace = [&](RECT units) {
            ::MapDialogRect(second.m_hWnd, &units);
            return std::vector<LONG>{units.left, units.top, units.left + units.right, units.top + units.bottom};
        };
        const AnchoredPlaces designed{designedPlace(second.editUnits), designedPlace(second.buttonUnits)};
        ExpectGrownBy(second, designed, 0, 0);
        const std::vector<LONG> page = PlaceInParent(first.m_hWnd);
        WindowDriver::DragSize(first.m_hWnd, page[2] - page[0] + dx, page[3] - page[1] + dy);
        EXPECT_EQ(PlaceInParent(first.m_hWnd), PlaceInParent(second.m_hWnd));
        ExpectGrownBy(second, designed, dx, dy);
        WindowDriver::Press(VK_ESCAPE);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
}

}  // namespace configdialogstest
