#include "framework/data/dbseams.h"

#include "framework/core/superapp.h"
#include "framework/data/sqlobject.h"
#include "framework/data/sqltrace.h"
#include "ui/msgbox.h"

namespace orv::dbseam {

namespace {

struct MessageText {
    UINT id;
    const wchar_t* text;
};

constexpr MessageText kTexts[] = {
    {3002, L"Not enough memory!"},
    {3003, L"No data found!"},
    {3004, L"Data is in use by another user!"},
    {3005, L"Cannot unlock data!"},
    {3006, L"A serious error occurred with database connection!"},
    {3043, L"Record already exists!"},
    {3045, L"Unknown error!"},
};

}  // namespace

BOOL DbLoadMessageText(UINT id, CString& text) {
    if (CSuperApp* app = GetSuperApp()) return app->LoadMessageText(text, id);
    for (const auto& t : kTexts) {
        if (t.id == id) {
            text = t.text;
            return TRUE;
        }
    }
    return FALSE;
}

BOOL DbIsBreakRequested() {
    CSuperApp* app = GetSuperApp();
    return app ? app->IsBreakRequested() : FALSE;
}

BOOL DbIsBreakPossible() {
    CSuperApp* app = GetSuperApp();
    return app ? app->IsBreakPossible() : FALSE;
}

void DbReportConnectionError(CSQLObject& object) {
    if (CSuperApp* app = GetSuperApp()) {
        app->ReportConnectionError(&object, nullptr);
        return;
    }
    CString message;
    object.GetStatusMessage(message, nullptr, FALSE);
    MessageBoxW(nullptr, message, DbGetAppName(), MB_OK | MB_ICONSTOP);
}

CString DbGetAppName() {
    CSuperApp* app = GetSuperApp();
    return app ? app->GetAppName() : CString(L"Orvantis");
}

int DbGetTraceMode() { return GetTraceMode(); }
void DbSetTraceMode(int mode) { SetTraceMode(mode); }
void DbWriteTrace(const CString& text) { WriteTrace(text); }
void DbSetTraceWriter(std::function<void(const CString&)> writer) { orv::trace::SetTraceWriter(std::move(writer)); }

}  // namespace orv::dbseam
