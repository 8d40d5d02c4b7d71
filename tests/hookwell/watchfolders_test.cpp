// Watching the linked folders: the watch task at start and after configuration (sinks with the
// links' switches, detection only where the link asks for it), WatchFolder's updates, boxes
// and automatic load, the automatic load of newly selected linked items, and the link test.
#include <gtest/gtest.h>

#include <algorithm>

#include "framework/outlook/itemobjects.h"
#include "framework/outlook/keystorage.h"
#include "framework/outlook/ownitemprops.h"
#include "hookwell/olcalls.h"
#include "hookwell/profile_fixture.h"
#include "ui/msgbox.h"

namespace hookwelltest {
namespace {

class WatchFoldersTest : public ConnectedProfileTest {
protected:
    void SetUp() override {
        ConnectedProfileTest::SetUp();
        if (HasFatalFailure()) return;
        linkedId = m_outlook.entryId;
        linkedStore = m_outlook.folder.text(L"StoreID");
        projectsId = projects.text(L"EntryID");
        projectsStore = projects.text(L"StoreID");
        orv::MessageBoxSink::Reset();
        orv::MessageBoxSink::SetEcho(false);
    }
    void TearDown() override {
        orv::MessageBoxSink::Reset();
        ConnectedProfileTest::TearDown();
    }
    void SetDetection(const std::wstring& entryId, int enabled) {
        ASSERT_TRUE(m_app->WriteProfileInt(GetFolderSection(entryId.c_str()), L"EnableDBChangeDetection", enabled));
    }
    // A link with its "EnableDBChangeDetection".
    void LinkWithDetection(const std::wstring& entryId, int enabled) {
        WriteLink(entryId);
        SetDetection(entryId, enabled);
    }
    // Projects detected from an earlier watch.
    void DetectProjects() {
        ASSERT_TRUE(m_manager->DBChangesHandler().StartDetection(projectsId.c_str(), projectsStore.c_str(),
                                                                 hookwell::CDynWhereParamEx(), FALSE));
    }
    bool Detecting(const std::wstring& entryId, const std::wstring& storeId) {
        return m_manager->DBChangesHandler().IsDetecting(entryId.c_str(), storeId.c_str()) != FALSE;
    }
    hookwell::CAdviseSink* Sink(const std::wstring& entryId, const std::wstring& storeId) {
        return m_manager->SinkHandler().FindSink(entryId.c_str(), storeId.c_str());
    }
    static std::wstring Switches(hookwell::CAdviseSink* sink) {
        BOOL del = FALSE, save = FALSE, offline = FALSE;
        sink->GetSwitches(del, save, offline);
        return std::to_wstring(del) + std::to_wstring(save) + std::to_wstring(offline);
    }
    MAPIFolder* LinkedFolder() { return hookwell::ol::AsMapiFolder(m_outlook.folder.get()); }
    std::vector<std::wstring> Boxes() {
        std::vector<std::wstring> texts;
        for (const auto& box : orv::MessageBoxSink::Shown()) texts.push_back(box.text);
        return texts;
    }
    // The loads the runs asked for ("Load selected ignore array<n>").
    std::vector<std::wstring> Loads() {
        std::vector<std::wstring> loads;
        for (const auto& call : Calls())
            if (call.rfind(L"Load", 0) == 0) loads.push_back(call);
        return loads;
    }

