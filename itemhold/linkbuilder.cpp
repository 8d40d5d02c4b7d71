// Building a folder's field links from its stored folder link and a sample item of the folder.
//
// - The stored texts are read through the application profile: the folder section
//   "Folders\<folder id>" ("DataSource", "Table", "SubmitAfterInsert", "ANSISQL",
//   "MandatoryKey", "[Linked User Defined Fields]", and for an attachment array
//   "AttachmentSupport") and its sub-sections "LinkedFields" (a field's column description),
//   "MandatoryKey" (a key or mandatory column's description) and "MAPINamedFields" (the tag of
//   a string-named MAPI property, in decimal, written here). Descriptions are read with the
//   shared column-description reader (framework/outlook/dbfieldlink.h). A stored text that
//   cannot be read maps nothing and adds a warning to the array's warnings naming the field
//   and the text: a field's description of fewer than five parts, a listed key column whose
//   description is missing or has fewer than five parts, a named property's tag that is not
//   a decimal number.
// - The stored descriptions are used only when the stored data source is not empty and the
//   stored table is the given one (ignoring case; a given "owner.table" matches a stored
//   "table").
// - New sample items made here are never saved.
#include <cwchar>

#include "afx/winapp.h"
#include "base/exceptions.h"
#include "com/comerror.h"
#include "framework/core/adminoptions.h"
#include "framework/core/errortexts.h"
#include "framework/core/foldersection.h"
#include "framework/core/loadconsts.h"
#include "framework/core/strhelpers.h"
#include "framework/outlook/dbfieldlink.h"
#include "framework/outlook/dispatcher.h"
#include "framework/outlook/olfieldlink.h"
#include "framework/outlook/olversion.h"
#include "itemhold/attachdef.h"
#include "itemhold/fieldlinkarray.h"
#include "itemhold/itemhelpers.h"
#include "itemhold/itemwrapper.h"
#include "itemhold/namedprops.h"
#include "itemhold/registryaccess.h"
#include "mapi/mapiguid.h"
#include "mapi/mapiutil.h"
#include "outlook/olinterfaces.h"

