// The framework's image list over the window layer's. See afx/imagelist.h.
#include "afx/imagelist.h"

#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace {

// The objects that hold lists, by handle (process-wide: a list may be set on one thread's
// control and read on another's).
std::mutex& g_holdersMutex = *new std::mutex();  // never freed, as the map
auto* g_holders = new std::map<HIMAGELIST, CImageList*>();

void Hold(HIMAGELIST list, CImageList* object) {
    std::lock_guard<std::mutex> lock(g_holdersMutex);
    (*g_holders)[list] = object;
}

void LetGo(HIMAGELIST list, const CImageList* object) {
    std::lock_guard<std::mutex> lock(g_holdersMutex);
    auto it = g_holders->find(list);
    if (it != g_holders->end() && it->second == object) g_holders->erase(it);
}

HBITMAP HandleOf(const CBitmap* bitmap) { return bitmap ? static_cast<HBITMAP>(bitmap->m_hObject) : nullptr; }

}  // namespace

CImageList* TemporaryImageList(HIMAGELIST list) {
    thread_local std::map<HIMAGELIST, std::unique_ptr<CImageList>> wrappers;
    auto& slot = wrappers[list];
    if (!slot) slot = std::make_unique<CImageList>();
    slot->m_owned = false;
    slot->m_hImageList = list;
    return slot.get();
}

CImageList::~CImageList() {
    if (m_owned) DeleteImageList();
}

BOOL CImageList::Create(int cx, int cy, UINT flags, int initial, int grow) {
    if (m_hImageList) return FALSE;
    HIMAGELIST list = ImageList_Create(cx, cy, flags, initial, grow);
    return list ? Attach(list) : FALSE;
}

BOOL CImageList::Attach(HIMAGELIST list) {
    if (m_hImageList || !list) return FALSE;
    m_hImageList = list;
    m_owned = true;
    Hold(list, this);
    return TRUE;
}

HIMAGELIST CImageList::Detach() {
    if (m_hImageList) LetGo(m_hImageList, this);
    return std::exchange(m_hImageList, nullptr);
}

BOOL CImageList::DeleteImageList() {
    if (!m_hImageList) return FALSE;
    return ImageList_Destroy(Detach());
}

CImageList* CImageList::FromHandle(HIMAGELIST list) {
    if (!list) return nullptr;
    {
        std::lock_guard<std::mutex> lock(g_holdersMutex);
        if (auto it = g_holders->find(list); it != g_holders->end()) return it->second;
    }
    return TemporaryImageList(list);
}

int CImageList::Add(CBitmap* image, CBitmap* mask) { return ImageList_Add(m_hImageList, HandleOf(image), HandleOf(mask)); }
int CImageList::Add(CBitmap* image, COLORREF mask) { return ImageList_AddMasked(m_hImageList, HandleOf(image), mask); }
int CImageList::Add(HICON icon) { return ImageList_AddIcon(m_hImageList, icon); }
int CImageList::Replace(int index, HICON icon) { return ImageList_ReplaceIcon(m_hImageList, index, icon); }
BOOL CImageList::Remove(int index) { return ImageList_Remove(m_hImageList, index); }
int CImageList::GetImageCount() const { return ImageList_GetImageCount(m_hImageList); }
BOOL CImageList::GetImageSize(int* cx, int* cy) const { return ImageList_GetIconSize(m_hImageList, cx, cy); }
UINT CImageList::GetFlags() const { return orv::ImageListFlags(m_hImageList); }
BOOL CImageList::SetOverlayImage(int image, int overlay) { return ImageList_SetOverlayImage(m_hImageList, image, overlay); }
BOOL CImageList::Draw(CDC* dc, int image, POINT pt, UINT style) {
    return ImageList_Draw(m_hImageList, image, dc ? dc->m_hDC : nullptr, pt.x, pt.y, style);
}
BOOL CImageList::DrawEx(CDC* dc, int image, POINT pt, SIZE size, COLORREF bk, COLORREF fg, UINT style) {
    return ImageList_DrawEx(m_hImageList, image, dc ? dc->m_hDC : nullptr, pt.x, pt.y, size.cx, size.cy, bk, fg, style);
}
HICON CImageList::ExtractIcon(int image) { return ImageList_GetIcon(m_hImageList, image, ILD_NORMAL); }
COLORREF CImageList::SetBkColor(COLORREF color) { return ImageList_SetBkColor(m_hImageList, color); }
COLORREF CImageList::GetBkColor() const { return ImageList_GetBkColor(m_hImageList); }
