// The holder of one Outlook item during a transfer (COutlookItemWrapper) and the typed
// wrappers of the item's own interface (COutlookItemSmartWrapper and its templates).
//
// Typed wrappers (Outlook 2007 and later, version level 3 on):
// - CreateItemSmartWrapper(item type, item, session): by the folder's OlItemType: mail tries
//   the mail interface then the post interface, post the reverse; appointment, contact and
//   task their own; other types, no session or an older Outlook: null. A wrapper whose
//   interface the item does not answer (E_NOINTERFACE) is deleted and null returned; any other
//   QueryInterface failure raises _com_error.
// - Typed calls raise _com_error with the type's interface id when Outlook fails them, and
//   E_POINTER without a typed interface. HTML body: mail and post only (others FALSE).
// - AccessProperty(schema, value, write): FALSE without a property accessor; else
//   SetProperty / GetProperty (VariantCopy into the caller's VARIANT); a failure raises
//   _com_error with the accessor's interface id. AccessPropertyByTag: the proptag schema name
//   with the tag as "0x%08X".
//
// COutlookItemWrapper (late-bound item calls through orv::late::_ContactItem):
// - Attaching, detaching or releasing an item first drops everything cached for the previous
//   one (ResetCache: sender texts, recipients, typed wrapper, collection wrappers, the MAPI
//   message unsaved and its changed mark). The use-current-time mark is left alone.
// - Save: ReleaseItemHelpers, then the item's Save; the MAPI message and marks stay. The
//   session hears of every save (this one and CommitMapiObject's): NoteItemSaved.
// - OpenMapiObject: the item's MAPIOBJECT as IMessage, kept until committed or reset.
// - CommitMapiObject(save, alongside): takes and clears the changed mark; with save and a
//   change, the sender one-off entry ids are written, then SaveChanges(KEEP_OPEN_READWRITE |
//   MAPI_DEFERRED_ERRORS), together with the changes `alongside` holds (HandOverChanges) in one
//   store transaction when it holds some (when the two cannot be saved together, `alongside`
//   saves its own first, a failure of it passed over, and this save follows alone). MAPI_E_OBJECT_CHANGED (someone else saved the item since the message
//   was opened) never overwrites that save: the properties this wrapper wrote (each write
//   method notes its tags) go again onto the item's message as saved now, which is saved
//   normally (up to three tries); the session hears of it (NoteItemChangedElsewhere), since
//   the item now holds a change the run did not read. So does a save over a message opened
//   after another's save that came after this wrapper first opened or last saved the item
//   (the times differ; the item's message is opened afresh once another saved it). A change
//   made straight through the message (SetMapiChanged) cannot be told apart and is not
//   merged. A final failure releases the message and raises COleDispatchException 11000 with
//   61621 "MAPI SaveChanges Error: %s". The message is released in every case.
// - UpdateSenderEntryIDs: with an address book and a MAPI message and a sender e-mail address
//   written, a one-off entry id (name: the sender name or the address; type: the address type
//   or "SMTP") goes to PR_SENDER_ENTRYID and PR_SENT_REPRESENTING_ENTRYID. The sender texts are
//   emptied in every case.
// - WritePrimKeyProps / WriteLastModification: the item's own properties through its MAPI
//   message (the last-modification pair goes to the session's key file when the session keeps
//   one); 57410 as error text when the item has no MAPI message.
// - AccessTypedProperty(tag, text, link, write): a property through the typed wrapper (FALSE
//   without one). The HTMLBody field (id 1120) of a wrapper with an HTML body: written, or read
//   (empty when the item's Body is). PR_RTF_COMPRESSED: read only, with a link, from Outlook
//   2010 on: empty when the item's Body is, else the RTF body through the link's
//   VariantToDBValue. Another tag, read with a link: the property accessor's value, a date
//   other than the no-date value moved from UTC to local time and given by the link's
//   DateToDBValue, any other value by its VariantToDBValue (this wrapper resolving SMTP).
//   Writes of other tags are not made here (FALSE): they go through MAPI.
// - WriteMapiProperty(tag, text, link): the property set from its text, converted with the
//   field link when one is given (itemhold::CMapiValueEx, else CMapiValue); a failure with a link
//   adds "<Outlook field> native error:<MAPI error text>" to the link's warnings. The changed
//   mark set and the sender texts kept on success.
// - GetContactNames: the Contacts named property (PSETID_Common 0x8586) through MAPI, else the
//   item's ContactNames; the tag is resolved once per process (a failure disables the MAPI
//   path for the process).
// - ResetIconIndex: PR_ICON_INDEX 256 through the typed wrapper and Save; else deleted through
//   MAPI and committed.
// - ResolveToSmtp: ResolveRecipientsToSmtp on the session's namespace, else the text.
#pragma once

