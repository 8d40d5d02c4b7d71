// Key storage: the storage object, new key-file names, dialog 264 driven with scripted
// answers, and removing and converting the keys of a folder of the emulated store (a few
// hundred items) through a host that stands in for the configuration's database page.
#include "framework/outlook/keystorage.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "afx/afxwin.h"
#include "framework/core/foldersection.h"
#include "framework/core/ovapp.h"
#include "framework/core/utilities.h"
#include "framework/outlook/folderlink.h"
#include "framework/outlook/mapiinit.h"
#include "framework/outlook/mapiinit_fixture.h"
#include "framework/outlook/mapiitems.h"
#include "framework/outlook/olversion.h"
#include "support/test_env.h"
#include "ui/msgbox.h"
#include "win/keystate.h"
#include "win/message.h"
#include "win/window.h"

#include "keys_test_util.h"

namespace {

namespace fs = std::filesystem;
using oltest::Obj;
using keytest::Bytes;
using keytest::Key;
using keytest::Keys;
using keytest::ReadAll;

CString Str(const fs::path& p) { return CString(p.wstring().c_str()); }

Keys KeysOfFile(const fs::path& file, std::map<std::wstring, std::wstring>* texts = nullptr) {
    CMapEntry2KeyCache cache;
    cache.SetKeyFileName(Str(file));
    EXPECT_TRUE(cache.Read(TRUE)) << CStringA(cache.GetErrorText()).GetString();
    Keys keys = keytest::KeysOf(cache);
    if (texts) *texts = keytest::TextsOf(cache);
    cache.SetKeyFileName(L"");
    return keys;
}

void WriteKeyFile(const fs::path& file, const Keys& keys, const std::map<std::wstring, std::wstring>& texts = {}) {
    CMapEntry2KeyCache cache;
    cache.SetKeyFileName(Str(file));
    for (const auto& [id, key] : keys) {
        CPrimKeyCache entry(key.names.c_str(), key.values.c_str(), key.subject.c_str());
        cache.SetAt(id.c_str(), entry);
    }
    for (const auto& [id, text] : texts) cache.m_textMap.SetAt(id.c_str(), text.c_str());
    ASSERT_TRUE(cache.Close()) << CStringA(cache.GetErrorText()).GetString();
}

// ---------------------------------------------------------------- storage and names

class KeyStorageTest : public testing::Test {
protected:
    void SetUp() override {
        m_app = std::make_unique<COVApp>(L"KeyStorageTest");
        m_dir = std::make_unique<orvtest::TempDir>("storage");
    }
    void TearDown() override {
        m_app->ExitInstance();
        m_app.reset();
    }
    CString Link(int type, const fs::path& file) {
        const CString section = GetFolderSection(L"0A0B");
        m_app->WriteProfileInt(section, L"PrimKeyStoreType", type);
        m_app->WriteProfileString(section, L"PrimKeyFile", Str(file));
        return section;
    }
    std::unique_ptr<COVApp> m_app;
    std::unique_ptr<orvtest::TempDir> m_dir;
};

TEST_F(KeyStorageTest, SetItemKeysCountsRealChangesOnly) {
    const fs::path file = m_dir->path() / "Keys.ov";
    CKeyStorage storage;
    BOOL changed = TRUE;
    EXPECT_FALSE(storage.SetItemKeys(L"E1", L"ID", L"1", changed, L"s"));  // nothing open
    CString error;
    ASSERT_TRUE(storage.Open(Link(1, file), error)) << CStringA(error).GetString();
    ASSERT_NE(storage.GetCache(), nullptr);
    struct Step {
        const wchar_t *names, *values, *subject;
        BOOL changed;
        int count;
    } steps[] = {
        {L"ID", L"1", L"s", TRUE, 1},
        {L"ID", L"1", L"s", FALSE, 1},    // equal: no change
        {L"ID", L"1", L"S", TRUE, 2},     // the subject counts, case-sensitive
        {L"id", L"1", L"S", TRUE, 3},
        {L"id", L"1\t2", L"S", TRUE, 4},
    };
    for (const Step& s : steps) {
        EXPECT_TRUE(storage.SetItemKeys(L"E1", s.names, s.values, changed, s.subject));
        EXPECT_EQ(changed, s.changed) << CStringA(s.values).GetString();
        EXPECT_EQ(storage.GetChangeCount(), s.count);
    }
    // Removing counts an entry once, whichever map held it.
    storage.GetCache()->m_textMap.SetAt(L"E1", L"a,b");
    storage.GetCache()->m_textMap.SetAt(L"T2", L"c,d");
    EXPECT_TRUE(storage.RemoveItemKeys(L"E1"));
    EXPECT_TRUE(storage.RemoveItemKeys(L"T2"));
    EXPECT_FALSE(storage.RemoveItemKeys(L"E1"));
    EXPECT_EQ(storage.GetChangeCount(), 6);
    EXPECT_TRUE(storage.Close());
    EXPECT_EQ(storage.GetChangeCount(), 0);
    EXPECT_EQ(storage.GetCache(), nullptr);
    EXPECT_TRUE(KeysOfFile(file).empty());
}

TEST_F(KeyStorageTest, SaveWritesChangesWhileTheFileStaysOpen) {
    const fs::path dir = m_dir->path() / "save";
    fs::create_directories(dir);
    const fs::path file = dir / "Save.ov";
    CKeyStorage storage;
    EXPECT_TRUE(storage.Save());  // nothing open
    BOOL changed = TRUE;
    EXPECT_FALSE(storage.SetItemText(L"E1", L"a,b", changed));
    EXPECT_FALSE(changed);
    CString error;
    ASSERT_TRUE(storage.Open(Link(1, file), error)) << CStringA(error).GetString();

    // Without a change the file is not touched (removed here, it stays away).
    fs::remove(file);
    EXPECT_TRUE(storage.Save());
    EXPECT_FALSE(fs::exists(file));

    struct Step {
        const wchar_t* text;
        BOOL changed;
        int count;
    } steps[] = {{L"a,b", TRUE, 1}, {L"a,b", FALSE, 1}, {L"a,c", TRUE, 2}};
    for (const Step& s : steps) {
        EXPECT_TRUE(storage.SetItemText(L"E1", s.text, changed));
        EXPECT_EQ(changed, s.changed) << CStringA(s.text).GetString();
        EXPECT_EQ(storage.GetChangeCount(), s.count);
    }
    EXPECT_TRUE(storage.SetItemKeys(L"E1", L"ID", L"1", changed, L"s"));
    {
        CKeyStorage::SaveGuard guard(storage);
    }
    EXPECT_EQ(storage.GetChangeCount(), 0);
    ASSERT_NE(storage.GetCache(), nullptr);
    std::map<std::wstring, std::wstring> texts;
    EXPECT_EQ(KeysOfFile(file, &texts), (Keys{{L"E1", Key{L"ID", L"1", L"s"}}}));
    EXPECT_EQ(texts[L"E1"], L"a,c");

    // A failed write is a failure and keeps the changes for the next write.
    EXPECT_TRUE(storage.SetItemKeys(L"E2", L"ID", L"2", changed, L""));
    fs::remove_all(dir);
    EXPECT_FALSE(storage.Save());
    EXPECT_FALSE(storage.GetErrorText().IsEmpty());
    EXPECT_EQ(storage.GetChangeCount(), 1);
    fs::create_directories(dir);
    EXPECT_TRUE(storage.Save());
    EXPECT_EQ(KeysOfFile(file).count(L"E2"), 1u);

    // A storage opened read-only never writes.
    CKeyStorage reader(TRUE);
    ASSERT_TRUE(reader.Open(Link(1, file), error));
    EXPECT_TRUE(reader.SetItemKeys(L"E3", L"ID", L"3", changed, L""));
    EXPECT_TRUE(reader.Save());
    EXPECT_EQ(KeysOfFile(file).count(L"E3"), 0u);
    EXPECT_FALSE(fs::exists(file.string() + "J"));
}

// Every change a run makes through the storage is in the key file's journal at once: a
// storage whose process ends without saving leaves them to the next one.
TEST_F(KeyStorageTest, ChangesOfAStorageThatNeverSavedAreFoundByTheNext) {
    const fs::path file = m_dir->path() / "Run.ov";
    WriteKeyFile(file, {{L"OLD", Key{L"ID", L"9", L"old"}}, {L"KEEP", Key{L"ID", L"8", L""}}},
                 {{L"OLD", L"1,1"}, {L"KEEP", L"2,2"}});
    const CString section = Link(1, file);
    CString error;
    {
        CKeyStorage run;
        ASSERT_TRUE(run.Open(section, error)) << CStringA(error).GetString();
        BOOL changed = FALSE;
        EXPECT_TRUE(run.SetItemKeys(L"NEW", L"ID", L"1", changed, L"new"));
        EXPECT_TRUE(run.SetItemText(L"NEW", L"5,6", changed));
        EXPECT_TRUE(run.SetItemText(L"KEEP", L"3,3", changed));
        EXPECT_TRUE(run.RemoveItemKeys(L"OLD"));
        EXPECT_EQ(run.GetChangeCount(), 4);
        // The process ends here: the cache goes without writing the file.
        run.GetCache()->SetKeyFileName(L"");
    }
    std::map<std::wstring, std::wstring> texts;
    const Keys expected{{L"NEW", Key{L"ID", L"1", L"new"}}, {L"KEEP", Key{L"ID", L"8", L""}}};
    EXPECT_EQ(KeysOfFile(file, &texts), expected);
    EXPECT_EQ(texts, (std::map<std::wstring, std::wstring>{{L"NEW", L"5,6"}, {L"KEEP", L"3,3"}}));
    CKeyStorage next;
    ASSERT_TRUE(next.Open(section, error)) << CStringA(error).GetString();
    EXPECT_EQ(next.GetChangeCount(), 0);
    EXPECT_FALSE(next.GetCache()->IsChanged());
    EXPECT_FALSE(fs::exists(file.string() + "J"));  // folded into the files at the open
    EXPECT_TRUE(next.Close());
    EXPECT_EQ(KeysOfFile(file), expected);
}

TEST_F(KeyStorageTest, AChangeTheJournalMissedIsReportedByTheNextSave) {
    const fs::path file = m_dir->path() / "Missed.ov";
    CKeyStorage storage;
    CString error;
    ASSERT_TRUE(storage.Open(Link(1, file), error)) << CStringA(error).GetString();
    fs::create_directory(file.string() + "J");
    BOOL changed = FALSE;
    // The change itself stands: the map has it and the change is counted.
    EXPECT_TRUE(storage.SetItemKeys(L"E1", L"ID", L"1", changed, L""));
    EXPECT_TRUE(changed);
    EXPECT_EQ(storage.GetChangeCount(), 1);
    fs::remove(file.string() + "J");
    // The save writes the file, then reports the append that failed, once.
    EXPECT_FALSE(storage.Save());
    EXPECT_EQ(storage.GetErrorText().Left(36), L"Can't Write File(KeyCache::Journal):");
    EXPECT_EQ(KeysOfFile(file).count(L"E1"), 1u);
    EXPECT_TRUE(storage.Save());
    // Close reports one too.
    fs::create_directory(file.string() + "J");
    EXPECT_TRUE(storage.RemoveItemKeys(L"E1"));
    fs::remove(file.string() + "J");
    EXPECT_FALSE(storage.Close());
    EXPECT_EQ(storage.GetErrorText().Left(36), L"Can't Write File(KeyCache::Journal):");
    EXPECT_EQ(KeysOfFile(file).count(L"E1"), 0u);
}

TEST_F(KeyStorageTest, OpenAndCloseRules) {
    const fs::path file = m_dir->path() / "Rules.ov";
    WriteKeyFile(file, {{L"E1", Key{L"ID", L"1", L""}}});
    const Bytes before = ReadAll(file);
    CString error;
    {
        // A link with its keys on the items: TRUE, nothing open.
        CKeyStorage storage;
        EXPECT_TRUE(storage.Open(Link(0, file), error));
        EXPECT_EQ(storage.GetCache(), nullptr);
        // With the type check skipped the file is opened.
        EXPECT_TRUE(storage.Open(Link(0, file), error, TRUE));
        EXPECT_NE(storage.GetCache(), nullptr);
    }
    {
        // Read-only: changes stay in memory.
        CKeyStorage storage(TRUE);
        ASSERT_TRUE(storage.Open(Link(1, file), error));
        BOOL changed = FALSE;
        EXPECT_TRUE(storage.SetItemKeys(L"E2", L"ID", L"2", changed, L""));
        EXPECT_TRUE(storage.Close());
    }
    EXPECT_EQ(ReadAll(file), before);
    {
        // A file that is missing and cannot be read: FALSE with the text, nothing open.
        CKeyStorage storage;
        EXPECT_FALSE(storage.OpenFile(Str(m_dir->path() / "none.ov"), error, FALSE));
        EXPECT_EQ(storage.GetCache(), nullptr);
        EXPECT_EQ(error.Left(32), L"Can't Read File(KeyCache::Read):");
        EXPECT_FALSE(fs::exists(m_dir->path() / "none.ov"));
    }
    {
        // A write that fails at close: FALSE and the text.
        CKeyStorage storage;
        ASSERT_TRUE(storage.Open(Link(1, file), error));
        BOOL changed = FALSE;
        storage.SetItemKeys(L"E3", L"ID", L"3", changed, L"");
        fs::remove(file);
        fs::create_directory(file);
        EXPECT_FALSE(storage.Close());
        EXPECT_EQ(storage.GetErrorText().Left(34), L"Can't Write File(KeyCache::Write):");
    }
}

// A key file that is gone while its companion or journal shows it held keys is not started
// from nothing unasked: only a yes creates it empty; a no, or no one to ask, opens nothing.
TEST_F(KeyStorageTest, ALostKeyFileStartsFromNothingOnlyOnYes) {
    struct Case {
        const char* left;  // the file left beside the missing key file ("" none)
        bool asker;
        int answer;
        bool opened;
    };
    int n = 0;
    for (const Case& c : {Case{"T", false, 0, false}, Case{"J", false, 0, false}, Case{"T", true, IDNO, false},
                          Case{"J", true, IDYES, true}, Case{"", false, 0, true}}) {
        SCOPED_TRACE(std::string("left ") + c.left + (c.asker ? " asked" : " unasked"));
        const fs::path file = m_dir->path() / ("Lost" + std::to_string(++n) + ".ov");
        if (*c.left) std::ofstream(file.string() + c.left).put('x');
        std::vector<std::wstring> questions;
        CKeyStorage::AskStartEmpty ask;
        if (c.asker)
            ask = [&](const CString& question) {
                questions.push_back(question.GetString());
                return c.answer;
            };
        CKeyStorage storage;
        CString error;
        EXPECT_EQ(storage.Open(Link(1, file), error, FALSE, ask), c.opened ? TRUE : FALSE);
        EXPECT_EQ(storage.GetCache() != nullptr, c.opened);
        EXPECT_EQ(fs::exists(file), c.opened);
        EXPECT_EQ(questions.size(), c.asker ? 1u : 0u);
        if (c.asker) { EXPECT_NE(questions[0].find(file.wstring()), std::wstring::npos); }
        if (!c.opened) {
            CString expected;
            expected.Format(CKeyStorage::kLostKeyFileError, Str(file).GetString());
            EXPECT_EQ(error, expected);
        }
    }
}

TEST_F(KeyStorageTest, UniqueKeyFileNames) {
    const CString dir = Str(m_dir->path());
    struct Case {
        CString directory;
        const wchar_t* display;
        CString want;
    } cases[] = {
        {L"D", L"Contacts", L"D\\Contacts.ov"},
        {L"D\\", L"\\\\Mailbox - Anna\\Contacts", L"D\\Contacts.ov"},
        {L"D", L"\\Contacts", L"D\\Contacts.ov"},        // a leading backslash only: the whole name
        {L"D", L"a:b", L"D\\ab.ov"},
        {L"D", L"x/y?<z>*|\"q", L"D\\xyzq.ov"},
        {dir, L"Calendar", dir + L"/Calendar.ov"},
        {dir + L"/", L"Calendar", dir + L"/Calendar.ov"},
    };
    for (const Case& c : cases) EXPECT_EQ(MakeUniqueKeyFileName(c.directory, c.display), c.want) << CStringA(c.display).GetString();
    std::ofstream(m_dir->path() / "Contacts.ov").put('x');
    std::ofstream(m_dir->path() / "Contacts1.ov").put('x');
    EXPECT_EQ(MakeUniqueKeyFileName(dir, L"\\\\Personal\\Contacts"), dir + L"/Contacts2.ov");
}

// ---------------------------------------------------------------- dialog 264

// What the dialog showed when it opened.
struct Shown {
    std::map<UINT, bool> enabled;
    int sourceType = -1, targetType = -1;
    CString sourceFile, targetFile, folder;
    UINT filterId = 0, titleId = 0;
    DWORD flags = 0;
    BOOL directoryMode = TRUE;
    int focus = 0;
};

class CScriptedConvert : public CDlgConvertStorage {
public:
    using Script = std::function<void(CScriptedConvert&)>;
    CScriptedConvert(CWnd* parent, Script script, Shown* shown)
        : CDlgConvertStorage(parent), m_script(std::move(script)), m_shown(shown) {}
    BOOL OnInitDialog() override {
        const BOOL result = CDlgConvertStorage::OnInitDialog();
        if (m_shown) {
            for (UINT id : {381u, 382u, 355u, 383u, 384u, 356u, UINT(IDOK)})
                m_shown->enabled[id] = Enabled(id);
            m_shown->sourceType = Checked(IDC_SOURCE_ITEMS, IDC_SOURCE_FILE_TYPE);
            m_shown->targetType = Checked(IDC_TARGET_ITEMS, IDC_TARGET_FILE_TYPE);
            GetDlgItemText(IDC_SOURCE_FILE, m_shown->sourceFile);
            GetDlgItemText(IDC_TARGET_FILE, m_shown->targetFile);
            GetDlgItemText(IDC_FOLDER, m_shown->folder);
            m_shown->filterId = m_targetBox.GetFilterId();
            m_shown->titleId = m_targetBox.GetTitleId();
            m_shown->flags = m_sourceBox.GetDialogFlags();
            m_shown->directoryMode = m_sourceBox.IsFolderMode() || m_targetBox.IsFolderMode();
            CWnd* focus = CWnd::GetFocus();
            m_shown->focus = focus ? focus->GetDlgCtrlID() : 0;
        }
        if (m_script) m_script(*this);
        return result;
    }
    bool Enabled(UINT id) { return GetDlgItem(id) && GetDlgItem(id)->IsWindowEnabled(); }
    int Checked(UINT first, UINT second) {
        return IsDlgButtonChecked(first) == BST_CHECKED ? 0 : IsDlgButtonChecked(second) == BST_CHECKED ? 1 : -1;
    }
    // A click on a radio button as the user makes it.
    void Click(UINT id) {
        const UINT first = id <= IDC_SOURCE_FILE_TYPE ? IDC_SOURCE_ITEMS : IDC_TARGET_ITEMS;
        CheckRadioButton(first, first + 1, id);
        SendMessage(WM_COMMAND, MAKELONG(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(id)->m_hWnd));
    }
    void Type(UINT id, const wchar_t* text) {
        SetDlgItemText(id, text);
        SendMessage(WM_COMMAND, MAKELONG(id, EN_CHANGE), reinterpret_cast<LPARAM>(GetDlgItem(id)->m_hWnd));
    }
    void Press(std::initializer_list<UINT> commands) {
        for (UINT command : commands) PostMessage(WM_COMMAND, command, 0);
    }
    using CDlgConvertStorage::m_sourceBox;
    using CDlgConvertStorage::m_targetBox;

private:
    Script m_script;
    Shown* m_shown;
};

class ConvertDialogTest : public KeyStorageTest {
protected:
    void SetUp() override {
        KeyStorageTest::SetUp();
        orv::MessageBoxSink::Reset();
        orv::MessageBoxSink::SetEcho(false);
    }
    void TearDown() override {
        orv::MessageBoxSink::Reset();
        KeyStorageTest::TearDown();
    }
    INT_PTR Run(CScriptedConvert& dialog) { return dialog.DoModal(); }
};

TEST_F(ConvertDialogTest, StartOnlyWhenTheStoragesDiffer) {
    Shown shown;
    bool startAfterClick = false, startAfterSameFile = false, startAfterOtherFile = false;
    CScriptedConvert dialog(nullptr, [&](CScriptedConvert& d) {
        d.Click(CDlgConvertStorage::IDC_TARGET_FILE_TYPE);
        startAfterClick = d.Enabled(IDOK);
        d.Click(CDlgConvertStorage::IDC_SOURCE_FILE_TYPE);
        d.Type(CDlgConvertStorage::IDC_TARGET_FILE, L"/keys/A.ov");
        startAfterSameFile = d.Enabled(IDOK);
        d.Type(CDlgConvertStorage::IDC_TARGET_FILE, L"/keys/B.ov");
        startAfterOtherFile = d.Enabled(IDOK);
        d.Press({IDOK});
    }, &shown);
    dialog.m_sourceFile = L"/keys/A.ov";
    dialog.m_targetFile = L"/keys/A.ov";
    dialog.m_folderText = L"\\\\Personal\\Contacts";
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_FALSE(shown.enabled[IDOK]);  // both on the items
    for (UINT id : {381u, 382u, 355u, 383u, 384u, 356u}) EXPECT_TRUE(shown.enabled[id]) << id;
    EXPECT_EQ(shown.sourceType, 0);
    EXPECT_EQ(shown.targetType, 0);
    EXPECT_EQ(shown.folder, L"\\\\Personal\\Contacts");
    EXPECT_EQ(shown.sourceFile, L"/keys/A.ov");
    EXPECT_EQ(shown.filterId, 156u);
    EXPECT_EQ(shown.titleId, 157u);
    EXPECT_EQ(shown.flags, 0x804u);
    EXPECT_FALSE(shown.directoryMode);
    EXPECT_TRUE(startAfterClick);
    EXPECT_FALSE(startAfterSameFile);
    EXPECT_TRUE(startAfterOtherFile);
    EXPECT_EQ(dialog.m_sourceType, 1);
    EXPECT_EQ(dialog.m_targetType, 1);
    EXPECT_EQ(dialog.m_targetFile, L"/keys/B.ov");
}

TEST_F(ConvertDialogTest, AFixedSideIsDisabledAndStartIgnoredWhileInvalid) {
    Shown shown;
    CScriptedConvert dialog(nullptr, [&](CScriptedConvert& d) {
        d.Press({IDOK, IDCANCEL});  // OK is refused: both sides are the items
    }, &shown);
    dialog.m_sourceFixed = TRUE;
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    for (UINT id : {381u, 382u, 355u}) EXPECT_FALSE(shown.enabled[id]) << id;
    for (UINT id : {383u, 384u, 356u}) EXPECT_TRUE(shown.enabled[id]) << id;
    EXPECT_FALSE(shown.enabled[IDOK]);
    // The focus did not stay on a disabled control.
    EXPECT_NE(shown.focus, 381);
    EXPECT_EQ(orv::MessageBoxSink::ShownCount(), 0u);  // one side open: Cancel closes at once

    Shown target;
    CScriptedConvert other(nullptr, [](CScriptedConvert& d) { d.Press({IDOK}); }, &target);
    other.m_targetFixed = TRUE;
    other.m_targetType = 1;
    other.m_targetFile = L"/keys/T.ov";
    EXPECT_EQ(other.DoModal(), IDOK);
    for (UINT id : {381u, 382u, 355u}) EXPECT_TRUE(target.enabled[id]) << id;
    for (UINT id : {383u, 384u, 356u}) EXPECT_FALSE(target.enabled[id]) << id;
    EXPECT_TRUE(target.enabled[IDOK]);
    EXPECT_EQ(target.targetType, 1);
}

TEST_F(ConvertDialogTest, CancelWithBothSidesFixedAsksFirst) {
    orv::MessageBoxSink::ScriptAnswers({IDNO, IDYES});
    CScriptedConvert dialog(nullptr, [](CScriptedConvert& d) { d.Press({IDCANCEL, IDCANCEL}); }, nullptr);
    dialog.m_sourceFixed = dialog.m_targetFixed = TRUE;
    dialog.m_targetType = 1;
    dialog.m_targetFile = L"/keys/New.ov";
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    const auto boxes = orv::MessageBoxSink::Shown();
    ASSERT_EQ(boxes.size(), 2u);  // No kept it open, Yes closed it
    for (const auto& box : boxes) {
        EXPECT_EQ(box.text, CDlgConvertStorage::kCancelQuestion);
        EXPECT_EQ(box.type & MB_TYPEMASK, MB_YESNO);
    }
}

// ---------------------------------------------------------------- remove and convert

constexpr int kItems = 230;

// The sheet of the configuration pages: records its captions and holds Esc down from the
// caption named by escapeAt on.
class CTestSheet : public CWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_SETTEXT && lParam) {
            const std::wstring text = reinterpret_cast<LPCWSTR>(lParam);
            captions.push_back(text);
            if (onCaption) onCaption(text);
            if (!escapeAt.empty() && text == escapeAt) {
                ::SetFocus(m_hWnd);
                orv::SetKeyStateForTest(VK_ESCAPE, true);
            }
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<std::wstring> captions;
    std::wstring escapeAt;
    std::function<void(const std::wstring&)> onCaption;
};

