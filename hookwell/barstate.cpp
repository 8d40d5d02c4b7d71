// The toolbar's stored state: position, local name and the buttons' settings, saved when a
// window leaves a folder and put back when it shows another (explorerevents.h).
#include "afx/winapp.h"
#include "hookwell/barcalls.h"
#include "hookwell/explorerevents.h"
#include "hookwell/reports.h"
#include "hookwell/textreaders.h"
#include "framework/core/strhelpers.h"

namespace hookwell {

namespace {

CString BarSection() {
    CString name;
    name.LoadString(kBarNameId);
    return L"Commandbars\\" + name;
}

CString BarNameValue() {
    CString name;
    name.LoadString(kBarNameId);
    return name;
}

// The four "DisableTBAR..." switches of a folder link, by the button they disable.
struct DisabledRunButton {
    int id;
    LPCWSTR value;
};
constexpr DisabledRunButton kDisabledRunButtons[] = {{33014, L"DisableTBARLoadAll"},
                                                     {33010, L"DisableTBARLoadItem"},
                                                     {33019, L"DisableTBARStoreAll"},
                                                     {33006, L"DisableTBARStoreItem"}};

CString JoinedValues(const CStringArray& parts) {
    CString text;
    JoinStrings(text, parts, L",");
    return text;
}

}  // namespace

void CExplorerEvents::SaveBarState(const CString& entryId) {
    if (entryId.IsEmpty() || entryId != m_restoredFolder) return;
    bar::Ref commandBar(GetCommandBar());
    if (!commandBar) return;
    CWinApp* app = AfxGetApp();
    if (!app) return;
    const CString section = BarSection();
    SaveButtonStates(section);
    CStringArray parts;
    parts.Add(FormatInt(bar::Bool(commandBar.p, L"Visible") ? 1 : 0));
    for (LPCWSTR name : {L"Left", L"Top", L"RowIndex", L"Position"})
        parts.Add(FormatInt(static_cast<int>(bar::Long(commandBar.p, name))));
    app->WriteProfileString(section, L"Position", JoinedValues(parts));
    app->WriteProfileString(section, BarNameValue(), bar::Text(commandBar.p, L"NameLocal"));
}

void CExplorerEvents::SaveButtonStates(const CString& section) {
    CWinApp* app = AfxGetApp();
    if (!app) return;
    for (CCommandBarButtonInfo* record : m_buttons) {
        const CString key = FormatInt(record->m_id);
        if (!record->IsAlive(this)) {
            app->WriteProfileInt(section, key + L"Show", 0);
            continue;
        }
        CStringArray parts;
        parts.Add(FormatInt(record->GetStyle()));
        parts.Add(FormatInt(bar::Bool(record->m_control, L"BeginGroup") ? 1 : 0));
        app->WriteProfileString(section, key, JoinedValues(parts));
        app->WriteProfileString(section, key + L"Caption", bar::Text(record->m_control, L"Caption"));
        app->WriteProfileInt(section, key + L"Show", bar::Bool(record->m_control, L"Visible") ? 1 : 0);
    }
}

BOOL CExplorerEvents::RestoreBarState(const CString& entryId) {
    if (entryId.IsEmpty()) return FALSE;
    bar::Ref commandBar(GetCommandBar());
    CWinApp* app = AfxGetApp();
    if (!commandBar || !app) return FALSE;
    const CString section = BarSection();
    ApplyButtonSettings(section);
    const CString localName = app->GetProfileString(section, BarNameValue(), L"");
    if (!localName.IsEmpty()) bar::Put(commandBar.p, L"NameLocal", _variant_t(localName.GetString()));
    long controls = 0;
    {
        bar::Ref list(bar::Object(commandBar.p, L"Controls"));
        if (list) controls = bar::Long(list.p, L"Count");
    }
    const BarPosition position = ReadBarPosition(app->GetProfileString(section, L"Position", L""));
    if (!position.complete) {
        if (controls > 1) bar::Put(commandBar.p, L"Visible", _variant_t(true));
    } else {
        if (controls > 1) bar::Put(commandBar.p, L"Visible", _variant_t(position.visible == 1));
        bar::Put(commandBar.p, L"Left", _variant_t(long(position.left)));
        bar::Put(commandBar.p, L"Top", _variant_t(long(position.top)));
        bar::Put(commandBar.p, L"RowIndex", _variant_t(long(position.rowIndex)));
        bar::Put(commandBar.p, L"Position", _variant_t(long(position.position)));
    }
    m_restoredFolder = entryId;
    return TRUE;
}

BOOL CExplorerEvents::ApplyButtonSettings(const CString& section) {
    CWinApp* app = AfxGetApp();
    if (!app) return FALSE;
    CString entryId;
    const BOOL linked = IsCurrentFolderLinked(&entryId, nullptr);
    const CString folderSection = L"Folders\\" + entryId;
    auto disabledByFolder = [&](int id) {
        if (!linked) return false;
        for (const DisabledRunButton& d : kDisabledRunButtons)
            if (d.id == id) return app->GetProfileInt(folderSection, d.value, 0) == 1;
        return false;
    };
    for (CCommandBarButtonInfo* record : m_buttons) {
        if (!record->IsAlive(this)) continue;
        IDispatch* button = record->m_control;
        const CString key = FormatInt(record->m_id);
        const BOOL wasEnabled = bar::Bool(button, L"Enabled");
        if (!bar::Bool(button, L"Visible")) bar::Put(button, L"Visible", _variant_t(true));
        const BOOL enable = !record->IsDisabled() && !disabledByFolder(record->m_id);
        ButtonLook look;
        if (ReadButtonLook(app->GetProfileString(section, key, L""), look)) {
            if (record->GetStyle() != look.style) record->SetStyle(look.style);
            if ((bar::Bool(button, L"BeginGroup") ? 1 : 0) != look.group)
                bar::Put(button, L"BeginGroup", _variant_t(look.group == 1));
        }
        const CString caption = app->GetProfileString(section, key + L"Caption", L"");
        CString builtIn;
        builtIn.LoadString(record->m_id);
        if (!caption.IsEmpty() && caption != builtIn) bar::Put(button, L"Caption", _variant_t(caption.GetString()));
        const int show = app->GetProfileInt(section, key + L"Show", 1);
        if ((bar::Bool(button, L"Visible") ? 1 : 0) != show) bar::Put(button, L"Visible", _variant_t(show == 1));
        const int action = CustomActionOf(app->GetProfileInt(section, key + L"CustomAction", -1));
        if (action >= 0) bar::Put(button, L"OnAction", _variant_t(FormatInt(action).GetString()));
        else app->WriteProfileInt(section, key + L"CustomAction", -1);
        if (enable != wasEnabled) {
            bar::Put(button, L"Enabled", _variant_t(enable == TRUE));
            const long width = bar::Long(button, L"Width");
            bar::Put(button, L"Width", _variant_t(width + 1));
            bar::Put(button, L"Width", _variant_t(width));
        }
    }
    return TRUE;
}

}  // namespace hookwell
