// Whole runs as the database interface drives them, on every driver: Load and Save of a
// connected object with their arguments, the sink's answers scripted, and both sides read
// afterwards (the table's rows, the folder's items and their stored keys) with the summaries
// of the run and of Disconnect. Load all into an empty and into a filled folder (unmatched
// items kept, offered for deletion, deleted unasked; the folder emptied first); Store all into
// an empty and a filled table with keys of a new-value statement and keys the database
// assigns; the selected items taken last first, the ones outside the Outlook filter passed
// over, and a selection flag other than VARIANT_TRUE running over all items; the after-save
// delete and move; the items' attachments stored into the attachment table or its files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "framework/core/utilities.h"
#include "framework/outlook/itemobjects.h"
#include "framework/outlook/keycache.h"
#include "itemhold/runpoints.h"
#include "mapi/mapitags.h"
#include "mapi/mapiutil.h"
#include "run_fixture.h"
#include "support/test_env.h"

namespace {

namespace fs = std::filesystem;
namespace ol = orv::outlook;
using oltest::Obj;
using orvtest::RunItem;
using Keyed = std::map<std::wstring, std::wstring>;
using Texts = std::vector<std::wstring>;

constexpr int kNoOptions = -1;
using itemhold::kOptDelOutlookItem;
using itemhold::kOptBlockDeleteConfirm;
using itemhold::kOptDeleteAllBeforeLoadAll;
using itemhold::kOptDeleteAllBeforeStoreAll;
using itemhold::kOptBlockDbDeleteConfirm;
constexpr LONG kYes = 6;
constexpr LONG kNo = 7;

// Where the key values of inserted rows come from.
enum class KeySource {
    Statement,  // a new-value statement run before the insert
    Assigned,   // the database assigns them; "[AUTO INCREMENT]" reads them back after the insert
};
const char* KeySourceName(KeySource keys) { return keys == KeySource::Statement ? "statement keys" : "assigned keys"; }

// The fixture's sink, answering the check-list question as the test scripts it: every event
// is recorded by (and answered through) the recording sink it wraps.
class CheckListSink : public orvtest::RecordingSink {
public:
    explicit CheckListSink(orvtest::RecordingSink& recorder) : m_recorder(recorder) {}
    STDMETHOD(Invoke)(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO* info, UINT* argError) override {
        const bool question = id == DISPID_EVENT_SHOWCHECKITDLG && params && params->cArgs == 4;
        CStringArray lines;
        if (question && params->rgvarg[3].pvarVal) VariantToStringArray(params->rgvarg[3].pvarVal, lines);
        const HRESULT hr = m_recorder.Invoke(id, iid, lcid, flags, params, result, info, argError);
        if (question) {
            Texts asked;
            for (INT_PTR i = 0; i < lines.GetSize(); ++i) asked.emplace_back(lines[i].GetString());
            questions.push_back(asked);
            *params->rgvarg[1].pboolVal = checkYes ? VARIANT_TRUE : VARIANT_FALSE;
            // Yes ticks every line.
            CStringArray positions;
            for (INT_PTR i = 0; checkYes && i < lines.GetSize(); ++i) {
                CString position;
                position.Format(L"%d", static_cast<int>(i));
                positions.Add(position);
            }
            StringArrayToVariant(positions, params->rgvarg[0].pvarVal);
        }
        return hr;
    }