#include <vector>

#include "base/collections.h"
#include "base/cstring.h"
#include "framework/outlook/dispwrappers.h"
#include "itemhold/mapiitems.h"
#include "itemhold/sessiondata.h"
#include "mapi/mapidefs.h"
#include "outlook/olinterfaces.h"

#define IDS_ITEMHOLD_NO_MAPI_OBJECT 57410u     // "Can't get IMAPIProp interface! Item has been moved or deleted."
#define IDS_ITEMHOLD_SAVECHANGES_ERROR 61621u  // "MAPI SaveChanges Error: %s"

namespace itemhold {

class CDB_FieldLink;

inline constexpr WORD kItemWrapperErrorCode = 11000;
inline constexpr ULONG kTagRtfCompressed = 0x10090102;
inline constexpr ULONG kTagIconIndex = 0x10800003;
inline constexpr ULONG kTagSenderName = 0x0C1A001F;
inline constexpr ULONG kTagSenderAddrType = 0x0C1E001F;
inline constexpr ULONG kTagSenderEmail = 0x0C1F001F;
inline constexpr ULONG kTagSenderEntryId = 0x0C190102;
inline constexpr ULONG kTagSentRepresentingEntryId = 0x00410102;

class COutlookItemSmartWrapper {
public:
    COutlookItemSmartWrapper() = default;
    COutlookItemSmartWrapper(const COutlookItemSmartWrapper&) = delete;
    COutlookItemSmartWrapper& operator=(const COutlookItemSmartWrapper&) = delete;
    virtual ~COutlookItemSmartWrapper();

    virtual BOOL SupportsHtmlBody() { return FALSE; }
    virtual DATE GetCreationTime() = 0;
    virtual BOOL GetHTMLBody(CString& /*text*/) { return FALSE; }
    virtual BOOL SetHTMLBody(const CString& /*text*/) { return FALSE; }
    virtual VARIANT GetRTFBodyRaw() = 0;
    virtual BOOL GetRTFBody(VARIANT* value);
    virtual BOOL SetRTFBody(const VARIANT& value);
    virtual PropertyAccessor* GetPropertyAccessorRaw() = 0;
    virtual BOOL IsValid() = 0;
    virtual void PutRTFBodyRaw(const VARIANT& value) = 0;

    BOOL EnsurePropertyAccessor();
    BOOL AccessProperty(LPCTSTR schemaName, VARIANT* value, BOOL write);
    BOOL AccessPropertyByTag(ULONG tag, VARIANT* value, BOOL write);

protected:
    PropertyAccessor* m_pAccessor = nullptr;
};

// The typed interface T of the item (null when the item does not answer it).
template <class T>
class COutlookItemSmartWrapperEx : public COutlookItemSmartWrapper {
public:
    explicit COutlookItemSmartWrapperEx(IDispatch* item);
    ~COutlookItemSmartWrapperEx() override {
        if (m_pItem) m_pItem->Release();
    }

