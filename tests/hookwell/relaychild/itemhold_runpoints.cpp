// The item module as the kill tests build it: the module's own entry points and one more that
// sets the hook of its named run points (itemhold/runpoints.h). A test process registers this
// module's class object for the item module's class, so that the runs of the database interface
// object create their item module from here and stop where the test's hook says.
#include "itemhold/runpoints.h"

extern "C" __attribute__((visibility("default"))) void SetItemholdRunPointHook(itemhold::RunPointHook hook) {
    itemhold::SetRunPointHook(hook);
}
