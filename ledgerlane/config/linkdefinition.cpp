#include "ledgerlane/config/linkdefinition.h"

#include <cwchar>

#include "afx/winapp.h"
#include "com/comstr.h"
#include "com/errorinfo.h"
#include "com/variant.h"
#include "framework/core/superapp.h"
#include "framework/core/utilities.h"
#include "framework/data/dbconnection.h"
#include "framework/outlook/dbfieldlink.h"
#include "framework/outlook/olfieldlink.h"
#include "itemhold/interfaces.h"
#include "ledgerlane/config/linkrecord.h"

namespace {

constexpr wchar_t kDefinitionSource[] = L"Ledgerlane.FolderLink";

CString Number(int value) {
    CString text;
    text.Format(L"%d", value);
    return text;
}

int ToInt(const CString& text) { return static_cast<int>(std::wcstol(text.GetString(), nullptr, 10)); }

// A VARIANT that clears itself.
struct OwnedVariant {
    VARIANT v;
    OwnedVariant() { VariantInit(&v); }
    ~OwnedVariant() { VariantClear(&v); }
    OwnedVariant(const OwnedVariant&) = delete;
    OwnedVariant& operator=(const OwnedVariant&) = delete;
};

HRESULT NoObject() {
    return orv::SetErrorText(E_POINTER, kDefinitionSource, L"The item module's object is not available.");
}

}  // namespace

// ---- tuples ----------------------------------------------------------------------------------

void AppendFieldTuple(CStringArray& list, const COutlookFieldLink& field) {
    list.Add(field.m_name);
    const CDBFieldLink* column = field.m_column;
    if (!column) {
        for (int i = 1; i < kFieldTupleSize; ++i) list.Add(CString());
        return;
    }
    list.Add(column->m_columnName);
    list.Add(Number(column->m_sqlType));
    list.Add(Number(column->m_size));
    list.Add(Number(column->m_mandatory ? 1 : 0));
    list.Add(Number(column->m_primaryKey ? 1 : 0));
    list.Add(column->GetConversion(TRUE));
}

void AppendKeyTuple(CStringArray& list, const CDBFieldLink& column) {
    list.Add(column.m_columnName);
    list.Add(Number(column.m_sqlType));
    list.Add(Number(column.m_size));
    list.Add(Number(column.m_mandatory ? 1 : 0));
    list.Add(Number(column.m_primaryKey ? 1 : 0));
    list.Add(column.GetNewStatement());
}

COutlookFieldLink* AddDefinitionLinks(const CStringArray& fields, INT_PTR first, COutlookFieldLinkArray& fieldLinks,
                                      CDBFieldLinkArray& columnLinks) {
    if (first < 0 || first + kFieldTupleSize > fields.GetSize()) return nullptr;
    COutlookFieldLink* field = fieldLinks.SetLink(fields[first], fields[first + 1], fields[first + 6]);
    if (!field) return nullptr;
    CDBFieldLink* column = nullptr;
    if (!fields[first + 2].IsEmpty())
        column = columnLinks.SetLink(fields[first + 2], fields[first + 3], fields[first + 4], fields[first + 5], L"");
    field->m_column = column;
    return field;
}

void ApplyKeyTuples(const CStringArray& keys, CDBFieldLinkArray& columnLinks) {
    if (keys.GetSize() < kKeyTupleSize) return;
    for (INT_PTR i = 0; i < columnLinks.GetSize(); ++i) {
        if (CDBFieldLink* column = columnLinks.GetLink(i)) {
            column->m_mandatory = 0;
            column->m_primaryKey = 0;
        }
    }
    for (INT_PTR first = 0; first + kKeyTupleSize <= keys.GetSize(); first += kKeyTupleSize) {
        const CDBFieldLink* known = columnLinks.FindLink(keys[first]);
        const CString conversion = known ? known->GetConversion(TRUE) : CString();
        CDBFieldLink* column = columnLinks.SetLink(keys[first], keys[first + 1], keys[first + 2], conversion,
                                                   keys[first + 3]);
        if (!column) continue;
        column->m_mandatory = ToInt(keys[first + 4]);
        column->m_primaryKey = ToInt(keys[first + 5]);
    }
}

