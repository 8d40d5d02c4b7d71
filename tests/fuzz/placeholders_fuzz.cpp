// The placeholders of a link's statements (CDynWhereParam::Replace): values from outside (the
// Outlook user's name, the folder's path and the names made of it) put into a statement a
// person wrote. Whatever the values hold, the statement ends in the same quoting state as with
// a plain value in their place: a value never ends the literal or identifier it stands in, nor
// opens one of its own; also for a server that reads "\" as an escape inside literals.
#include <cstdlib>

#include "framework/data/dynwhereparam.h"
#include "fuzz_support.h"

namespace {

enum class QuoteState { None, Single, Double };

// The quoting state at the end of a statement (a doubled quote leaves and enters again; with
// backslashes, "\" inside a literal takes the next character with it).
QuoteState EndState(const CString& text, BOOL backslashes) {
    QuoteState state = QuoteState::None;
    for (int i = 0; i < text.GetLength(); ++i) {
        const wchar_t c = text[i];
        if (backslashes && state == QuoteState::Single && c == L'\\') {
            ++i;
            continue;
        }
        if (state == QuoteState::None) {
            if (c == L'\'') state = QuoteState::Single;
            if (c == L'"') state = QuoteState::Double;
        } else if ((state == QuoteState::Single && c == L'\'') || (state == QuoteState::Double && c == L'"')) {
            state = QuoteState::None;
        }
    }
    return state;
}

CString Replaced(const CString& statement, const CString& user, const CString& folderPath, BOOL backslashes) {
    COutlookUserInfo outlookUser;
    outlookUser.m_userName = user;
    outlookUser.m_email = user;
    CExchangeFolderInfo folder;
    folder.m_folderPath = folderPath;
    folder.m_ownerName = user;
    CDynWhereParam params;
    params.SetParams(user, user, &outlookUser, &folder);
    CString text = statement;
    params.Replace(text, backslashes);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    orvfuzz::Input in{data, size};
    const CString user(orv::Utf8ToWide(in.Part()).c_str());
    const CString folderPath(orv::Utf8ToWide(in.Part()).c_str());
    const CString statement(orv::Utf8ToWide(in.Rest()).c_str());
    for (BOOL backslashes : {FALSE, TRUE}) {
        const CString plain = Replaced(statement, L"x", L"x", backslashes);
        const CString outside = Replaced(statement, user, folderPath, backslashes);
        if (EndState(outside, backslashes) != EndState(plain, backslashes)) std::abort();
    }
    return 0;
}
