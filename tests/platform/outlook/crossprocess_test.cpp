// A second process sees the items this one writes through the object model, and this one
// reads through MAPI and the object model what the second process wrote.
#include <fstream>
#include <sstream>

#include "platform/outlook/outlook_fixture.h"
#include "support/child_process.h"
#include "support/test_env.h"

namespace {
using namespace oltest;
using namespace orv::outlook;

class CrossProcessTest : public OutlookTest {
protected:
    CrossProcessTest() { m_useFile = true; }
    int Run(std::vector<std::string> args) {
        orvtest::ChildProcess child("orv_outlook_helper", std::move(args));
        return child.Started() ? child.Wait() : -1;
    }
    static std::string ReadFile(const std::string& path) {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }
};

TEST_F(CrossProcessTest, ASecondProcessSeesTheItemsOfEveryType) {
    orvtest::TempDir dir("xp");
    Obj contact = NewItem(Folder(olFolderContacts), olContactItem);
    ASSERT_EQ(S_OK, contact.put(L"LastName", L"Lovelace"));
    ASSERT_EQ(S_OK, contact.put(L"Email1Address", L"ada@example.org"));
    ASSERT_EQ(S_OK, contact.call(L"Save"));
    Obj task = NewItem(Folder(olFolderTasks), olTaskItem);
    ASSERT_EQ(S_OK, task.put(L"Subject", L"review"));
    ASSERT_EQ(S_OK, task.put(L"Status", 1));
    ASSERT_EQ(S_OK, task.call(L"Save"));
    Obj appt = NewItem(Folder(olFolderCalendar), olAppointmentItem);
    ASSERT_EQ(S_OK, appt.put(L"Subject", L"weekly"));
    ASSERT_EQ(S_OK, appt.put(L"Start", _variant_t(46027.375, VT_DATE)));
    ASSERT_EQ(S_OK, appt.put(L"End", _variant_t(46027.4, VT_DATE)));
    Obj pattern = appt.obj(L"GetRecurrencePattern");
    ASSERT_EQ(S_OK, appt.call(L"Save"));

    std::string out = dir.str() + "/contact.txt";
    ASSERT_EQ(0, Run({"read", m_profile, Narrow(contact.text(L"EntryID")), out, "LastName", "Email1Address",
                      "MessageClass"}));
    EXPECT_EQ("LastName=Lovelace\nEmail1Address=ada@example.org\nMessageClass=IPM.Contact\n", ReadFile(out));
    out = dir.str() + "/task.txt";
    ASSERT_EQ(0, Run({"read", m_profile, Narrow(task.text(L"EntryID")), out, "Subject", "Status"}));
    EXPECT_EQ("Subject=review\nStatus=1\n", ReadFile(out));
    out = dir.str() + "/appt.txt";
    ASSERT_EQ(0, Run({"read", m_profile, Narrow(appt.text(L"EntryID")), out, "Subject", "IsRecurring"}));
    EXPECT_EQ("Subject=weekly\nIsRecurring=-1\n", ReadFile(out));

    // And the other way round; a collection counted before sees the item as well.
    Obj counted = Folder(olFolderContacts).obj(L"Items");
    ASSERT_EQ(1, counted.get(L"Count").value.lVal);
    out = dir.str() + "/added.txt";
    ASSERT_EQ(0, Run({"add-contact", m_profile, out, "Hopper", "grace@example.org"}));
    std::string id = ReadFile(out);
    ASSERT_FALSE(id.empty());
    Obj added = ns.obj(L"GetItemFromID", {std::wstring(id.begin(), id.end()).c_str()});
    EXPECT_EQ(L"Hopper", added.text(L"LastName"));
    Ptr<IMessage> m;
    OpenMessage(std::wstring(id.begin(), id.end()), m);
    EXPECT_EQ(L"grace@example.org", MapiText(m.get(), Named(m.get(), PSETID_Address, 0x8083, nullptr, PT_UNICODE)));
    EXPECT_EQ(2, Folder(olFolderContacts).obj(L"Items").get(L"Count").value.lVal);
    EXPECT_EQ(2, counted.get(L"Count").value.lVal);
    std::wstring names;
    for (Obj i = counted.obj(L"GetFirst"); i; i = counted.obj(L"GetNext")) names += i.text(L"LastName") + L";";
    EXPECT_TRUE(names == L"Lovelace;Hopper;" || names == L"Hopper;Lovelace;") << Narrow(names);
}

}  // namespace
