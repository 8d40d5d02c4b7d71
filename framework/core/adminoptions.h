// The global settings of the profile: the sections "Settings" and "Settings\AdminOptions"
// (under the application's registry key), with the one table of their values.
//
// GetAdminOptionsSection(): "Settings\AdminOptions", built once per module and copied out on
// every call.
//
// The table (GetSettingsValues, FindSettingsValue) holds every value of both sections with
// its kind, its default and its unset rule; "Password" (the configuration password,
// ledgerlane/config/configpassword.h) and "OutlookStartDelay" (read by the add-in through the
// registry itself) are listed but are not read here. An int is read with `readWith`; a
// result outside [minimum, maximum] is unset and stands for `fallback` (with writeBack, it is
// written back at once so that it shows in the registry). A value without an unset rule has
// readWith == fallback and the whole int range. A text is read with its default text.
//
// - ReadSettingsInt(section, name): the value after its unset rule, written back where the
//   rule says so. PeekSettingsInt: the same without any write (a dialog that the person may
//   cancel). ReadSettingsText(section, name): the text, or its default.
// - WriteSettingsInt / WriteSettingsText: write the value (the section is made when missing);
//   FALSE when the registry refuses it.
// - A name that is not in the table is read with 0 / the empty text, no rule.
// Every access goes through the application object's profile (AfxGetApp); without one an int
// reads as its fallback, a text as its default, and nothing is written.
#pragma once

#include <cstddef>
#include <span>

#include "base/cstring.h"

CString GetAdminOptionsSection();

enum class SettingsSection { Settings, AdminOptions };
enum class SettingsKind { Int, Text, Binary };

struct SettingsValue {
    SettingsSection section;
    const wchar_t* name;
    SettingsKind kind;
    int readWith;
    int minimum;
    int maximum;
    int fallback;
    bool writeBack;
    const wchar_t* text;  // the default of a text
};

CString GetSettingsSectionName(SettingsSection section);
std::span<const SettingsValue> GetSettingsValues();
const SettingsValue* FindSettingsValue(SettingsSection section, LPCTSTR name);

int ReadSettingsInt(SettingsSection section, LPCTSTR name);
int PeekSettingsInt(SettingsSection section, LPCTSTR name);
CString ReadSettingsText(SettingsSection section, LPCTSTR name);
BOOL WriteSettingsInt(SettingsSection section, LPCTSTR name, int value);
BOOL WriteSettingsText(SettingsSection section, LPCTSTR name, LPCTSTR value);
