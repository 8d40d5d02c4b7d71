#include "itemhold/attachrecord.h"

#include <cwchar>
#include <vector>

#include "framework/data/fieldinfo.h"
#include "framework/data/sqlobject.h"
#include "framework/data/superpersistent.h"
#include "framework/outlook/mapierrors.h"
#include "itemhold/attachtransfer.h"
#include "itemhold/dynfieldinfo.h"
#include "itemhold/dynrecord.h"
#include "itemhold/fieldlink.h"
#include "itemhold/mapivalue.h"
#include "mapi/mapialloc.h"
#include "mapi/mapitags.h"
#include "mapi/mapiutil.h"
#include "process/fileapi.h"

namespace itemhold {

namespace {

// The values of an attachment as text, through a column's conversions. An attachment is
// no message: nothing is synced on a message after an RTF write.
class AttachmentValue : public CMapiValueEx {
public:
    AttachmentValue(IAttach* attach, CFieldLinkConversions* link) : CMapiValueEx(attach, link) { m_mode = 0; }
};

// A binary field of the transfer's own when the row has none.
class TemporaryDataField : public CFieldInformation {
public:
    TemporaryDataField() {
        SetType(DBFT_BLOBBINARY);
        SetName(L"Dummy");
    }
};

int TextToMethod(LPCTSTR text) {
    if (!text || !*text) return 0;
    return static_cast<int>(std::wcstol(text, nullptr, 10));
}

BOOL HasProperty(IAttach* attach, ULONG tag) {
    LPSPropValue value = nullptr;
    const HRESULT hr = HrGetOneProp(attach, tag, &value);
    MAPIFreeBuffer(value);
    return hr != MAPI_E_NOT_FOUND;
}

CString MethodText(int method) {
    CString text;
    text.Format(L"%d", method);
    return text;
}

// The record's fields in field-map order, as the item module's columns (a field of another
// kind stands as null: no tag, no link).
std::vector<CDynamicFieldInformation*> ColumnsOf(CDynamicPersistentObject* record) {
    CPtrArray fields;
    record->GetAllFields(fields);
    std::vector<CDynamicFieldInformation*> columns;
    for (INT_PTR i = 0; i < fields.GetSize(); ++i)
        columns.push_back(dynamic_cast<CDynamicFieldInformation*>(static_cast<CFieldInformation*>(fields[i])));
    return columns;
}

}  // namespace

CDynamicFieldInformation* CAttachmentRecord::FindFieldByPropTag(ULONG tag) const {
    return m_record && tag != 0 ? m_record->FindFieldByPropTag(tag) : nullptr;
}

BOOL CAttachmentRecord::Extracts() const {
    return m_record && m_record->GetExtractionEnabled() && !m_record->GetExtractionPath().IsEmpty();
}

BOOL CAttachmentRecord::DeletesExtracted() const { return Extracts() && m_record->GetDeleteExtractedFiles(); }

CString CAttachmentRecord::ExtractionPath() const { return m_record ? m_record->GetExtractionPath() : CString(); }

BOOL CAttachmentRecord::IsContactPictureMode() const { return m_record && m_record->GetContactPictureMode(); }

void CAttachmentRecord::ReleaseWarnings(CStringArray& into) {
    into.Append(m_warnings);
    m_warnings.RemoveAll();
}

BOOL CAttachmentRecord::LoadNamedFile(CFieldInformation* field, const CString& path, int method, CString& error,
                                      CString* loadedPath) {
    if (!IsLoadablePath(path, method, ExtractionPath())) {
        AddWarning(CString(kPathRefused) + path);
        return TRUE;
    }
    CBlob loaded;
    if (loaded.LoadFromFile(path) < 0) {
        error = CString(kCantReadFile) + path;
        return FALSE;
    }
    TakeFieldData(field, loaded.GetData(), loaded.GetSize());
    if (loadedPath) *loadedPath = path;
    return TRUE;
}

BOOL CAttachmentRecord::ReadFromAttachment(IAttach* attach, CString& error, LPCTSTR prefix,
                                           CString* extractedPath) {
    if (!m_record || !attach) return FALSE;
    ULONG dataTag = PR_ATTACH_DATA_BIN;
    int method = 0;
    if (!GetAttachmentDataTag(attach, nullptr, dataTag, method)) {
        GetMapiErrorText(attach, MAPI_E_CALL_FAILED, error);
        return FALSE;
    }
    const BOOL extract = Extracts() && prefix && *prefix;
    const CString folder = ExtractionPath();
    CString shortName, longName, fullPath;
    if (extract) {
        CMapiValue names(attach);
        if (!names.GetPropText(PR_ATTACH_FILENAME_W, shortName)) shortName.Empty();
        if (!names.GetPropText(PR_ATTACH_LONG_FILENAME_W, longName)) longName.Empty();
        CString display;
        if (!names.GetPropText(PR_DISPLAY_NAME_W, display)) display.Empty();
        fullPath =
            BuildExtractionFullPath(folder, BuildExtractionFileName(prefix, longName, shortName, display, method));
    }

    const std::vector<CDynamicFieldInformation*> fields = ColumnsOf(m_record);
    for (CDynamicFieldInformation* field : fields) {
        const ULONG tag = field ? field->GetMapiTag() : 0;
        if (tag == 0) {
            if (field && !field->GetPresetText().IsEmpty()) field->SetNewValue(field->GetPresetText());
            continue;
        }
        if (extract) {
            if (tag == PR_ATTACH_FILENAME_W) {
                field->SetNewValue(shortName);
                continue;
            }
            if (tag == PR_ATTACH_LONG_FILENAME_W) {
                field->SetNewValue(longName);
                continue;
            }
            if (tag == PR_ATTACH_PATHNAME_W || tag == PR_ATTACH_LONG_PATHNAME_W) {
                field->SetNewValue(fullPath);
                continue;
            }
        }
        switch (tag) {
            case PR_ATTACH_NUM: break;
            case PR_ATTACH_DATA_BIN:
                if (!ReadAttachmentData(field, dataTag, method, attach, error)) return FALSE;
                break;
            case PR_ATTACH_METHOD: field->SetNewValue(MethodText(method)); break;
            default: {
                AttachmentValue value(attach, field->GetFieldLink());
                CString text;
                if (value.GetPropText(tag, text)) field->SetNewValue(text);
            }
        }
    }

    CPtrArray changed;
    if (m_record->GetRecordState() == PORECORD_NEW || m_record->GetChangedFields(changed) > 0) {
        for (CDynamicFieldInformation* field : fields) {
            if (!field || field->GetMapiTag() != 0 || field->GetNewValueStatement().IsEmpty()) continue;
            if (!field->RunNewValueStatement(error)) return FALSE;
        }
    }

    if (!extract) return TRUE;
    CFieldInformation* data = FindFieldByPropTag(PR_ATTACH_DATA_BIN);
    TemporaryDataField temporary;
    if (!data) {
        data = &temporary;
        if (!ReadAttachmentData(data, dataTag, method, attach, error)) return FALSE;
    }
    if (extractedPath) *extractedPath = fullPath;
    BOOL written = FALSE;
    if (!WriteExtractedFile(folder, fullPath, data, error, &written)) return FALSE;
    // The file stands for the data now; a file that already held it leaves the row as it is.
    if (written) data->GetBlob().Free();
    return TRUE;
}

BOOL CAttachmentRecord::WriteToAttachment(IAttach* attach, BOOL* changed, CString& error, CString* loadedPath,
                                          BOOL compareFirst, BOOL keepPath) {
    if (!m_record || !attach) return FALSE;
    CDynamicFieldInformation* methodField = FindFieldByPropTag(PR_ATTACH_METHOD);
    int method = methodField ? TextToMethod(methodField->GetNewValueText()) : 0;
    CFieldInformation* data = FindFieldByPropTag(PR_ATTACH_DATA_BIN);
    const BOOL rowHasData = data != nullptr;
    TemporaryDataField temporary;
    if (method != ATTACH_BY_REF_ONLY) {
        if (!data) data = &temporary;
        CFieldInformation* pathField = FindFieldByPropTag(PR_ATTACH_PATHNAME_W);
        if (data->GetBlob().GetSize() < 2 && pathField && pathField->GetNewValueLength() > 0) {
            if (!LoadNamedFile(data, pathField->GetNewValueText(), method, error, loadedPath)) return FALSE;
        }
    }

    if (!(method == ATTACH_BY_REF_ONLY && !rowHasData)) {
        ULONG dataTag = PR_ATTACH_DATA_BIN;
        if (methodField) {
            if (method < 0 || method > static_cast<int>(ATTACH_OLE)) method = ATTACH_BY_VALUE;
            dataTag = AttachmentDataTag(method, PR_ATTACH_DATA_BIN);
        } else if (!GetAttachmentDataTag(attach, nullptr, dataTag, method)) {
            GetMapiErrorText(attach, MAPI_E_CALL_FAILED, error);
            return FALSE;
        }
        BOOL same = FALSE;
        switch (dataTag) {
            case PR_ATTACH_DATA_OBJ:
                if (method == ATTACH_EMBEDDED_MSG) {
                    CString ignored;
                    if (compareFirst && ReadEmbeddedMessage(attach, data, ignored, &same) && same) break;
                    if (!WriteEmbeddedMessage(attach, data, error)) return FALSE;
                } else {
                    CString ignored;
                    if (compareFirst && ReadOleData(attach, data, ignored, &same) && same) break;
                    if (FAILED(SetBinaryProp(attach, PR_ATTACH_DATA_OBJ, data)) &&
                        !WriteOleStorage(attach, data, error))
                        return FALSE;
                }
                if (changed) *changed = TRUE;
                break;
            case PR_ATTACH_DATA_BIN: {
                CString ignored;
                if (compareFirst && ReadBinaryData(attach, data, ignored, &same) && same) break;
                const HRESULT hr = SetBinaryProp(attach, PR_ATTACH_DATA_BIN, data);
                if (FAILED(hr)) {
                    GetMapiErrorText(attach, hr, error);
                    return FALSE;
                }
                if (changed) *changed = TRUE;
                break;
            }
            default: break;  // a path travels as a property
        }
    }

    for (CDynamicFieldInformation* field : ColumnsOf(m_record)) {
        const ULONG tag = field ? field->GetMapiTag() : 0;
        if (tag == 0 || tag == PR_ATTACH_NUM || tag == PR_ATTACH_DATA_BIN) continue;
        if (keepPath && tag == PR_ATTACH_PATHNAME_W) continue;
        AttachmentValue value(attach, field->GetFieldLink());
        const CString text = field->GetNewValueText();
        // An empty value is no value: a property the attachment lacks is not made up (a
        // number would read back as 0 and differ from the row at every comparison).
        if (text.IsEmpty() && !HasProperty(attach, tag)) continue;
        if (compareFirst) {
            CString current;
            if (!value.GetPropText(tag, current)) current.Empty();
            if (current == text) continue;
        }
        value.SetPropText(tag, text);
        if (changed) *changed = TRUE;
    }
    return TRUE;
}

BOOL CAttachmentRecord::IsContactPicture(CDynamicFieldInformation** picture, CString& path) {
    if (picture) *picture = nullptr;
    if (!IsContactPictureMode()) return FALSE;
    CFieldInformation* methodField = FindFieldByPropTag(PR_ATTACH_METHOD);
    const int method = methodField ? TextToMethod(methodField->GetNewValueText()) : 0;
    int marks = 0;
    CDynamicFieldInformation* pictureField = nullptr;
    for (CDynamicFieldInformation* field : ColumnsOf(m_record)) {
        if (!field) continue;
        const CString text = field->GetNewValueText();
        switch (field->GetMapiTag()) {
            case PR_ATTACH_METHOD:
                if (text.GetLength() > 0 && TextToMethod(text) == ATTACH_BY_VALUE) ++marks;
                break;
            case PR_ATTACH_FILENAME_W:
                if (text.IsEmpty()) ++marks;
                break;
            case PR_ATTACH_DATA_BIN:
                pictureField = field;
                ++marks;
                break;
            case PR_ATTACH_LONG_FILENAME_W:
                if (text == L"ContactPicture.jpg") ++marks;
                break;
            case PR_ATTACH_PATHNAME_W:
                path = text;
                if (text.IsEmpty() || GetFileAttributesW(text) == INVALID_FILE_ATTRIBUTES) break;
                if (!IsLoadablePath(text, method, ExtractionPath())) {
                    AddWarning(CString(kPathRefused) + text);
                    path.Empty();
                    break;
                }
                ++marks;
                break;
            case PR_RENDERING_POSITION:
                if (text.GetLength() > 0 && TextToMethod(text) == -1) ++marks;
                break;
            default: break;
        }
    }
    if (marks < 4 || (!pictureField && path.IsEmpty())) return FALSE;
    if (picture && pictureField && pictureField->GetBlob().GetSize() > 0) *picture = pictureField;
    return TRUE;
}

}  // namespace itemhold
