// Resource texts: the readers of strings.txt, dialogs.txt, menus.txt and accelerators.txt, a
// menu built from what menus.txt gives, the tables accelerators.txt gives and the first dialogs
// made from what dialogs.txt gives, with their places and init data (all destroyed again).
#include <cstdlib>
#include <map>
#include <string>

#include "afx/afxwin.h"
#include "afx/dlgtemplate.h"
#include "base/resources.h"
#include "base/restext.h"
#include "win/accel.h"
#include "win/menu.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    std::map<UINT, std::wstring> strings;
    orv::ParseStringTable(text, strings, error);
    std::map<UINT, orv::afx::DialogTemplate> dialogs;
    orv::afx::ParseDialogTemplates(text, dialogs, error);
    int made = 0;
    for (const auto& [id, dialogTemplate] : dialogs) {
        if (++made > 4 || dialogTemplate.controls.size() > 32) break;
        CDialog dialog;
        if (dialog.CreateIndirect(dialogTemplate, nullptr)) dialog.DestroyWindow();
    }
    std::map<UINT, std::vector<orv::MenuTemplateItem>> menus;
    orv::ParseMenuTemplates(text, menus, error);
    // A menu of the items read, nested as the text nests them (walked without recursion).
    for (const auto& [id, items] : menus) {
        HMENU top = CreateMenu();
        std::vector<std::pair<HMENU, const std::vector<orv::MenuTemplateItem>*>> pending{{top, &items}};
        while (!pending.empty()) {
            auto [menu, list] = pending.back();
            pending.pop_back();
            for (const auto& item : *list) {
                if (item.flags & MF_POPUP) {
                    HMENU sub = CreatePopupMenu();
                    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), item.text.c_str());
                    pending.emplace_back(sub, &item.items);
                } else {
                    AppendMenuW(menu, item.flags, item.id, item.text.c_str());
                }
            }
        }
        GetMenuState(top, 0xFFFF, MF_BYCOMMAND);
        DestroyMenu(top);
    }
    std::map<UINT, std::vector<ACCEL>> accelerators;
    orv::ParseAcceleratorTables(text, accelerators, error);
    for (const auto& [id, entries] : accelerators) {
        HACCEL table = CreateAcceleratorTableW(entries.data(), static_cast<int>(entries.size()));
        if (table && CopyAcceleratorTableW(table, nullptr, 0) != static_cast<int>(entries.size())) std::abort();
        DestroyAcceleratorTable(table);
    }
    std::vector<std::string> words;
    orv::TokenizeResourceLine(text, words, error);
    long long number = 0;
    orv::ParseResourceNumber(std::string(text.substr(0, 64)), number);
    return 0;
}