class TestHost : public CKeyStorageHost {
public:
    CWnd* GetSheetWindow() override { return sheet; }
    CFolderLink* GetSelectedFolderLink() override { return selected; }
    void RefreshFolderItem(CFolderLink* link) override { refreshed.push_back(link); }
    IDispatch* GetNameSpace() override { return nameSpace; }
    CDlgConvertStorage* CreateConvertDialog(CWnd* parent) override {
        ++dialogs;
        return new CScriptedConvert(parent, script, &shown);
    }
    CTestSheet* sheet = nullptr;
    CFolderLink* selected = nullptr;
    IDispatch* nameSpace = nullptr;
    std::vector<CFolderLink*> refreshed;
    CScriptedConvert::Script script;
    Shown shown;
    int dialogs = 0;
};

class KeyOperationsTest : public olkmapitest::MapiAccessTest {
protected:
    void SetUp() override {
        MapiAccessTest::SetUp();
        m_app = std::make_unique<COVApp>(L"KeyOperationsTest");
        m_app->WriteProfileString(L"Settings", nullptr, nullptr);  // a fresh section
        m_mapi = std::make_unique<CMAPIInitWithSession>();
        SetOutlookVersion(L"16.0.0.4266");
        m_dir = std::make_unique<orvtest::TempDir>("keyops");
        orv::MessageBoxSink::Reset();
        orv::MessageBoxSink::SetEcho(false);
        ASSERT_TRUE(m_sheet.CreateEx(0, nullptr, L"Orvantis Configuration", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr));
        ::SetFocus(m_sheet.m_hWnd);
        // A folder of contacts, each with a subject.
        IDispatch* f = nullptr;
        ASSERT_EQ(S_OK, orv::outlook::test::AddFolder(Folder(orv::outlook::olFolderContacts).get(), L"Customers",
                                                      orv::outlook::olContactItem, &f));
        m_folder = Obj(f);
        for (int i = 0; i < kItems; ++i) {
            Obj item = NewItem(m_folder, orv::outlook::olContactItem);
            item.put(L"Subject", (L"Customer " + std::to_wstring(i)).c_str());
            item.call(L"Save");
        }
        BSTR store = SysAllocString(m_folder.text(L"StoreID").c_str());
        m_link.SetEntryIDs(m_folder.text(L"EntryID").c_str(), store);
        SysFreeString(store);
        m_link.m_folderPath = m_folder.text(L"FolderPath").c_str();
        m_section = GetFolderSection(m_link.m_entryID);
        m_host.sheet = &m_sheet;
        m_host.selected = &m_link;
        m_host.nameSpace = ns.get();
    }
    void TearDown() override {
        orv::ResetKeyStateForTest();
        orv::MessageBoxSink::Reset();
        ::SetFocus(nullptr);
        m_sheet.DestroyWindow();
        m_folder = Obj();
        orv::outlook::detail::ResetOutlookVersion();
        m_mapi.reset();
        m_app->ExitInstance();
        m_app.reset();
        MapiAccessTest::TearDown();
    }
    void SetLink(int type, const fs::path& file) {
        m_app->WriteProfileInt(m_section, L"PrimKeyStoreType", type);
        m_app->WriteProfileString(m_section, L"PrimKeyFile", file.empty() ? L"" : Str(file).GetString());
    }
    int LinkType() { return static_cast<int>(m_app->GetProfileInt(m_section, L"PrimKeyStoreType", -1)); }
    CString LinkFile() { return m_app->GetProfileString(m_section, L"PrimKeyFile", L"<none>"); }
    int Rebuild() { return static_cast<int>(m_app->GetProfileInt(L"Settings", L"CacheFileRebuild", 0)); }
    // Entry id of each row, in row order.
    std::vector<std::wstring> RowIds() {
        CMAPIItems items(m_folder.get(), TRUE);
        std::vector<std::wstring> ids;
        for (ULONG r = 0; r < items.GetRowCount(); ++r) {
            CString id;
            EXPECT_TRUE(items.GetRowEntryIDText(r, id));
            ids.push_back(id.GetString());
        }
        return ids;
    }
    // Keys on the items (rows whose item has both properties).
    Keys ItemKeys() {
        CMAPIItems items(m_folder.get(), TRUE);
        Keys keys;
        for (ULONG r = 0; r < items.GetRowCount(); ++r) {
            CString id, names, values, subject;
            if (items.GetRowKeys(r, id, names, values, &subject)) keys[id.GetString()] = Key{names.GetString(), values.GetString(), subject.GetString()};
        }
        return keys;
    }
    // Keys on every item but each skip-th one (none skipped with 0); the keys expected of them.
    Keys PutItemKeys(int skip = 0) {
        CMAPIItems items(m_folder.get(), TRUE);
        Keys keys;
        for (ULONG r = 0; r < items.GetRowCount(); ++r) {
            if (skip && r % skip == 0) continue;
            const std::wstring value = L"K" + std::to_wstring(r);
            EXPECT_TRUE(items.SetRowKeys(r, L"ID\tSITE", (value + L"\t1").c_str()));
            CString id, names, values, subject;
            EXPECT_TRUE(items.GetRowKeys(r, id, names, values, &subject));
            keys[id.GetString()] = Key{L"ID\tSITE", value + L"\t1", subject.GetString()};
        }
        return keys;
    }
    // A key file with an entry for every row (and a last-modification pair for each).
    Keys FileKeysForRows(std::map<std::wstring, std::wstring>* texts) {
        Keys keys;
        int n = 0;
        for (const std::wstring& id : RowIds()) {
            keys[id] = Key{L"NR", std::to_wstring(++n), L"Customer"};
            (*texts)[id] = L"2026-12-01 10:00:00," + std::to_wstring(n);
        }
        return keys;
    }
    // The link on a new key file holding an entry for every row; its keys and pairs.
    fs::path LinkOnKeyFileOfRows(const char* name, Keys* keys, std::map<std::wstring, std::wstring>* texts) {
        const fs::path file = m_dir->path() / name;
        *keys = FileKeysForRows(texts);
        WriteKeyFile(file, *keys, *texts);
        SetLink(1, file);
        return file;
    }
    static CScriptedConvert::Script ConvertToFile(const fs::path& file) {
        return [file](CScriptedConvert& d) {
            d.Click(CDlgConvertStorage::IDC_TARGET_FILE_TYPE);
            d.Type(CDlgConvertStorage::IDC_TARGET_FILE, file.wstring().c_str());
            d.Press({IDOK});
        };
    }
    static void ConvertToItems(CScriptedConvert& d) {
        d.Click(CDlgConvertStorage::IDC_TARGET_ITEMS);
        d.Press({IDOK});
    }
    std::vector<std::wstring> Boxes() {
        std::vector<std::wstring> texts;
        for (const auto& box : orv::MessageBoxSink::Shown()) texts.push_back(box.text);
        return texts;
    }
    std::wstring LastBox() {
        const auto boxes = orv::MessageBoxSink::Shown();
        return boxes.empty() ? std::wstring() : boxes.back().text;
    }
    fs::path ScanCacheFile() {
        CString temp;
        GetTempDirectory(temp);
        return fs::path((temp + m_link.m_entryID + L".ov").GetString());
    }
    std::wstring Caption() {
        CString text;
        m_sheet.GetWindowText(text);
        return text.GetString();
    }

