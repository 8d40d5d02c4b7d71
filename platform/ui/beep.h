// Beeps: MessageBeep plays no sound here. Each beep is recorded (its type, the calling thread
// and that thread's focus window) where a test reads it, the newest kBeepsKept kept.
//
// - MessageBeep(type) answers TRUE for the simple beep (0xFFFFFFFF) and the sounds of the box
//   icons (MB_OK, MB_ICONHAND, MB_ICONQUESTION, MB_ICONEXCLAMATION, MB_ICONASTERISK); any other
//   type records nothing and answers FALSE with ERROR_INVALID_PARAMETER.
// - The edit control beeps (MB_OK) for a key it refuses (win/edit.h) and shows no box.
// - The sink is shared by every thread and module of the process and is thread-safe.
#pragma once

#include <cstddef>
#include <vector>

#include "base/wintypes.h"
#include "ui/msgbox.h"

#define MB_SIMPLEBEEP 0xFFFFFFFFu

ORV_PLATFORM_API BOOL MessageBeep(UINT uType);

namespace orv {

struct BeepRecord {
    UINT type = 0;
    DWORD thread = 0;      // the thread that beeped
    HWND focus = nullptr;  // its focus window then
};

class ORV_PLATFORM_API BeepSink {
public:
    static constexpr std::size_t kBeepsKept = 256;
    // The beeps heard so far, oldest first.
    static std::vector<BeepRecord> Heard();
    // How many beeps were heard since the last Reset (also those no longer kept).
    static std::size_t HeardCount();
    // Forgets the beeps.
    static void Reset();
};

}  // namespace orv
