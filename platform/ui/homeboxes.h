// The box script of an Orvantis home: answers queued by a process of the home for the next
// message boxes any process of that home shows, and the record of the boxes shown there since
// a process began to watch (MessageBoxSink::WatchHome, ui/msgbox.h).
//
// It lives in the file "<home>/boxes" (mode 0600, refused when it is a link or another user's),
// locked while a process reads and rewrites it; it exists only while a process of the home
// scripts or watches boxes, so a home nobody scripts records nothing. The file is text, one
// record a line:
//   OHB1                                               first line
//   next <sequence>                                    second line: the number the next box takes
//   answer <process id> <button id>                    in the order they are taken
//   box <sequence> <process id> <type> <answer> <0|1 unattended> <caption> <text>
// caption and text as hex digits of their UTF-8 bytes ("-" when empty). Bytes that are not such
// a file read as a file holding nothing.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "ui/msgbox.h"

namespace orv::ui {

inline constexpr std::size_t kHomeBoxesKept = 256;    // the newest boxes recorded
inline constexpr std::size_t kHomeAnswersMax = 1024;  // answers waiting at most
inline constexpr std::size_t kHomeBoxTextMax = 4096;  // characters of a recorded caption or text

struct HomeAnswer {
    DWORD process = 0;  // the process that queued it: its answers go when it ends
    int button = 0;
};

struct HomeBoxes {
    unsigned long long next = 1;
    std::vector<HomeAnswer> answers;
    std::vector<MessageBoxRecord> shown;  // oldest first; owner always null
};

// Reads the file's bytes; false (and `boxes` empty) when they are not such a file.
ORV_PLATFORM_API bool ParseHomeBoxes(const std::string& bytes, HomeBoxes& boxes);
ORV_PLATFORM_API std::string SerializeHomeBoxes(const HomeBoxes& boxes);

// For MessageBoxW: the first answer queued in the home by a running process, taken (0 when
// none); and the record of a box shown (its sequence set), when the home records boxes.
int TakeHomeAnswer();
void RecordHomeBox(MessageBoxRecord& box);

}  // namespace orv::ui
