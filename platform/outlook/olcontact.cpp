// A contact's names: the name forms made of its name parts, and the full name, subject and
// file-as that follow the parts.
#include "outlook/olitem.h"

namespace orv::outlook {

namespace {

std::wstring JoinNonEmpty(std::initializer_list<const std::wstring*> parts, const wchar_t* sep) {
    std::wstring out;
    for (const std::wstring* p : parts) {
        if (p->empty()) continue;
        if (!out.empty()) out += sep;
        out += *p;
    }
    return out;
}
std::wstring FirstMiddle(const NameParts& n) { return JoinNonEmpty({&n.first, &n.middle}, L" "); }
std::wstring FullNameOf(const NameParts& n) {
    return JoinNonEmpty({&n.title, &n.first, &n.middle, &n.last, &n.suffix}, L" ");
}
std::wstring LastFirst(const NameParts& n, const wchar_t* sep) {
    const std::wstring fm = FirstMiddle(n);
    return JoinNonEmpty({&n.last, &fm}, sep);
}
std::wstring WithSuffix(const std::wstring& name, const NameParts& n) { return JoinNonEmpty({&name, &n.suffix}, L" "); }
// "a (b)", or whichever of the two is not empty.
std::wstring WithBracket(const std::wstring& a, const std::wstring& b) {
    if (a.empty() || b.empty()) return a.empty() ? b : a;
    return a + L" (" + b + L")";
}
// The file-as of a contact: "Last, First Middle", else the company, else the full name.
std::wstring FileAsOf(const NameParts& n, const std::wstring& fullName) {
    std::wstring lf = LastFirst(n, L", ");
    if (!lf.empty()) return lf;
    return n.company.empty() ? fullName : n.company;
}

}  // namespace

std::wstring NameFormOf(DISPID id, const NameParts& n) {
    switch (id) {
        case 0x8017: return LastFirst(n, L", ");                                  // LastNameAndFirstName
        case 0x8018: return WithBracket(n.company, LastFirst(n, L", "));          // CompanyAndFullName
        case 0x8019: return WithBracket(LastFirst(n, L", "), n.company);          // FullNameAndCompany
        case 0x8030: return LastFirst(n, L"");                                    // LastFirstNoSpace
        case 0x8031: return LastFirst(n, L" ");                                   // LastFirstSpaceOnly
        case 0x8032: return WithBracket(n.company, LastFirst(n, L""));            // CompanyLastFirstNoSpace
        case 0x8033: return WithBracket(n.company, LastFirst(n, L" "));           // CompanyLastFirstSpaceOnly
        case 0x8034: return WithBracket(LastFirst(n, L""), n.company);            // LastFirstNoSpaceCompany
        case 0x8035: return WithBracket(LastFirst(n, L" "), n.company);           // LastFirstSpaceOnlyCompany
        case 0x8036: return WithSuffix(LastFirst(n, L", "), n);                   // LastFirstAndSuffix
        case 0x8038: return WithSuffix(LastFirst(n, L""), n);                     // LastFirstNoSpaceAndSuffix
        default: return L"";
    }
}

bool IsContactNamePart(DISPID id) {
    switch (id) {
        case 0x3A45: case 0x3A06: case 0x3A44: case 0x3A11: case 0x3A05: case 0x3A16: case 0x3001: return true;
        default: return false;
    }
}

ItemObj::ContactNames ItemObj::ReadContactNames() {
    IMessage* m = Msg();
    auto text = [&](ULONG tag) { return GetText(m, tag).value_or(L""); };
    ContactNames n;
    n.parts.title = text(PROP_TAG(PT_UNICODE, 0x3A45));
    n.parts.first = text(PROP_TAG(PT_UNICODE, 0x3A06));
    n.parts.middle = text(PROP_TAG(PT_UNICODE, 0x3A44));
    n.parts.last = text(PROP_TAG(PT_UNICODE, 0x3A11));
    n.parts.suffix = text(PROP_TAG(PT_UNICODE, 0x3A05));
    n.parts.company = text(PROP_TAG(PT_UNICODE, 0x3A16));
    n.fullName = text(PR_DISPLAY_NAME_W);
    n.subject = text(PR_SUBJECT_W);
    if (const FieldDef* fileAs = FindField(kContact, 0x8005)) {
        ULONG tag = FieldTag(m, *fileAs, false);
        if (tag) n.fileAs = text(tag);
    }
    return n;
}

void ItemObj::FollowContactNames(const ContactNames& before) {
    IMessage* m = Msg();
    ContactNames now = ReadContactNames();
    // The full name follows the parts unless it holds a text of its own (it was written, or
    // it no longer is what the parts made of it).
    const std::wstring derivedBefore = FullNameOf(before.parts);
    if (now.fullName == before.fullName && (before.fullName.empty() || before.fullName == derivedBefore)) {
        const std::wstring derived = FullNameOf(now.parts);
        if (derived != now.fullName && SUCCEEDED(SetText(m, PR_DISPLAY_NAME_W, derived))) now.fullName = derived;
    }
    // The subject shows the full name; the file-as files it, unless either was given a text.
    if (now.subject == before.subject && (before.subject.empty() || before.subject == before.fullName) &&
        now.subject != now.fullName && SUCCEEDED(SetText(m, PR_SUBJECT_W, now.fullName)))
        now.subject = now.fullName;
    const std::wstring fileAsBefore = FileAsOf(before.parts, before.fullName);
    const std::wstring fileAs = FileAsOf(now.parts, now.fullName);
    if (now.fileAs == before.fileAs && (before.fileAs.empty() || before.fileAs == fileAsBefore) && fileAs != now.fileAs) {
        if (const FieldDef* f = FindField(kContact, 0x8005)) {
            ULONG tag = FieldTag(m, *f, true);
            if (tag) SetText(m, tag, fileAs);
        }
    }
}

}  // namespace orv::outlook
