#include "base/xmlreader.h"

#include <expat.h>

#include "base/exceptions.h"
#include "base/textconv.h"
#include "base/winerror.h"
#include "process/fileapi.h"

namespace orv {
namespace {

struct ParseState {
    XML_Parser parser = nullptr;
    const XmlLimits* limits = nullptr;
    std::vector<XmlEvent>* events = nullptr;
    std::size_t depth = 0;
    std::size_t elements = 0;
    std::wstring error;
    std::size_t errorLine = 0, errorColumn = 0;
};

// Where the parser is (lines and columns from 1).
void Place(XML_Parser parser, std::size_t& line, std::size_t& column) {
    line = static_cast<std::size_t>(XML_GetCurrentLineNumber(parser));
    column = static_cast<std::size_t>(XML_GetCurrentColumnNumber(parser)) + 1;
}

void Refuse(ParseState& s, const wchar_t* why) {
    if (s.error.empty()) Place(s.parser, s.errorLine, s.errorColumn);
    if (s.error.empty())
        s.error = std::wstring(why) + L" (line " +
                  std::to_wstring(static_cast<unsigned long>(XML_GetCurrentLineNumber(s.parser))) + L")";
    XML_StopParser(s.parser, XML_FALSE);
}

std::wstring Wide(const XML_Char* text) {
    bool invalid = false;
    return Utf8ToWide(std::string(text ? text : ""), &invalid);
}

void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto& s = *static_cast<ParseState*>(data);
    if (++s.depth > s.limits->maxDepth) return Refuse(s, L"The elements are nested too deeply");
    if (++s.elements > s.limits->maxElements) return Refuse(s, L"The document holds too many elements");
    XmlEvent event;
    event.kind = XmlEvent::Kind::StartElement;
    event.name = Wide(name);
    Place(s.parser, event.line, event.column);
    for (std::size_t i = 0; attributes && attributes[i]; i += 2) {
        if (event.attributes.size() >= s.limits->maxAttributes)
            return Refuse(s, L"An element has too many attributes");
        std::wstring value = Wide(attributes[i + 1]);
        if (value.size() > s.limits->maxAttributeChars) return Refuse(s, L"An attribute value is too long");
        event.attributes.emplace_back(Wide(attributes[i]), std::move(value));
    }
    s.events->push_back(std::move(event));
}

void XMLCALL OnEnd(void* data, const XML_Char* name) {
    auto& s = *static_cast<ParseState*>(data);
    if (s.depth) --s.depth;
    XmlEvent event;
    event.kind = XmlEvent::Kind::EndElement;
    event.name = Wide(name);
    Place(s.parser, event.line, event.column);
    s.events->push_back(std::move(event));
}

void XMLCALL OnDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    Refuse(*static_cast<ParseState*>(data), L"Document type declarations are not accepted");
}

void XMLCALL OnEntity(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*, const XML_Char*,
                      const XML_Char*, const XML_Char*) {
    Refuse(*static_cast<ParseState*>(data), L"Entity declarations are not accepted");
}

}  // namespace

LONG XmlPullReader::OpenBytes(const char* data, std::size_t size) {
    m_events.clear();
    m_next = 0;
    m_error.clear();
    m_errorLine = m_errorColumn = 0;
    if (size > m_limits.maxFileBytes) {
        m_error = L"The file is too large";
        return ERROR_FILE_TOO_LARGE;
    }
    ParseState s;
    s.parser = XML_ParserCreate(nullptr);
    if (!s.parser) return ERROR_NOT_ENOUGH_MEMORY;
    s.limits = &m_limits;
    s.events = &m_events;
    XML_SetUserData(s.parser, &s);
    XML_SetElementHandler(s.parser, OnStart, OnEnd);
    XML_SetStartDoctypeDeclHandler(s.parser, OnDoctype);
    XML_SetEntityDeclHandler(s.parser, OnEntity);
    XML_SetParamEntityParsing(s.parser, XML_PARAM_ENTITY_PARSING_NEVER);
    const XML_Status status = XML_Parse(s.parser, data ? data : "", static_cast<int>(size), XML_TRUE);
    if (status != XML_STATUS_OK && s.error.empty()) {
        Place(s.parser, s.errorLine, s.errorColumn);
        bool invalid = false;
        s.error = Utf8ToWide(std::string(XML_ErrorString(XML_GetErrorCode(s.parser))), &invalid) + L" (line " +
                  std::to_wstring(static_cast<unsigned long>(XML_GetCurrentLineNumber(s.parser))) + L")";
    }
    XML_ParserFree(s.parser);
    if (status != XML_STATUS_OK || !s.error.empty()) {
        m_error = s.error;
        m_errorLine = s.errorLine;
        m_errorColumn = s.errorColumn;
        m_events.clear();
        return ERROR_BAD_FORMAT;
    }
    return ERROR_SUCCESS;
}

LONG XmlPullReader::Open(LPCWSTR path) {
    m_events.clear();
    m_next = 0;
    m_error.clear();
    if (!path || !*path) return ERROR_INVALID_PARAMETER;
    std::string bytes;
    const DWORD read = ReadPlainFile(WideToUtf8(path), m_limits.maxFileBytes, bytes);
    if (read == ERROR_FILE_TOO_LARGE) m_error = L"The file is too large";
    if (read == ERROR_DIRECTORY) return ERROR_ACCESS_DENIED;
    if (read != ERROR_SUCCESS) return static_cast<LONG>(read);
    return OpenBytes(bytes.data(), bytes.size());
}

BOOL XmlPullReader::Next(XmlEvent& event) {
    if (m_next >= m_events.size()) return FALSE;
    event = m_events[m_next++];
    return TRUE;
}

}  // namespace orv
