// Office command bars of Outlook's explorer windows, as Outlook up to version 12 gives them:
// the add-in host sets them on its application (InstallCommandBars), and an explorer's
// CommandBars member then answers its own collection (outlook/outlook.h); from version 14 on
// (Application.Version) the member fails with DISP_E_MEMBERNOTFOUND.
//
// Every object is reached late-bound, members by name (IDispatch; the DISPIDs are the host's
// own). Objects come AddRef'ed; one thread (the explorer's).
// - CommandBars: Count; Item(index): a 1-based number or a bar's Name (DISP_E_BADINDEX when
//   none); Add(Name, Position, MenuBar, Temporary): a new bar at the end, hidden. The window's
//   own bar "Standard" (one button without a tag) is the first.
// - CommandBar: Name, NameLocal (starts as Name), Visible, Left, Top, RowIndex, Position (get
//   and put); Controls; Parent (the CommandBars); Delete (the bar and its controls go).
// - CommandBarControls: Count; Item(1-based number); Add(Type, Id, Parameter, Before,
//   Temporary): only msoControlButton (1), appended, visible and enabled; other types
//   E_INVALIDARG.
// - CommandBarButton (answers _CommandBarButton and IConnectionPointContainer with the point
//   of _CommandBarButtonEvents): Type (1), Tag, Caption, OnAction, TooltipText,
//   DescriptionText, HelpFile, BeginGroup, Visible, HelpContextId, Style, Enabled, Width (get
//   and put); Parent (its bar); Delete(Temporary): the control leaves its bar; PasteFace: the
//   face is the clipboard's CF_BITMAP (fails, E_FAIL, when the clipboard cannot be opened or
//   holds no bitmap).
// - A control or bar that was deleted (Delete, its bar's Delete, or the user through
//   test::DeleteControl) fails every later call with E_FAIL.
// Click events: test::ClickButton fires Click (DISPID 1; Ctrl as VT_DISPATCH, CancelDefault as
// VT_BOOL|VT_BYREF) to the button's sinks in advise order and answers S_FALSE when a sink set
// CancelDefault.
#pragma once

#include <string>

#include "com/automation.h"
#include "win/image.h"

// The objects' interfaces add nothing to IDispatch: their members are reached by name.
struct _CommandBars : IDispatch {};
struct CommandBar : IDispatch {};
struct CommandBarControls : IDispatch {};
struct _CommandBarButton : IDispatch {};
ORV_DECLARE_IID(_CommandBars, "000C0302-0000-0000-C000-000000000046");
ORV_DECLARE_IID(CommandBar, "000C0304-0000-0000-C000-000000000046");
ORV_DECLARE_IID(CommandBarControls, "000C0306-0000-0000-C000-000000000046");
ORV_DECLARE_IID(_CommandBarButton, "000C030E-0000-0000-C000-000000000046");
ORV_DEFINE_GUID(DIID__CommandBarButtonEvents, "000C0351-0000-0000-C000-000000000046");

// Office enumerations used with command bars.
enum MsoControlType { msoControlButton = 1 };
enum MsoBarPosition { msoBarLeft = 0, msoBarTop = 1, msoBarRight = 2, msoBarBottom = 3, msoBarFloating = 4 };
enum MsoButtonStyle { msoButtonIcon = 1, msoButtonCaption = 2, msoButtonIconAndCaption = 3 };

namespace orv::host {

// Lets every explorer of `app` answer CommandBars (the add-in host calls it when made).
ORV_PLATFORM_API HRESULT InstallCommandBars(IDispatch* app);

namespace test {
// What a user does on a toolbar button: clicks it; deletes it from its bar.
ORV_PLATFORM_API HRESULT ClickButton(IDispatch* control);
ORV_PLATFORM_API HRESULT DeleteControl(IDispatch* control);
// The next call of a bar's or a button's member of that name (any case) fails with `hr`
// (S_OK takes a pending failure back).
ORV_PLATFORM_API void FailOnce(const std::wstring& member, HRESULT hr);
// The face pasted on a button; false when it has none.
ORV_PLATFORM_API bool ButtonFace(IDispatch* control, orv::LoadedImage& face);
}  // namespace test

}  // namespace orv::host
