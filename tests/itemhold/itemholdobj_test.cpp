// The Itemhold object inside this program: the message level filter, the events' arguments,
// the cancel protocol, the configuration setters (called by DISPID) and the application's
// message boxes.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "com/safearray.h"
#include "framework/core/adminoptions.h"
#include "itemhold/itemholdobj.h"
#include "support/itemhold_sink.h"
#include "support/scoped_home.h"
#include "ui/msgbox.h"

namespace {

using itemhold::CItemhold;
using orv::MessageBoxSink;
using orvtest::RecordingSink;

// A SAFEARRAY of texts in a VARIANT (also an empty one).
VARIANT TextArray(const std::vector<const wchar_t*>& texts) {
    VARIANT v;
    VariantInit(&v);
    SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, ULONG(texts.size()));
    for (LONG i = 0; i < LONG(texts.size()); ++i) {
        BSTR text = SysAllocString(texts[std::size_t(i)]);
        SafeArrayPutElement(array, &i, text);
        SysFreeString(text);
    }
    v.vt = VT_ARRAY | VT_BSTR;
    v.parray = array;
    return v;
}

// Each test has a home of its own: the folder links and settings it writes are gone with it.
class ItemholdObjectTest : public orvtest::ItemholdAppTest {
protected:
    void SetUp() override {
        m_home = std::make_unique<orvtest::ScopedHome>("itemholdobj");
        ItemholdAppTest::SetUp();
        ASSERT_EQ(CComObject<CItemhold>::CreateInstance(&m_object), S_OK);
        m_object->AddRef();
        m_cookie = orvtest::AdviseSink(m_object->GetUnknown(), m_sink);
        ASSERT_NE(m_cookie, 0u);
    }
    void TearDown() override {
        AtlUnadvise(m_object->GetUnknown(), DIID__IItemholdEvents, m_cookie);
        m_object->Release();
        ItemholdAppTest::TearDown();
        m_home.reset();
    }
    std::unique_ptr<orvtest::ScopedHome> m_home;
    HRESULT Invoke(DISPID id, std::vector<VARIANT> args) {
        DISPPARAMS params{args.empty() ? nullptr : args.data(), nullptr, UINT(args.size()), 0};
        return static_cast<IItemhold*>(m_object)->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD,
                                                         &params, nullptr, nullptr, nullptr);
    }
    HRESULT Connect(int level) {
        VARIANT args[7];
        for (auto& a : args) VariantInit(&a);
        args[0].vt = VT_I4;
        args[0].lVal = level;
        for (int i = 1; i < 6; ++i) {
            args[i].vt = VT_BSTR | VT_BYREF;
            args[i].pbstrVal = &m_empty;
        }
        args[6].vt = VT_DISPATCH;
        args[6].pdispVal = nullptr;
        return Invoke(DISPID_ITEMHOLD_CONNECT, std::vector<VARIANT>(args, args + 7));
    }
    // Starts a run at the level: Connect of a folder without a link fails (2022) after it has
    // reset the run; the error's event is dropped from the record.
    void StartUnlinkedRun(int level) {
        const std::size_t before = m_sink.calls.size();
        EXPECT_EQ(Connect(level), E_FAIL);
        ASSERT_EQ(m_sink.calls.size(), before + 1);
        EXPECT_EQ(m_sink.calls.back().args[1].text,
                  L"There is no information about the link beteen this folder and a database table.");
        m_sink.calls.pop_back();
    }

    CComObject<CItemhold>* m_object = nullptr;
    RecordingSink m_sink;
    DWORD m_cookie = 0;
    BSTR m_empty = nullptr;
};

// ---- message levels -------------------------------------------------------------------------

