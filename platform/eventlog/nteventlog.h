// "OrvaNTLog.NTEventLog": the event-log component that the modules write warnings and errors
// to (a COM class of the platform, registered by RegisterEventLogClass).
//
// INTEventLog, a dual interface; its callers use the slots after IDispatch's:
// - Open(machine, source, flags): opens the log for the event source (*source; required,
//   E_INVALIDARG without); S_OK.
// - Close(): S_OK.
// - Warning(text) / Error(text): one entry of the text (*text) at that severity; E_UNEXPECTED
//   before Open. Entries go to the system log (syslog, ident "Orvantis", LOG_WARNING and
//   LOG_ERR), or, when a test named a file (SetEntryFile), to that file as lines
//   "WARNING <source>: <text>" / "ERROR <source>: <text>" (UTF-8, LF).
// IDispatch itself answers no names (callers use the vtable).
//
// RegisterEventLogClass writes the ProgID's keys under HKEY_CLASSES_ROOT and registers the class
// object in this process (the calling thread must have initialised COM); a second call
// answers S_FALSE. RevokeEventLogClass takes the class object back.
#pragma once

#include <string>

#include "com/automation.h"
#include "com/unknwn.h"

ORV_DEFINE_GUID(CLSID_NTEventLog, "A8F9B839-4509-416B-80CA-4CACB9445D95");
inline constexpr const wchar_t* kNTEventLogProgId = L"OrvaNTLog.NTEventLog";

struct INTEventLog : IDispatch {
    STDMETHOD(Open)(BSTR* machine, BSTR* source, long flags) PURE;
    STDMETHOD(Close)() PURE;
    STDMETHOD(Warning)(BSTR* text) PURE;
    STDMETHOD(Error)(BSTR* text) PURE;
};
ORV_DECLARE_IID(INTEventLog, "61AF48CA-0770-4AEC-9CEA-9582F4E77323");

ORV_PLATFORM_API HRESULT RegisterEventLogClass();
ORV_PLATFORM_API void RevokeEventLogClass();

namespace orv::eventlog {
// Entries go to this file from now on (empty: the system log again).
ORV_PLATFORM_API void SetEntryFile(const std::string& path);
}  // namespace orv::eventlog
