#include "framework/core/linkadvanced.h"

#include <cwchar>

#include "afx/winapp.h"

BOOL CLinkAdvancedParams::Load(LPCTSTR section) {
    CWinApp* app = AfxGetApp();
    if (!app || !section) return FALSE;
    m_detection.m_enabled = static_cast<int>(app->GetProfileInt(section, L"EnableDBChangeDetection", 0)) == 1;
    m_detection.m_seconds.Format(L"%d", static_cast<int>(app->GetProfileInt(section, L"DBDetectionSeconds", 30)));
    m_detection.m_detectionSql = app->GetProfileString(section, L"DBDetectionSQL", L"");
    m_detection.m_updateSql = app->GetProfileString(section, L"DBDetectionUpdateSQL", L"");
    m_primKeyStoreType = static_cast<int>(app->GetProfileInt(section, L"PrimKeyStoreType", 0));
    m_primKeyFile = app->GetProfileString(section, L"PrimKeyFile", L"");
    m_outlookFilter = app->GetProfileString(section, L"OutlookFilter", L"");
    if (m_primKeyStoreType != 0 && m_primKeyFile.GetLength() < 2) m_primKeyStoreType = 0;
    return TRUE;
}

BOOL CLinkAdvancedParams::Save(LPCTSTR section) const {
    CWinApp* app = AfxGetApp();
    if (!app || !section) return FALSE;
    const int seconds = static_cast<int>(std::wcstol(m_detection.m_seconds.GetString(), nullptr, 10));
    BOOL ok = TRUE;
    ok &= app->WriteProfileInt(section, L"EnableDBChangeDetection", m_detection.m_enabled ? 1 : 0) ? 1 : 0;
    ok &= app->WriteProfileInt(section, L"DBDetectionSeconds", seconds) ? 1 : 0;
    ok &= app->WriteProfileString(section, L"DBDetectionSQL", m_detection.m_detectionSql) ? 1 : 0;
    ok &= app->WriteProfileString(section, L"DBDetectionUpdateSQL", m_detection.m_updateSql) ? 1 : 0;
    ok &= app->WriteProfileInt(section, L"PrimKeyStoreType", m_primKeyStoreType) ? 1 : 0;
    ok &= app->WriteProfileString(section, L"PrimKeyFile", m_primKeyFile) ? 1 : 0;
    ok &= app->WriteProfileString(section, L"OutlookFilter", m_outlookFilter) ? 1 : 0;
    return ok;
}

BOOL CToolbarButtonsParams::Load(LPCTSTR section) {
    CWinApp* app = AfxGetApp();
    if (!app) return FALSE;
    m_disableLoadAll = static_cast<int>(app->GetProfileInt(section, L"DisableTBARLoadAll", 0));
    m_disableLoadItem = static_cast<int>(app->GetProfileInt(section, L"DisableTBARLoadItem", 0));
    m_disableStoreAll = static_cast<int>(app->GetProfileInt(section, L"DisableTBARStoreAll", 0));
    m_disableStoreItem = static_cast<int>(app->GetProfileInt(section, L"DisableTBARStoreItem", 0));
    return TRUE;
}
