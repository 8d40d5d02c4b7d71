// Shared by the link connection's tests on SQLite3 and on the database servers.
#pragma once

#include <string>
#include <vector>

#include "framework/data/dbconnection.h"
#include "support/text.h"

namespace linktest {

using orvtest::Narrow;
using orvtest::Wide;

// Records every report, check and message; CheckResult passes the result on, as the
// configuration dialog does, and ShowMessage gives `answer`.
class RecordingHandler : public CExternErrorHandler {
public:
    HRESULT ReportError(LPCTSTR text, HRESULT hr) override {
        reports.push_back(Narrow(text));
        return hr;
    }
    HRESULT CheckResult(HRESULT hr) override {
        ++checks;
        return hr;
    }
    int ShowMessage(LPCTSTR text) override {
        messages.push_back(Narrow(text));
        return answer;
    }
    std::vector<std::string> reports;
    std::vector<std::string> messages;
    int checks = 0;
    int answer = 1;
};

}  // namespace linktest
