// Candidate rows for an item of the first synchronisation: the search columns, the candidate
// query, walking its rows and joining the chosen row to the item.
#include "itemhold/itemholdobj.h"
#include "itemhold/itemwrapper.h"
#include "itemhold/primkeyarray.h"

namespace itemhold {

// Not built yet.
STDMETHODIMP CItemhold::FindCandidates(IDispatch*, BSTR*, BSTR*, VARIANT*, VARIANT*, int*, BSTR*) { return E_NOTIMPL; }
STDMETHODIMP CItemhold::SetSearchColsForFindCandidates(VARIANT*, VARIANT_BOOL) { return E_NOTIMPL; }
STDMETHODIMP CItemhold::GetNextCandidate(BSTR*, BSTR*, VARIANT*, VARIANT*, VARIANT_BOOL*) { return E_NOTIMPL; }
STDMETHODIMP CItemhold::AssocCandidate(IDispatch*, BSTR*, BSTR*) { return E_NOTIMPL; }

}  // namespace itemhold
