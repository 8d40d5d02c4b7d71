// Writes a picture of every dialog of a dialog template file (afx/dlgtemplate.h):
//   orv_dialog_pictures <dialogs.txt> <folder>
// Each dialog is created modeless from its template, painted (win/painter.h) into
// <folder>/dialog-<id>.png and destroyed; the files written are listed on standard output.
// Exits with 1 when the file cannot be read or parsed, or a dialog cannot be created or
// painted (the others are still written), with 2 on wrong arguments.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "afx/afxwin.h"
#include "win/painter.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <dialogs.txt> <folder>\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot read\n", argv[1]);
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::map<UINT, orv::afx::DialogTemplate> dialogs;
    std::string error;
    if (!orv::afx::ParseDialogTemplates(text.str(), dialogs, error)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    std::filesystem::path folder(argv[2]);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    int failed = 0;
    for (const auto& [id, dialogTemplate] : dialogs) {
        CDialog dialog;
        std::filesystem::path file = folder / ("dialog-" + std::to_string(id) + ".png");
        if (!dialog.CreateIndirect(dialogTemplate, nullptr) || !orv::PaintWindowToPng(dialog.GetSafeHwnd(), file)) {
            std::fprintf(stderr, "dialog %u: no picture\n", id);
            ++failed;
            continue;
        }
        std::printf("%s\n", file.string().c_str());
    }
    return failed ? 1 : 0;
}
