// The dialog template of a multiple-document dialog window: the input read as the window reads
// its template, then a window made from it inside a frame. A template that reads makes a
// window with one child per control, or none at all; one that does not read makes nothing
// and says why.
#include <cstdlib>
#include <string>
#include <string_view>

#include "afx/afxwin.h"
#include "framework/views/childtemplate.h"
#include "framework/views/mdichilddlg.h"

namespace {

class CFuzzChild : public CMDIChildDlg {
public:
    explicit CFuzzChild(std::string_view bytes) : CMDIChildDlg(1u), m_bytes(bytes) { SetAutoDelete(FALSE); }

protected:
    BOOL FindTemplateBytes(std::string_view& bytes) override {
        bytes = m_bytes;
        return TRUE;
    }

private:
    std::string_view m_bytes;
};

int CountChildren(HWND parent) {
    int n = 0;
    for (HWND h = ::GetWindow(parent, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) ++n;
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 16384) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string error;
    orv::views::ChildTemplate read;
    const bool ok = orv::views::ReadChildTemplate(bytes, read, error);
    if (!ok) {
        if (error.empty() || !read.dialog.controls.empty() || !read.parts.controls.empty()) std::abort();
    } else {
        if (read.parts.controls.size() != read.dialog.controls.size()) std::abort();
        const orv::views::ChildTemplateFont font = orv::views::TemplateFont(read.dialog);
        if (font.face.empty()) std::abort();
        for (const auto& c : read.dialog.controls) {
            const RECT r = orv::views::DialogUnitsToPixels(c.place, 6, 13);
            if (r.right - r.left < 0 || r.bottom - r.top < 0) std::abort();
        }
    }
    // Only small templates make windows: each control is a window.
    if (ok && read.dialog.controls.size() > 64) return 0;
    static CMDIFrameWnd* frame = [] {
        auto* f = new CMDIFrameWnd;
        f->Create(nullptr, L"Fuzz", WS_OVERLAPPEDWINDOW, RECT{0, 0, 800, 600});
        return f;
    }();
    CFuzzChild child(bytes);
    const BOOL created = child.Create(0, nullptr, 0, 0, WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                                      CMDIChildDlg::rectDefault, frame);
    if (!ok && (created || child.m_hWnd || child.GetTemplateError().empty())) std::abort();
    if (created) {
        if (CountChildren(child.m_hWnd) != static_cast<int>(read.dialog.controls.size())) std::abort();
        child.DestroyWindow();
    } else if (child.m_hWnd || CountChildren(frame->m_hWnd) != 0) {
        std::abort();
    }
    return 0;
}
