// Every field of the mapping table answers on the item types that have it, with the VARIANT
// type the object model uses, and a value written through one view is read in the other.
#include "platform/outlook/outlook_fixture.h"
#include "outlook/olfields.h"

namespace {
using namespace oltest;
using namespace orv::outlook;

struct TypeCase {
    LONG type;
    LONG folder;
};
const TypeCase kTypes[] = {{olMailItem, olFolderInbox},         {olAppointmentItem, olFolderCalendar},
                           {olContactItem, olFolderContacts},   {olTaskItem, olFolderTasks},
                           {olJournalItem, olFolderJournal},    {olNoteItem, olFolderNotes},
                           {olPostItem, olFolderInbox},         {olDistributionListItem, olFolderContacts},
                           {kMeetingRequestItem, olFolderInbox}};

TEST_F(OutlookTest, EveryFieldAnswersWithItsVariantTypeOnTheItemTypesThatHaveIt) {
    for (const TypeCase& t : kTypes) {
        Obj item = NewItem(Folder(t.folder), MessageClassOf(t.type));
        ASSERT_TRUE(item) << t.type;
        ASSERT_EQ(S_OK, item.call(L"Save"));
        unsigned bit = 1u << t.type;
        for (const FieldDef& f : Fields()) {
            Result r = InvokeId(item.get(), f.id, DISPATCH_PROPERTYGET, {});
            std::string name(f.name, f.name + wcslen(f.name));
            if (!(f.items & bit)) {
                if (!FindField(bit, f.id)) {
                    EXPECT_EQ(DISP_E_MEMBERNOTFOUND, r.hr) << name << " on " << t.type;
                }
                continue;
            }
            ASSERT_EQ(S_OK, r.hr) << name << " on " << t.type;
            EXPECT_EQ(f.vt, r.value.vt) << name << " on " << t.type;
        }
    }
}

// A value of each VARIANT type for a write.
_variant_t SampleOf(const FieldDef& f, int n) {
    switch (f.vt) {
        case VT_BSTR: return _variant_t((L"v" + std::to_wstring(n)).c_str());
        case VT_I4: return _variant_t(LONG(n % 2 + 1));
        case VT_BOOL: return _variant_t(true);
        case VT_DATE: return _variant_t(46000.5 + n, VT_DATE);
        default: return _variant_t();
    }
}

TEST_F(OutlookTest, WritableFieldsWrittenHereAreReadBackThroughMapiAndHere) {
    for (const TypeCase& t : {kTypes[0], kTypes[1], kTypes[2], kTypes[3], kTypes[4]}) {
        Obj item = NewItem(Folder(t.folder), MessageClassOf(t.type));
        unsigned bit = 1u << t.type;
        int n = 0;
        std::vector<std::pair<const FieldDef*, _variant_t>> written;
        for (const FieldDef& f : Fields()) {
            if (!(f.items & bit) || (f.flags & kReadOnly) || f.id == 0x1A) continue;
            if (FindField(bit, f.id) != &f) continue;  // a DISPID two fields share on this type
            // Fields without a property of their own, or sharing one with an earlier field of
            // the type (MarkForDownload is RemoteStatus), are shown by their own tests.
            if (f.flags & kComputed) continue;
            bool shared = false;
            for (const FieldDef& other : Fields())
                if (&other != &f && (other.items & bit) && other.set == f.set && other.tag == f.tag &&
                    other.lid == f.lid && other.strName == f.strName && &other < &f)
                    shared = true;
            if (shared) continue;
            _variant_t v = SampleOf(f, ++n);
            Result r = InvokeId(item.get(), f.id, DISPATCH_PROPERTYPUT, {v});
            ASSERT_EQ(S_OK, r.hr) << std::string(f.name, f.name + wcslen(f.name));
            written.emplace_back(&f, v);
        }
        ASSERT_EQ(S_OK, item.call(L"Save"));
        Obj again = ns.obj(L"GetItemFromID", {item.text(L"EntryID").c_str()});
        Ptr<IMessage> m;
        OpenMessage(item.text(L"EntryID"), m);
        for (auto& [f, v] : written) {
            std::string name(f->name, f->name + wcslen(f->name));
            Result r = InvokeId(again.get(), f->id, DISPATCH_PROPERTYGET, {});
            EXPECT_TRUE(orv::VariantEquals(r.value, v)) << name << " on " << t.type;
            // The MAPI side holds the property the table names.
            ULONG tag = f->tag;
            if (f->set) tag = Named(m.get(), *f->set, f->lid, f->strName, PROP_TYPE(f->tag));
            LPSPropValue pv = nullptr;
            EXPECT_EQ(S_OK, HrGetOneProp(m.get(), tag, &pv)) << name;
            MAPIFreeBuffer(pv);
        }
    }
}

}  // namespace