    std::unique_ptr<COVApp> m_app;
    std::unique_ptr<CMAPIInitWithSession> m_mapi;
    std::unique_ptr<orvtest::TempDir> m_dir;
    CTestSheet m_sheet;
    Obj m_folder;
    CFolderLink m_link;
    CString m_section;
    TestHost m_host;
};

TEST_F(KeyOperationsTest, RemoveEveryKeyFromTheItems) {
    PutItemKeys();
    SetLink(0, fs::path());
    std::ofstream(ScanCacheFile()).put('x');
    orv::MessageBoxSink::ScriptAnswers({IDYES});
    RemovePrimaryKeys(m_host, IDS_REMOVE_KEYS_QUESTION);
    EXPECT_TRUE(ItemKeys().empty());
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], L"Primary keys will be removed from all items in \"" + m_link.GetDisplayName().str() +
                            L"\" Folder. Are you sure? ");
    EXPECT_EQ(boxes[1], L"Primary keys removed from " + std::to_wstring(kItems) + L" items.");
    EXPECT_EQ(Rebuild(), 1);
    EXPECT_FALSE(fs::exists(ScanCacheFile()));
    // Progress every 10th row, then the old caption back.
    ASSERT_FALSE(m_sheet.captions.empty());
    EXPECT_EQ(m_sheet.captions.front(), L"Removing primary keys: 0 of " + std::to_wstring(kItems) + L" items.");
    EXPECT_EQ(m_sheet.captions.size(), static_cast<size_t>((kItems + 9) / 10 + 1));
    EXPECT_EQ(Caption(), L"Orvantis Configuration");
}

