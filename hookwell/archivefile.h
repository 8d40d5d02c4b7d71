// The change files' reads and writes through an archive (the offline change file, the
// database change journal).
//
// - ReadArchiveFile(path, error, read): opens the file for reading and lets `read` take its
//   content; the file must end exactly there (a byte after it is damage). FALSE with the
//   file's or the archive's error text when it cannot be opened or read whole.
// - WriteArchiveFile(path, error, write): `write` writes the content under a temporary name
//   beside the file, which then replaces the file in one step, so that a process killed while
//   writing leaves the old file whole. FALSE with the error text; the file is then unchanged.
#pragma once

#include <functional>

#include "base/archive.h"
#include "base/cstring.h"

namespace hookwell {

BOOL ReadArchiveFile(LPCTSTR path, CString& error, const std::function<void(CArchive&)>& read);
BOOL WriteArchiveFile(LPCTSTR path, CString& error, const std::function<void(CArchive&)>& write);

}  // namespace hookwell
