#include "framework/data/superpersistent.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <functional>
#include <memory>
#include <string>

#include "base/textconv.h"
#include "framework/core/objectfactory.h"
#include "framework/core/strhelpers.h"
#include "framework/core/superapp.h"
#include "framework/core/utilities.h"
#include "framework/data/blob.h"
#include "framework/data/criteria.h"
#include "framework/data/fieldinfo.h"
#include "framework/data/listlinks.h"
#include "framework/views/fielddef.h"
#include "framework/views/fieldlink.h"
#include "framework/views/listdef.h"
#include "framework/views/reportdef.h"
#include "framework/data/odbcapi.h"

IMPLEMENT_DYNAMIC(CSuperPersistentObject, CPersistentObject)

namespace {

CObjectFactory* Factory() { return GetAppObjectFactory(); }

// Long text fields above this size keep their value in the long-value buffer.
constexpr UINT kLongTextInRecord = 32767;

// A stored column with a value that gave no fragment: its value is no literal it may take.
bool RefusesItsValue(const CFieldInformation* field) {
    CString name;
    return !field->IsNotStored() && field->GetNewValueLength() > 0 && field->GetColumnName(name, 0) &&
           !name.IsEmpty();
}

// A long value that travels at execution time ("?" in the statement).
bool TravelsAsParameter(const CFieldInformation* field) { return field->IsLongData() && field->NeedsParameter(); }

}  // namespace

CSuperPersistentObject::CSuperPersistentObject() {
    m_dataCallback = &SupplyLongData;
    m_dataContext = &m_longParameters;
    m_mailAllowed = TRUE;
}

CSuperPersistentObject::~CSuperPersistentObject() {
    // Not through the virtual operations: a derived class's part is gone already.
    CSuperPersistentObject::ResetAll();
}

// ---- identity and fields ------------------------------------------------------------------

CString CSuperPersistentObject::GetRawTableName() const {
    if (m_tableName.IsEmpty()) LoadDefaultTableName(m_tableName);
    return m_tableName;
}

BOOL CSuperPersistentObject::LoadDefaultTableName(CString& text) const {
    CSuperApp* app = GetSuperApp();
    if (!app || m_definitionId == 0) return FALSE;
    return app->LoadMessageText(text, m_definitionId);
}

BOOL CSuperPersistentObject::AddField(WORD fieldId, UINT type, UINT size, BOOL required, BOOL key, WORD linkId,
                                      WORD linkedFieldId, BOOL generateKey, BOOL notStored) {
    WORD linkedDefinition = 0;
    if (linkId != 0) {
        auto link = m_links.find(linkId);
        if (link == m_links.end()) return FALSE;
        linkedDefinition = link->second;
    }
    CObjectFactory* factory = Factory();
    CFieldInformation* field = factory ? factory->CreateFieldInformation() : nullptr;
    if (!field) return FALSE;
    field->SetAttributes(m_definitionId, fieldId, type, size, required, key, linkId, linkedDefinition, linkedFieldId);
    field->SetNewKeyOnInsert(generateKey);
    field->SetNotStored(notStored);
    field->SetOwner(this);
    RemoveField(fieldId);  // a field id names one field
    m_fields[fieldId] = field;
    FieldSetChanged();
    return TRUE;
}

BOOL CSuperPersistentObject::RemoveField(WORD fieldId) {
    auto found = m_fields.find(fieldId);
    if (found == m_fields.end()) return FALSE;
    CFieldInformation* field = found->second;
    DeleteQueryFieldLinks();
    m_fields.erase(found);
    FieldSetChanged();
    // No array may keep pointing at it.
    for (CPtrArray* list : {&m_selectedFields, &m_longParameters, &m_displayKeyFields}) {
        for (INT_PTR i = list->GetSize() - 1; i >= 0; --i)
            if (list->GetAt(i) == field) list->RemoveAt(i);
    }
    delete field;
    return TRUE;
}

BOOL CSuperPersistentObject::RemoveFieldObject(CFieldInformation* field) {
    return field ? RemoveField(static_cast<WORD>(field->GetColumnId())) : FALSE;
}

// ---- links and linked objects ---------------------------------------------------------------

WORD CSuperPersistentObject::AddLink(WORD definitionId, WORD linkId) {
    if (linkId == 0) {
        WORD highest = m_links.empty() ? 0 : m_links.rbegin()->first;
        if (highest == 0xFFFF) return 0;
        linkId = static_cast<WORD>(highest + 1);
    }
    if (m_links.count(linkId)) return 0;
    m_links[linkId] = definitionId;
    return linkId;
}

void CSuperPersistentObject::SelectFields(CPtrArray& fields, const std::function<bool(CFieldInformation*)>& pick) const {
    fields.RemoveAll();
    fields.SetSize(0, static_cast<INT_PTR>(m_fields.size()));  // grows once at most
    for (auto& [id, field] : m_fields)
        if (pick(field)) fields.Add(field);
}

void CSuperPersistentObject::IdsOf(const CPtrArray& fields, CWordArray& ids) {
    ids.RemoveAll();
    for (INT_PTR i = 0; i < fields.GetSize(); ++i)
        ids.Add(static_cast<WORD>(static_cast<CFieldInformation*>(fields[i])->GetColumnId()));
}

BOOL CSuperPersistentObject::GetLinkFields(WORD linkId, CPtrArray& fields) {
    SelectFields(fields, [linkId](CFieldInformation* field) { return linkId != 0 && field->GetRelationId() == linkId; });
    return linkId != 0;
}

namespace {

// The field a link field shows: the field it refers to in its object's linked object,
// followed while that is a link field itself (each object once).
CFieldInformation* DisplayFieldOf(CFieldInformation* field) {
    std::vector<CSuperPersistentObject*> visited;
    while (field && field->GetRelationId() != 0) {
        CSuperPersistentObject* owner = field->GetOwner();
        if (!owner || std::find(visited.begin(), visited.end(), owner) != visited.end()) return nullptr;
        visited.push_back(owner);
        CSuperPersistentObject* linked = owner->GetLinkedObject(static_cast<WORD>(field->GetRelationId()));
        CFieldInformation* shown = linked ? linked->GetField(static_cast<WORD>(field->GetForeignColumnId())) : nullptr;
        if (!shown || shown->GetRelationId() == 0) return shown;
        field = shown;
    }
    return nullptr;
}

}  // namespace

BOOL CSuperPersistentObject::ApplyLinkRecord(WORD linkId, const CMapWordToString& record, int mode, WORD objectId,
                                             int* keyFlag) {
    if (mode < 0 || mode > 3) return FALSE;
    CPtrArray fields;
    if (!GetLinkFields(linkId, fields)) return FALSE;
    const bool setting = mode == 0 || mode == 1;
    if (setting && record.IsEmpty()) {
        for (INT_PTR i = 0; i < fields.GetSize(); ++i) {
            auto* field = static_cast<CFieldInformation*>(fields[i]);
            if (mode == 0) field->SetValue(L""); else field->SetNewValue(L"");
        }
    }
    BOOL matched = fields.GetSize() > 0;
    POSITION pos = record.GetStartPosition();
    while (pos) {
        WORD id = 0;
        CString value;
        record.GetNextAssoc(pos, id, value);
        CFieldInformation* target = nullptr;
        for (INT_PTR i = 0; i < fields.GetSize() && !target; ++i) {
            auto* field = static_cast<CFieldInformation*>(fields[i]);
            CFieldInformation* byId = field->GetColumnId() == id ? field : nullptr;
            if (!byId) {
                CFieldInformation* shown = DisplayFieldOf(field);
                if (shown && shown->GetColumnId() == id) byId = shown;
            }
            if (!byId) continue;
            if (!setting && objectId != 0 && byId->GetTableId() != objectId) continue;
            target = field;
        }
        if (!target) {
            // An entry that names no field of the link matches nothing.
            if (!setting) matched = FALSE;
            continue;
        }
        switch (mode) {
            case 0: target->SetValue(value); break;
            case 1: target->SetNewValue(value); break;
            default: {
                const CString held = mode == 2 ? CString(target->GetValueText()) : CString(target->GetNewValueText());
                if (held.IsEmpty() || held != value) {
                    matched = FALSE;
                } else if (keyFlag) {
                    *keyFlag = target->IsPrimaryKey() ? 1 : 0;
                }
            }
        }
    }
    return setting ? TRUE : matched;
}

BOOL CSuperPersistentObject::GetLinkFieldIds(WORD linkId, CWordArray& ids) {
    CPtrArray fields;
    BOOL ok = GetLinkFields(linkId, fields);
    IdsOf(fields, ids);
    return ok;
}

