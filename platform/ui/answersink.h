// The state behind the sinks of the ui family. AnswerSink (message boxes, pickers): scripted
// answers taken in order, a handler, the records of what was shown, and whether unattended
// ones are echoed; the handler is handed out to be called without the lock. RecordLog (beeps,
// help requests): what was asked, the newest `Limit` records, and how many came since the last
// reset. Both are thread-safe.
#pragma once

#include <cstddef>
#include <deque>
#include <initializer_list>
#include <mutex>
#include <vector>

namespace orv::ui {

template <typename Answer, typename Record, typename Handler>
class AnswerSink {
public:
    void Script(std::initializer_list<Answer> answers) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_answers.insert(m_answers.end(), answers.begin(), answers.end());
    }
    std::size_t Pending() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_answers.size();
    }
    void SetHandler(Handler handler) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_handler = std::move(handler);
    }
    std::vector<Record> Shown() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_shown;
    }
    std::size_t ShownCount() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_shown.size();
    }
    void Reset() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_answers.clear();
        m_handler = nullptr;
        m_shown.clear();
        m_echo = true;
    }
    void SetEcho(bool echo) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_echo = echo;
    }
    // The next scripted answer (true), else the handler to ask (false).
    bool Take(Answer& answer, Handler& handler) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_answers.empty()) {
            answer = m_answers.front();
            m_answers.pop_front();
            return true;
        }
        handler = m_handler;
        return false;
    }
    // Records what was shown; answers whether an unattended one is echoed.
    bool Add(const Record& record) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_shown.push_back(record);
        return m_echo;
    }

private:
    std::mutex m_mutex;
    std::deque<Answer> m_answers;
    Handler m_handler;
    std::vector<Record> m_shown;
    bool m_echo = true;
};

template <typename Record, std::size_t Limit>
class RecordLog {
public:
    void Add(const Record& record) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_kept.push_back(record);
        if (m_kept.size() > Limit) m_kept.pop_front();
        ++m_count;
    }
    std::vector<Record> Kept() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return {m_kept.begin(), m_kept.end()};
    }
    std::size_t Count() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_count;
    }
    void Reset() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_kept.clear();
        m_count = 0;
    }

private:
    std::mutex m_mutex;
    std::deque<Record> m_kept;
    std::size_t m_count = 0;
};

}  // namespace orv::ui