    bool checkYes = true;
    std::vector<Texts> questions;

private:
    orvtest::RecordingSink& m_recorder;
};

class RunPaths : public orvtest::RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(AnswerCheckLists());
    }

    // A new linked folder (and object) answered by the check-list sink.
    void NewFolder(LONG itemType, const wchar_t* name) {
        ASSERT_NO_FATAL_FAILURE(UseFolder(itemType, name));
        ASSERT_NO_FATAL_FAILURE(AnswerCheckLists());
        m_checkList.questions.clear();
    }
    void AnswerCheckLists() {
        AtlUnadvise(m_object->GetUnknown(), DIID__IItemholdEvents, m_cookie);
        m_cookie = orvtest::AdviseSink(m_object->GetUnknown(), m_checkList);
        ASSERT_NE(m_cookie, 0u);
    }

    // The options (one position or none), then Connect, as the database interface calls them.
    void Connected(int option = kNoOptions, int second = kNoOptions) {
        if (option == kNoOptions)
            SetOptions({});
        else if (second == kNoOptions)
            SetOptions({option});
        else
            SetOptions({option, second});
        ASSERT_EQ(ConnectObject(), S_OK) << orv::WideToUtf8(ErrorDescription());
    }

    HRESULT LoadRun(VARIANT_BOOL selectedOnly = VARIANT_FALSE) {
        m_sink.calls.clear();
        return m_object->Load(m_folder.get(), selectedOnly, VARIANT_FALSE);
    }
    HRESULT SaveRun(VARIANT_BOOL selectedOnly = VARIANT_FALSE) {
        m_sink.calls.clear();
        return m_object->Save(m_folder.get(), selectedOnly);
    }
    void ExpectNoErrors() {
        for (const auto& text : Messages(kError)) ADD_FAILURE() << orv::WideToUtf8(text);
    }

    // Disconnect and the number of items its summary counts (-1: no summary of either form).
    int DisconnectedItems() {
        m_sink.calls.clear();
        EXPECT_EQ(m_object->Disconnect(), S_OK);
        static const std::wregex summary(
            L"Disconnected from database\\. Time Elapsed:\\d+ min\\. \\d+ sec\\. Start:.+ End:.+ Items:(\\d+)"
            L"( Items/second:\\d+)?");
        for (const auto& text : Messages(kInfo)) {
            std::wsmatch match;
            if (std::regex_match(text, match, summary)) return std::stoi(match[1].str());
        }
        return -1;
    }
    // The run's summary line that starts so, after "Summary:" ("" when there is none).
    std::wstring Summary(const wchar_t* start) const {
        const Texts infos = Messages(kInfo);
        for (std::size_t i = 1; i < infos.size(); ++i)
            if (infos[i].rfind(start, 0) == 0 && infos[i - 1] == L"Summary:") return infos[i];
        return L"";
    }
    std::wstring LoadSummary() const { return Summary(L"->Successfully loaded "); }
    std::wstring StoreSummary() const { return Summary(L"-> Successfully saved "); }
    std::vector<LONG> ProgressPositions() const {
        std::vector<LONG> positions;
        for (const auto& call : m_sink.calls)
            if (call.id == DISPID_EVENT_SETPROGRESSPOSITION && call.args.size() == 1)
                positions.push_back(call.args[0].number);
        return positions;
    }
    Texts YesNoQuestions() const {
        Texts texts;
        for (const auto& call : m_sink.calls)
            if (call.id == DISPID_EVENT_YESNODLG && call.args.size() == 3) texts.push_back(call.args[2].text);
        return texts;
    }
    // The status texts that start so, in order.
    Texts StatusesStarting(const wchar_t* start) const {
        Texts texts;
        for (const auto& text : StatusTexts())
            if (text.rfind(start, 0) == 0) texts.push_back(text);
        return texts;
    }

    // ---- the table ----
    // The table's rows: id -> title.
    Keyed Rows() {
        Keyed rows;
        EXPECT_TRUE(m_db.ExecDirect(L"SELECT id, title FROM runs ORDER BY id"));
        while (m_db.FetchNext()) {
            CString id, title;
            m_db.GetColumnText(1, id, DBFT_VARCHAR);
            m_db.GetColumnText(2, title, DBFT_VARCHAR);
            rows[id.GetString()] = title.GetString();
        }
        m_db.CloseStatement();
        return rows;
    }
    // The table made anew for the keys of new rows: a statement giving the next id, or a table
    // whose database assigns it.
    void UseKeys(KeySource keys) {
        m_keys = keys;
        Exec(L"DROP TABLE runs");
        if (keys == KeySource::Statement) {
            Exec(L"CREATE TABLE runs (id INTEGER NOT NULL PRIMARY KEY, title VARCHAR(50))");
            KeyStatement(L"SELECT COALESCE(MAX(id), 0) + 1 FROM runs");
            return;
        }
        switch (backend()) {
            case orvtest::Backend::Sqlite:
                Exec(L"CREATE TABLE runs (id INTEGER PRIMARY KEY AUTOINCREMENT, title VARCHAR(50))");
                KeyStatement(L"SELECT last_insert_rowid() [AUTO INCREMENT]");
                break;
            case orvtest::Backend::Pg:
                Exec(L"CREATE TABLE runs (id SERIAL PRIMARY KEY, title VARCHAR(50))");
                KeyStatement(L"SELECT lastval() [AUTO INCREMENT]");
                break;
            case orvtest::Backend::MariaDb:
                Exec(L"CREATE TABLE runs (id INTEGER AUTO_INCREMENT PRIMARY KEY, title VARCHAR(50))");
                KeyStatement(L"SELECT LAST_INSERT_ID() [AUTO INCREMENT]");
                break;
        }
    }
    // The new-value statement of the link's key column "id".
    void KeyStatement(const wchar_t* statement) {
        AfxGetApp()->WriteProfileString(m_link->SubSection(L"MandatoryKey"), L"id",
                                        CString(L"4\t4\t1\t1\t") + statement);
    }
    // The body once per kind of keys, each time in a new folder (named so, numbered) and a
    // new table.
    void ForEachKeys(const wchar_t* folderName, const std::function<void()>& body) {
        int folder = 0;
        for (KeySource keys : {KeySource::Statement, KeySource::Assigned}) {
            SCOPED_TRACE(KeySourceName(keys));
            ASSERT_NO_FATAL_FAILURE(NewFolder(ol::olTaskItem, (folderName + std::to_wstring(++folder)).c_str()));
            UseKeys(keys);
            body();
        }
    }
    // A row made beside the runs, as the keys in use make it; its id.
    std::wstring Row(const wchar_t* title) {
        if (m_keys == KeySource::Statement) {
            const int id = std::stoi(Scalar(L"SELECT COALESCE(MAX(id), 0) + 1 FROM runs").GetString());
            AddRow(id, title);
        } else {
            Exec(CString(L"INSERT INTO runs (title) VALUES ('") + title + L"')");
        }
        return Scalar(CString(L"SELECT id FROM runs WHERE title = '") + title + L"'").GetString();
    }
    // Every item carries the key of a row whose title is the item's subject.
    void ExpectItemsLinkedToRows(const std::vector<RunItem>& items) {
        const Keyed rows = Rows();
        for (const RunItem& item : items) {
            SCOPED_TRACE(orv::WideToUtf8(item.subject));
            EXPECT_EQ(item.keyNames, L"id");
            const auto row = rows.find(item.keyValues);
            ASSERT_NE(row, rows.end()) << orv::WideToUtf8(item.keyValues);
            EXPECT_EQ(row->second, item.subject);
        }
    }
    void ExpectItemsLinkedToRows() { ExpectItemsLinkedToRows(Items()); }
    // The titles of the rows, sorted.
    std::vector<std::wstring> Titles() {
        std::vector<std::wstring> titles;
        for (const auto& [id, title] : Rows()) titles.push_back(title);
        std::sort(titles.begin(), titles.end());
        return titles;
    }

    // The size of the attachment row's data ("" when it has none).
    CString DataSize() {
        return Scalar(backend() == orvtest::Backend::Pg ? L"SELECT octet_length(data) FROM run_files"
                                                        : L"SELECT length(data) FROM run_files");
    }

    // ---- the folder ----
    Obj ItemOf(const std::wstring& entryId) { return m_ns.obj(L"GetItemFromID", {entryId.c_str()}); }
    void Select(const std::vector<std::wstring>& entryIds) {
        std::vector<Obj> items;
        std::vector<IDispatch*> raw;
        for (const auto& id : entryIds) items.push_back(ItemOf(id));
        for (const Obj& item : items) raw.push_back(item.get());
        ASSERT_EQ(S_OK, ol::test::SetSelection(m_outlook.get(), raw));
    }
    void SetOutlookFilter(const wchar_t* filter) {
        BSTR text = SysAllocString(filter);
        ASSERT_EQ(m_object->SetOutlookFilter(&text), S_OK);
        SysFreeString(text);
    }
    // The deleted and changed lists of GetChanges.
    void Changes(Texts& changed, Texts& deleted) {
        VARIANT changedIds, deletedIds, addedIds;
        for (VARIANT* v : {&changedIds, &deletedIds, &addedIds}) VariantInit(v);
        ASSERT_EQ(m_object->GetChanges(&changedIds, &deletedIds, &addedIds), S_OK);
        for (auto [from, to] : {std::pair{&changedIds, &changed}, std::pair{&deletedIds, &deleted}}) {
            CStringArray texts;
            if (from->vt == (VT_ARRAY | VT_BSTR)) VariantToStringArray(from, texts);
            for (INT_PTR i = 0; i < texts.GetSize(); ++i) to->emplace_back(texts[i].GetString());
            std::sort(to->begin(), to->end());
        }
        for (VARIANT* v : {&changedIds, &deletedIds, &addedIds}) VariantClear(v);
    }

    // GetChangeStamps: each entry id with its stamp.
    std::map<std::wstring, std::wstring> ChangeStamps() {
        std::map<std::wstring, std::wstring> stamps;
        VARIANT ids, times;
        VariantInit(&ids);
        VariantInit(&times);
        EXPECT_EQ(m_object->GetChangeStamps(&ids, &times), S_OK);
        CStringArray idTexts, timeTexts;
        VariantToStringArray(&ids, idTexts);
        VariantToStringArray(&times, timeTexts);
        EXPECT_EQ(idTexts.GetSize(), timeTexts.GetSize());
        for (INT_PTR i = 0; i < idTexts.GetSize() && i < timeTexts.GetSize(); ++i)
            stamps[idTexts[i].GetString()] = timeTexts[i].GetString();
        VariantClear(&ids);
        VariantClear(&times);
        return stamps;
    }
    // The item's PR_LAST_MODIFICATION_TIME in the store, as a decimal 64-bit value.
    std::wstring StoredModificationTime(const std::wstring& entryId) {
        IMessage* message = GetItemMAPIMessage(ItemOf(entryId).get());
        if (!message) return L"no message";
        LPSPropValue prop = nullptr;
        std::wstring text = L"no time";
        if (SUCCEEDED(HrGetOneProp(message, PR_LAST_MODIFICATION_TIME, &prop)) && prop)
            text = std::to_wstring((static_cast<ULONGLONG>(prop->Value.ft.dwHighDateTime) << 32) |
                                   prop->Value.ft.dwLowDateTime);
        MAPIFreeBuffer(prop);
        message->Release();
        return text;
    }

    CheckListSink m_checkList{m_sink};
    KeySource m_keys = KeySource::Statement;
};

