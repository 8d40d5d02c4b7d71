// Simple MAPI: MAPISendMail and its structures.
//
// MAPISendMail puts the message into the Outbox of the default store of the default
// profile (the session given, when it is a session handle from MAPILogonEx's shared
// session, is not needed: the mail always goes to the default profile), flagged as
// submitted and unsent, where a transport would pick it up.
// With MAPI_DIALOG a person would see the new mail and send or discard it. Nothing is shown
// on a screen: the mail window goes through one sink, as pickers do (ui/pickers.h):
// 1. the next scripted answer (MailDialogSink::ScriptAnswers: true sends, false discards),
//    else
// 2. the handler's answer (MailDialogSink::SetHandler; nullopt passes), else
// 3. unattended: the mail is discarded (and written to standard error as one line).
// A discarded mail stores nothing and answers MAPI_USER_ABORT. The sink records every mail
// window (Shown: subject, text, recipients' addresses, attachments' paths, whether it was
// sent); a sent mail is then checked and stored as without MAPI_DIALOG. Thread-safe; the
// handler runs without the sink's lock.
// - Recipients: lpszName, lpszAddress ("SMTP:addr" or a bare address; the address type is
//   "SMTP" unless the text carries another "TYPE:" prefix), ulRecipClass MAPI_TO/CC/BCC;
//   MAPI_ORIG recipients set the sender properties. A class other than these gives
//   MAPI_E_BAD_RECIPTYPE; a recipient with neither name nor address MAPI_E_INVALID_RECIPS.
// - Attachments: the file lpszPathName is read whole (MAPI_E_ATTACHMENT_NOT_FOUND when it
//   cannot be read) and stored by value under lpszFileName (or the path's file name).
// - Results: SUCCESS_SUCCESS, MAPI_E_FAILURE for a store failure, MAPI_E_INSUFFICIENT_MEMORY.
#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "mapi/mapix.h"

typedef ULONG_PTR LHANDLE;
typedef ULONG FLAGS;

struct MapiFileDesc {
    ULONG ulReserved;
    ULONG flFlags;
    ULONG nPosition;
    LPSTR lpszPathName;
    LPSTR lpszFileName;
    LPVOID lpFileType;
};
typedef MapiFileDesc* lpMapiFileDesc;

struct MapiRecipDesc {
    ULONG ulReserved;
    ULONG ulRecipClass;
    LPSTR lpszName;
    LPSTR lpszAddress;
    ULONG ulEIDSize;
    LPVOID lpEntryID;
};
typedef MapiRecipDesc* lpMapiRecipDesc;

struct MapiMessage {
    ULONG ulReserved;
    LPSTR lpszSubject;
    LPSTR lpszNoteText;
    LPSTR lpszMessageType;
    LPSTR lpszDateReceived;
    LPSTR lpszConversationID;
    FLAGS flFlags;
    lpMapiRecipDesc lpOriginator;
    ULONG nRecipCount;
    lpMapiRecipDesc lpRecips;
    ULONG nFileCount;
    lpMapiFileDesc lpFiles;
};
typedef MapiMessage* lpMapiMessage;

// Simple MAPI result codes.
#define MAPI_USER_ABORT 1
#define MAPI_E_USER_ABORT MAPI_USER_ABORT
#define MAPI_E_FAILURE 2
#define MAPI_E_LOGON_FAILURE 3
#define MAPI_E_LOGIN_FAILURE MAPI_E_LOGON_FAILURE
#define MAPI_E_DISK_FULL 4
#define MAPI_E_INSUFFICIENT_MEMORY 5
#define MAPI_E_ACCESS_DENIED 6
#define MAPI_E_TOO_MANY_SESSIONS 8
#define MAPI_E_TOO_MANY_FILES 9
#define MAPI_E_TOO_MANY_RECIPIENTS 10
#define MAPI_E_ATTACHMENT_NOT_FOUND 11
#define MAPI_E_ATTACHMENT_OPEN_FAILURE 12
#define MAPI_E_ATTACHMENT_WRITE_FAILURE 13
#define MAPI_E_UNKNOWN_RECIPIENT 14
#define MAPI_E_BAD_RECIPTYPE 15
#define MAPI_E_TEXT_TOO_LARGE 18
#define MAPI_E_INVALID_MESSAGE 24
#define MAPI_E_INVALID_RECIPS 25
#define MAPI_E_NOT_SUPPORTED 26

// Simple MAPI flags (MAPI_LOGON_UI and MAPI_NEW_SESSION as in mapix.h).
#define MAPI_DIALOG_MODELESS 0x00000004
#define MAPI_RECEIPT_REQUESTED 0x00000002
#define MAPI_SENT 0x00000004
#define MAPI_UNREAD 0x00000001

ORV_PLATFORM_API ULONG MAPISendMail(LHANDLE lhSession, ULONG_PTR ulUIParam, lpMapiMessage lpMessage, FLAGS flFlags,
                                    ULONG ulReserved);

namespace orv {

struct MailDialogRecord {
    std::wstring subject, text;
    std::vector<std::wstring> recipients;  // lpszAddress, else lpszName
    std::vector<std::wstring> files;       // lpszPathName
    bool sent = false;
    bool unattended = false;  // nobody answered
};

class ORV_PLATFORM_API MailDialogSink {
public:
    // true sends the mail as it is, false discards it; nullopt (a handler's) passes.
    using Handler = std::function<std::optional<bool>(const MailDialogRecord&)>;

    static void ScriptAnswers(std::initializer_list<bool> answers);
    static std::size_t PendingAnswers();
    static void SetHandler(Handler handler);
    static std::vector<MailDialogRecord> Shown();
    // Forgets answers, handler and records; unattended mail windows are echoed again.
    static void Reset();
    static void SetEcho(bool echo);
};

}  // namespace orv