TEST_F(KeyOperationsTest, RemoveEveryKeyFromTheKeyFile) {
    const fs::path file = m_dir->path() / "Customers.ov";
    std::map<std::wstring, std::wstring> texts;
    Keys keys = FileKeysForRows(&texts);
    keys[L"FOREIGN"] = Key{L"NR", L"0", L"not in this folder"};
    texts[L"OTHER"] = L"x,y";
    // One row is only in the companion: it counts once too.
    const std::wstring onlyText = RowIds().front();
    keys.erase(onlyText);
    WriteKeyFile(file, keys, texts);
    SetLink(1, file);
    PutItemKeys();  // item properties stay: the link keeps its keys in the file
    orv::MessageBoxSink::ScriptAnswers({IDYES});
    RemovePrimaryKeys(m_host, IDS_CONNECTION_CHANGED, &m_link);
    std::map<std::wstring, std::wstring> left;
    EXPECT_EQ(KeysOfFile(file, &left), (Keys{{L"FOREIGN", Key{L"NR", L"0", L"not in this folder"}}}));
    EXPECT_EQ(left, (std::map<std::wstring, std::wstring>{{L"OTHER", L"x,y"}}));
    EXPECT_EQ(ItemKeys().size(), static_cast<size_t>(kItems));
    EXPECT_EQ(LastBox(), L"Primary keys removed from " + std::to_wstring(kItems) + L" items.");
    EXPECT_EQ(Boxes().front().substr(0, 44), L"Connection for this folder has been changed.");
}