// ---- Load all ---------------------------------------------------------------------------------

TEST_P(RunPaths, LoadAllIntoAnEmptyFolderMakesAnItemOfEveryRowCarryingItsKey) {
    AddRow(1, L"first");
    AddRow(2, L"second");
    AddRow(3, L"third");
    const Keyed rows = Rows();
    Connected();
    ASSERT_EQ(LoadRun(), S_OK) << orv::WideToUtf8(ErrorDescription());
    ExpectNoErrors();
    EXPECT_EQ(ItemsByKey(), (Keyed{{L"1", L"first"}, {L"2", L"second"}, {L"3", L"third"}}));
    ExpectItemsLinkedToRows();
    EXPECT_EQ(LoadSummary(), L"->Successfully loaded 3 items(0 updated, 3 inserted, 0 unchanged, 0 conflict(s))");
    EXPECT_EQ(StatusesStarting(L"Inserted: ").size(), 3u);
    EXPECT_EQ(Rows(), rows);
    EXPECT_EQ(DisconnectedItems(), 3);
}

// Every item a run saved comes back with the time its last save gave it, the time the store
// keeps; a blocked change log keeps none.
TEST_P(RunPaths, TheItemsARunSavedComeBackWithTheTimesOfTheirLastSave) {
    AddRow(1, L"first");
    AddRow(2, L"second");
    Connected();
    ASSERT_EQ(LoadRun(), S_OK) << orv::WideToUtf8(ErrorDescription());
    const auto stamps = ChangeStamps();
    EXPECT_EQ(stamps.size(), 2u);
    for (const auto& [entryId, stamp] : stamps) EXPECT_EQ(StoredModificationTime(entryId), stamp);
    ASSERT_EQ(m_object->BlockChangesLog(), S_OK);
    EXPECT_TRUE(ChangeStamps().empty());
}

// Another saves an item after the store run read its values and before the run's own save of
// it (its key): the other save is kept, and the run gives that item the time 0, so that its
// change is not taken for the run's own and is stored again; an item nobody else saved keeps
// the time of the run's last save. With both kinds of keys: a statement's key goes onto the item
// before the insert and is confirmed after it, one the database assigns only after the insert.
std::function<void()> g_atRowWrite;
void AtRowWrite(const char* point) {
    if (std::string(point) != "before-row-write" || !g_atRowWrite) return;
    const std::function<void()> once = std::move(g_atRowWrite);
    g_atRowWrite = nullptr;
    once();
}

TEST_P(RunPaths, AnItemSavedElsewhereDuringItsStoreComesBackAsNotSavedByTheRunAlone) {
    ForEachKeys(L"Saved elsewhere", [&] {
        const std::wstring changedId = AddItem(L"read by the run");
        Connected();
        g_atRowWrite = [&] {
            Obj other = ItemOf(changedId);
            ASSERT_EQ(S_OK, other.put(L"Subject", L"saved elsewhere"));
            ASSERT_EQ(S_OK, other.call(L"Save"));
        };
        itemhold::SetRunPointHook(&AtRowWrite);
        const HRESULT stored = SaveRun();
        itemhold::SetRunPointHook(nullptr);
        ASSERT_EQ(stored, S_OK) << orv::WideToUtf8(ErrorDescription());
        EXPECT_FALSE(g_atRowWrite) << "the run wrote no row";
        EXPECT_EQ(Titles(), (Texts{L"read by the run"}));
        EXPECT_EQ(ItemOf(changedId).text(L"Subject"), L"saved elsewhere");
        EXPECT_EQ(ChangeStamps(), (std::map<std::wstring, std::wstring>{{changedId, L"0"}}));

        // Stored again: the change reaches the row, and the run's save is its own.
        const std::wstring otherId = AddItem(L"nobody else");
        Connected();
        ASSERT_EQ(SaveRun(), S_OK) << orv::WideToUtf8(ErrorDescription());
        EXPECT_EQ(Titles(), (Texts{L"nobody else", L"saved elsewhere"}));
        const auto stamps = ChangeStamps();
        ASSERT_EQ(stamps.count(otherId), 1u);
        EXPECT_EQ(stamps.at(otherId), StoredModificationTime(otherId));
        for (const auto& [entryId, stamp] : stamps) EXPECT_NE(stamp, L"0");
    });
}

