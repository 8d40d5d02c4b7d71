// Shared by the link connection's tests on SQLite3 and on the database servers.
#pragma once

#include <string>
#include <vector>

#include "framework/data/dbconnection.h"
#include "framework/data/dynpersistent.h"
#include "framework/data/fieldinfo.h"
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

// The record the item module gives the link: Id (key), Name, Country of People.
inline CDynamicPersistentObject* PeopleRecord() {
    auto* row = new CDynamicPersistentObject();
    row->SetRawTableName(L"People");
    row->SetPermission(DBRIGHT_ALL, TRUE);
    struct Column { WORD id; UINT type; BOOL key; const wchar_t* name; };
    for (const Column& c : {Column{1, DBFT_INT, TRUE, L"Id"}, Column{2, DBFT_VARCHAR, FALSE, L"Name"},
                            Column{3, DBFT_VARCHAR, FALSE, L"Country"}}) {
        row->AddField(c.id, c.type, 40, FALSE, c.key, 0, 0, FALSE, FALSE);
        row->GetField(c.id)->SetName(c.name);
    }
    return row;
}

}  // namespace linktest
