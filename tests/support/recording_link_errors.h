// An error handler of a link connection (CDBConnection) that keeps every reported text and
// hands every result back unchanged; its boxes answer "go on".
#pragma once

#include <string>
#include <vector>

#include "framework/data/dbconnection.h"

namespace orvtest {

class RecordingLinkErrors : public CExternErrorHandler {
public:
    HRESULT ReportError(LPCTSTR text, HRESULT hr) override {
        reports.emplace_back(text);
        return hr;
    }
    HRESULT CheckResult(HRESULT hr) override { return hr; }
    int ShowMessage(LPCTSTR) override { return 1; }
    std::vector<std::wstring> reports;
};

}  // namespace orvtest
