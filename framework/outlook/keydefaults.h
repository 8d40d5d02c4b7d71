// The user-wide defaults of primary-key storage for new folder links, and the dialog in which
// the user sets them.
//
// PrimKeyDefaults: the default directory of new key files and the default store type (0 the
// keys live on the Outlook items, 1 in a key file).
//
// LoadPrimKeyDefaults(defaults): from section "Settings" of the application profile:
// 1. the type is "PrimKeyStoreType" (default 0) and the directory "PrimKeyDirectory"
//    (default empty);
// 2. a type other than 0 with a directory of fewer than 2 characters becomes 0;
// 3. an empty directory becomes the user's profile directory (the process token opened for
//    query, then the profile directory, at most 260 characters); it stays empty when the
//    token cannot be opened or the directory cannot be read.
// Without an application object the profile values count as absent.
//
// CDlgDefaults (template 265 "Default Values" of the module's resources): the constructor
// loads its record with LoadPrimKeyDefaults; the caller may preset the store type before
// DoModal. Radio group 381 ("Outlook item", type 0; 382 "File", type 1) and edit 355 (the
// directory; a CSelectFileEditBox in folder mode with the dialog flags 0x804) exchange the
// record. OK with a type other than 0 and an empty directory shows the error
// "Please select default directory for primary key file storage!" and keeps the dialog open,
// writing nothing; otherwise OK writes "PrimKeyStoreType" and "PrimKeyDirectory" (the
// directory as it stands, also when empty) to "Settings" and closes. Cancel writes nothing.
// Button 376 opens the help page about key storage in the browser (CButtonOrderOnline).
#pragma once

#include "afx/dialog.h"
#include "base/cstring.h"
#include "framework/controls/selectfileedit.h"
#include "framework/controls/weblink.h"

struct PrimKeyDefaults {
    CString m_directory;
    int m_storeType = 0;
};

void LoadPrimKeyDefaults(PrimKeyDefaults& defaults);

class CDlgDefaults : public CDialog {
    DECLARE_DYNAMIC(CDlgDefaults)

public:
    enum : UINT {
        IDD = 265,
        IDC_STORE_ITEM = 381,
        IDC_STORE_FILE = 382,
        IDC_DIRECTORY = 355,
        IDC_INFO = 376,
    };
    static constexpr const wchar_t* kHelpAddress = L"https://www.velmora.example/orvantis/help/key-storage.html";

    explicit CDlgDefaults(CWnd* parent = nullptr);
    ~CDlgDefaults() override = default;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* pDX) override;

    PrimKeyDefaults m_defaults;

protected:
    CSelectFileEditBox m_directoryBox;
    CButtonOrderOnline m_infoButton;
};
