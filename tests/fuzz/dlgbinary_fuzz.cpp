// Binary dialog templates and control initialisation data: the input read as both; what reads
// is written again (both template forms) and must read back the same.
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include "afx/dlgbinary.h"
#include "fuzz_support.h"

namespace {

bool SameControls(const orv::afx::DialogTemplate& a, const orv::afx::DialogTemplate& b, bool plain, bool helpIds) {
    if (a.controls.size() != b.controls.size()) return false;
    for (std::size_t i = 0; i < a.controls.size(); ++i) {
        const auto& x = a.controls[i];
        const auto& y = b.controls[i];
        // in the plain form the ids are WORDs: 65535 is -1
        const int id = plain && x.id == 0xFFFF ? -1 : x.id;
        // a class named like an ordinal class is written as the ordinal: its case may change
        if (::wcscasecmp(x.className.c_str(), y.className.c_str()) != 0 || id != y.id || x.text != y.text ||
            x.style != y.style || x.exStyle != y.exStyle || x.place.given != y.place.given || x.place.x != y.place.x ||
            x.place.y != y.place.y || x.place.cx != y.place.cx || x.place.cy != y.place.cy ||
            (helpIds && x.helpId != y.helpId))
            return false;
    }
    return true;
}

bool Same(const orv::afx::DialogTemplate& a, const orv::afx::DialogTemplate& b, bool plain, bool helpIds) {
    return a.caption == b.caption && a.style == b.style && a.exStyle == b.exStyle && a.place.given == b.place.given &&
           a.place.x == b.place.x && a.place.y == b.place.y && a.place.cx == b.place.cx && a.place.cy == b.place.cy &&
           a.pointSize == b.pointSize && a.faceName == b.faceName && (!helpIds || a.helpId == b.helpId) &&
           SameControls(a, b, plain, helpIds);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string error, again;
    orv::afx::DialogTemplate dialog;
    orv::afx::DialogTemplateForm form{};
    if (orv::afx::ReadDialogTemplate(bytes, dialog, error, &form)) {
        for (auto to : {orv::afx::DialogTemplateForm::Plain, orv::afx::DialogTemplateForm::Extended}) {
            if (!orv::afx::WriteDialogTemplate(dialog, to, again, error)) {
                // only an extended id the plain form cannot hold
                if (to != orv::afx::DialogTemplateForm::Plain) std::abort();
                continue;
            }
            orv::afx::DialogTemplate back;
            if (!orv::afx::ReadDialogTemplate(again, back, error)) std::abort();
            const bool helpIds = to == orv::afx::DialogTemplateForm::Extended &&
                                 form == orv::afx::DialogTemplateForm::Extended;
            if (!Same(dialog, back, to == orv::afx::DialogTemplateForm::Plain, helpIds)) std::abort();
        }
    } else if (error.empty()) {
        std::abort();
    }
    std::vector<orv::afx::DialogInitEntry> entries;
    if (orv::afx::ReadDialogInit(bytes, entries, error)) {
        if (!orv::afx::WriteDialogInit(entries, again, error)) std::abort();
        std::vector<orv::afx::DialogInitEntry> back;
        if (!orv::afx::ReadDialogInit(again, back, error) || back.size() != entries.size()) std::abort();
        for (std::size_t i = 0; i < back.size(); ++i)
            if (back[i].controlId != entries[i].controlId || back[i].message != entries[i].message ||
                back[i].text != entries[i].text)
                std::abort();
    } else if (error.empty()) {
        std::abort();
    }
    return 0;
}
