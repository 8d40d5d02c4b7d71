// The data of one MAPI attachment moved to and from the binary field of an attachment row,
// by the attachment's method, and the files that attachments are extracted to.
//
// Methods (PR_ATTACH_METHOD) and the property that holds the data (AttachmentDataTag):
//   0 none, 1 by value                          PR_ATTACH_DATA_BIN   the bytes
//   2 by reference, 3 resolve, 4 reference only PR_ATTACH_PATHNAME_W the bytes of the named file
//   5 embedded message                          PR_ATTACH_DATA_OBJ   the message as a storage image
//   6 OLE object                                PR_ATTACH_DATA_OBJ   the object's storage image
// Another method leaves the caller's tag. A storage image is the memory block of a storage
// in memory (CMemStorage), so the same message or object always gives the same bytes.
//
// Data into a field (the field's long-value buffer, CFieldInformation::GetBlob):
// - Bytes that equal the field's (size and content) leave it alone and mark it unchanged
//   (SetModified(FALSE)); other bytes replace the value and mark it changed. An empty value
//   leaves no block. In compare mode (`same` given) nothing is taken: *same says whether the
//   bytes equal the field's.
// - ReadStreamIntoField reads the stream whole (its size from Stat). ReadBinaryData opens
//   PR_ATTACH_DATA_BIN as a stream. ReadOleData opens PR_ATTACH_DATA_OBJ, then
//   PR_ATTACH_DATA_BIN, as IID_IStreamDocfile and reads that stream; without either it is
//   ReadOleStorage: PR_ATTACH_DATA_OBJ opened as IID_IStorage and copied into a storage in
//   memory. ReadEmbeddedMessage copies the embedded message (PR_ATTACH_DATA_OBJ as
//   IID_IMessage, read only) into a message on a storage in memory (a message session of its
//   own, saved with FORCE_SAVE | MAPI_DEFERRED_ERRORS) and takes that storage's image. A
//   save stamps its time into a message, so messages are compared by content instead
//   (orv::mapi::SameMessageContent): a field whose image holds the same message counts as
//   the same.
// - ReadAttachmentData picks by data tag: PR_ATTACH_DATA_OBJ (method 5 the embedded message,
//   else the OLE data), PR_ATTACH_DATA_BIN, PR_ATTACH_PATHNAME_W (the file the attachment's
//   path names; a missing property or an unreadable file loads nothing), any other tag reads
//   nothing (TRUE).
// Field into the attachment:
// - WriteEmbeddedMessage opens the field's image as a message and copies it into the
//   attachment's embedded message (opened with MAPI_CREATE | MAPI_MODIFY), then saves that;
//   the image is checked before the attachment's message is touched.
// - WriteOleStorage copies the field's image into PR_ATTACH_DATA_OBJ opened as IID_IStorage
//   (MAPI_CREATE | MAPI_MODIFY) and commits it with STGC_OVERWRITE; bytes that are no storage
//   give "Can't create storage from binary:Invalid attachment object" and leave the
//   attachment alone.
// Every operation answers FALSE with the error text on failure (MAPI failures with the text
// of GetMapiErrorText) and releases what it opened on every path.
//
// Extracted files:
// - EscapeExtractionKeyValue: a key value as it stands in a file name. Characters that file
//   names cannot hold (/ ? < > \ : * | "), the separator "_" and the escape "%" itself are
//   written as "%" and two hexadecimal digits, so that the names of two rows never run into
//   each other (the keys 1 and "1_2" would otherwise both start "1_"); any other value stays
//   as it is.
// - BuildExtractionPrefix(key map): every value escaped and followed by "_", in the map's
//   iteration order (key 1042 gives "1042_"); an empty value sets the flag and gives "".
// - BuildExtractionFileName: prefix + the long file name, else the short file name, else
//   the display name cut to 50 characters (an embedded message's with ".msg" added unless
//   it holds ".msg"), with the characters file names cannot hold removed.
// - BuildExtractionFullPath: the folder, "\" when it does not end in one, the name.
// - WriteExtractedFile(folder, path, field): the path must lie inside the folder once both
//   are resolved (no "..", no link out of it), else "Can't write file:" + path. A file with
//   the field's very bytes is left alone; otherwise the file is written (*written says
//   which). The text of a file
//   failure is that of GetFileExceptionText, else "Can't write file:" + path.
// - IsLoadablePath(path, method, folder): a path of a row names a file this system may read
//   into an attachment only for the by-reference methods (2, 3, 4) or when it lies inside
//   the extraction folder.
// - DeleteExtractedFiles(prefix, attachment number or -1, folder, keep set): deletes the
//   files of one row (every attachment, or the one number) in the folder: the names that
//   start with the prefix, then the number (any decimal number for -1) and "_". Files whose
//   full path is in the keep set stay; read-only files stay and are counted; only files
//   inside the folder once resolved are deleted. Answers the files deleted.
#pragma once

