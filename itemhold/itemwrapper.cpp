// Outlook item wrappers (see itemwrapper.h).
#include "itemhold/itemwrapper.h"

#include <algorithm>

#include "base/exceptions.h"
#include "com/comerror.h"
#include "framework/core/dbdatetime.h"
#include "framework/core/errortexts.h"
#include "framework/outlook/itemobjects.h"
#include "framework/outlook/mapierrors.h"
#include "framework/outlook/olversion.h"
#include "framework/outlook/ownitemprops.h"
#include "itemhold/fieldlink.h"
#include "itemhold/itemhelpers.h"
#include "itemhold/mapivalue.h"
#include "itemhold/writestamps.h"
#include "mapi/mapicode.h"
#include "mapi/mapiguid.h"
#include "mapi/mapix.h"
#include "mapi/mapitags.h"
#include "mapi/mapiutil.h"

namespace itemhold {
namespace {

constexpr int kOutlook2007Level = 3;
constexpr int kOutlook2010Level = 4;
constexpr DISPID kItemsItem = 0x51;  // Items.Item
constexpr DISPID kUserPropertiesId = 0xF816;
constexpr DISPID kItemPropertiesId = 0xFA09;
constexpr const wchar_t* kPropTagSchema = L"http://schemas.microsoft.com/mapi/proptag/";
constexpr LONG kContactsId = 0x8586;  // PSETID_Common: Contacts
constexpr int kHtmlBodyFieldId = 1120;

// The Contacts tag of the process: 0 not asked yet, 1 unavailable, else the tag.
ULONG g_contactsTag = 0;

void CheckAccessor(HRESULT hr, PropertyAccessor* accessor) {
    if (FAILED(hr)) _com_issue_errorex(hr, accessor, IID_PropertyAccessor);
}

template <class W>
COutlookItemSmartWrapper* MakeValid(IDispatch* item) {
    auto* wrapper = new W(item);
    if (wrapper->IsValid()) return wrapper;
    delete wrapper;
    return nullptr;
}

CString LoadText(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

}  // namespace

// ---- typed wrappers ----------------------------------------------------------------------

COutlookItemSmartWrapper::~COutlookItemSmartWrapper() {
    if (m_pAccessor) m_pAccessor->Release();
}

BOOL COutlookItemSmartWrapper::GetRTFBody(VARIANT* value) {
    VARIANT raw = GetRTFBodyRaw();
    HRESULT hr = VariantCopy(value, &raw);
    VariantClear(&raw);
    if (FAILED(hr)) _com_issue_error(hr);
    return TRUE;
}

BOOL COutlookItemSmartWrapper::SetRTFBody(const VARIANT& value) {
    VARIANT copy;
    VariantInit(&copy);
    HRESULT hr = VariantCopy(&copy, &value);
    if (FAILED(hr)) _com_issue_error(hr);
    try {
        PutRTFBodyRaw(copy);
    } catch (...) {
        VariantClear(&copy);
        throw;
    }
    VariantClear(&copy);
    return TRUE;
}

BOOL COutlookItemSmartWrapper::EnsurePropertyAccessor() {
    if (!m_pAccessor) m_pAccessor = GetPropertyAccessorRaw();
    return m_pAccessor != nullptr;
}

BOOL COutlookItemSmartWrapper::AccessProperty(LPCTSTR schemaName, VARIANT* value, BOOL write) {
    if (!EnsurePropertyAccessor()) return FALSE;
    BSTR name = SysAllocString(schemaName ? schemaName : L"");
    HRESULT hr;
    if (write) {
        hr = m_pAccessor->SetProperty(name, *value);
    } else {
        VARIANT read;
        VariantInit(&read);
        hr = m_pAccessor->GetProperty(name, &read);
        if (SUCCEEDED(hr)) hr = VariantCopy(value, &read);
        VariantClear(&read);
    }
    SysFreeString(name);
    CheckAccessor(hr, m_pAccessor);
    return TRUE;
}

BOOL COutlookItemSmartWrapper::AccessPropertyByTag(ULONG tag, VARIANT* value, BOOL write) {
    CString name;
    name.Format(L"%s0x%08X", kPropTagSchema, static_cast<unsigned>(tag));
    return AccessProperty(name, value, write);
}

template <class T>
COutlookItemSmartWrapperEx<T>::COutlookItemSmartWrapperEx(IDispatch* item) {
    if (!item) return;
    HRESULT hr = item->QueryInterface(orv::IidTraits<T>::iid, reinterpret_cast<void**>(&m_pItem));
    if (FAILED(hr)) {
        m_pItem = nullptr;
        if (hr != E_NOINTERFACE) _com_issue_error(hr);
    }
}

template <class T>
T* COutlookItemSmartWrapperEx<T>::Typed() {
    if (!m_pItem) _com_issue_error(E_POINTER);
    return m_pItem;
}

template <class T>
void COutlookItemSmartWrapperEx<T>::Check(HRESULT hr) {
    if (FAILED(hr)) _com_issue_errorex(hr, m_pItem, orv::IidTraits<T>::iid);
}

template <class T>
DATE COutlookItemSmartWrapperEx<T>::GetCreationTime() {
    if (!m_pItem) return 0.0;
    DATE when = 0.0;
    Check(GetCreationTimeRaw(&when));
    return when;
}

template <class T>
HRESULT COutlookItemSmartWrapperEx<T>::GetCreationTimeRaw(DATE* when) {
    return Typed()->get_CreationTime(when);
}

template <class T>
VARIANT COutlookItemSmartWrapperEx<T>::GetRTFBodyRaw() {
    VARIANT value;
    VariantInit(&value);
    Check(Typed()->get_RTFBody(&value));
    return value;
}

template <class T>
void COutlookItemSmartWrapperEx<T>::PutRTFBodyRaw(const VARIANT& value) {
    Check(Typed()->put_RTFBody(value));
}

template <class T>
PropertyAccessor* COutlookItemSmartWrapperEx<T>::GetPropertyAccessorRaw() {
    PropertyAccessor* accessor = nullptr;
    Check(Typed()->get_PropertyAccessor(&accessor));
    return accessor;
}

template <class T>
BOOL COutlookItemSmartWrapperExHtml<T>::GetHTMLBody(CString& text) {
    BSTR html = nullptr;
    this->Check(this->Typed()->get_HTMLBody(&html));
    text = html ? html : L"";
    SysFreeString(html);
    return TRUE;
}

template <class T>
BOOL COutlookItemSmartWrapperExHtml<T>::SetHTMLBody(const CString& text) {
    BSTR html = SysAllocString(text);
    HRESULT hr = this->Typed()->put_HTMLBody(html);
    SysFreeString(html);
    this->Check(hr);
    return TRUE;
}

template class COutlookItemSmartWrapperEx<_MailItem>;
template class COutlookItemSmartWrapperEx<_PostItem>;
template class COutlookItemSmartWrapperEx<_AppointmentItem>;
template class COutlookItemSmartWrapperEx<_ContactItem>;
template class COutlookItemSmartWrapperEx<_TaskItem>;
template class COutlookItemSmartWrapperExHtml<_MailItem>;
template class COutlookItemSmartWrapperExHtml<_PostItem>;

COutlookItemSmartWrapper* CreateItemSmartWrapper(int itemType, IDispatch* item, CSyncSessionData* session) {
    if (!session || GetOutlookVersionLevel() < kOutlook2007Level) return nullptr;
    switch (itemType) {
    case 0: {
        if (COutlookItemSmartWrapper* mail = MakeValid<CMailItemImpl>(item)) return mail;
        return MakeValid<CPostItemImpl>(item);
    }
    case 6: {
        if (COutlookItemSmartWrapper* post = MakeValid<CPostItemImpl>(item)) return post;
        return MakeValid<CMailItemImpl>(item);
    }
    case 1: return MakeValid<CAppointmentItemImpl>(item);
    case 2: return MakeValid<CContactItemImpl>(item);
    case 3: return MakeValid<CTaskItemImpl>(item);
    default: return nullptr;
    }
}

// ---- the item holder ---------------------------------------------------------------------

COutlookItemWrapper::COutlookItemWrapper(CSyncSessionData* session) : m_pSession(session) {}

COutlookItemWrapper::~COutlookItemWrapper() {
    ResetCache();
    if (m_lpDispatch && m_bAutoRelease) m_lpDispatch->Release();
    m_lpDispatch = nullptr;
}

void COutlookItemWrapper::ReleaseItemHelpers() {
    if (m_pRecipients) m_pRecipients->Release();
    m_pRecipients = nullptr;
    if (m_pReplyRecipients) m_pReplyRecipients->Release();
    m_pReplyRecipients = nullptr;
    delete m_pSmartWrapper;
    m_pSmartWrapper = nullptr;
    if (m_recurrencePattern.m_lpDispatch) m_recurrencePattern.COleDispatcher::ReleaseDispatch();
    if (m_itemProperties.m_lpDispatch) m_itemProperties.COleDispatcher::ReleaseDispatch();
    if (m_userProperties.m_lpDispatch) m_userProperties.COleDispatcher::ReleaseDispatch();
}

void COutlookItemWrapper::ResetCache() {
    m_strSenderEmail.Empty();
    m_strSenderAddrType.Empty();
    m_strSenderName.Empty();
    ReleaseItemHelpers();
    m_bMapiChanged = FALSE;
    ForgetMapiWrites();
    if (m_pMessage) m_pMessage->Release();
    m_pMessage = nullptr;
    m_knownTime = 0;
    m_pairPending = FALSE;
    m_pairFirst.Empty();
    m_pairSecond.Empty();
}

void COutlookItemWrapper::AttachDispatch(IDispatch* dispatch, BOOL autoRelease) {
    ResetCache();
    ReleaseDispatch();
    m_lpDispatch = dispatch;
    m_bAutoRelease = autoRelease;
}

IDispatch* COutlookItemWrapper::DetachDispatch() {
    ResetCache();
    return COleDispatcher::DetachDispatch();
}

void COutlookItemWrapper::ReleaseDispatch() {
    ResetCache();
    COleDispatcher::ReleaseDispatch();
}

void COutlookItemWrapper::Save() {
    ReleaseItemHelpers();
    orv::late::_ContactItem::Save();
    IMessage* message = m_pMessage;
    if (message)
        message->AddRef();
    else if (m_lpDispatch)
        message = GetItemMAPIMessage(m_lpDispatch);
    m_knownTime = MessageModificationTime(message);
    if (m_pSession) m_pSession->NoteItemSaved(m_lpDispatch, message);
    if (message) message->Release();
    StampPair();
}

COutlookItemSmartWrapper* COutlookItemWrapper::GetSmartWrapper() {
    if (!m_pSmartWrapper && m_pSession)
        m_pSmartWrapper = CreateItemSmartWrapper(m_pSession->m_nItemType, m_lpDispatch, m_pSession);
    return m_pSmartWrapper;
}

namespace {
template <class Collection>
Collection* CollectionOf(COutlookItemWrapper& item, Collection& held, DISPID id) {
    if (!held.m_lpDispatch) {
        IDispatch* collection = nullptr;
        item.InvokeHelper(id, DISPATCH_PROPERTYGET, VT_DISPATCH, &collection, nullptr);
        if (collection) held.AttachDispatch(collection);
    }
    return held.m_lpDispatch ? &held : nullptr;
}
}  // namespace

orv::late::UserProperties* COutlookItemWrapper::GetUserProperties() {
    return CollectionOf(*this, m_userProperties, kUserPropertiesId);
}

orv::late::ItemProperties* COutlookItemWrapper::GetItemProperties() {
    return CollectionOf(*this, m_itemProperties, kItemPropertiesId);
}

BOOL COutlookItemWrapper::OpenMapiObject() {
    if (m_pMessage) return TRUE;
    m_bMapiChanged = FALSE;
    ForgetMapiWrites();
    if (!m_lpDispatch) return FALSE;
    m_pMessage = GetItemMAPIMessage(m_lpDispatch);
    if (m_pMessage && m_knownTime == 0) m_knownTime = MessageModificationTime(m_pMessage);
    return m_pMessage != nullptr;
}

void COutlookItemWrapper::CommitMapiObject(BOOL save, COutlookItemWrapper* alongside) {
    const BOOL changed = m_bMapiChanged;
    m_bMapiChanged = FALSE;
    if (alongside == this) alongside = nullptr;
    if (!m_pMessage || !save || !changed) {
        if (alongside && save) SaveHeldChanges(*alongside);
    }
    if (!m_pMessage) return;
    if (save && changed) {
        UpdateSenderEntryIDs();
        WritePairStamp();
        // A message opened after another's save: that save holds a change the run did not read.
        const ULONGLONG opened = MessageModificationTime(m_pMessage);
        BOOL elsewhere = m_knownTime != 0 && opened != 0 && opened != m_knownTime;
        HRESULT hr = S_OK;
        if (!alongside || elsewhere || !alongside->SaveTogetherWith(m_pMessage)) {
            if (alongside) SaveHeldChanges(*alongside);
            hr = m_pMessage->SaveChanges(KEEP_OPEN_READWRITE | MAPI_DEFERRED_ERRORS);
        }
        if (hr == MAPI_E_OBJECT_CHANGED) {
            hr = SaveOverOtherSave();
            elsewhere = TRUE;
        }
        if (SUCCEEDED(hr) && elsewhere && m_pSession) m_pSession->NoteItemChangedElsewhere(m_pMessage);
        ForgetMapiWrites();
        if (FAILED(hr)) {
            CString reason;
            GetMapiErrorText(hr, reason);
            m_pMessage->Release();
            m_pMessage = nullptr;
            CString text;
            text.Format(LoadText(IDS_ITEMHOLD_SAVECHANGES_ERROR), reason.GetString());
            AfxThrowOleDispatchException(kItemWrapperErrorCode, text);
        }
        m_knownTime = MessageModificationTime(m_pMessage);
        if (m_pSession) m_pSession->NoteItemSaved(m_lpDispatch, m_pMessage);
    }
    m_pMessage->Release();
    m_pMessage = nullptr;
    if (save && changed) StampPair();
}

BOOL COutlookItemWrapper::SaveTogetherWith(IMessage* other) {
    if (!m_pMessage || !m_bMapiChanged || !other) return FALSE;
    const ULONGLONG opened = MessageModificationTime(m_pMessage);
    if (m_knownTime != 0 && opened != 0 && opened != m_knownTime) return FALSE;  // its own save merges
    UpdateSenderEntryIDs();
    WritePairStamp();
    IMessage* both[] = {m_pMessage, other};
    if (FAILED(SaveMessagesTogether(both, 2, KEEP_OPEN_READWRITE | MAPI_DEFERRED_ERRORS))) return FALSE;
    m_bMapiChanged = FALSE;
    ForgetMapiWrites();
    m_knownTime = MessageModificationTime(m_pMessage);
    if (m_pSession) m_pSession->NoteItemSaved(m_lpDispatch, m_pMessage);
    m_pMessage->Release();
    m_pMessage = nullptr;
    StampPair();
    return TRUE;
}

BOOL COutlookItemWrapper::HandOverChanges(COutlookItemWrapper& held) {
    if (&held == this || !m_pMessage || !m_bMapiChanged || m_pairPending || !m_lpDispatch) return FALSE;
    SaveHeldChanges(held);
    m_lpDispatch->AddRef();
    held.AttachDispatch(m_lpDispatch, TRUE);
    held.m_pMessage = m_pMessage;
    m_pMessage = nullptr;
    held.m_bMapiChanged = TRUE;
    m_bMapiChanged = FALSE;
    held.m_mapiWrites.swap(m_mapiWrites);
    held.m_bMapiUntracked = m_bMapiUntracked;
    ForgetMapiWrites();
    held.m_knownTime = m_knownTime;
    held.m_strSenderEmail = m_strSenderEmail;
    held.m_strSenderAddrType = m_strSenderAddrType;
    held.m_strSenderName = m_strSenderName;
    m_strSenderEmail.Empty();
    m_strSenderAddrType.Empty();
    m_strSenderName.Empty();
    return TRUE;
}

void COutlookItemWrapper::SaveHeldChanges(COutlookItemWrapper& held) {
    // A save that waited is not this save's: its failure leaves that item as it was, and is
    // passed over here as where it was let wait.
    try {
        held.CommitMapiObject(TRUE);
    } catch (CException* e) {
        e->Delete();
    } catch (const _com_error&) {
    }
    held.ReleaseDispatch();
}

void COutlookItemWrapper::NoteMessageSaved() {
    if (!m_pMessage) return;
    m_knownTime = MessageModificationTime(m_pMessage);
    if (m_pSession) m_pSession->NoteItemSaved(m_lpDispatch, m_pMessage);
    if (!m_bMapiChanged) StampPair();
}

void COutlookItemWrapper::WritePairStamp() {
    if (!m_pairPending || m_pairInFile || !m_pMessage) return;
    const CString stamp = ModificationStampText(CurrentFileTime());
    BOOL changed = FALSE;
    CString error;
    if (!WriteLastModificationProp(m_pMessage, stamp, m_pairSecond, changed, m_pairTag, error)) return;
    m_pairFirst = stamp;
    if (changed) NoteMapiWrite(m_pairTag);
}

void COutlookItemWrapper::StampPair() {
    if (!m_pairPending || m_stampingPair || m_knownTime == 0) return;
    m_stampingPair = TRUE;
    try {
        if (m_pairInFile) {
            BOOL changed = FALSE;
            const CString stamp = ModificationStampText(m_knownTime);
            if (m_pSession && m_pSession->StorePrimKeys(GetEntryID(), stamp, m_pairSecond, nullptr, changed))
                m_pairFirst = stamp;
        } else {
            // The pair's own save gives the item another time: it is written with the clock's
            // time just before that save, and again while the two differ (a save that crossed a
            // millisecond). Another change of the message still to be saved stamps it then.
            for (int attempt = 0; attempt < 4 && ModificationStampText(m_knownTime) != m_pairFirst; ++attempt) {
                if (m_pMessage && m_bMapiChanged) break;
                if (m_pMessage) {
                    m_pMessage->Release();  // an object-model save left it behind
                    m_pMessage = nullptr;
                }
                if (!OpenMapiObject()) break;
                m_bMapiChanged = TRUE;
                CommitMapiObject(TRUE);
            }
        }
    } catch (CException* e) {
        e->Delete();  // the item keeps a pair that names no save of it: its next load takes it as changed
    } catch (const _com_error&) {
    }
    m_stampingPair = FALSE;
}

void COutlookItemWrapper::NoteMapiWrite(ULONG tag) {
    if (tag != 0 && std::find(m_mapiWrites.begin(), m_mapiWrites.end(), tag) == m_mapiWrites.end())
        m_mapiWrites.push_back(tag);
}

void COutlookItemWrapper::ForgetMapiWrites() {
    m_mapiWrites.clear();
    m_bMapiUntracked = FALSE;
}

HRESULT COutlookItemWrapper::SaveOverOtherSave() {
    if (m_bMapiUntracked || m_mapiWrites.empty() || !m_lpDispatch) return MAPI_E_OBJECT_CHANGED;
    // This wrapper's values, each in the type it was written with (a tag it deleted is missing).
    std::vector<ULONG> ids;
    for (ULONG tag : m_mapiWrites) ids.push_back(CHANGE_PROP_TYPE(tag, PT_UNSPECIFIED));
    std::vector<BYTE> tagBytes(CbNewSPropTagArray(ids.size()));
    auto* tags = reinterpret_cast<LPSPropTagArray>(tagBytes.data());
    tags->cValues = static_cast<ULONG>(ids.size());
    std::copy(ids.begin(), ids.end(), tags->aulPropTag);
    ULONG count = 0;
    LPSPropValue written = nullptr;
    if (FAILED(m_pMessage->GetProps(tags, MAPI_UNICODE, &count, &written)) || !written)
        return MAPI_E_OBJECT_CHANGED;
    std::vector<SPropValue> kept;
    std::vector<ULONG> removed;
    for (ULONG i = 0; i < count; ++i) {
        if (PROP_TYPE(written[i].ulPropTag) == PT_ERROR) {
            if (written[i].Value.err == MAPI_E_NOT_FOUND) removed.push_back(tags->aulPropTag[i]);
        } else {
            kept.push_back(written[i]);
        }
    }
    HRESULT hr = MAPI_E_OBJECT_CHANGED;
    for (int attempt = 0; attempt < 3 && hr == MAPI_E_OBJECT_CHANGED; ++attempt) {
        // The stale message goes, so that the item opens its message as saved now.
        m_pMessage->Release();
        m_pMessage = GetItemMAPIMessage(m_lpDispatch);
        if (!m_pMessage) {
            hr = MAPI_E_OBJECT_DELETED;
            break;
        }
        hr = kept.empty() ? S_OK : m_pMessage->SetProps(static_cast<ULONG>(kept.size()), kept.data(), nullptr);
        for (ULONG tag : removed) {
            if (FAILED(hr)) break;
            SizedSPropTagArray(1, one) = {1, {tag}};
            LPSPropProblemArray problems = nullptr;
            m_pMessage->DeleteProps(LPSPropTagArrayOf(one), &problems);
            MAPIFreeBuffer(problems);
        }
        if (SUCCEEDED(hr)) hr = m_pMessage->SaveChanges(KEEP_OPEN_READWRITE | MAPI_DEFERRED_ERRORS);
    }
    MAPIFreeBuffer(written);
    return hr;
}

void COutlookItemWrapper::GetMapiErrorText(HRESULT status, CString& text) {
    if (m_pMessage) {
        ::GetMapiErrorText(m_pMessage, status, text);
        return;
    }
    CString code;
    GetMapiErrorCodeText(status, code);
    text = LoadText(IDS_ITEMHOLD_NO_MAPI_OBJECT) + L":" + code;
}

void COutlookItemWrapper::UpdateSenderEntryIDs() {
    const CString email = m_strSenderEmail, addrType = m_strSenderAddrType, name = m_strSenderName;
    m_strSenderEmail.Empty();
    m_strSenderAddrType.Empty();
    m_strSenderName.Empty();
    if (!m_pSession || !m_pSession->m_pAddrBook || !m_pMessage || email.IsEmpty()) return;
    CString oneOffName = name.IsEmpty() ? email : name;
    CString oneOffType = addrType.IsEmpty() ? CString(L"SMTP") : addrType;
    CString address = email;
    ULONG cb = 0;
    LPENTRYID entryId = nullptr;
    if (FAILED(m_pSession->m_pAddrBook->CreateOneOff(oneOffName.GetBuffer(), oneOffType.GetBuffer(),
                                                      address.GetBuffer(), MAPI_UNICODE, &cb, &entryId)))
        entryId = nullptr;
    if (entryId && cb) {
        SPropValue values[2] = {};
        values[0].ulPropTag = kTagSenderEntryId;
        values[1].ulPropTag = kTagSentRepresentingEntryId;
        for (SPropValue& v : values) {
            v.Value.bin.cb = cb;
            v.Value.bin.lpb = reinterpret_cast<LPBYTE>(entryId);
        }
        if (SUCCEEDED(m_pMessage->SetProps(2, values, nullptr))) {
            NoteMapiWrite(kTagSenderEntryId);
            NoteMapiWrite(kTagSentRepresentingEntryId);
        }
    }
    if (entryId) MAPIFreeBuffer(entryId);
}

BOOL COutlookItemWrapper::AttachItemAt(CMAPIItems* rows, IDispatch* items, LONG number, CString& error) {
    ReleaseDispatch();
    try {
        IDispatch* item = nullptr;
        if (rows) {
            item = rows->Item(static_cast<ULONG>(number - 1));
        } else if (items) {
            COleDispatcher collection(items, FALSE);
            VARIANT index;
            VariantInit(&index);
            index.vt = VT_I4;
            index.lVal = number;
            collection.Invoke(kItemsItem, DISPATCH_METHOD, VT_DISPATCH, &item, VTS_VARIANT, &index);
        }
        AttachDispatch(item, TRUE);
        return m_lpDispatch != nullptr;
    } catch (const _com_error& e) {
        GetComErrorText(error, e);
    } catch (CException* e) {
        GetExceptionText(error, e, nullptr, TRUE);
    }
    return FALSE;
}

BOOL COutlookItemWrapper::WritePrimKeyProps(LPCTSTR names, LPCTSTR values, BOOL& written, ULONG& namesTag,
                                            ULONG& valuesTag, CString& error) {
    try {
        if (!OpenMapiObject()) {
            error = LoadText(IDS_ITEMHOLD_NO_MAPI_OBJECT);
            return FALSE;
        }
        if (!::WritePrimKeyProps(m_pMessage, names, values, written, namesTag, valuesTag, error)) {
            namesTag = valuesTag = 0;
            written = FALSE;
            return FALSE;
        }
        if (written) {
            m_bMapiChanged = TRUE;
            NoteMapiWrite(namesTag);
            NoteMapiWrite(valuesTag);
        }
        return TRUE;
    } catch (const _com_error& e) {
        GetComErrorText(error, e);
    } catch (CException* e) {
        GetExceptionText(error, e, nullptr, TRUE);
    }
    return FALSE;
}

BOOL COutlookItemWrapper::WriteLastModification(LPCTSTR first, LPCTSTR second, BOOL& changed, ULONG& tag,
                                                CString& error) {
    const CString entryId = GetEntryID();
    auto note = [&](BOOL inFile) {
        m_pairPending = TRUE;
        m_pairInFile = inFile;
        m_pairFirst = first;
        m_pairSecond = second;
        m_pairTag = tag;
    };
    if (m_pSession && m_pSession->StorePrimKeys(entryId, first, second, nullptr, changed)) {
        note(TRUE);
        // The item as this wrapper last saved it (or found it) may need no save more.
        StampPair();
        return TRUE;
    }
    if (!OpenMapiObject()) {
        error = LoadText(IDS_ITEMHOLD_NO_MAPI_OBJECT);
        return FALSE;
    }
    const BOOL written = WriteLastModificationProp(m_pMessage, first, second, changed, tag, error);
    if (written && changed) {
        m_bMapiChanged = TRUE;
        NoteMapiWrite(tag);
    }
    if (written) note(FALSE);
    return written;
}

CString COutlookItemWrapper::GetContactNames() {
    if (g_contactsTag != 1 && OpenMapiObject()) {
        if (g_contactsTag == 0) {
            GUID set = PSETID_Common;
            MAPINAMEID id{&set, MNID_ID, {}};
            id.Kind.lID = kContactsId;
            LPMAPINAMEID ids[1] = {&id};
            LPSPropTagArray tags = nullptr;
            HRESULT hr = m_pMessage->GetIDsFromNames(1, ids, 0, &tags);
            if (hr == S_OK && tags && tags->cValues == 1 && PROP_TYPE(tags->aulPropTag[0]) != PT_ERROR)
                g_contactsTag = CHANGE_PROP_TYPE(tags->aulPropTag[0], PT_UNICODE);
            else g_contactsTag = 1;
            MAPIFreeBuffer(tags);
        }
        if (g_contactsTag != 1) {
            LPSPropValue value = nullptr;
            HRESULT hr = HrGetOneProp(m_pMessage, g_contactsTag, &value);
            if (SUCCEEDED(hr) && value) {
                CString text;
                CMapiValue reader(m_pMessage, TRUE);
                reader.PropValueToText(value, text);
                MAPIFreeBuffer(value);
                return text;
            }
            if (hr == MAPI_E_NOT_FOUND) return CString();
        }
    }
    return orv::late::_ContactItem::GetContactNames();
}

BOOL COutlookItemWrapper::AccessTypedProperty(ULONG tag, CString& text, CDB_FieldLink* link, BOOL write) {
    COutlookItemSmartWrapper* typed = GetSmartWrapper();
    if (!typed) return FALSE;
    if (typed->SupportsHtmlBody() && link && link->m_fieldId == kHtmlBodyFieldId) {
        if (write) return typed->SetHTMLBody(text);
        if (!GetBody().IsEmpty()) return typed->GetHTMLBody(text);
        text.Empty();
        return TRUE;
    }
    if (!link || write) return FALSE;
    VARIANT value;
    VariantInit(&value);
    if (tag == kTagRtfCompressed) {
        if (GetOutlookVersionLevel() < kOutlook2010Level) return FALSE;
        if (GetBody().IsEmpty()) {
            text.Empty();
            return TRUE;
        }
        if (!typed->GetRTFBody(&value)) return FALSE;
    } else {
        if (!typed->AccessPropertyByTag(tag, &value, FALSE)) return FALSE;
        if (value.vt == VT_DATE && value.date != kNoDate) {
            ::CDBDateTime local(COleDateTime(value.date), L"");
            if (local.UtcToLocal()) value.date = local.m_value.m_dt;
            text = link->DateToDBValue(value.date);
            VariantClear(&value);
            return TRUE;
        }
    }
    try {
        text = link->VariantToDBValue(value, this);
    } catch (...) {
        VariantClear(&value);
        throw;
    }
    VariantClear(&value);
    return TRUE;
}

BOOL COutlookItemWrapper::WriteMapiProperty(ULONG tag, const CString& text, CDB_FieldLink* link) {
    if (!OpenMapiObject()) return FALSE;
    if (link) {
        CMapiValueEx value(m_pMessage, link);
        if (!value.SetPropText(tag, text)) {
            CString mapiText;
            GetMapiErrorText(value.GetLastResult(), mapiText);
            link->m_warnings.Add(link->m_outlookFieldName + L" native error:" + mapiText);
            return FALSE;
        }
    } else {
        CMapiValue value(m_pMessage, TRUE);
        if (!value.SetPropText(tag, text)) return FALSE;
    }
    m_bMapiChanged = TRUE;
    NoteMapiWrite(tag);
    if (tag == kTagSenderName) m_strSenderName = text;
    else if (tag == kTagSenderAddrType) m_strSenderAddrType = text;
    else if (tag == kTagSenderEmail) m_strSenderEmail = text;
    return TRUE;
}

BOOL COutlookItemWrapper::ResetIconIndex() {
    try {
        if (COutlookItemSmartWrapper* typed = GetSmartWrapper()) {
            VARIANT icon;
            VariantInit(&icon);
            icon.vt = VT_I4;
            icon.lVal = 256;
            if (typed->AccessPropertyByTag(kTagIconIndex, &icon, TRUE)) {
                Save();
                return TRUE;
            }
        }
    } catch (CException* e) {
        e->Delete();
    } catch (const _com_error&) {
    }
    if (!OpenMapiObject()) return FALSE;
    SizedSPropTagArray(1, tags) = {1, {kTagIconIndex}};
    if (SUCCEEDED(m_pMessage->DeleteProps(LPSPropTagArrayOf(tags), nullptr))) {
        m_bMapiChanged = TRUE;
        NoteMapiWrite(kTagIconIndex);
    }
    CommitMapiObject(TRUE);
    return TRUE;
}

CString COutlookItemWrapper::ResolveToSmtp(const CString& text, CStringArray& warnings) {
    if (!m_pSession || !m_pSession->m_pNameSpace) return text;
    return ResolveRecipientsToSmtp(m_pSession->m_pNameSpace, text, warnings);
}

namespace detail {
void ResetContactNamesTag() { g_contactsTag = 0; }
}  // namespace detail

}  // namespace itemhold
