#include "framework/views/restorelocal.h"

#include <clocale>

namespace {
// The longest locale name set back, in bytes.
constexpr std::size_t kMaxLocaleName = 260;
}  // namespace

CRestoreLocal::CRestoreLocal() {
    const char* name = std::setlocale(LC_NUMERIC, nullptr);
    m_name = name ? name : "C";
}

CRestoreLocal::~CRestoreLocal() {
    const char* now = std::setlocale(LC_NUMERIC, nullptr);
    if (now && m_name == now) return;
    std::setlocale(LC_NUMERIC, m_name.substr(0, kMaxLocaleName).c_str());
}