// Matching, changed and extra items: the rows update or make items; the extra item (a key no
// row has) stays, or goes as the deletion of unmatched items and its confirmation say; an item
// without a key is never touched.
TEST_P(RunPaths, LoadAllIntoAFilledFolderKeepsOrDeletesTheUnmatchedItemsAsConfirmed) {
    struct Case {
        const char* name;
        bool deleteUnmatched;
        bool blockConfirmation;
        bool answerYes;
        bool extraDeleted;
    } cases[] = {
        {"kept", false, false, true, false},
        {"asked, yes", true, false, true, true},
        {"asked, no", true, false, false, false},
        {"unasked", true, true, true, true},
    };
    AddRow(1, L"same");
    AddRow(2, L"new title");
    AddRow(3, L"third");
    const Keyed rows = Rows();
    int folder = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(NewFolder(ol::olTaskItem, (L"Filled" + std::to_wstring(++folder)).c_str()));
        AddItem(L"same", L"id", L"1");
        AddItem(L"old title", L"id", L"2");
        const std::wstring extra = AddItem(L"extra", L"id", L"9");
        AddItem(L"by hand");
        m_checkList.checkYes = c.answerYes;
        if (!c.deleteUnmatched)
            Connected();
        else if (!c.blockConfirmation)
            Connected(kOptDelOutlookItem);
        else
            Connected(kOptDelOutlookItem, kOptBlockDeleteConfirm);

        ASSERT_EQ(LoadRun(), S_OK) << orv::WideToUtf8(ErrorDescription());
        ExpectNoErrors();
        Keyed expected{{L"", L"by hand"}, {L"1", L"same"}, {L"2", L"new title"}, {L"3", L"third"}};
        if (!c.extraDeleted) expected[L"9"] = L"extra";
        EXPECT_EQ(ItemsByKey(), expected);
        EXPECT_EQ(LoadSummary(),
                  L"->Successfully loaded 3 items(1 updated, 1 inserted, 1 unchanged, 0 conflict(s))");
        EXPECT_TRUE(Has(StatusTexts(), L"Updated: new title"));
        EXPECT_TRUE(Has(StatusTexts(), L"Updated: same (unchanged)"));
        EXPECT_TRUE(Has(StatusTexts(), L"Inserted: third"));
        // The question lists the unmatched item alone.
        const bool asked = c.deleteUnmatched && !c.blockConfirmation;
        EXPECT_EQ(m_checkList.questions, asked ? std::vector<Texts>{{L"extra"}} : std::vector<Texts>{});
        EXPECT_EQ(Has(StatusTexts(), L"Preparing delete of 1 item(s)..."), c.deleteUnmatched);
        EXPECT_EQ(StatusesStarting(L"Deleted: "), c.extraDeleted ? Texts{L"Deleted: extra"} : Texts{});
        EXPECT_EQ(Has(Messages(kWarning), L"No Outlook Items deleted"), c.deleteUnmatched && !c.answerYes);
        Texts changed, deleted;
        Changes(changed, deleted);
        EXPECT_EQ(deleted, c.extraDeleted ? Texts{extra} : Texts{});
        // The deleted item counts among the processed ones.
        EXPECT_EQ(Has(Messages(kInfo), L"Outlook items deleted:1"), c.extraDeleted);
        // A load writes no row.
        EXPECT_EQ(Rows(), rows);
        EXPECT_EQ(DisconnectedItems(), c.extraDeleted ? 4 : 3);
    }
}

// Emptying the folder before Load all: asked (yes, no) or unasked; the rows then make new items.
TEST_P(RunPaths, LoadAllEmptiesTheFolderFirstWhenConfirmed) {
    struct Case {
        const char* name;
        bool blockConfirmation;
        LONG answer;
        bool emptied;
    } cases[] = {{"asked, yes", false, kYes, true}, {"asked, no", false, kNo, false}, {"unasked", true, kYes, true}};
    AddRow(1, L"same");
    AddRow(2, L"second");
    int folder = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring name = L"Emptied" + std::to_wstring(++folder);
        ASSERT_NO_FATAL_FAILURE(NewFolder(ol::olTaskItem, name.c_str()));
        AddItem(L"same", L"id", L"1");
        AddItem(L"extra", L"id", L"9");
        AddItem(L"by hand");
        const std::vector<RunItem> before = Items();
        m_sink.m_yesNoAnswer = c.answer;
        if (c.blockConfirmation)
            Connected(kOptDeleteAllBeforeLoadAll, kOptBlockDeleteConfirm);
        else
            Connected(kOptDeleteAllBeforeLoadAll);

        ASSERT_EQ(LoadRun(), S_OK) << orv::WideToUtf8(ErrorDescription());
        ExpectNoErrors();
        EXPECT_EQ(YesNoQuestions(), c.blockConfirmation ? Texts{} : Texts{name + L":Delete all Folder Items?"});
        if (c.emptied) {
            EXPECT_EQ(ItemsByKey(), (Keyed{{L"1", L"same"}, {L"2", L"second"}}));
            for (const RunItem& item : Items())
                for (const RunItem& old : before) EXPECT_NE(item.entryId, old.entryId);
            EXPECT_TRUE(Has(StatusTexts(), L"3 Outlook Items deleted"));
            EXPECT_EQ(LoadSummary(),
                      L"->Successfully loaded 2 items(0 updated, 2 inserted, 0 unchanged, 0 conflict(s))");
            ExpectItemsLinkedToRows();
        } else {
            EXPECT_EQ(ItemsByKey(), (Keyed{{L"", L"by hand"}, {L"1", L"same"}, {L"2", L"second"}, {L"9", L"extra"}}));
            EXPECT_TRUE(Has(Messages(kWarning), L"No Outlook Items deleted"));
            EXPECT_EQ(LoadSummary(),
                      L"->Successfully loaded 2 items(0 updated, 1 inserted, 1 unchanged, 0 conflict(s))");
        }
        EXPECT_EQ(DisconnectedItems(), 2);
    }
}

// ---- Store all --------------------------------------------------------------------------------

