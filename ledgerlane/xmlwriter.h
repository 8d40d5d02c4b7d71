// XmlWriter and XmlElement: the line writer of the registry's XML files. One tag a line, no
// character content, every line ending in CR LF, UTF-8 without a byte-order mark; the
// declaration <?xml version="1.0" encoding="UTF-8"?> comes first, unindented, written by the
// first Write. A start or empty tag at nesting depth n carries n spaces (the first start tag
// one), an end tag the spaces of its start. Attributes in the order first set, each as
// ` name="value"` exactly as stored: callers escape values (XmlEscape, regxml.h).
//
// The file is written to a temporary file beside `fileName` (CAtomicFile) and takes the
// target's place only with Commit(): until then, and after any failure, the old file stays
// as it was; a process killed while writing leaves the old file.
// - Write(line): opens the file on first use; FALSE when the file cannot be opened or a
//   write fails, with the system's error code in GetError(). After a failure every later
//   Write answers FALSE too and Commit() refuses, so no partial file ever replaces the old.
// - The element operations pass Write's answer on.
// - Commit(): flushes and renames over the target; FALSE (GetError()) when that fails or an
//   earlier write failed. Abort() drops the new content. Both reset the writer (not open,
//   no declaration, indent 0) so that it can begin another file.
#pragma once

#include <memory>

#include "base/collections.h"
#include "base/cstring.h"
#include "base/file.h"

class XmlWriter {
public:
    XmlWriter();
    virtual ~XmlWriter();
    XmlWriter(const XmlWriter&) = delete;
    XmlWriter& operator=(const XmlWriter&) = delete;

    virtual BOOL Write(const CString& line);
    BOOL Commit();
    void Abort();
    DWORD GetError() const { return m_error; }

    BOOL isOpen = FALSE;
    BOOL declarationWritten = FALSE;
    CString fileName;
    int indent = 0;

private:
    BOOL Fail(DWORD error);
    void Reset();

    std::unique_ptr<CAtomicFile> m_outputFile;
    DWORD m_error = 0;
};

class XmlElement {
public:
    explicit XmlElement(LPCTSTR name, BOOL declaration = FALSE);
    void SetAttribute(LPCTSTR name, LPCTSTR value);
    BOOL WriteStart(XmlWriter& writer) const;
    BOOL WriteEmpty(XmlWriter& writer) const;
    BOOL WriteEnd(XmlWriter& writer) const;
    BOOL WriteDeclaration(XmlWriter& writer) const;

    CString name;
    CStringArray attributeNames;
    CStringArray attributeValues;

private:
    CString Attributes() const;
};
