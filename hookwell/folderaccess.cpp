#include "hookwell/folderaccess.h"

#include "base/exceptions.h"
#include "com/comerror.h"
#include "framework/outlook/itemobjects.h"
#include "framework/outlook/olhelpers.h"
#include "framework/outlook/olversion.h"
#include "framework/outlook/smtpresolve.h"
#include "hookwell/dispcalls.h"

namespace hookwell {

namespace {
constexpr int kOutlook2007Level = 3;
}  // namespace

BOOL EnsureRecipientResolved(Recipient* recipient) {
    if (!recipient) return FALSE;
    try {
        VARIANT_BOOL resolved = VARIANT_FALSE;
        if (SUCCEEDED(recipient->get_Resolved(&resolved)) && resolved != VARIANT_FALSE) return TRUE;
        return SUCCEEDED(recipient->Resolve(&resolved)) && resolved != VARIANT_FALSE;
    } catch (const _com_error&) {
    } catch (CException* e) {
        e->Delete();
    }
    return FALSE;
}

CString& ResolveSmtpAddress(Recipient* recipient, CString& text) {
    EnsureRecipientResolved(recipient);
    text = GetRecipientAddress(recipient);
    if (text.IsEmpty() || text.Find(L'@') >= 0) return text;
    try {
        if (GetOutlookVersionLevel() >= kOutlook2007Level) {
            IDispatch* entry = nullptr;
            if (SUCCEEDED(recipient->get_AddressEntry(&entry)) && entry) {
                CString smtp;
                try {
                    smtp = GetAddressEntrySmtpAddress(entry);
                } catch (...) {
                    entry->Release();
                    throw;
                }
                entry->Release();
                if (!smtp.IsEmpty()) text = smtp;
            }
        } else {
            IDispatch* session = nullptr;
            GetDispObject(recipient, L"Session", &session);
            text = ResolveAddressesToSmtp(session, text);
            if (session) session->Release();
        }
    } catch (const _com_error&) {
    } catch (CException* e) {
        e->Delete();
    }
    return text;
}

}  // namespace hookwell
