// Named points of a synchronisation run between two writes that belong together (a row and
// the key that links it to its item, an item and its key). A run passes them by calling
// RunPoint; by default nothing happens. A test process that links the module's core sets a
// hook to stop itself there (as a crash or a kill would) and then checks that a second run
// repairs what the first one left half done.
//
// Points:
//   "before-row-write"   a row is about to be inserted or updated (store side)
//   "row-inserted"       a row was inserted; the item's key is not written yet
//   "item-saved"         an item was saved with the row's values; its key is not written yet
//   "item-key-written"   an item's key was written (with a key file: into its journal; the
//                        file itself is written at the end of the run)
//
// Thread rule: the hook is set before any run starts and read on the run's thread.
#pragma once

namespace itemhold {

using RunPointHook = void (*)(const char* point);

// nullptr removes the hook.
void SetRunPointHook(RunPointHook hook);
void RunPoint(const char* point);

}  // namespace itemhold
