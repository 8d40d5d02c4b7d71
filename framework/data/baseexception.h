// CBaseException: the one exception the database layer raises itself (a result-column buffer
// that cannot be allocated). It carries a message text: created auto-deleting, the text kept
// in the 128-character message buffer of CSimpleException (a longer text is cut after 127
// characters), handed back by GetErrorMessage. Callers catch it as a CException*, show or
// log the message and Delete() it.
#pragma once

#include "base/exceptions.h"

class CBaseException : public CSimpleException {
    DECLARE_DYNAMIC(CBaseException)

public:
    explicit CBaseException(LPCTSTR message) : CSimpleException(TRUE, message) {}
};
