// Small functions of the item module that its session, field links and item wrappers share.
// They keep no state. The late-bound item members are those of orv::late::_ContactItem
// (framework/outlook/dispwrappers.h); error texts of COM errors and framework exceptions are
// the framework's (GetComErrorText, GetExceptionText in framework/core/errortexts.h), string
// arrays become VARIANTs through StringArrayToVariant (framework/core/utilities.h) and the
// administrator options' section is GetAdminOptionsSection (framework/core/adminoptions.h).
//
// Recipients (every warning is appended to the caller's list; a name that cannot be resolved
// never fails the call):
// - ResolveRecipientsToSmtp(namespace, text, warnings): a text holding ";" is split there and
//   each part resolved with ResolveNameToSmtp, the results joined with ";" (as many parts as
//   came in); a text without ";" is resolved as one name.
// - ResolveNameToSmtp(namespace, name, warnings): a name holding "@", or empty, comes back
//   unchanged. Otherwise a resolved Outlook recipient is made for it (CreateResolvedRecipient)
//   and its SMTP address (GetRecipientSmtpAddress) returned; without one "Can't resolve
//   Recepient: %s" (the name) is added and the name returned. A COM error or framework
//   exception adds "Can't resolve Recepient: %s [Error: %s]" (name, error text) and gives the
//   name.
// - GetRecipientSmtpAddress(recipient, out address, warnings): EnsureRecipientResolved, then
//   the recipient's Address; an address without "@" is replaced, from Outlook 2007 on
//   (version level above 2), by the SMTP address of its AddressEntry when that is not empty;
//   with older versions it goes through ResolveAddressesToSmtp with the recipient's Session
//   and the warning list.
//   A COM error or framework exception adds "Can't resolve Recepient: %s [Error: %s]" with the
//   address as read so far.
// - EnsureRecipientResolved(recipient, warnings): Resolve when not Resolved; still not
//   resolved: "Can't resolve to SMTP from: %s" (the recipient's Name) and FALSE. Errors add
//   "Can't resolve Recepient: %s [Error: %s]" with the Name and give FALSE.
//
// SAFEARRAYs (one dimension, VT_ARRAY | VT_BSTR):
// - ReadStringArray(variant, items, release): FALSE, target untouched, unless the VARIANT is
//   such an array. The array is taken out of the caller's VARIANT (left VT_EMPTY) and its
//   elements appended in index order; with release FALSE the array goes back into the
//   caller's VARIANT afterwards, otherwise it is destroyed.
// - AppendToStringVariant(text, variant): E_INVALIDARG without a VARIANT; an array grows by
//   one element holding the text; any other VARIANT is cleared and becomes a one-element
//   array.
//
// Texts and dates:
// - IsBlankText: TRUE when the text holds nothing but blanks, tabs, carriage returns and line
//   feeds (the empty text included).
// - FormatOutlookDate(date, format): the date by the format's codes (COleDateTime::Format);
//   the no-date value 949998.0 (4501-01-01) gives the empty text.
// - ParseOutlookDate(text, flags): the date read in the user's default locale; an empty or
//   unreadable text gives the no-date value.
//
// Objects of the Outlook object model reached late-bound (failures raise the framework's
// exceptions, as COleDispatcher does; every object given back carries one reference for the
// caller, null when Outlook gives none):
// - FolderItems(folder, raise): the folder's Items collection; a refused read gives null, or
//   raises the folder's COM error with raise set.
// - CollectionCount(collection): Count of a collection (Items, Selection, UserProperties,
//   ItemProperties, Recipients...).
// - CollectionItem(collection, position): Item at the position as the collection counts it
//   (from 1; ItemProperties from 0).
// - AddCollectionItem(items, kind): Items.Add with the item type or message class, or without
//   an argument when kind is null.
// - RemoveCollectionItem(items, position): Items.Remove.
// - RestrictItems(items, filter): Items.Restrict, the collection of the items the filter
//   selects.
// - ObjectProperty, TextProperty, LongProperty(object, member): a property that gives an
//   object, a text or a number.
//
// Errors:
// - GetFileExceptionText(path, exception): the exception's own message, its file name set to
//   the path when it has none; without a message, by cause: 61729 (file or path not found),
//   61732 (access denied), 61730 (disk full), "%1" filled with the file's title; other causes
//   without a message give the empty text.
// - ReportReadOnlyFolderError(error, out hr): the error's text ("Unknown Error" when empty) in
//   "%s\r\n This is a read only folder. ..." (kReadOnlyFolderText); shown in a message box
//   with the warning icon unless the HRESULT is E_ABORT.
#pragma once

#include "base/collections.h"
#include "base/cstring.h"
#include "base/exceptions.h"
#include "com/comerror.h"
#include "framework/outlook/dispatcher.h"
#include "outlook/olinterfaces.h"

#define IDS_ITEMHOLD_FILE_NOT_FOUND 61729u     // "%1\nCannot find this file. ..."
#define IDS_ITEMHOLD_DISK_FULL 61730u          // "Destination disk drive is full."
#define IDS_ITEMHOLD_FILE_ACCESS_DENIED 61732u  // "Unable to write to %1, ..."

namespace itemhold {

inline constexpr double kNoDate = 949998.0;  // 4501-01-01 00:00, Outlook's empty date
inline constexpr const wchar_t* kReadOnlyFolderText =
    L"%s\r\n This is a read only folder. Synchronizing will be possible only in one direction Outlook->Database. "
    L"Please use Primary Key File storage: Options->Advanced";

CString ResolveRecipientsToSmtp(IDispatch* nameSpace, const CString& text, CStringArray& warnings);
CString ResolveNameToSmtp(IDispatch* nameSpace, const CString& name, CStringArray& warnings);
void GetRecipientSmtpAddress(Recipient* recipient, CString& address, CStringArray& warnings);
BOOL EnsureRecipientResolved(Recipient* recipient, CStringArray& warnings);

BOOL ReadStringArray(VARIANT* variant, CStringArray& items, BOOL release);
HRESULT AppendToStringVariant(LPCTSTR text, VARIANT* variant);

BOOL IsBlankText(LPCTSTR text);
CString FormatOutlookDate(DATE date, LPCTSTR format);
DATE ParseOutlookDate(LPCTSTR text, DWORD flags);

IDispatch* FolderItems(MAPIFolder* folder, BOOL raise);
LONG CollectionCount(COleDispatcher& collection);
IDispatch* CollectionItem(COleDispatcher& collection, LONG position);
IDispatch* AddCollectionItem(COleDispatcher& items, const VARIANT* kind);
void RemoveCollectionItem(COleDispatcher& items, LONG position);
IDispatch* RestrictItems(COleDispatcher& items, LPCTSTR filter);
IDispatch* ObjectProperty(COleDispatcher& object, DISPID member);
CString TextProperty(COleDispatcher& object, DISPID member);
LONG LongProperty(COleDispatcher& object, DISPID member);

CString GetFileExceptionText(LPCTSTR path, CFileException& exception);
CString ReportReadOnlyFolderError(const _com_error& error, HRESULT* hr);

}  // namespace itemhold
