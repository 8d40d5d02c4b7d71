// Folder access and recipient resolution of the connection module.
#include <gtest/gtest.h>

#include "hookwell/dispatch_stub.h"
#include "framework/outlook/itemobjects.h"
#include "hookwell/app_fixture.h"
#include "hookwell/folderaccess.h"
#include "mapi/mapitags.h"

namespace hookwelltest {
namespace {

// A folder of the real namespace whose store id names no store.
class FolderOfAMissingStore : public DispatchStub<MAPIFolder, IDispatch> {
public:
    explicit FolderOfAMissingStore(IDispatch* nameSpace) : m_namespace(nameSpace) { m_namespace->AddRef(); }
    ~FolderOfAMissingStore() { m_namespace->Release(); }
    STDMETHODIMP get_Application(IDispatch** app) override { return Null(app); }
    STDMETHODIMP get_Session(IDispatch** ns) override {
        *ns = m_namespace;
        m_namespace->AddRef();
        return S_OK;
    }
    STDMETHODIMP get_Parent(IDispatch** parent) override { return Null(parent); }
    STDMETHODIMP get_EntryID(BSTR* id) override { return Text(id, L"0A0B0C"); }
    STDMETHODIMP get_StoreID(BSTR* id) override { return Text(id, L"0A0B"); }
    STDMETHODIMP get_Name(BSTR* name) override { return Text(name, L"Lost"); }
    STDMETHODIMP get_FolderPath(BSTR* path) override { return Text(path, L"\\\\Lost"); }
    STDMETHODIMP get_DefaultItemType(LONG* type) override {
        *type = 3;
        return S_OK;
    }
    STDMETHODIMP get_DefaultMessageClass(BSTR* cls) override { return Text(cls, L"IPM.Task"); }
    STDMETHODIMP get_Items(IDispatch** items) override { return Null(items); }
    STDMETHODIMP get_Folders(IDispatch** folders) override { return Null(folders); }
    STDMETHODIMP get_Store(IDispatch** store) override { return Null(store); }
    STDMETHODIMP get_UserDefinedProperties(IDispatch** props) override { return Null(props); }

private:
    static HRESULT Null(IDispatch** out) {
        *out = nullptr;
        return E_NOTIMPL;
    }
    static HRESULT Text(BSTR* out, const wchar_t* text) {
        *out = SysAllocString(text);
        return S_OK;
    }
    IDispatch* m_namespace;
};

class FolderAccessTest : public HookwellAppTest {
protected:
    void SetUp() override {
        HookwellAppTest::SetUp();
        if (HasFatalFailure()) return;
        m_outlook.Open("folderaccess");
    }
    void TearDown() override {
        m_outlook.Close();
        HookwellAppTest::TearDown();
    }
    oltest::Obj NameSpace() { return m_outlook.outlook.obj(L"GetNamespace", {L"MAPI"}); }
    Recipient* NewRecipient(const wchar_t* name) {
        oltest::Obj recipient = NameSpace().obj(L"CreateRecipient", {name});
        Recipient* typed = nullptr;
        recipient.get()->QueryInterface(IID_Recipient, reinterpret_cast<void**>(&typed));
        return typed;
    }

    CMAPIInitWithSession m_mapiHolder;
    OutlookWithFolder m_outlook;
};

TEST_F(FolderAccessTest, OpensTheFolderStoreAndAMissingStoreNamesItsId) {
    hookwell::CMAPIItems items(m_outlook.folder.get());
    CString name;
    EXPECT_TRUE(items.GetStorePropText(PR_DISPLAY_NAME_W, name));
    EXPECT_FALSE(name.IsEmpty());
    EXPECT_EQ(0u, items.GetRowCount());

    auto* lost = new FolderOfAMissingStore(NameSpace().get());
    try {
        hookwell::CMAPIItems missing(lost);
        ADD_FAILURE() << "a missing store opened";
    } catch (CException* e) {
        auto* dispatch = dynamic_cast<COleDispatchException*>(e);
        ASSERT_NE(nullptr, dispatch);
        EXPECT_EQ(11000, dispatch->m_wCode);
        const std::wstring text = dispatch->m_strDescription.GetString();
        EXPECT_EQ(0u, text.find(L"CMAPIItems::AllocItems:Can't open MAPI MsgStore:")) << text;
        EXPECT_NE(std::wstring::npos, text.find(L"<StoreID:0A0B cbEID[2]>")) << text;
        e->Delete();
    }
    lost->Release();
}

TEST_F(FolderAccessTest, SmtpAddressIsKeptAndAnUnresolvedRecipientKeepsItsOwnText) {
    Recipient* mail = NewRecipient(L"jane@example.com");
    ASSERT_NE(nullptr, mail);
    CString text;
    EXPECT_EQ(L"jane@example.com", std::wstring(hookwell::ResolveSmtpAddress(mail, text).GetString()));
    mail->Release();

    Recipient* unknown = NewRecipient(L"Nobody Known At All");
    ASSERT_NE(nullptr, unknown);
    EXPECT_FALSE(hookwell::EnsureRecipientResolved(unknown));
    hookwell::ResolveSmtpAddress(unknown, text);
    EXPECT_EQ(std::wstring(GetRecipientAddress(unknown).GetString()), std::wstring(text.GetString()));
    unknown->Release();
    EXPECT_FALSE(hookwell::EnsureRecipientResolved(nullptr));
}

}  // namespace
}  // namespace hookwelltest
