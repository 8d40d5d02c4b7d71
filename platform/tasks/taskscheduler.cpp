#include "tasks/taskscheduler.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "base/textconv.h"
#include "base/winerror.h"
#include "com/classfactory.h"
#include "com/comruntime.h"
#include "com/errorinfo.h"
#include "com/refobject.h"
#include "process/fileapi.h"
#include "process/process.h"
#include "tasks/taskfile.h"

namespace {

using orv::tasks::TaskRecord;

constexpr wchar_t kSource[] = L"Orvantis task scheduler";
constexpr char kStoreFolder[] = "tasks";
constexpr char kSuffix[] = ".job";
constexpr std::size_t kMaxNameLength = 200;

std::atomic<HRESULT> g_editAnswer{S_FALSE};

HRESULT FromErrno(int error) { return HRESULT_FROM_WIN32(orv::ErrnoToWin32(error)); }

HRESULT Fail(HRESULT hr, const std::wstring& description, REFIID iid) {
    return orv::SetErrorText(hr, kSource, description.c_str(), iid);
}

bool ValidName(LPCWSTR name) {
    if (!name || !*name || name[0] == L'.') return false;
    std::size_t n = 0;
    for (const wchar_t* p = name; *p; ++p, ++n) {
        if (n >= kMaxNameLength || *p == L'/' || *p == L'\\' || *p < 0x20 || *p == 0x7F) return false;
    }
    return true;
}

// The store folder; made (0700) when `create`. Empty when there is no home or the folder is
// not a directory of this user.
std::string StoreFolder(bool create) {
    const std::string home = orv::OrvantisHome();
    if (home.empty()) return {};
    const std::string folder = home + "/" + kStoreFolder;
    if (create && ::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) return create ? std::string() : folder;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return {};
    return folder;
}

std::string TaskPath(const std::string& folder, LPCWSTR name) {
    return folder + "/" + orv::WideToUtf8(name) + kSuffix;
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Writes the bytes to a private temporary file beside `path` and renames it into place.
HRESULT WriteTaskFile(const std::string& path, const std::string& bytes) {
    std::string temp;
    const DWORD written = orv::WritePrivateTempFile(path, bytes, temp);
    if (written != ERROR_SUCCESS) return HRESULT_FROM_WIN32(written);
    if (::rename(temp.c_str(), path.c_str()) == 0) return S_OK;
    const int error = errno;
    ::unlink(temp.c_str());
    return FromErrno(error);
}

HRESULT CopyText(const std::wstring& text, LPWSTR* out) {
    if (!out) return E_POINTER;
    *out = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
    if (!*out) return E_OUTOFMEMORY;
    std::copy(text.begin(), text.end(), *out);
    (*out)[text.size()] = L'\0';
    return S_OK;
}

class TaskObject final : public orv::com::RefObject<ITask>, public IPersistFile {
public:
    TaskObject(std::wstring name, std::string path, TaskRecord record, bool dirty)
        : m_name(std::move(name)), m_path(std::move(path)), m_record(std::move(record)), m_dirty(dirty) {}
    ~TaskObject() override { std::fill(m_password.begin(), m_password.end(), L'\0'); }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return RefObject::QueryInterface(riid, ppv); }
    STDMETHODIMP_(ULONG) AddRef() override { return RefObject::AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return RefObject::Release(); }

    STDMETHODIMP SetApplicationName(LPCWSTR v) override { return Set(m_record.application, v); }
    STDMETHODIMP GetApplicationName(LPWSTR* v) override { return CopyText(m_record.application, v); }
    STDMETHODIMP SetParameters(LPCWSTR v) override { return Set(m_record.parameters, v); }
    STDMETHODIMP GetParameters(LPWSTR* v) override { return CopyText(m_record.parameters, v); }
    STDMETHODIMP SetWorkingDirectory(LPCWSTR v) override { return Set(m_record.workingDirectory, v); }
    STDMETHODIMP GetWorkingDirectory(LPWSTR* v) override { return CopyText(m_record.workingDirectory, v); }
    STDMETHODIMP SetComment(LPCWSTR v) override { return Set(m_record.comment, v); }
    STDMETHODIMP GetComment(LPWSTR* v) override { return CopyText(m_record.comment, v); }
    STDMETHODIMP SetAccountInformation(LPCWSTR account, LPCWSTR password) override {
        if (!account) return E_INVALIDARG;
        m_record.hasAccount = true;
        m_record.account = account;
        std::fill(m_password.begin(), m_password.end(), L'\0');
        m_password = password ? password : L"";
        m_dirty = true;
        return S_OK;
    }
    STDMETHODIMP GetAccountInformation(LPWSTR* account) override {
        if (!account) return E_POINTER;
        *account = nullptr;
        if (!m_record.hasAccount) return SCHED_E_ACCOUNT_INFORMATION_NOT_SET;
        return CopyText(m_record.account, account);
    }
    STDMETHODIMP SetFlags(DWORD flags) override { return SetNumber(m_record.flags, flags); }
    STDMETHODIMP GetFlags(DWORD* flags) override { return GetNumber(m_record.flags, flags); }
    STDMETHODIMP SetMaxRunTime(DWORD ms) override { return SetNumber(m_record.maxRunTime, ms); }
    STDMETHODIMP GetMaxRunTime(DWORD* ms) override { return GetNumber(m_record.maxRunTime, ms); }
    STDMETHODIMP EditWorkItem(HWND, DWORD) override { return g_editAnswer.load(); }

    STDMETHODIMP GetClassID(CLSID* clsid) override {
        if (!clsid) return E_POINTER;
        *clsid = CLSID_CTask;
        return S_OK;
    }
    STDMETHODIMP IsDirty() override { return m_dirty ? S_OK : S_FALSE; }
    STDMETHODIMP Load(LPCOLESTR, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP Save(LPCOLESTR fileName, BOOL) override {
        if (fileName) return E_NOTIMPL;
        if (StoreFolder(true).empty())
            return Fail(E_ACCESSDENIED, L"The task store of the Orvantis home cannot be used.", IID_IPersistFile);
        const HRESULT hr = WriteTaskFile(m_path, orv::tasks::SerializeTaskFile(m_record));
        if (FAILED(hr)) return Fail(hr, L"The task \"" + m_name + L"\" cannot be saved.", IID_IPersistFile);
        m_dirty = false;
        return S_OK;
    }
    STDMETHODIMP SaveCompleted(LPCOLESTR) override { return S_OK; }
    STDMETHODIMP GetCurFile(LPOLESTR* fileName) override { return CopyText(orv::Utf8ToWide(m_path), fileName); }

protected:
    void* FindInterface(REFIID riid) override {
        if (riid == IID_IPersistFile || riid == IID_IPersist) return static_cast<IPersistFile*>(this);
        return RefObject::FindInterface(riid);
    }

private:
    HRESULT Set(std::wstring& field, LPCWSTR value) {
        field = value ? value : L"";
        m_dirty = true;
        return S_OK;
    }
    HRESULT SetNumber(DWORD& field, DWORD value) {
        field = value;
        m_dirty = true;
        return S_OK;
    }
    static HRESULT GetNumber(DWORD field, DWORD* out) {
        if (!out) return E_POINTER;
        *out = field;
        return S_OK;
    }

    std::wstring m_name;
    std::string m_path;
    TaskRecord m_record;
    bool m_dirty;
    std::wstring m_password;
};

class WorkItemNames final : public orv::com::RefObject<IEnumWorkItems> {
public:
    WorkItemNames(std::vector<std::wstring> names, std::size_t at) : m_names(std::move(names)), m_at(at) {}

    STDMETHODIMP Next(ULONG celt, LPWSTR** names, ULONG* fetched) override {
        if (!names || celt == 0) return E_INVALIDARG;
        *names = nullptr;
        if (fetched) *fetched = 0;
        const std::size_t count = std::min<std::size_t>(celt, m_names.size() - m_at);
        if (count == 0) return S_FALSE;
        auto* array = static_cast<LPWSTR*>(CoTaskMemAlloc(count * sizeof(LPWSTR)));
        if (!array) return E_OUTOFMEMORY;
        for (std::size_t i = 0; i < count; ++i) {
            if (FAILED(CopyText(m_names[m_at + i], &array[i]))) {
                for (std::size_t j = 0; j < i; ++j) CoTaskMemFree(array[j]);
                CoTaskMemFree(array);
                return E_OUTOFMEMORY;
            }
        }
        m_at += count;
        *names = array;
        if (fetched) *fetched = static_cast<ULONG>(count);
        return count == celt ? S_OK : S_FALSE;
    }
    STDMETHODIMP Skip(ULONG celt) override {
        const std::size_t count = std::min<std::size_t>(celt, m_names.size() - m_at);
        m_at += count;
        return count == celt ? S_OK : S_FALSE;
    }
    STDMETHODIMP Reset() override {
        m_at = 0;
        return S_OK;
    }
    STDMETHODIMP Clone(IEnumWorkItems** out) override {
        if (!out) return E_INVALIDARG;
        *out = new WorkItemNames(m_names, m_at);
        return S_OK;
    }

private:
    std::vector<std::wstring> m_names;
    std::size_t m_at;
};

class SchedulerObject final : public orv::com::RefObject<ITaskScheduler> {
public:
    STDMETHODIMP Enum(IEnumWorkItems** items) override {
        if (!items) return E_INVALIDARG;
        *items = nullptr;
        std::vector<std::wstring> names;
        const std::string folder = StoreFolder(false);
        if (DIR* dir = folder.empty() ? nullptr : ::opendir(folder.c_str())) {
            while (const dirent* entry = ::readdir(dir)) {
                const std::string file = entry->d_name;
                const std::size_t suffix = std::strlen(kSuffix);
                if (file.size() <= suffix || file.compare(file.size() - suffix, suffix, kSuffix) != 0) continue;
                bool invalid = false;
                std::wstring name = orv::Utf8ToWide(file.substr(0, file.size() - suffix), &invalid);
                if (!invalid && ValidName(name.c_str())) names.push_back(std::move(name));
            }
            ::closedir(dir);
        }
        std::sort(names.begin(), names.end());
        *items = new WorkItemNames(std::move(names), 0);
        return S_OK;
    }

    STDMETHODIMP Activate(LPCWSTR name, REFIID riid, IUnknown** out) override {
        if (!out) return E_INVALIDARG;
        *out = nullptr;
        if (!ValidName(name)) return E_INVALIDARG;
        if (riid != IID_ITask) return E_NOINTERFACE;
        const std::string folder = StoreFolder(false);
        if (folder.empty()) return COR_E_FILENOTFOUND;
        const std::string path = TaskPath(folder, name);
        if (!FileExists(path)) return COR_E_FILENOTFOUND;
        const std::wstring which = L"The task file \"" + orv::Utf8ToWide(path) + L"\" ";
        std::string bytes;
        const DWORD read = orv::ReadPlainFile(path, orv::tasks::kMaxTaskFileBytes, bytes);
        if (read == ERROR_FILE_NOT_FOUND) return COR_E_FILENOTFOUND;
        if (read == ERROR_FILE_TOO_LARGE)
            return Fail(SCHED_E_UNKNOWN_OBJECT_VERSION, which + L"is larger than a task file can be.", IID_ITaskScheduler);
        if (read != ERROR_SUCCESS)
            return Fail(SCHED_E_UNKNOWN_OBJECT_VERSION, which + L"cannot be read (not a plain file).", IID_ITaskScheduler);
        TaskRecord record;
        std::string error;
        if (!orv::tasks::ParseTaskFile(bytes, record, error))
            return Fail(SCHED_E_UNKNOWN_OBJECT_VERSION, which + L"is damaged: " + orv::Utf8ToWide(error) + L".",
                        IID_ITaskScheduler);
        *out = static_cast<ITask*>(new TaskObject(name, path, std::move(record), false));
        return S_OK;
    }

    STDMETHODIMP Delete(LPCWSTR name) override {
        if (!ValidName(name)) return E_INVALIDARG;
        const std::string folder = StoreFolder(false);
        if (folder.empty()) return COR_E_FILENOTFOUND;
        if (::unlink(TaskPath(folder, name).c_str()) == 0) return S_OK;
        return errno == ENOENT ? COR_E_FILENOTFOUND : FromErrno(errno);
    }

    STDMETHODIMP NewWorkItem(LPCWSTR name, REFCLSID rclsid, REFIID riid, IUnknown** out) override {
        if (!out) return E_INVALIDARG;
        *out = nullptr;
        if (!ValidName(name)) return E_INVALIDARG;
        if (rclsid != CLSID_CTask) return CLASS_E_CLASSNOTAVAILABLE;
        if (riid != IID_ITask) return E_NOINTERFACE;
        std::string folder = StoreFolder(false);
        if (folder.empty())
            return Fail(E_ACCESSDENIED, L"The task store of the Orvantis home cannot be used.", IID_ITaskScheduler);
        const std::string path = TaskPath(folder, name);
        if (FileExists(path)) return HRESULT_FROM_WIN32(ERROR_FILE_EXISTS);
        *out = static_cast<ITask*>(new TaskObject(name, path, TaskRecord{}, true));
        return S_OK;
    }
};

class SchedulerFactory final : public orv::com::RefObject<IClassFactory> {
public:
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        auto* object = new SchedulerObject;
        const HRESULT hr = object->QueryInterface(riid, ppv);
        object->Release();
        return hr;
    }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }
};

std::mutex g_registrationLock;
DWORD g_classCookie = 0;

}  // namespace

HRESULT RegisterTaskSchedulerClass() {
    std::lock_guard<std::mutex> g(g_registrationLock);
    if (g_classCookie) return S_FALSE;
    auto* factory = new SchedulerFactory;
    const HRESULT hr =
        CoRegisterClassObject(CLSID_CTaskScheduler, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &g_classCookie);
    if (FAILED(hr)) g_classCookie = 0;
    factory->Release();
    return hr;
}

void RevokeTaskSchedulerClass() {
    std::lock_guard<std::mutex> g(g_registrationLock);
    if (g_classCookie) CoRevokeClassObject(g_classCookie);
    g_classCookie = 0;
}

namespace orv::tasks {

void SetEditWorkItemAnswer(HRESULT answer) { g_editAnswer.store(answer); }

}  // namespace orv::tasks
