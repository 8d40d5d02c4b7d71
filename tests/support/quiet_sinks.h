// Empties the message box and picker sinks and keeps unattended ones off standard error while
// the object lives; empties them again afterwards.
#pragma once

#include "ui/msgbox.h"
#include "ui/pickers.h"

namespace orvtest {

class QuietSinks {
public:
    QuietSinks() {
        Reset();
        orv::PickerSink::SetEcho(false);
        orv::MessageBoxSink::SetEcho(false);
    }
    ~QuietSinks() { Reset(); }
    QuietSinks(const QuietSinks&) = delete;
    QuietSinks& operator=(const QuietSinks&) = delete;

private:
    static void Reset() {
        orv::PickerSink::Reset();
        orv::MessageBoxSink::Reset();
    }
};

}  // namespace orvtest
