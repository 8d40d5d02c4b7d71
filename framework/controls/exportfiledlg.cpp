#include "framework/controls/exportfiledlg.h"

#include <algorithm>
#include <cwchar>
#include <set>
#include <string>
#include <string_view>

#include "afx/afxwin.h"
#include "framework/controls/buttons.h"
#include "framework/core/strhelpers.h"
#include "win/image.h"

IMPLEMENT_DYNAMIC(CExportFileDlg, CFileDialog)

BEGIN_MESSAGE_MAP(CExportFileDlg, CFileDialog)
ON_LBN_SELCHANGE(CExportFileDlg::IDC_COLUMN_LIST, OnColumnSelChange)
ON_BN_CLICKED(CExportFileDlg::IDC_UP, OnUp)
ON_BN_CLICKED(CExportFileDlg::IDC_DOWN, OnDown)
ON_BN_CLICKED(CExportFileDlg::IDC_DEFAULT, OnDefault)
ON_BN_CLICKED(CExportFileDlg::IDC_LAST_EXPORT, OnLastExport)
END_MESSAGE_MAP()

namespace {

constexpr const wchar_t* kColumnNameJoin = L"-";

// A text of the module's string table; the built-in one when the module has none.
CString SeparatorName(UINT id, const wchar_t* builtIn) {
    CString text;
    if (!text.LoadString(id) || text.IsEmpty()) text = builtIn;
    return text;
}

// A stored position: a decimal number without sign or blanks that fits; -1 otherwise.
long long StoredPosition(const CString& piece) {
    if (piece.IsEmpty() || piece.GetLength() > 9) return -1;
    long long value = 0;
    for (int i = 0; i < piece.GetLength(); ++i) {
        const wchar_t c = piece[i];
        if (c < L'0' || c > L'9') return -1;
        value = value * 10 + (c - L'0');
    }
    return value;
}

// Whether `order` holds exactly the names of `defaults`, each as often.
bool IsRearrangement(const CStringArray& order, const CStringArray& defaults) {
    if (order.GetSize() != defaults.GetSize()) return false;
    std::multiset<std::wstring> want, have;
    for (INT_PTR i = 0; i < defaults.GetSize(); ++i) want.insert(defaults[i].GetString());
    for (INT_PTR i = 0; i < order.GetSize(); ++i) have.insert(order[i].GetString());
    return want == have;
}

}  // namespace

CExportFileDlg::CExportFileDlg(LPCTSTR defaultExtension, LPCTSTR filter)
      : CFileDialog(FALSE, defaultExtension, nullptr, OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_ENABLETEMPLATE,
                    filter, nullptr, 0, FALSE) {
    m_ofn.lpTemplateName = MAKEINTRESOURCEW(IDD_EXPORT_OPTIONS);
    const CString crlf = SeparatorName(IDS_CARRIAGE_RETURN_NEW_LINE, L"Carriage return-New line");
    m_separators = {{L";", L";"},
                    {SeparatorName(IDS_NEW_LINE, L"New line"), L"\n"},
                    {crlf, L"\r\n"},
                    {SeparatorName(IDS_SPACE, L"Space"), L" "}};
    m_rowSeparatorName = crlf;
}

void CExportFileDlg::EnableColumnList(BOOL on) {
    m_columnList = on ? TRUE : FALSE;
    m_ofn.lpTemplateName = MAKEINTRESOURCEW(on ? IDD_EXPORT_COLUMNS : IDD_EXPORT_OPTIONS);
}

CString CExportFileDlg::GetOrderValueName() const {
    CString name;
    JoinStrings(name, m_defaultColumns, kColumnNameJoin);
    return name;
}

CString CExportFileDlg::SeparatorOfName(const CString& name) const {
    for (const auto& [entry, separator] : m_separators)
        if (entry == name) return separator;
    return name;
}

CString CExportFileDlg::NameOfSeparator(const CString& separator) {
    for (const auto& entry : m_separators)
        if (entry.first == separator) return separator;
    for (const auto& [name, text] : m_separators)
        if (text == separator) return name;
    m_separators.emplace_back(separator, separator);
    return separator;
}

