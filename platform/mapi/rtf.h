// RTF bodies: the compressed-RTF format of PR_RTF_COMPRESSED, WrapCompressedRTFStream and
// RTFSync.
//
// Format. A compressed-RTF value is a 16-byte header of four little-endian 32-bit fields
// (compressed size = byte count after this first field, raw size = byte count of the RTF,
// magic, CRC) followed by the content. Magic "LZFu" (0x75465A4C): the content is
// compressed against a 4096-byte dictionary that starts with a fixed 207-byte RTF
// preamble; the CRC (CRC-32 of polynomial 0xEDB88320, initial value 0, no final
// inversion) covers the compressed content. Magic "MELA" (0x414C454D): the content is the
// RTF itself and the CRC is 0.
// - orv::mapi::rtf::Compress gives the "LZFu" form (greedy longest match; of several
//   equally long ones the oldest), or the "MELA" form when `uncompressed`.
// - orv::mapi::rtf::Decompress reads either form: MAPI_E_NOT_FOUND for no bytes at all,
//   MAPI_E_CORRUPT_DATA for a short header, an unknown magic, a compressed size beyond
//   the bytes given, a wrong CRC, or content that ends before the raw size is reached.
//   Bytes after the compressed size are ignored; "LZFu" output beyond the raw size is
//   dropped. A "MELA" CRC is not checked.
//
// WrapCompressedRTFStream(stream, flags, out):
// - without MAPI_MODIFY the whole stream (from its position) is read and decompressed at
//   once; the answer is a read-only stream over the RTF, or the error of Decompress (or of
//   the stream's Read). STORE_UNCOMPRESSED_RTF does not matter for reading: the header
//   tells the form.
// - with MAPI_MODIFY the answer is an empty writable stream; its Commit (and its last
//   Release after writes that were not committed) encodes what was written, as "MELA"
//   with STORE_UNCOMPRESSED_RTF, else as "LZFu", and writes it over the given stream from
//   position 0 (the stream is cut to that size). The given stream itself is not committed:
//   committing a property stream stays the caller's step. The wrapper keeps a reference to
//   the given stream.
// - MAPI_E_INVALID_PARAMETER for a null stream or out-pointer; MAPI_E_UNKNOWN_FLAGS for
//   other flags than MAPI_MODIFY, STORE_UNCOMPRESSED_RTF and MAPI_DEFERRED_ERRORS.
//
// RTFSync(message, flags, updated) brings the plain body and the RTF body of a message into
// step; it changes properties only (the caller saves the message):
// - RTF_SYNC_RTF_CHANGED: PR_BODY_W becomes the text of the RTF in PR_RTF_COMPRESSED (see
//   RtfToText). Without an RTF body nothing changes; a corrupt one gives
//   MAPI_E_CORRUPT_DATA.
// - RTF_SYNC_BODY_CHANGED (without RTF_SYNC_RTF_CHANGED): PR_RTF_COMPRESSED becomes an RTF
//   document of the text of PR_BODY_W (an empty document when there is none), in the form
//   the message's store keeps (PR_STORE_SUPPORT_MASK with STORE_UNCOMPRESSED_RTF: "MELA").
// - Either way PR_RTF_IN_SYNC becomes TRUE. *updated (optional) tells whether a property
//   was changed. Flags 0 change nothing. MAPI_E_INVALID_PARAMETER without a message,
//   MAPI_E_UNKNOWN_FLAGS for other flags; failures of the message's calls pass through.
//
// RtfToText gives the text an RTF document shows: groups of destinations that hold no
// text (font, colour and style tables, document information, pictures, objects, headers
// and footers, field instructions, "\*" destinations) are skipped; \par and \line give
// "\r\n", \tab a tab, \'hh a character of the document's ANSI code page (\ansicpg; 1252 by
// default, other code pages read as Latin-1), \uN the character N followed by \ucN
// skipped fallback characters; line breaks of the source are not text. TextToRtf gives an
// RTF document that shows a text: \ { } escaped, line breaks as \par, characters beyond
// ASCII as \uN with "?" as fallback.
#pragma once

#include <string>
#include <vector>

#include "mapi/mapidefs.h"

#define RTF_SYNC_RTF_CHANGED ((ULONG)0x00000001)
#define RTF_SYNC_BODY_CHANGED ((ULONG)0x00000002)

ORV_PLATFORM_API HRESULT WrapCompressedRTFStream(LPSTREAM lpCompressedRTFStream, ULONG ulFlags,
                                                 LPSTREAM* lpUncompressedRTFStream);
ORV_PLATFORM_API HRESULT RTFSync(LPMESSAGE lpMessage, ULONG ulFlags, BOOL* lpfMessageUpdated);

namespace orv::mapi::rtf {

constexpr ULONG kMagicCompressed = 0x75465A4C;    // "LZFu"
constexpr ULONG kMagicUncompressed = 0x414C454D;  // "MELA"

ORV_PLATFORM_API std::vector<BYTE> Compress(const std::vector<BYTE>& rtf, bool uncompressed = false);
ORV_PLATFORM_API HRESULT Decompress(const std::vector<BYTE>& data, std::vector<BYTE>& rtf);
// CRC-32 of the format over `cb` bytes, continuing from `crc`.
ORV_PLATFORM_API ULONG Crc32(const BYTE* data, size_t cb, ULONG crc = 0);

ORV_PLATFORM_API std::wstring RtfToText(const std::string& rtf);
ORV_PLATFORM_API std::string TextToRtf(const std::wstring& text);

}  // namespace orv::mapi::rtf
