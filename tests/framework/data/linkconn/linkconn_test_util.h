// Shared by the link connection's tests on SQLite3 and on the database servers.
#pragma once

#include <string>
#include <vector>

#include "framework/data/dbconnection.h"

namespace linktest {

inline std::string Narrow(const CString& text) {
    std::string out;
    for (int i = 0; i < text.GetLength(); ++i) out += static_cast<char>(text[i]);
    return out;
}

inline CString Wide(const std::string& text) { return CString(std::wstring(text.begin(), text.end()).c_str()); }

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
