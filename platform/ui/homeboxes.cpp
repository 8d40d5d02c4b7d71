#include "ui/homeboxes.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <functional>

#include "base/textconv.h"
#include "process/process.h"
#include "sync/kernelobj.h"
#include "sync/syncapi.h"
#include "sync/thread.h"

namespace orv::ui {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

std::string Hex(const std::wstring& text) {
    const std::string bytes = orv::WideToUtf8(text.substr(0, kHomeBoxTextMax));
    if (bytes.empty()) return "-";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out += kHexDigits[c >> 4];
        out += kHexDigits[c & 15];
    }
    return out;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool Unhex(std::string_view word, std::wstring& text) {
    text.clear();
    if (word == "-") return true;
    if (word.empty() || word.size() % 2 || word.size() > kHomeBoxTextMax * 8) return false;
    std::string bytes;
    for (std::size_t i = 0; i < word.size(); i += 2) {
        const int hi = HexValue(word[i]), lo = HexValue(word[i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes += static_cast<char>(hi * 16 + lo);
    }
    bool invalid = false;
    text = orv::Utf8ToWide(bytes, &invalid);
    return !invalid && text.size() <= kHomeBoxTextMax;
}

template <typename T>
bool Number(std::string_view word, T& value) {
    if (word.empty() || word[0] == '-' || word[0] == '+') return false;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    return ec == std::errc() && end == word.data() + word.size();
}

std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at <= line.size()) {
        std::size_t end = line.find(' ', at);
        if (end == std::string_view::npos) end = line.size();
        words.push_back(line.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

// A line after the first; "next" comes once, before the answers and boxes.
bool ParseLine(std::string_view line, bool second, HomeBoxes& boxes) {
    const std::vector<std::string_view> w = Words(line);
    if (second) return w[0] == "next" && w.size() == 2 && Number(w[1], boxes.next) && boxes.next > 0;
    if (w[0] == "answer" && w.size() == 3) {
        HomeAnswer a;
        if (!Number(w[1], a.process) || !Number(w[2], a.button) || boxes.answers.size() == kHomeAnswersMax) return false;
        boxes.answers.push_back(a);
        return true;
    }
    if (w[0] == "box" && w.size() == 8) {
        MessageBoxRecord r;
        int unattended = 0;
        if (!Number(w[1], r.sequence) || !Number(w[2], r.process) || !Number(w[3], r.type) || !Number(w[4], r.answer) ||
            !Number(w[5], unattended) || unattended > 1 || !Unhex(w[6], r.caption) || !Unhex(w[7], r.text) ||
            r.sequence == 0 || r.sequence >= boxes.next || boxes.shown.size() == kHomeBoxesKept ||
            (!boxes.shown.empty() && r.sequence <= boxes.shown.back().sequence))
            return false;
        r.unattended = unattended == 1;
        boxes.shown.push_back(std::move(r));
        return true;
    }
    return false;
}

bool SameProcessAlive(DWORD process) {
    if (process == GetCurrentProcessId()) return true;
    HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process);
    if (!h) return false;
    const bool alive = WaitForSingleObject(h, 0) == WAIT_TIMEOUT;
    CloseHandle(h);
    return alive;
}

// Runs `change` on the home's file, locked; it answers whether to write the file back. False
// when there is no file (and `create` is false) or it cannot be used.
bool WithHomeBoxes(bool create, const std::function<bool(HomeBoxes&)>& change) {
    const std::string home = orv::OrvantisHome();
    if (home.empty()) return false;
    const std::string path = home + "/boxes";
    const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
        ::close(fd);
        return false;
    }
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    std::string bytes;
    char buffer[8192];
    off_t at = 0;
    for (;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
        at += n;
    }
    HomeBoxes boxes;
    ParseHomeBoxes(bytes, boxes);
    bool ok = true;
    if (change(boxes)) {
        const std::string out = SerializeHomeBoxes(boxes);
        ok = ::ftruncate(fd, 0) == 0;
        for (std::size_t done = 0; ok && done < out.size();) {
            const ssize_t n = ::pwrite(fd, out.data() + done, out.size() - done, static_cast<off_t>(done));
            if (n < 0 && errno == EINTR) continue;
            ok = n > 0;
            if (ok) done += static_cast<std::size_t>(n);
        }
    }
    ::flock(fd, LOCK_UN);
    ::close(fd);
    return ok;
}

}  // namespace

bool ParseHomeBoxes(const std::string& bytes, HomeBoxes& boxes) {
    boxes = HomeBoxes{};
    std::string_view rest(bytes);
    bool first = true, second = false, ok = true;
    while (ok && !rest.empty()) {
        std::size_t end = rest.find('\n');
        if (end == std::string_view::npos) end = rest.size();
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(std::min(rest.size(), end + 1));
        if (first) {
            ok = line == "OHB1";
            first = false;
            second = true;
        } else {
            ok = ParseLine(line, second, boxes);
            second = false;
        }
    }
    if (!ok || first) boxes = HomeBoxes{};
    return ok && !first;
}

std::string SerializeHomeBoxes(const HomeBoxes& boxes) {
    std::string out = "OHB1\nnext " + std::to_string(boxes.next) + "\n";
    for (const HomeAnswer& a : boxes.answers)
        out += "answer " + std::to_string(a.process) + " " + std::to_string(a.button) + "\n";
    for (const MessageBoxRecord& r : boxes.shown)
        out += "box " + std::to_string(r.sequence) + " " + std::to_string(r.process) + " " + std::to_string(r.type) + " " +
               std::to_string(r.answer) + " " + (r.unattended ? "1 " : "0 ") + Hex(r.caption) + " " + Hex(r.text) + "\n";
    return out;
}

int TakeHomeAnswer() {
    int answer = 0;
    WithHomeBoxes(false, [&](HomeBoxes& boxes) {
        if (boxes.answers.empty()) return false;
        std::erase_if(boxes.answers, [](const HomeAnswer& a) { return !SameProcessAlive(a.process); });
        if (!boxes.answers.empty()) {
            answer = boxes.answers.front().button;
            boxes.answers.erase(boxes.answers.begin());
        }
        return true;
    });
    return answer;
}

void RecordHomeBox(MessageBoxRecord& box) {
    WithHomeBoxes(false, [&](HomeBoxes& boxes) {
        MessageBoxRecord r = box;
        r.owner = nullptr;
        r.caption = r.caption.substr(0, kHomeBoxTextMax);
        r.text = r.text.substr(0, kHomeBoxTextMax);
        r.sequence = boxes.next++;
        box.sequence = r.sequence;
        boxes.shown.push_back(std::move(r));
        if (boxes.shown.size() > kHomeBoxesKept) boxes.shown.erase(boxes.shown.begin());
        return true;
    });
}

}  // namespace orv::ui