namespace itemhold {

namespace ol = orv::outlook;

namespace {

constexpr DISPID kDispName = 0x70;
constexpr DISPID kDispType = 0x6D;
constexpr DISPID kDispUserProperties = 0xF816;
constexpr DISPID kDispItemProperties = 0xFA09;
constexpr DISPID kDispIsUserProperty = 0xFA08;

constexpr ULONG kTagSensitivity = 0x00360003;  // PR_SENSITIVITY
constexpr LONG kLabelPropertyId = 0x8214;      // of PSETID_Appointment

constexpr LPCTSTR kLinkedUserDefinedFields = L"[Linked User Defined Fields]";
// Warnings about stored texts that cannot be read (the field or column is then left unmapped).
constexpr LPCTSTR kBadFieldDescription =
    L"The stored column of field \"%s\" is incomplete and was ignored: \"%s\"";
constexpr LPCTSTR kBadKeyDescription =
    L"The stored description of key column \"%s\" is incomplete and was ignored: \"%s\"";
constexpr LPCTSTR kBadNamedTag =
    L"The stored tag of MAPI named property \"%s\" is not a number and was ignored: \"%s\"";

bool IsMailOrPost(int itemType) { return itemType == ol::olMailItem || itemType == ol::olPostItem; }

LONG FolderItemType(MAPIFolder* folder) {
    LONG type = 0;
    const HRESULT hr = folder->get_DefaultItemType(&type);
    if (FAILED(hr)) _com_issue_errorex(hr, folder, IID_MAPIFolder);
    return type;
}

// The type code and value list of a MAPI named property by its property type; FALSE for a
// type that is not listed.
bool MapiNamedLinkType(ULONG tag, int& typeCode, UINT& valueListId) {
    valueListId = 0;
    switch (PROP_TYPE(tag)) {
        case PT_I2:
        case PT_LONG:
        case PT_I8: typeCode = 2; return true;
        case PT_R4:
        case PT_DOUBLE:
        case PT_CURRENCY: typeCode = 7; return true;
        case PT_APPTIME:
        case PT_SYSTIME: typeCode = 6; return true;
        case PT_ERROR:
        case PT_STRING8:
        case PT_UNICODE:
        case PT_CLSID: typeCode = 3; return true;
        case PT_BOOLEAN:
            typeCode = 1;
            valueListId = IDS_LIST_YES_NO;
            return true;
        case PT_OBJECT:
        case PT_BINARY: typeCode = 9; return true;
        default: return false;
    }
}

CString FormatWarning(LPCTSTR format, LPCTSTR name, LPCTSTR stored) {
    CString text;
    text.Format(format, name ? name : L"", stored ? stored : L"");
    return text;
}

CString LoadValueList(UINT id) {
    CString text;
    if (id) text.LoadString(id);
    return text;
}

// The table as the stored one is compared with: a given "owner.table" counts as "table" when
// the stored table has no owner.
CString ComparableTable(const CString& given, const CString& stored) {
    if (stored.Find(L'.') >= 0) return given;
    const int dot = given.Find(L'.');
    if (dot >= 0 && dot + 1 < given.GetLength()) return given.Mid(dot + 1);
    return given;
}

}  // namespace

CString CDB_FieldLinkArray::FolderSection() const { return GetFolderSection(m_folderId); }

namespace {
// The ASCII upper case of a name of ASCII characters only (how the registry folds such a name
// to compare value names); false for any other name.
bool AsciiFolded(LPCTSTR name, std::string& out) {
    out.clear();
    for (const wchar_t* c = name; *c; ++c) {
        if (*c <= 0 || *c >= 0x80) return false;
        out.push_back(static_cast<char>(*c >= L'a' && *c <= L'z' ? *c - L'a' + L'A' : *c));
    }
    return true;
}
}  // namespace

CString CDB_FieldLinkArray::StoredDescription(LPCTSTR fieldName, BOOL reuse) const {
    if (!reuse || !fieldName) return CString();
    if (m_storedNames && m_storedNames->allAscii) {
        std::string folded;
        if (AsciiFolded(fieldName, folded)) {
            const auto found = m_storedNames->folded.find(folded);
            return found != m_storedNames->folded.end() ? found->second : CString();
        }
    }
    return AfxGetApp()->GetProfileString(GetLinkedFieldsSection(FolderSection()), fieldName, L"");
}

CDB_FieldLink* CDB_FieldLinkArray::AddLinkWithListId(UINT fieldId, LPCTSTR fieldName, int typeCode,
                                                     LPCTSTR description, UINT valueListId, long propertyType,
                                                     ULONG mapiTag) {
    return AddLink(fieldId, fieldName, typeCode, description, LoadValueList(valueListId), propertyType, mapiTag);
}

CDB_FieldLink* CDB_FieldLinkArray::AddLink(UINT fieldId, LPCTSTR fieldName, int typeCode, LPCTSTR description,
                                           LPCTSTR valueList, long propertyType, ULONG mapiTag) {
    ClearCaches();
    CDB_FieldLink* link = FindByOutlookField(fieldName);
    const bool isNew = link == nullptr;
    if (isNew) link = new CDB_FieldLink;
    link->m_outlookFieldName = fieldName;
    link->m_outlookFieldType = typeCode;
    link->m_outlookFieldText = valueList ? valueList : L"";
    if (typeCode == 3 && link->m_outlookFieldText.IsEmpty() && IsAddressField(fieldName))
        link->m_outlookFieldText = L"SMTP";
    link->m_propertyType = static_cast<int>(propertyType);
    link->m_itemType = m_folderItemType;
    if (mapiTag == 0) mapiTag = m_catalogue.ReadOnlyTagOf(fieldName);
    link->SetMapiTag(mapiTag, 0);
    link->m_fieldId = static_cast<int>(fieldId);
    CColumnDescription parts;
    const bool described = description && *description;
    // A description without a column name (all its parts empty, say) maps nothing: said like
    // one with too few parts.
    if (described && (!ParseColumnDescription(description, parts) || CString(parts.name).Trim().IsEmpty())) {
        m_warnings.Add(FormatWarning(kBadFieldDescription, fieldName, description));
    } else if (described) {
        link->m_columnName = parts.name;
        link->m_sqlType = parts.sqlType;
        link->m_columnSize = parts.size;
        link->m_mandatory = parts.mandatory;
        link->m_key = parts.primaryKey;
        if (parts.hasExtra) link->SetConversion(parts.extra);
    }
    link->m_rtfBody = link->m_outlookFieldName == L"RTFBody" ? 1 : 0;
    if (isNew) Add(link);
    return link;
}

void CDB_FieldLinkArray::AddMandatoryKeyLink(LPCTSTR columnName) {
    if (!columnName || !*columnName) return;
    const CString stored =
        AfxGetApp()->GetProfileString(GetMandatoryKeySection(FolderSection()), columnName, L"");
    // The stored text lacks the name; read with it in front, it needs a fifth part of its own.
    CColumnDescription parts;
    if (!ParseColumnDescription(CString(columnName) + L"\t" + stored, parts) || !parts.hasExtra) {
        m_warnings.Add(FormatWarning(kBadKeyDescription, columnName, stored));
        return;
    }
    ClearCaches();
    CDB_FieldLink* link = FindByColumn(columnName);
    const bool isNew = link == nullptr;
    if (isNew) link = new CDB_FieldLink;
    link->m_columnName = columnName;
    link->m_sqlType = parts.sqlType;
    link->m_columnSize = parts.size;
    link->m_mandatory = parts.mandatory;
    link->m_key = parts.primaryKey;
    link->m_newValueStatement = parts.extra;
    if (isNew) Add(link);
    if (link->m_key != 0) {
        if (!m_keyColumns.IsEmpty()) m_keyColumns += L"\t";
        m_keyColumns += columnName;
    }
}

CDB_FieldLink* CDB_FieldLinkArray::AddFieldById(UINT fieldId, BOOL reuse, ULONG mapiTag) {
    const CString name = GetCatalogueFieldName(fieldId);
    UINT valueListId = 0;
    const int typeCode = GetCatalogueFieldType(fieldId, &valueListId);
    return AddLinkWithListId(fieldId, name, typeCode, StoredDescription(name, reuse), valueListId, 0, mapiTag);
}

CDB_FieldLink* CDB_FieldLinkArray::AddCatalogueField(const CCatalogueField& field, BOOL reuse, UINT idForName) {
    if (field.fieldId != 0) return AddFieldById(field.fieldId, reuse, field.mapiTag);
    UINT valueListId = 0;
    const int typeCode = GetCatalogueFieldLinkType(field, &valueListId);
    return AddLinkWithListId(idForName, field.name, typeCode, StoredDescription(field.name, reuse), valueListId, 0,
                             field.mapiTag);
}

// The fields of one step; with onlyMissing those without a link of their name. Fields by name
// are numbered from 70000 + *counter (the counter moves on), or from 70000 within the step.
void CDB_FieldLinkArray::AddCatalogueFields(ECatalogueStep step, BOOL reuse, BOOL onlyMissing, UINT* counter) {
    CArray<CCatalogueField> fields;
    m_catalogue.GetItemTypeFields(step, m_folderItemType, GetOutlookVersionLevel(), m_showReadOnlyFields, fields);
    UINT local = 0;
    UINT& next = counter ? *counter : local;
    for (INT_PTR i = 0; i < fields.GetSize(); ++i) {
        const CCatalogueField& field = fields[i];
        const CString name = field.fieldId ? GetCatalogueFieldName(field.fieldId) : CString(field.name);
        if (onlyMissing && FindByOutlookField(name)) continue;
        UINT id = 0;
        if (field.fieldId == 0) id = kItemPropertyFieldBase + next++;
        AddCatalogueField(field, reuse, id);
    }
}

void CDB_FieldLinkArray::AddAttachmentFieldLinks(BOOL reuse) {
    CAttachmentDefinition definition(m_folderItemType);
    for (INT_PTR i = 0; i < definition.GetSize(); ++i) {
        const CAttachmentField& field = definition[i];
        AddLink(kAttachmentFieldBase + static_cast<UINT>(i), field.m_name, field.m_type,
                StoredDescription(field.m_name, reuse), field.m_valueList, 0, field.m_mapiTag);
    }
}

BOOL CDB_FieldLinkArray::LoadLinks(LPCTSTR dataSource, LPCTSTR table, CString& error, MAPIFolder* folder,
                                   BOOL fullScan) {
    struct FolderRelease {
        MAPIFolder* folder;
        ~FolderRelease() {
            if (folder) folder->Release();
        }
    } release{folder};
    if (!dataSource || !table) return FALSE;
    RemoveAll();
    ReadSettings();
    CWinApp* app = AfxGetApp();
    const CString section = FolderSection();
    m_dataSource = app->GetProfileString(section, L"DataSource", L"");
    const BOOL submitAfterInsert = app->GetProfileInt(section, L"SubmitAfterInsert", 0) == 1;
    m_ansiQuoting = app->GetProfileInt(section, L"ANSISQL", 1) == 1;
    const CString storedTable = app->GetProfileString(section, L"Table", L"");
    const BOOL reuse =
        !m_dataSource.IsEmpty() && storedTable.CompareNoCase(ComparableTable(table, storedTable)) == 0;
    if (folder) m_folderItemType = FolderItemType(folder);
    m_dataSource = dataSource;
    m_table = table;
    {
        // The section's names and texts for the build (see m_storedNames); a section that
        // cannot be read leaves every description to its own registry read.
        struct StoredNamesScope {
            std::optional<CStoredNames>& names;
            ~StoredNamesScope() { names.reset(); }
        } scope{m_storedNames};
        if (reuse) {
            CStoredNames stored;
            CStringArray texts;
            if (SUCCEEDED(GetSectionValueNames(GetLinkedFieldsSection(section), stored.names, &texts))) {
                std::string folded;
                for (INT_PTR i = 0; i < stored.names.GetSize(); ++i) {
                    if (AsciiFolded(stored.names[i], folded)) stored.folded.emplace(folded, texts[i]);
                    else stored.allAscii = false;
                }
                m_storedNames = std::move(stored);
            }
        }
        if (!BuildLinks(reuse, folder, fullScan, submitAfterInsert, error)) return FALSE;
    }
    m_keyColumns.Empty();
    if (reuse) {
        CStringArray columns;
        SplitString(app->GetProfileString(section, L"MandatoryKey", L""), columns, L"\t");
        for (INT_PTR i = 0; i < columns.GetSize(); ++i) AddMandatoryKeyLink(columns[i]);
    }
    return TRUE;
}

BOOL CDB_FieldLinkArray::LoadAttachmentLinks(BOOL& attachmentsEnabled) {
    attachmentsEnabled = FALSE;
    if (!IsAttachmentLinks()) return TRUE;
    CWinApp* app = AfxGetApp();
    const CString section = FolderSection();
    attachmentsEnabled = app->GetProfileInt(section, L"AttachmentSupport", 0) == 1;
    if (!attachmentsEnabled) return TRUE;
    const CString dataSource = app->GetProfileString(section, L"DataSource", L"");
    const CString table = app->GetProfileString(section, L"Table", L"");
    CString error;
    return LoadLinks(dataSource, table, error, nullptr, FALSE);
}

BOOL CDB_FieldLinkArray::BuildLinks(BOOL reuse, MAPIFolder* folder, BOOL fullScan, BOOL submitAfterInsert,
                                    CString& error) {
    COutlookItemWrapper sample(m_pSession);
    const BOOL attachments = IsAttachmentLinks();
    COleDispatcher items;
    long itemCount = 0;
    const int level = GetOutlookVersionLevel();

    if (folder) m_folderItemType = FolderItemType(folder);
    if (attachments) {
        AddAttachmentFieldLinks(reuse);
        if (m_showReadOnlyFields) AddCatalogueFields(ECatalogueStep::PseudoFields, reuse, FALSE, nullptr);
        return TRUE;
    }
    if (folder) {
        items.AttachDispatch(FolderItems(folder, TRUE));
        if (!fullScan && submitAfterInsert) {
            sample.AttachDispatch(AddCollectionItem(items, nullptr));
        } else {
            itemCount = CollectionCount(items);
            sample.AttachDispatch(itemCount > 0 ? CollectionItem(items, 1) : AddCollectionItem(items, nullptr));
        }
    }

    if (m_folderItemType == ol::olContactItem) AddCatalogueFields(ECatalogueStep::ContactFields, reuse, FALSE, nullptr);
    if (level >= 1 && AddItemPropertyLinks(1, folder, reuse, error)) AddItemPropertyLinks(2, folder, reuse, error);
    AddCatalogueFields(ECatalogueStep::TimeFields, reuse, TRUE, nullptr);
    if (m_showReadOnlyFields) {
        AddCatalogueFields(ECatalogueStep::PseudoFields, reuse, FALSE, nullptr);
        AddCatalogueFields(ECatalogueStep::ReadOnlyItemFields, reuse, FALSE, nullptr);
    }
    AddCatalogueFields(ECatalogueStep::BodyField, reuse, TRUE, nullptr);
    if (m_folderItemType == ol::olAppointmentItem && !FindByOutlookField(GetCatalogueFieldName(IDS_FIELD_LABEL)))
        AddLabelField(sample, reuse);
    if (m_folderItemType == ol::olAppointmentItem || m_folderItemType == ol::olTaskItem) {
        CDB_FieldLink* recurrence = FindByOutlookField(GetCatalogueFieldName(IDS_FIELD_RECURRENCE_PATTERN));
        CDB_FieldLink* start =
            FindByOutlookField(m_folderItemType == ol::olAppointmentItem ? L"Start" : L"StartDate");
        if (recurrence && start) recurrence->m_utcValues = start->m_utcValues;
    }
    {
        CArray<CCatalogueField> fields;
        m_catalogue.GetItemTypeFields(ECatalogueStep::TypeFields, m_folderItemType, level, m_showReadOnlyFields,
                                      fields);
        for (INT_PTR i = 0; i < fields.GetSize(); ++i) {
            const UINT id = fields[i].fieldId;
            if ((id == IDS_FIELD_TO || id == IDS_FIELD_CONTACTS) && FindByOutlookField(GetCatalogueFieldName(id)))
                continue;
            AddCatalogueField(fields[i], reuse, 0);
        }
    }
    AddLinkedUserDefinedFields(reuse);

    if (!folder) return TRUE;
    if (!sample.m_lpDispatch) return FALSE;
    try {
        AddUserPropertyLinks(sample, reuse);
        if (fullScan) {
            // Unset or negative: 50, written back (the settings table).
            const int maxItems = ReadSettingsInt(SettingsSection::AdminOptions, L"MaxItemsScan");
            const long last = itemCount < maxItems ? itemCount : maxItems;
            for (long n = 2; n <= last; ++n) {
                sample.AttachDispatch(CollectionItem(items, n));
                AddUserPropertyLinks(sample, reuse);
            }
        }
    } catch (const _com_error&) {
    } catch (CException* e) {
        e->Delete();
    }
    return TRUE;
}

void CDB_FieldLinkArray::AddLabelField(COutlookItemWrapper& sample, BOOL reuse) {
    CArray<CCatalogueField> fields;
    m_catalogue.GetItemTypeFields(ECatalogueStep::LabelField, m_folderItemType, GetOutlookVersionLevel(),
                                  m_showReadOnlyFields, fields);
    if (fields.IsEmpty() || !sample.OpenMapiObject()) return;
    IMessage* message = sample.GetMapiMessage();
    GUID set = PSETID_Appointment;
    MAPINAMEID name{&set, MNID_ID, {}};
    name.Kind.lID = kLabelPropertyId;
    LPMAPINAMEID names[1] = {&name};
    LPSPropTagArray tags = nullptr;
    ULONG tag = 0;
    if (SUCCEEDED(message->GetIDsFromNames(1, names, 0, &tags)) && tags && tags->cValues == 1)
        tag = tags->aulPropTag[0];
    MAPIFreeBuffer(tags);
    if (tag == 0 || PROP_TYPE(tag) == PT_ERROR) return;
    LPSPropValue value = nullptr;
    if (SUCCEEDED(HrGetOneProp(message, CHANGE_PROP_TYPE(tag, PT_LONG), &value)) && value) tag = value->ulPropTag;
    MAPIFreeBuffer(value);
    if (tag == 0) return;
    if (CDB_FieldLink* link = AddFieldById(IDS_FIELD_LABEL, reuse))
        link->SetMapiTag(CHANGE_PROP_TYPE(tag, PT_LONG), 0);
}

void CDB_FieldLinkArray::AddLinkedUserDefinedFields(BOOL reuse) {
    CStringArray parts;
    SplitString(AfxGetApp()->GetProfileString(FolderSection(), kLinkedUserDefinedFields, L""), parts, L"\t");
    const int markerLength = static_cast<int>(wcslen(kUserDefinedTypeMarker));
    for (INT_PTR n = 0; n < parts.GetSize(); ++n) {
        const CString& name = parts[n];
        const int marker = name.Find(kUserDefinedTypeMarker);
        if (marker < 1) continue;
        const long propertyType = LeadingNumber(name.Mid(marker + markerLength));
        UINT valueListId = 0;
        const int typeCode = OutlookPropertyToLinkType(name, static_cast<int>(propertyType), &valueListId);
        AddLinkWithListId(kUserDefinedFieldBase + static_cast<UINT>(n), name, typeCode, StoredDescription(name, reuse),
                          valueListId, propertyType, 0);
    }
}

void CDB_FieldLinkArray::AddUserPropertyLinks(COutlookItemWrapper& sample, BOOL reuse) {
    COleDispatcher properties(ObjectProperty(sample, kDispUserProperties));
    if (!properties.m_lpDispatch) return;
    const long count = CollectionCount(properties);
    for (long i = 1; i <= count; ++i) {
        try {
            COleDispatcher property(CollectionItem(properties, i));
            if (!property.m_lpDispatch) continue;
            const CString name = TextProperty(property, kDispName);
            if (IsOwnItemProperty(name)) continue;
            long type = LongProperty(property, kDispType);
            if (type == 0) type = 3;
            UINT valueListId = 0;
            const int typeCode = OutlookPropertyToLinkType(name, static_cast<int>(type), &valueListId);
            const CString fieldName = MakeUserDefinedFieldName(name, type);
            AddLinkWithListId(kUserDefinedFieldBase + static_cast<UINT>(i - 1), fieldName, typeCode,
                              StoredDescription(fieldName, reuse), valueListId, type, 0);
        } catch (const _com_error&) {
        } catch (CException* e) {
            e->Delete();
        }
    }
}

BOOL CDB_FieldLinkArray::AddItemPropertyLinks(int walk, MAPIFolder* folder, BOOL reuse, CString& error) {
    if (!folder) return TRUE;
    LONG itemType = FolderItemType(folder);
    COleDispatcher items(FolderItems(folder, TRUE));
    if (!items.m_lpDispatch) return FALSE;
    COutlookItemWrapper sample(m_pSession);
    if (walk == 1 && CollectionCount(items) > 0) {
        sample.AttachDispatch(CollectionItem(items, 1));
    } else {
        try {
            VARIANT type;
            VariantInit(&type);
            type.vt = VT_I4;
            type.lVal = itemType;
            sample.AttachDispatch(AddCollectionItem(items, &type));
        } catch (const _com_error& e) {
            GetComErrorText(error, e);
            return TRUE;
        } catch (CException* e) {
            GetExceptionText(error, e, nullptr, TRUE);
            return TRUE;
        }
    }
    if (!sample.m_lpDispatch) return FALSE;
    COleDispatcher properties(ObjectProperty(sample, kDispItemProperties));
    if (!properties.m_lpDispatch) return TRUE;
    const long count = CollectionCount(properties);
    for (long k = 0; k < count; ++k) {
        IDispatch* property = nullptr;
        try {
            property = CollectionItem(properties, k);
        } catch (CException* e) {
            e->Delete();
            continue;
        }
        if (!property) continue;
        AddItemPropertyLink(property, reuse, k);
        property->Release();
    }
    UINT counter = static_cast<UINT>(count);
    AddCatalogueFields(ECatalogueStep::ItemWalkFields, reuse, TRUE, &counter);
    if (walk != 1) return TRUE;
    if (m_showReadOnlyFields) AddCatalogueFields(ECatalogueStep::ExchangeFields, reuse, TRUE, &counter);
    AddMapiNamedFieldLinks(sample, reuse);
    return TRUE;
}

void CDB_FieldLinkArray::AddItemPropertyLink(IDispatch* dispatch, BOOL reuse, long index) {
    dispatch->AddRef();
    COleDispatcher property(dispatch);
    try {
        BOOL userProperty = FALSE;
        property.InvokeHelper(kDispIsUserProperty, DISPATCH_PROPERTYGET, VT_BOOL, &userProperty, nullptr);
        if (userProperty) return;
        const CString name = TextProperty(property, kDispName);
        if (m_folderItemType == ol::olNoteItem && name == L"Subject") return;
        if (FindByOutlookField(name)) return;
        if (m_folderItemType == ol::olContactItem) {
            if (name == L"NetMeetingServer") return;
        } else {
            UINT fieldId = 0;
            if (m_catalogue.LookupWritable(name, fieldId)) {
                if (fieldId == IDS_FIELD_SENSITIVITY && IsMailOrPost(m_folderItemType)) {
                    CDB_FieldLink* link = AddLinkWithListId(IDS_FIELD_SENSITIVITY, name, 2,
                                                            StoredDescription(name, reuse), IDS_LIST_SENSITIVITY, 0, 0);
                    link->SetMapiTag(kTagSensitivity, 0);
                } else {
                    AddFieldById(fieldId, reuse);
                }
                return;
            }
        }
        long type = LongProperty(property, kDispType);
        if (!m_catalogue.IsListableItemProperty(type, name, m_showReadOnlyFields)) return;
        UINT valueListId = 0;
        const int typeCode = OutlookPropertyToLinkType(name, static_cast<int>(type), &valueListId);
        AddLinkWithListId(kItemPropertyFieldBase + static_cast<UINT>(index), name, typeCode,
                          StoredDescription(name, reuse), valueListId, type, 0);
    } catch (const _com_error&) {
    } catch (CException* e) {
        e->Delete();
    }
}

void CDB_FieldLinkArray::AddMapiNamedFieldLinks(COutlookItemWrapper& sample, BOOL reuse) {
    CWinApp* app = AfxGetApp();
    const CString section = FolderSection();
    if (!m_showMapiNamedFields) {
        CStringArray names;
        if (m_storedNames) names.Copy(m_storedNames->names);
        else GetSectionValueNames(GetLinkedFieldsSection(section), names);
        for (INT_PTR i = 0; i < names.GetSize(); ++i) {
            if (names[i].Find(kMapiNamedMarker) < 0) continue;
            m_showMapiNamedFields = TRUE;
            app->WriteProfileInt(g_settingsSection, L"ShowMapiNamedFields", 1);
            break;
        }
    }
    if (!m_showMapiNamedFields || !sample.OpenMapiObject()) return;
    CMapStringToULong tags;
    tags.InitHashTable(17);
    GetNamedPropTags(sample.GetMapiMessage(), tags);
    const CString namedSection = GetMAPINamedFieldsSection(section);
    CStringArray storedNames;
    GetSectionValueNames(namedSection, storedNames);
    for (INT_PTR i = 0; i < storedNames.GetSize(); ++i) {
        ULONG known = 0;
        if (tags.Lookup(storedNames[i], known)) continue;
        const CString text = app->GetProfileString(namedSection, storedNames[i], L"");
        if (!IsAllDigits(text)) {
            m_warnings.Add(FormatWarning(kBadNamedTag, storedNames[i], text));
            continue;
        }
        tags.SetAt(storedNames[i], static_cast<ULONG>(std::wcstoul(text, nullptr, 10)));
    }
    UINT next = 0;
    POSITION position = tags.GetStartPosition();
    while (position) {
        CString name;
        ULONG tag = 0;
        tags.GetNextAssoc(position, name, tag);
        if (tag == 0 || FindByOutlookField(name) || IsOwnItemProperty(name)) continue;
        int typeCode = 0;
        UINT valueListId = 0;
        if (!MapiNamedLinkType(tag, typeCode, valueListId)) continue;
        const CString fieldName = MakeMapiNamedFieldName(name);
        AddLinkWithListId(kMapiNamedFieldBase + next++, fieldName, typeCode, StoredDescription(fieldName, reuse),
                          valueListId, 0, tag);
        CString decimal;
        decimal.Format(L"%lu", static_cast<unsigned long>(tag));
        app->WriteProfileString(namedSection, name, decimal);
    }
}

}  // namespace itemhold