TEST_P(RunPaths, StoreAllIntoAnEmptyTableInsertsARowOfEveryItemAndLinksItsItem) {
    ForEachKeys(L"Store", [&] {
        for (const wchar_t* subject : {L"a", L"b", L"c"}) AddItem(subject);
        Connected();
        ASSERT_EQ(SaveRun(), S_OK) << orv::WideToUtf8(ErrorDescription());
        ExpectNoErrors();
        // No item goes without a key: the statement or the database gives every one.
        EXPECT_TRUE(Messages(kWarning).empty()) << orv::WideToUtf8(Messages(kWarning).front());
        EXPECT_EQ(Titles(), (Texts{L"a", L"b", L"c"}));
        EXPECT_EQ(Rows().size(), 3u);
        ExpectItemsLinkedToRows();
        EXPECT_EQ(StoreSummary(), L"-> Successfully saved 3 items(0 updated, 3 inserted, 0 unchanged, 0 conflict(s))");
        EXPECT_EQ(StatusesStarting(L"Inserted: ").size(), 3u);
        EXPECT_EQ(DisconnectedItems(), 3);

        // Stored again: every row is found by its item's key and nothing changes.
        const Keyed rows = Rows();
        Connected();
        ASSERT_EQ(SaveRun(), S_OK) << orv::WideToUtf8(ErrorDescription());
        ExpectNoErrors();
        EXPECT_EQ(Rows(), rows);
        EXPECT_EQ(StoreSummary(), L"-> Successfully saved 3 items(0 updated, 0 inserted, 3 unchanged, 0 conflict(s))");
        EXPECT_EQ(DisconnectedItems(), 3);
    });
}

// A matching item leaves its row, a changed one updates it, a new item and one whose row is
// gone insert rows with fresh keys, and the row no item has stays.
TEST_P(RunPaths, StoreAllIntoAFilledTableUpdatesInsertsAndLeavesTheOtherRows) {
    ForEachKeys(L"Filled", [&] {
        const std::wstring same = Row(L"same");
        const std::wstring old = Row(L"old title");
        const std::wstring kept = Row(L"only in the table");
        AddItem(L"same", L"id", same.c_str());
        AddItem(L"changed", L"id", old.c_str());
        AddItem(L"new");
        AddItem(L"stale", L"id", L"99");
        Connected();

        ASSERT_EQ(SaveRun(), S_OK) << orv::WideToUtf8(ErrorDescription());
        ExpectNoErrors();
        const Keyed rows = Rows();
        ASSERT_EQ(rows.size(), 5u);
        EXPECT_EQ(rows.at(same), L"same");
        EXPECT_EQ(rows.at(old), L"changed");
        EXPECT_EQ(rows.at(kept), L"only in the table");
        EXPECT_EQ(rows.count(L"99"), 0u);
        EXPECT_EQ(Titles(), (Texts{L"changed", L"new", L"only in the table", L"same", L"stale"}));
        ExpectItemsLinkedToRows();
        EXPECT_EQ(StoreSummary(), L"-> Successfully saved 4 items(1 updated, 2 inserted, 1 unchanged, 0 conflict(s))");
        EXPECT_TRUE(Has(StatusTexts(), L"Updated: changed"));
        EXPECT_TRUE(Has(StatusTexts(), L"Updated: same  (unchanged)"));
        EXPECT_EQ(DisconnectedItems(), 4);
    });
}

// Emptying the table before Store all: asked (yes, no) or unasked; the items' rows are then
// made anew, and the rows of no item are gone.
TEST_P(RunPaths, StoreAllEmptiesTheTableFirstWhenConfirmed) {
    struct Case {
        const char* name;
        bool blockConfirmation;
        LONG answer;
        bool emptied;
    } cases[] = {{"asked, yes", false, kYes, true}, {"asked, no", false, kNo, false}, {"unasked", true, kYes, true}};
    int folder = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring name = L"Replaced" + std::to_wstring(++folder);
        ASSERT_NO_FATAL_FAILURE(NewFolder(ol::olTaskItem, name.c_str()));
        UseKeys(KeySource::Statement);
        const std::wstring same = Row(L"same");
        Row(L"only in the table");
        AddItem(L"same", L"id", same.c_str());
        AddItem(L"new");
        m_sink.m_yesNoAnswer = c.answer;
        if (c.blockConfirmation)
            Connected(kOptDeleteAllBeforeStoreAll, kOptBlockDbDeleteConfirm);
        else
            Connected(kOptDeleteAllBeforeStoreAll);

        ASSERT_EQ(SaveRun(), S_OK) << orv::WideToUtf8(ErrorDescription());
        ExpectNoErrors();
        EXPECT_EQ(YesNoQuestions(), c.blockConfirmation ? Texts{} : Texts{name + L":Delete all database records?"});
        ExpectItemsLinkedToRows();
        if (c.emptied) {
            EXPECT_EQ(Titles(), (Texts{L"new", L"same"}));
            EXPECT_TRUE(Has(StatusTexts(), L"2 database records deleted"));
            EXPECT_EQ(StoreSummary(),
                      L"-> Successfully saved 2 items(0 updated, 2 inserted, 0 unchanged, 0 conflict(s))");
        } else {
            EXPECT_EQ(Titles(), (Texts{L"new", L"only in the table", L"same"}));
            EXPECT_TRUE(Has(Messages(kWarning), L"No database records deleted"));
            EXPECT_EQ(StoreSummary(),
                      L"-> Successfully saved 2 items(0 updated, 1 inserted, 1 unchanged, 0 conflict(s))");
        }
        EXPECT_EQ(DisconnectedItems(), 2);
    }
}