BOOL CExportFileDlg::ParseColumnChoice(const CString& order, const CString& selected, const CStringArray& defaults,
                                       CStringArray& lastOrder, CUIntArray& positions) {
    lastOrder.RemoveAll();
    positions.RemoveAll();
    if (order.IsEmpty()) return FALSE;
    CStringArray names;
    SplitString(order, names, CCollectionCtrl::kColumnSeparator);
    if (!IsRearrangement(names, defaults)) return FALSE;
    lastOrder.Copy(names);
    if (selected.IsEmpty()) return TRUE;
    CStringArray pieces;
    SplitString(selected, pieces, CCollectionCtrl::kColumnSeparator);
    std::set<long long> seen;
    for (INT_PTR i = 0; i < pieces.GetSize(); ++i) {
        const long long position = StoredPosition(pieces[i]);
        if (position < 0 || position >= names.GetSize() || !seen.insert(position).second) continue;
        positions.Add(static_cast<UINT>(position));
    }
    return TRUE;
}

void CExportFileDlg::LoadSettings(LPCTSTR section) {
    CWinApp* app = AfxGetApp();
    if (!app || !section) return;
    const CString last = app->GetProfileString(section, kLastExport, L"");
    if (!last.IsEmpty()) {
        const int length = std::min(last.GetLength(), MAX_PATH - 1);
        std::wmemcpy(m_szFileName, last.GetString(), static_cast<std::size_t>(length));
        m_szFileName[length] = L'\0';
    }
    const CString column = app->GetProfileString(section, kLastColSep, L"");
    if (!column.IsEmpty()) m_columnSeparatorName = NameOfSeparator(column);
    const CString row = app->GetProfileString(section, kLastRowSep, L"");
    if (!row.IsEmpty()) m_rowSeparatorName = NameOfSeparator(row);
    if (!m_columnList) return;
    const CString valueName = GetOrderValueName();
    ParseColumnChoice(app->GetProfileString(section, valueName, L""),
                      app->GetProfileString(section, valueName + kSelectedSuffix, L""), m_defaultColumns, m_lastOrder,
                      m_chosenPositions);
}

void CExportFileDlg::SaveSettings(LPCTSTR section) {
    CWinApp* app = AfxGetApp();
    if (!app || !section) return;
    app->WriteProfileString(section, kLastExport, GetPathName());
    app->WriteProfileString(section, kLastColSep, m_columnSeparator);
    app->WriteProfileString(section, kLastRowSep, m_rowSeparator);
    if (!m_columnList) return;
    const CString valueName = GetOrderValueName();
    CString order;
    JoinStrings(order, m_lastOrder, CCollectionCtrl::kColumnSeparator);
    app->WriteProfileString(section, valueName, order);
    CString positions;
    for (INT_PTR i = 0; i < m_chosenPositions.GetSize(); ++i) {
        if (i > 0) positions += CCollectionCtrl::kColumnSeparator;
        positions.AppendFormat(L"%d", static_cast<int>(m_chosenPositions[i]));
    }
    app->WriteProfileString(section, valueName + kSelectedSuffix, positions);
}