TEST_F(KeyOperationsTest, RemoveAnsweredNoChangesNothing) {
    const Keys keys = PutItemKeys();
    SetLink(0, fs::path());
    std::ofstream(ScanCacheFile()).put('x');
    orv::MessageBoxSink::ScriptAnswers({IDNO});
    RemovePrimaryKeys(m_host, IDS_CONNECTION_REMOVED);
    EXPECT_EQ(ItemKeys(), keys);
    EXPECT_EQ(orv::MessageBoxSink::ShownCount(), 1u);
    EXPECT_TRUE(fs::exists(ScanCacheFile()));
    EXPECT_EQ(Rebuild(), 0);
}

TEST_F(KeyOperationsTest, ItemsToFileMovesEveryKey) {
    const Keys keys = PutItemKeys(7);  // every 7th item has no key: skipped
    SetLink(0, fs::path());
    const fs::path file = m_dir->path() / "New.ov";
    m_host.script = ConvertToFile(file);
    ConvertPrimaryKeyStorage(m_host);
    EXPECT_EQ(KeysOfFile(file), keys);
    EXPECT_EQ(ItemKeys(), keys);  // copied, not moved away
    EXPECT_EQ(LinkType(), 1);
    EXPECT_EQ(LinkFile(), Str(file));
    EXPECT_EQ(Rebuild(), 1);
    EXPECT_EQ(m_host.refreshed, std::vector<CFolderLink*>{&m_link});
    EXPECT_EQ(LastBox(), std::to_wstring(keys.size()) + L" Primary keys moved to file storage.");
    EXPECT_EQ(m_sheet.captions.front(), L"Converting primary keys: 0 of " + std::to_wstring(kItems) + L" items.");
    EXPECT_EQ(Caption(), L"Orvantis Configuration");
    // Nothing fixed: the dialog opened on the link's own storage.
    EXPECT_TRUE(m_host.shown.enabled[381]);
    EXPECT_EQ(m_host.shown.targetType, 0);
    EXPECT_EQ(m_host.shown.folder, m_link.GetDisplayName());
}

