// Free utility functions (see utilities.h).
#include "framework/core/utilities.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "afx/wnd.h"
#include "base/exceptions.h"
#include "com/safearray.h"
#include "framework/core/regional.h"
#include "framework/core/strhelpers.h"
#include "framework/core/superapp.h"
#include "framework/data/superpersistent.h"
#include "framework/views/fielddef.h"
#include "process/process.h"
#include "registry/winini.h"
#include "sync/kernelobj.h"
#include "sync/syncapi.h"
#include "sync/thread.h"
#include "win/message.h"
#include "win/window.h"

namespace {

constexpr DWORD kQueryAccess = PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_VM_READ;

CString ModuleBaseName(HANDLE process) {
    HMODULE module = nullptr;
    DWORD needed = 0;
    if (!::K32EnumProcessModules(process, &module, sizeof(module), &needed)) return CString();
    wchar_t name[261] = {};
    if (!::K32GetModuleBaseNameW(process, module, name, 260)) return CString();
    return CString(name);
}

// The VARIANT's array when it holds a one-dimensional array of BSTR, else null.
SAFEARRAY* BstrVector(const VARIANT* in) {
    if (!in || in->vt != (VT_ARRAY | VT_BSTR) || !in->parray) return nullptr;
    if (::SafeArrayGetDim(in->parray) != 1) return nullptr;
    return in->parray;
}

BOOL AppendElements(SAFEARRAY* array, CStringArray& items, bool setGrowth) {
    LONG lower = 0, upper = -1;
    if (FAILED(::SafeArrayGetLBound(array, 1, &lower)) || FAILED(::SafeArrayGetUBound(array, 1, &upper))) return FALSE;
    LONG count = upper - lower + 1;
    if (setGrowth && items.GetSize() == 0 && count > 6) items.SetSize(0, count - 1);
    for (LONG i = lower; i <= upper; ++i) {
        BSTR value = nullptr;
        if (FAILED(::SafeArrayGetElement(array, &i, &value))) return FALSE;
        items.Add(CString(value, static_cast<int>(::SysStringLen(value))));
        ::SysFreeString(value);
    }
    return TRUE;
}

int GroupSize(const CStringArray& entries, INT_PTR index) {
    int size = LeadingNumber(entries[index]);
    return size < 1 ? 3 : size;
}

}  // namespace

CProcessInfo::~CProcessInfo() {
    if (m_hProcess) ::CloseHandle(m_hProcess);
}

void CProcessInfo::Attach(HANDLE process, const CString& baseName) {
    if (m_hProcess && m_hProcess != process) ::CloseHandle(m_hProcess);
    m_hProcess = process;
    m_sBaseName = baseName;
    m_sModulePath.Empty();
}

BOOL CProcessInfo::IsRunning(BOOL* error) {
    BOOL failed = FALSE;
    BOOL running = FALSE;
    DWORD code = 0;
    if (!m_hProcess || !::GetExitCodeProcess(m_hProcess, &code)) {
        failed = TRUE;
    } else if (code == STILL_ACTIVE) {
        const DWORD wait = ::WaitForSingleObject(m_hProcess, 0);
        if (wait == WAIT_TIMEOUT) running = TRUE;
        else if (wait != WAIT_OBJECT_0) failed = TRUE;
    }
    if (error) *error = failed;
    return running;
}

void CProcessInfo::Close() {
    if (m_hProcess) ::CloseHandle(m_hProcess);
    m_hProcess = nullptr;
}

CString CProcessInfo::GetBaseName() {
    if (m_sBaseName.IsEmpty() && m_hProcess) m_sBaseName = ModuleBaseName(m_hProcess);
    return m_sBaseName;
}

CString CProcessInfo::GetModulePath() {
    if (m_sModulePath.IsEmpty() && m_hProcess) {
        HMODULE module = nullptr;
        DWORD needed = 0;
        wchar_t path[261] = {};
        if (::K32EnumProcessModules(m_hProcess, &module, sizeof(module), &needed) &&
            ::K32GetModuleFileNameExW(m_hProcess, module, path, 260))
            m_sModulePath = path;
    }
    return m_sModulePath;
}

