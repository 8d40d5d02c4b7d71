#include "ui/beep.h"

#include "base/winerror.h"
#include "sync/thread.h"
#include "ui/answersink.h"
#include "win/window.h"

namespace {

using BeepLog = orv::ui::RecordLog<orv::BeepRecord, orv::BeepSink::kBeepsKept>;

BeepLog& TheBeeps() {
    static BeepLog* beeps = new BeepLog();  // lives as long as the process: beeps may come at exit
    return *beeps;
}

bool KnownBeep(UINT type) {
    switch (type) {
    case MB_SIMPLEBEEP:
    case MB_OK:
    case MB_ICONHAND:
    case MB_ICONQUESTION:
    case MB_ICONEXCLAMATION:
    case MB_ICONASTERISK: return true;
    default: return false;
    }
}

}  // namespace

BOOL MessageBeep(UINT uType) {
    if (!KnownBeep(uType)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    TheBeeps().Add({uType, GetCurrentThreadId(), GetFocus()});
    return TRUE;
}

namespace orv {

std::vector<BeepRecord> BeepSink::Heard() { return TheBeeps().Kept(); }
std::size_t BeepSink::HeardCount() { return TheBeeps().Count(); }
void BeepSink::Reset() { TheBeeps().Reset(); }

}  // namespace orv
