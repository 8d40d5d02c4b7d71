// CDateMaskEdit: what the date edit (dateedit.h), the time edit (timeedit.h) and the date-time
// edit (datetimeedit.h) share on top of the mask edit. Each holds a format of the date and time
// mask language (datemask.h) and shows it through a mask whose digit positions stand one for
// one under the format's fields; the digits are typed into fixed positions (fixed-position
// mode, the spin button and its wrap flag on at construction).
//
// - The mask of a format (BuildFieldMask): each field of the edit's kind ("DD", "MM", "YYYY";
//   "HH", "MM", "SS"; "DD", "MM", "YY", "HH", "NN", "SS") becomes as many digit positions; with
//   the 12-hour marker the "A" of "AM" becomes an upper-case letter position (its "M" stays a
//   literal). Every other character is a literal, also one that the mask language would read
//   as an edit position ("N", "A", "9" ...), so a format without fields is all literals.
// - The mask (and so the display) exists only while a window does: the format is applied
//   again when the window is created (WM_CREATE, after the spin button) and when a window is
//   attached (SubclassWindow, SubclassDlgItem); ApplyFormatAgain does it.
// - Keys: Up, Down, F2 and F3 go to the spin edit first (SpinKeyDown); other keys to the mask
//   edit. Control characters always reach the mask edit (it swallows the character of a key
//   it has handled); the derived edits decide on every other character.
// - The field under the caret (FieldAtCaret): the caret is the spin edit's saved caret while
//   the spin button holds the focus, else the selection start; the field starts just after
//   the nearest literal before the caret (0 when there is none); its number is the value of
//   the window text from there (0 without digits), its letter the format's character there
//   (FALSE beyond the format or without a window).
// - A separator typed (JumpPastSeparator): the caret goes just after the first occurrence of
//   the character in the display, or after the last one when the first lies before the
//   selection start; FALSE (nothing moved) when the display has none.
// - The 12-hour marker (SetMarkerLetter): "A" or "P" replaces the display character at the
//   marker's position and the selection stays; a read-only edit takes nothing.
// - The date picker (date and date-time edits; the time edit has none): a right click opens
//   it while UseDatePickerAsContextMenu holds, "WM_SHOWDATEPICKER" opens it unless the edit is
//   read-only, and a picked day ("DPM_CHANGE", lParam a SYSTEMTIME*) goes to OnPickedDay. The
//   picker (datepicker.h) opens below the edit, deletes itself and closes when it loses the
//   focus. "WM_EXTENDINGMENU" answers 0: the edits add nothing to the edit menu.
// - The prompt (ShowRangePrompt): when the edit is not read-only, has no prompt text and has a
//   prompt id, the text of the prompt id, a blank and string IDS_DATE_PROMPT with "%1" the
//   lower bound, "%2" the upper bound and "%F" the format, shown once and then forgotten (the
//   bounds may change before the next focus). When either string is missing the control's
//   own prompt shows.
// - Focus lost: the spin edit keeps the caret for its button, the edit base refuses an invalid
//   value (editctrl.h), then OnFocusLost shows the value again in full.
// - A stepped value that leaves the range (FitSteppedValue): with the wrap flag it goes on at
//   the other bound (the date-time edit holds it at the bound passed instead); without it the
//   step is refused with the error beep and the value stays.
// - Linked ranges (BoundLinkedEdit): the edit that starts a range (link kind 2) makes its value
//   the other edit's lower bound, the one that ends it (kind 3) its upper bound, and moves the
//   other edit's value into the range; without a value of its own the other edit gets the
//   widest range again.
#pragma once

#include <initializer_list>

#include "base/cstring.h"
#include "framework/controls/maskedit.h"
#include "framework/core/date.h"
#include "time/systime.h"
#include "time/timevalue.h"

class CDateMaskEdit : public CMaskEdit {
public:
    enum : UINT { IDS_DATE_PROMPT = 61720 };  // "Enter a date and/or time."

    CDateMaskEdit();

    virtual BOOL UseDatePickerAsContextMenu();
    virtual BOOL ShowDatePicker(BOOL show);