BOOL FindProcessByName(const orv::TextOrId& name, CProcessInfo* holder) {
    std::vector<DWORD> ids(1024);
    DWORD bytes = 0;
    if (!::K32EnumProcesses(ids.data(), static_cast<DWORD>(ids.size() * sizeof(DWORD)), &bytes)) return FALSE;
    CString wanted = name.Resolve();
    for (DWORD i = 0; i < bytes / sizeof(DWORD); ++i) {
        if (ids[i] == 0) continue;
        HANDLE process = ::OpenProcess(kQueryAccess, FALSE, ids[i]);
        if (!process) continue;
        CString baseName = ModuleBaseName(process);
        if (!baseName.IsEmpty() && baseName.CompareNoCase(wanted) == 0) {
            if (holder)
                holder->Attach(process, baseName);
            else
                ::CloseHandle(process);
            return TRUE;
        }
        ::CloseHandle(process);
    }
    return FALSE;
}

void StringArrayToVariant(const CStringArray& items, VARIANT* out) {
    ::VariantClear(out);
    if (items.GetSize() == 0) return;
    SAFEARRAY* array = ::SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(items.GetSize()));
    if (!array) AfxThrowMemoryException();
    for (LONG i = 0; i < static_cast<LONG>(items.GetSize()); ++i) {
        const CString& item = items[i];
        BSTR value = ::SysAllocStringLen(item.GetString(), static_cast<UINT>(item.GetLength()));
        if (!value) {
            ::SafeArrayDestroy(array);
            AfxThrowMemoryException();
        }
        HRESULT hr = ::SafeArrayPutElement(array, &i, value);  // copies the string
        ::SysFreeString(value);
        if (FAILED(hr)) {
            ::SafeArrayDestroy(array);
            AfxThrowMemoryException();
        }
    }
    out->vt = VT_ARRAY | VT_BSTR;
    out->parray = array;
}

BOOL VariantToStringArray(const VARIANT* in, CStringArray& items) {
    SAFEARRAY* array = BstrVector(in);
    return array ? AppendElements(array, items, true) : FALSE;
}

BOOL SafeArrayToStringArray(const VARIANT* in, CStringArray& items) {
    if (in && in->vt == VT_EMPTY) return TRUE;
    SAFEARRAY* array = BstrVector(in);
    return array ? AppendElements(array, items, false) : FALSE;
}

void DeleteObjectArray(CObArray& objects) {
    for (INT_PTR i = objects.GetSize() - 1; i >= 0; --i) delete objects[i];
    objects.RemoveAll();
}

void DeleteObjectMap(CMapWordToOb& objects) {
    POSITION pos = objects.GetStartPosition();
    while (pos) {
        WORD key = 0;
        CObject* value = nullptr;
        objects.GetNextAssoc(pos, key, value);
        delete value;
    }
    objects.RemoveAll();
}

void RemoveDuplicateStrings(CStringArray& items) {
    std::set<std::wstring> seen;  // whole texts, embedded NULs included
    INT_PTR keep = 0;
    for (INT_PTR i = 0; i < items.GetSize(); ++i) {
        if (seen.insert(std::wstring(items[i].GetString(), static_cast<size_t>(items[i].GetLength()))).second) {
            if (keep != i) items[keep] = items[i];
            ++keep;
        }
    }
    items.SetSize(keep);
}

void RemoveDuplicatePointers(CPtrArray& items) {
    std::set<void*> seen;
    INT_PTR keep = 0;
    for (INT_PTR i = 0; i < items.GetSize(); ++i) {
        if (seen.insert(items[i]).second) items[keep++] = items[i];
    }
    items.SetSize(keep);
}

TCHAR GetDecimalSeparator() { return ReadDecimalSeparator()[0]; }

void GetTempDirectory(CString& path) {
    wchar_t buffer[261] = {};
    DWORD n = ::GetTempPathW(260, buffer);
    if (n == 0 || n > 260) {
        path = L"C:\\";
        return;
    }
    path = buffer;
    if (path.GetLength() >= 2) {
        wchar_t last = path[path.GetLength() - 1];
        if (last != L'/' && last != L'\\') path += L'/';
    }
}

CString& TrimTrailingSpaces(CString& text) {
    int end = text.GetLength();
    while (end > 0 && text[end - 1] == L' ') --end;
    if (end > 0) text = text.Left(end);
    return text;
}