// IItemhold stays as it was published; the save stamps are on an interface of their own.
TEST_F(ItemholdObjectTest, TheSaveStampsAreOnAnInterfaceOfTheirOwn) {
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR name[] = {const_cast<LPOLESTR>(L"GetChangeStamps")};
    EXPECT_EQ(static_cast<IItemhold*>(m_object)->GetIDsOfNames(IID_NULL, name, 1, 0, &id), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(Invoke(29, {}), DISP_E_MEMBERNOTFOUND);
    IItemholdStamps* stamps = nullptr;
    ASSERT_EQ(m_object->GetUnknown()->QueryInterface(IID_IItemholdStamps, reinterpret_cast<void**>(&stamps)), S_OK);
    VARIANT ids, times;
    VariantInit(&ids);
    VariantInit(&times);
    EXPECT_EQ(stamps->GetChangeStamps(&ids, &times), S_OK);
    VariantClear(&ids);
    VariantClear(&times);
    stamps->Release();
}

TEST_F(ItemholdObjectTest, EachKindOfMessageReachesTheSinksOnlyAtItsLevels) {
    struct Kind {
        const char* name;
        std::function<BOOL(CItemhold&)> show;
        DISPID id;
        LONG status;  // SetMessage's status, 0 for the other events
        std::vector<int> levels;
    };
    const std::vector<Kind> kinds = {
        {"status", [](CItemhold& o) { return o.ShowStatus(L"s"); }, DISPID_EVENT_SETSTATUSMESSAGE, 0, {0}},
        {"progress", [](CItemhold& o) { return o.ShowProgress(7); }, DISPID_EVENT_SETPROGRESSPOSITION, 0, {0, 3, 4}},
        {"progress text", [](CItemhold& o) { return o.ShowProgressText(7, L"p"); },
         DISPID_EVENT_SETPROGRESSPOSITIONWITHTEXT, 0, {0, 3, 4}},
        {"warning", [](CItemhold& o) { return o.ShowWarning(L"w"); }, DISPID_EVENT_SETMESSAGE, 1, {0, 2, 3}},
        {"warning id", [](CItemhold& o) { return o.ShowWarningId(2045, L"x"); }, DISPID_EVENT_SETMESSAGE, 1,
         {0, 2, 3}},
        {"error", [](CItemhold& o) { return o.ShowError(L"e"); }, DISPID_EVENT_SETMESSAGE, 2, {0, 1, 2, 3, 4}},
        {"error id", [](CItemhold& o) { return o.ShowErrorId(2030); }, DISPID_EVENT_SETMESSAGE, 2, {0, 1, 2, 3, 4}},
        {"info", [](CItemhold& o) { return o.ShowInfo(L"i"); }, DISPID_EVENT_SETMESSAGE, -1, {0, 1, 2, 3, 4}},
    };
    for (const Kind& kind : kinds) {
        for (int level = 0; level <= 5; ++level) {
            SCOPED_TRACE(std::string(kind.name) + " at level " + std::to_string(level));
            m_sink.calls.clear();
            m_object->SetMessageLevel(level);
            EXPECT_TRUE(kind.show(*m_object));
            const bool raised = std::find(kind.levels.begin(), kind.levels.end(), level) != kind.levels.end();
            ASSERT_EQ(m_sink.calls.size(), raised ? 1u : 0u);
            if (!raised) continue;
            EXPECT_EQ(m_sink.calls[0].id, kind.id);
            if (kind.id == DISPID_EVENT_SETMESSAGE) { EXPECT_EQ(m_sink.calls[0].args[0].number, kind.status); }
        }
    }
}

TEST_F(ItemholdObjectTest, ErrorsAreCountedAtEveryLevelAndCutAtTheWarningMarker) {
    m_object->SetMessageLevel(5);
    EXPECT_TRUE(m_object->ShowError(L"one"));
    EXPECT_TRUE(m_object->ShowErrorId(2030));
    EXPECT_EQ(m_object->GetErrorCount(), 2);
    EXPECT_TRUE(m_sink.calls.empty());

    m_object->SetMessageLevel(1);
    EXPECT_TRUE(m_object->ShowError(L"Value too long:END_WARNING_ONLY details"));
    EXPECT_EQ(m_object->GetErrorCount(), 3);
    ASSERT_EQ(m_sink.calls.size(), 1u);
    EXPECT_EQ(m_sink.calls[0].args[1].text, L"Value too long");

    // An id's text takes the argument in its place.
    m_object->SetMessageLevel(0);
    EXPECT_TRUE(m_object->ShowWarningId(IDS_ITEMHOLD_DISTLIST_SKIPPED, L"Team"));
    EXPECT_EQ(m_sink.calls.back().args[1].text, L"Item ignored because it is a Distribution list:Team");
}

// ---- event arguments ------------------------------------------------------------------------

TEST_F(ItemholdObjectTest, EventsCarryTheirArgumentsLastParameterFirst) {
    EXPECT_EQ(m_object->Fire_SetProgressRange(250), S_OK);
    BSTR text = SysAllocString(L"Delete?");
    LONG answer = 0;
    m_sink.m_yesNoAnswer = 6;
    EXPECT_EQ(m_object->Fire_YesNoDlg(&text, &answer), S_OK);
    EXPECT_EQ(answer, 6);  // written back through the reference
    m_object->SetMessageLevel(0);
    EXPECT_TRUE(m_object->ShowProgressText(12, L"Item 12"));
    VARIANT names;
    VariantInit(&names);
    VARIANT indexes;
    VariantInit(&indexes);
    VARIANT_BOOL yes = VARIANT_FALSE;
    EXPECT_EQ(m_object->Fire_ShowCheckItDlg(&names, &text, &yes, &indexes), S_OK);
    EXPECT_EQ(yes, VARIANT_TRUE);
    SysFreeString(text);

    ASSERT_EQ(m_sink.calls.size(), 4u);
    struct Expected {
        DISPID id;
        std::vector<VARTYPE> types;
    };
    const Expected expected[] = {
        {DISPID_EVENT_SETPROGRESSRANGE, {VT_I4, VT_I4}},
        {DISPID_EVENT_YESNODLG, {VT_I4 | VT_BYREF, VT_UI4, VT_BSTR | VT_BYREF}},
        {DISPID_EVENT_SETPROGRESSPOSITIONWITHTEXT, {VT_BSTR | VT_BYREF, VT_I4}},
        {DISPID_EVENT_SHOWCHECKITDLG, {VT_VARIANT | VT_BYREF, VT_BOOL | VT_BYREF, VT_BSTR | VT_BYREF,
                                       VT_VARIANT | VT_BYREF}},
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(m_sink.calls[i].id, expected[i].id);
        EXPECT_EQ(m_sink.calls[i].lcid, 0x400u);
        ASSERT_EQ(m_sink.calls[i].args.size(), expected[i].types.size());
        for (std::size_t a = 0; a < expected[i].types.size(); ++a)
            EXPECT_EQ(m_sink.calls[i].args[a].vt, expected[i].types[a]) << "argument " << a;
    }
    EXPECT_EQ(m_sink.calls[0].args[0].number, 250);  // nMax
    EXPECT_EQ(m_sink.calls[0].args[1].number, 0);    // nMin, always 0
    EXPECT_EQ(m_sink.calls[1].args[1].number, 36);   // MB_YESNO | MB_ICONQUESTION
    EXPECT_EQ(m_sink.calls[1].args[2].text, L"Delete?");
    EXPECT_EQ(m_sink.calls[2].args[0].text, L"Item 12");
    EXPECT_EQ(m_sink.calls[2].args[1].number, 12);
}

// ---- cancel protocol ------------------------------------------------------------------------

TEST_F(ItemholdObjectTest, AbortFromASinkCancelsTheRunUntilTheNextConnect) {
    StartUnlinkedRun(0);
    m_sink.Answer({S_FALSE, E_FAIL, E_ABORT, S_OK, S_OK});
    EXPECT_TRUE(m_object->ShowWarning(L"first"));   // S_FALSE: goes on
    EXPECT_TRUE(m_object->ShowInfo(L"second"));     // another failure: goes on
    EXPECT_FALSE(m_object->ShowWarning(L"third"));  // E_ABORT
    EXPECT_TRUE(m_object->IsCancelled());
    // Later answers are not looked at again; the operations not raised at a level say FALSE too.
    EXPECT_FALSE(m_object->ShowInfo(L"fourth"));
    EXPECT_FALSE(m_object->ShowProgress(3));
    m_object->SetMessageLevel(5);
    EXPECT_FALSE(m_object->ShowWarning(L"not raised"));
    EXPECT_EQ(m_sink.calls.size(), 5u);

    // The next Connect starts a run of its own.
    StartUnlinkedRun(1);
    EXPECT_FALSE(m_object->IsCancelled());
    EXPECT_EQ(m_object->GetErrorCount(), 1);  // the unlinked folder's error of this Connect only
    EXPECT_EQ(m_object->GetMessageLevel(), 1);
    EXPECT_TRUE(m_object->IsConnected());
    EXPECT_TRUE(m_object->ShowError(L"after"));
}

TEST_F(ItemholdObjectTest, WithSeveralSinksTheLastAnswerCounts) {
    RecordingSink second;
    DWORD cookie = orvtest::AdviseSink(m_object->GetUnknown(), second);
    ASSERT_NE(cookie, 0u);
    m_sink.Answer({E_ABORT, S_OK});
    second.Answer({S_OK, E_ABORT});
    EXPECT_TRUE(m_object->ShowInfo(L"first"));
    EXPECT_FALSE(m_object->ShowInfo(L"second"));
    EXPECT_EQ(m_sink.calls.size(), 2u);
    EXPECT_EQ(second.calls.size(), 2u);
    AtlUnadvise(m_object->GetUnknown(), DIID__IItemholdEvents, cookie);
}

TEST_F(ItemholdObjectTest, WarningListIsFlushedUntilOneIsCancelled) {
    CStringArray warnings;
    warnings.Add(L"a");
    warnings.Add(L"b");
    warnings.Add(L"c");
    m_sink.Answer({S_OK, E_ABORT});
    EXPECT_FALSE(m_object->FlushFieldWarnings(warnings, nullptr));
    EXPECT_EQ(m_sink.calls.size(), 2u);
    EXPECT_EQ(warnings.GetSize(), 0);

    // At level 1 nothing is raised and the list is emptied all the same.
    StartUnlinkedRun(1);
    warnings.Add(L"d");
    EXPECT_TRUE(m_object->FlushFieldWarnings(warnings, nullptr));
    EXPECT_EQ(m_sink.calls.size(), 2u);
    EXPECT_EQ(warnings.GetSize(), 0);
}

TEST_F(ItemholdObjectTest, AfterSaveOptionsWarnBeforeAStore) {
    EXPECT_TRUE(m_object->WarnAfterSaveOptions());
    EXPECT_TRUE(m_sink.calls.empty());
    m_object->m_deleteAfterSave = TRUE;
    EXPECT_TRUE(m_object->WarnAfterSaveOptions());
    ASSERT_EQ(m_sink.calls.size(), 1u);
    EXPECT_EQ(m_sink.calls[0].args[1].text,
              L"\"Delete after save\" option is enabled!. Outlook Items will be deleted after save!");
}

// ---- configuration --------------------------------------------------------------------------

TEST_F(ItemholdObjectTest, SettingsFlagIsOnOnlyWhenItsEntryReadsExactlyOne) {
    using itemhold::ItemholdOption;
    struct Case {
        std::vector<const wchar_t*> entries;
        std::vector<ItemholdOption> on;
    };
    const Case cases[] = {
        {{L"0", L"0", L"0", L"", L"", L"0", L"0", L"0", L"", L"0", L"0", L"0", L"0", L"0", L"0", L"0"}, {}},
        {{L"1", L"01", L"2", L"1", L"1", L"yes", L"1 ", L" 1", L"", L"1", L"1", L"-1", L"0", L"0", L"0", L"1"},
         {itemhold::kOptNoPrivate, itemhold::kOptNoOutlookUpdate, itemhold::kOptDelDbRecord,
          itemhold::kOptBlockDeleteConfirm, itemhold::kOptBlockDbDeleteConfirm, itemhold::kOptDeleteAllBeforeLoadAll,
          itemhold::kOptUpdateOnly}},
        // Eleven entries still reach position 10; 11 and 15 are then off.
        {{L"0", L"0", L"1", L"", L"", L"1", L"0", L"0", L"", L"0", L"1"},
         {itemhold::kOptNoDbUpdate, itemhold::kOptDelOutlookItem, itemhold::kOptDeleteAllBeforeLoadAll}},
        {{}, {}},
    };
    const ItemholdOption all[] = {itemhold::kOptNoPrivate,          itemhold::kOptNoOutlookUpdate,
                                  itemhold::kOptNoDbUpdate,         itemhold::kOptDelOutlookItem,
                                  itemhold::kOptDelDbRecord,        itemhold::kOptBlockDeleteConfirm,
                                  itemhold::kOptBlockDbDeleteConfirm, itemhold::kOptDeleteAllBeforeLoadAll,
                                  itemhold::kOptDeleteAllBeforeStoreAll, itemhold::kOptUpdateOnly};
    int caseNumber = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(caseNumber++);
        // Every flag on first, so that "off" is seen being set.
        VARIANT allOn = TextArray(std::vector<const wchar_t*>(16, L"1"));
        ASSERT_EQ(m_object->SetSettings(&allOn), S_OK);
        VariantClear(&allOn);
        VARIANT settings = TextArray(c.entries);
        VARIANT byRef;
        VariantInit(&byRef);
        byRef.vt = VT_VARIANT | VT_BYREF;
        byRef.pvarVal = &settings;
        ASSERT_EQ(Invoke(DISPID_ITEMHOLD_SETSETTINGS, {byRef}), S_OK);
        VariantClear(&settings);
        for (ItemholdOption option : all) {
            const bool on = std::find(c.on.begin(), c.on.end(), option) != c.on.end();
            EXPECT_EQ(m_object->GetOption(option) != FALSE, on) << "position " << int(option);
        }
    }
}