TEST_F(KeyOperationsTest, FileToItemsReadsTheSourceFile) {
    Keys keys;
    std::map<std::wstring, std::wstring> texts;
    const fs::path file = LinkOnKeyFileOfRows("Customers.ov", &keys, &texts);
    const Bytes before = ReadAll(file);
    m_host.script = ConvertToItems;  // the target file field is left as it is (the link's file)
    ConvertPrimaryKeyStorage(m_host);
    Keys onItems = ItemKeys();
    ASSERT_EQ(onItems.size(), keys.size());
    for (const auto& [id, key] : keys) {
        EXPECT_EQ(onItems[id].names, key.names);
        EXPECT_EQ(onItems[id].values, key.values);
    }
    EXPECT_EQ(ReadAll(file), before);  // the key file is left as it was
    EXPECT_EQ(LinkType(), 0);
    EXPECT_EQ(LastBox(), std::to_wstring(kItems) + L" Primary keys moved to Outlook storage.");
    EXPECT_EQ(m_host.shown.sourceType, 1);
    EXPECT_EQ(m_host.shown.sourceFile, Str(file));
}

TEST_F(KeyOperationsTest, FileToFileTakesTheLastModificationPairsAlong) {
    const fs::path from = m_dir->path() / "Old.ov";
    const fs::path to = m_dir->path() / "sub" / "Moved.ov";
    fs::create_directory(to.parent_path());
    std::map<std::wstring, std::wstring> texts;
    const Keys keys = FileKeysForRows(&texts);
    WriteKeyFile(from, keys, texts);
    SetLink(1, from);
    m_host.script = [](CScriptedConvert& d) { d.Press({IDOK}); };
    // As the page calls it after the user named another key file for the link.
    ConvertPrimaryKeyStorage(m_host, &m_link, 1, Str(to), 1, Str(from));
    std::map<std::wstring, std::wstring> movedTexts;
    EXPECT_EQ(KeysOfFile(to, &movedTexts), keys);
    EXPECT_EQ(movedTexts, texts);
    EXPECT_EQ(KeysOfFile(from), keys);
    EXPECT_EQ(LinkType(), 1);
    EXPECT_EQ(LinkFile(), Str(to));
    EXPECT_FALSE(m_host.shown.enabled[381]);
    EXPECT_FALSE(m_host.shown.enabled[384]);
    EXPECT_TRUE(m_host.shown.enabled[IDOK]);
    EXPECT_EQ(LastBox(), std::to_wstring(kItems) + L" Primary keys moved to file storage.");
}

