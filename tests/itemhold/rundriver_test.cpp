// The run driver of the Itemhold object without a database: the folder argument, the walk over
// the explorer's selection (last item first, the Outlook filter, an empty selection, a cancel
// that ends this run and the next), the after-save warnings of store runs, the filtered
// EntryID set, the yes/no question and the folder's MAPI preparation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/outlook/mapivalue.h"
#include "itemhold/itemholdobj.h"
#include "support/itemhold_sink.h"
#include "mapi/mapiutil.h"
#include "outlook/olinterfaces.h"
#include "support/outlook_app_fixture.h"
#include "ui/msgbox.h"

namespace {

namespace ol = orv::outlook;
using itemhold::CItemhold;
using oltest::Obj;
using orv::MessageBoxSink;
using orvtest::ErrorDescription;
using orvtest::RecordingSink;

class RunDriverTest : public orvtest::OutlookAppTest {
protected:
    void SetUp() override {
        OutlookAppTest::SetUp();
        if (HasFatalFailure()) return;
        IDispatch* folder = nullptr;
        ASSERT_EQ(S_OK, ol::test::AddFolder(Folder(ol::olFolderInbox).get(), L"Linked", ol::olTaskItem, &folder));
        m_folder = Obj(folder);
        for (const wchar_t* subject : {L"first", L"second", L"third"})
            m_items.push_back(SavedItem(m_folder, ol::olTaskItem, subject));
        ASSERT_EQ(CComObject<CItemhold>::CreateInstance(&m_object), S_OK);
        m_object->AddRef();
        m_cookie = orvtest::AdviseSink(m_object->GetUnknown(), m_sink);
        ASSERT_NE(m_cookie, 0u);
    }
    void TearDown() override {
        if (m_object) {
            if (m_cookie) AtlUnadvise(m_object->GetUnknown(), DIID__IItemholdEvents, m_cookie);
            m_object->Release();
        }
        m_items.clear();
        m_folder = Obj();
        OutlookAppTest::TearDown();
    }

    void Select(const std::vector<Obj>& items) {
        std::vector<IDispatch*> raw;
        for (const Obj& item : items) raw.push_back(item.get());
        ASSERT_EQ(S_OK, ol::test::SetSelection(app.get(), raw));
    }
    void SetFilter(const wchar_t* filter) {
        BSTR text = SysAllocString(filter);
        EXPECT_EQ(S_OK, m_object->SetOutlookFilter(&text));
        SysFreeString(text);
    }
    // The events as short texts in order: "range N", "position N", "warning TEXT", "error
    // TEXT", "info TEXT", "status TEXT".
    std::vector<std::wstring> Events() const {
        std::vector<std::wstring> events;
        for (const auto& call : m_sink.calls) {
            switch (call.id) {
            case DISPID_EVENT_SETPROGRESSRANGE: events.push_back(L"range " + std::to_wstring(call.args[0].number)); break;
            case DISPID_EVENT_SETPROGRESSPOSITION:
                events.push_back(L"position " + std::to_wstring(call.args[0].number));
                break;
            case DISPID_EVENT_SETSTATUSMESSAGE: events.push_back(L"status " + call.args[0].text); break;
            case DISPID_EVENT_SETMESSAGE: {
                const LONG status = call.args[0].number;
                const wchar_t* kind = status == 1 ? L"warning " : status == 2 ? L"error " : L"info ";
                events.push_back(kind + call.args[1].text);
                break;
            }
            default: events.push_back(L"event " + std::to_wstring(call.id));
            }
        }
        return events;
    }
    static std::wstring Ignored(const wchar_t* subject) {
        return std::wstring(L"warning Item ") + subject + L" ignored because the Outlook Filter. ";
    }
    MAPIFolder* TypedFolder() {
        MAPIFolder* folder = nullptr;
        EXPECT_EQ(S_OK, m_folder.get()->QueryInterface(IID_MAPIFolder, reinterpret_cast<void**>(&folder)));
        return folder;
    }