    // A task of the linked folder; with keys on it when `linked`.
    oltest::Obj AddTask(const std::wstring& subject, bool linked) {
        VARIANT text;
        VariantInit(&text);
        text.vt = VT_BSTR;
        text.bstrVal = SysAllocString(subject.c_str());
        IDispatch* made = nullptr;
        EXPECT_EQ(S_OK, orv::outlook::test::AddItem(m_outlook.folder.get(), orv::outlook::olTaskItem,
                                                     {{L"Subject", text}}, &made));
        VariantClear(&text);
        oltest::Obj item(made);
        if (linked) {
            IMessage* message = GetItemMAPIMessage(item.get());
            EXPECT_NE(nullptr, message);
            if (!message) return item;
            BOOL written = FALSE;
            ULONG namesTag = 0, valuesTag = 0;
            CString error;
            EXPECT_TRUE(WritePrimKeyProps(message, L"id", subject.c_str(), written, namesTag, valuesTag, error));
            EXPECT_EQ(S_OK, message->SaveChanges(KEEP_OPEN_READWRITE));
            message->Release();
        }
        return item;
    }
    // The linked folder is the explorer's current folder, with the items selected.
    void Select(const std::vector<oltest::Obj>& items) {
        IDispatch* explorer = nullptr;
        ASSERT_NE(nullptr, m_link->GetActiveExplorer(&explorer));
        std::vector<IDispatch*> selection;
        for (const auto& item : items) selection.push_back(item.get());
        ASSERT_EQ(S_OK, orv::outlook::test::SelectItems(explorer, selection));
        explorer->Release();
    }
    void SwitchToLinkedFolder() {
        IDispatch* explorer = nullptr;
        ASSERT_NE(nullptr, m_link->GetActiveExplorer(&explorer));
        ASSERT_EQ(S_OK, orv::outlook::test::SwitchFolder(explorer, m_outlook.folder.get()));
        explorer->Release();
    }
    // The selection's automatic load, as the explorer's selection change asks for it.
    std::vector<std::wstring> AutoLoad(const std::vector<oltest::Obj>& items) {
        Select(items);
        Calls().clear();
        MAPIFolder* folder = LinkedFolder();
        m_manager->AutoLoadFolder(folder);
        if (folder) folder->Release();
        return Loads();
    }