TEST_F(KeyOperationsTest, EscapeInTheMiddleLeavesTheLinkOnItsOldStorage) {
    // Items to file, stopped at row 100.
    const Keys keys = PutItemKeys();
    SetLink(0, fs::path());
    const fs::path file = m_dir->path() / "Half.ov";
    m_host.script = ConvertToFile(file);
    m_sheet.escapeAt = L"Converting primary keys: 100 of " + std::to_wstring(kItems) + L" items.";
    orv::MessageBoxSink::ScriptAnswers({IDYES});
    ConvertPrimaryKeyStorage(m_host);
    EXPECT_EQ(LinkType(), 0);
    EXPECT_EQ(LinkFile(), L"");
    EXPECT_EQ(ItemKeys(), keys);
    EXPECT_EQ(KeysOfFile(file).size(), 100u);  // what was converted stays converted
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], L"Do you really want to abort?");
    EXPECT_EQ(boxes[1], L"100 Primary keys moved to file storage.");
    EXPECT_EQ(Caption(), L"Orvantis Configuration");

    // File to items, stopped at row 50: the link stays on its key file, which is unchanged.
    orv::ResetKeyStateForTest();
    orv::MessageBoxSink::Reset();
    orv::MessageBoxSink::SetEcho(false);
    Keys fileKeys;
    std::map<std::wstring, std::wstring> texts;
    const fs::path keyFile = LinkOnKeyFileOfRows("Full.ov", &fileKeys, &texts);
    const Bytes before = ReadAll(keyFile);
    m_host.script = ConvertToItems;
    m_sheet.escapeAt = L"Converting primary keys: 50 of " + std::to_wstring(kItems) + L" items.";
    orv::MessageBoxSink::ScriptAnswers({IDYES});
    ConvertPrimaryKeyStorage(m_host);
    EXPECT_EQ(LinkType(), 1);
    EXPECT_EQ(LinkFile(), Str(keyFile));
    EXPECT_EQ(ReadAll(keyFile), before);
    EXPECT_EQ(LastBox(), L"50 Primary keys moved to Outlook storage.");

    // Removing, stopped at row 30: the rows before stay removed, the rest keep their keys.
    orv::ResetKeyStateForTest();
    orv::MessageBoxSink::Reset();
    orv::MessageBoxSink::SetEcho(false);
    m_sheet.escapeAt = L"Removing primary keys: 30 of " + std::to_wstring(kItems) + L" items.";
    orv::MessageBoxSink::ScriptAnswers({IDYES, IDYES});
    RemovePrimaryKeys(m_host, IDS_REMOVE_KEYS_QUESTION);
    std::map<std::wstring, std::wstring> leftTexts;
    EXPECT_EQ(KeysOfFile(keyFile, &leftTexts).size(), static_cast<size_t>(kItems - 30));
    EXPECT_EQ(leftTexts.size(), static_cast<size_t>(kItems - 30));
    EXPECT_EQ(LastBox(), L"Primary keys removed from 30 items.");
}

