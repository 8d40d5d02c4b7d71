// Fixture of the late-bound invoker tests: the object model over a fresh memory profile (the
// platform's object-model fixture) and user properties of a mail item reached through
// COleDispatcher.
#pragma once

#include <gtest/gtest.h>

#include "framework/outlook/dispatcher.h"
#include "framework/outlook/dispwrappers.h"
#include "platform/outlook/outlook_fixture.h"

namespace oltest {

// olNumber, olDateTime, olYesNo, olCurrency, olInteger, olText
enum UserPropType : LONG { kNumber = 3, kDateTime = 5, kYesNo = 6, kCurrency = 14, kInteger = 20, kText = 1 };

constexpr DISPID kUserPropertiesId = 0xF816;  // item.UserProperties
constexpr DISPID kAddId = 0x66;               // UserProperties.Add
constexpr DISPID kValueId = 0;                // UserProperty.Value

class DispatcherTest : public OutlookTest {
protected:
    void SetUp() override {
        OutlookTest::SetUp();
        if (HasFatalFailure()) return;
        item = NewItem(Folder(orv::outlook::olFolderInbox), _variant_t(LONG(orv::outlook::olMailItem)));
        ASSERT_TRUE(item);
    }
    void TearDown() override {
        item = Obj();
        OutlookTest::TearDown();
    }
    // A new user property of the item, attached to `prop` (Add through the invoker).
    void AddUserProperty(const wchar_t* name, LONG type, COleDispatcher& prop) {
        item.get()->AddRef();
        COleDispatcher it(item.get());
        IDispatch* props = nullptr;
        it.Invoke(kUserPropertiesId, DISPATCH_PROPERTYGET, VT_DISPATCH, &props, VTS_NONE);
        ASSERT_NE(nullptr, props);
        orv::late::UserProperties userProps(props);
        VARIANT toFolder, format;
        VariantInit(&toFolder);
        toFolder.vt = VT_BOOL;
        toFolder.boolVal = VARIANT_FALSE;
        VariantInit(&format);
        format.vt = VT_ERROR;
        format.scode = DISP_E_PARAMNOTFOUND;
        IDispatch* added = userProps.Add(name, type, toFolder, format);
        ASSERT_NE(nullptr, added);
        prop.AttachDispatch(added);
    }

    Obj item;
};

// Runs `body`; the framework exception of type E it raises (null when none), taken over by
// the caller.
template <class E, class F>
E* Catch(F body) {
    try {
        body();
    } catch (E* e) {
        return e;
    }
    return nullptr;
}

}  // namespace oltest
