// The parameter string of a scheduled synchronisation task: the switches that the scheduled
// task hands the outside scheduler program, built from the five values of the parameters
// dialog and read back from what a task stores.
//
// Building (BuildTaskParameters), in this order, each piece only when set:
//   " -p <profile>", " -s" (start Outlook), " -e" (exit Outlook after the run),
//   " -o <Outlook switch>", " -n <task name>".
// A non-empty string begins with a blank; with nothing set it is empty. A value stays as it
// is when it holds no blank, tab or double quote, so simple values keep the plain form
// (" -p Sales -s -e -n Night"). Another value is enclosed in double quotes as a program's
// command line reads its arguments: a quote inside becomes \", and the backslashes that stand
// right before a quote (an inner one or the closing one) are doubled (" -p \"My Profile\"").
//
// Reading (SplitTaskParameters, ReadTaskParameters, GetTaskSwitchValue) takes the string
// apart into tokens as a command line is: blanks and tabs outside quotes separate tokens;
// a double quote opens or closes a quoted part; 2n backslashes before a quote give n
// backslashes and the quote acts, 2n+1 give n backslashes and a literal quote; other
// backslashes are literal; an open quote runs to the end. Tokens are then read from left to
// right: "-p", "-o" and "-n" take the next token, whatever it holds, as their value (none
// left: empty); "-s" and "-e" are whole tokens only, so "Pre-sales" is a value and no switch;
// any other token is skipped. A switch given twice keeps its first value. Every string
// gives a result; what BuildTaskParameters wrote reads back as the same values.
#pragma once

#include <vector>

#include "base/cstring.h"

// The values of one task's parameter string.
struct CTaskParameters {
    CString profile;        // -p
    BOOL startOutlook = FALSE;  // -s
    BOOL exitAfterSync = FALSE;  // -e
    CString outlookSwitch;  // -o
    CString taskName;       // -n

    bool operator==(const CTaskParameters& other) const {
        return profile == other.profile && !startOutlook == !other.startOutlook &&
               !exitAfterSync == !other.exitAfterSync && outlookSwitch == other.outlookSwitch &&
               taskName == other.taskName;
    }
};

CString BuildTaskParameters(const CTaskParameters& values);
// One value as it goes into the string: as it is, or quoted (see above).
CString QuoteTaskValue(const CString& value);
// The tokens of a parameter string, their quotes taken off.
std::vector<CString> SplitTaskParameters(const CString& text);
CTaskParameters ReadTaskParameters(const CString& text);
// The value of a switch ("-p", "-o" or "-n") of the string; empty when it is not there or
// takes no value.
CString GetTaskSwitchValue(const CString& text, const CString& switchText);