// An item whose key cannot be written stops the conversion: the failure is shown, the link
// keeps its storage and the key file every key. (The item is deleted behind the conversion's
// back once it has started.)
TEST_F(KeyOperationsTest, AnItemThatCannotTakeItsKeyLeavesTheLinkOnItsKeyFile) {
    Keys keys;
    std::map<std::wstring, std::wstring> texts;
    const fs::path file = LinkOnKeyFileOfRows("Whole.ov", &keys, &texts);
    const Bytes before = ReadAll(file);
    m_sheet.onCaption = [this](const std::wstring& text) {
        if (text != L"Converting primary keys: 10 of " + std::to_wstring(kItems) + L" items.") return;
        const std::vector<std::wstring> ids = RowIds();
        // Deleted, then deleted again from the deleted items: gone from the store.
        for (int i = 0; i < 2; ++i) ns.obj(L"GetItemFromID", {ids[20].c_str()}).call(L"Delete");
    };
    m_host.script = ConvertToItems;
    ConvertPrimaryKeyStorage(m_host);
    m_sheet.onCaption = nullptr;
    EXPECT_EQ(LinkType(), 1);
    EXPECT_EQ(LinkFile(), Str(file));
    EXPECT_EQ(ReadAll(file), before);
    bool shown = false;
    for (const auto& box : orv::MessageBoxSink::Shown())
        if ((box.type & MB_ICONMASK) == MB_ICONERROR &&
            box.text.find(L"The folder keeps its key storage.") != std::wstring::npos)
            shown = true;
    EXPECT_TRUE(shown);
}

TEST_F(KeyOperationsTest, FailuresLeaveTheLinkAsItWas) {
    const Keys keys = PutItemKeys();
    SetLink(0, fs::path());
    // A target key file that cannot be created.
    const fs::path nowhere = m_dir->path() / "missing" / "Keys.ov";
    m_host.script = ConvertToFile(nowhere);
    ConvertPrimaryKeyStorage(m_host);
    EXPECT_EQ(LinkType(), 0);
    ASSERT_EQ(orv::MessageBoxSink::ShownCount(), 1u);
    EXPECT_EQ(LastBox().substr(0, 29), L"Error write Primary Key file ");
    EXPECT_EQ(Rebuild(), 0);

    // A source key file that is not there.
    orv::MessageBoxSink::Reset();
    orv::MessageBoxSink::SetEcho(false);
    const fs::path gone = m_dir->path() / "Gone.ov";
    SetLink(1, gone);
    m_host.script = ConvertToItems;
    ConvertPrimaryKeyStorage(m_host);
    EXPECT_EQ(LinkType(), 1);
    EXPECT_EQ(LinkFile(), Str(gone));
    EXPECT_FALSE(fs::exists(gone));
    EXPECT_EQ(LastBox().substr(0, 32), L"Can't Read File(KeyCache::Read):");

    // The dialog cancelled: nothing happens.
    orv::MessageBoxSink::Reset();
    orv::MessageBoxSink::SetEcho(false);
    SetLink(0, fs::path());
    m_host.script = [](CScriptedConvert& d) { d.Press({IDCANCEL}); };
    ConvertPrimaryKeyStorage(m_host);
    EXPECT_EQ(orv::MessageBoxSink::ShownCount(), 0u);
    EXPECT_EQ(LinkType(), 0);
    EXPECT_TRUE(m_host.refreshed.empty());
    EXPECT_EQ(ItemKeys(), keys);
}

TEST_F(KeyOperationsTest, AScanCacheFileThatCannotBeDeletedIsShownAndTheRemovalGoesOn) {
    PutItemKeys();
    SetLink(0, fs::path());
    fs::create_directory(ScanCacheFile());  // a directory is not deleted as a file
    orv::MessageBoxSink::ScriptAnswers({IDYES});
    RemovePrimaryKeys(m_host, IDS_REMOVE_KEYS_QUESTION);
    const auto boxes = orv::MessageBoxSink::Shown();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_NE(boxes[1].text.find(L"denied"), std::wstring::npos);
    EXPECT_EQ(boxes[1].type & MB_ICONMASK, MB_ICONERROR);
    EXPECT_EQ(boxes[2].text, L"Primary keys removed from " + std::to_wstring(kItems) + L" items.");
    EXPECT_TRUE(ItemKeys().empty());
}

TEST_F(KeyOperationsTest, NewTargetFileNamedFromTheDefaultDirectory) {
    PutItemKeys();
    SetLink(0, fs::path());
    m_app->WriteProfileInt(L"Settings", L"PrimKeyStoreType", 1);
    m_app->WriteProfileString(L"Settings", L"PrimKeyDirectory", Str(m_dir->path()));
    std::ofstream(m_dir->path() / "Customers.ov").put('x');
    m_host.script = [](CScriptedConvert& d) { d.Press({IDCANCEL}); };
    ConvertPrimaryKeyStorage(m_host);
    EXPECT_EQ(m_host.shown.targetFile, Str(m_dir->path() / "Customers1.ov"));
}

}  // namespace