BOOL CSuperPersistentObject::IsLinkNotStored(WORD linkId) {
    for (auto& [id, field] : m_fields)
        if (field->GetRelationId() == linkId && field->IsNotStored()) return TRUE;
    return FALSE;
}

BOOL CSuperPersistentObject::GetLinkIds(CWordArray& ids, WORD definitionId) {
    ids.RemoveAll();
    for (auto& [link, definition] : m_links)
        if (definitionId == 0 || definition == definitionId) ids.Add(link);
    return ids.GetSize() > 0;
}

WORD CSuperPersistentObject::GetLinkDefinitionId(WORD linkId) const {
    auto link = m_links.find(linkId);
    return link == m_links.end() ? 0 : link->second;
}

CSuperPersistentObject* CSuperPersistentObject::GetLinkedObject(WORD linkId) {
    auto link = m_links.find(linkId);
    if (link == m_links.end()) return nullptr;
    auto made = m_linkedObjects.find(linkId);
    if (made != m_linkedObjects.end()) return made->second;
    CSuperPersistentObject* object = CreatePersistentObject(link->second, this);
    if (object) m_linkedObjects[linkId] = object;
    return object;
}

BOOL CSuperPersistentObject::LinksToDefinitionGuarded(WORD definitionId, BOOL deep, std::vector<WORD>& visited) {
    for (auto& [link, definition] : m_links)
        if (definition == definitionId) return TRUE;
    if (!deep) return FALSE;
    visited.push_back(m_definitionId);
    CSuperApp* app = GetSuperApp();
    if (!app) return FALSE;
    for (auto& [link, definition] : m_links) {
        if (std::find(visited.begin(), visited.end(), definition) != visited.end()) continue;
        CSuperPersistentObject* prototype = app->FindPrototype(definition);
        if (prototype && prototype->LinksToDefinitionGuarded(definitionId, TRUE, visited)) return TRUE;
    }
    return FALSE;
}

BOOL CSuperPersistentObject::LinksToDefinition(WORD definitionId, BOOL deep) {
    std::vector<WORD> visited;
    return LinksToDefinitionGuarded(definitionId, deep, visited);
}

// ---- field look-ups ---------------------------------------------------------------------------

CFieldInformation* CSuperPersistentObject::GetField(WORD fieldId) const {
    auto found = m_fields.find(fieldId);
    return found == m_fields.end() ? nullptr : found->second;
}

CFieldInformation* CSuperPersistentObject::FindFieldByColumnName(LPCTSTR name) {
    if (!name) return nullptr;
    for (auto& [id, field] : m_fields) {
        CString column;
        if (field->GetColumnName(column, 0) && column.CompareNoCase(name) == 0) return field;
    }
    return nullptr;
}

BOOL CSuperPersistentObject::GetAllFields(CPtrArray& fields) {
    SelectFields(fields, [](CFieldInformation*) { return true; });
    return TRUE;
}

BOOL CSuperPersistentObject::GetFieldColumnName(WORD fieldId, CString& name) {
    CFieldInformation* field = GetField(fieldId);
    return field ? field->GetColumnName(name, 0) : FALSE;
}

BOOL CSuperPersistentObject::GetFieldIds(CWordArray& ids) {
    CPtrArray fields;
    GetAllFields(fields);
    IdsOf(fields, ids);
    return TRUE;
}

BOOL CSuperPersistentObject::GetForeignFields(CPtrArray& fields) {
    SelectFields(fields, [](CFieldInformation* field) { return field->GetRelationId() != 0; });
    return fields.GetSize() > 0;
}

BOOL CSuperPersistentObject::GetColumnNames(CStringArray& names) {
    names.RemoveAll();
    for (auto& [id, field] : m_fields) {
        CString name;
        field->GetColumnName(name, 0);
        names.Add(name);
    }
    return TRUE;
}

BOOL CSuperPersistentObject::GetKeyFields(CPtrArray& fields) {
    SelectFields(fields, [](CFieldInformation* field) { return field->IsPrimaryKey() != FALSE; });
    return fields.GetSize() > 0;
}

BOOL CSuperPersistentObject::GetKeyFieldIds(CWordArray& ids) {
    CPtrArray fields;
    GetKeyFields(fields);
    IdsOf(fields, ids);
    return ids.GetSize() > 0;
}

BOOL CSuperPersistentObject::GetKeyColumnNames(CStringArray& names) {
    names.RemoveAll();
    CPtrArray fields;
    GetKeyFields(fields);
    for (INT_PTR i = 0; i < fields.GetSize(); ++i) {
        CString name;
        static_cast<CFieldInformation*>(fields[i])->GetColumnName(name, 0);
        names.Add(name);
    }
    return names.GetSize() > 0;
}

BOOL CSuperPersistentObject::KeyMatchesRecord(const CMapWordToString& record) {
    bool any = false;
    for (auto& [id, field] : m_fields) {
        if (!field->IsPrimaryKey()) continue;
        any = true;
        CString stored, given;
        field->GetValue(stored);
        if (stored.IsEmpty() || !record.Lookup(id, given) || given != stored) return FALSE;
    }
    return any;
}

BOOL CSuperPersistentObject::GetKeyStoredValues(CMapWordToString& record) {
    CPtrArray keys;
    GetKeyFields(keys);
    for (INT_PTR i = 0; i < keys.GetSize(); ++i) {
        auto* field = static_cast<CFieldInformation*>(keys[i]);
        record.SetAt(static_cast<WORD>(field->GetColumnId()), field->GetValueText());
    }
    return keys.GetSize() > 0;
}

BOOL CSuperPersistentObject::GetKeyCurrentValues(CMapWordToString& record) {
    CMapWordToString stored;
    record.RemoveAll();
    if (!GetKeyStoredValues(stored)) return FALSE;
    POSITION pos = stored.GetStartPosition();
    while (pos) {
        WORD id = 0;
        CString value;
        stored.GetNextAssoc(pos, id, value);
        record.SetAt(id, GetField(id)->GetNewValueText());
    }
    return TRUE;
}

// ---- values between fields and records ----------------------------------------------------------

BOOL CSuperPersistentObject::GetLinkValues(WORD linkId, CMapWordToString& record, BOOL byLinkedId, BOOL stored) {
    record.RemoveAll();
    CWordArray ids;
    if (!GetLinkFieldIds(linkId, ids)) return FALSE;
    for (INT_PTR i = ids.GetSize() - 1; i >= 0; --i) {
        CFieldInformation* field = GetField(ids[i]);
        if (!field) return FALSE;
        WORD key = byLinkedId ? static_cast<WORD>(field->GetForeignColumnId()) : ids[i];
        record.SetAt(key, stored ? field->GetValueText() : field->GetNewValueText());
    }
    return TRUE;
}

BOOL CSuperPersistentObject::GetLinkStoredValues(WORD linkId, CMapWordToString& record, BOOL byLinkedId) {
    return GetLinkValues(linkId, record, byLinkedId, TRUE);
}

BOOL CSuperPersistentObject::GetLinkCurrentValues(WORD linkId, CMapWordToString& record, BOOL byLinkedId) {
    return GetLinkValues(linkId, record, byLinkedId, FALSE);
}

BOOL CSuperPersistentObject::SetLinkValues(WORD linkId, const CMapWordToString& record, BOOL direct, BOOL stored) {
    if (direct) {
        // Handing the record to the linked object itself belongs to the list queries.
        CSuperPersistentObject* linked = GetLinkedObject(linkId);
        if (linked) linked->SetValuesFromRecord(record, stored);
        return TRUE;
    }
    CWordArray ids;
    if (!GetLinkFieldIds(linkId, ids)) return FALSE;
    for (INT_PTR i = ids.GetSize() - 1; i >= 0; --i) {
        CFieldInformation* field = GetField(ids[i]);
        if (!field) return FALSE;
        CString value;
        record.Lookup(ids[i], value);  // no value empties the field's value
        if (stored)
            field->SetValue(value);
        else
            field->SetNewValue(value);
    }
    return TRUE;
}

BOOL CSuperPersistentObject::SetLinkStoredValues(WORD linkId, const CMapWordToString& record, BOOL direct) {
    return SetLinkValues(linkId, record, direct, TRUE);
}

BOOL CSuperPersistentObject::SetLinkCurrentValues(WORD linkId, const CMapWordToString& record, BOOL direct) {
    return SetLinkValues(linkId, record, direct, FALSE);
}