#include "base/collections.h"
#include "base/cstring.h"
#include "framework/core/records.h"
#include "mapi/mapidefs.h"

class CFieldInformation;

namespace itemhold {

inline constexpr const wchar_t* kCantWriteFile = L"Can't write file:";
inline constexpr const wchar_t* kCantReadFile = L"Can't read file:";
inline constexpr const wchar_t* kInvalidMessageAttachment = L"Invalid Message Attachment:";

// The data tag of a method; `unknown` for a method outside 0-6.
ULONG AttachmentDataTag(int method, ULONG unknown);
// The data tag and method of an attachment: the given method, else PR_ATTACH_METHOD (0 when
// missing). FALSE when the method cannot be read; `tag` stays the caller's for a method
// outside 0-6.
BOOL GetAttachmentDataTag(IAttach* attach, const int* method, ULONG& tag, int& methodOut);

// Whether the field's value holds exactly these bytes.
BOOL FieldDataEquals(const CFieldInformation* field, const void* data, size_t size);
// Takes the bytes into the field as described above (compare mode with `same`).
BOOL TakeFieldData(CFieldInformation* field, const void* data, size_t size, BOOL* same = nullptr);

BOOL ReadStreamIntoField(IStream* stream, CFieldInformation* field, BOOL* same = nullptr);
BOOL ReadBinaryData(IAttach* attach, CFieldInformation* field, CString& error, BOOL* same = nullptr);
BOOL ReadOleData(IAttach* attach, CFieldInformation* field, CString& error, BOOL* same = nullptr);
BOOL ReadOleStorage(IAttach* attach, CFieldInformation* field, CString& error, BOOL* same = nullptr);
BOOL ReadEmbeddedMessage(IAttach* attach, CFieldInformation* field, CString& error, BOOL* same = nullptr);
BOOL ReadAttachmentData(CFieldInformation* field, ULONG dataTag, int method, IAttach* attach, CString& error);
BOOL WriteEmbeddedMessage(IAttach* attach, CFieldInformation* field, CString& error);
BOOL WriteOleStorage(IAttach* attach, CFieldInformation* field, CString& error);
// The field's bytes as the binary value of a data property (HrSetOneProp).
HRESULT SetBinaryProp(IAttach* attach, ULONG tag, const CFieldInformation* field);

CString EscapeExtractionKeyValue(const CString& value);
CString BuildExtractionPrefix(const CMapWordToString& key, BOOL& emptyValue);
CString BuildExtractionFileName(const CString& prefix, const CString& longName, const CString& shortName,
                                const CString& displayName, int method);
CString BuildExtractionFullPath(const CString& folder, const CString& fileName);
BOOL WriteExtractedFile(const CString& folder, const CString& path, CFieldInformation* field, CString& error,
                        BOOL* written = nullptr);
BOOL IsLoadablePath(const CString& path, int method, const CString& folder);
int DeleteExtractedFiles(const CString& prefix, int attachmentNumber, const CString& folder,
                         const CMapStringToString* keep, int* readOnlyFiles);

}  // namespace itemhold