BOOL CExportFileDlg::OnInitDialog() {
    m_choicesTaken = false;
    FillSeparatorCombo(IDC_COLUMN_SEPARATOR, m_columnSeparatorName);
    FillSeparatorCombo(IDC_ROW_SEPARATOR, m_rowSeparatorName);
    if (CWnd* selection = GetDlgItem(IDC_SELECTION_ONLY)) {
        CheckDlgButton(IDC_SELECTION_ONLY,
                       m_selectionOnly != 0 && m_selectionOnly != kSelectionUnavailable ? BST_CHECKED : BST_UNCHECKED);
        selection->EnableWindow(m_selectionOnly != kSelectionUnavailable);
    }
    CheckDlgButton(IDC_OPEN_FILE, m_openFile ? BST_CHECKED : BST_UNCHECKED);
    if (m_columnList && GetDlgItem(IDC_COLUMN_LIST) && m_checkList.SubclassControl(IDC_COLUMN_LIST, this)) {
        const bool hasLast = m_lastOrder.GetSize() > 0;
        if (hasLast)
            FillColumnList(m_lastOrder, &m_chosenPositions);
        else
            FillColumnList(m_defaultColumns, nullptr);
        if (CWnd* last = GetDlgItem(IDC_LAST_EXPORT)) last->EnableWindow(hasLast);
        CheckDlgButton(IDC_DEFAULT, hasLast ? BST_UNCHECKED : BST_CHECKED);
        CheckDlgButton(IDC_LAST_EXPORT, hasLast ? BST_CHECKED : BST_UNCHECKED);
        const HINSTANCE module = AfxGetResourceHandle();
        for (const auto& [button, icon] : {std::pair{IDC_UP, IDI_UP}, std::pair{IDC_DOWN, IDI_DOWN}}) {
            auto* image = static_cast<HICON>(
                ::LoadImageW(module, MAKEINTRESOURCEW(icon), IMAGE_ICON, 16, 16, LR_SHARED));
            SubclassAppButton(button, this, image);
        }
        UpdateMoveButtons();
    }
    return CFileDialog::OnInitDialog();
}

void CExportFileDlg::FillSeparatorCombo(UINT id, const CString& current) {
    CWnd* combo = GetDlgItem(id);
    if (!combo) return;
    combo->SendMessage(CB_RESETCONTENT);
    for (const auto& entry : m_separators)
        combo->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.first.GetString()));
    // The entry of that very name, else the first that begins with it.
    const int count = static_cast<int>(combo->SendMessage(CB_GETCOUNT));
    for (int i = 0; i < count; ++i) {
        const int length = static_cast<int>(combo->SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(i)));
        if (length != current.GetLength()) continue;
        std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
        combo->SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
        if (std::wstring_view(text.data(), static_cast<std::size_t>(length)) == current.GetString()) {
            combo->SendMessage(CB_SETCURSEL, static_cast<WPARAM>(i));
            return;
        }
    }
    combo->SendMessage(CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(current.GetString()));
}

CString CExportFileDlg::ReadSeparatorCombo(UINT id) const {
    CWnd* combo = GetDlgItem(id);
    CString text;
    if (combo) combo->GetWindowText(text);
    return text;
}

void CExportFileDlg::FillColumnList(const CStringArray& names, const CUIntArray* positions) {
    if (!m_checkList.GetSafeHwnd()) return;
    m_checkList.LockRedraw();
    m_checkList.ResetContent();
    for (INT_PTR i = 0; i < names.GetSize(); ++i) {
        const int index = m_checkList.AddItem(names[i]);
        if (index >= 0 && !positions) m_checkList.SetCheck(index, 1);
    }
    if (positions)
        for (INT_PTR i = 0; i < positions->GetSize(); ++i)
            if (static_cast<int>((*positions)[i]) < m_checkList.GetCount())
                m_checkList.SetCheck(static_cast<int>((*positions)[i]), 1);
    m_checkList.UnlockRedraw();
    m_checkList.EnableWindow(m_checkList.GetCount() > 1);
    m_checkList.AdjustWidth();
    UpdateMoveButtons();
}

void CExportFileDlg::OnColumnSelChange() { UpdateMoveButtons(); }

void CExportFileDlg::OnDefault() {
    FillColumnList(m_defaultColumns, nullptr);
    CheckDlgButton(IDC_DEFAULT, BST_CHECKED);
    CheckDlgButton(IDC_LAST_EXPORT, BST_UNCHECKED);
}

void CExportFileDlg::OnLastExport() {
    if (m_lastOrder.GetSize() == 0) return;
    FillColumnList(m_lastOrder, &m_chosenPositions);
    CheckDlgButton(IDC_DEFAULT, BST_UNCHECKED);
    CheckDlgButton(IDC_LAST_EXPORT, BST_CHECKED);
}

