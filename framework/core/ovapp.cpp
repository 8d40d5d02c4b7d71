#include "framework/core/ovapp.h"

IMPLEMENT_DYNAMIC(COVApp, CSuperApp)

LPCTSTR GetAppTitleText() {
    static const CString title = [] {
        CString text;
        text.LoadString(IDS_OV_APP_TITLE);
        return text;
    }();
    return title.IsEmpty() ? nullptr : static_cast<LPCTSTR>(title);
}