namespace orv {

bool MessageBoxSink::ScriptHomeAnswers(const std::vector<int>& answers) {
    bool fits = true;
    const bool ok = ui::WithHomeBoxes(true, [&](ui::HomeBoxes& boxes) {
        fits = boxes.answers.size() + answers.size() <= ui::kHomeAnswersMax;
        if (fits)
            for (int a : answers) boxes.answers.push_back({GetCurrentProcessId(), a});
        return true;
    });
    return ok && fits;
}

std::size_t MessageBoxSink::PendingHomeAnswers() {
    std::size_t n = 0;
    ui::WithHomeBoxes(false, [&](ui::HomeBoxes& boxes) {
        n = boxes.answers.size();
        return false;
    });
    return n;
}

bool MessageBoxSink::WatchHome(unsigned long long& last) {
    return ui::WithHomeBoxes(true, [&](ui::HomeBoxes& boxes) {
        last = boxes.next - 1;
        return true;
    });
}

std::vector<MessageBoxRecord> MessageBoxSink::HomeShown(unsigned long long after) {
    std::vector<MessageBoxRecord> shown;
    ui::WithHomeBoxes(false, [&](ui::HomeBoxes& boxes) {
        for (auto& r : boxes.shown)
            if (r.sequence > after) shown.push_back(std::move(r));
        return false;
    });
    return shown;
}

void MessageBoxSink::WithdrawHomeAnswers() {
    ui::WithHomeBoxes(false, [](ui::HomeBoxes& boxes) {
        const DWORD self = GetCurrentProcessId();
        return std::erase_if(boxes.answers, [self](const ui::HomeAnswer& a) { return a.process == self; }) > 0;
    });
}

}  // namespace orv
