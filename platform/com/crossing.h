// Objects that cross between processes by identity rather than by reference.
//
// A family of objects that every process can open for itself (the message store's objects:
// a namespace, folder, item, items collection or selection of a profile) registers a kind:
// when an object of it is passed to or returned from a call to another process, the kind's
// `identify` names it in texts (the first text is the kind's name), and the receiving process
// gets what the kind's `open` makes of those texts there: its own object, on which calls stay
// in that process. An object that `identify` declines (not of the kind, or not nameable now,
// such as an item not saved yet) crosses as a remote reference, as every other object does.
// `open` is given texts from another process: it checks them and fails (the value then
// arrives as NULL) on anything it does not take.
#pragma once

#include <string>
#include <vector>

#include "com/automation.h"

namespace orv::com {

struct CrossingKind {
    bool (*identify)(IUnknown* object, std::vector<std::wstring>& texts) = nullptr;
    HRESULT (*open)(const std::vector<std::wstring>& texts, IDispatch** out) = nullptr;
};

// Registers a kind under its name (the first text of what `identify` gives). One registration
// per name; a later one replaces it.
ORV_PLATFORM_API void RegisterCrossingKind(const std::wstring& name, CrossingKind kind);

}  // namespace orv::com
