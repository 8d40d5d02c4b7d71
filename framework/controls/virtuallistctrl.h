// CVirtualListCtrl: a column-customising grid (gridcolcustomize.h) over an owner-data list
// view (LVS_OWNERDATA) whose rows are the entries of two arrays the owner fills directly:
// `m_texts` (one text per row) and `m_images` (the row's image in the list's small image
// list). Long message logs use it: the list draws only the rows it shows. Columns, their
// widths in the profile, the header menu and the export are those of the column-customising
// grid.
//
// - Appending (the owner): add the text and the image, then SetRowCount, which gives the list
//   the number of texts without invalidating or scrolling it.
// - Display: column 0 shows the first kFirstColumnChars characters of the text (less when the
//   list's buffer is smaller), column 1 the rest of a longer text; the image is the row's
//   image. A request for a row beyond the texts (a row count set too high) gets nothing.
// - ResetContent empties both arrays and the list.
#pragma once

#include "framework/controls/gridcolcustomize.h"

class CVirtualListCtrl : public CGridColCustomize {
    DECLARE_DYNAMIC(CVirtualListCtrl)

public:
    static constexpr int kFirstColumnChars = 259;

    CVirtualListCtrl();

    virtual int GetTextCount() const { return static_cast<int>(m_texts.GetSize()); }
    void SetRowCount();
    void ResetContent() override;

    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

    CStringArray m_texts;
    CDWordArray m_images;
};
