// MAPI helper functions: whole-table reads, single properties, row and address-list
// freeing, and hexadecimal text of binary values.
//
// - HrQueryAllRows sets the columns, restriction and sort order when given, seeks to the
//   beginning and reads every row (at most crowsMax when that is not 0; more rows give
//   MAPI_E_TABLE_TOO_BIG). The row set is freed with FreeProws.
// - HrGetOneProp reads one property into a buffer from MAPIAllocateBuffer; a missing
//   property gives MAPI_E_NOT_FOUND and no buffer. HrSetOneProp sets one property (the
//   object is not saved).
// - FreeProws frees each row's property array and then the row set; FreePadrlist the
//   same for an address list. Both accept null.
// - HexFromBin writes 2 upper-case hex digits per byte and a terminating NUL
//   (the buffer must hold 2*cb+1 characters). FBinFromHex reads hex text (either case)
//   into a buffer of at least length/2 bytes; it answers FALSE, writing nothing usable, for
//   an odd length or a character that is not a hex digit. ScBinFromHexBounded reads at
//   most cb bytes' worth of text into a buffer of cb bytes: S_OK, or
//   MAPI_E_INVALID_PARAMETER for bad text or text longer than the buffer.
// - WrapCompressedRTFStream and RTFSync: see mapi/rtf.h.
// - PpropFindProp finds the value with the given tag in an array (when the tag's type is
//   PT_UNSPECIFIED only the id is compared); null when absent.
#pragma once

#include "mapi/mapialloc.h"
#include "mapi/mapidefs.h"
#include "mapi/rtf.h"

ORV_PLATFORM_API HRESULT HrQueryAllRows(LPMAPITABLE lpTable, LPSPropTagArray lpPropTags, LPSRestriction lpRestriction,
                                        LPSSortOrderSet lpSortOrderSet, LONG crowsMax, LPSRowSet* lppRows);
ORV_PLATFORM_API HRESULT HrGetOneProp(LPMAPIPROP lpMapiProp, ULONG ulPropTag, LPSPropValue* lppProp);
ORV_PLATFORM_API HRESULT HrSetOneProp(LPMAPIPROP lpMapiProp, LPSPropValue lpProp);
ORV_PLATFORM_API void FreeProws(LPSRowSet lpRows);
ORV_PLATFORM_API void FreePadrlist(LPADRLIST lpAdrList);
ORV_PLATFORM_API void HexFromBin(LPBYTE pb, int cb, LPTSTR sz);
ORV_PLATFORM_API BOOL FBinFromHex(LPTSTR sz, LPBYTE pb);
ORV_PLATFORM_API SCODE ScBinFromHexBounded(LPTSTR sz, LPBYTE pb, ULONG cb);
ORV_PLATFORM_API LPSPropValue PpropFindProp(LPSPropValue lpPropArray, ULONG cValues, ULONG ulPropTag);