    DATE GetCreationTime() override;
    VARIANT GetRTFBodyRaw() override;
    PropertyAccessor* GetPropertyAccessorRaw() override;
    BOOL IsValid() override { return m_pItem != nullptr; }
    void PutRTFBodyRaw(const VARIANT& value) override;
    virtual HRESULT GetCreationTimeRaw(DATE* when);

protected:
    // m_pItem, or _com_error E_POINTER without one.
    T* Typed();
    // _com_error with T's interface id for a failed call.
    void Check(HRESULT hr);
    T* m_pItem = nullptr;
};

template <class T>
class COutlookItemSmartWrapperExHtml : public COutlookItemSmartWrapperEx<T> {
public:
    using COutlookItemSmartWrapperEx<T>::COutlookItemSmartWrapperEx;
    BOOL SupportsHtmlBody() override { return TRUE; }
    BOOL GetHTMLBody(CString& text) override;
    BOOL SetHTMLBody(const CString& text) override;
};

class CMailItemImpl : public COutlookItemSmartWrapperExHtml<_MailItem> {
    using COutlookItemSmartWrapperExHtml::COutlookItemSmartWrapperExHtml;
};
class CPostItemImpl : public COutlookItemSmartWrapperExHtml<_PostItem> {
    using COutlookItemSmartWrapperExHtml::COutlookItemSmartWrapperExHtml;
};
class CAppointmentItemImpl : public COutlookItemSmartWrapperEx<_AppointmentItem> {
    using COutlookItemSmartWrapperEx::COutlookItemSmartWrapperEx;
};
class CContactItemImpl : public COutlookItemSmartWrapperEx<_ContactItem> {
    using COutlookItemSmartWrapperEx::COutlookItemSmartWrapperEx;
};
class CTaskItemImpl : public COutlookItemSmartWrapperEx<_TaskItem> {
    using COutlookItemSmartWrapperEx::COutlookItemSmartWrapperEx;
};

// The caller owns the wrapper.
COutlookItemSmartWrapper* CreateItemSmartWrapper(int itemType, IDispatch* item, CSyncSessionData* session);

class COutlookItemWrapper : public orv::late::_ContactItem {
public:
    explicit COutlookItemWrapper(CSyncSessionData* session);
    ~COutlookItemWrapper() override;

    void AttachDispatch(IDispatch* dispatch, BOOL autoRelease = TRUE) override;
    IDispatch* DetachDispatch() override;
    void ReleaseDispatch() override;
    void Save() override;

    void ResetCache();
    void ReleaseItemHelpers();
    COutlookItemSmartWrapper* GetSmartWrapper();
    // The item's UserProperties and ItemProperties, fetched on first use and kept for the
    // item; null when the item gives none.
    orv::late::UserProperties* GetUserProperties();
    orv::late::ItemProperties* GetItemProperties();
    BOOL OpenMapiObject();
    // `alongside` (may be null): a wrapper holding changes handed over to it (HandOverChanges);
    // they are saved with this save in one store transaction.
    void CommitMapiObject(BOOL save, COutlookItemWrapper* alongside = nullptr);
    // Lets a save wait: the item (a reference of `held`'s own) and its open MAPI message with
    // the changes not saved yet go to `held`, which saves them with its own CommitMapiObject
    // or with the next save of another wrapper that names it as `alongside`. Whatever `held`
    // still held is saved first. This wrapper keeps the item and lets go of the message (the
    // item's message stays the one `held` saves). FALSE, and nothing handed over, when there
    // is no change or the last-modification pair follows this wrapper's saves.
    BOOL HandOverChanges(COutlookItemWrapper& held);
    // `held`'s changes saved on their own (a failure passed over) and its item let go.
    static void SaveHeldChanges(COutlookItemWrapper& held);
    void GetMapiErrorText(HRESULT status, CString& text);
    // The run's item of the 1-based number: a row of the folder's contents table when rows are
    // given, else Items.Item(number). Errors become the text and FALSE.
    BOOL AttachItemAt(CMAPIItems* rows, IDispatch* items, LONG number, CString& error);
    BOOL WritePrimKeyProps(LPCTSTR names, LPCTSTR values, BOOL& written, ULONG& namesTag, ULONG& valuesTag,
                           CString& error);
    BOOL WriteLastModification(LPCTSTR first, LPCTSTR second, BOOL& changed, ULONG& tag, CString& error);
    CString GetContactNames();
    // link: not owned, may be null.
    BOOL AccessTypedProperty(ULONG tag, CString& text, CDB_FieldLink* link, BOOL write);
    BOOL WriteMapiProperty(ULONG tag, const CString& text, CDB_FieldLink* link = nullptr);
    BOOL ResetIconIndex();
    void UpdateSenderEntryIDs();
    CString ResolveToSmtp(const CString& text, CStringArray& warnings);

