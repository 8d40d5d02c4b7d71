#include "framework/outlook/keystorage.h"

#include <functional>
#include <memory>

#include "afx/winapp.h"
#include "base/exceptions.h"
#include "base/file.h"
#include "framework/core/errortexts.h"
#include "framework/core/foldersection.h"
#include "framework/core/linkadvanced.h"
#include "framework/core/superapp.h"
#include "framework/core/utilities.h"
#include "framework/outlook/folderlink.h"
#include "framework/outlook/keydefaults.h"
#include "framework/outlook/mapiitems.h"
#include "framework/views/escape.h"
#include "process/fileapi.h"
#include "ui/msgbox.h"

namespace {

const wchar_t kSettings[] = L"Settings";
const wchar_t kCacheFileRebuild[] = L"CacheFileRebuild";
const wchar_t kKeyFileExtension[] = L".ov";
constexpr ULONG kProgressStep = 10;

// A text of the module's string table (empty when it has none).
CString LoadText(UINT id) {
    CString text;
    if (CSuperApp* app = GetSuperApp()) app->LoadMessageText(text, id);
    return text;
}

void ShowErrorText(const CString& text) {
    if (CSuperApp* app = GetSuperApp())
        app->ShowError(text);
    else
        AfxMessageBox(text, MB_OK | MB_ICONERROR);
}

void ShowInformationText(const CString& text) {
    if (CSuperApp* app = GetSuperApp())
        app->ShowInformation(text);
    else
        AfxMessageBox(text, MB_OK | MB_ICONINFORMATION);
}

int AskYesNoText(const CString& text) {
    if (CSuperApp* app = GetSuperApp()) return app->AskYesNo(text);
    return AfxMessageBox(text, MB_YESNO | MB_ICONQUESTION);
}

// The item module's scan cache of the folder: temporary directory, entry id, ".ov". A file
// that is not there is what removing wants; other failures are shown and the caller goes on.
void DeleteScanCacheFile(const CString& folderEntryID) {
    CString path;
    GetTempDirectory(path);
    path += folderEntryID + kKeyFileExtension;
    try {
        CFile::Remove(path);
    } catch (CFileException* e) {
        if (e->m_cause == CFileException::fileNotFound || e->m_cause == CFileException::badPath) {
            e->Delete();
            return;
        }
        CString text;
        ReportException(text, e);
    } catch (CException* e) {
        CString text;
        ReportException(text, e);
    }
}

// The sheet's caption while a loop shows its progress there; restored on every way out.
class CaptionProgress {
public:
    explicit CaptionProgress(CWnd* sheet) : m_sheet(sheet && sheet->GetSafeHwnd() ? sheet : nullptr) {
        if (m_sheet) m_sheet->GetWindowText(m_caption);
    }
    ~CaptionProgress() {
        if (m_sheet) m_sheet->SetWindowText(m_caption);
    }
    CaptionProgress(const CaptionProgress&) = delete;
    CaptionProgress& operator=(const CaptionProgress&) = delete;
    // Every 10th row: the progress text, then the Esc poll; TRUE when the user wants to stop.
    BOOL StepAndAskAbort(UINT textId, ULONG row, ULONG count) {
        if (row % kProgressStep != 0) return FALSE;
        if (m_sheet) {
            CString text;
            text.Format(LoadText(textId), static_cast<int>(row), static_cast<int>(count));
            m_sheet->SetWindowText(text);
        }
        if (!CheckEscapeAbort()) return FALSE;
        CSuperApp* app = GetSuperApp();
        return (app ? app->AskYesNoById(IDS_ABORT_QUESTION) : AskYesNoText(L"Do you really want to abort?")) == IDYES;
    }

private:
    CWnd* m_sheet;
    CString m_caption;
};

struct DispatchHolder {
    IDispatch* p = nullptr;
    ~DispatchHolder() {
        if (p) p->Release();
    }
};

void MarkKeyCacheForRebuild() {
    if (CWinApp* app = AfxGetApp()) app->WriteProfileInt(kSettings, kCacheFileRebuild, 1);
}

// Two key file paths name the same file (separators and case as the platform compares them).
BOOL SameKeyFile(const CString& a, const CString& b) {
    return CFile::NormalizePath(a) == CFile::NormalizePath(b);
}

}  // namespace

// ---------------------------------------------------------------- CKeyStorage

