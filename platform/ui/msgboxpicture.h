// A message box as a picture, for people to look at: boxes show nothing on a screen here
// (ui/msgbox.h), so the window a box stands for is built for the moment, painted
// (win/painter.h) and destroyed.
//
// Contract:
// - The window has the box's caption and, from the left, the icon of MB_ICONMASK (when the
//   type has one), the text (its lines as given, measured with the text model) and, below,
//   the buttons of the box's set in order, right-aligned, the set's default button
//   (MB_DEFBUTTONn) marked as the default; MB_HELP adds a "Help" button.
// - Returns false (writing nothing) for a type of an unknown button set or a file that cannot
//   be written.
#pragma once

#include <filesystem>

#include "ui/msgbox.h"

namespace orv {
ORV_PLATFORM_API bool PaintMessageBoxToPng(const MessageBoxRecord& box, const std::filesystem::path& file);
}  // namespace orv
