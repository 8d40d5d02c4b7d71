// The link settings file written and read back: a page made from the input (its texts of
// pieces that trouble lines: line breaks alone and in pairs, leading blanks, "#", section
// headers, key lines, backslashes, the UTC and parent-column markers), written, read into a
// page with the same lists and nothing set, every setting compared, and the page read written
// again to the same bytes. The first byte: bit 0 an attachment table's page, bits 1 to 3 the
// advanced values, toolbar flags and extraction settings passed, bit 4 names and conversions
// of pieces that every line keeps (the file must then be written; otherwise the writer may
// refuse, with a reason).
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/core/linkadvanced.h"
#include "framework/core/strhelpers.h"
#include "framework/outlook/dbfieldlink.h"
#include "framework/outlook/olfieldlink.h"
#include "fuzz_support.h"
#include "ledgerlane/linkfile.h"

namespace {

const wchar_t* const kPieces[] = {
    L"a",  L"B",     L" ",         L"\t",         L"\r\n",          L"\r",           L"\n",    L"#",
    L"=",  L",",     L"\\",        L"\\=",        L"[Fields]",      L"[WhereFilter]", L"WHERE=", L"InsertSQLCmd=",
    L"x",  L"\u00e4", L"\u20ac",   L"[ParentColumn]", L"[UTC_DB_VALUES]", L"Attachments_", L"[Attachments_Fields]",
    L"OPTIONS", L"[", L"]",        L"\\r",        L"\\n",           L"PrimKeyFile\\=", L"  ",   L"\r\n\r\n",
};
// Pieces every name and conversion line keeps.
const wchar_t* const kPlainPieces[] = {L"a", L"B", L"x", L"\u00e4", L"\\", L"[", L"]", L"_", L"1", L"-"};

struct Page {
    COutlookFieldLinkArray fields;
    CDBFieldLinkArray columns;
    CString where, options, insert, update, remove, start, end;
    int forUpdates = 0, forDeletes = 0;
    CLinkAdvancedParams advanced;
    CToolbarButtonsParams toolbar;
    CAttachmentExtractionParams extraction;
};

CString Text(orvfuzz::Input& in, bool plain) {
    CString text;
    for (int n = in.Byte() % 12; n > 0; --n) {
        const uint8_t b = in.Byte();
        text += plain ? kPlainPieces[b % std::size(kPlainPieces)] : kPieces[b % std::size(kPieces)];
    }
    return text;
}

bool Write(Page& page, const std::string& path, uint8_t mode, CString& refusal) {
    CLinkFile file;
    if (!file.Open(CString(orv::Utf8ToWide(path).c_str()),
                   CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive | CFile::typeBinary))
        std::abort();
    const BOOL written = file.WriteLinkSettings(
        mode & 1, &page.fields, &page.columns, page.where, page.forUpdates, page.forDeletes, page.options, page.insert,
        page.update, page.remove, page.start, page.end, (mode & 2) ? &page.advanced : nullptr,
        (mode & 4) ? &page.toolbar : nullptr, (mode & 8) ? &page.extraction : nullptr);
    refusal = file.GetWriteError();
    return written;
}

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Same(const CString& a, const CString& b) {
    if (a != b) std::abort();
}

void SameFlag(int a, int b) {
    if ((a != 0) != (b != 0)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    orvfuzz::UsePrivateHome();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    orvfuzz::Input in{data, size};
    const uint8_t mode = in.Byte();
    const bool attachment = mode & 1, plain = mode & 16;
    const int kFields = 4, kColumns = 4;
    // The page written: names first, then links, flags and texts.
    Page a, b;
    std::vector<CString> fieldNames, columnNames;
    for (int i = 0; i < kFields; ++i) {
        CString name = plain ? CString(L"F") + static_cast<wchar_t>(L'0' + i) : Text(in, false);
        if (plain && in.Byte() % 2) name += Text(in, true);
        fieldNames.push_back(name);
    }
    for (int i = 0; i < kColumns; ++i) {
        CString name = plain ? CString(L"c") + static_cast<wchar_t>(L'0' + i) : Text(in, false);
        if (plain && in.Byte() % 2) name += Text(in, true);
        columnNames.push_back(name);
    }
    for (Page* page : {&a, &b}) {
        for (const CString& name : fieldNames) {
            auto* field = new COutlookFieldLink;
            field->m_name = name;
            page->fields.Add(field);
        }
        for (const CString& name : columnNames) {
            auto* column = new CDBFieldLink;
            column->m_columnName = name;
            page->columns.Add(column);
        }
    }
    std::vector<int> linked(kFields, -1);
    std::vector<bool> converted(kColumns, false);
    for (int i = 0; i < kFields; ++i) {
        const int column = in.Byte() % (kColumns + 1);
        if (column == kColumns) continue;
        linked[i] = column;
        converted[column] = true;
        a.fields.GetLink(i)->m_column = a.columns.GetLink(column);
    }
    for (int i = 0; i < kColumns; ++i) {
        CDBFieldLink* column = a.columns.GetLink(i);
        const uint8_t flags = in.Byte();
        column->m_primaryKey = flags & 1;
        column->m_mandatory = (flags >> 1) & 1;
        column->m_utc = (flags >> 2) & 1;
        column->m_conversion = Text(in, plain);
        column->m_newStatement = Text(in, false);
        if (flags & 8) column->m_parentColumn = Text(in, plain);
    }
    a.where = Text(in, false);
    a.options = Text(in, false);
    a.insert = Text(in, false);
    a.update = Text(in, false);
    a.remove = Text(in, false);
    a.start = Text(in, false);
    a.end = Text(in, false);
    const uint8_t flags = in.Byte();
    a.forUpdates = flags & 1;
    a.forDeletes = (flags >> 1) & 1;
    a.toolbar.m_disableLoadAll = (flags >> 2) & 1;
    a.toolbar.m_disableLoadItem = (flags >> 3) & 1;
    a.toolbar.m_disableStoreAll = (flags >> 4) & 1;
    a.toolbar.m_disableStoreItem = (flags >> 5) & 1;
    a.advanced.m_detection.m_enabled = (flags >> 6) & 1;
    a.advanced.m_primKeyStoreType = flags >> 7;
    a.advanced.m_detection.m_seconds = Text(in, false);
    a.advanced.m_detection.m_detectionSql = Text(in, false);
    a.advanced.m_detection.m_updateSql = Text(in, false);
    a.advanced.m_outlookFilter = Text(in, false);
    a.advanced.m_primKeyFile = Text(in, false);
    const uint8_t more = in.Byte();
    a.extraction.m_enabled = more & 1;
    a.extraction.m_deleteExtractedFiles = (more >> 1) & 1;
    a.extraction.m_directory = Text(in, false);

    const std::string home = std::getenv("ORVANTIS_HOME");
    CString refusal;
    if (!Write(a, home + "/one.ini", mode, refusal)) {
        if (plain || refusal.Find(L"The settings are not written: ") != 0) std::abort();
        return 0;
    }
    // Read into the other page: the same key storage (no question), the rest unset.
    b.advanced.m_primKeyStoreType = a.advanced.m_primKeyStoreType;
    b.advanced.m_primKeyFile = a.advanced.m_primKeyFile;
    b.advanced.m_detection.m_seconds = L"7";
    CStringArray errors;
    {
        CLinkFile file;
        if (!file.Open(CString(orv::Utf8ToWide(home + "/one.ini").c_str()),
                       CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary))
            std::abort();
        if (file.ReadLinkSettings(attachment, &b.fields, &b.columns, b.where, b.forUpdates, b.forDeletes, b.options,
                                  b.insert, b.update, b.remove, b.start, b.end, (mode & 2) ? &b.advanced : nullptr,
                                  (mode & 4) ? &b.toolbar : nullptr, errors, (mode & 8) ? &b.extraction : nullptr) < 0)
            std::abort();
    }
    if (errors.GetSize() != 0) std::abort();
    for (int i = 0; i < kFields; ++i) {
        const CDBFieldLink* column = b.fields.GetLink(i)->m_column;
        if (column != (linked[i] < 0 ? nullptr : b.columns.GetLink(linked[i]))) std::abort();
    }
    for (int i = 0; i < kColumns; ++i) {
        const CDBFieldLink* w = a.columns.GetLink(i);
        const CDBFieldLink* r = b.columns.GetLink(i);
        Same(converted[i] ? w->GetConversion(TRUE) : CString(), r->GetConversion(TRUE));
        if (w->m_primaryKey != r->m_primaryKey) std::abort();
        if ((w->m_mandatory && !w->m_primaryKey) != (r->m_mandatory != 0)) std::abort();  // a key is written once
        const bool parent = attachment && w->m_primaryKey && !w->m_parentColumn.IsEmpty();
        Same(parent ? w->m_parentColumn : CString(), r->m_parentColumn);
        Same(!parent && (w->m_primaryKey || w->m_mandatory) ? w->m_newStatement : CString(), r->m_newStatement);
    }
    Same(a.where, b.where);
    Same(a.options, b.options);
    Same(a.insert, b.insert);
    Same(a.update, b.update);
    Same(a.remove, b.remove);
    SameFlag(a.forUpdates, b.forUpdates);
    SameFlag(a.forDeletes, b.forDeletes);
    const bool advanced = !attachment && (mode & 2);
    Same(advanced ? a.start : CString(), b.start);
    Same(advanced ? a.end : CString(), b.end);
    if (advanced) {
        SameFlag(a.advanced.m_detection.m_enabled, b.advanced.m_detection.m_enabled);
        const int seconds = a.advanced.m_detection.m_seconds.IsEmpty() ? 0 : LeadingNumber(a.advanced.m_detection.m_seconds);
        CString expected;
        expected.Format(L"%d", seconds < 1 ? 30 : seconds);
        Same(expected, b.advanced.m_detection.m_seconds);
        Same(a.advanced.m_detection.m_detectionSql, b.advanced.m_detection.m_detectionSql);
        Same(a.advanced.m_detection.m_updateSql, b.advanced.m_detection.m_updateSql);
        Same(a.advanced.m_outlookFilter, b.advanced.m_outlookFilter);
    }
    if (!attachment && (mode & 4)) {
        SameFlag(a.toolbar.m_disableLoadAll, b.toolbar.m_disableLoadAll);
        SameFlag(a.toolbar.m_disableLoadItem, b.toolbar.m_disableLoadItem);
        SameFlag(a.toolbar.m_disableStoreAll, b.toolbar.m_disableStoreAll);
        SameFlag(a.toolbar.m_disableStoreItem, b.toolbar.m_disableStoreItem);
    }
    if (attachment && (mode & 8)) {
        SameFlag(a.extraction.m_enabled, b.extraction.m_enabled);
        SameFlag(a.extraction.m_deleteExtractedFiles, b.extraction.m_deleteExtractedFiles);
        Same(a.extraction.m_directory, b.extraction.m_directory);
    }
    // Written again: the same bytes.
    if (!Write(b, home + "/two.ini", mode, refusal)) std::abort();
    if (Bytes(home + "/one.ini") != Bytes(home + "/two.ini")) std::abort();
    return 0;
}