CKeyStorage::~CKeyStorage() { Close(); }

BOOL CKeyStorage::OpenWith(const std::function<BOOL(CMapEntry2KeyCache&, BOOL&)>& open) {
    Close();
    auto cache = std::make_unique<CMapEntry2KeyCache>();
    BOOL opened = FALSE;
    const BOOL result = open(*cache, opened);
    if (result && opened) {
        m_cache = cache.release();
        return TRUE;
    }
    cache->SetKeyFileName(L"");
    return result;
}

BOOL CKeyStorage::Open(LPCTSTR section, CString& error, BOOL skipTypeCheck, const AskStartEmpty& askStartEmpty) {
    // A key file that is gone while its companion, journal or seal is still there held keys: taken
    // for an empty one it would make every item and row new again (the table, then the folder,
    // doubled). Only a yes starts it from nothing.
    CLinkAdvancedParams params;
    params.Load(section);
    if ((skipTypeCheck || params.m_primKeyStoreType == 1) && IsLostKeyFile(params.m_primKeyFile)) {
        CString question;
        question.Format(kLostKeyFileQuestion, params.m_primKeyFile.GetString());
        if (!askStartEmpty || askStartEmpty(question) != IDYES) {
            Close();
            error.Format(kLostKeyFileError, params.m_primKeyFile.GetString());
            m_error = error;
            return FALSE;
        }
    }
    return OpenWith([&](CMapEntry2KeyCache& cache, BOOL& opened) {
        return cache.OpenKeyFile(section, m_readOnly, opened, error, skipTypeCheck);
    });
}

BOOL CKeyStorage::IsLostKeyFile(const CString& keyFile) {
    if (keyFile.IsEmpty()) return FALSE;
    auto there = [](const CString& name) { return GetFileAttributesW(name) != INVALID_FILE_ATTRIBUTES; };
    if (there(keyFile)) return FALSE;
    return there(CMapEntry2KeyCache::GetCompanionFileName(keyFile)) ||
           there(CMapEntry2KeyCache::GetJournalFileName(keyFile)) ||
           there(CMapEntry2KeyCache::GetSealFileName(keyFile));
}

BOOL CKeyStorage::OpenFile(LPCTSTR keyFile, CString& error, BOOL create) {
    return OpenWith([&](CMapEntry2KeyCache& cache, BOOL& opened) {
        return cache.OpenKeyFileByName(keyFile, m_readOnly, opened, error, create);
    });
}

BOOL CKeyStorage::SetItemKeys(LPCTSTR entryID, LPCTSTR names, LPCTSTR values, BOOL& changed, LPCTSTR subject) {
    changed = FALSE;
    if (!m_cache) return FALSE;
    CPrimKeyCache entry(names, values, subject);
    const CMapEntryToPrimKey::CPair* existing = m_cache->PLookup(entryID);
    if (existing && existing->value == entry) return TRUE;
    Journaled(m_cache->SetEntry(entryID, entry));
    changed = TRUE;
    ++m_changes;
    return TRUE;
}

BOOL CKeyStorage::RemoveItemKeys(LPCTSTR entryID) {
    if (!m_cache) return FALSE;
    const BOOL text = m_cache->m_textMap.PLookup(entryID) != nullptr;
    const BOOL keys = m_cache->PLookup(entryID) != nullptr;
    if (!text && !keys) return FALSE;
    if (text) Journaled(m_cache->RemoveText(entryID));
    if (keys) Journaled(m_cache->RemoveEntry(entryID));
    ++m_changes;
    return TRUE;
}

BOOL CKeyStorage::SetItemText(LPCTSTR entryID, LPCTSTR text, BOOL& changed) {
    changed = FALSE;
    if (!m_cache) return FALSE;
    CString stored;
    if (m_cache->m_textMap.Lookup(entryID, stored) && stored == text) return TRUE;
    Journaled(m_cache->SetText(entryID, text));
    changed = TRUE;
    ++m_changes;
    return TRUE;
}

void CKeyStorage::Journaled(BOOL appended) {
    if (appended || !m_journalError.IsEmpty()) return;
    m_journalError = m_cache->GetErrorText();
    m_error = m_journalError;
}

BOOL CKeyStorage::ReportJournalError() {
    if (m_journalError.IsEmpty()) return TRUE;
    m_error = m_journalError;
    m_journalError.Empty();
    return FALSE;
}

