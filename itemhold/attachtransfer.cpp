#include "itemhold/attachtransfer.h"

#include <cstring>
#include <vector>

#include "base/exceptions.h"
#include "base/file.h"
#include "framework/data/fieldinfo.h"
#include "framework/outlook/folderlink.h"
#include "framework/outlook/mapierrors.h"
#include "itemhold/itemhelpers.h"
#include "itemhold/memstorage.h"
#include "mapi/imessage.h"
#include "mapi/mapialloc.h"
#include "mapi/mapiguid.h"
#include "mapi/mapitags.h"
#include "mapi/mapiutil.h"
#include "process/fileapi.h"
#include "process/globalmem.h"

namespace itemhold {

namespace {

// Releases a COM interface when it goes.
template <class T>
class Held {
public:
    Held() = default;
    ~Held() {
        if (m_p) m_p->Release();
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    T** Out() { return &m_p; }
    LPUNKNOWN* OutUnknown() { return reinterpret_cast<LPUNKNOWN*>(&m_p); }
    T* operator->() const { return m_p; }
    T* Get() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

private:
    T* m_p = nullptr;
};

// Closes a message session when it goes.
class HeldSession {
public:
    ~HeldSession() { CloseIMsgSession(m_session); }
    LPMSGSESS* Out() { return &m_session; }
    LPMSGSESS Get() const { return m_session; }

private:
    LPMSGSESS m_session = nullptr;
};

// A copy of bytes in a global memory block, freed when it goes.
class GlobalCopy {
public:
    GlobalCopy(const void* data, size_t size) {
        m_handle = GlobalAlloc(GMEM_MOVEABLE, size ? size : 1);
        if (!m_handle) return;
        if (size) {
            void* target = GlobalLock(m_handle);
            if (!target) {
                GlobalFree(m_handle);
                m_handle = nullptr;
                return;
            }
            std::memcpy(target, data, size);
            GlobalUnlock(m_handle);
        }
    }
    ~GlobalCopy() {
        if (m_handle) GlobalFree(m_handle);
    }
    GlobalCopy(const GlobalCopy&) = delete;
    GlobalCopy& operator=(const GlobalCopy&) = delete;
    HGLOBAL Get() const { return m_handle; }

private:
    HGLOBAL m_handle = nullptr;
};

CString MapiText(IMAPIProp* object, HRESULT hr) {
    CString text;
    GetMapiErrorText(object, hr, text);
    return text;
}

// The image of a storage in memory: the bytes of its lock bytes' block.
BOOL TakeMemStorage(const CMemStorage& storage, CFieldInformation* field, BOOL* same) {
    HGLOBAL handle = storage.GetHandle();
    if (!handle) return FALSE;
    const SIZE_T size = GlobalSize(handle);
    const void* data = size ? GlobalLock(handle) : nullptr;
    if (size && !data) return FALSE;
    const BOOL taken = TakeFieldData(field, data, size, same);
    if (size) GlobalUnlock(handle);
    return taken;
}

const BYTE* FieldBytes(const CFieldInformation* field, size_t& size) {
    const CBlob& blob = field->GetBlob();
    size = blob.GetSize();
    return static_cast<const BYTE*>(blob.GetData());
}

// Whether the field's image is a message with the content of `message`.
BOOL FieldHoldsMessage(LPMSGSESS session, const CFieldInformation* field, IMessage* message) {
    size_t size = 0;
    const BYTE* bytes = FieldBytes(field, size);
    if (!bytes || size == 0) return FALSE;
    GlobalCopy block(bytes, size);
    if (!block.Get()) return FALSE;
    CMemStorage memory;
    Held<IStorage> storage;
    *storage.Out() = memory.CreateFromHandle(block.Get(), nullptr);
    if (!storage) return FALSE;
    Held<IMessage> held;
    if (FAILED(OpenIMsgOnIStg(session, MAPIAllocateBuffer, MAPIAllocateMore, MAPIFreeBuffer, MAPIGetDefaultMalloc(),
                              nullptr, storage.Get(), nullptr, 0, 0, held.Out())) ||
        !held)
        return FALSE;
    return orv::mapi::SameMessageContent(held.Get(), message);
}

}  // namespace

// ---- data tags ------------------------------------------------------------------------------

ULONG AttachmentDataTag(int method, ULONG unknown) {
    switch (method) {
        case NO_ATTACHMENT:
        case ATTACH_BY_VALUE: return PR_ATTACH_DATA_BIN;
        case ATTACH_BY_REFERENCE:
        case ATTACH_BY_REF_RESOLVE:
        case ATTACH_BY_REF_ONLY: return PR_ATTACH_PATHNAME_W;
        case ATTACH_EMBEDDED_MSG:
        case ATTACH_OLE: return PR_ATTACH_DATA_OBJ;
        default: return unknown;
    }
}

BOOL GetAttachmentDataTag(IAttach* attach, const int* method, ULONG& tag, int& methodOut) {
    int value = 0;
    if (method) {
        value = *method;
    } else {
        if (!attach) return FALSE;
        LPSPropValue prop = nullptr;
        const HRESULT hr = HrGetOneProp(attach, PR_ATTACH_METHOD, &prop);
        if (hr == MAPI_E_NOT_FOUND) {
            value = 0;
        } else if (FAILED(hr) || !prop) {
            MAPIFreeBuffer(prop);
            return FALSE;
        } else {
            value = static_cast<int>(prop->Value.l);
            MAPIFreeBuffer(prop);
        }
    }
    tag = AttachmentDataTag(value, tag);
    methodOut = value;
    return TRUE;
}

// ---- data into a field ---------------------------------------------------------------------------

BOOL FieldDataEquals(const CFieldInformation* field, const void* data, size_t size) {
    if (!field) return FALSE;
    size_t held = 0;
    const BYTE* bytes = FieldBytes(field, held);
    if (held != size) return FALSE;
    if (size == 0) return TRUE;
    return bytes && data && std::memcmp(bytes, data, size) == 0;
}

BOOL TakeFieldData(CFieldInformation* field, const void* data, size_t size, BOOL* same) {
    if (!field) return FALSE;
    const BOOL equal = FieldDataEquals(field, data, size);
    if (same) {
        *same = equal;
        return TRUE;
    }
    if (equal) {
        field->SetModified(FALSE);
        return TRUE;
    }
    CBlob& blob = field->GetBlob();
    blob.Free();
    if (size > 0) {
        void* target = blob.Alloc(size);
        if (!target) return FALSE;
        std::memcpy(target, data, size);
        blob.Unlock();
    }
    field->SetModified(TRUE);
    return TRUE;
}

BOOL ReadStreamIntoField(IStream* stream, CFieldInformation* field, BOOL* same) {
    if (!stream || !field) return FALSE;
    STATSTG stat{};
    if (FAILED(stream->Stat(&stat, STATFLAG_NONAME))) return FALSE;
    const ULONGLONG size = stat.cbSize.QuadPart;
    if (size > 0x7FFFFFFFull) return FALSE;
    std::vector<BYTE> bytes(static_cast<size_t>(size));
    size_t done = 0;
    while (done < bytes.size()) {
        ULONG read = 0;
        const HRESULT hr = stream->Read(bytes.data() + done, static_cast<ULONG>(bytes.size() - done), &read);
        if (FAILED(hr)) return FALSE;
        if (read == 0) break;
        done += read;
    }
    if (done != bytes.size()) return FALSE;  // shorter than it said: not the whole data
    return TakeFieldData(field, bytes.data(), bytes.size(), same);
}

BOOL ReadBinaryData(IAttach* attach, CFieldInformation* field, CString& error, BOOL* same) {
    Held<IStream> stream;
    const HRESULT hr = attach->OpenProperty(PR_ATTACH_DATA_BIN, &IID_IStream, 0, 0, stream.OutUnknown());
    if (FAILED(hr) || !stream) {
        error = MapiText(attach, FAILED(hr) ? hr : MAPI_E_NOT_FOUND);
        return FALSE;
    }
    if (!ReadStreamIntoField(stream.Get(), field, same)) {
        error = MapiText(attach, MAPI_E_CALL_FAILED);
        return FALSE;
    }
    return TRUE;
}

BOOL ReadOleData(IAttach* attach, CFieldInformation* field, CString& error, BOOL* same) {
    for (ULONG tag : {PR_ATTACH_DATA_OBJ, PR_ATTACH_DATA_BIN}) {
        Held<IStream> stream;
        if (SUCCEEDED(attach->OpenProperty(tag, &IID_IStreamDocfile, 0, 0, stream.OutUnknown())) && stream) {
            if (ReadStreamIntoField(stream.Get(), field, same)) return TRUE;
            error = MapiText(attach, MAPI_E_CALL_FAILED);
            return FALSE;
        }
    }
    return ReadOleStorage(attach, field, error, same);
}

BOOL ReadOleStorage(IAttach* attach, CFieldInformation* field, CString& error, BOOL* same) {
    Held<IStorage> source;
    HRESULT hr = attach->OpenProperty(PR_ATTACH_DATA_OBJ, &IID_IStorage, 0, 0, source.OutUnknown());
    if (FAILED(hr) || !source) {
        error = MapiText(attach, FAILED(hr) ? hr : MAPI_E_NOT_FOUND);
        return FALSE;
    }
    CMemStorage memory;
    IStorage* copy = memory.CreateFromStorage(source.Get());
    if (!copy) {
        hr = memory.GetLastResult();
        error = MapiText(attach, FAILED(hr) ? hr : E_FAIL);
        return FALSE;
    }
    copy->Release();
    if (!TakeMemStorage(memory, field, same)) {
        error = MapiText(attach, MAPI_E_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    return TRUE;
}

BOOL ReadEmbeddedMessage(IAttach* attach, CFieldInformation* field, CString& error, BOOL* same) {
    Held<IMessage> embedded;
    HRESULT hr = attach->OpenProperty(PR_ATTACH_DATA_OBJ, &IID_IMessage, 0, 0, embedded.OutUnknown());
    if (FAILED(hr) || !embedded) {
        error = CString(kInvalidMessageAttachment) + MapiText(attach, FAILED(hr) ? hr : MAPI_E_NOT_FOUND);
        return FALSE;
    }
    HeldSession session;
    if (FAILED(OpenIMsgSession(MAPIGetDefaultMalloc(), 0, session.Out())) || !session.Get()) {
        error = CString(kInvalidMessageAttachment) + L"Can't open OpenIMsgSession";
        return FALSE;
    }
    // A field that holds this very message (its save times aside) stays as it is.
    const BOOL held = FieldHoldsMessage(session.Get(), field, embedded.Get());
    if (same || held) {
        if (same) *same = held;
        else field->SetModified(FALSE);
        return TRUE;
    }
    CMemStorage memory;
    Held<IStorage> storage;
    *storage.Out() = memory.CreateFromStorage(nullptr);
    if (!storage) {
        error = CString(kInvalidMessageAttachment) + L"Can't create MemStorage";
        return FALSE;
    }
    {
        Held<IMessage> copy;
        hr = OpenIMsgOnIStg(session.Get(), MAPIAllocateBuffer, MAPIAllocateMore, MAPIFreeBuffer,
                            MAPIGetDefaultMalloc(), nullptr, storage.Get(), nullptr, 0, 0, copy.Out());
        if (FAILED(hr) || !copy) {
            error = CString(kInvalidMessageAttachment) + L"Can't open OpenIMsgOnIStg";
            return FALSE;
        }
        LPSPropProblemArray problems = nullptr;
        hr = embedded->CopyTo(0, nullptr, nullptr, 0, nullptr, &IID_IMessage, copy.Get(), 0, &problems);
        MAPIFreeBuffer(problems);
        if (FAILED(hr)) {
            error = CString(kInvalidMessageAttachment) + MapiText(embedded.Get(), hr);
            return FALSE;
        }
        hr = copy->SaveChanges(FORCE_SAVE | MAPI_DEFERRED_ERRORS);
        if (FAILED(hr)) {
            error = CString(kInvalidMessageAttachment) + MapiText(copy.Get(), hr);
            return FALSE;
        }
    }
    hr = storage->Commit(STGC_DEFAULT);
    if (FAILED(hr)) {
        error = CString(kInvalidMessageAttachment) + MapiText(attach, hr);
        return FALSE;
    }
    if (!TakeMemStorage(memory, field, same)) {
        error = CString(kInvalidMessageAttachment) + L"Can't create MemStorage";
        return FALSE;
    }
    return TRUE;
}

BOOL ReadAttachmentData(CFieldInformation* field, ULONG dataTag, int method, IAttach* attach, CString& error) {
    switch (dataTag) {
        case PR_ATTACH_DATA_OBJ:
            return method == ATTACH_EMBEDDED_MSG ? ReadEmbeddedMessage(attach, field, error)
                                                 : ReadOleData(attach, field, error);
        case PR_ATTACH_DATA_BIN: return ReadBinaryData(attach, field, error);
        case PR_ATTACH_PATHNAME_W: {
            // The path of a by-reference attachment, as Outlook keeps it.
            LPSPropValue prop = nullptr;
            if (FAILED(HrGetOneProp(attach, PR_ATTACH_PATHNAME_W, &prop)) || !prop) {
                MAPIFreeBuffer(prop);
                return TRUE;
            }
            const CString path = prop->Value.lpszW ? prop->Value.lpszW : L"";
            MAPIFreeBuffer(prop);
            if (path.IsEmpty()) return TRUE;
            CBlob loaded;
            if (loaded.LoadFromFile(path) < 0) return TRUE;
            return TakeFieldData(field, loaded.GetData(), loaded.GetSize());
        }
        default: return TRUE;
    }
}

// ---- field into the attachment ---------------------------------------------------------------------

HRESULT SetBinaryProp(IAttach* attach, ULONG tag, const CFieldInformation* field) {
    size_t size = 0;
    const BYTE* bytes = FieldBytes(field, size);
    SPropValue value{};
    value.ulPropTag = tag;
    value.Value.bin.cb = static_cast<ULONG>(size);
    value.Value.bin.lpb = const_cast<LPBYTE>(bytes);
    return HrSetOneProp(attach, &value);
}

BOOL WriteEmbeddedMessage(IAttach* attach, CFieldInformation* field, CString& error) {
    size_t size = 0;
    const BYTE* bytes = FieldBytes(field, size);
    GlobalCopy block(bytes, size);
    CMemStorage memory;
    Held<IStorage> source;
    if (block.Get()) *source.Out() = memory.CreateFromHandle(block.Get(), nullptr);
    if (!source) {
        error = L"Can't create MemStorageFromHandle";
        return FALSE;
    }
    HeldSession session;
    if (FAILED(OpenIMsgSession(MAPIGetDefaultMalloc(), 0, session.Out())) || !session.Get()) {
        error = L"Can't open OpenIMsgSession";
        return FALSE;
    }
    Held<IMessage> message;
    HRESULT hr = OpenIMsgOnIStg(session.Get(), MAPIAllocateBuffer, MAPIAllocateMore, MAPIFreeBuffer,
                                MAPIGetDefaultMalloc(), nullptr, source.Get(), nullptr, 0, 0, message.Out());
    if (FAILED(hr) || !message) {
        error = L"Can't open OpenIMsgOnIStg";
        return FALSE;
    }
    // The row's message is readable: only now is the attachment's own replaced.
    Held<IMessage> target;
    hr = attach->OpenProperty(PR_ATTACH_DATA_OBJ, &IID_IMessage, 0, MAPI_CREATE | MAPI_MODIFY, target.OutUnknown());
    if (FAILED(hr) || !target) {
        error = MapiText(attach, FAILED(hr) ? hr : MAPI_E_NOT_FOUND);
        return FALSE;
    }
    LPSPropProblemArray problems = nullptr;
    hr = message->CopyTo(0, nullptr, nullptr, 0, nullptr, &IID_IMessage, target.Get(), 0, &problems);
    MAPIFreeBuffer(problems);
    if (FAILED(hr)) {
        error = MapiText(message.Get(), hr);
        return FALSE;
    }
    hr = target->SaveChanges(FORCE_SAVE | MAPI_DEFERRED_ERRORS);
    if (FAILED(hr)) {
        error = MapiText(target.Get(), hr);
        return FALSE;
    }
    return TRUE;
}

BOOL WriteOleStorage(IAttach* attach, CFieldInformation* field, CString& error) {
    size_t size = 0;
    const BYTE* bytes = FieldBytes(field, size);
    GlobalCopy block(bytes, size);
    CMemStorage memory;
    Held<IStorage> source;
    if (block.Get()) *source.Out() = memory.CreateFromHandle(block.Get(), nullptr);
    if (!source) {
        error = L"Can't create storage from binary:Invalid attachment object";
        return FALSE;
    }
    Held<IStorage> target;
    HRESULT hr = attach->OpenProperty(PR_ATTACH_DATA_OBJ, &IID_IStorage, 0, MAPI_CREATE | MAPI_MODIFY,
                                      target.OutUnknown());
    if (FAILED(hr) || !target) {
        error = MapiText(attach, FAILED(hr) ? hr : MAPI_E_NOT_FOUND);
        return FALSE;
    }
    hr = source->CopyTo(0, nullptr, nullptr, target.Get());
    if (SUCCEEDED(hr)) hr = target->Commit(STGC_OVERWRITE);
    if (FAILED(hr)) {
        error = MapiText(attach, hr);
        return FALSE;
    }
    return TRUE;
}

// ---- extracted files -----------------------------------------------------------------------------

CString EscapeExtractionKeyValue(const CString& value) {
    static const wchar_t kEscaped[] = L"/?<>\\:*|\"_%";
    CString out;
    for (int i = 0; i < value.GetLength(); ++i) {
        const wchar_t c = value[i];
        if (c < 0x20 || std::wcschr(kEscaped, c)) {
            CString hex;
            hex.Format(L"%%%02X", static_cast<unsigned>(c) & 0xFFFF);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

CString BuildExtractionPrefix(const CMapWordToString& key, BOOL& emptyValue) {
    emptyValue = FALSE;
    CString prefix;
    for (POSITION pos = key.GetStartPosition(); pos;) {
        WORD id = 0;
        CString value;
        key.GetNextAssoc(pos, id, value);
        if (value.IsEmpty()) {
            emptyValue = TRUE;
            return CString();
        }
        prefix += EscapeExtractionKeyValue(value) + L"_";
    }
    return prefix;
}

CString BuildExtractionFileName(const CString& prefix, const CString& longName, const CString& shortName,
                                const CString& displayName, int method) {
    CString name = longName;
    if (name.IsEmpty()) name = shortName;
    if (name.IsEmpty()) {
        name = displayName.Left(50);
        if (method == ATTACH_EMBEDDED_MSG && name.Find(L".msg") < 0) name += L".msg";
    }
    return StripInvalidFileNameChars(prefix + name);
}

CString BuildExtractionFullPath(const CString& folder, const CString& fileName) {
    CString path = folder;
    if (path.Right(1) != L"\\") path += L"\\";
    return path + fileName;
}

BOOL WriteExtractedFile(const CString& folder, const CString& path, CFieldInformation* field, CString& error,
                        BOOL* written) {
    if (written) *written = FALSE;
    if (!orv::IsPathInsideFolder(path, folder)) {
        error = CString(kCantWriteFile) + path;
        return FALSE;
    }
    size_t size = 0;
    const BYTE* bytes = FieldBytes(field, size);
    {
        // A file that already holds these bytes stays as it is.
        CFile existing;
        if (existing.Open(path, CFile::modeRead | CFile::shareDenyNone) && existing.GetLength() == size) {
            std::vector<BYTE> held(size);
            UINT read = 0;
            try {
                read = size ? existing.Read(held.data(), static_cast<UINT>(size)) : 0;
            } catch (CException* e) {
                e->Delete();
                read = static_cast<UINT>(-1);
            }
            if (read == size && (size == 0 || std::memcmp(held.data(), bytes, size) == 0)) return TRUE;
        }
    }
    CFile file;
    CFileException failure;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive, &failure)) {
        error = GetFileExceptionText(path, failure);
        if (error.IsEmpty()) error = CString(kCantWriteFile) + path;
        return FALSE;
    }
    try {
        if (size) file.Write(bytes, static_cast<UINT>(size));
        file.Close();
    } catch (CException* e) {
        e->Delete();
        error = CString(kCantWriteFile) + path;
        return FALSE;
    }
    if (written) *written = TRUE;
    return TRUE;
}

BOOL IsLoadablePath(const CString& path, int method, const CString& folder) {
    if (path.IsEmpty()) return FALSE;
    if (method == ATTACH_BY_REFERENCE || method == ATTACH_BY_REF_RESOLVE || method == ATTACH_BY_REF_ONLY) return TRUE;
    return !folder.IsEmpty() && orv::IsPathInsideFolder(path, folder);
}

int DeleteExtractedFiles(const CString& prefix, int attachmentNumber, const CString& folder,
                         const CMapStringToString* keep, int* readOnlyFiles) {
    if (readOnlyFiles) *readOnlyFiles = 0;
    if (prefix.IsEmpty() || folder.IsEmpty()) return 0;
    CString head = StripInvalidFileNameChars(prefix);
    if (head != prefix) return 0;  // a prefix that names other rows' files too
    if (attachmentNumber >= 0) {
        CString number;
        number.Format(L"%d_", attachmentNumber);
        head += number;
    }
    const CString directory = BuildExtractionFullPath(folder, L"");
    CStringArray doomed;
    WIN32_FIND_DATAW found{};
    HANDLE find = FindFirstFileW(directory + head + L"*.*", &found);
    if (find == INVALID_HANDLE_VALUE) return 0;
    do {
        const CString name = found.cFileName;
        if (name == L"." || name == L".." || (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
        // Exactly this row's names: the prefix (compared with case), then the number and "_".
        if (name.Left(head.GetLength()) != head) continue;
        if (attachmentNumber < 0) {
            int at = head.GetLength();
            while (at < name.GetLength() && name[at] >= L'0' && name[at] <= L'9') ++at;
            if (at == head.GetLength() || at >= name.GetLength() || name[at] != L'_') continue;
        }
        const CString path = directory + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
            if (readOnlyFiles) ++*readOnlyFiles;
            continue;
        }
        CString kept;
        if (keep && keep->Lookup(path, kept)) continue;
        if (!orv::IsPathInsideFolder(path, folder)) continue;
        doomed.Add(path);
    } while (FindNextFileW(find, &found));
    FindClose(find);
    int deleted = 0;
    for (INT_PTR i = 0; i < doomed.GetSize(); ++i)
        if (DeleteFileW(doomed[i])) ++deleted;
    return deleted;
}

}  // namespace itemhold
