// orv::XmlPullReader: a small pull reader of XML documents (over expat) for files that come
// from outside: elements and their attributes only, each handed out in document order.
//
// - Open(path) reads the file whole (its size first: more than limits.maxFileBytes refuses it
//   with ERROR_FILE_TOO_LARGE before anything is read); OpenBytes(data, size) reads a buffer.
//   The document must be well-formed UTF-8 (or declared in an encoding expat knows) XML.
//   Refused, with ERROR_BAD_FORMAT and a text (Error()) that names the line: a document that
//   is not well-formed, a document type declaration (DTD) of any kind, entity declarations
//   (so no entity expands), elements nested deeper than limits.maxDepth, an attribute value
//   longer than limits.maxAttributeChars, an element with more than limits.maxAttributes
//   attributes, or more than limits.maxElements elements; ErrorLine and ErrorColumn give the
//   place. A file that cannot be read gives
//   its system error (ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED...).
// - The document is checked whole when it is opened: when Open answers ERROR_SUCCESS every
//   event is there, so a caller that checks what it reads before it changes anything never
//   acts on a document that turns out to be broken further on.
// - Next(event) hands out the next start or end of an element (FALSE after the last).
//   Names and attribute values are wide text, attributes in document order. Character
//   data, comments and processing instructions are not handed out.
// Not thread-safe: one reader, one thread.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "base/wintypes.h"

#ifndef ERROR_FILE_TOO_LARGE
#define ERROR_FILE_TOO_LARGE 223L
#endif

namespace orv {

struct XmlLimits {
    std::size_t maxFileBytes = 8u << 20;
    std::size_t maxDepth = 64;
    std::size_t maxAttributeChars = 256u << 10;
    std::size_t maxAttributes = 16;
    std::size_t maxElements = 200000;
};

struct XmlEvent {
    enum class Kind { StartElement, EndElement };
    Kind kind = Kind::StartElement;
    std::wstring name;
    std::vector<std::pair<std::wstring, std::wstring>> attributes;  // start only
    std::size_t line = 0;
    std::size_t column = 0;  // of the tag's "<", from 1
};

class ORV_PLATFORM_API XmlPullReader {
public:
    explicit XmlPullReader(const XmlLimits& limits = XmlLimits()) : m_limits(limits) {}
    LONG Open(LPCWSTR path);
    LONG OpenBytes(const char* data, std::size_t size);
    BOOL Next(XmlEvent& event);
    const std::wstring& Error() const { return m_error; }
    // Where a refused document went wrong (from 1; 0 when the refusal has no place, such as a
    // file too large).
    std::size_t ErrorLine() const { return m_errorLine; }
    std::size_t ErrorColumn() const { return m_errorColumn; }

private:
    XmlLimits m_limits;
    std::vector<XmlEvent> m_events;
    std::size_t m_next = 0;
    std::wstring m_error;
    std::size_t m_errorLine = 0, m_errorColumn = 0;
};

}  // namespace orv