    Obj m_folder;
    std::vector<Obj> m_items;
    CComObject<CItemhold>* m_object = nullptr;
    RecordingSink m_sink;
    DWORD m_cookie = 0;
};

TEST_F(RunDriverTest, WithoutAFolderTheCallIsRefusedAndAnObjectThatIsNoFolderIsAPointerError) {
    const std::wstring invalid = L"Invalid argument(s) used to Interface call.";
    EXPECT_EQ(m_object->Load(nullptr, VARIANT_TRUE, VARIANT_FALSE), E_INVALIDARG);
    EXPECT_EQ(ErrorDescription(), invalid);
    EXPECT_EQ(m_object->Save(nullptr, VARIANT_FALSE), E_INVALIDARG);
    EXPECT_EQ(ErrorDescription(), invalid);
    EXPECT_EQ(Events(), (std::vector<std::wstring>{L"error " + invalid, L"error " + invalid}));

    m_sink.calls.clear();
    EXPECT_EQ(m_object->Load(ns.get(), VARIANT_TRUE, VARIANT_FALSE), E_POINTER);
    const std::wstring description = ErrorDescription();
    EXPECT_FALSE(description.empty());
    EXPECT_EQ(Events(), std::vector<std::wstring>{L"error " + description});
    EXPECT_EQ(m_object->GetProcessedCount(), 0);
}

TEST_F(RunDriverTest, TheSelectionIsWalkedFromTheLastItemAndItemsOutsideTheFilterAreSkipped) {
    Select(m_items);
    SetFilter(L"[Subject] = 'nothing selected'");
    for (int direction : {0, 1}) {
        SCOPED_TRACE(direction);
        m_sink.calls.clear();
        const HRESULT hr = direction == 0 ? m_object->Load(m_folder.get(), VARIANT_TRUE, VARIANT_FALSE)
                                          : m_object->Save(m_folder.get(), VARIANT_TRUE);
        EXPECT_EQ(hr, S_OK) << orv::WideToUtf8(ErrorDescription());
        // The skipped items move no progress and are not counted.
        EXPECT_EQ(Events(), (std::vector<std::wstring>{L"info Using Outlook Filter:[Subject] = 'nothing selected'",
                                                       L"range 3", L"position 0", Ignored(L"third"),
                                                       Ignored(L"second"), Ignored(L"first")}));
        EXPECT_EQ(m_object->GetProcessedCount(), 0);
    }
}

TEST_F(RunDriverTest, AnEmptySelectionIsAWarningAndTheRunSucceeds) {
    Select({});
    for (int level : {0, 1}) {
        SCOPED_TRACE(level);
        m_object->SetMessageLevel(level);
        m_sink.calls.clear();
        EXPECT_EQ(m_object->Load(m_folder.get(), VARIANT_TRUE, VARIANT_FALSE), S_OK);
        if (level == 0) {
            EXPECT_EQ(Events(), (std::vector<std::wstring>{L"warning No Outlook Items selected", L"range 0",
                                                           L"position 0"}));
        } else {
            EXPECT_TRUE(Events().empty());
        }
    }
}

TEST_F(RunDriverTest, OnlyVariantTrueTakesTheSelection) {
    Select(m_items);
    SetFilter(L"[Subject] = 'nothing selected'");
    // 1 is not VARIANT_TRUE: the run goes over all items (the selection is not walked).
    m_object->Load(m_folder.get(), 1, VARIANT_FALSE);
    for (const auto& event : Events()) EXPECT_EQ(event.find(L" ignored because the Outlook Filter."), std::wstring::npos);
}

TEST_F(RunDriverTest, ACancelEndsTheRunAndTheNextRunOfTheObjectAtItsFirstReport) {
    Select(m_items);
    SetFilter(L"[Subject] = 'nothing selected'");
    // info, range, position, then the first item's warning is cancelled
    m_sink.Answer({S_OK, S_OK, S_OK, E_ABORT});
    EXPECT_EQ(m_object->Load(m_folder.get(), VARIANT_TRUE, VARIANT_FALSE), E_ABORT);
    EXPECT_EQ(Events().size(), 4u);
    EXPECT_EQ(Events().back(), Ignored(L"third"));

    struct Case {
        const char* name;
        VARIANT_BOOL selected;
        const wchar_t* filter;
        bool store;
        std::size_t events;  // raised before the run ends
    } cases[] = {
        {"filtered selection", VARIANT_TRUE, L"[Subject] = 'nothing selected'", false, 1},
        {"selection without filter", VARIANT_TRUE, L"", false, 1},
        {"stored selection without filter", VARIANT_TRUE, L"", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetFilter(c.filter);
        m_sink.calls.clear();
        EXPECT_EQ(c.store ? m_object->Save(m_folder.get(), c.selected)
                          : m_object->Load(m_folder.get(), c.selected, VARIANT_FALSE),
                  E_ABORT);
        EXPECT_EQ(Events().size(), c.events);
    }
    // An empty selection ends at its warning.
    Select({});
    m_sink.calls.clear();
    EXPECT_EQ(m_object->Load(m_folder.get(), VARIANT_TRUE, VARIANT_FALSE), E_ABORT);
    EXPECT_EQ(Events(), std::vector<std::wstring>{L"warning No Outlook Items selected"});
    EXPECT_EQ(m_object->GetProcessedCount(), 0);
}

TEST_F(RunDriverTest, StoreRunsWarnOfTheAfterSaveActionsAndACancelThereEndsTheRun) {
    Select({});
    const std::wstring deleteWarning =
        L"warning \"Delete after save\" option is enabled!. Outlook Items will be deleted after save!";
    const std::wstring moveWarning =
        L"warning \"Move after save\" option is enabled!. Outlook Items will be moved after save to: \\\\Archive";
    Obj target = Folder(ol::olFolderTasks);
    m_object->m_moveAfterSaveFolderPath = L"\\\\Archive";
    struct Case {
        const char* name;
        BOOL deleteAfterSave;
        bool moveTarget;
        std::wstring warning;  // empty: none
    } cases[] = {
        {"delete", TRUE, true, deleteWarning},
        {"move", FALSE, true, moveWarning},
        {"neither", FALSE, false, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_object->m_deleteAfterSave = c.deleteAfterSave;
        if (c.moveTarget) {
            target.get()->AddRef();
            m_object->m_pMoveAfterSaveFolder = target.get();
        }
        // A load never warns.
        m_sink.calls.clear();
        EXPECT_EQ(m_object->Load(m_folder.get(), VARIANT_TRUE, VARIANT_FALSE), S_OK);
        EXPECT_EQ(Events().front(), L"warning No Outlook Items selected");

        m_sink.calls.clear();
        EXPECT_EQ(m_object->Save(m_folder.get(), VARIANT_TRUE), S_OK);
        if (!c.warning.empty()) {
            ASSERT_FALSE(Events().empty());
            EXPECT_EQ(Events().front(), c.warning);
            // Cancelled, nothing else happens; the object stays cancelled.
            m_sink.calls.clear();
            m_sink.Answer({E_ABORT});
            EXPECT_EQ(m_object->Save(m_folder.get(), VARIANT_TRUE), E_ABORT);
            EXPECT_EQ(Events(), std::vector<std::wstring>{c.warning});
            EXPECT_TRUE(m_object->IsCancelled());
            m_object->StartRun(0);
        } else {
            EXPECT_EQ(Events().front(), L"warning No Outlook Items selected");
        }
        if (m_object->m_pMoveAfterSaveFolder) m_object->m_pMoveAfterSaveFolder->Release();
        m_object->m_pMoveAfterSaveFolder = nullptr;
    }
}

TEST_F(RunDriverTest, TheFilteredSetHoldsTheEntryIdsOfTheItemsThatPassTheFilter) {
    MAPIFolder* folder = TypedFolder();
    ASSERT_NE(folder, nullptr);
    struct Case {
        const char* name;
        const wchar_t* filter;
        HRESULT answer;           // of the sink at the first event
        HRESULT hr;               // expected
        std::vector<int> passed;  // indexes of m_items
        std::size_t events;
    } cases[] = {
        {"no filter", L"", S_OK, S_OK, {}, 0},
        {"one character is no filter", L"x", S_OK, S_OK, {}, 0},
        {"one item", L"[Subject] = 'second'", S_OK, S_OK, {1}, 1},
        {"two items", L"[Subject] <> 'second'", S_OK, S_OK, {0, 2}, 1},
        {"cancelled", L"[Subject] = 'second'", E_ABORT, E_ABORT, {}, 1},
        {"a filter that does not parse", L"[Subject] = ", S_OK, DISP_E_EXCEPTION, {}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_object->StartRun(0);
        SetFilter(c.filter);
        m_sink.calls.clear();
        m_sink.Answer({c.answer});
        CMapStringToString found;
        const HRESULT hr = m_object->CollectFilteredEntryIDs(found, folder);
        if (c.hr == DISP_E_EXCEPTION) {
            EXPECT_TRUE(FAILED(hr));
            ASSERT_EQ(Events().size(), c.events);
            EXPECT_EQ(Events()[1].rfind(L"error ", 0), 0u);
        } else {
            EXPECT_EQ(hr, c.hr);
            EXPECT_EQ(Events().size(), c.events);
        }
        if (c.events > 0) { EXPECT_EQ(Events()[0], std::wstring(L"info Using Outlook Filter:") + c.filter); }
        EXPECT_EQ(found.GetCount(), static_cast<INT_PTR>(c.passed.size()));
        for (int index : c.passed) {
            CString value;
            EXPECT_TRUE(found.Lookup(m_items[index].text(L"EntryID").c_str(), value)) << index;
        }
    }
    folder->Release();
}

TEST_F(RunDriverTest, TheQuestionGoesToTheSinkOrToAMessageBoxWhenTheSinkFails) {
    m_sink.m_yesNoAnswer = 7;
    EXPECT_EQ(m_object->AskYesNo(L"Delete 3 items?"), 7);
    ASSERT_EQ(m_sink.calls.size(), 1u);
    const auto& call = m_sink.calls[0];
    EXPECT_EQ(call.id, DISPID_EVENT_YESNODLG);
    ASSERT_EQ(call.args.size(), 3u);
    EXPECT_EQ(call.args[2].text, L"Delete 3 items?");
    EXPECT_EQ(call.args[1].number, 36);
    EXPECT_EQ(MessageBoxSink::ShownCount(), 0u);

    // The sink fails: the box asks instead.
    m_sink.Answer({E_FAIL});
    MessageBoxSink::ScriptAnswers({IDYES});
    EXPECT_EQ(m_object->AskYesNo(L"Delete 3 items?"), IDYES);
    const auto boxes = MessageBoxSink::Shown();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"Delete 3 items?");
    EXPECT_EQ(boxes[0].type & 0xFFu, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));

    // Without a sink there is no answer.
    AtlUnadvise(m_object->GetUnknown(), DIID__IItemholdEvents, m_cookie);
    m_cookie = 0;
    EXPECT_EQ(m_object->AskYesNo(L"Delete 3 items?"), 0);
    EXPECT_EQ(MessageBoxSink::ShownCount(), 1u);
}

TEST_F(RunDriverTest, PreparingTheFolderRereadsTheStoreMaskOrReportsThatMapiIsNotInitialised) {
    MAPIFolder* folder = TypedFolder();
    ASSERT_NE(folder, nullptr);
    LPSPropValue before = nullptr;
    ASSERT_EQ(S_OK, HrGetOneProp(store.get(), PR_STORE_SUPPORT_MASK, &before));
    const LONG plain = before->Value.l & ~static_cast<LONG>(STORE_UNCOMPRESSED_RTF);
    MAPIFreeBuffer(before);
    for (bool uncompressed : {true, false}) {
        SCOPED_TRACE(uncompressed);
        SPropValue mask{};
        mask.ulPropTag = PR_STORE_SUPPORT_MASK;
        mask.Value.l = uncompressed ? plain | static_cast<LONG>(STORE_UNCOMPRESSED_RTF) : plain;
        ASSERT_EQ(S_OK, HrSetOneProp(store.get(), &mask));
        ASSERT_EQ(S_OK, store->SaveChanges(KEEP_OPEN_READWRITE));
        m_object->PrepareFolderMapi(folder);
        EXPECT_EQ(CMapiValue().IsRtfStoredUncompressed() != FALSE, uncompressed);
    }
    EXPECT_TRUE(Events().empty());

    // MAPI that could not be initialised: reported, nothing else is done.
    m_object->GetMapiInit().Uninitialize();
    m_object->PrepareFolderMapi(folder);
    EXPECT_EQ(Events(), std::vector<std::wstring>{L"error Unkown error: MAPIInitialize"});
    EXPECT_EQ(m_object->GetErrorCount(), 1);
    folder->Release();
}

}  // namespace