    IMessage* GetMapiMessage() const { return m_pMessage; }
    // The open MAPI message was saved straight (not through CommitMapiObject): the wrapper
    // takes the item's new time as its own save's, as after its own saves.
    void NoteMessageSaved();
    BOOL IsMapiChanged() const { return m_bMapiChanged; }
    // A change made straight through the MAPI message: not merged over another's later save.
    void SetMapiChanged() {
        m_bMapiChanged = TRUE;
        m_bMapiUntracked = TRUE;
    }

    CSyncSessionData* m_pSession = nullptr;
    CString m_strSenderEmail;
    CString m_strSenderAddrType;
    CString m_strSenderName;
    COleDispatcher m_recurrencePattern;
    orv::late::ItemProperties m_itemProperties;
    orv::late::UserProperties m_userProperties;
    IDispatch* m_pRecipients = nullptr;
    IDispatch* m_pReplyRecipients = nullptr;
    COutlookItemSmartWrapper* m_pSmartWrapper = nullptr;
    IMessage* m_pMessage = nullptr;
    BOOL m_bMapiChanged = FALSE;
    BOOL m_bUseCurrentTime = FALSE;

private:
    // Notes a property written (or deleted) through the MAPI message.
    void NoteMapiWrite(ULONG tag);
    void ForgetMapiWrites();
    // The save refused for another's save meanwhile: this wrapper's writes onto the message as
    // saved now, which replaces m_pMessage. The last SaveChanges result.
    HRESULT SaveOverOtherSave();
    // The changes this wrapper holds saved in one store transaction with `other` (a message
    // whose own save the caller finishes): TRUE when both were saved; FALSE when neither was
    // (no change held, the item saved by another meanwhile, or the joint save failed).
    BOOL SaveTogetherWith(IMessage* other);

    // The last-modification pair this wrapper wrote (WriteLastModification) follows the item's
    // saves: after each save of the wrapper its first text is the item's modification time as
    // that save left it (ModificationStampText), so that a later change of the item, however
    // soon, shows another time. In the key file it is set after the save; on the item it is
    // written just before the save that carries it (WritePairStamp) and again while the save
    // gave another millisecond (StampPair). Forgotten when another item is attached.
    void WritePairStamp();
    void StampPair();
    BOOL m_pairPending = FALSE;
    BOOL m_pairInFile = FALSE;
    BOOL m_stampingPair = FALSE;
    CString m_pairFirst;
    CString m_pairSecond;
    ULONG m_pairTag = 0;

    std::vector<ULONG> m_mapiWrites;
    BOOL m_bMapiUntracked = FALSE;
    // The item's modification time as this wrapper last knew it (0: not yet known): taken when
    // the item's message is first opened, and again after each save of this wrapper. A commit
    // over a message that shows another time saves over another's save made meanwhile (one a
    // fresh message no longer refuses), which the session hears of as NoteItemChangedElsewhere.
    ULONGLONG m_knownTime = 0;
};

namespace detail {
// Forgets the process-wide Contacts tag (as at process start); for tests.
void ResetContactNamesTag();
}  // namespace detail

}  // namespace itemhold
