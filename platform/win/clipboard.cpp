#include "win/clipboard.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "base/winerror.h"
#include "process/process.h"
#include "win/message.h"
#include "win/pngimage.h"

namespace {

constexpr char kMagic[4] = {'O', 'C', 'B', '1'};
constexpr std::size_t kMaxFileBytes = 256u << 20;

struct ClipboardState {
    int lockFd = -1;          // held (flock) while this process has the clipboard open
    DWORD openThread = 0;
    HWND openWindow = nullptr;
    std::string home;         // the home the clipboard was opened in
    std::vector<HGLOBAL> handles;  // blocks given to or made by the clipboard while open
    std::vector<HANDLE> bitmaps;   // bitmaps given to or made by the clipboard while open
};

std::mutex g_lock;
ClipboardState& State() {
    static auto* s = new ClipboardState();
    return *s;
}

std::string StorePath(const std::string& home) { return home + "/clipboard"; }

void PutU32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::uint32_t GetU32(const std::string& in, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
    return v;
}

bool ReadFileBytes(const std::string& path, std::string& out) {
    out.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof(buffer));
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
        if (out.size() > kMaxFileBytes) {
            ::close(fd);
            return false;
        }
    }
    ::close(fd);
    return true;
}

std::map<UINT, std::string> ReadStore(const std::string& home) {
    std::map<UINT, std::string> formats;
    std::string bytes;
    if (!home.empty() && ReadFileBytes(StorePath(home), bytes)) orv::ParseClipboardFile(bytes, formats);
    return formats;
}

