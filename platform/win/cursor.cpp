// Mouse cursors (win/cursor.h).
#include "win/cursor.h"

#include <array>

#include "base/winerror.h"

namespace {

constexpr std::array<WORD, 14> kSystemIds{32512, 32513, 32514, 32515, 32516, 32642, 32643,
                                          32644, 32645, 32646, 32648, 32649, 32650, 32651};

// The system cursors' handles: the addresses of these bytes, one per id.
std::array<unsigned char, kSystemIds.size()> g_systemCursors{};

HCURSOR SystemCursor(WORD id) {
    for (std::size_t i = 0; i < kSystemIds.size(); ++i)
        if (kSystemIds[i] == id) return &g_systemCursors[i];
    return nullptr;
}

thread_local HCURSOR t_cursor = SystemCursor(32512);

}  // namespace

HCURSOR LoadCursorW(HINSTANCE module, LPCWSTR name) {
    if (module) return static_cast<HCURSOR>(LoadImageW(module, name, IMAGE_CURSOR, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
    HCURSOR cursor = IS_INTRESOURCE(name) ? SystemCursor(static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name))) : nullptr;
    if (!cursor) SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return cursor;
}

HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR before = t_cursor;
    t_cursor = cursor;
    return before;
}

HCURSOR GetCursor() { return t_cursor; }

namespace orv {

WORD SystemCursorId(HCURSOR cursor) {
    for (std::size_t i = 0; i < kSystemIds.size(); ++i)
        if (cursor == &g_systemCursors[i]) return kSystemIds[i];
    return 0;
}

}  // namespace orv
