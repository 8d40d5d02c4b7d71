// Writes a picture of every dialog of a dialog template file (afx/dlgtemplate.h):
//   orv_dialog_pictures <dialogs.txt> <folder>
// Each dialog is created modeless from its template, painted (win/painter.h) into
// <folder>/dialog-<id>.png and destroyed; the files written are listed on standard output.
// A page (a template with WS_CHILD) is pictured inside a property sheet of its own: its
// caption on the sheet's only tab, with the sheet's OK, Cancel and Apply buttons.
// Exits with 1 when the file cannot be read or parsed, or a dialog cannot be created or
// painted (the others are still written; each failure is named on standard error), with 2 on
// wrong arguments.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "afx/afxwin.h"
#include "win/painter.h"

namespace {

class PicturedPage : public CPropertyPage {
public:
    explicit PicturedPage(const orv::afx::DialogTemplate& dialogTemplate) { InitModalIndirect(dialogTemplate); }
};

// A caption as a title bar shows it: "&&" is one '&', a single '&' marks a mnemonic only.
std::wstring TitleText(const std::wstring& caption) {
    std::wstring title;
    for (size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == L'&' && ++i >= caption.size()) break;
        title += caption[i];
    }
    return title;
}

bool PaintPage(const orv::afx::DialogTemplate& dialogTemplate, const std::filesystem::path& file) {
    PicturedPage page(dialogTemplate);
    CPropertySheet sheet(TitleText(dialogTemplate.caption).c_str());
    sheet.AddPage(&page);
    if (!sheet.Create(nullptr)) return false;
    bool painted = orv::PaintWindowToPng(sheet.GetSafeHwnd(), file);
    sheet.DestroyWindow();
    return painted;
}

bool PaintDialog(const orv::afx::DialogTemplate& dialogTemplate, const std::filesystem::path& file) {
    if (dialogTemplate.style & WS_CHILD) return PaintPage(dialogTemplate, file);
    CDialog dialog;
    return dialog.CreateIndirect(dialogTemplate, nullptr) && orv::PaintWindowToPng(dialog.GetSafeHwnd(), file);
}

}  // namespace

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
        std::filesystem::path file = folder / ("dialog-" + std::to_string(id) + ".png");
        if (!PaintDialog(dialogTemplate, file)) {
            std::fprintf(stderr, "dialog %u: no picture written to %s\n", id, file.string().c_str());
            ++failed;
            continue;
        }
        std::printf("%s\n", file.string().c_str());
    }
    return failed ? 1 : 0;
}
