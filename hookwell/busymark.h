// The event manager's busy mark for one guarded operation: set on entry when it was clear,
// cleared again on every way out; Entered() is FALSE when another operation holds it.
#pragma once

#include "base/wintypes.h"

namespace hookwell {

class CBusyMark {
public:
    explicit CBusyMark(int& mark) : m_mark(mark), m_entered(mark == 0) {
        if (m_entered) m_mark = 1;
    }
    ~CBusyMark() {
        if (m_entered) m_mark = 0;
    }
    CBusyMark(const CBusyMark&) = delete;
    CBusyMark& operator=(const CBusyMark&) = delete;
    BOOL Entered() const { return m_entered; }

private:
    int& m_mark;
    BOOL m_entered;
};

}  // namespace hookwell
