// The ribbon document an add-in gives for a ribbon (GetCustomUI): customUI of the 2009/07
// custom UI namespace, read with the platform's XML reader into the list of its controls.
//
// Accepted: customUI (xmlns, onLoad, loadImage) > ribbon > tabs > tab > group; in a group
// button, splitButton, menu and checkBox; in a split button a button and a menu; in a menu
// button and checkBox. Every control has an id, unique in the document. Control attributes:
// id, label, image, imageMso, screentip, supertip, size, onAction, getEnabled, getPressed,
// getVisible, enabled, visible, autoScale, tag, keytip. Refused (false, with the line and
// column of the element or of the fault, and the reason): a document that is not well formed,
// a document type or entity declaration, another root or namespace, an unknown element, an
// element out of place, an unknown attribute, a control without an id, and an id used twice.
// The XML reader's limits hold (depth, sizes); a document above 1 MB is refused. A refused
// document leaves `doc` empty.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "base/wintypes.h"

namespace orv::host {

struct RibbonControl {
    std::wstring kind;  // element name: tab, group, splitButton, button, menu, checkBox
    std::wstring id;
    std::vector<std::pair<std::wstring, std::wstring>> attributes;
    int parent = -1;  // index of the enclosing control; -1 for a tab
    // The value of an attribute; empty when absent.
    std::wstring Attr(const wchar_t* name) const;
};

struct RibbonDocument {
    std::wstring onLoad, loadImage;        // callbacks of customUI (may be empty)
    std::vector<RibbonControl> controls;  // in document order
    // The index of a control by id, -1 when there is none.
    int Find(const std::wstring& id) const;
};

struct RibbonError {
    std::size_t line = 0, column = 0;
    std::wstring reason;
};

// The namespace of the documents read.
inline constexpr const wchar_t* kCustomUiNamespace = L"http://schemas.microsoft.com/office/2009/07/customui";

ORV_PLATFORM_API bool ReadRibbonDocument(const std::wstring& xml, RibbonDocument& doc, RibbonError& error);

}  // namespace orv::host
