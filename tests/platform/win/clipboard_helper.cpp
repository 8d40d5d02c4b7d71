// Helper program of the clipboard tests: "set <text>" puts the text on the clipboard of its
// home (exit 0); "expect <text>" exits 0 when the clipboard holds that text, 1 when it holds
// another, 2 when it holds none.
#include <cstring>
#include <string>

#include "base/textconv.h"
#include "win/clipboard.h"

int main(int argc, char** argv) {
    if (argc != 3) return 3;
    std::wstring text = orv::Utf8ToWide(argv[2]);
    if (std::strcmp(argv[1], "set") == 0) return orv::SetClipboardText(nullptr, text) ? 0 : 4;
    std::wstring got;
    if (!orv::GetClipboardText(nullptr, got)) return 2;
    return got == text ? 0 : 1;
}
