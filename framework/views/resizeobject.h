// CResizeObject: keeps the children of one window in place when the window changes size.
//
// Each registered child has a RESIZEINFO: its margins (left and top edges; the initial
// client's right and bottom minus its right and bottom edges), its rectangle in the parent's
// client coordinates at registration, its rule and its handle. The manager owns the records.
//
// Rules (bits of RESIZEINFO::rule):
//   kKeepSize 0x01 the child only moves; kScaled 0x02 distances and positions scale with the
//   parent; kRight 0x04 the right edge (moving: the horizontal place) follows the parent;
//   kLeft 0x08 the left edge follows (stretching only); kTop 0x10 the top edge follows
//   (stretching only); kBottom 0x20 the bottom edge (moving: the vertical place) follows.
//   The framework's rules: 0x24 stretch to the right and bottom, 0x25 move with the
//   bottom-right corner, 0x05 move with the right edge, 0x3E stretch in proportion on all
//   edges, 0x3F keep the size and move the centre in proportion.
// Scales are fixed point: kScaleOne (100000) is 1.0. Arithmetic is 32-bit, divisions truncate.
//
// - AddControl(window, rule): FALSE for a null window or one already registered (it keeps
//   its first rule); otherwise the record is made (InitResizeInfo) and kept. FindControl: the
//   record of a handle or null.
// - A property page view's manager lays out against the rectangle the page recorded when it
//   was made (the first page's for every page of a sheet). Its OnParentSize first keeps the
//   pages together: a later page that is not on the first page's place is moved there and
//   nothing else happens (the move lays it out); the first page moves the sheet's shown page,
//   when that is another one on another place, onto its own place.
// - OnParentSize(width, height): the height is raised to the minimum height and the width to
//   the minimum width (when set); with both 0 (and no minimum) nothing happens. Otherwise the
//   current client rectangle becomes (0, 0, width, height) and every rule is applied.
// - ApplyRules(window): ApplyRule for every record (the map's order), or only for `window`'s.
//   With repaint 0 and a child registered, a visible parent is then redrawn once with its
//   children (RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN).
// - ApplyRule: kKeepSize and kScaled: MoveScaled; kKeepSize: Move; kScaled: StretchScaled;
//   neither: Stretch at 1.0.
// - AddChildControls(rule): every child not registered yet, with `rule`; with rule 0 by class:
//   group boxes, multi-line edits and any other class (lists, tabs, grids) 0x3E; other buttons,
//   edits, combo boxes and statics 0x3F; up-down controls are left out.
// - AddListViewRules(): the main list (the one list view, or of two the child 3049 when a
//   child 3048 exists; otherwise nothing is registered) and the control 3063 with 0x24, the
//   command buttons 3050-3053 and 3102 with 0x05, each only when present.
// - A child whose size a rule changes is told its new client size (WM_SIZE), so that a sizing
//   window inside (a page, a view) lays out its own children.
// - A destroyed child stays registered; its moves fail harmlessly. A null record or window
//   gives FALSE and moves nothing.
// Thread: the parent's thread (the manager moves its windows).
#pragma once

#include "afx/wnd.h"
#include "base/coll_map.h"
#include "base/object.h"

struct RESIZEINFO {
    RECT margins{};
    RECT initial{};
    WORD rule = 0;
    HWND window = nullptr;
};

class CResizeObject : public CObject {
    DECLARE_DYNAMIC(CResizeObject)
public:
    static constexpr WORD kKeepSize = 0x01;
    static constexpr WORD kScaled = 0x02;
    static constexpr WORD kRight = 0x04;
    static constexpr WORD kLeft = 0x08;
    static constexpr WORD kTop = 0x10;
    static constexpr WORD kBottom = 0x20;
    static constexpr int kScaleOne = 100000;

    explicit CResizeObject(CWnd* parent);
    ~CResizeObject() override;
    CResizeObject(const CResizeObject&) = delete;
    CResizeObject& operator=(const CResizeObject&) = delete;

    BOOL AddControl(CWnd* window, WORD rule);
    BOOL AddControl(HWND window, WORD rule);
    RESIZEINFO* FindControl(HWND window) const;

    virtual void OnParentSize(int width, int height);
    virtual void RemoveAllControls();
    virtual void AddListViewRules();
    virtual void AddChildControls(WORD rule);
    virtual void ApplyRules(CWnd* window);
    virtual BOOL InitResizeInfo(RESIZEINFO* info, HWND window, WORD rule);
    virtual BOOL InitResizeInfo(RESIZEINFO* info, CWnd* window, WORD rule);
    virtual void GetScale(const RESIZEINFO* info, int& scaleX, int& scaleY) const;
    virtual BOOL Stretch(RESIZEINFO* info, int scaleX, int scaleY);
    virtual BOOL StretchScaled(RESIZEINFO* info);
    virtual BOOL Move(RESIZEINFO* info);
    virtual BOOL MoveScaled(RESIZEINFO* info);
    virtual BOOL ApplyRule(RESIZEINFO* info);
    virtual int CountListViews(int& lastId) const;

    const RECT& GetInitialClientRect() const { return m_initialClient; }
    const RECT& GetClientRect() const { return m_client; }

    BOOL m_repaint = TRUE;  // the repaint argument of every move; the sizing bases set 0
    int m_minHeight = 0;    // 0: none
    int m_minWidth = 0;     // 0: none

protected:
    BOOL MoveChild(const RESIZEINFO* info, const RECT& place);
    // For a page parent: a later page not on the first page's place is moved there (and laid
    // out by that move): true. The first page moves the shown page onto its own place.
    bool KeepPagesTogether();

    CMapPtrToPtr m_controls{10};  // HWND -> RESIZEINFO* (owned)
    CWnd* m_parent = nullptr;
    RECT m_initialClient{};
    RECT m_client{};
    BOOL m_page = FALSE;  // the parent is a property page view
};
