#include "ledgerlane/xmlwriter.h"

#include <string>

#include "base/exceptions.h"
#include "base/textconv.h"
#include "base/winerror.h"

XmlWriter::XmlWriter() : m_outputFile(std::make_unique<CAtomicFile>()) {}

XmlWriter::~XmlWriter() = default;  // an uncommitted file is dropped with the object

BOOL XmlWriter::Fail(DWORD error) {
    if (m_error == 0) m_error = error ? error : static_cast<DWORD>(ERROR_WRITE_FAULT);
    return FALSE;
}

void XmlWriter::Reset() {
    isOpen = FALSE;
    declarationWritten = FALSE;
    indent = 0;
}

BOOL XmlWriter::Write(const CString& line) {
    if (m_error) return FALSE;
    if (!isOpen) {
        CFileException error;
        isOpen = m_outputFile->Open(fileName, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary, &error);
        if (!isOpen) return Fail(static_cast<DWORD>(error.m_lOsError));
    }
    if (!declarationWritten) {
        declarationWritten = TRUE;
        const int saved = indent;
        indent = 0;
        const BOOL written = XmlElement(L"xml", TRUE).WriteDeclaration(*this);
        indent = saved;
        if (!written) return FALSE;
    }
    const std::string bytes = orv::WideToUtf8(std::wstring_view(line.GetString(), line.GetLength())) + "\r\n";
    try {
        m_outputFile->Write(bytes.data(), static_cast<UINT>(bytes.size()));
    } catch (CFileException* e) {
        const DWORD code = static_cast<DWORD>(e->m_lOsError);
        e->Delete();
        return Fail(code);
    }
    return TRUE;
}

BOOL XmlWriter::Commit() {
    BOOL ok = FALSE;
    if (m_error == 0 && isOpen) {
        try {
            m_outputFile->Commit();
            ok = TRUE;
        } catch (CFileException* e) {
            Fail(static_cast<DWORD>(e->m_lOsError));
            e->Delete();
        }
    } else if (m_error == 0) {
        Fail(ERROR_INVALID_HANDLE);  // nothing was written
    }
    if (!ok) m_outputFile->Abort();
    Reset();
    return ok;
}

void XmlWriter::Abort() {
    m_outputFile->Abort();
    Reset();
}

XmlElement::XmlElement(LPCTSTR elementName, BOOL declaration) : name(elementName) {
    if (!declaration) return;
    SetAttribute(L"version", L"1.0");
    SetAttribute(L"encoding", L"UTF-8");
}

void XmlElement::SetAttribute(LPCTSTR attribute, LPCTSTR value) {
    for (INT_PTR i = 0; i < attributeNames.GetSize(); ++i) {
        if (attributeNames[i] == attribute) {
            attributeValues[i] = value;
            return;
        }
    }
    attributeNames.Add(attribute);
    attributeValues.Add(value);
}

CString XmlElement::Attributes() const {
    CString text;
    for (INT_PTR i = 0; i < attributeNames.GetSize(); ++i)
        text += L" " + attributeNames[i] + L"=\"" + attributeValues[i] + L"\"";
    return text;
}

BOOL XmlElement::WriteDeclaration(XmlWriter& writer) const {
    return writer.Write(CString(L' ', writer.indent) + L"<?" + name + Attributes() + L"?>");
}

BOOL XmlElement::WriteStart(XmlWriter& writer) const {
    ++writer.indent;
    return writer.Write(CString(L' ', writer.indent) + L"<" + name + Attributes() + L">");
}

BOOL XmlElement::WriteEmpty(XmlWriter& writer) const {
    ++writer.indent;
    const BOOL written = writer.Write(CString(L' ', writer.indent) + L"<" + name + Attributes() + L"/>");
    --writer.indent;
    return written;
}

BOOL XmlElement::WriteEnd(XmlWriter& writer) const {
    const BOOL written = writer.Write(CString(L' ', writer.indent) + L"</" + name + L">");
    --writer.indent;
    return written;
}
