// Reading ribbon documents (see ribbondoc.h).
#include "host/ribbondoc.h"

#include <set>

#include "base/textconv.h"
#include "base/winerror.h"
#include "base/xmlreader.h"

namespace orv::host {
namespace {

bool IsControl(const std::wstring& kind) {
    return kind == L"tab" || kind == L"group" || kind == L"splitButton" || kind == L"button" || kind == L"menu" ||
           kind == L"checkBox";
}

// The elements an element may hold.
bool Allowed(const std::wstring& parent, const std::wstring& child) {
    static const std::pair<const wchar_t*, const wchar_t*> rules[] = {
        {L"customUI", L"ribbon"},   {L"ribbon", L"tabs"},       {L"tabs", L"tab"},          {L"tab", L"group"},
        {L"group", L"button"},      {L"group", L"splitButton"}, {L"group", L"menu"},        {L"group", L"checkBox"},
        {L"splitButton", L"button"}, {L"splitButton", L"menu"}, {L"menu", L"button"},       {L"menu", L"checkBox"},
    };
    for (auto& [p, c] : rules)
        if (parent == p && child == c) return true;
    return false;
}

bool KnownElement(const std::wstring& name) {
    return name == L"customUI" || name == L"ribbon" || name == L"tabs" || IsControl(name);
}

bool KnownAttribute(const std::wstring& element, const std::wstring& name) {
    static const wchar_t* const control[] = {L"id",         L"label",      L"image",      L"imageMso",
                                             L"screentip",  L"supertip",   L"size",       L"onAction",
                                             L"getEnabled", L"getPressed", L"getVisible", L"enabled",
                                             L"visible",    L"autoScale",  L"tag",        L"keytip"};
    if (element == L"customUI") return name == L"xmlns" || name == L"onLoad" || name == L"loadImage";
    if (!IsControl(element)) return false;
    for (const wchar_t* c : control)
        if (name == c) return true;
    return false;
}

bool Refuse(RibbonError& error, std::size_t line, std::size_t column, std::wstring reason) {
    error.line = line;
    error.column = column;
    error.reason = std::move(reason);
    return false;
}

}  // namespace

std::wstring RibbonControl::Attr(const wchar_t* name) const {
    for (auto& [n, v] : attributes)
        if (n == name) return v;
    return {};
}

int RibbonDocument::Find(const std::wstring& id) const {
    for (std::size_t i = 0; i < controls.size(); ++i)
        if (controls[i].id == id) return static_cast<int>(i);
    return -1;
}

namespace {

bool ReadInto(const std::wstring& xml, RibbonDocument& doc, RibbonError& error) {
    XmlLimits limits;
    limits.maxFileBytes = 1u << 20;
    limits.maxDepth = 16;
    limits.maxAttributeChars = 4096;
    limits.maxElements = 10000;
    XmlPullReader reader(limits);
    const std::string bytes = WideToUtf8(xml);
    if (reader.OpenBytes(bytes.data(), bytes.size()) != ERROR_SUCCESS) {
        // The reader's text names the line; the place is given apart.
        std::wstring why = reader.Error();
        std::size_t at = why.rfind(L" (line ");
        if (at != std::wstring::npos && !why.empty() && why.back() == L')') why.erase(at);
        return Refuse(error, reader.ErrorLine(), reader.ErrorColumn(), why);
    }

    // The open elements: name and, for controls, their index.
    std::vector<std::pair<std::wstring, int>> open;
    std::set<std::wstring> ids;
    bool rootSeen = false;
    XmlEvent e;
    while (reader.Next(e)) {
        if (e.kind == XmlEvent::Kind::EndElement) {
            if (!open.empty()) open.pop_back();
            continue;
        }
        if (!KnownElement(e.name)) return Refuse(error, e.line, e.column, L"Unknown element " + e.name);
        if (open.empty()) {
            if (rootSeen || e.name != L"customUI")
                return Refuse(error, e.line, e.column, L"The document element is not customUI");
            rootSeen = true;
        } else if (!Allowed(open.back().first, e.name)) {
            return Refuse(error, e.line, e.column, L"Element " + e.name + L" is not allowed in " + open.back().first);
        }
        for (auto& [name, value] : e.attributes)
            if (!KnownAttribute(e.name, name))
                return Refuse(error, e.line, e.column, L"Unknown attribute " + name + L" of " + e.name);
        int index = -1;
        if (e.name == L"customUI") {
            std::wstring ns;
            for (auto& [name, value] : e.attributes) {
                if (name == L"xmlns") ns = value;
                else if (name == L"onLoad") doc.onLoad = value;
                else if (name == L"loadImage") doc.loadImage = value;
            }
            if (ns != kCustomUiNamespace)
                return Refuse(error, e.line, e.column, L"The document is not of the 2009/07 custom UI namespace");
        } else if (IsControl(e.name)) {
            RibbonControl c;
            c.kind = e.name;
            c.attributes = e.attributes;
            c.id = c.Attr(L"id");
            if (c.id.empty()) return Refuse(error, e.line, e.column, L"Element " + e.name + L" has no id");
            if (!ids.insert(c.id).second) return Refuse(error, e.line, e.column, L"The id \"" + c.id + L"\" is repeated");
            for (auto it = open.rbegin(); it != open.rend(); ++it)
                if (it->second >= 0) {
                    c.parent = it->second;
                    break;
                }
            index = static_cast<int>(doc.controls.size());
            doc.controls.push_back(std::move(c));
        }
        open.emplace_back(e.name, index);
    }
    return true;
}

}  // namespace

bool ReadRibbonDocument(const std::wstring& xml, RibbonDocument& doc, RibbonError& error) {
    doc = RibbonDocument();
    error = RibbonError();
    if (ReadInto(xml, doc, error)) return true;
    doc = RibbonDocument();
    return false;
}

}  // namespace orv::host