BOOL CSuperPersistentObject::SetValuesFromRecord(const CMapWordToString& record, BOOL stored) {
    BOOL any = FALSE;
    POSITION pos = record.GetStartPosition();
    while (pos) {
        WORD id = 0;
        CString value;
        record.GetNextAssoc(pos, id, value);
        CFieldInformation* field = GetField(id);
        if (!field) continue;
        if (stored)
            field->SetValue(value);
        else
            field->SetNewValue(value);
        any = TRUE;
    }
    return any;
}

BOOL CSuperPersistentObject::GetValuesToRecord(CMapWordToString& record, BOOL stored) {
    for (auto& [id, field] : m_fields) {
        if (field->GetType() == DBFT_BLOBBINARY) continue;
        if (field->GetType() == DBFT_BLOBVARCHAR && field->GetSize() > kLongTextInRecord) continue;
        record.SetAt(id, stored ? field->GetValueText() : field->GetNewValueText());
    }
    return TRUE;
}

BOOL CSuperPersistentObject::MapRecordThroughLink(CMapWordToString& record, WORD linkId) {
    CMapWordToString mapped;
    POSITION pos = record.GetStartPosition();
    while (pos) {
        WORD id = 0;
        CString value;
        record.GetNextAssoc(pos, id, value);
        CFieldInformation* field = GetField(id);
        if (!field || field->GetForeignTableId() == 0) continue;
        if (linkId != 0 && field->GetRelationId() != linkId) continue;
        mapped.SetAt(static_cast<WORD>(field->GetForeignColumnId()), value);
    }
    if (mapped.IsEmpty()) return FALSE;
    record.Copy(mapped);  // the new record's entries, and its link (none)
    return TRUE;
}

BOOL CSuperPersistentObject::MapRecordForDefinition(CMapWordToString& record, CSuperPersistentObject* owner) {
    if (!owner) return FALSE;
    CWordArray links;
    GetLinkIds(links, owner->GetDefinitionId());
    for (INT_PTR i = links.GetSize() - 1; i >= 0; --i)
        if (MapRecordThroughLink(record, links[i])) return TRUE;
    return FALSE;
}

BOOL CSuperPersistentObject::MapRecordToLink(CMapWordToString& record, WORD linkId) {
    WORD link = linkId;
    if (link == 0) {
        // The first foreign key field (from the last key field) whose linked id is given.
        for (auto it = m_fields.rbegin(); it != m_fields.rend() && link == 0; ++it) {
            CFieldInformation* field = it->second;
            CString value;
            if (field->IsPrimaryKey() && field->GetRelationId() != 0 &&
                record.Lookup(static_cast<WORD>(field->GetForeignColumnId()), value))
                link = static_cast<WORD>(field->GetRelationId());
        }
    }
    if (link != 0) {
        CMapWordToString mapped;
        CWordArray ids;
        GetLinkFieldIds(link, ids);
        for (INT_PTR i = 0; i < ids.GetSize(); ++i) {
            CFieldInformation* field = GetField(ids[i]);
            CString value;
            if (field && record.Lookup(static_cast<WORD>(field->GetForeignColumnId()), value))
                mapped.SetAt(ids[i], value);
        }
        if (!mapped.IsEmpty()) {
            record.Copy(mapped);
            return TRUE;
        }
    }
    if (linkId != 0) return FALSE;
    // Every other link in turn; links whose fields are not stored last.
    std::vector<WORD> later;
    for (auto& [other, definition] : m_links) {
        if (other == link) continue;
        if (IsLinkNotStored(other)) {
            later.push_back(other);
            continue;
        }
        if (MapRecordToLink(record, other)) return TRUE;
    }
    for (WORD other : later)
        if (MapRecordToLink(record, other)) return TRUE;
    return FALSE;
}

BOOL CSuperPersistentObject::GetFieldCurrentText(WORD fieldId, CString& text) {
    return WithField(fieldId, [&](CFieldInformation* field) { field->GetNewValue(text); });
}

BOOL CSuperPersistentObject::GetFieldStoredText(WORD fieldId, CString& text) {
    return WithField(fieldId, [&](CFieldInformation* field) { field->GetValue(text); });
}

BOOL CSuperPersistentObject::GetFieldSize(WORD fieldId, UINT& size) {
    return WithField(fieldId, [&](CFieldInformation* field) { size = field->GetSize(); });
}

BOOL CSuperPersistentObject::GetFieldTypeOf(WORD fieldId, UINT& type) {
    return WithField(fieldId, [&](CFieldInformation* field) { type = field->GetType(); });
}

BOOL CSuperPersistentObject::SetFieldCurrentText(WORD fieldId, LPCTSTR text) {
    return WithField(fieldId, [&](CFieldInformation* field) { field->SetNewValue(text); });
}

BOOL CSuperPersistentObject::SetFieldStoredText(WORD fieldId, LPCTSTR text) {
    return WithField(fieldId, [&](CFieldInformation* field) { field->SetValue(text); });
}

// ---- key and display texts --------------------------------------------------------------------

BOOL CSuperPersistentObject::GetKeyTexts(CStringArray& texts, CMapWordToString& record) {
    texts.RemoveAll();
    for (const CListFieldLink* link : m_listFieldLinks) link->AddDisplayTexts(texts);
    if (m_displayKeyFields.GetSize() > 0) {
        for (INT_PTR i = m_displayKeyFields.GetSize() - 1; i >= 0; --i) {
            auto* field = static_cast<CFieldInformation*>(m_displayKeyFields[i]);
            record.SetAt(static_cast<WORD>(field->GetColumnId()), field->GetValueText());
        }
        return TRUE;
    }
    if (!GetKeyStoredValues(record)) return FALSE;
    POSITION pos = record.GetStartPosition();
    while (pos) {
        WORD id = 0;
        CString value;
        record.GetNextAssoc(pos, id, value);
        if (CFieldInformation* field = GetField(id)) m_displayKeyFields.Add(field);
    }
    return TRUE;
}

BOOL CSuperPersistentObject::GetKeyText(CString& text) {
    CStringArray texts;
    CMapWordToString record;
    GetKeyTexts(texts, record);
    JoinStrings(text, texts, m_separator);
    return TRUE;
}

BOOL CSuperPersistentObject::BuildRecordText(CString& text, UINT, UINT) {
    if (GetRecordState() == PORECORD_NEW) {
        CSuperApp* app = GetSuperApp();
        if (!app || !app->LoadMessageText(text, IDS_UNTITLED_RECORD)) text = L"untitled";
        return TRUE;
    }
    return GetKeyText(text);
}

BOOL CSuperPersistentObject::JoinTexts(CString& text, const CStringArray& texts, TCHAR separator) {
    JoinStringsByChar(text, texts, separator);
    return TRUE;
}

BOOL CSuperPersistentObject::CreateListFieldLinks(std::vector<CListFieldLink*>&) { return FALSE; }

BOOL CSuperPersistentObject::AskListLinks(const std::function<void(const CListFieldLink&)>& ask) {
    if (!m_listFieldLinks.empty()) {
        for (const CListFieldLink* link : m_listFieldLinks) ask(*link);
        return TRUE;
    }
    std::vector<CListFieldLink*> temporary;
    const BOOL made = CreateListFieldLinks(temporary) && !temporary.empty();
    if (made)
        for (const CListFieldLink* link : temporary) ask(*link);
    for (CListFieldLink* link : temporary) delete link;
    return made;
}

BOOL CSuperPersistentObject::GetListText(CString& text) {
    CStringArray texts;
    const BOOL result = GetListTexts(texts);
    JoinStrings(text, texts, m_separator);
    return result;
}

BOOL CSuperPersistentObject::GetRowText(CString& text, CMapWordToString& record) {
    return GetListText(text) && GetValuesToRecord(record, TRUE);
}

BOOL CSuperPersistentObject::GetListTexts(CStringArray& texts) {
    texts.RemoveAll();
    return AskListLinks([&](const CListFieldLink& link) { link.AddDisplayTexts(texts); });
}

BOOL CSuperPersistentObject::GetListFieldIds(CWordArray& ids) {
    ids.RemoveAll();
    return AskListLinks([&](const CListFieldLink& link) { link.AddFieldIds(ids); });
}

BOOL CSuperPersistentObject::GetListLinkIds(CWordArray& ids) {
    ids.RemoveAll();
    return AskListLinks([&](const CListFieldLink& link) { link.AddLinkIds(ids); });
}

BOOL CSuperPersistentObject::CollectListLinkKeys(CWordArray& ids) {
    ids.RemoveAll();
    for (const CListFieldLink* link : m_listFieldLinks) link->AddKeyIds(ids);
    return TRUE;
}

