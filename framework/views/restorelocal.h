// CRestoreLocal: keeps the C run time's LC_NUMERIC locale across code that may change it (mail
// providers do). Construction records the locale's name; destruction sets the recorded name
// again when the current one differs (case-sensitively). Not copyable; lives on the stack.
#pragma once

#include <string>

class CRestoreLocal {
public:
    CRestoreLocal();
    ~CRestoreLocal();
    CRestoreLocal(const CRestoreLocal&) = delete;
    CRestoreLocal& operator=(const CRestoreLocal&) = delete;

private:
    std::string m_name;
};
