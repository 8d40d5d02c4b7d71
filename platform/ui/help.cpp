#include "ui/help.h"

#include "ui/answersink.h"

namespace {

using HelpLog = orv::ui::RecordLog<orv::HelpRequest, orv::HelpSink::kRequestsKept>;

HelpLog& TheRequests() {
    static HelpLog* requests = new HelpLog();  // lives as long as the process
    return *requests;
}

}  // namespace

BOOL WinHelpW(HWND hWndMain, LPCWSTR lpszHelp, UINT uCommand, ULONG_PTR dwData) {
    TheRequests().Add({hWndMain, lpszHelp ? std::wstring(lpszHelp) : std::wstring(), uCommand, dwData});
    return TRUE;
}

namespace orv {

std::vector<HelpRequest> HelpSink::Requests() { return TheRequests().Kept(); }
std::size_t HelpSink::RequestCount() { return TheRequests().Count(); }
void HelpSink::Reset() { TheRequests().Reset(); }

}  // namespace orv