BOOL CKeyStorage::Save() {
    if (!m_cache || m_changes == 0 || m_readOnly) return ReportJournalError();
    if (!m_cache->Write()) {
        m_error = m_cache->GetErrorText();
        return FALSE;
    }
    m_changes = 0;
    return ReportJournalError();
}

BOOL CKeyStorage::Close() {
    BOOL ok = TRUE;
    if (m_cache) {
        // The cache writes only what changed, and nothing when it was read read-only.
        if (m_readOnly) m_cache->SetKeyFileName(L"");
        if (!m_cache->Close()) {
            m_error = m_cache->GetErrorText();
            ok = FALSE;
        }
        delete m_cache;
        m_cache = nullptr;
    }
    m_changes = 0;
    // A change the journal missed is reported even when the close wrote it.
    if (!m_journalError.IsEmpty()) {
        if (ok) m_error = m_journalError;
        m_journalError.Empty();
        ok = FALSE;
    }
    return ok;
}

// ---------------------------------------------------------------- key file names

CString MakeUniqueKeyFileName(LPCTSTR directory, LPCTSTR displayName) {
    const CString display = displayName ? displayName : L"";
    const int last = display.ReverseFind(L'\\');
    const CString name = StripInvalidFileNameChars(last > 0 ? display.Mid(last + 1) : display);
    CString base = directory ? directory : L"";
    if (!base.IsEmpty() && base.Right(1) != L"\\" && base.Right(1) != L"/")
        base += (base.Find(L'/') != -1 && base.Find(L'\\') == -1) ? L"/" : L"\\";
    for (int number = 0;; ++number) {
        CString candidate = base + name;
        if (number > 0) {
            CString digits;
            digits.Format(L"%d", number);
            candidate += digits;
        }
        candidate += kKeyFileExtension;
        if (GetFileAttributesW(candidate) == INVALID_FILE_ATTRIBUTES) return candidate;
    }
}

// ---------------------------------------------------------------- dialog 264

IMPLEMENT_DYNAMIC(CDlgConvertStorage, CDialog)

BEGIN_MESSAGE_MAP(CDlgConvertStorage, CDialog)
ON_BN_CLICKED(IDC_SOURCE_ITEMS, OnRadioClicked)
ON_BN_CLICKED(IDC_SOURCE_FILE_TYPE, OnRadioClicked)
ON_BN_CLICKED(IDC_TARGET_ITEMS, OnRadioClicked)
ON_BN_CLICKED(IDC_TARGET_FILE_TYPE, OnRadioClicked)
ON_EN_CHANGE(IDC_SOURCE_FILE, OnFileChanged)
ON_EN_CHANGE(IDC_TARGET_FILE, OnFileChanged)
END_MESSAGE_MAP()

CDlgConvertStorage::CDlgConvertStorage(CWnd* parent) : CDialog(IDD, parent) {
    for (CSelectFileEditBox* box : {&m_sourceBox, &m_targetBox}) {
        box->SetFolderMode(FALSE);
        box->SetFilterId(IDS_KEY_FILE_FILTER);
        box->SetTitleId(IDS_KEY_FILE_TITLE);
        box->SetDialogFlags(CSelectFileEditBox::kDefaultDialogFlags);
    }
}

void CDlgConvertStorage::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_SOURCE_FILE, m_sourceBox);
    DDX_Control(pDX, IDC_TARGET_FILE, m_targetBox);
    DDX_Radio(pDX, IDC_SOURCE_ITEMS, m_sourceType);
    DDX_Text(pDX, IDC_SOURCE_FILE, m_sourceFile);
    DDX_Radio(pDX, IDC_TARGET_ITEMS, m_targetType);
    DDX_Text(pDX, IDC_TARGET_FILE, m_targetFile);
    DDX_Text(pDX, IDC_FOLDER, m_folderText);
}

BOOL CDlgConvertStorage::OnInitDialog() {
    const BOOL result = CDialog::OnInitDialog();
    for (CSelectFileEditBox* box : {&m_sourceBox, &m_targetBox}) box->SendMessage(WM_INITIALUPDATE);  // the browse buttons
    for (UINT id : {IDC_SOURCE_ITEMS, IDC_SOURCE_FILE_TYPE, IDC_SOURCE_FILE}) EnableControl(GetDlgItem(id), !m_sourceFixed);
    for (UINT id : {IDC_TARGET_ITEMS, IDC_TARGET_FILE_TYPE, IDC_TARGET_FILE}) EnableControl(GetDlgItem(id), !m_targetFixed);
    m_initialized = TRUE;
    UpdateStartButton();
    return result;
}