    std::wstring linkedId, linkedStore, projectsId, projectsStore;
};

TEST_F(WatchFoldersTest, WatchTaskLeavesDetectionOnlyWhereTheLinkAsksForIt) {
    LinkWithDetection(linkedId, 1);
    LinkWithDetection(projectsId, 0);
    DetectProjects();
    orvtest::RecordingDBInterface::Shared().deleteRecord = {linkedId};
    orvtest::RecordingDBInterface::Shared().autoSave = {projectsId};

    hookwell::CDlgTaskInfo window(FALSE, FALSE, nullptr);  // never shown: its text is kept
    m_manager->WatchLinkedFolders(&window);
    EXPECT_TRUE(Detecting(linkedId, linkedStore));
    EXPECT_FALSE(Detecting(projectsId, projectsStore));
    EXPECT_EQ(1, m_manager->DBChangesHandler().GetDetectionCount());
    ASSERT_NE(nullptr, Sink(linkedId, linkedStore));
    ASSERT_NE(nullptr, Sink(projectsId, projectsStore));
    EXPECT_EQ(L"100", Switches(Sink(linkedId, linkedStore)));
    EXPECT_EQ(L"010", Switches(Sink(projectsId, projectsStore)));
    CStringArray order;  // the registry's order
    m_manager->GetAllLinkedFolders(order, TRUE);
    ASSERT_EQ(2, order.GetSize());
    EXPECT_EQ(order[1] == projectsId.c_str() ? L"2 of 2: Caching Projects" : L"2 of 2: Caching Linked",
              std::wstring(window.GetInfoText()));
    EXPECT_TRUE(Boxes().empty());

    // The configuration stops all detection while its dialog is open, then watches again:
    // the switched links follow.
    SetDetection(linkedId, 0);
    SetDetection(projectsId, 1);
    INT_PTR detectingInDialog = -1;
    orvtest::RecordingDBInterface::Shared().before = [&](const std::wstring& call) {
        if (call == L"SettingsDialog") detectingInDialog = m_manager->DBChangesHandler().GetDetectionCount();
    };
    ASSERT_EQ(S_OK, m_manager->RunConfiguration());
    orvtest::RecordingDBInterface::Shared().before = nullptr;
    EXPECT_EQ(0, detectingInDialog);
    EXPECT_FALSE(Detecting(linkedId, linkedStore));
    EXPECT_TRUE(Detecting(projectsId, projectsStore));
    EXPECT_EQ(1, m_manager->DBChangesHandler().GetDetectionCount());
    EXPECT_EQ(2, m_manager->SinkHandler().GetSinkCount());

    // A new start watches the linked folders before anything else.
    m_link->OnDisconnectOutside();
    ASSERT_EQ(S_OK, m_link->OnConnectNoAddIn(App()));
    m_manager = m_link->GetEventManager();
    EXPECT_TRUE(Detecting(projectsId, projectsStore));
    EXPECT_NE(nullptr, Sink(linkedId, linkedStore));
    EXPECT_NE(nullptr, Sink(projectsId, projectsStore));
}

TEST_F(WatchFoldersTest, DetectionStartsAfterAWarningWhenTheFoldersTextsCannotBeRead) {
    LinkWithDetection(linkedId, 1);
    ASSERT_EQ(S_OK, orv::outlook::test::FailNextCall(App(), L"FolderPath", E_FAIL));
    MAPIFolder* folder = LinkedFolder();
    EXPECT_TRUE(m_manager->UpdateDBChangeDetection(folder, linkedId.c_str(), linkedStore.c_str(), 0));
    folder->Release();
    EXPECT_TRUE(Detecting(linkedId, linkedStore));
    const auto boxes = Boxes();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(L" (StartDetect)", boxes[0].substr(boxes[0].size() - std::wstring(L" (StartDetect)").size()));
    EXPECT_GT(boxes[0].size(), std::wstring(L" (StartDetect)").size());
}

TEST_F(WatchFoldersTest, WatchTaskSkipsALinkWhoseFolderDoesNotOpenAndDropsWhatIsNoLongerLinked) {
    const std::wstring missing = L"00000000DEADBEEF";
    LinkWithDetection(missing, 1);
    LinkWithDetection(linkedId, 1);
    // Projects was watched and detected before its link was removed.
    DetectProjects();
    ASSERT_NE(nullptr, m_manager->SinkHandler().AdviseFolder(projectsId.c_str(), projectsStore.c_str(), TRUE, TRUE,
                                                              FALSE));
    m_manager->RunWatchTask();
    EXPECT_EQ(1, m_manager->DBChangesHandler().GetDetectionCount());
    EXPECT_TRUE(Detecting(linkedId, linkedStore));
    EXPECT_EQ(1, m_manager->SinkHandler().GetSinkCount());
    EXPECT_NE(nullptr, Sink(linkedId, linkedStore));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(WatchFoldersTest, RunWatchesAQuietSinksFolderAnewWithTheSwitchesItsLinkGivesThen) {
    m_manager->WatchFolder(linkedId.c_str(), linkedStore.c_str(), FALSE, nullptr, nullptr);
    ASSERT_NE(nullptr, Sink(linkedId, linkedStore));
    EXPECT_EQ(L"000", Switches(Sink(linkedId, linkedStore)));
    // The link was changed meanwhile: the sink the run takes off comes back with its switches.
    orvtest::RecordingDBInterface::Shared().deleteRecord = {linkedId};
    EXPECT_EQ(S_OK, m_manager->SyncFolder(hookwell::kSyncLoad, FALSE, LinkedFolder(), nullptr, nullptr, FALSE, nullptr));
    ASSERT_NE(nullptr, Sink(linkedId, linkedStore));
    EXPECT_EQ(L"100", Switches(Sink(linkedId, linkedStore)));
}

TEST_F(WatchFoldersTest, WatchFolderAttachesTheSinkWithTheLinksSwitchesAndUpdatesThem) {
    auto& dbi = orvtest::RecordingDBInterface::Shared();
    dbi.deleteRecord = {linkedId};
    int offline = -1;
    m_manager->WatchFolder(linkedId.c_str(), linkedStore.c_str(), FALSE, nullptr, &offline);
    hookwell::CAdviseSink* sink = Sink(linkedId, linkedStore);
    ASSERT_NE(nullptr, sink);
    EXPECT_EQ(L"100", Switches(sink));
    EXPECT_EQ(0, offline);

    dbi.deleteRecord.clear();
    dbi.autoSave = {linkedId};
    dbi.offlineRecording = {linkedId};
    m_manager->WatchFolder(linkedId.c_str(), linkedStore.c_str(), FALSE, LinkedFolder(), &offline);
    EXPECT_EQ(sink, Sink(linkedId, linkedStore));
    EXPECT_EQ(L"011", Switches(sink));
    EXPECT_EQ(1, offline);
    EXPECT_EQ(1, m_manager->SinkHandler().GetSinkCount());
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(WatchFoldersTest, WatchFolderShowsErrorsAsBoxesButNotAnAbort) {
    struct Case {
        HRESULT hr;
        std::vector<std::wstring> boxes;
    } cases[] = {{E_FAIL, {L"flags unreadable"}}, {E_ABORT, {}}};
    for (const Case& c : cases) {
        orvtest::RecordingDBInterface::Shared().results[L"GetDBFlags"] = {c.hr, L"flags unreadable"};
        orv::MessageBoxSink::Reset();
        int offline = -1;
        m_manager->WatchFolder(linkedId.c_str(), linkedStore.c_str(), TRUE, LinkedFolder(), &offline);
        EXPECT_EQ(c.boxes, Boxes()) << c.hr;
        if (!c.boxes.empty()) {
            EXPECT_NE(0u, orv::MessageBoxSink::Shown()[0].type & MB_ICONWARNING);
        }
        EXPECT_EQ(nullptr, Sink(linkedId, linkedStore)) << c.hr;
        EXPECT_EQ(-1, offline) << c.hr;
    }
}

TEST_F(WatchFoldersTest, WatchFolderLoadsOnlyWhenAskedOnlineOrNotRecordingOffline) {
    SwitchToLinkedFolder();
    struct Case {
        const char* name;
        BOOL request;
        bool autoLoad, recording, offline;
        bool loads;
    } cases[] = {
        {"not asked", FALSE, true, false, false, false},
        {"link without automatic load", TRUE, false, false, false, false},
        {"online", TRUE, true, false, false, true},
        {"offline, not recording", TRUE, true, false, true, true},
        {"offline, recording", TRUE, true, true, true, false},
        {"online, recording", TRUE, true, true, false, true},
    };
    // A new linked item for each case, so none was looked at before; all made before the
    // folder has a sink (which takes the keys off an item that comes with them, as off a copy).
    std::vector<oltest::Obj> items;
    for (size_t i = 0; i < std::size(cases); ++i) items.push_back(AddTask(L"task " + std::to_wstring(i), true));
    auto& dbi = orvtest::RecordingDBInterface::Shared();
    size_t n = 0;
    for (const Case& c : cases) {
        Select({items[n++]});
        dbi.autoLoad = c.autoLoad ? std::vector<std::wstring>{linkedId} : std::vector<std::wstring>{};
        dbi.offlineRecording = c.recording ? std::vector<std::wstring>{linkedId} : std::vector<std::wstring>{};
        ASSERT_EQ(S_OK, orv::outlook::test::SetOffline(App(), c.offline));
        Calls().clear();
        m_manager->WatchFolder(linkedId.c_str(), linkedStore.c_str(), c.request, LinkedFolder(), nullptr);
        EXPECT_EQ(c.loads ? std::vector<std::wstring>{L"Load selected ignore array1"} : std::vector<std::wstring>{},
                  Loads())
            << c.name;
        EXPECT_NE(nullptr, Sink(linkedId, linkedStore)) << c.name;
    }
    ASSERT_EQ(S_OK, orv::outlook::test::SetOffline(App(), false));
}

TEST_F(WatchFoldersTest, AutoLoadLooksAtTheFirstFiftySelectedItems) {
    SwitchToLinkedFolder();
    std::vector<oltest::Obj> items;
    for (int i = 0; i < 80; ++i) items.push_back(AddTask(L"task " + std::to_wstring(i), true));
    EXPECT_EQ(std::vector<std::wstring>{L"Load selected ignore array50"}, AutoLoad(items));
    EXPECT_EQ(50, m_manager->PreviousSelection().GetCount());
    EXPECT_TRUE(m_manager->PreviousSelection().PLookup(items[49].text(L"EntryID").c_str()));
    EXPECT_FALSE(m_manager->PreviousSelection().PLookup(items[50].text(L"EntryID").c_str()));
}

TEST_F(WatchFoldersTest, AutoLoadLoadsANewlySelectedLinkedItemOnceAndNeverAnUnlinkedOne) {
    SwitchToLinkedFolder();
    oltest::Obj first = AddTask(L"first", true);
    oltest::Obj second = AddTask(L"second", true);
    oltest::Obj unlinked = AddTask(L"unlinked", false);
    const std::vector<std::wstring> one = {L"Load selected ignore array1"};
    const std::vector<std::wstring> none;
    EXPECT_EQ(one, AutoLoad({first}));
    EXPECT_EQ(none, AutoLoad({first}));  // selected again right after
    EXPECT_EQ(one, AutoLoad({second}));
    EXPECT_EQ(one, AutoLoad({first}));  // another was selected between
    EXPECT_EQ(none, AutoLoad({unlinked}));
    EXPECT_TRUE(m_manager->PreviousSelection().PLookup(unlinked.text(L"EntryID").c_str()));
    EXPECT_EQ(one, AutoLoad({unlinked, second}));
    EXPECT_EQ(none, AutoLoad({}));  // nothing selected: nothing looked at
    EXPECT_EQ(2, m_manager->PreviousSelection().GetCount());
    // While busy nothing is looked at.
    m_manager->SetBusy(1);
    EXPECT_EQ(none, AutoLoad({first}));
    m_manager->SetBusy(0);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(WatchFoldersTest, AutoLoadOfALinkWithAKeyFileAsksTheFileNotTheItems) {
    SwitchToLinkedFolder();
    oltest::Obj inFile = AddTask(L"in the file", false);
    oltest::Obj keysOnItem = AddTask(L"keys on the item", true);
    const CString keyFile = CString((m_home.path() / "linked.ov").wstring().c_str());
    {
        CKeyStorage storage;
        CString error;
        ASSERT_TRUE(storage.OpenFile(keyFile, error)) << orv::WideToUtf8(error.GetString());
        BOOL changed = FALSE;
        ASSERT_TRUE(storage.SetItemKeys(inFile.text(L"EntryID").c_str(), L"id", L"1", changed, L"in the file"));
        ASSERT_TRUE(storage.Close());
    }
    const CString section = GetFolderSection(linkedId.c_str());
    ASSERT_TRUE(m_app->WriteProfileInt(section, L"PrimKeyStoreType", 1));
    ASSERT_TRUE(m_app->WriteProfileString(section, L"PrimKeyFile", keyFile));
    EXPECT_EQ(std::vector<std::wstring>{L"Load selected ignore array1"}, AutoLoad({keysOnItem, inFile}));
    EXPECT_EQ(std::vector<std::wstring>{}, AutoLoad({inFile}));
}

TEST_F(WatchFoldersTest, FolderIsLinkedOnlyForATrueBoolean) {
    auto& dbi = orvtest::RecordingDBInterface::Shared();
    struct Case {
        const char* name;
        VARIANT_BOOL linked;
        VARTYPE type;
        HRESULT hr;
        BOOL expected;
    } cases[] = {
        {"true", VARIANT_TRUE, VT_BOOL, S_OK, TRUE},
        {"false", VARIANT_FALSE, VT_BOOL, S_OK, FALSE},
        {"true as a number", VARIANT_TRUE, VT_I4, S_OK, FALSE},
        {"failing call", VARIANT_TRUE, VT_BOOL, E_FAIL, FALSE},
    };
    for (const Case& c : cases) {
        dbi.linked = c.linked;
        dbi.linkedType = c.type;
        dbi.results[L"IsLinked"] = {c.hr, L"no answer"};
        CString entryId, storeId;
        MAPIFolder* folder = LinkedFolder();
        EXPECT_EQ(c.expected, m_manager->IsFolderLinked(folder, &entryId, &storeId)) << c.name;
        folder->Release();
        EXPECT_EQ(linkedId, std::wstring(entryId.GetString())) << c.name;
        EXPECT_EQ(linkedStore, std::wstring(storeId.GetString())) << c.name;
    }
    EXPECT_FALSE(m_manager->IsFolderLinked(nullptr));
    EXPECT_TRUE(Boxes().empty());
}

}  // namespace
}  // namespace hookwelltest