// Replaces the store file whole (a reader sees the old or the new one).
bool WriteStore(const std::string& home, const std::map<UINT, std::string>& formats) {
    std::string bytes = orv::SerializeClipboardFile(formats);
    std::string temp = StorePath(home) + ".new." + std::to_string(::getpid());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            ::close(fd);
            ::unlink(temp.c_str());
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (::rename(temp.c_str(), StorePath(home).c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

// The calling thread has the clipboard open (g_lock held).
bool OpenHereLocked() {
    ClipboardState& s = State();
    if (s.lockFd >= 0 && s.openThread == orv::WinCurrentThreadId()) return true;
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return false;
}

}  // namespace

namespace orv {

bool ParseClipboardFile(const std::string& bytes, std::map<UINT, std::string>& formats) {
    formats.clear();
    if (bytes.empty()) return true;  // never written: empty
    if (bytes.size() < sizeof(kMagic) || std::memcmp(bytes.data(), kMagic, sizeof(kMagic)) != 0) return false;
    std::size_t at = sizeof(kMagic);
    std::map<UINT, std::string> out;
    while (at < bytes.size()) {
        if (bytes.size() - at < 8) return false;
        UINT format = GetU32(bytes, at);
        std::size_t size = GetU32(bytes, at + 4);
        at += 8;
        if (format == 0 || size > bytes.size() - at || out.count(format)) return false;
        out.emplace(format, bytes.substr(at, size));
        at += size;
    }
    formats.swap(out);
    return true;
}

std::string SerializeClipboardFile(const std::map<UINT, std::string>& formats) {
    std::string out(kMagic, sizeof(kMagic));
    for (const auto& [format, data] : formats) {
        PutU32(out, format);
        PutU32(out, static_cast<std::uint32_t>(data.size()));
        out += data;
    }
    return out;
}

std::string SerializeClipboardBitmap(const LoadedImage& image) {
    std::string out("OCBM", 4);
    PutU32(out, static_cast<std::uint32_t>(image.width));
    PutU32(out, static_cast<std::uint32_t>(image.height));
    PutU32(out, static_cast<std::uint32_t>(image.bitsPerPixel));
    for (std::uint32_t pixel : image.pixels) PutU32(out, pixel);
    return out;
}

bool ParseClipboardBitmap(const std::string& bytes, LoadedImage& image) {
    image = LoadedImage();
    if (bytes.size() < 16 || bytes.compare(0, 4, "OCBM") != 0) return false;
    const std::uint32_t width = GetU32(bytes, 4), height = GetU32(bytes, 8), bits = GetU32(bytes, 12);
    if (width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide || bits > 32) return false;
    const std::size_t count = std::size_t(width) * height;
    if ((bytes.size() - 16) / 4 != count || (bytes.size() - 16) % 4 != 0) return false;
    LoadedImage out;
    out.kind = IMAGE_BITMAP;
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    out.bitsPerPixel = static_cast<int>(bits);
    out.pixels.reserve(count);
    for (std::size_t i = 0; i < count; ++i) out.pixels.push_back(GetU32(bytes, 16 + 4 * i));
    image = std::move(out);
    return true;
}

bool SetClipboardText(HWND owner, const std::wstring& text) {
    if (!OpenClipboard(owner)) return false;
    EmptyClipboard();
    bool ok = false;
    if (HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(WCHAR))) {
        auto* p = static_cast<WCHAR*>(GlobalLock(mem));
        std::memcpy(p, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
        GlobalUnlock(mem);
        ok = SetClipboardData(CF_UNICODETEXT, mem) != nullptr;
        if (!ok) GlobalFree(mem);
    }
    CloseClipboard();
    return ok;
}

bool GetClipboardText(HWND owner, std::wstring& text) {
    text.clear();
    if (!OpenClipboard(owner)) return false;
    bool ok = false;
    if (HANDLE mem = GetClipboardData(CF_UNICODETEXT)) {
        SIZE_T size = GlobalSize(mem);
        if (const auto* p = static_cast<const WCHAR*>(GlobalLock(mem))) {
            std::size_t n = 0;
            while (n < size / sizeof(WCHAR) && p[n]) ++n;
            text.assign(p, n);
            GlobalUnlock(mem);
            ok = true;
        }
    }
    CloseClipboard();
    return ok;
}

}  // namespace orv

BOOL OpenClipboard(HWND hWndNewOwner) {
    std::lock_guard<std::mutex> lk(g_lock);
    ClipboardState& s = State();
    DWORD me = orv::WinCurrentThreadId();
    if (s.lockFd >= 0) {
        if (s.openThread == me) {
            s.openWindow = hWndNewOwner;
            return TRUE;
        }
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    std::string home = orv::OrvantisHome();
    if (home.empty()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    int fd = ::open((home + "/clipboard.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    s.lockFd = fd;
    s.openThread = me;
    s.openWindow = hWndNewOwner;
    s.home = home;
    return TRUE;
}

BOOL CloseClipboard() {
    std::vector<HGLOBAL> handles;
    std::vector<HANDLE> bitmaps;
    {
        std::lock_guard<std::mutex> lk(g_lock);
        if (!OpenHereLocked()) return FALSE;
        ClipboardState& s = State();
        ::flock(s.lockFd, LOCK_UN);
        ::close(s.lockFd);
        s.lockFd = -1;
        s.openThread = 0;
        s.openWindow = nullptr;
        handles.swap(s.handles);
        bitmaps.swap(s.bitmaps);
    }
    for (HGLOBAL h : handles) GlobalFree(h);
    for (HANDLE b : bitmaps) orv::DeleteBitmapImage(b);
    return TRUE;
}

BOOL EmptyClipboard() {
    std::lock_guard<std::mutex> lk(g_lock);
    if (!OpenHereLocked()) return FALSE;
    ClipboardState& s = State();
    if (!WriteStore(s.home, {})) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE hMem) {
    std::lock_guard<std::mutex> lk(g_lock);
    if (!OpenHereLocked()) return nullptr;
    if (!hMem || format == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string data;
    if (format == CF_BITMAP) {
        orv::LoadedImage image;
        if (!orv::GetLoadedImage(hMem, image) || image.kind != IMAGE_BITMAP) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        data = orv::SerializeClipboardBitmap(image);
    } else {
        SIZE_T size = GlobalSize(hMem);
        const void* p = GlobalLock(hMem);
        if (!p) return nullptr;
        data.assign(static_cast<const char*>(p), size);
        GlobalUnlock(hMem);
    }
    ClipboardState& s = State();
    auto formats = ReadStore(s.home);
    formats[format] = std::move(data);
    if (!WriteStore(s.home, formats)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    if (format == CF_BITMAP) s.bitmaps.push_back(hMem);
    else s.handles.push_back(hMem);
    return hMem;
}

HANDLE GetClipboardData(UINT format) {
    std::lock_guard<std::mutex> lk(g_lock);
    if (!OpenHereLocked()) return nullptr;
    ClipboardState& s = State();
    auto formats = ReadStore(s.home);
    auto it = formats.find(format);
    if (it == formats.end()) return nullptr;
    if (format == CF_BITMAP) {
        orv::LoadedImage image;
        if (!orv::ParseClipboardBitmap(it->second, image)) return nullptr;
        HANDLE bitmap = orv::NewBitmapHandle(std::move(image));
        if (bitmap) s.bitmaps.push_back(bitmap);
        return bitmap;
    }
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, it->second.size());
    if (!mem) return nullptr;
    if (!it->second.empty()) {
        std::memcpy(GlobalLock(mem), it->second.data(), it->second.size());
        GlobalUnlock(mem);
    }
    s.handles.push_back(mem);
    return mem;
}

BOOL IsClipboardFormatAvailable(UINT format) {
    return ReadStore(orv::OrvantisHome()).count(format) ? TRUE : FALSE;
}

int CountClipboardFormats() { return static_cast<int>(ReadStore(orv::OrvantisHome()).size()); }

HWND GetOpenClipboardWindow() {
    std::lock_guard<std::mutex> lk(g_lock);
    return State().lockFd >= 0 ? State().openWindow : nullptr;
}