INT_PTR CSuperPersistentObject::FindListIndex(WORD fieldId) {
    CWordArray ids;
    CollectListLinkKeys(ids);
    for (INT_PTR i = ids.GetSize() - 1; i >= 0; --i)
        if (ids[i] == fieldId) return i;
    return -1;
}

void CSuperPersistentObject::SetListFieldLinks(std::vector<CListFieldLink*> links) {
    DeleteListFieldLinks();
    m_listFieldLinks = std::move(links);
}

BOOL CSuperPersistentObject::DeleteListFieldLinks() {
    for (CListFieldLink* link : m_listFieldLinks) delete link;
    m_listFieldLinks.clear();
    return TRUE;
}

BOOL CSuperPersistentObject::GetMailFields(UINT id, CString& subject, CString&, CString&, CString&) {
    return BuildRecordText(subject, id, 32);
}

// ---- field bookkeeping --------------------------------------------------------------------------

BOOL CSuperPersistentObject::OnRecordDeleted() {
    for (auto& [id, field] : m_fields) field->Clear();
    return TRUE;
}

BOOL CSuperPersistentObject::OnRecordSaved() {
    for (auto& [id, field] : m_fields) field->AcceptNewValue();
    return TRUE;
}

BOOL CSuperPersistentObject::OnRecordLoaded() {
    for (auto& [id, field] : m_fields) field->ResetNewValue();
    return TRUE;
}

BOOL CSuperPersistentObject::IsUnchanged() {
    for (auto& [id, field] : m_fields)
        if (!field->IsValueUnchanged()) return FALSE;
    return TRUE;
}

BOOL CSuperPersistentObject::GetVersionValues(CMapStringToString& versions) {
    for (auto& [id, field] : m_fields) {
        if (field->GetType() != DBFT_TIMESTAMP) continue;
        CString column;
        if (!field->GetColumnName(column, 0) || column.IsEmpty()) continue;
        CString value;
        field->GetValue(value);
        versions.SetAt(column, value.IsEmpty() ? CString() : CString(L"0x") + value);
        return TRUE;
    }
    return FALSE;
}

INT_PTR CSuperPersistentObject::GetChangedLongFields(CPtrArray& fields) {
    for (auto& [id, field] : m_fields)
        if (field->IsLongData() && !field->IsValueUnchanged()) fields.Add(field);
    return fields.GetSize();
}

INT_PTR CSuperPersistentObject::GetChangedFields(CPtrArray& fields) {
    for (auto& [id, field] : m_fields)
        if (!field->IsValueUnchanged()) fields.Add(field);
    return fields.GetSize();
}

BOOL CSuperPersistentObject::IsShortField(CFieldInformation* field) { return field && !field->IsLongData(); }

BOOL CSuperPersistentObject::IsSelectableField(CFieldInformation* field) {
    return field && !field->IsNotStored() && field->HasPermission(DBRIGHT_SELECT);
}

// ---- row statements -----------------------------------------------------------------------------

BOOL CSuperPersistentObject::BuildKeyCondition(CString& condition, CMapWordToString* key, const orv::TextOrId& alias) {
    CString prefix;
    alias.Resolve(prefix);
    CString result;
    auto add = [&](CFieldInformation* field) {
        CString part;
        if (!field->GetCondition(part, prefix, nullptr, TRUE)) return false;
        if (!result.IsEmpty()) result += L" AND ";
        result += part;
        return true;
    };
    const bool ok = VisitKeyFields(key, add);
    // A part that cannot be written (an ill-formed value) leaves no condition at all: a
    // condition without it would reach other rows.
    if (!ok) result.Empty();
    condition = result;
    return !condition.IsEmpty();
}

BOOL CSuperPersistentObject::VisitKeyFields(CMapWordToString* key,
                                            const std::function<bool(CFieldInformation*)>& visit) {
    if (key) {
        POSITION pos = key->GetStartPosition();
        while (pos) {
            WORD id = 0;
            CString value;
            key->GetNextAssoc(pos, id, value);
            CFieldInformation* field = GetField(id);
            if (!field) continue;
            field->SetValue(value);
            if (!visit(field)) return FALSE;
        }
        return TRUE;
    }
    for (auto& [id, field] : m_fields)
        if (field->IsPrimaryKey() && !visit(field)) return FALSE;
    return TRUE;
}

BOOL CSuperPersistentObject::NamesAnyField(const CMapWordToString& record) const {
    POSITION pos = record.GetStartPosition();
    while (pos) {
        WORD id = 0;
        CString value;
        record.GetNextAssoc(pos, id, value);
        if (GetField(id)) return TRUE;
    }
    return FALSE;
}

void CSuperPersistentObject::SelectColumns(CString& columns) {
    // Emptied with its room kept (the list is made again for every statement).
    m_selectedFields.SetSize(0, static_cast<INT_PTR>(m_fields.size()));
    for (auto& [id, field] : m_fields)
        if (IsSelectableField(field)) m_selectedFields.Add(field);
    for (INT_PTR i = m_selectedFields.GetSize() - 1; i >= 0; --i) {
        auto* field = static_cast<CFieldInformation*>(m_selectedFields[i]);
        if (!field->IsLongData()) continue;
        m_selectedFields.RemoveAt(i);
        m_selectedFields.Add(field);
    }
    columns.Empty();
    columns.Preallocate(m_selectShape.GetLength());  // room as the last list took
    CString column;
    for (INT_PTR i = 0; i < m_selectedFields.GetSize();) {
        column.Empty();
        if (!static_cast<CFieldInformation*>(m_selectedFields[i])->GetSelectColumn(column, nullptr)) {
            m_selectedFields.RemoveAt(i);
            continue;
        }
        if (!columns.IsEmpty()) columns += L",";
        columns += column;
        ++i;
    }
    m_selectShape.Empty();
}

BOOL CSuperPersistentObject::FinishSelect(CString& sql, const CString& columns, const CString& condition) {
    CString table;
    GetTableName(table);
    // Written into the caller's buffer, its room kept.
    sql.Empty();
    sql.Preallocate(columns.GetLength() + table.GetLength() + condition.GetLength() + 20);
    sql += L"SELECT ";
    sql += columns;
    sql += L" FROM ";
    sql += table;
    const std::size_t shapeLength = sql.str().size();
    sql += L" WHERE ";
    sql += condition;
    if (columns.IsEmpty()) return FALSE;
    m_selectShape.str().assign(sql.str(), 0, shapeLength);
    return TRUE;
}

BOOL CSuperPersistentObject::BuildSelectStatement(CString& sql, CMapWordToString* key) {
    CString columns;
    SelectColumns(columns);
    CString condition;
    if (!BuildKeyCondition(condition, key, orv::TextOrId())) return FALSE;
    return FinishSelect(sql, columns, condition);
}

BOOL CSuperPersistentObject::BuildBoundSelectStatement(CString& sql, CMapWordToString* key, BOOL& bound) {
    bound = FALSE;
    m_boundValues.clear();
    CString& condition = m_boundCondition;
    if (!BuildBoundKeyCondition(condition, key)) {
        // A key value without a bound form, or no condition at all: the literal statement,
        // which fails or succeeds as ever.
        m_boundValues.clear();
        return BuildSelectStatement(sql, key);
    }
    CString& columns = m_boundColumns;
    SelectColumns(columns);
    if (!FinishSelect(sql, columns, condition)) {
        m_boundValues.clear();
        return FALSE;
    }
    bound = TRUE;
    return TRUE;
}

BOOL CSuperPersistentObject::BuildBoundKeyCondition(CString& condition, CMapWordToString* key) {
    // Each part "column=?" (a part without a value stays "column IS NULL", a required
    // character field's too); the fields of a key record take its values as their stored
    // ones, as in the literal condition.
    condition.Empty();
    CString& name = m_boundName;  // the callers are done with it
    auto add = [&](CFieldInformation* field) {
        if (!GetBoundColumnName(field, name)) return false;
        const bool isNull = field->GetValueLength() == 0;
        if (!isNull && !AddBoundValue(field, TRUE)) return false;
        if (!condition.IsEmpty()) condition += L" AND ";
        condition += name;
        condition += isNull ? L" IS NULL" : L"=?";
        return true;
    };
    if (!VisitKeyFields(key, add)) return FALSE;
    return !condition.IsEmpty();
}

BOOL CSuperPersistentObject::BuildInsertStatement(CString& sql) { return BuildInsertText(sql, TRUE); }

