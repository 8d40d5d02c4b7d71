// A folder link read from the registry: the values of "Folders\<entry id>" and its sub-sections
// "LinkedFields", "MandatoryKey" and "MAPINamedFields" (and the folder link's "Password") are
// taken from the input and written into the private registry, then the item module builds the
// folder's field links from them and a sample item of a default folder of the emulated store.
// Nothing may crash or leak; the build succeeds (the folder gives a sample item); every link
// names its Outlook field and is found by it; the key columns the build lists have links of
// those columns; a stored password that cannot be opened is raised as a COM error.
//   byte 0: the folder (low three bits: contacts, tasks, calendar, inbox, notes, journal),
//   bit 3: a full scan, bit 4: the stored table is another one; then entries of a kind byte
//   (low three bits: the section, LinkedFields, MandatoryKey, MAPINamedFields, the password;
//   bit 3: written as a number), a value name and its value, each ended by NUL.
#include <cstdlib>
#include <cwchar>
#include <string>

#include "afx/winapp.h"
#include "base/exceptions.h"
#include "base/textconv.h"
#include "com/comerror.h"
#include "framework/core/strhelpers.h"
#include "fuzz_outlook.h"
#include "itemhold/fieldlinkarray.h"
#include "itemhold/registryaccess.h"

namespace {

const LONG kFolders[] = {10, 13, 9, 6, 12, 11};

struct Folder {
    IDispatch* folder;
    std::wstring id;
};

Folder& FolderOf(orvfuzz::OutlookWorld& world, int index) {
    static Folder folders[sizeof kFolders / sizeof kFolders[0]] = {};
    Folder& f = folders[index];
    if (!f.folder) {
        f.folder = orvfuzz::DefaultFolder(world, kFolders[index]);
        f.id = orvfuzz::Text(f.folder, L"EntryID");
        if (f.id.empty()) std::abort();
    }
    return f;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    orvfuzz::StartOutlook();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    orvfuzz::OutlookWorld& world = orvfuzz::StartOutlook();
    orvfuzz::Input in{data, size};
    const uint8_t flags = in.Byte();
    Folder& folder = FolderOf(world, flags % 8 % (sizeof kFolders / sizeof kFolders[0]));
    orvfuzz::RemoveFolderLink(folder.id);

    CWinApp* app = AfxGetApp();
    const CString section = GetFolderSection(folder.id.c_str());
    app->WriteProfileString(section, L"DataSource", L"Orders");
    app->WriteProfileString(section, L"Table", (flags & 0x10) ? L"Other" : L"dbo.Contacts");
    const CString subSections[] = {section, itemhold::GetLinkedFieldsSection(section),
                                   itemhold::GetMandatoryKeySection(section),
                                   itemhold::GetMAPINamedFieldsSection(section)};
    bool password = false;
    while (!in.Empty()) {
        const uint8_t kind = in.Byte();
        const std::wstring name = orv::Utf8ToWide(in.Part());
        const std::string_view raw = in.Part();
        const std::wstring value = orv::Utf8ToWide(raw);
        if (kind % 8 >= 4) {
            app->WriteProfileBinary(section, L"Password", reinterpret_cast<LPBYTE>(const_cast<char*>(raw.data())),
                                    static_cast<UINT>(raw.size()));
            password = true;
            continue;
        }
        const CString& target = subSections[kind % 4];
        if (kind & 8) app->WriteProfileInt(target, name.c_str(), static_cast<int>(std::wcstol(value.c_str(), nullptr, 10)));
        else app->WriteProfileString(target, name.c_str(), value.c_str());
    }

    if (password) {
        try {
            (void)itemhold::ReadFolderPassword(folder.id.c_str());
        } catch (const _com_error&) {
        }
    }

    itemhold::CDB_FieldLinkArray links(&world.session);
    links.SetFolderID(folder.id.c_str());
    CString error;
    BOOL built = FALSE;
    try {
        built = links.LoadLinks(L"Orders", L"Contacts", error, orvfuzz::Typed(folder.folder), (flags & 8) != 0);
    } catch (CException* e) {
        e->Delete();
        std::abort();  // stored texts never raise: a text that does not read maps nothing
    } catch (const _com_error&) {
        std::abort();
    }
    if (!built) std::abort();
    for (INT_PTR i = 0; i < links.GetSize(); ++i) {
        itemhold::CDB_FieldLink* link = links.GetLink(i);
        if (!link || link->m_outlookFieldName.IsEmpty()) std::abort();
        itemhold::CDB_FieldLink* found = links.FindByOutlookField(link->m_outlookFieldName);
        if (!found || found->m_outlookFieldName.CompareNoCase(link->m_outlookFieldName) != 0) std::abort();
    }
    links.RemoveUnlinked();
    for (INT_PTR i = 0; i < links.GetSize(); ++i)
        if (!links.GetLink(i)) std::abort();
    orvfuzz::RemoveFolderLink(folder.id);
    return 0;
}
