// The rich edit control's content read from a stored memory block (CRichEdit::SetTextFromBlob:
// RTF first, plain text when the RTF cannot be read; the first byte picks the plain-text flag):
// it always sets some content, and what it set, written to a block and read again, is the same.
#include <cstdlib>
#include <cstring>

#include "afx/afxwin.h"
#include "framework/controls/richedit.h"
#include "framework/data/blob.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 1 << 18) return 0;
    static CWnd* parent = [] {
        auto* p = new CWnd;
        p->CreateEx(0, nullptr, L"Form", WS_POPUP, RECT{0, 0, 200, 200}, nullptr, 0);
        return p;
    }();
    CRichEdit rich;
    if (!rich.Create(WS_CHILD | ES_MULTILINE, RECT{0, 0, 100, 100}, parent, 1)) std::abort();
    rich.LimitText(1 << 20);
    rich.SetPlainText((data[0] & 1) ? TRUE : FALSE);
    CBlob stored;
    if (size > 1) {
        void* block = stored.Alloc(size - 1);
        if (!block) return 0;
        std::memcpy(block, data + 1, size - 1);
        stored.Unlock();
    }
    if (!rich.SetTextFromBlob(&stored)) std::abort();  // plain text takes any bytes
    CString shown, again;
    rich.GetWindowText(shown);
    CBlob written;
    if (!rich.GetTextToBlob(&written)) std::abort();
    const auto* bytes = static_cast<const char*>(written.GetData());
    if (!bytes || written.GetSize() != static_cast<std::size_t>(rich.GetStreamLength()) ||
        bytes[written.GetSize() - 1] != '\0')
        std::abort();
    rich.SetWindowText(L"");
    if (!rich.SetTextFromBlob(&written)) std::abort();
    rich.GetWindowText(again);
    if (again != shown) std::abort();
    rich.DestroyWindow();
    return 0;
}