    BOOL SubclassWindow(HWND window) override;
    BOOL SubclassDlgItem(UINT id, CWnd* parent) override;

    // The mask of a normalised format (see above); `marker` turns the "A" of "AM" into a letter
    // position.
    CString BuildFieldMask(const CString& format, std::initializer_list<LPCTSTR> fields, BOOL marker) const;

    // The 12-hour marker's place in a format ("AM"), -1 without one.
    static int MarkerPosition(const CString& format) { return format.Find(L"AM"); }
    // A time format as the edits store it: upper-case, hours and minutes widened ("H" to
    // "HH", "M" to "MM" when the wide form is missing), the "AM" marker kept as it stands.
    static CString NormalizeTimeFormat(const CString& format);
    // A date from parts whose month may lie outside 1-12 (it carries into the year); the day
    // rolls into the neighbouring months as the date module's constructor rolls it.
    static CDate DateWithCarriedMonth(int year, int month, int day);
    // The seconds since midnight of a time, and the time of day (1 January 1980) of a number
    // of seconds taken modulo one day.
    static int SecondsOfDay(const CTime& time);
    static CTime TimeOfDayAt(int seconds);
    static constexpr int kSecondsPerDay = 24 * 60 * 60;
    // The date of a day the picker sends: a two-digit year as the date module reads it;
    // the null date for a month or day that no calendar has.
    static CDate DateOfPickedDay(const SYSTEMTIME& day);

    // A stepped value brought back into [lower, upper]; FALSE when the step is refused.
    template <class T>
    static BOOL FitSteppedValue(T& value, const T& lower, const T& upper, BOOL wrap, BOOL holdAtBound) {
        if (value < lower) {
            if (!wrap) return FALSE;
            value = holdAtBound ? lower : upper;
        } else if (upper < value) {
            if (!wrap) return FALSE;
            value = holdAtBound ? upper : lower;
        }
        return TRUE;
    }

    // The other edit's range bounded by this edit's value (null: none) for link kind 2 or 3.
    // `read` gives the other edit's value whatever its range, `set` shows a value there and
    // `setRange` sets its bounds.
    template <class T, class TRead, class TSet, class TSetRange>
    static void BoundLinkedEdit(int kind, const T* value, const T& first, const T& last, TRead read, TSet set,
                                TSetRange setRange) {
        if (kind != 2 && kind != 3) return;
        if (!value) {
            setRange(first, last);
            return;
        }
        T current;
        const BOOL hasCurrent = read(current);
        if (kind == 3) {
            setRange(first, *value);
            if (hasCurrent && *value < current) set(*value);
        } else {
            setRange(*value, last);
            if (hasCurrent && current < *value) set(*value);
        }
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnKeyDown(UINT key) override;

    // The format applied again once a window exists (creation, attaching).
    virtual void ApplyFormatAgain() = 0;
    // After the default handling of WM_SETTINGCHANGE.
    virtual void OnSystemSettingChange() = 0;
    // After the spin edit's and the edit base's handling of WM_KILLFOCUS.
    virtual void OnFocusLost() = 0;
    // A day picked in the date picker; TRUE when it was taken (FALSE here).
    virtual BOOL OnPickedDay(const SYSTEMTIME& day);

    // The caret a field is found at: the saved caret while the spin button has the focus,
    // else the selection start.
    int GetFieldCaret() const;
    BOOL FieldAtCaret(const CString& format, int& number, TCHAR& letter);
    BOOL JumpPastSeparator(TCHAR ch);
    BOOL SetMarkerLetter(TCHAR letter, int position);
    // The character is left to the mask edit: a control character, or the character of a key
    // the mask edit has already dealt with.
    BOOL IsForMaskEdit(TCHAR ch) const { return ch < 0x20 || m_keyHandled; }
    void PutCaret(int caret);
    BOOL OpenDatePicker(const CDate& date);
    BOOL ShowRangePrompt(const CString& lower, const CString& upper, const CString& format);
    // The window text holds a digit 0-9 (FALSE without a window).
    BOOL HasDigits() const;
};