BOOL CDlgConvertStorage::CanConvert() const {
    if (m_sourceType != m_targetType) return m_sourceType >= 0 && m_targetType >= 0;
    // From one key file to another.
    return m_sourceType == 1 && !m_sourceFile.IsEmpty() && !m_targetFile.IsEmpty() &&
           !SameKeyFile(m_sourceFile, m_targetFile);
}

void CDlgConvertStorage::UpdateStartButton() {
    UpdateData(TRUE);
    EnableControl(GetDlgItem(IDOK), CanConvert());
}

void CDlgConvertStorage::OnRadioClicked() {
    if (m_initialized) UpdateStartButton();
}

void CDlgConvertStorage::OnFileChanged() {
    if (m_initialized) UpdateStartButton();
}

void CDlgConvertStorage::OnOK() {
    if (!UpdateData(TRUE) || !CanConvert()) return;
    EndDialog(IDOK);
}

void CDlgConvertStorage::OnCancel() {
    if (m_sourceFixed && m_targetFixed && AskYesNoText(kCancelQuestion) != IDYES) return;
    CDialog::OnCancel();
}

// ---------------------------------------------------------------- bulk operations

void RemovePrimaryKeys(CKeyStorageHost& host, UINT questionId, CFolderLink* link) {
    CWnd* sheet = host.GetSheetWindow();
    if (!link) link = host.GetSelectedFolderLink();
    if (!link) return;
    CString question;
    question.Format(LoadText(questionId), link->GetDisplayName().GetString());
    if (AskYesNoText(question) != IDYES) return;
    DeleteScanCacheFile(link->m_entryID);

    CKeyStorage storage(FALSE);
    CString error;
    if (!storage.Open(GetFolderSection(link->m_entryID), error)) {
        ShowErrorText(error);
        return;
    }
    DispatchHolder folder;
    if (!link->OpenFolder(&folder.p, host.GetNameSpace())) return;
    int removed = 0;
    {
        CaptionProgress progress(sheet);
        [[maybe_unused]] CWaitCursor wait;
        CMAPIItems items(folder.p, TRUE);
        const ULONG count = items.GetRowCount();
        for (ULONG row = 0; row < count; ++row) {
            if (progress.StepAndAskAbort(IDS_REMOVING_KEYS, row, count)) break;
            if (storage.GetCache()) {
                CString entryID;
                if (items.GetRowEntryIDText(row, entryID) && storage.RemoveItemKeys(entryID)) ++removed;
            } else if (items.DeleteRowKeys(row)) {
                ++removed;
            }
        }
    }
    // The key file is written before the result is told: a failed write is no removal.
    if (!storage.Close()) {
        ShowErrorText(storage.GetErrorText());
        return;
    }
    if (removed > 0) MarkKeyCacheForRebuild();
    CString text;
    text.Format(LoadText(IDS_KEYS_REMOVED), removed);
    ShowInformationText(text);
}