BOOL CSuperPersistentObject::BuildInsertText(CString& sql, BOOL askKeys) {
    m_longParameters.RemoveAll();
    CString names, values;
    for (auto& [id, field] : m_fields) {
        if (askKeys && field->IsNewKeyOnInsert()) {
            CString key;
            if (!field->GetNewKeyValue(key)) return FALSE;
            field->SetNewValue(key);
        }
        CString name, literal;
        if (field->GetInsertPair(name, literal, FALSE)) {
            if (!names.IsEmpty()) names += L",";
            names += name;
            if (!values.IsEmpty()) values += L",";
            values += literal;
            if (TravelsAsParameter(field)) m_longParameters.Add(field);
        } else if (!field->IsLongData() && RefusesItsValue(field)) {
            // A value that cannot be written as a literal is refused, not dropped.
            m_longParameters.RemoveAll();
            return FALSE;
        }
    }
    CString table;
    GetTableName(table);
    sql = L"INSERT INTO " + table + L" (" + names + L") VALUES(" + values + L")";
    return TRUE;
}

BOOL CSuperPersistentObject::BuildUpdateStatement(CString& sql, CMapWordToString* key) {
    m_longParameters.RemoveAll();
    CString assignments;
    for (auto& [id, field] : m_fields) {
        if (field->IsValueUnchanged()) continue;
        CString assignment;
        if (field->GetAssignment(assignment, FALSE)) {
            if (!assignments.IsEmpty()) assignments += L",";
            assignments += assignment;
            if (TravelsAsParameter(field)) m_longParameters.Add(field);
        } else if (RefusesItsValue(field)) {
            m_longParameters.RemoveAll();
            return FALSE;
        }
    }
    CString condition;
    if (!BuildKeyCondition(condition, key, orv::TextOrId())) return FALSE;
    CString table;
    GetTableName(table);
    sql = L"UPDATE " + table + L" SET " + assignments + L" WHERE " + condition;
    return !assignments.IsEmpty();
}

// ---- saves with bound values -------------------------------------------------------------------

namespace {

// (Bound: CSuperPersistentObject::BoundValue.)
template <class Bound, class T>
void SetFixed(Bound& bound, const T& value) {
    static_assert(sizeof(T) <= sizeof(bound.fixed));
    std::memcpy(bound.fixed, &value, sizeof(T));
    bound.fixedBytes = static_cast<long long>(sizeof(T));
}

template <class Bound>
void SetText(Bound& bound, const CString& text) {
    bound.text = orv::WideToUtf16(text.str());
}

// The parts of a date escape's text ("YYYY-MM-DD", "HH:MM:SS" or both with a blank between)
// into the ODBC structure of the kind; FALSE for any other text.
template <class Bound>
bool SetDateTime(Bound& bound, const CString& text) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, used = -1;
    const wchar_t* p = text.GetString();
    if (bound.kind == DBFT_DATE) {
        if (std::swscanf(p, L"%4d-%2d-%2d%n", &year, &month, &day, &used) != 3) return false;
    } else if (bound.kind == DBFT_TIME) {
        if (std::swscanf(p, L"%2d:%2d:%2d%n", &hour, &minute, &second, &used) != 3) return false;
    } else if (std::swscanf(p, L"%4d-%2d-%2d %2d:%2d:%2d%n", &year, &month, &day, &hour, &minute, &second, &used) !=
               6) {
        return false;
    }
    if (used != text.GetLength()) return false;
    if (bound.kind == DBFT_DATE) {
        SetFixed(bound, orvodbc::SQL_DATE_STRUCT{static_cast<orvodbc::SQLSMALLINT>(year),
                                                 static_cast<orvodbc::SQLUSMALLINT>(month),
                                                 static_cast<orvodbc::SQLUSMALLINT>(day)});
        bound.columnSize = 10;
    } else if (bound.kind == DBFT_TIME) {
        SetFixed(bound, orvodbc::SQL_TIME_STRUCT{static_cast<orvodbc::SQLUSMALLINT>(hour),
                                                 static_cast<orvodbc::SQLUSMALLINT>(minute),
                                                 static_cast<orvodbc::SQLUSMALLINT>(second)});
        bound.columnSize = 8;
    } else {
        orvodbc::SQL_TIMESTAMP_STRUCT when{};
        when.year = static_cast<orvodbc::SQLSMALLINT>(year);
        when.month = static_cast<orvodbc::SQLUSMALLINT>(month);
        when.day = static_cast<orvodbc::SQLUSMALLINT>(day);
        when.hour = static_cast<orvodbc::SQLUSMALLINT>(hour);
        when.minute = static_cast<orvodbc::SQLUSMALLINT>(minute);
        when.second = static_cast<orvodbc::SQLUSMALLINT>(second);
        SetFixed(bound, when);
        bound.columnSize = 19;
    }
    return true;
}

}  // namespace

BOOL CSuperPersistentObject::AddBoundValue(CFieldInformation* field, BOOL useValue) {
    static_assert(sizeof(orvodbc::SQL_TIMESTAMP_STRUCT) <= sizeof(BoundValue::fixed) &&
                      alignof(orvodbc::SQL_TIMESTAMP_STRUCT) <= alignof(BoundValue),
                  "a date structure fits the fixed bytes");
    BoundValue bound;
    CString& text = m_boundText;
    BOOL isNull = FALSE;
    if (!field->GetBoundValue(useValue, bound.kind, text, isNull)) return FALSE;
    bound.isNull = isNull;
    // The types of the literal path's parameters; numbers, texts and decimals as below.
    bound.cType = SqlCTypeOfFieldType(bound.kind);
    bound.sqlType = SqlParamTypeOfFieldType(bound.kind);
    switch (bound.kind) {
    case DBFT_INT: {
        if (isNull) break;
        const long long number = wcstoll(text, nullptr, 10);
        if (number >= INT32_MIN && number <= INT32_MAX) {
            SetFixed(bound, static_cast<orvodbc::SQLINTEGER>(number));
        } else {
            bound.cType = SQL_C_SBIGINT;
            bound.sqlType = SQL_BIGINT;
            bound.columnSize = 19;
            SetFixed(bound, static_cast<orvodbc::SQLBIGINT>(number));
        }
        break;
    }
    case DBFT_DOUBLE:
        // Exact: the decimal text, read by the database as the literal.
        bound.cType = SQL_C_WCHAR;
        bound.sqlType = SQL_DECIMAL;
        SetText(bound, text);
        bound.columnSize = bound.text.size();
        break;
    case DBFT_VARCHAR:
        if (isNull) break;
        SetText(bound, text);
        bound.columnSize = bound.text.size() * sizeof(char16_t);
        break;
    case DBFT_BLOBVARCHAR:
    case DBFT_BLOBBINARY:
        if (field->UsesBlob()) {
            bound.held = field->GetBlob().GetData();
            bound.heldBytes = field->GetLongValueBytes();
            if (!bound.held) return FALSE;
        } else {
            SetText(bound, field->GetNewValueText());
        }
        bound.columnSize = static_cast<unsigned long long>(bound.held ? bound.heldBytes
                                                                      : static_cast<long long>(bound.text.size() * 2));
        break;
    default:
        if (!isNull && !SetDateTime(bound, text)) return FALSE;
        break;
    }
    m_boundValues.push_back(std::move(bound));
    return TRUE;
}

BOOL CSuperPersistentObject::GetBoundColumnName(CFieldInformation* field, CString& name) {
    if (!field->GetColumnName(name, 0)) return FALSE;
    field->QuoteColumnName(name, L"");
    return TRUE;
}

std::wstring& CSuperPersistentObject::StartBoundStatement(CString& sql, LPCWSTR verb, LPCWSTR afterTable) {
    // Room for the statement's words and table and per column its name and marker, so that
    // it is not moved while it grows.
    constexpr size_t kStatementRoom = 64;
    constexpr size_t kColumnRoom = 24;
    std::wstring& out = sql.str();
    out.clear();
    out.reserve(kStatementRoom + kColumnRoom * m_fields.size());
    out += verb;
    GetTableName(m_boundName);
    out += m_boundName.str();
    out += afterTable;
    return out;
}

