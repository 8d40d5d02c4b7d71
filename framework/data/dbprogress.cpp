#include "framework/data/dbprogress.h"

#include <mutex>

#include "framework/core/superapp.h"
#include "framework/data/dbseams.h"

namespace orv::dbseam {

namespace {

std::mutex& SinkLock() {
    static std::mutex lock;
    return lock;
}

std::function<void(const CString&, long long, long long)>& Sink() {
    static std::function<void(const CString&, long long, long long)> sink;
    return sink;
}

}  // namespace

void DbShowStatusProgress(const CString& text, long long position, long long maximum) {
    if (CSuperApp* app = GetSuperApp()) {
        if (text.IsEmpty() && position == -1 && maximum == -1)
            app->ShowStatusProgress(orv::TextOrId(), 0, 0);  // the application's clear: idle prompt, no bar
        else
            app->ShowStatusProgress(orv::TextOrId(text), static_cast<int>(position), static_cast<int>(maximum));
    }
    std::function<void(const CString&, long long, long long)> sink;
    {
        std::lock_guard<std::mutex> guard(SinkLock());
        sink = Sink();
    }
    if (sink) sink(text, position, maximum);
}

void DbSetStatusProgressSink(std::function<void(const CString&, long long, long long)> sink) {
    std::lock_guard<std::mutex> guard(SinkLock());
    Sink() = std::move(sink);
}

BOOL DbLoadStatementText(UINT id, CString& text) {
    if (DbLoadMessageText(id, text)) return TRUE;
    switch (id) {
    case IDS_DB_SAVING_DATA: text = L"Data is being saved:"; return TRUE;
    case IDS_DB_LOADING_DATA: text = L"Data is being loaded:"; return TRUE;
    case IDS_DB_EXECUTING: text = L"Executing...(Press any key to Abort):"; return TRUE;
    default: return FALSE;
    }
}

}  // namespace orv::dbseam