// With the keys in a key file instead of on the items: Store all puts each item's key into the
// file, which Disconnect writes; the next Load all (on a new Connect) finds every item by it.
TEST_P(RunPaths, WithKeysInAKeyFileAStoreAllAndALoadAllLinkEveryItemOnce) {
    orvtest::TempDir dir("runpaths_keys");
    const std::wstring keyFile = orv::Utf8ToWide((dir.path() / "keys.ov").string());
    m_link->Number(L"PrimKeyStoreType", 1);
    m_link->Text(L"PrimKeyFile", keyFile.c_str());
    UseKeys(KeySource::Statement);
    const std::wstring a = AddItem(L"a");
    const std::wstring b = AddItem(L"b");
    Connected();
    ASSERT_EQ(SaveRun(), S_OK) << orv::WideToUtf8(ErrorDescription());
    ExpectNoErrors();
    EXPECT_EQ(Titles(), (Texts{L"a", L"b"}));
    EXPECT_EQ(StoreSummary(), L"-> Successfully saved 2 items(0 updated, 2 inserted, 0 unchanged, 0 conflict(s))");
    // The keys are in the file, not on the items.
    const Keyed rows = Rows();
    for (const RunItem& item : Items()) {
        SCOPED_TRACE(orv::WideToUtf8(item.subject));
        EXPECT_EQ(item.keyValues, L"");
        CPrimKeyCache entry;
        ASSERT_TRUE(m_object->GetKeyStorage().GetCache()->Lookup(item.entryId.c_str(), entry));
        EXPECT_EQ(entry.m_strKeyNames, CString(L"id"));
        EXPECT_EQ(rows.at(entry.m_strKeyValues.GetString()), item.subject);
    }
    EXPECT_EQ(DisconnectedItems(), 2);
    ASSERT_TRUE(fs::exists(fs::path(keyFile)));

    Exec(L"UPDATE runs SET title = 'changed' WHERE title = 'a'");
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        Connected();
        ASSERT_EQ(LoadRun(), S_OK) << orv::WideToUtf8(ErrorDescription());
        ExpectNoErrors();
        const std::wstring counts =
            run == 0 ? L"1 updated, 0 inserted, 1 unchanged" : L"0 updated, 0 inserted, 2 unchanged";
        EXPECT_EQ(LoadSummary(), L"->Successfully loaded 2 items(" + counts + L", 0 conflict(s))");
        ASSERT_EQ(Items().size(), 2u);
        EXPECT_EQ(ItemOf(a).text(L"Subject"), L"changed");
        EXPECT_EQ(ItemOf(b).text(L"Subject"), L"b");
        EXPECT_EQ(DisconnectedItems(), 2);
    }
}

// ---- selected items ---------------------------------------------------------------------------

// The selection is taken from its last item to its first, the progress counting the items done.
TEST_P(RunPaths, TheSelectedItemsAreLoadedLastFirstAndTheOthersAreLeftAlone) {
    AddRow(1, L"row one");
    AddRow(2, L"row two");
    AddRow(3, L"row three");
    AddRow(4, L"row four");
    const std::wstring a = AddItem(L"a", L"id", L"1");
    const std::wstring b = AddItem(L"b", L"id", L"2");
    const std::wstring c = AddItem(L"c", L"id", L"3");
    AddItem(L"not selected", L"id", L"4");
    ASSERT_NO_FATAL_FAILURE(Select({a, b, c}));
    Connected();
    ASSERT_EQ(LoadRun(VARIANT_TRUE), S_OK) << orv::WideToUtf8(ErrorDescription());
    ExpectNoErrors();
    EXPECT_EQ(StatusesStarting(L"Updated: "), (Texts{L"Updated: row three", L"Updated: row two", L"Updated: row one"}));
    EXPECT_EQ(ProgressPositions(), (std::vector<LONG>{0, 1, 2, 3}));
    EXPECT_EQ(ItemsByKey(),
              (Keyed{{L"1", L"row one"}, {L"2", L"row two"}, {L"3", L"row three"}, {L"4", L"not selected"}}));
    EXPECT_EQ(Rows().size(), 4u);
    EXPECT_EQ(DisconnectedItems(), 3);
}

TEST_P(RunPaths, TheSelectedItemsAreStoredLastFirstAndTheOthersAreLeftAlone) {
    ForEachKeys(L"Selected", [&] {
        const std::wstring a = AddItem(L"a");
        const std::wstring b = AddItem(L"b");
        const std::wstring c = AddItem(L"c");
        AddItem(L"not selected");
        ASSERT_NO_FATAL_FAILURE(Select({a, b, c}));
        Connected();
        ASSERT_EQ(SaveRun(VARIANT_TRUE), S_OK) << orv::WideToUtf8(ErrorDescription());
        ExpectNoErrors();
        EXPECT_EQ(StatusesStarting(L"Inserted: "), (Texts{L"Inserted: c", L"Inserted: b", L"Inserted: a"}));
        EXPECT_EQ(ProgressPositions(), (std::vector<LONG>{0, 1, 2, 3}));
        // The ids follow the order of the stores.
        EXPECT_EQ(Rows(), (Keyed{{L"1", L"c"}, {L"2", L"b"}, {L"3", L"a"}}));
        EXPECT_EQ(ItemsByKey(), (Keyed{{L"", L"not selected"}, {L"1", L"c"}, {L"2", L"b"}, {L"3", L"a"}}));
        EXPECT_EQ(DisconnectedItems(), 3);
    });
}

// A selected item whose row is gone is reported, and goes only when unmatched items are to be
// deleted; the deleted item counts among the processed ones.
TEST_P(RunPaths, ASelectedItemWhoseRowIsGoneIsDeletedOnlyWhenUnmatchedItemsGo) {
    AddRow(1, L"row one");
    for (bool deleteUnmatched : {false, true}) {
        SCOPED_TRACE(deleteUnmatched ? "deleted" : "kept");
        ASSERT_NO_FATAL_FAILURE(NewFolder(ol::olTaskItem, deleteUnmatched ? L"GoneDeleted" : L"GoneKept"));
        const std::wstring a = AddItem(L"a", L"id", L"1");
        const std::wstring b = AddItem(L"b", L"id", L"5");
        ASSERT_NO_FATAL_FAILURE(Select({a, b}));
        if (deleteUnmatched)
            Connected(kOptDelOutlookItem, kOptBlockDeleteConfirm);
        else
            Connected();
        ASSERT_EQ(LoadRun(VARIANT_TRUE), S_OK) << orv::WideToUtf8(ErrorDescription());
        Keyed expected{{L"1", L"row one"}};
        if (!deleteUnmatched) expected[L"5"] = L"b";
        EXPECT_EQ(ItemsByKey(), expected);
        EXPECT_EQ(StatusesStarting(L"Deleted: "), deleteUnmatched ? Texts{L"Deleted: b"} : Texts{});
        Texts changed, deleted;
        ASSERT_NO_FATAL_FAILURE(Changes(changed, deleted));
        EXPECT_EQ(deleted, deleteUnmatched ? Texts{b} : Texts{});
        // The item's row is reported missing, and the walk goes on to the other item.
        EXPECT_EQ(Messages(kError), Texts{L"Failed to load: b"});
        EXPECT_EQ(Messages(kWarning), Texts{L"No data found in database"});
        EXPECT_EQ(StatusesStarting(L"Updated: "), Texts{L"Updated: row one"});
        EXPECT_EQ(DisconnectedItems(), deleteUnmatched ? 3 : 2);
    }
}