BOOL CSuperPersistentObject::BuildBoundInsertStatement(CString& sql, BOOL& bound) {
    bound = FALSE;
    // Every value must have its bound form before any new key is asked for; else the
    // statement is the literal one, built as ever.
    // Without such keys a value without its bound form is found below, with the same result.
    bool asksKeys = false;
    for (auto& [id, field] : m_fields) asksKeys = asksKeys || field->IsNewKeyOnInsert();
    CString& text = m_boundText;
    for (auto& [id, field] : m_fields) {
        if (!asksKeys) break;
        int kind = 0;
        BOOL isNull = FALSE;
        if (!field->IsNotStored() && !field->IsNewKeyOnInsert() && !field->GetBoundValue(FALSE, kind, text, isNull))
            return BuildInsertStatement(sql);
    }
    for (auto& [id, field] : m_fields) {
        if (!field->IsNewKeyOnInsert()) continue;
        CString key;
        if (!field->GetNewKeyValue(key)) return FALSE;
        field->SetNewValue(key);
    }
    m_longParameters.RemoveAll();
    m_boundValues.clear();
    // "INSERT INTO table (a,b) VALUES(?,?)"
    std::wstring& out = StartBoundStatement(sql, L"INSERT INTO ", L" (");
    CString& name = m_boundName;
    size_t columns = 0;
    for (auto& [id, field] : m_fields) {
        if (field->IsNotStored()) continue;
        const size_t before = m_boundValues.size();
        if (!AddBoundValue(field, FALSE) || !GetBoundColumnName(field, name)) {
            // A new key without a bound form, or a column without a name: the literal
            // statement (the keys are set already).
            m_boundValues.clear();
            out.clear();
            return BuildInsertText(sql, FALSE);
        }
        if (m_boundValues.back().isNull) {
            m_boundValues.resize(before);  // an INSERT leaves out what has no value
            continue;
        }
        if (columns++ > 0) out += L',';
        out += name.str();
    }
    out += L") VALUES(";
    for (size_t i = 0; i < columns; ++i) out += i == 0 ? L"?" : L",?";
    out += L')';
    bound = TRUE;
    return TRUE;
}

BOOL CSuperPersistentObject::BuildBoundUpdateStatement(CString& sql, CMapWordToString* key, BOOL& bound) {
    bound = FALSE;
    m_longParameters.RemoveAll();
    m_boundValues.clear();
    // "UPDATE table SET a=?,b=? WHERE key=?"
    std::wstring& out = StartBoundStatement(sql, L"UPDATE ", L" SET ");
    CString& name = m_boundName;
    bool assigned = false;
    for (auto& [id, field] : m_fields) {
        if (field->IsValueUnchanged() || field->IsNotStored()) continue;
        if (!AddBoundValue(field, FALSE) || !GetBoundColumnName(field, name)) {
            m_boundValues.clear();
            out.clear();
            return BuildUpdateStatement(sql, key);
        }
        if (assigned) out += L',';
        out += name.str();
        out += L"=?";
        assigned = true;
    }
    CString& condition = m_boundCondition;
    if (!BuildBoundKeyCondition(condition, key) || !assigned) {
        m_boundValues.clear();
        out.clear();
        return BuildUpdateStatement(sql, key);
    }
    out += L" WHERE ";
    out += condition.str();
    bound = TRUE;
    return TRUE;
}

BOOL CSuperPersistentObject::BindStatementValues() {
    CSQLObject* query = GetSQLObject();
    if (!query) return FALSE;
    for (size_t i = 0; i < m_boundValues.size(); ++i) {
        const BoundValue& value = m_boundValues[i];
        const void* data = nullptr;
        long long bytes = 0;
        if (value.isNull) {
        } else if (value.held) {
            data = value.held;
            bytes = value.heldBytes;
        } else if (value.fixedBytes > 0) {
            data = value.fixed;
            bytes = value.fixedBytes;
        } else {
            data = value.text.data();  // the empty text too: a buffer, not NULL
            bytes = static_cast<long long>(value.text.size() * sizeof(char16_t));
        }
        if (!query->BindInputValue(static_cast<int>(i) + 1, value.cType, value.sqlType, value.columnSize, data, bytes))
            return FALSE;
    }
    return TRUE;
}

BOOL CSuperPersistentObject::BuildDeleteStatement(CString& sql, CMapWordToString* key) {
    CString condition;
    if (!BuildKeyCondition(condition, key, orv::TextOrId())) return FALSE;
    CString table;
    GetTableName(table);
    sql = L"DELETE FROM " + table + L" WHERE " + condition;
    return TRUE;
}

BOOL CSuperPersistentObject::BuildKeyCountStatement(CString& sql, CMapWordToString* key) {
    CString table;
    GetTableName(table);
    sql = L"SELECT COUNT(*) FROM " + table;
    if (key) {
        CString condition;
        if (BuildKeyCondition(condition, key, orv::TextOrId())) {
            sql += L" WHERE " + condition;
        } else if (NamesAnyField(*key)) {
            // A key whose values cannot be written counts nothing rather than every row.
            return FALSE;
        }
    }
    return TRUE;
}

BOOL CSuperPersistentObject::BuildCountStatement(CString& sql, const orv::TextOrId& condition) {
    CString table;
    GetTableName(table);
    sql = L"SELECT COUNT(*) FROM " + table;
    CString text;
    condition.Resolve(text);
    if (!text.IsEmpty()) sql += L" WHERE " + text;
    return TRUE;
}

BOOL CSuperPersistentObject::ReadValuesFromQuery() {
    CSQLObject* query = m_sqlObject;
    if (!query) return FALSE;
    CString value;  // one buffer for every column of the row
    for (INT_PTR i = 0; i < m_selectedFields.GetSize(); ++i) {
        auto* field = static_cast<CFieldInformation*>(m_selectedFields[i]);
        const int column = static_cast<int>(i) + 1;
        const UINT type = field->GetType();
        if (IsLongDataType(static_cast<int>(type))) {
            // Into the long-value buffer where the field keeps its value there (binary, and
            // long text of that size): the save writes it from there.
            if (!ReadLongColumn(field, column, field->UsesBlob())) return FALSE;
        } else {
            if (!query->GetColumnText(column, value, static_cast<int>(type))) return FALSE;
            field->SetValue(value);
        }
    }
    return TRUE;
}

BOOL CSuperPersistentObject::ReadLongColumn(CFieldInformation* field, int column, BOOL intoBlob) {
    CSQLObject* query = m_sqlObject;
    if (!query) return FALSE;
    int outcome = 0;
    if (intoBlob) {
        void* data = query->GetLongData(column, &field->GetBlob(), &outcome);
        if (!data && outcome != 0) return FALSE;
        field->ClearValue();
        return TRUE;
    }
    CBlob text;
    void* data = query->GetLongData(column, &text, &outcome);
    if (!data) {
        if (outcome != 0) return FALSE;
        field->SetValue(L"");
    } else if (field->GetType() == DBFT_BLOBVARCHAR) {
        field->SetValue(CString(orv::OdbcTextOf(text).c_str()));
    } else {
        field->SetValue(L"");
    }
    return TRUE;
}

// ---- long data at execution time ---------------------------------------------------------------

BOOL CSuperPersistentObject::BindStatementParameters() {
    CSQLObject* query = GetSQLObject();
    if (!query) return FALSE;
    for (INT_PTR i = 0; i < m_longParameters.GetSize(); ++i) {
        auto* field = static_cast<CFieldInformation*>(m_longParameters[i]);
        const int type = static_cast<int>(field->GetType());
        if (!query->BindParameter(static_cast<int>(i) + 1, type, type, nullptr, field->GetLongValueBytes(),
                                  DBPARAM_INPUT, FALSE))
            return FALSE;
    }
    return TRUE;
}

long long SupplyLongData(int number, void* buffer, long long maxBytes, long long offset, void* context) {
    auto* fields = static_cast<CPtrArray*>(context);
    if (!buffer || maxBytes <= 0 || !fields || number < 1 || number > fields->GetSize()) return 0;
    auto* field = static_cast<CFieldInformation*>(fields->GetAt(number - 1));
    const long long size = field->GetLongValueBytes();
    // Text goes in whole UTF-16 units.
    const bool text = field->GetType() != DBFT_BLOBBINARY;
    if (text) offset -= offset % 2;
    if (offset >= size) return 0;
    long long n = std::min(maxBytes, size - offset);
    if (text) n -= n % 2;
    if (field->UsesBlob()) {
        const void* data = field->GetBlob().GetData();
        if (!data) return 0;
        std::memcpy(buffer, static_cast<const unsigned char*>(data) + offset, static_cast<std::size_t>(n));
        return n;
    }
    const orv::OdbcText value(field->GetNewValueText());
    std::memcpy(buffer, reinterpret_cast<const unsigned char*>(value.units()) + offset, static_cast<std::size_t>(n));
    return n;
}

// ---- clones, definitions, reset and required rights ------------------------------------------------

CSuperPersistentObject* CSuperPersistentObject::CloneRecord() {
    CObjectFactory* factory = Factory();
    if (!factory) return nullptr;
    CSuperPersistentObject* copy = factory->CreateSuperPersistentObject(m_definitionId);
    if (copy) copy->CopyFrom(*this);
    return copy;
}

