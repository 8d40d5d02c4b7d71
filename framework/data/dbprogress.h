// Status-bar progress and the texts that statements and long-data transfers show, reached
// through the application object when the module has one (as with dbseams.h).
//
// - DbShowStatusProgress(text, position, maximum): the application's ShowStatusProgress
//   (CSuperApp): the status bar shows text, with a maximum above 0 also position of maximum;
//   (-1, -1) shows the text alone; an empty text with (-1, -1) clears the status bar (the
//   application's clear: no text with 0 of 0, which also hides the progress control). The
//   call also goes to the sink set with DbSetStatusProgressSink (tests watch it there).
// - DbLoadStatementText(id, text): DbLoadMessageText, and without such a text in the string
//   table the built-in texts 3016 "Data is being saved:", 3017 "Data is being loaded:" and
//   3114 "Executing...(Press any key to Abort):". FALSE, text unchanged, for any other id.
#pragma once

#include <functional>

#include "base/cstring.h"
#include "base/wintypes.h"

namespace orv::dbseam {

enum : UINT {
    IDS_DB_SAVING_DATA = 3016,
    IDS_DB_LOADING_DATA = 3017,
    IDS_DB_EXECUTING = 3114,
};

void DbShowStatusProgress(const CString& text, long long position, long long maximum);
void DbSetStatusProgressSink(std::function<void(const CString&, long long, long long)> sink);
BOOL DbLoadStatementText(UINT id, CString& text);

}  // namespace orv::dbseam
