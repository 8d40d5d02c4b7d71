// Shared by the application SQL object's tests on SQLite3 and on the database servers.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>

#include "afx/winapp.h"
#include "framework/data/ovsqlobject.h"
#include "platform/win/uithread.h"
#include "sync/syncapi.h"
#include "win/message.h"

namespace ovsqltest {

// The administrator settings of the application SQL object, in the program's application
// profile.
constexpr LPCWSTR kAdmin = L"Settings\\AdminOptions";
inline int AdminValue(LPCWSTR entry) { return static_cast<int>(AfxGetApp()->GetProfileInt(kAdmin, entry, -7)); }
inline void SetAdmin(LPCWSTR entry, int value) { AfxGetApp()->WriteProfileInt(kAdmin, entry, value); }
inline void ClearAdmin() { AfxGetApp()->WriteProfileString(kAdmin, nullptr, nullptr); }

// A COVSQLObject whose statements run synchronously (asynchronous execution off), as the
// execution thread needs.
class CSyncOVSQLObject : public COVSQLObject {
public:
    explicit CSyncOVSQLObject(BOOL execInThread) : COVSQLObject(execInThread) { m_asyncExecution = FALSE; }
};

inline CString ColumnText(CSQLObject& object, int column) {
    CString value;
    object.GetColumnText(column, value, DBFT_VARCHAR);
    return value;
}

struct PumpOutcome {
    BOOL executed = FALSE;   // the statement's result
    bool answered = false;   // the sent message was answered
    int handledOnOwner = 0;  // messages handled on the calling thread
    int handledElsewhere = 0;
};

// Runs `statement` on `object` while `holder`, in an open transaction, holds a lock the
// statement waits for. Another thread posts one message and sends one to a window of the
// calling thread, and gives the lock up (commits) only once the sent message was answered:
// so the statement can end only if the calling thread handled its messages meanwhile.
inline PumpOutcome RunWhileLocked(CODBCObject& holder, CSQLObject& object, LPCWSTR statement) {
    constexpr UINT kPosted = WM_APP + 11;
    constexpr UINT kSent = WM_APP + 12;
    const DWORD owner = GetCurrentThreadId();
    std::atomic<int> onOwner{0}, elsewhere{0};
    wintest::Handler handler = [&](HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
        if (msg != kPosted && msg != kSent) return DefWindowProcW(hwnd, msg, wp, lp);
        (GetCurrentThreadId() == owner ? onOwner : elsewhere)++;
        return msg == kSent ? 42 : 0;
    };
    HWND window = wintest::CreateHandlerWindow(&handler);
    PumpOutcome outcome;
    std::atomic<bool> answered{false};
    std::thread other([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        PostMessageW(window, kPosted, 0, 0);
        DWORD_PTR answer = 0;
        answered = SendMessageTimeoutW(window, kSent, 0, 0, SMTO_NORMAL, 20000, &answer) && answer == 42;
        holder.CommitTransaction(nullptr);  // now the statement can go on
    });
    outcome.executed = object.ExecDirect(statement, FALSE);
    other.join();
    DestroyWindow(window);
    outcome.answered = answered;
    outcome.handledOnOwner = onOwner;
    outcome.handledElsewhere = elsewhere;
    return outcome;
}

}  // namespace ovsqltest