// A selected item outside the Outlook filter is passed over with a warning: it is not counted
// and moves no progress.
TEST_P(RunPaths, ASelectedItemOutsideTheOutlookFilterIsPassedOverInBothDirections) {
    const std::wstring filter = L"[Subject] <> 'outside'";
    for (bool load : {true, false}) {
        SCOPED_TRACE(load ? "load" : "store");
        ASSERT_NO_FATAL_FAILURE(NewFolder(ol::olTaskItem, load ? L"FilteredLoad" : L"FilteredStore"));
        UseKeys(KeySource::Statement);
        std::wstring first, outside, second;
        if (load) {
            AddRow(1, L"one loaded");
            AddRow(2, L"outside loaded");
            AddRow(3, L"two loaded");
            first = AddItem(L"one", L"id", L"1");
            outside = AddItem(L"outside", L"id", L"2");
            second = AddItem(L"two", L"id", L"3");
        } else {
            first = AddItem(L"one");
            outside = AddItem(L"outside");
            second = AddItem(L"two");
        }
        ASSERT_NO_FATAL_FAILURE(Select({first, outside, second}));
        Connected();
        ASSERT_NO_FATAL_FAILURE(SetOutlookFilter(filter.c_str()));
        ASSERT_EQ(load ? LoadRun(VARIANT_TRUE) : SaveRun(VARIANT_TRUE), S_OK) << orv::WideToUtf8(ErrorDescription());
        ExpectNoErrors();
        EXPECT_TRUE(Has(Messages(kInfo), L"Using Outlook Filter:" + filter));
        EXPECT_EQ(Messages(kWarning), Texts{L"Item outside ignored because the Outlook Filter. "});
        EXPECT_EQ(ProgressPositions(), (std::vector<LONG>{0, 1, 3}));
        if (load) {
            EXPECT_EQ(ItemsByKey(), (Keyed{{L"1", L"one loaded"}, {L"2", L"outside"}, {L"3", L"two loaded"}}));
            EXPECT_EQ(Rows(), (Keyed{{L"1", L"one loaded"}, {L"2", L"outside loaded"}, {L"3", L"two loaded"}}));
        } else {
            EXPECT_EQ(Rows(), (Keyed{{L"1", L"two"}, {L"2", L"one"}}));
            EXPECT_EQ(ItemsByKey(), (Keyed{{L"", L"outside"}, {L"1", L"two"}, {L"2", L"one"}}));
        }
        EXPECT_EQ(DisconnectedItems(), 2);
    }
}

// Only VARIANT_TRUE selects: 1 runs over every item of the folder, the unselected ones too.
TEST_P(RunPaths, ASelectionFlagOfOneRunsOverAllItems) {
    UseKeys(KeySource::Statement);
    const std::wstring a = AddItem(L"a");
    AddItem(L"b");
    ASSERT_NO_FATAL_FAILURE(Select({a}));
    Connected();
    ASSERT_EQ(SaveRun(1), S_OK) << orv::WideToUtf8(ErrorDescription());
    ExpectNoErrors();
    EXPECT_EQ(Titles(), (Texts{L"a", L"b"}));
    ExpectItemsLinkedToRows();
    EXPECT_EQ(StoreSummary(), L"-> Successfully saved 2 items(0 updated, 2 inserted, 0 unchanged, 0 conflict(s))");
    EXPECT_EQ(DisconnectedItems(), 2);

    Exec(L"UPDATE runs SET title = 'from the table'");
    Connected();
    ASSERT_EQ(LoadRun(1), S_OK) << orv::WideToUtf8(ErrorDescription());
    ExpectNoErrors();
    for (const RunItem& item : Items()) EXPECT_EQ(item.subject, L"from the table");
    EXPECT_EQ(LoadSummary(), L"->Successfully loaded 2 items(2 updated, 0 inserted, 0 unchanged, 0 conflict(s))");
    EXPECT_EQ(DisconnectedItems(), 2);
}

// ---- after the save ---------------------------------------------------------------------------

// Each stored item is deleted or moved after its save; its entry ID, read before, leaves the key
// storage and goes on the change lists; the walk still reaches every item.
TEST_P(RunPaths, StoreAllDeletesOrMovesEveryStoredItemAfterItsSave) {
    for (bool move : {false, true}) {
        SCOPED_TRACE(move ? "move" : "delete");
        ASSERT_NO_FATAL_FAILURE(NewFolder(ol::olTaskItem, move ? L"Moving" : L"Deleting"));
        UseKeys(KeySource::Statement);
        Obj target;
        if (move) {
            IDispatch* folder = nullptr;
            ASSERT_EQ(S_OK, ol::test::AddFolder(m_ns.obj(L"GetDefaultFolder", {LONG(ol::olFolderInbox)}).get(),
                                                L"Done", ol::olTaskItem, &folder));
            target = Obj(folder);
            m_link->Text(L"MoveAfterSaveFolderId", target.text(L"EntryID").c_str());
            m_link->Text(L"MoveAfterSaveStoreId", target.text(L"StoreID").c_str());
            m_link->Text(L"MoveAfterSaveFolderPath", L"\\\\Inbox\\Done");
        } else {
            m_link->Number(L"DeleteAfterSave", 1);
        }
        Texts ids = {AddItem(L"a"), AddItem(L"b"), AddItem(L"c")};
        std::sort(ids.begin(), ids.end());
        Connected();

        ASSERT_EQ(SaveRun(), S_OK) << orv::WideToUtf8(ErrorDescription());
        ExpectNoErrors();
        EXPECT_EQ(Messages(kWarning),
                  Texts{move ? L"\"Move after save\" option is enabled!. Outlook Items will be moved after save to: "
                               L"\\\\Inbox\\Done"
                             : L"\"Delete after save\" option is enabled!. Outlook Items will be deleted after save!"});
        EXPECT_EQ(Titles(), (Texts{L"a", L"b", L"c"}));
        EXPECT_TRUE(Items().empty());
        const wchar_t* done = move ? L"Moved after save: " : L"Delete after save: ";
        EXPECT_EQ(StatusesStarting(done).size(), 3u);
        EXPECT_EQ(StoreSummary(), L"-> Successfully saved 3 items(0 updated, 3 inserted, 0 unchanged, 0 conflict(s))");
        Texts changed, deleted;
        ASSERT_NO_FATAL_FAILURE(Changes(changed, deleted));
        EXPECT_EQ(deleted, ids);
        EXPECT_EQ(changed, move ? ids : Texts{});
        if (move) {
            // The moved items carry the keys of their rows.
            const Obj folderBefore = m_folder;
            m_folder = target;
            ExpectItemsLinkedToRows();
            EXPECT_EQ(Items().size(), 3u);
            m_folder = folderBefore;
        }
        EXPECT_EQ(DisconnectedItems(), 3);
    }
}