// ---- the item module's calls -----------------------------------------------------------------

HRESULT ReadLinkDefinition(IItemhold* itemhold, const CLinkTarget& target, IDispatch* folder,
                           COutlookFieldLinkArray& fieldLinks, CDBFieldLinkArray& columnLinks, BOOL& ansi,
                           CStringArray& readOnlyFields) {
    if (!itemhold) return NoObject();
    _bstr_t id(target.entryId), source(target.dataSource), table(target.table);
    BSTR idArg = id.GetBSTR(), sourceArg = source.GetBSTR(), tableArg = table.GetBSTR();
    OwnedVariant fieldsOut, keysOut;
    VARIANT_BOOL ansiOut = VARIANT_FALSE;
    CStringArray fields, keys;
    HRESULT result = itemhold->GetOutlookFields(&idArg, &fieldsOut.v, &sourceArg, &tableArg, &ansiOut, folder);
    if (result == S_OK) VariantToStringArray(&fieldsOut.v, fields);
    const HRESULT keysResult = itemhold->GetDefinitionPrimaryKeys(&idArg, &keysOut.v, &sourceArg, &tableArg);
    if (keysResult == S_OK) VariantToStringArray(&keysOut.v, keys);
    if (SUCCEEDED(result) && FAILED(keysResult)) result = keysResult;
    ansi = ansiOut == VARIANT_TRUE;

    // What came is applied, also after a failure.
    for (INT_PTR first = 0; first + kFieldTupleSize <= fields.GetSize(); first += kFieldTupleSize) {
        const COutlookFieldLink* field = AddDefinitionLinks(fields, first, fieldLinks, columnLinks);
        if (!field) continue;
        _bstr_t name(field->m_name);
        BSTR nameArg = name.GetBSTR();
        VARIANT_BOOL readOnly = VARIANT_FALSE;
        if (SUCCEEDED(itemhold->IsReadOnlyField(&nameArg, &readOnly)) && readOnly == VARIANT_TRUE)
            readOnlyFields.Add(field->m_name);
    }
    ApplyKeyTuples(keys, columnLinks);
    return FAILED(result) ? result : S_OK;
}

BOOL CheckAnsiQuoting(BOOL ansi, CDBConnection& connection, BOOL pageShown) {
    if (!ansi) return FALSE;
    CString quote;
    if (connection.GetIdentifierQuoteChar(quote)) return TRUE;
    if (pageShown)
        if (auto* app = dynamic_cast<CSuperApp*>(AfxGetApp())) app->ShowInformationById(IDS_LINK_NO_ANSI_QUOTING);
    return FALSE;
}

DefinitionCheck PrepareLinkDefinition(const COutlookFieldLinkArray& fieldLinks, const CDBFieldLinkArray& columnLinks,
                                      BOOL warnLinkedKeys, BOOL requiresKeys, CLinkDefinitionLists& lists) {
    lists.fields.RemoveAll();
    lists.keys.RemoveAll();
    if (warnLinkedKeys) {
        for (INT_PTR i = 0; i < columnLinks.GetSize(); ++i) {
            const CDBFieldLink* column = columnLinks.GetLink(i);
            if (!column || !column->m_primaryKey || !fieldLinks.IsColumnLinked(column->m_columnName)) continue;
            auto* app = dynamic_cast<CSuperApp*>(AfxGetApp());
            CString question;
            if (app) app->LoadMessageText(question, IDS_LINK_PRIMARY_KEY_LINKED);
            CString text;
            if (!question.IsEmpty()) text.Format(question.GetString(), column->m_columnName.GetString());
            // No one to ask is no: nothing is stored.
            if (!app || text.IsEmpty() || app->AskYesNo(text) != IDYES) return DefinitionCheck::Declined;
            break;
        }
    }
    for (INT_PTR i = 0; i < fieldLinks.GetSize(); ++i)
        if (const COutlookFieldLink* field = fieldLinks.GetLink(i)) AppendFieldTuple(lists.fields, *field);
    for (INT_PTR i = 0; i < columnLinks.GetSize(); ++i) {
        const CDBFieldLink* column = columnLinks.GetLink(i);
        if (column && (column->m_mandatory || column->m_primaryKey)) AppendKeyTuple(lists.keys, *column);
    }
    if (lists.fields.GetSize() == 0) return DefinitionCheck::NoFields;
    if (lists.keys.GetSize() == 0 && requiresKeys) return DefinitionCheck::NoKeys;
    return DefinitionCheck::Ready;
}

