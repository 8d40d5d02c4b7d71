// "A text or a string id": the argument type of the operations that take either a text or
// the id of a text in the string table.
//
// - Built from a text (LPCTSTR, CString) it holds that text; from an integer it holds a
//   string-table id. A null pointer is an empty text.
// - The window framework's rule holds for pointers too: a pointer value up to 0xFFFF
//   (IS_INTRESOURCE, e.g. MAKEINTRESOURCE(id)) given where a text is expected is a
//   string-table id, never read as text.
// - Resolve() gives the text: a text as it is, an id loaded with LoadString from the
//   calling module's string table (AfxGetResourceHandle(), module/module.h); an id without
//   a text gives an empty string (Resolve(out) tells by returning FALSE and leaves `out`
//   unchanged). Resolution is compiled into the calling module, so the shared platform
//   library never resolves ids itself: it takes resolved text.
#pragma once

#include <concepts>
#include <cstddef>

#include "base/cstring.h"
#include "base/resources.h"
#include "module/module.h"

namespace orv {

class TextOrId {
public:
    TextOrId() = default;
    TextOrId(std::nullptr_t) {}
    TextOrId(LPCTSTR text) {
        if (text && IS_INTRESOURCE(text)) {
            m_isId = true;
            m_id = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(text));
        } else {
            m_text = text;
        }
    }
    TextOrId(const CString& text) : m_text(text) {}
    template <std::integral I>
        requires(!std::same_as<I, bool> && !std::same_as<I, wchar_t> && !std::same_as<I, char>)
    TextOrId(I id) : m_isId(true), m_id(static_cast<UINT>(id)) {}

    bool IsId() const { return m_isId; }
    UINT GetId() const { return m_isId ? m_id : 0; }
    // The text given (empty for an id).
    const CString& GetText() const { return m_text; }

    ORV_MODULE_LOCAL BOOL Resolve(CString& out) const {
        if (!m_isId) {
            out = m_text;
            return TRUE;
        }
        return out.LoadString(m_id);
    }
    ORV_MODULE_LOCAL CString Resolve() const {
        CString out;
        Resolve(out);
        return out;
    }

private:
    bool m_isId = false;
    UINT m_id = 0;
    CString m_text;
};

}  // namespace orv