void ConvertPrimaryKeyStorage(CKeyStorageHost& host, CFolderLink* link, int targetType, LPCTSTR targetFile,
                              int sourceType, LPCTSTR sourceFile) {
    CWnd* sheet = host.GetSheetWindow();
    if (!link) link = host.GetSelectedFolderLink();
    if (!link) return;
    const CString section = GetFolderSection(link->m_entryID);
    CLinkAdvancedParams params;
    params.Load(section);

    std::unique_ptr<CDlgConvertStorage> dialog(host.CreateConvertDialog(sheet));
    if (!dialog) return;
    dialog->m_sourceFixed = sourceType != -1;
    dialog->m_targetFixed = targetType != -1;
    dialog->m_sourceType = sourceType != -1 ? sourceType : params.m_primKeyStoreType;
    dialog->m_targetType = targetType != -1 ? targetType : params.m_primKeyStoreType;
    dialog->m_sourceFile = sourceFile ? CString(sourceFile) : params.m_primKeyFile;
    dialog->m_targetFile = targetFile ? CString(targetFile) : params.m_primKeyFile;
    dialog->m_folderText = link->GetDisplayName();
    if (dialog->m_targetFile.IsEmpty()) {
        PrimKeyDefaults defaults;
        LoadPrimKeyDefaults(defaults);
        if (!defaults.m_directory.IsEmpty())
            dialog->m_targetFile = MakeUniqueKeyFileName(defaults.m_directory, dialog->m_folderText);
    }
    if (dialog->DoModal() != IDOK) return;
    const int newType = dialog->m_targetType;
    const CString newFile = dialog->m_targetFile;
    const int fromType = dialog->m_sourceType;
    const CString fromFile = dialog->m_sourceFile;
    dialog.reset();

    DeleteScanCacheFile(link->m_entryID);
    // The target key file (created when missing) and the source key file (read only, never
    // created: a source that is not there is an error, not an empty source).
    CKeyStorage target(FALSE);
    CKeyStorage source(TRUE);
    CString error;
    if ((newType == 1 && !target.OpenFile(newFile, error)) || (fromType == 1 && !source.OpenFile(fromFile, error, FALSE))) {
        ShowErrorText(error);
        return;
    }
    if ((newType == 1 && !target.GetCache()) || (fromType == 1 && !source.GetCache())) {
        ShowErrorText(L"No Key file specified");
        return;
    }
    DispatchHolder folder;
    if (!link->OpenFolder(&folder.p, host.GetNameSpace())) return;

    int moved = 0;
    BOOL completed = TRUE;
    // All or nothing: the first item whose key cannot be read or written stops the conversion,
    // is shown, and the link stays on its old storage with every key.
    CString failure;
    {
        CaptionProgress progress(sheet);
        [[maybe_unused]] CWaitCursor wait;
        try {
            CMAPIItems items(folder.p, TRUE);
            const ULONG count = items.GetRowCount();
            for (ULONG row = 0; row < count && failure.IsEmpty(); ++row) {
                if (progress.StepAndAskAbort(IDS_CONVERTING_KEYS, row, count)) {
                    completed = FALSE;
                    break;
                }
                CString entryID, names, values, subject;
                if (fromType == 1) {
                    if (!items.GetRowEntryIDText(row, entryID)) continue;
                    const CMapEntryToPrimKey::CPair* entry = source.GetCache()->PLookup(entryID);
                    if (!entry) continue;
                    names = entry->value.m_strKeyNames;
                    values = entry->value.m_strKeyValues;
                    subject = entry->value.m_strSubject;
                } else if (!items.GetRowKeys(row, entryID, names, values, &subject) || values.IsEmpty()) {
                    continue;
                }
                BOOL written = FALSE;
                if (newType == 1) {
                    BOOL changed = FALSE;
                    written = target.SetItemKeys(entryID, names, values, changed, subject);
                    // From key file to key file the last-modification pair goes along.
                    CString pair;
                    if (written && fromType == 1 && source.GetCache()->m_textMap.Lookup(entryID, pair))
                        target.SetItemText(entryID, pair, changed);
                } else {
                    written = items.SetRowKeys(row, names, values);
                }
                if (written) {
                    ++moved;
                } else {
                    failure = L"The key of the item \"" + (subject.IsEmpty() ? entryID : subject) +
                              L"\" could not be written.";
                    const CString detail = items.GetErrorText();
                    if (!detail.IsEmpty()) failure += L" " + detail;
                }
            }
        } catch (CException* e) {
            GetExceptionText(failure, e, nullptr, TRUE);
            if (failure.IsEmpty()) failure = L"The keys could not be converted.";
        }
    }
    if (!failure.IsEmpty()) {
        completed = FALSE;
        ShowErrorText(failure + L" The folder keeps its key storage.");
    }
    // The keys are in the target before the link is switched to it.
    if (!target.Close()) {
        ShowErrorText(target.GetErrorText());
        completed = FALSE;
    }
    source.Close();
    if (completed) {
        params.m_primKeyStoreType = newType;
        params.m_primKeyFile = newFile;
        params.Save(section);
    }
    if (moved >= 1) MarkKeyCacheForRebuild();
    host.RefreshFolderItem(link);
    CString text;
    text.Format(LoadText(IDS_KEYS_MOVED), moved, newType == 1 ? L"file" : L"Outlook");
    ShowInformationText(text);
}
