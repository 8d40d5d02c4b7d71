// Masks of field definitions and the texts placed through them: compiling any mask, placing,
// inserting and deleting text at any position keep the display text as long as the compiled
// mask, with every literal in its place, and the undo text either empty or as long.
#include <cstdlib>
#include <string>

#include "framework/controls/maskedit.h"
#include "fuzz_support.h"

namespace {
void CheckShape(CMaskEdit& edit) {
    const CString& mask = edit.GetCompiledMask();
    const CString& display = edit.GetDisplayText();
    if (display.GetLength() != mask.GetLength()) std::abort();
    for (int i = 0; i < mask.GetLength(); ++i)
        if (!CMaskEdit::IsEditCode(mask[i]) && display[i] != mask[i]) std::abort();
    if (!edit.GetUndoText().IsEmpty() && edit.GetUndoText().GetLength() != mask.GetLength()) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 2048) return 0;
    orvfuzz::Input in{data, size};
    const std::wstring mask = orv::Utf8ToWide(in.Part());
    const std::wstring text = orv::Utf8ToWide(in.Part());
    CMaskEdit edit;
    edit.SetMask(mask.c_str());
    CheckShape(edit);
    while (!in.Empty()) {
        const uint8_t op = in.Byte();
        const int a = static_cast<int>(static_cast<int8_t>(in.Byte()));
        const int b = static_cast<int>(static_cast<int8_t>(in.Byte()));
        switch (op % 10) {
        case 0: edit.SetTextAt(text.c_str(), a, op & 0x10, op & 0x20); break;
        case 1: edit.InsertCharAt(a, static_cast<TCHAR>(b & 0xFF), FALSE); break;
        case 2: edit.DeleteRange(a, b, op & 0x10); break;
        case 3: edit.ClearRange(a, b); break;
        case 4: edit.SetPlaceholder(static_cast<TCHAR>(b & 0x7F)); break;
        case 5: edit.Undo(); break;
        case 6: edit.SetInsertMode(op & 0x10); break;
        case 7: {
            edit.NextEditPos(a);
            edit.PrevEditPos(a);
            edit.SnapCaretPos(a);
            edit.MoveCaret(a, b % 3, 0);
            TCHAR ch = static_cast<TCHAR>(b);
            edit.IsValidChar(a, ch, edit.GetCompiledMask());
            break;
        }
        case 8: {
            CString value;
            edit.GetValue(value, op & 0x10);
            TCHAR buffer[8];
            edit.GetValue(buffer, a & 7, op & 0x20);
            break;
        }
        default: edit.SetValueText(text.c_str()); break;
        }
        CheckShape(edit);
    }
    return 0;
}