void CExportFileDlg::MoveSelected(int delta) {
    if (!m_checkList.GetSafeHwnd()) return;
    const int count = m_checkList.GetCount();
    std::vector<int> selected;
    for (int i = 0; i < count; ++i)
        if (m_checkList.GetSel(i) > 0) selected.push_back(i);
    if (selected.empty()) return;
    if (delta > 0) std::reverse(selected.begin(), selected.end());
    const int caret = m_checkList.GetCaretIndex();
    int newCaret = caret;
    std::vector<bool> stays(static_cast<std::size_t>(count), false);
    m_checkList.LockRedraw();
    for (int from : selected) {
        const int to = from + delta;
        // An entry at the edge stays, and so does one whose neighbour stayed: a block of
        // selected entries keeps its order.
        if (to < 0 || to >= count || stays[static_cast<std::size_t>(to)]) {
            stays[static_cast<std::size_t>(from)] = true;
            continue;
        }
        CString text;
        m_checkList.GetItemText(from, text);
        const int check = m_checkList.GetCheck(from);
        m_checkList.DeleteItem(from);
        const int index = m_checkList.InsertItem(to, text);
        if (index < 0) continue;
        m_checkList.SetCheck(index, check);
        m_checkList.SetSel(index, TRUE);
        if (from == caret) newCaret = index;
    }
    if (newCaret >= 0 && newCaret < count) m_checkList.SetCaretIndex(newCaret, TRUE);
    m_checkList.UnlockRedraw();
    UpdateMoveButtons();
}

void CExportFileDlg::UpdateMoveButtons() {
    bool up = false;
    bool down = false;
    if (m_checkList.GetSafeHwnd()) {
        const int count = m_checkList.GetCount();
        for (int i = 0; i < count; ++i) {
            if (m_checkList.GetSel(i) <= 0) continue;
            if (i > 0 && m_checkList.GetSel(i - 1) <= 0) up = true;
            if (i + 1 < count && m_checkList.GetSel(i + 1) <= 0) down = true;
        }
    }
    if (CWnd* button = GetDlgItem(IDC_UP)) button->EnableWindow(up);
    if (CWnd* button = GetDlgItem(IDC_DOWN)) button->EnableWindow(down);
}

void CExportFileDlg::TakeChoices() {
    if (m_choicesTaken) return;
    m_choicesTaken = true;
    // An emptied combo keeps the separator the dialog started with: an empty separator would
    // run the fields or the rows together.
    const CString column = ReadSeparatorCombo(IDC_COLUMN_SEPARATOR);
    if (!column.IsEmpty()) m_columnSeparatorName = column;
    const CString row = ReadSeparatorCombo(IDC_ROW_SEPARATOR);
    if (!row.IsEmpty()) m_rowSeparatorName = row;
    m_columnSeparator = SeparatorOfName(m_columnSeparatorName);
    m_rowSeparator = SeparatorOfName(m_rowSeparatorName);
    if (GetDlgItem(IDC_SELECTION_ONLY)) m_selectionOnly = IsDlgButtonChecked(IDC_SELECTION_ONLY) == BST_CHECKED ? 1 : 0;
    if (GetDlgItem(IDC_OPEN_FILE)) m_openFile = IsDlgButtonChecked(IDC_OPEN_FILE) == BST_CHECKED ? 1 : 0;
    if (!m_columnList || !m_checkList.GetSafeHwnd()) return;
    m_lastOrder.RemoveAll();
    m_chosenColumns.RemoveAll();
    m_chosenPositions.RemoveAll();
    for (int i = 0; i < m_checkList.GetCount(); ++i) {
        CString text;
        m_checkList.GetItemText(i, text);
        m_lastOrder.Add(text);
        if (m_checkList.GetCheck(i) == 1) {
            m_chosenColumns.Add(text);
            m_chosenPositions.Add(static_cast<UINT>(i));
        }
    }
}

LRESULT CExportFileDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) TakeChoices();
    return CFileDialog::WindowProc(message, wParam, lParam);
}