CSuperPersistentObject* CSuperPersistentObject::CopyFrom(const CSuperPersistentObject& source) {
    if (&source == this) return this;
    ResetAll();
    CopySettingsFrom(source);
    SetDefinitionId(source.GetDefinitionId());
    m_separator = source.m_separator;
    m_tableName = source.GetRawTableName();
    for (auto& [id, field] : source.m_fields) {
        CFieldInformation* copy = field->Clone();
        if (!copy) continue;
        copy->SetOwner(this);
        m_fields[id] = copy;
        FieldSetChanged();
    }
    m_links.clear();
    for (auto& [link, definition] : source.m_links)
        if (definition != 0) m_links[link] = definition;
    m_ownDefinitionsOnly = source.m_ownDefinitionsOnly;
    m_currentListDefinition = source.m_currentListDefinition;
    if (m_ownDefinitionsOnly) {
        // Without a prototype to borrow from, the copy keeps copies of the source's own.
        const std::pair<const DefinitionMap*, DefinitionMap*> maps[] = {
            {&source.m_entryDefinitions, &m_entryDefinitions},
            {&source.m_listDefinitions, &m_listDefinitions},
            {&source.m_reportDefinitions, &m_reportDefinitions}};
        for (const auto& [from, into] : maps) {
            DefinitionMap& to = *into;
            for (auto& [id, definition] : *from) {
                auto* view = dynamic_cast<CViewDefinition*>(definition);
                CObject* copy = view ? view->Clone() : nullptr;
                if (copy && !AddDefinition(to, id, copy)) delete copy;
            }
        }
        for (auto& [id, definition] : source.m_childListDefinitions) {
            auto* child = dynamic_cast<CChildListViewDefinition*>(definition);
            CObject* copy = child ? child->Clone() : nullptr;
            if (copy && !AddDefinition(m_childListDefinitions, id, copy)) delete copy;
        }
    }
    SetRequiredRights(source.m_requiredRights);
    return this;
}

BOOL CSuperPersistentObject::CheckLinkedObjectRights() {
    // Objects whose dependent rights are being applied (a cycle of links ends here).
    static std::vector<WORD> inProgress;
    if (std::find(inProgress.begin(), inProgress.end(), m_definitionId) != inProgress.end()) return TRUE;
    inProgress.push_back(m_definitionId);
    CMapWordToWord required;
    GetRequiredRightsMap(required);
    for (auto& [link, definition] : m_links) {
        WORD bits = 0;
        if (IsLinkNotStored(link) || definition == 0 || required.Lookup(definition, bits)) continue;
        required.SetAt(definition, static_cast<WORD>(DBRIGHT_SELECT));
    }
    CSuperApp* app = GetSuperApp();
    POSITION pos = required.GetStartPosition();
    while (pos) {
        WORD object = 0, bits = 0;
        required.GetNextAssoc(pos, object, bits);
        CSuperPersistentObject* prototype = app ? app->FindPrototype(object) : nullptr;
        if (prototype == this) continue;
        if (prototype) prototype->CheckLinkedObjectRights();
        if (!prototype || !prototype->HasPermission(bits)) SetPermission(bits, FALSE);
    }
    inProgress.erase(std::find(inProgress.begin(), inProgress.end(), m_definitionId));
    return TRUE;
}

BOOL CSuperPersistentObject::AddEntryDefinition(CObject* definition) {
    auto* entry = dynamic_cast<CEntryDefinition*>(definition);
    if (!entry || m_entryDefinitions.count(static_cast<WORD>(entry->GetId()))) return FALSE;
    for (INT_PTR i = 0; i < entry->FieldDefinitions().GetSize(); ++i) {
        auto* field = static_cast<CViewFieldDefinition*>(entry->FieldDefinitions()[i]);
        CFieldInformation* own = GetField(static_cast<WORD>(field->GetFieldId()));
        if (!(field->GetFlags() & 0x1) || !own) continue;
        UINT flags = field->GetFlags() & ~0x1u;
        flags = own->IsRequired() ? (flags | 0x100u) : (flags & ~0x100u);
        field->SetFlags(flags);
    }
    return AddDefinition(m_entryDefinitions, static_cast<WORD>(entry->GetId()), entry);
}

BOOL CSuperPersistentObject::AddListDefinition(CObject* definition) {
    auto* list = dynamic_cast<CListDefinition*>(definition);
    return list && AddDefinition(m_listDefinitions, static_cast<WORD>(list->GetId()), list);
}

CSuperPersistentObject* CSuperPersistentObject::DefinitionPrototype() const {
    if (m_ownDefinitionsOnly) return nullptr;
    CSuperApp* app = GetSuperApp();
    CSuperPersistentObject* prototype = app ? app->FindPrototype(m_definitionId) : nullptr;
    return prototype == this ? nullptr : prototype;
}

CObject* CSuperPersistentObject::FindOrBorrow(DefinitionMap& map, WORD id,
                                              const std::function<CObject*(CSuperPersistentObject&)>& borrow) {
    if (CObject* own = FindDefinition(map, id)) return own;
    CSuperPersistentObject* prototype = DefinitionPrototype();
    CObject* theirs = prototype ? borrow(*prototype) : nullptr;
    if (!theirs) return nullptr;
    CObject* copy = nullptr;
    if (auto* view = dynamic_cast<CViewDefinition*>(theirs))
        copy = view->Clone();
    else if (auto* child = dynamic_cast<CChildListViewDefinition*>(theirs))
        copy = child->Clone();
    if (!copy) return nullptr;
    if (!AddDefinition(map, id, copy)) {
        delete copy;
        return nullptr;
    }
    return copy;
}

CObject* CSuperPersistentObject::GetEntryDefinition(WORD id) {
    return FindOrBorrow(m_entryDefinitions, id, [id](CSuperPersistentObject& p) { return p.GetEntryDefinition(id); });
}

CObject* CSuperPersistentObject::GetListDefinition(WORD id) {
    return FindOrBorrow(m_listDefinitions, id, [id](CSuperPersistentObject& p) { return p.GetListDefinition(id); });
}

CObject* CSuperPersistentObject::GetChildListDefinition(WORD id) {
    return FindOrBorrow(m_childListDefinitions, id,
                        [id](CSuperPersistentObject& p) { return p.GetChildListDefinition(id); });
}

CObject* CSuperPersistentObject::GetCurrentListDefinition() {
    if (CObject* current = GetListDefinition(m_currentListDefinition)) return current;
    if (!m_listDefinitions.empty()) return m_listDefinitions.begin()->second;
    CSuperPersistentObject* prototype = DefinitionPrototype();
    auto* theirs = prototype ? dynamic_cast<CViewDefinition*>(prototype->GetCurrentListDefinition()) : nullptr;
    CViewDefinition* copy = theirs ? theirs->Clone() : nullptr;
    if (!copy) return nullptr;
    if (!AddDefinition(m_listDefinitions, static_cast<WORD>(copy->GetId()), copy)) {
        delete copy;
        return nullptr;
    }
    return copy;
}

CObject* CSuperPersistentObject::GetDefinition(WORD id, BOOL entryAndListOnly) {
    if (CObject* list = GetListDefinition(id)) return list;
    if (CObject* entry = GetEntryDefinition(id)) return entry;
    return entryAndListOnly ? nullptr : GetChildListDefinition(id);
}

WORD CSuperPersistentObject::GetFirstEntryDefinition() {
    if (!m_entryDefinitions.empty()) return m_entryDefinitions.begin()->first;
    CSuperPersistentObject* prototype = DefinitionPrototype();
    return prototype ? prototype->GetFirstEntryDefinition() : 0;
}

WORD CSuperPersistentObject::GetFirstChildListDefinition() {
    if (!m_childListDefinitions.empty()) return m_childListDefinitions.begin()->first;
    CSuperPersistentObject* prototype = DefinitionPrototype();
    return prototype ? prototype->GetFirstChildListDefinition() : 0;
}

BOOL CSuperPersistentObject::AddReportDefinition(CObject* definition) {
    auto* report = dynamic_cast<CReportDefinition*>(definition);
    return report && AddDefinition(m_reportDefinitions, static_cast<WORD>(report->GetId()), report);
}

CObject* CSuperPersistentObject::GetReportDefinition(WORD id) {
    return FindOrBorrow(m_reportDefinitions, id, [id](CSuperPersistentObject& p) { return p.GetReportDefinition(id); });
}

WORD CSuperPersistentObject::GetDefaultReportId() {
    if (!m_reportDefinitions.empty()) return m_reportDefinitions.begin()->first;
    CSuperPersistentObject* prototype = DefinitionPrototype();
    return prototype ? prototype->GetDefaultReportId() : 0;
}