TEST_F(ItemholdObjectTest, SettingsPositionEightIsTheQueryTimeout) {
    struct Case {
        std::vector<const wchar_t*> entries;
        int timeout;
    };
    auto withTimeout = [](const wchar_t* t) {
        return std::vector<const wchar_t*>{L"0", L"0", L"0", L"", L"", L"0", L"0", L"0", t};
    };
    const Case cases[] = {
        {withTimeout(L"299"), 299}, {withTimeout(L"300"), 300},  {withTimeout(L"3600"), 3600},
        {withTimeout(L"0"), 0},     {withTimeout(L""), 0},       {withTimeout(L"-5"), 30},
        {withTimeout(L"99999999999"), INT_MAX},                  {withTimeout(L"45s"), 45},
        {{L"0", L"0"}, 45},  // a shorter array leaves the time-out as it was
    };
    for (const Case& c : cases) {
        VARIANT settings = TextArray(c.entries);
        ASSERT_EQ(m_object->SetSettings(&settings), S_OK);
        VariantClear(&settings);
        int timeout = -1;
        m_object->GetConnection().GetTimeout(&timeout);
        EXPECT_EQ(timeout, c.timeout) << (c.entries.size() > 8 ? orv::WideToUtf8(c.entries[8]) : "short");
    }
}

