#include "ledgerlane/config/taskparams.h"

#include "framework/core/strhelpers.h"

namespace {

bool IsSeparator(wchar_t c) { return c == L' ' || c == L'\t'; }

bool TakesValue(const CString& token) { return token == L"-p" || token == L"-o" || token == L"-n"; }

// The switches in the order of the string, each with its value ("" for -s and -e).
template <typename Visit>
void WalkSwitches(const CString& text, Visit visit) {
    const std::vector<CString> tokens = SplitTaskParameters(text);
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const CString& token = tokens[i];
        if (TakesValue(token)) {
            const CString value = i + 1 < tokens.size() ? tokens[i + 1] : CString();
            if (i + 1 < tokens.size()) ++i;
            visit(token, value);
        } else if (token == L"-s" || token == L"-e") {
            visit(token, CString());
        }
    }
}

}  // namespace

CString QuoteTaskValue(const CString& value) {
    bool plain = !value.IsEmpty();
    for (int i = 0; plain && i < value.GetLength(); ++i)
        if (IsSeparator(value[i]) || value[i] == L'"') plain = false;
    if (plain) return value;
    CString quoted(L"\"");
    int backslashes = 0;
    for (int i = 0; i < value.GetLength(); ++i) {
        const wchar_t c = value[i];
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled and the quote escaped; others stay single.
        const int times = c == L'"' ? backslashes * 2 + 1 : backslashes;
        for (int k = 0; k < times; ++k) quoted += L'\\';
        quoted += c;
        backslashes = 0;
    }
    for (int k = 0; k < backslashes * 2; ++k) quoted += L'\\';
    quoted += L'"';
    return quoted;
}

CString BuildTaskParameters(const CTaskParameters& values) {
    CString text;
    if (!values.profile.IsEmpty()) text += L" -p " + QuoteTaskValue(values.profile);
    if (values.startOutlook) text += L" -s";
    if (values.exitAfterSync) text += L" -e";
    if (!values.outlookSwitch.IsEmpty()) text += L" -o " + QuoteTaskValue(values.outlookSwitch);
    if (!values.taskName.IsEmpty()) text += L" -n " + QuoteTaskValue(values.taskName);
    return text;
}

std::vector<CString> SplitTaskParameters(const CString& text) { return SplitCommandLine(text); }

CTaskParameters ReadTaskParameters(const CString& text) {
    CTaskParameters values;
    bool haveProfile = false, haveSwitch = false, haveTask = false;
    WalkSwitches(text, [&](const CString& name, const CString& value) {
        if (name == L"-s") values.startOutlook = TRUE;
        else if (name == L"-e") values.exitAfterSync = TRUE;
        else if (name == L"-p" && !haveProfile) haveProfile = true, values.profile = value;
        else if (name == L"-o" && !haveSwitch) haveSwitch = true, values.outlookSwitch = value;
        else if (name == L"-n" && !haveTask) haveTask = true, values.taskName = value;
    });
    return values;
}

CString GetTaskSwitchValue(const CString& text, const CString& switchText) {
    CString found;
    bool done = false;
    WalkSwitches(text, [&](const CString& name, const CString& value) {
        if (!done && name == switchText) {
            found = value;
            done = true;
        }
    });
    return found;
}