BOOL CSuperPersistentObject::CreateDefaultListDefinition() {
    CObjectFactory* factory = Factory();
    std::unique_ptr<CListDefinition> list(factory ? factory->CreateListDefinition() : nullptr);
    if (!list) return FALSE;
    list->Init(m_definitionId, nullptr, 0, 0);
    for (auto& [id, field] : m_fields) {
        if (field->GetType() == DBFT_BLOBVARCHAR || field->GetType() == DBFT_BLOBBINARY) continue;
        if (!list->AddColumn(id, 0u, 0, 7, 0, 0)) return FALSE;
    }
    if (!AddListDefinition(list.get())) return FALSE;
    list.release();
    return TRUE;
}

BOOL CSuperPersistentObject::CollectListColumnLinks(CObArray& links, BOOL searchableOnly, BOOL sortableOnly) {
    for (INT_PTR i = links.GetSize() - 1; i >= 0; --i) delete links[i];
    links.RemoveAll();
    auto* list = dynamic_cast<CListDefinition*>(GetCurrentListDefinition());
    if (!list) return FALSE;
    CObArray columns;
    list->GetFieldDefinitions(columns);
    // A column naming a field this object lacks shows nothing (a view made of the links shows
    // the other columns).
    for (INT_PTR i = 0; i < columns.GetSize(); ++i) CollectColumnLinks(columns[i], links, searchableOnly, sortableOnly);
    return TRUE;
}

// Criteria are made of the links of this object's own fields (not of those a foreign column
// shows of a linked object).
bool CSuperPersistentObject::OwnsLinkField(CObject* link) const {
    CFieldInformation* field = static_cast<CFieldLink*>(link)->GetFieldInformation();
    return field && field->GetOwner() == this;
}

BOOL CSuperPersistentObject::CollectSearchCriteria(CObArray& criteria) {
    CObArray links;
    if (!CollectListColumnLinks(links, TRUE, FALSE)) return FALSE;
    for (INT_PTR i = 0; i < links.GetSize(); ++i)
        if (OwnsLinkField(links[i])) static_cast<CFieldLink*>(links[i])->AddSearchCriterion(criteria);
    for (INT_PTR i = links.GetSize() - 1; i >= 0; --i) delete links[i];
    return TRUE;
}

BOOL CSuperPersistentObject::CollectSortCriteria(CObArray& criteria) {
    CObArray links;
    if (!CollectListColumnLinks(links, FALSE, TRUE)) return FALSE;
    for (INT_PTR i = 0; i < links.GetSize(); ++i)
        if (OwnsLinkField(links[i])) static_cast<CFieldLink*>(links[i])->AddSortCriterion(criteria);
    for (INT_PTR i = links.GetSize() - 1; i >= 0; --i) delete links[i];
    return TRUE;
}

namespace {

// The field id a criterion stands for (0 without a field).
UINT CriterionFieldId(const CObject* criterion) {
    const CFieldInformation* field = static_cast<const CCriteria*>(criterion)->GetField();
    return field ? field->GetColumnId() : 0;
}

// Walks `criteria` from the last to the first: `restore` either takes over what `saved` holds
// for a criterion (TRUE) or the criterion is deleted and removed.
template <class Restore>
void KeepRestored(CObArray& criteria, Restore restore) {
    for (INT_PTR i = criteria.GetSize() - 1; i >= 0; --i) {
        if (restore(criteria[i])) continue;
        delete criteria[i];
        criteria.RemoveAt(i);
    }
}

}  // namespace

BOOL CSuperPersistentObject::RestoreSortCriteria(const CObArray& saved, CObArray& criteria) {
    CollectSortCriteria(criteria);
    KeepRestored(criteria, [&saved](CObject* object) {
        auto* criterion = static_cast<CSortCriteria*>(object);
        for (INT_PTR j = 0; j < saved.GetSize(); ++j) {
            auto* old = static_cast<const CSortCriteria*>(saved[j]);
            if (CriterionFieldId(old) == CriterionFieldId(criterion) && old->GetText() == criterion->GetText()) {
                criterion->SetAscending(old->IsAscending());
                return true;
            }
        }
        return false;
    });
    return TRUE;
}

BOOL CSuperPersistentObject::RestoreSearchCriteria(const CObArray& saved, CObArray& criteria) {
    CollectSearchCriteria(criteria);
    KeepRestored(criteria, [&saved](CObject* object) {
        auto* criterion = static_cast<CSearchCriteria*>(object);
        for (INT_PTR j = saved.GetSize() - 1; j >= 0; --j) {
            auto* old = static_cast<const CSearchCriteria*>(saved[j]);
            if (CriterionFieldId(old) != CriterionFieldId(criterion)) continue;
            criterion->SetOperatorText(old->GetOperatorText().IsEmpty() ? nullptr
                                                                        : static_cast<LPCTSTR>(old->GetOperatorText()));
            criterion->SetValue(old->GetValue());
            return true;
        }
        return false;
    });
    return TRUE;
}

BOOL CSuperPersistentObject::AddDefinition(DefinitionMap& map, WORD id, CObject* definition) {
    if (!definition || map.count(id)) return FALSE;
    map[id] = definition;
    return TRUE;
}

CObject* CSuperPersistentObject::FindDefinition(const DefinitionMap& map, WORD id) {
    auto found = map.find(id);
    return found == map.end() ? nullptr : found->second;
}

void CSuperPersistentObject::DeleteDefinitions(DefinitionMap& map) {
    for (auto& [id, definition] : map) delete definition;
    map.clear();
}

BOOL CSuperPersistentObject::SetCurrentListDefinition(WORD id) {
    if (!GetListDefinition(id)) return FALSE;
    m_currentListDefinition = id;
    return TRUE;
}

BOOL CSuperPersistentObject::DeleteAllFields() {
    m_selectedFields.RemoveAll();
    m_longParameters.RemoveAll();
    m_displayKeyFields.RemoveAll();
    for (auto& [id, field] : m_fields) delete field;
    m_fields.clear();
    FieldSetChanged();
    return TRUE;
}

BOOL CSuperPersistentObject::DeleteEntryDefinitions() {
    DeleteDefinitions(m_entryDefinitions);
    return TRUE;
}

BOOL CSuperPersistentObject::DeleteListDefinitions() {
    DeleteDefinitions(m_listDefinitions);
    m_currentListDefinition = 0;
    return TRUE;
}

BOOL CSuperPersistentObject::DeleteChildListDefinitions() {
    DeleteDefinitions(m_childListDefinitions);
    return TRUE;
}

BOOL CSuperPersistentObject::DeleteReportDefinitions() {
    DeleteDefinitions(m_reportDefinitions);
    return TRUE;
}

BOOL CSuperPersistentObject::DeleteLinkedObjects() {
    DeleteQueryFieldLinks();  // they may show fields of the linked objects
    for (auto& [id, object] : m_linkedObjects) delete object;
    m_linkedObjects.clear();
    return TRUE;
}

BOOL CSuperPersistentObject::ResetAll() {
    DeleteQueryFieldLinks();
    DeleteAllFields();
    DeleteEntryDefinitions();
    DeleteListDefinitions();
    DeleteChildListDefinitions();
    DeleteReportDefinitions();
    DeleteLinkedObjects();
    DeleteListFieldLinks();
    m_displayKeyFields.RemoveAll();
    return TRUE;
}

void CSuperPersistentObject::AddRequiredRights(WORD objectId, WORD bits) {
    WORD current = 0;
    m_requiredRights.Lookup(objectId, current);
    m_requiredRights.SetAt(objectId, static_cast<WORD>(current | bits));
}

void CSuperPersistentObject::SetRequiredRights(const CMapWordToWord& rights) {
    m_requiredRights.RemoveAll();
    POSITION pos = rights.GetStartPosition();
    while (pos) {
        WORD object = 0, bits = 0;
        rights.GetNextAssoc(pos, object, bits);
        m_requiredRights.SetAt(object, bits);
    }
}

BOOL CSuperPersistentObject::RemoveRequiredRights(WORD objectId) { return m_requiredRights.RemoveKey(objectId); }

void CSuperPersistentObject::GetRequiredRightsMap(CMapWordToWord& rights) const {
    rights.RemoveAll();
    POSITION pos = m_requiredRights.GetStartPosition();
    while (pos) {
        WORD object = 0, bits = 0;
        m_requiredRights.GetNextAssoc(pos, object, bits);
        rights.SetAt(object, bits);
    }
}

WORD CSuperPersistentObject::GetRequiredRights(WORD objectId) const {
    WORD bits = 0;
    m_requiredRights.Lookup(objectId, bits);
    return bits;
}