HRESULT WriteLinkDefinition(IItemhold* itemhold, const CLinkTarget& target, BOOL ansi,
                            const CLinkDefinitionLists& lists) {
    if (!itemhold) return NoObject();
    if (lists.fields.GetSize() == 0)
        return orv::SetErrorText(E_INVALIDARG, kDefinitionSource, L"The folder link maps no Outlook field.");
    _bstr_t id(target.entryId), source(target.dataSource), table(target.table);
    BSTR idArg = id.GetBSTR(), sourceArg = source.GetBSTR(), tableArg = table.GetBSTR();
    OwnedVariant fields;
    StringArrayToVariant(lists.fields, &fields.v);
    HRESULT hr = itemhold->SetOutlookFields(&idArg, &fields.v, &sourceArg, &tableArg,
                                            ansi ? VARIANT_TRUE : VARIANT_FALSE);
    if (FAILED(hr) || lists.keys.GetSize() == 0) return hr;
    OwnedVariant keys;
    StringArrayToVariant(lists.keys, &keys.v);
    return itemhold->SetPrimaryKeys(&idArg, &keys.v);
}

HRESULT DeleteLinkDefinition(IItemhold* itemhold, LPCTSTR entryId) {
    if (!itemhold) return NoObject();
    _bstr_t id(entryId ? entryId : L"");
    BSTR idArg = id.GetBSTR();
    return itemhold->DeleteFolderLink(&idArg);
}

HRESULT ApplyFolderLink(IItemhold* itemhold, LPCTSTR entryId, const CFolderLinkRecord& record,
                        const COutlookFieldLinkArray& fieldLinks, const CDBFieldLinkArray& columnLinks, BOOL ansi,
                        BOOL warnLinkedKeys, BOOL requiresKeys, DefinitionCheck* check) {
    CLinkDefinitionLists lists;
    const DefinitionCheck ready = PrepareLinkDefinition(fieldLinks, columnLinks, warnLinkedKeys, requiresKeys, lists);
    if (check) *check = ready;
    if (ready != DefinitionCheck::Ready) return S_FALSE;
    if (!itemhold) return NoObject();
    // A save that an earlier process could not finish is put back first, so that what is held
    // now is the link as it worked, never a half-written one.
    LONG held = CLinkKeySnapshot::RecoverInterruptedSave(entryId);
    CLinkKeySnapshot before;
    if (held == ERROR_SUCCESS) held = before.Take(entryId);
    if (held == ERROR_SUCCESS) held = before.Keep();
    if (held != ERROR_SUCCESS)
        return orv::SetErrorText(HRESULT_FROM_WIN32(held), kDefinitionSource,
                                 L"The folder link's settings cannot be read; nothing was changed.");
    HRESULT hr = record.Save(entryId, itemhold);
    if (SUCCEEDED(hr)) hr = WriteLinkDefinition(itemhold, {entryId, record.m_dataSource, record.m_table}, ansi, lists);
    if (SUCCEEDED(hr)) {
        // A kept key left behind would put the old link back at the next load: the save
        // counts only once it is gone.
        const LONG forgotten = before.Forget();
        if (forgotten == ERROR_SUCCESS) return S_OK;
        hr = orv::SetErrorText(HRESULT_FROM_WIN32(forgotten), kDefinitionSource,
                               L"The folder link's settings cannot be written.");
    }
    // The failure's own description is what the caller reports; the link goes back as it was.
    IErrorInfo* info = nullptr;
    GetErrorInfo(0, &info);
    if (before.Restore() == ERROR_SUCCESS) before.Forget();
    SetErrorInfo(0, info);
    if (info) info->Release();
    return hr;
}