void InsertThousandsSeparators(CString& out, const orv::TextOrId& number, TCHAR decimal, TCHAR group,
                               const orv::TextOrId& grouping) {
    CString text = number.Resolve();
    if (text.IsEmpty()) {
        out = text;
        return;
    }
    bool negative = text[0] == L'-';
    if (negative) text = text.Mid(1);
    CString fraction;
    int point = text.Find(decimal);
    if (point >= 0) {
        fraction = text.Mid(point);
        text = text.Left(point);
    }
    CStringArray entries;
    SplitString(grouping.Resolve(), entries, L";");
    int size = entries.GetSize() > 0 ? GroupSize(entries, 0) : 3;
    INT_PTR next = 1;
    std::wstring reversed;
    int count = 0;
    for (int i = text.GetLength() - 1; i >= 0; --i) {
        reversed += text[i];
        if (++count == size && i > 0) {
            reversed += group;
            count = 0;
            // A final 0 (or the end of the list) keeps the last size for the rest.
            if (next < entries.GetSize() && LeadingNumber(entries[next]) != 0) size = GroupSize(entries, next);
            if (next < entries.GetSize()) ++next;
        }
    }
    if (negative) reversed += L'-';
    std::reverse(reversed.begin(), reversed.end());
    out = CString(reversed.c_str()) + fraction;
}

BOOL IsWindowOfClass(LPCTSTR className, CWnd* window) {
    HWND h = window ? window->GetSafeHwnd() : nullptr;
    if (!h) return FALSE;
    wchar_t name[101] = {};
    ::GetClassNameW(h, name, 100);
    return CString(name).CompareNoCase(className ? className : L"") == 0;
}

BOOL IsPushButton(CWnd* window) {
    if (!IsWindowOfClass(L"BUTTON", window)) return FALSE;
    LONG_PTR type = ::GetWindowLongPtrW(window->GetSafeHwnd(), GWL_STYLE) & 0x0F;
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

BOOL EnableControl(CWnd* control, BOOL enable) {
    HWND h = control ? control->GetSafeHwnd() : nullptr;
    if (!h) return FALSE;
    if (!enable && ::GetFocus() == h) {
        HWND parent = ::GetParent(h);
        if (parent) ::SendMessageW(parent, WM_NEXTDLGCTL, 0, 0);
    }
    ::EnableWindow(h, enable);
    return TRUE;
}

CWnd* GetNextTabStopControl(CWnd* parent, CWnd* start, BOOL backwards) {
    HWND p = parent ? parent->GetSafeHwnd() : nullptr;
    if (!p) return nullptr;
    auto qualifies = [](HWND h) {
        LONG_PTR style = ::GetWindowLongPtrW(h, GWL_STYLE);
        return ::IsWindowEnabled(h) && (style & WS_VISIBLE) && (style & WS_TABSTOP);
    };
    HWND first = ::GetWindow(p, GW_CHILD);
    if (!first) return nullptr;
    HWND from = start ? start->GetSafeHwnd() : nullptr;
    if (!from || ::GetParent(from) != p) {
        from = first;
        if (!backwards && qualifies(from)) return CWnd::FromHandle(from);
    }
    HWND h = from;
    for (;;) {
        HWND step = ::GetWindow(h, backwards ? GW_HWNDPREV : GW_HWNDNEXT);
        if (!step) step = ::GetWindow(first, backwards ? GW_HWNDLAST : GW_HWNDFIRST);
        h = step;
        if (!h) return nullptr;
        if (qualifies(h)) return CWnd::FromHandle(h);
        if (h == from) return nullptr;
    }
}

// ---- persistent objects --------------------------------------------------------------------

CSuperPersistentObject* CreatePersistentObject(WORD definitionId, CSuperPersistentObject* owner) {
    CSuperApp* app = GetSuperApp();
    CSuperPersistentObject* prototype = app ? app->FindPrototype(definitionId) : nullptr;
    if (!prototype) return nullptr;
    CSuperPersistentObject* record = prototype->CloneRecord();
    if (record && owner) record->SetConnectionName(owner->GetConnectionName());
    return record;
}

BOOL ReportErrorAndCloseQuery(CSuperPersistentObject* object) {
    if (!object) return FALSE;
    if (object->HasSQLError()) {
        if (CSuperApp* app = GetSuperApp()) app->ReportConnectionError(object->GetSQLObject(), object);
    }
    object->CloseQuery();
    return TRUE;
}

// ---- field lists ----------------------------------------------------------------------------

void BuildFieldNameList(CString& out, const CObArray& definitions, int* controlId) {
    out.Empty();
    BOOL first = TRUE;
    for (INT_PTR i = 0; i < definitions.GetSize(); ++i) {
        CEntryFieldDefinition* definition = DYNAMIC_DOWNCAST(CEntryFieldDefinition, definitions.GetAt(i));
        if (!definition) continue;
        if (!out.IsEmpty()) out += L',';
        out += L'\n';
        out += definition->GetCaption();
        if (first && controlId) *controlId = definition->GetControlId();
        first = FALSE;
    }
}
