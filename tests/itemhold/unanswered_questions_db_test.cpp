// The questions of the runs whose yes deletes, on every driver: delete all rows before Store
// all, delete all items before Load all, delete the unmatched items after Load all, delete the
// rows of deleted items in SavePerItem. Only a caller that answers yes deletes: a sink that fails
// the question (E_FAIL, E_ABORT) or no sink at all deletes nothing, and the box shown in the
// sink's place, answered by nobody, takes No.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_fixture.h"

namespace {

using itemhold::kOptDelDbRecord;
using itemhold::kOptDelOutlookItem;
using itemhold::kOptDeleteAllBeforeLoadAll;
using itemhold::kOptDeleteAllBeforeStoreAll;

enum class Question { DeleteAllRows, DeleteAllItems, DeleteUnmatchedItems, DeleteRowsOfDeletedItems };
enum class Answer { Yes, SinkFails, SinkAborts, NoSink };

const char* Name(Question q) {
    switch (q) {
    case Question::DeleteAllRows: return "delete all rows before Store all";
    case Question::DeleteAllItems: return "delete all items before Load all";
    case Question::DeleteUnmatchedItems: return "delete unmatched items after Load all";
    case Question::DeleteRowsOfDeletedItems: return "delete the rows of deleted items";
    }
    return "";
}
const char* Name(Answer a) {
    switch (a) {
    case Answer::Yes: return "the caller answers yes";
    case Answer::SinkFails: return "the sink fails the question";
    case Answer::SinkAborts: return "the sink aborts the question";
    case Answer::NoSink: return "no sink";
    }
    return "";
}

class UnansweredQuestions : public orvtest::RunTest {
protected:
    // Rows 1 and 2; the items "one" (key 1), "loose" (no key) and "orphan" (key 9, no row).
    void Fill() {
        Exec(L"DELETE FROM runs");
        AddRow(1, L"one");
        AddRow(2, L"two");
        AddItem(L"one", L"id", L"1");
        AddItem(L"loose");
        AddItem(L"orphan", L"id", L"9");
    }
    // Runs the pass that asks the question; the options it needs are on.
    HRESULT Ask(Question q) {
        switch (q) {
        case Question::DeleteAllRows:
            SetOptions({kOptDeleteAllBeforeStoreAll});
            return m_object->Save(m_folder.get(), VARIANT_FALSE);
        case Question::DeleteAllItems:
            SetOptions({kOptDeleteAllBeforeLoadAll});
            return m_object->Load(m_folder.get(), VARIANT_FALSE, VARIANT_FALSE);
        case Question::DeleteUnmatchedItems:
            SetOptions({kOptDelOutlookItem});
            return m_object->Load(m_folder.get(), VARIANT_FALSE, VARIANT_FALSE);
        case Question::DeleteRowsOfDeletedItems: {
            SetOptions({kOptDelDbRecord});
            BOOL changed = FALSE;
            EXPECT_TRUE(m_object->GetKeyStorage().SetItemKeys(L"AB01", L"id", L"1", changed, L"one"));
            _variant_t none;
            _variant_t deleted = TextArray({L"AB01"});
            return m_object->SavePerItem(m_folder.get(), &none, &deleted);
        }
        }
        return E_UNEXPECTED;
    }
    static DISPID EventOf(Question q) {
        return q == Question::DeleteAllRows || q == Question::DeleteAllItems ? DISPID_EVENT_YESNODLG
                                                                             : DISPID_EVENT_SHOWCHECKITDLG;
    }
    // What the question deletes when it is answered yes: whether it did.
    bool Deleted(Question q) {
        switch (q) {
        case Question::DeleteAllRows: return Scalar(L"SELECT COUNT(*) FROM runs WHERE title = 'two'") == L"0";  // no item has it
        case Question::DeleteAllItems: return !HasItem(L"loose");
        case Question::DeleteUnmatchedItems: return !HasItem(L"orphan");
        case Question::DeleteRowsOfDeletedItems: return Scalar(L"SELECT COUNT(*) FROM runs WHERE id = 1") == L"0";
        }
        return false;
    }
    bool HasItem(const wchar_t* subject) {
        for (const auto& item : Items())
            if (item.subject == subject) return true;
        return false;
    }
};

TEST_P(UnansweredQuestions, OnlyACallersYesDeletes) {
    const Question questions[] = {Question::DeleteAllRows, Question::DeleteAllItems, Question::DeleteUnmatchedItems,
                                  Question::DeleteRowsOfDeletedItems};
    const Answer answers[] = {Answer::Yes, Answer::SinkFails, Answer::SinkAborts, Answer::NoSink};
    int folders = 0;
    for (Question q : questions) {
        for (Answer a : answers) {
            SCOPED_TRACE(std::string(Name(q)) + ", " + Name(a));
            ASSERT_NO_FATAL_FAILURE(UseFolder(orvtest::olrun::olTaskItem, (L"Asked" + std::to_wstring(++folders)).c_str()));
            if (q == Question::DeleteRowsOfDeletedItems) UseKeyFile((L"keys" + std::to_wstring(folders) + L".ov").c_str());
            ASSERT_NO_FATAL_FAILURE(Fill());
            ASSERT_EQ(ConnectObject(), S_OK) << orv::WideToUtf8(ErrorDescription());
            orv::MessageBoxSink::Reset();
            orv::MessageBoxSink::SetEcho(false);
            m_sink.calls.clear();
            m_sink.failOn.clear();
            m_sink.m_yesNoAnswer = IDYES;  // what a sink writes back, even one that then fails
            m_sink.checkYes = true;
            m_sink.checkPositions = {L"0"};
            if (a == Answer::SinkFails) m_sink.failOn[EventOf(q)] = E_FAIL;
            if (a == Answer::SinkAborts) m_sink.failOn[EventOf(q)] = E_ABORT;
            if (a == Answer::NoSink) AtlUnadvise(m_object->GetUnknown(), DIID__IItemholdEvents, m_cookie);

            Ask(q);

            if (a == Answer::NoSink) {
                m_cookie = orvtest::AdviseSink(m_object->GetUnknown(), m_sink);
                ASSERT_NE(m_cookie, 0u);
            } else {
                bool asked = false;
                for (const auto& call : m_sink.calls) asked = asked || call.id == EventOf(q);
                EXPECT_TRUE(asked);
            }
            EXPECT_EQ(Deleted(q), a == Answer::Yes);
            // A box in the sink's place: nobody answered it, and it took No.
            for (const auto& box : orv::MessageBoxSink::Shown()) {
                EXPECT_TRUE(box.unattended) << orv::WideToUtf8(box.text);
                EXPECT_NE(box.answer, IDYES) << orv::WideToUtf8(box.text);
            }
            m_sink.failOn.clear();
            m_object->Disconnect();
        }
    }
}

ORV_DB_SUITE(UnansweredQuestions);

}  // namespace
