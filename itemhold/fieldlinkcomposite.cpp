// Composite item values of a field link: recipients by type, reply recipients, recurrence,
// MAPI-tag values and the last-modification pair.
#include "itemhold/fieldlink.h"

#include "base/exceptions.h"

namespace itemhold {

BOOL CDB_FieldLink::AccessRecipients(CString&, COutlookItemWrapper*, int, long) { AfxThrowOleException(E_NOTIMPL); }

BOOL CDB_FieldLink::AccessReplyRecipientEmails(CString&, COutlookItemWrapper*, int) {
    AfxThrowOleException(E_NOTIMPL);
}

BOOL CDB_FieldLink::AccessRecurrence(CString&, COutlookItemWrapper*, int) { AfxThrowOleException(E_NOTIMPL); }

BOOL CDB_FieldLink::AccessRecurrencePattern(IDispatch*, CString&, int, BOOL) { AfxThrowOleException(E_NOTIMPL); }

BOOL CDB_FieldLink::AccessMapiValue(CString&, COutlookItemWrapper*, int) { AfxThrowOleException(E_NOTIMPL); }

BOOL CDB_FieldLink::AccessLastModification(CString&, COutlookItemWrapper*, int) { AfxThrowOleException(E_NOTIMPL); }

}  // namespace itemhold