TEST_F(ItemholdObjectTest, FilterUserAndOutlookFilterAreKeptAndEmptiedByMissingTexts) {
    BSTR where = SysAllocString(L"ACTIVE=1");
    VARIANT_BOOL updates = VARIANT_TRUE, deletes = 1;  // only VARIANT_TRUE counts as on
    ASSERT_EQ(m_object->SetWhereFilter(&where, &updates, &deletes), S_OK);
    EXPECT_EQ(m_object->GetWhereFilter(), L"ACTIVE=1");
    EXPECT_TRUE(m_object->IgnoreWhereForUpdates());
    EXPECT_FALSE(m_object->IgnoreWhereForDeletes());
    ASSERT_EQ(m_object->SetWhereFilter(nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(m_object->GetWhereFilter(), L"");
    EXPECT_TRUE(m_object->IgnoreWhereForUpdates());  // a missing flag is left as it is
    SysFreeString(where);

    BSTR user = SysAllocString(L"Ann"), mail = SysAllocString(L"ann@example.org");
    ASSERT_EQ(m_object->SetOutlookUser(&user, &mail), S_OK);
    EXPECT_EQ(m_object->GetOutlookUserInfo()->m_userName, L"Ann");
    EXPECT_EQ(m_object->GetOutlookUserInfo()->m_email, L"ann@example.org");
    ASSERT_EQ(m_object->SetOutlookUser(nullptr, &mail), S_OK);
    EXPECT_EQ(m_object->GetOutlookUserInfo()->m_userName, L"");
    SysFreeString(user);
    SysFreeString(mail);

    BSTR filter = SysAllocString(L"[Categories] = 'Sync'");
    VARIANT arg;
    VariantInit(&arg);
    arg.vt = VT_BSTR | VT_BYREF;
    arg.pbstrVal = &filter;
    ASSERT_EQ(Invoke(DISPID_ITEMHOLD_SETOUTLOOKFILTER, {arg}), S_OK);
    EXPECT_EQ(m_object->GetOutlookFilter(), L"[Categories] = 'Sync'");
    SysFreeString(filter);
}

// ---- the application's boxes ----------------------------------------------------------------

using ItemholdBoxes = orvtest::ItemholdAppTest;

TEST_F(ItemholdBoxes, BlockMessageBoxSilencesPlainBoxesOnly) {
    m_app->WriteProfileInt(GetAdminOptionsSection(), L"BlockMessageBox", 1);
    EXPECT_EQ(m_app->DoMessageBox(L"Note", MB_OK | MB_ICONINFORMATION, 0), IDIGNORE);
    EXPECT_EQ(MessageBoxSink::ShownCount(), 0u);
    MessageBoxSink::ScriptAnswers({IDYES});
    EXPECT_EQ(m_app->DoMessageBox(L"Go on?", MB_YESNO, 0), IDYES);
    ASSERT_EQ(MessageBoxSink::ShownCount(), 1u);
    EXPECT_EQ(MessageBoxSink::Shown()[0].caption, L"Orvantis");

    m_app->WriteProfileInt(GetAdminOptionsSection(), L"BlockMessageBox", 0);
    MessageBoxSink::ScriptAnswers({IDOK});
    EXPECT_EQ(m_app->DoMessageBox(L"Note", MB_OK, 0), IDOK);
    EXPECT_EQ(MessageBoxSink::ShownCount(), 2u);
}

}  // namespace

namespace {

TEST_F(ItemholdBoxes, DebugFlagIsReadFromTheAdministratorOptions) {
    EXPECT_EQ(m_app->GetDebugFlag(), 0);
    m_app->WriteProfileInt(GetAdminOptionsSection(), L"DEBUG", 1);
    m_app->ReadDebugFlag();
    EXPECT_EQ(m_app->GetDebugFlag(), 1);
    m_app->WriteProfileInt(GetAdminOptionsSection(), L"DEBUG", 0);
}

}  // namespace

namespace {

// ---- the folder link's field and key descriptions -------------------------------------------

class FolderLinkWriteTest : public ItemholdObjectTest {
protected:
    CString Read(const wchar_t* subsection, const wchar_t* name) {
        CString section = L"Folders\\" + CString(m_folder);
        if (subsection) section += CString(L"\\") + subsection;
        return m_app->GetProfileString(section, name, L"<none>");
    }
    HRESULT SetFields(const std::vector<const wchar_t*>& entries, VARIANT_BOOL ansi = VARIANT_TRUE) {
        VARIANT fields = TextArray(entries);
        BSTR id = SysAllocString(m_folder), source = SysAllocString(L"Sales"), table = SysAllocString(L"CONTACTS");
        HRESULT hr = m_object->SetOutlookFields(&id, &fields, &source, &table, ansi);
        SysFreeString(id);
        SysFreeString(source);
        SysFreeString(table);
        VariantClear(&fields);
        return hr;
    }
    HRESULT SetKeys(const std::vector<const wchar_t*>& entries) {
        VARIANT keys = TextArray(entries);
        BSTR id = SysAllocString(m_folder);
        HRESULT hr = m_object->SetPrimaryKeys(&id, &keys);
        SysFreeString(id);
        VariantClear(&keys);
        return hr;
    }
    const wchar_t* m_folder = L"00CC01";
};

TEST_F(FolderLinkWriteTest, FieldGroupsOfSevenAreWrittenOrRemoved) {
    // 13 entries: no multiple of seven, nothing written.
    std::vector<const wchar_t*> thirteen(13, L"x");
    EXPECT_EQ(SetFields(thirteen), E_INVALIDARG);
    EXPECT_EQ(m_sink.calls.back().args[1].text, L"An error occured during data conversion (array).");
    EXPECT_EQ(Read(nullptr, L"Table"), L"<none>");

    EXPECT_EQ(SetFields({L"Subject", L"TITLE", L"12", L"50", L"0", L"0", L"",                             //
                         L"Code(User Defined Type)1", L"CODE", L"4", L"10", L"0", L"1", L"[UTC_DB_VALUES]"},
                        VARIANT_FALSE),
              S_OK);
    EXPECT_EQ(Read(nullptr, L"DataSource"), L"Sales");
    EXPECT_EQ(Read(nullptr, L"Table"), L"CONTACTS");
    EXPECT_EQ(Read(nullptr, L"ANSISQL"), L"0");
    EXPECT_EQ(Read(L"LinkedFields", L"Subject"), L"TITLE\t12\t50\t0\t0\t");
    EXPECT_EQ(Read(L"LinkedFields", L"Code(User Defined Type)1"), L"CODE\t4\t10\t0\t1\t[UTC_DB_VALUES]");
    EXPECT_EQ(Read(nullptr, L"[Linked User Defined Fields]"), L"Code(User Defined Type)1");

    // An empty column removes the mapping; no mapped user field leaves the list as it was.
    EXPECT_EQ(SetFields({L"Subject", L"", L"", L"", L"", L"", L""}), S_OK);
    EXPECT_EQ(Read(L"LinkedFields", L"Subject"), L"<none>");
    EXPECT_EQ(Read(nullptr, L"ANSISQL"), L"1");
    EXPECT_EQ(Read(nullptr, L"[Linked User Defined Fields]"), L"Code(User Defined Type)1");

    BSTR id = SysAllocString(m_folder);
    EXPECT_EQ(m_object->SetOutlookFields(&id, nullptr, nullptr, nullptr, VARIANT_TRUE), E_INVALIDARG);
    SysFreeString(id);
}

TEST_F(FolderLinkWriteTest, KeyGroupsOfSixDecideWhetherTheFolderIsLinked) {
    EXPECT_EQ(SetKeys({L"ID", L"4", L"10", L"1", L"1", L"", L"NR"}), E_INVALIDARG);
    EXPECT_EQ(Read(nullptr, L"MandatoryKey"), L"<none>");

    EXPECT_EQ(SetKeys({L"ID", L"4", L"10", L"1", L"1", L"", L"NR", L"", L"", L"", L"", L""}), S_OK);
    EXPECT_EQ(Read(L"MandatoryKey", L"ID"), L"4\t10\t1\t1\t");
    EXPECT_EQ(Read(L"MandatoryKey", L"NR"), L"<none>");
    EXPECT_EQ(Read(nullptr, L"MandatoryKey"), L"ID\tNR");  // every group's column, in order
    BSTR id = SysAllocString(m_folder);
    VARIANT linked;
    VariantInit(&linked);
    ASSERT_EQ(m_object->IsLinked(&id, &linked), S_OK);
    EXPECT_EQ(linked.boolVal, VARIANT_TRUE);

    // An empty array unlinks the folder; the descriptions of other columns stay.
    EXPECT_EQ(SetKeys({}), S_OK);
    EXPECT_EQ(Read(nullptr, L"MandatoryKey"), L"");
    EXPECT_EQ(Read(L"MandatoryKey", L"ID"), L"4\t10\t1\t1\t");
    ASSERT_EQ(m_object->IsLinked(&id, &linked), S_OK);
    EXPECT_EQ(linked.boolVal, VARIANT_FALSE);
    SysFreeString(id);
}

TEST_F(FolderLinkWriteTest, KeyDefinitionOfTheLoadedLinksOnlyForTheFoldersSourceAndTable) {
    ASSERT_EQ(SetFields({}), S_OK);
    auto add = [this](const wchar_t* column, int sqlType, int size, int mandatory, int key, const wchar_t* statement) {
        auto* link = new itemhold::CDB_FieldLink();
        link->m_columnName = column;
        link->m_sqlType = sqlType;
        link->m_columnSize = size;
        link->m_mandatory = mandatory;
        link->m_key = key;
        link->m_newValueStatement = statement;
        m_object->GetFieldLinks().Add(link);
    };
    add(L"ID", 4, 10, 1, 1, L"SELECT MAX(ID)+1 FROM CONTACTS");
    add(L"TITLE", 12, 50, 0, 0, L"");
    add(L"OWNER", 12, 20, 1, 0, L"");

    struct Case {
        const wchar_t* source;
        const wchar_t* table;
        std::vector<std::wstring> expected;  // empty: the output is left alone
    };
    const Case cases[] = {
        {L"sales", L"contacts",
         {L"ID", L"4", L"10", L"SELECT MAX(ID)+1 FROM CONTACTS", L"1", L"1", L"OWNER", L"12", L"20", L"", L"1", L"0"}},
        {L"Other", L"CONTACTS", {}},
        {L"Sales", L"ORDERS", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(orv::WideToUtf8(c.source) + "/" + orv::WideToUtf8(c.table));
        BSTR id = SysAllocString(m_folder), source = SysAllocString(c.source), table = SysAllocString(c.table);
        VARIANT out;
        VariantInit(&out);
        out.vt = VT_I4;
        out.lVal = 99;
        ASSERT_EQ(m_object->GetDefinitionPrimaryKeys(&id, &out, &source, &table), S_OK);
        SysFreeString(id);
        SysFreeString(source);
        SysFreeString(table);
        if (c.expected.empty()) {
            EXPECT_EQ(out.vt, VT_I4);
            continue;
        }
        ASSERT_EQ(out.vt, VT_ARRAY | VT_BSTR);
        std::vector<std::wstring> got;
        for (LONG i = 0; i < LONG(out.parray->rgsabound[0].cElements); ++i) {
            BSTR text = nullptr;
            SafeArrayGetElement(out.parray, &i, &text);
            got.emplace_back(text ? text : L"");
            SysFreeString(text);
        }
        EXPECT_EQ(got, c.expected);
        VariantClear(&out);
    }
}

TEST_F(ItemholdObjectTest, FieldWithoutALoadedLinkIsNotReadOnly) {
    BSTR field = SysAllocString(L"Subject");
    VARIANT_BOOL readOnly = VARIANT_TRUE;
    ASSERT_EQ(m_object->IsReadOnlyField(&field, &readOnly), S_OK);
    EXPECT_EQ(readOnly, VARIANT_FALSE);
    EXPECT_EQ(m_object->IsReadOnlyField(&field, nullptr), E_INVALIDARG);
    SysFreeString(field);
}

}  // namespace
