// Items and recipients of the object model as MAPI objects; attachment numbers of a message.
#include "framework/outlook/itemobjects.h"

#include "com/comerror.h"
#include "mapi/mapicode.h"
#include "mapiinit_fixture.h"

namespace olkmapitest {
namespace {

class ItemObjectsTest : public MapiAccessTest {
protected:
    Obj SavedContact() {
        Obj item = NewItem(Folder(orv::outlook::olFolderContacts), orv::outlook::olContactItem);
        EXPECT_EQ(S_OK, item.put(L"FullName", L"Ada Lovelace"));
        EXPECT_EQ(S_OK, item.call(L"Save"));
        return item;
    }
    std::wstring HexEntryId(IMAPIProp* p) {
        std::wstring hex;
        for (BYTE b : orv::mapi::test::EntryIdOf(p)) {
            wchar_t two[3];
            swprintf(two, 3, L"%02X", b);
            hex += two;
        }
        return hex;
    }
    void NewRecipient(const wchar_t* text, Ptr<Recipient>& recipient) {
        Obj created = ns.obj(L"CreateRecipient", {text});
        ASSERT_TRUE(created);
        EXPECT_EQ(S_OK, created.get()->QueryInterface(IID_Recipient, reinterpret_cast<void**>(recipient.put())));
    }
};

// Takes over one reference.
template <class T>
void Take(Ptr<T>& holder, T* raw) {
    *holder.put() = raw;
}

TEST_F(ItemObjectsTest, ItemGivesItsMessageAndProperties) {
    Obj item = SavedContact();
    Ptr<IMessage> message;
    Take(message, GetItemMAPIMessage(item.get()));
    ASSERT_TRUE(message);
    EXPECT_EQ(item.text(L"EntryID"), HexEntryId(message.get()));
    Ptr<IMAPIProp> prop;
    Take(prop, GetItemMAPIProp(item.get()));
    ASSERT_TRUE(prop);
    EXPECT_EQ(item.text(L"EntryID"), HexEntryId(prop.get()));
    Ptr<IUnknown> object;
    Take(object, GetItemMAPIObject(item.get()));
    EXPECT_TRUE(object);
}

TEST_F(ItemObjectsTest, FailuresGiveNullInsteadOfRaising) {
    Obj item = SavedContact();
    for (int step = 0; step < 3; ++step) {
        ASSERT_EQ(S_OK, orv::outlook::test::FailNextCall(app.get(), L"MAPIOBJECT", MAPI_E_CALL_FAILED));
        IUnknown* got = step == 0   ? GetItemMAPIObject(item.get())
                        : step == 1 ? static_cast<IUnknown*>(GetItemMAPIProp(item.get()))
                                    : static_cast<IUnknown*>(GetItemMAPIMessage(item.get()));
        EXPECT_EQ(nullptr, got) << step;
    }
    EXPECT_EQ(nullptr, GetItemMAPIObject(nullptr));
    EXPECT_EQ(nullptr, GetItemMAPIMessage(nullptr));
    EXPECT_EQ(nullptr, QueryMAPIMessage(nullptr));
    // A store is a MAPI object but no message.
    EXPECT_EQ(nullptr, QueryMAPIMessage(store.get()));
}

TEST_F(ItemObjectsTest, AttachmentNumbersInTableOrder) {
    Obj item = SavedContact();
    Ptr<IMessage> message;
    Take(message, GetItemMAPIMessage(item.get()));
    ASSERT_TRUE(message);
    CDWordArray numbers;
    numbers.Add(99);
    ASSERT_TRUE(GetAttachmentNumbers(message.get(), numbers));
    EXPECT_EQ(0, numbers.GetSize());

    std::vector<ULONG> made;
    for (int i = 0; i < 3; ++i) {
        Ptr<IAttach> attach;
        ULONG num = 0;
        ASSERT_EQ(S_OK, message->CreateAttach(nullptr, 0, &num, attach.put()));
        ASSERT_EQ(S_OK, attach->SaveChanges(0));
        made.push_back(num);
    }
    ASSERT_EQ(S_OK, message->DeleteAttach(made[1], 0, nullptr, 0));
    ASSERT_EQ(S_OK, message->SaveChanges(KEEP_OPEN_READWRITE));
    ASSERT_TRUE(GetAttachmentNumbers(message.get(), numbers));
    ASSERT_EQ(2, numbers.GetSize());
    EXPECT_EQ(made[0], numbers[0]);
    EXPECT_EQ(made[2], numbers[1]);

    EXPECT_FALSE(GetAttachmentNumbers(nullptr, numbers));
    EXPECT_EQ(0, numbers.GetSize());
}

TEST_F(ItemObjectsTest, RecipientNameAndAddress) {
    Ptr<Recipient> recipient;
    NewRecipient(L"Jane Roe <jane@example.com>", recipient);
    ASSERT_TRUE(recipient);
    Obj late(recipient.get(), true);
    ASSERT_EQ(S_OK, late.call(L"Resolve"));
    EXPECT_STREQ(L"Jane Roe", GetRecipientName(recipient.get()));
    EXPECT_STREQ(L"jane@example.com", GetRecipientAddress(recipient.get()));

    HRESULT raised = S_OK;
    try {
        GetRecipientName(nullptr);
    } catch (const _com_error& e) {
        raised = e.Error();
    }
    EXPECT_EQ(E_POINTER, raised);
}

}  // namespace
}  // namespace olkmapitest
