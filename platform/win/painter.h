// The painter: a top-level window (a dialog, a property sheet, a message box's window) and
// its children as a picture, written to a PNG file, for people to look at.
//
// Contract:
// - The window and every child that has WS_VISIBLE (hidden pages and hidden controls are left
//   out, with their children) are drawn in child order, each clipped to its rectangle: the
//   top-level window with a caption bar when it has WS_CAPTION, dialogs on the face colour.
// - Standard controls are drawn plainly from their state: button faces with the default
//   button's thicker frame, check boxes (a square with a tick) and radio buttons (round, with
//   a dot when checked), group boxes, static texts (DrawText as the static's style says:
//   wrapped at words, centred or right-aligned, mnemonics underlined), edits (password
//   edits as dots), combo boxes with the current text, list boxes with the selection, list
//   views (header and the rows shown, drawn through orv::DrawListViewRows, so owner-drawn
//   rows get WM_DRAWITEM and other rows NM_CUSTOMDRAW on the painter's context), headers,
//   tree views (the visible items, indented, with TVS_HASLINES the dotted lines joining them
//   to their parents and siblings, with TVS_HASBUTTONS their expansion boxes, and the
//   selection), tab controls with the current tab raised, progress bars, track bars, up-down
//   controls and scroll bars. Disabled controls show grey text, grey marks and face-coloured
//   fields.
// - The open list of a combo box of the window (a visible "ComboLBox" popup owned by one of
//   its combo boxes) is drawn over the window at its place, as a list box; the picture grows
//   to hold it.
// - Images: list views show each row's state image and small image (with the overlay of its
//   state; a selected row's blended with the highlight), tree views each item's state image
//   and image (the selected image while selected, with its overlay), headers an item's image
//   (HDF_IMAGE, of the header's image list; HDF_BITMAP, its bitmap) left of its text or right
//   of it (HDF_BITMAP_ON_RIGHT), icon and bitmap statics their image at their top-left corner,
//   BS_ICON and BS_BITMAP buttons theirs in the middle instead of the text. A list handle that
//   is no image list shows a coloured square per image.
// - Before a static, a button, an edit, a list box, a combo box or a scroll bar is drawn its
//   parent gets WM_CTLCOLORSTATIC / BTN / EDIT / LISTBOX / SCROLLBAR (an enabled combo box
//   WM_CTLCOLOREDIT) (a dialog itself WM_CTLCOLORDLG) with
//   the painter's context and the control, as Windows sends them: a brush answered becomes the
//   background, and the text colour the parent set on the context the text's.
// - Owner-drawn buttons, statics, list boxes and combo boxes get WM_DRAWITEM at their parent
//   (ODA_DRAWENTIRE, the entry's state and data) with the painter's context. After its own
//   drawing every window gets WM_PAINT; BeginPaint in it answers the painter's context, whose
//   origin is the window's client origin (win/gdi.h).
// - An open popup menu: while the calling thread tracks a popup menu whose owner is the window
//   or one of its descendants (win/menu.h), the picture shows it over the windows: the first
//   menu with its top-left corner at the point it was asked to show at, each open sub-menu
//   beside the item that opened it; a framed box per menu, its items one under the other (the
//   text with its mnemonic underlined, a shortcut after a tab right-aligned, a tick left of a
//   checked item, grey text for a grayed or disabled one, the highlighted item on the
//   highlight colour, separators as lines, an arrow at a sub-menu's item). The picture grows
//   to the right and down to hold the menus.
// - Places: a window or control that has a size keeps it. Controls of a dialog ("#32770")
//   that have none yet (templates give no positions) are placed by the flow layout below with
//   MoveWindow, and a dialog without a size gets the width kFlowDialogWidth and the height its
//   controls need. Flow layout, in dialog units (turned into pixels as MapDialogRect does),
//   in child order, a margin of 7 all around and a gap of 4:
//     push buttons (also owner-drawn) 50 x 14, side by side in a row, wrapping;
//     a static text followed by an edit or a combo box: the text 70 wide and the field the
//       rest of the row, one row of 14;
//     check boxes, radio buttons, static texts 10 high, group boxes 12, edits and combo boxes
//       14 (multi-line edits 40), list boxes, list views, tree views, tab controls, rich edits
//       and child dialogs 80, month calendars 90, anything else 14; each the full width.
// - Returns false (and writes nothing) for a window that is not a window, or when the file
//   cannot be written.
#pragma once

#include <filesystem>

#include "win/window.h"

namespace orv {
// The width in dialog units that the flow layout gives a dialog without a size.
constexpr int kFlowDialogWidth = 260;
ORV_PLATFORM_API bool PaintWindowToPng(HWND hWnd, const std::filesystem::path& file);
}  // namespace orv
