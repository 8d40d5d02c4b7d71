#include "afx/imagelist.h"

BOOL CImageList::Create(int cx, int cy, UINT flags, int initial, int grow) {
    if (m_hImageList || cx <= 0 || cy <= 0 || initial < 0 || grow < 0) return FALSE;
    m_cx = cx;
    m_cy = cy;
    m_flags = flags;
    m_images.clear();
    m_images.reserve(static_cast<std::size_t>(initial));
    // The handle only has to be unique and non-null: the object's own address serves.
    m_hImageList = reinterpret_cast<HIMAGELIST>(this);
    return TRUE;
}

BOOL CImageList::DeleteImageList() {
    if (!m_hImageList) return FALSE;
    m_hImageList = nullptr;
    m_images.clear();
    m_cx = m_cy = 0;
    m_flags = 0;
    return TRUE;
}

int CImageList::Add(void* image) {
    if (!m_hImageList) return -1;
    m_images.push_back(image);
    return static_cast<int>(m_images.size()) - 1;
}

BOOL CImageList::Remove(int index) {
    if (!m_hImageList) return FALSE;
    if (index == -1) {
        m_images.clear();
        return TRUE;
    }
    if (index < 0 || index >= GetImageCount()) return FALSE;
    m_images.erase(m_images.begin() + index);
    return TRUE;
}

BOOL CImageList::GetImageSize(int* cx, int* cy) const {
    if (!m_hImageList || !cx || !cy) return FALSE;
    *cx = m_cx;
    *cy = m_cy;
    return TRUE;
}