// ---- attachments ------------------------------------------------------------------------------

// The attachments of each stored item reach the attachment rows of its row: their data in the
// table, or in files of the extraction folder whose paths the rows keep.
TEST_P(RunPaths, StoreAllStoresTheItemsAttachmentsIntoTheAttachmentTableOrItsFiles) {
    struct Case {
        const char* name;
        KeySource keys;
        bool extract;
    } cases[] = {
        {"data in the table", KeySource::Statement, false},
        {"data in the table, assigned keys", KeySource::Assigned, false},
        {"files", KeySource::Statement, true},
    };
    orvtest::TempDir dir("runpaths_files");
    const fs::path source = dir.path() / "a.txt";
    std::ofstream(source, std::ios::binary) << "alpha";
    const fs::path out = dir.path() / "out";
    fs::create_directories(out);
    int folder = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(NewFolder(ol::olTaskItem, (L"Attached" + std::to_wstring(++folder)).c_str()));
        UseKeys(c.keys);
        Exec(L"DROP TABLE IF EXISTS run_files");
        Exec(CString(L"CREATE TABLE run_files (run_id INTEGER NOT NULL, att_nr INTEGER NOT NULL, "
                     L"file_name VARCHAR(100), path VARCHAR(250), data ") +
             LongBinaryType() + L")");
        orvtest::FolderLinkWriter attachments((m_entryId + L"\\Attachments").c_str());
        attachments.Link(Dsn(), L"run_files");
        attachments.Number(L"AttachmentSupport", 1);
        attachments.Field(L"Attachment number", L"att_nr", 4, 4, 1, 0);
        attachments.Field(L"Attachment filename", L"file_name", 12, 100);
        attachments.Field(L"Attachment full path and filename", L"path", 12, 250);
        attachments.Field(L"Attachment binary", L"data", -4, 0);
        attachments.KeyColumn(L"run_id", 4, 4, 1, 1);
        AfxGetApp()->WriteProfileString(attachments.SubSection(L"ParentMappings"), L"run_id", L"id");
        if (c.extract) {
            attachments.Text(L"ExtractionFullPath", orv::Utf8ToWide(out.string()).c_str());
            attachments.Number(L"ExtractionEnabled", 1);
            attachments.Number(L"DeleteExtractedFiles", 1);
        }
        const std::wstring withFile = AddItem(L"with file");
        AddItem(L"plain");
        Obj item = ItemOf(withFile);
        item.obj(L"Attachments").call(L"Add", {orv::Utf8ToWide(source.string()).c_str()});
        ASSERT_EQ(item.call(L"Save"), S_OK);
        Connected();
        ASSERT_TRUE(m_object->GetConnection().GetAttachments());

        ASSERT_EQ(SaveRun(), S_OK) << orv::WideToUtf8(ErrorDescription());
        ExpectNoErrors();
        ExpectItemsLinkedToRows();
        EXPECT_EQ(StatusesStarting(L" ->>Attachments saved"),
                  Texts{L" ->>Attachments saved to Database (1 inserted, 0 updated, 0 deleted)"});
        const CString id = Scalar(L"SELECT id FROM runs WHERE title = 'with file'");
        EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM run_files"), CString(L"1"));
        EXPECT_EQ(Scalar(L"SELECT run_id FROM run_files"), id);
        EXPECT_EQ(Scalar(L"SELECT file_name FROM run_files"), CString(L"a.txt"));
        const CString number = Scalar(L"SELECT att_nr FROM run_files");
        const fs::path file = out / orv::WideToUtf8((id + L"_" + number + L"_a.txt").GetString());
        if (c.extract) {
            // The file holds the data; the row keeps its path.
            ASSERT_TRUE(fs::exists(file)) << file;
            std::ifstream in(file, std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "alpha");
            EXPECT_NE(Scalar(L"SELECT path FROM run_files"), CString());
            EXPECT_EQ(DataSize(), CString(L""));
        } else {
            EXPECT_EQ(DataSize(), CString(L"5"));
            EXPECT_FALSE(fs::exists(file));
        }
        EXPECT_EQ(DisconnectedItems(), 2);

        // Stored again unchanged: the attachment row stays as it is, unmentioned; beside a file
        // that already holds the data, the row takes the data once.
        Connected();
        ASSERT_EQ(SaveRun(), S_OK) << orv::WideToUtf8(ErrorDescription());
        ExpectNoErrors();
        EXPECT_EQ(StatusesStarting(L" ->>Attachments saved"),
                  c.extract ? Texts{L" ->>Attachments saved to Database (0 inserted, 1 updated, 0 deleted)"} : Texts{});
        EXPECT_EQ(DataSize(), CString(L"5"));
        EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM run_files"), CString(L"1"));
        if (c.extract) {
            ASSERT_EQ(SaveRun(), S_OK) << orv::WideToUtf8(ErrorDescription());
            EXPECT_EQ(StatusesStarting(L" ->>Attachments saved"), Texts{});
        }

        // The attachment removed from the item: its row goes, and its file.
        item = ItemOf(withFile);
        ASSERT_EQ(item.obj(L"Attachments").call(L"Remove", {1L}), S_OK);
        ASSERT_EQ(item.call(L"Save"), S_OK);
        ASSERT_EQ(SaveRun(), S_OK) << orv::WideToUtf8(ErrorDescription());
        ExpectNoErrors();
        const Texts saved = StatusesStarting(L" ->>Attachments saved");
        ASSERT_EQ(saved.size(), 1u);
        EXPECT_EQ(saved[0].rfind(L" ->>Attachments saved to Database (0 inserted, 0 updated, 1 deleted)", 0), 0u)
            << orv::WideToUtf8(saved[0]);
        EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM run_files"), CString(L"0"));
        EXPECT_FALSE(fs::exists(file));
        EXPECT_EQ(DisconnectedItems(), c.extract ? 6 : 4);
    }
}

ORV_DB_SUITE(RunPaths);

}  // namespace
