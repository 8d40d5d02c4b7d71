#include "framework/controls/editgrid.h"

#include <algorithm>

#include "afx/controls.h"
#include "afx/winapp.h"
#include "framework/controls/comboboxctrl.h"
#include "framework/controls/dateedit.h"
#include "framework/controls/datetimeedit.h"
#include "framework/controls/editctrl.h"
#include "framework/controls/maskedit.h"
#include "framework/controls/numericedit.h"
#include "framework/controls/spinedit.h"
#include "framework/controls/timeedit.h"
#include "framework/core/datemask.h"
#include "framework/core/datetime.h"
#include "framework/core/objectfactory.h"
#include "framework/core/regional.h"
#include "framework/core/regmessages.h"
#include "framework/core/strhelpers.h"
#include "framework/core/superapp.h"
#include "framework/core/timetext.h"
#include "framework/data/superpersistent.h"
#include "framework/views/entryfields.h"
#include "framework/views/fielddef.h"
#include "win/gdi.h"
#include "win/hook.h"

IMPLEMENT_DYNAMIC(CEditColType, CObject)
IMPLEMENT_DYNAMIC(CEditGrid, CGridBox)

CString FormatIntPair(int first, int second) {
    CString key;
    key.Format(L"%d-%d", first, second);
    return key;
}

// ---- column types -----------------------------------------------------------------------------

CEditColType::CEditColType(int type, BOOL editable, const CStringArray* choices, LPCTSTR format, int decimals,
                           CEntryFieldDefinition* definition, UINT lookupKind)
      : m_type(type), m_decimals(decimals), m_editable(editable), m_definition(definition), m_lookupKind(lookupKind) {
    if (choices) m_choices.Copy(*choices);
    SetFormat(format);
}

void CEditColType::SetFormat(LPCTSTR format) {
    m_format = format ? format : L"";
    m_systemFormat = FALSE;
    if (!m_format.IsEmpty() && m_format != L"WINI") return;
    switch (m_type) {
    case 3:
    case 4: m_format = ReadDecimalSeparator().Left(1); break;
    case 9: m_format = GetShortDateMask(); break;
    case 10: m_format = GetTimeMask(FALSE); break;
    case 11: m_format = GetTimeMask(TRUE); break;
    case 12:
    case 13: m_format = GetDateTimeMask(); break;
    default: return;
    }
    m_systemFormat = TRUE;
}

EditorKind EditorKindFor(const CEditColType& type) {
    switch (type.m_type) {
    case 1:
    case 2: return EditorKind::Long;
    case 3:
    case 4: return EditorKind::Float;
    case 5:
    case 6:
    case 7: {
        const CEntryFieldDefinition* definition = type.m_definition;
        if (type.m_choices.GetSize() > 0 || type.m_lookupKind != 0 ||
            dynamic_cast<const CEntryForeignFieldDefinition*>(definition) ||
            dynamic_cast<const CEntryLogicalFieldDefinition*>(definition))
            return EditorKind::Combo;
        const auto* text = dynamic_cast<const CEntryCharFieldDefinition*>(definition);
        return text && !text->GetMask().IsEmpty() ? EditorKind::Mask : EditorKind::SingleLine;
    }
    case 9: return EditorKind::Date;
    case 10:
    case 11: return EditorKind::Time;
    case 12:
    case 13: return EditorKind::DateTime;
    default: return EditorKind::None;
    }
}

namespace {

// The factory's control of a kind (the combo box is the grid's own).
CControl* MakeEditorControl(EditorKind kind) {
    if (kind == EditorKind::Combo) return new CComboBoxCtrl;
    CSuperApp* app = GetSuperApp();
    CObjectFactory* factory = app ? app->GetObjectFactory() : nullptr;
    if (!factory) return nullptr;
    switch (kind) {
    case EditorKind::Long: return factory->CreateLongEdit();
    case EditorKind::Float: return factory->CreateFloatEdit();
    case EditorKind::Mask: return factory->CreateMaskEdit();
    case EditorKind::SingleLine: return factory->CreateSingleLineEdit();
    case EditorKind::Date: return factory->CreateDateEdit();
    case EditorKind::Time: return factory->CreateTimeEdit();
    case EditorKind::DateTime: return factory->CreateDateTimeEdit();
    default: return nullptr;
    }
}

HHOOK g_editGridHook = nullptr;
int g_editGridCount = 0;

// The hook goes in with the first grid; a grid made before its thread had a message queue
// installs it when it opens its first editor.
void EnsureEditGridHook(HOOKPROC proc) {
    if (!g_editGridHook && g_editGridCount > 0)
        g_editGridHook = ::SetWindowsHookExW(WH_KEYBOARD, proc, nullptr, ::GetCurrentThreadId());
}

// A format a definition gives an editor: empty and "WINI" leave the editor's own.
bool IsOwnEditorFormat(const CString& format) { return !format.IsEmpty() && format != L"WINI"; }

bool IsComboBoxWindow(HWND window) {
    wchar_t name[32] = {};
    return window && ::GetClassNameW(window, name, 32) > 0 && CString(name).CompareNoCase(L"ComboBox") == 0;
}

}  // namespace

LRESULT CEditGrid::HookProc(int code, WPARAM wParam, LPARAM lParam) {
    if (code >= 0 && code != HC_NOREMOVE && !(static_cast<DWORD>(lParam) & 0x80000000u)) {
        HWND focus = ::GetFocus();
        HWND owner = focus ? ::GetParent(focus) : nullptr;
        if (IsComboBoxWindow(owner)) owner = ::GetParent(owner);
        if (auto* grid = owner ? dynamic_cast<CEditGrid*>(CWnd::FromHandlePermanent(owner)) : nullptr) {
            if (grid->OnHookKey(static_cast<UINT>(wParam), lParam)) return 1;
        }
    }
    return ::CallNextHookEx(g_editGridHook, code, wParam, lParam);
}


// ---- construction -----------------------------------------------------------------------------

CEditGrid::CEditGrid() {
    ++g_editGridCount;
    EnsureEditGridHook(&CEditGrid::HookProc);
}

CEditGrid::~CEditGrid() {
    if (m_editor) {
        CWnd* editor = m_editor;
        m_editor = nullptr;
        if (editor->GetSafeHwnd()) editor->DestroyWindow();
        delete editor;
    }
    m_currentRow = m_currentColumn = m_editRow = m_editColumn = -1;
    m_columnTypes.clear();
    for (CSuperPersistentObject* object : m_rowObjects) delete object;
    m_rowObjects.clear();
    m_uneditedTexts.clear();
    if (--g_editGridCount == 0 && g_editGridHook) {
        ::UnhookWindowsHookEx(g_editGridHook);
        g_editGridHook = nullptr;
    }
}

// ---- column types and values ------------------------------------------------------------------

BOOL CEditGrid::SetColumnType(int row, int column, int type, BOOL editable, const CStringArray* choices,
                              LPCTSTR format, int decimals, CEntryFieldDefinition* definition, UINT lookupKind) {
    const CString key = FormatIntPair(row, column);
    m_columnTypes[std::wstring(key.GetString())] =
        std::make_unique<CEditColType>(type, editable, choices, format, decimals, definition, lookupKind);
    return TRUE;
}

CEditColType* CEditGrid::GetColumnType(int row, int column) {
    auto found = m_columnTypes.find(std::wstring(FormatIntPair(row, column).GetString()));
    if (found != m_columnTypes.end()) return found->second.get();
    if (row < 0) return nullptr;
    found = m_columnTypes.find(std::wstring(FormatIntPair(-1, column).GetString()));
    return found != m_columnTypes.end() ? found->second.get() : nullptr;
}

CString CEditGrid::DisplayToValue(const CEditColType& type, const CString& display) const {
    CString value = display;
    switch (type.m_type) {
    case 3:
    case 4:
        if (!type.m_format.IsEmpty()) value.Replace(type.m_format, L".");
        break;
    case 9: value = NormalizeDateText(display, orv::TextOrId(type.m_format), nullptr, nullptr); break;
    case 10:
    case 11: {
        CTime time;
        value.Empty();
        if (ParseTimeText(time, display, orv::TextOrId(type.m_format), type.m_type == 11))
            FormatCTime(time, value, type.m_type == 10 ? "%H:%M:%S" : "%H:%M");
        break;
    }
    case 12:
    case 13: {
        CDateTime dateTime;
        value.Empty();
        if (ParseDateTimeText(dateTime, display, orv::TextOrId(type.m_format), type.m_type == 13))
            value = dateTime.GetValueString();
        break;
    }
    default: break;
    }
    return value;
}

CString CEditGrid::ValueToDisplay(const CEditColType& type, const CString& value) const {
    if (value.IsEmpty()) return value;
    CString display = value;
    switch (type.m_type) {
    case 3:
    case 4:
        if (!type.m_format.IsEmpty()) display.Replace(L".", type.m_format);
        break;
    case 9: display = FormatDateValue(value, orv::TextOrId(type.m_format)); break;
    case 10:
    case 11: FormatTimeValue(display, value, orv::TextOrId(type.m_format)); break;
    case 12:
    case 13: {
        CDateTime dateTime;
        dateTime.SetValueString(value);
        if (!dateTime.FormatWithMask(display, orv::TextOrId(type.m_format), type.m_type == 13)) display.Empty();
        break;
    }
    default: break;
    }
    return display;
}

BOOL CEditGrid::GetCellValue(int row, int column, CString& value) {
    if (!GetCellText(row, column, value)) return FALSE;
    CEditColType* type = GetColumnType(row, column);
    if (value.IsEmpty() || !type) return TRUE;
    value = DisplayToValue(*type, value);
    return TRUE;
}

BOOL CEditGrid::SetCellValue(int row, int column, UINT stringId) {
    CString text;
    if (CSuperApp* app = GetSuperApp()) app->LoadMessageText(text, stringId);
    return SetCellValue(row, column, text);
}

BOOL CEditGrid::SetCellValue(int row, int column, LPCTSTR value) {
    CEditColType* type = GetColumnType(row, column);
    if (!IsCellEditable(type, row)) return FALSE;
    const CString given = value ? value : L"";
    CString display = ValueToDisplay(*type, given);
    if (!StoreCellInObject(type, given, display, row, column)) return FALSE;
    CString current;
    GetCellText(row, column, current);
    if (current == display) return FALSE;
    return CGridBox::SetItemText(row, column, display);
}

BOOL CEditGrid::IsCellEditable(CEditColType* type, int row) {
    if (!type || type->m_type == 0) return FALSE;
    if (!type->m_definition) return TRUE;
    const UINT flags = type->m_definition->GetFlags();
    if (!type->m_editable || (flags & kFlagReadOnly)) return FALSE;
    if (flags & kFlagNewOnly) return row >= 0 && IsNewRow(GetItemRecord(row));
    return TRUE;
}

int CEditGrid::GetVisibleRow(int row) {
    if (!m_hWnd) return -1;
    const int top = GetTopIndex();
    return row >= top && row <= top + GetCountPerPage() - 1 ? row : -1;
}

// ---- the editor ------------------------------------------------------------------------------

CWnd* CEditGrid::CreateCellEditor() {
    CEditColType* type = GetColumnType(m_currentRow, m_currentColumn);
    if (!m_hWnd || !IsCellEditable(type, m_currentRow)) return nullptr;
    CWnd* editor = nullptr;
    if (CWnd* parent = GetParent()) {
        editor = reinterpret_cast<CWnd*>(parent->SendMessage(
            WM_GRIDEDITCREATE, static_cast<WPARAM>(m_currentColumn),
            MAKELPARAM(static_cast<WORD>(GetDlgCtrlID()), static_cast<WORD>(m_currentRow))));
    }
    if (!editor) {
        RECT rect{};
        if (GetVisibleRow(m_currentRow) >= 0) GetCellRect(m_currentRow, m_currentColumn, rect);
        const EditorKind kind = EditorKindFor(*type);
        CControl* control = MakeEditorControl(kind);
        if (!control) return nullptr;
        editor = control->GetWnd();
        BOOL created = FALSE;
        const UINT id = static_cast<UINT>(m_currentColumn);
        if (auto* combo = dynamic_cast<CComboBox*>(editor)) {
            DWORD style = WS_CHILD | WS_BORDER | WS_VSCROLL;
            if (m_sortChoices) style |= CBS_SORT;
            const bool listOnly = !type->m_editable || dynamic_cast<CEntryLogicalFieldDefinition*>(type->m_definition);
            style |= listOnly ? CBS_DROPDOWNLIST : (CBS_DROPDOWN | CBS_AUTOHSCROLL);
            created = combo->Create(style, rect, this, id);
        } else if (auto* edit = dynamic_cast<CEdit*>(editor)) {
            DWORD style = WS_CHILD | WS_BORDER | ES_AUTOHSCROLL;
            if (kind == EditorKind::Long || kind == EditorKind::Float) style |= ES_MULTILINE | ES_RIGHT;
            created = edit->Create(style, rect, this, id);
        }
        if (!created) {
            delete editor;
            return nullptr;
        }
        if (auto* spin = dynamic_cast<CSpinEdit*>(editor); spin && kind != EditorKind::Mask && kind != EditorKind::SingleLine)
            spin->ShowSpinButton(m_spinButtons);
        // A format of the column's own reaches the editor (a float column's is its decimal
        // separator); the system format is the editors' already. Codes 11 and 13 turn the
        // seconds off.
        const bool ownFormat = !type->m_systemFormat && !type->m_format.IsEmpty();
        if (auto* number = dynamic_cast<CNumberEdit*>(editor)) {
            if (type->m_decimals >= 0) number->SetDecimals(type->m_decimals);
            if (ownFormat) number->SetDecimalSeparator(type->m_format[0]);
        }
        const BOOL withoutSeconds = type->m_type == 11 || type->m_type == 13;
        if (auto* date = dynamic_cast<CDateEdit*>(editor); date && ownFormat) date->SetFormat(type->m_format);
        if (auto* time = dynamic_cast<CTimeEdit*>(editor)) {
            if (ownFormat) time->SetFormat(type->m_format);
            time->SetWithoutSeconds(withoutSeconds);
        }
        if (auto* dateTime = dynamic_cast<CDateTimeEdit*>(editor)) {
            if (ownFormat) dateTime->SetFullFormat(type->m_format);
            dateTime->SetWithoutSeconds(withoutSeconds);
        }
        if (auto* combo = dynamic_cast<CComboBoxCtrl*>(editor)) {
            auto* foreign = dynamic_cast<CEntryForeignFieldDefinition*>(type->m_definition);
            if (foreign) {
                combo->SetFillOnDropDown(TRUE);
                combo->SetTypeAheadLookup(TRUE);
                combo->SetMinSearchChars(foreign->GetMinTypedLength());
            }
            if (auto* logical = dynamic_cast<CEntryLogicalFieldDefinition*>(type->m_definition)) {
                // The logical values' texts, with the empty choice first.
                type->m_choices.RemoveAll();
                type->m_choices.Add(CString());
                logical->GetValueTexts(type->m_choices);
            }
            if (type->m_lookupKind != 0) {
                type->m_choices.RemoveAll();
                CString text;
                GetCellText(m_currentRow, m_currentColumn, text);
                auto* key = new CMapWordToString;
                if (!foreign || !LinkRecordOfRow(m_currentRow, foreign, *key)) {
                    delete key;
                    key = nullptr;
                }
                // The cell's text stays the chosen entry; a foreign key's with the key it shows.
                if (!text.IsEmpty()) {
                    combo->SetCurSel(key ? combo->AddRecordItem(text, key) : combo->AddItem(text, 0));
                } else {
                    delete key;
                }
                FillForeignChoices(type->m_lookupKind, combo, type->m_definition);
            }
            for (INT_PTR i = 0; i < type->m_choices.GetSize(); ++i) combo->AddItem(type->m_choices[i], 0);
        }
        if (m_editor) DestroyEditorWindow(TRUE);
        if (!type->m_editable && dynamic_cast<CEdit*>(editor)) editor->SendMessage(EM_SETREADONLY, TRUE);
    }
    if (type->m_definition) ApplyFieldDefinition(editor, type->m_definition);
    m_editRow = m_currentRow;
    m_editColumn = m_currentColumn;
    if (m_editor && m_editor != editor) DestroyEditorWindow(TRUE);
    m_editor = editor;
    TransferEditValue(FALSE);
    return editor;
}

void CEditGrid::ApplyFieldDefinition(CWnd* editor, CEntryFieldDefinition* definition) {
    if (!editor || !definition) return;
    auto* number = dynamic_cast<CNumberEdit*>(editor);
    auto* date = dynamic_cast<CDateEdit*>(editor);
    auto* time = dynamic_cast<CTimeEdit*>(editor);
    auto* dateTime = dynamic_cast<CDateTimeEdit*>(editor);
    auto* edit = dynamic_cast<CEditCtrl*>(editor);
    if (auto* whole = dynamic_cast<CEntryIntFieldDefinition*>(definition); whole && number) {
        double lower = 0;
        double upper = 0;
        number->GetRange(&lower, &upper);
        int wholeLower = static_cast<int>(std::max(lower, -2147483648.0));
        int wholeUpper = static_cast<int>(std::min(upper, 2147483647.0));
        NarrowToLimits(*whole, wholeLower, wholeUpper);
        number->SetRange(wholeLower, wholeUpper);
    } else if (auto* real = dynamic_cast<CEntryFloatFieldDefinition*>(definition); real && number) {
        double lower = 0;
        double upper = 0;
        number->GetRange(&lower, &upper);
        NarrowToLimits(*real, lower, upper);
        number->SetRange(lower, upper);
        number->SetDecimals(real->GetDecimals());
        if (real->GetSeparatorMode() != 0) number->SetDecimalSeparator(real->GetSeparatorMode() == 1 ? L',' : L'.');
    } else if (auto* text = dynamic_cast<CEntryCharFieldDefinition*>(definition); text && edit) {
        if (text->GetMaxLength() != -1) edit->SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(text->GetMaxLength()));
        // The date and time edits are mask edits too, but their masks are their formats'.
        if (auto* mask = dynamic_cast<CMaskEdit*>(editor); mask && !dynamic_cast<CDateMaskEdit*>(editor))
            mask->SetMask(text->GetMask());
    } else if (auto* day = dynamic_cast<CEntryDateFieldDefinition*>(definition); day && date) {
        if (IsOwnEditorFormat(day->GetMask())) date->SetFormat(day->GetMask());
        NarrowEditRange<CDate>(*date, *day);
    } else if (auto* clock = dynamic_cast<CEntryTimeFieldDefinition*>(definition); clock && time) {
        if (IsOwnEditorFormat(clock->GetMask())) {
            time->SetFormat(clock->GetMask());
            time->SetWithoutSeconds(clock->GetWithoutSeconds());
        }
        NarrowEditRange<CTime>(*time, *clock);
    } else if (auto* moment = dynamic_cast<CEntryDateTimeFieldDefinition*>(definition); moment && dateTime) {
        if (IsOwnEditorFormat(moment->GetMask())) dateTime->SetFullFormat(moment->GetMask());
        dateTime->SetWithoutSeconds(moment->GetWithoutSeconds());
        NarrowEditRange<CDateTime>(*dateTime, *moment);
    } else {
        return;
    }
    if (auto* control = dynamic_cast<CControl*>(editor); control && definition->GetTooltipId() != 0)
        control->SetPromptId(static_cast<UINT>(definition->GetTooltipId()));
}

BOOL CEditGrid::TransferEditValue(BOOL save) {
    if (!m_editor || !m_editor->GetSafeHwnd()) return FALSE;
    const int column = m_editor->GetDlgCtrlID();
    if (!IsCellEditable(GetColumnType(m_editRow, column), m_editRow)) return FALSE;
    if (CWnd* parent = GetParent()) {
        if (parent->SendMessage(WM_GRIDEDITPOSCHANGE, static_cast<WPARAM>(column),
                                MAKELPARAM(static_cast<WORD>(GetDlgCtrlID()), static_cast<WORD>(save ? 1 : 0))))
            return TRUE;
    }
    if (auto* edit = dynamic_cast<CEditCtrl*>(m_editor)) {
        CString value;
        if (save) {
            // A value the editor refuses (a number past its bounds, a date outside its range)
            // leaves the cell as it was: only an emptied editor empties the cell.
            if (!edit->GetValueText(value)) {
                if (!edit->IsEmpty()) return TRUE;
                value.Empty();
            }
            SetCellValue(m_editRow, column, value);
        } else {
            GetCellValue(m_editRow, column, value);
            edit->SetValueText(value);
        }
    } else if (auto* combo = dynamic_cast<CComboBoxCtrl*>(m_editor)) {
        CString text;
        if (save) {
            int selected = combo->GetCurSel();
            if (selected < 0 && IsComboBoxCtrlStyle(combo, CBS_DROPDOWN)) {
                combo->ValidateText();
                selected = combo->GetCurSel();
            }
            if (selected >= 0)
                combo->GetItemText(selected, text);
            else
                combo->GetWindowText(text);
            SetCellValue(m_editRow, column, text);
        } else {
            GetCellText(m_editRow, column, text);
            combo->SelectOrAddText(text);
        }
    } else {
        CString text;
        if (save) {
            m_editor->GetWindowText(text);
            SetCellValue(m_editRow, column, text);
        } else {
            GetCellText(m_editRow, column, text);
            m_editor->SetWindowText(text);
        }
    }
    return TRUE;
}

void CEditGrid::DestroyEditorWindow(BOOL tellParent) {
    CWnd* editor = m_editor;
    if (!editor) return;
    if (tellParent && m_hWnd) {
        if (CWnd* parent = GetParent())
            parent->SendMessage(WM_GRIDEDITDESTROY, static_cast<WPARAM>(editor->GetSafeHwnd() ? editor->GetDlgCtrlID() : 0),
                                static_cast<LPARAM>(GetDlgCtrlID()));
    }
    // The focus that lies in the editor stays with the grid.
    if (editor->GetSafeHwnd() && IsInsideGrid(::GetFocus()) && ::GetFocus() != m_hWnd) SetFocus();
    m_editor = nullptr;
    if (editor->GetSafeHwnd()) editor->DestroyWindow();
    delete editor;
    m_editRow = m_editColumn = -1;
    m_editorRect = RECT{};
}

void CEditGrid::DestroyCellEditor() {
    DestroyEditorWindow(TRUE);
    m_currentRow = m_currentColumn = -1;
}

void CEditGrid::EnableCellEditing(BOOL enable) {
    m_editingEnabled = enable;
    if (!enable) DestroyCellEditor();
    if (m_hWnd) Invalidate();
}

void CEditGrid::SetCurrentCell(int row, int column) {
    if (!m_hWnd) return;
    if (CListCtrlEx::GetCurSel() != row && CListCtrlEx::SetCurSel(row) != row) return;
    m_currentRow = row;
    m_currentColumn = std::min(column, std::max(GetColumnCount() - 1, 0));
    PositionEditor();
}

void CEditGrid::PositionEditor() {
    if (!m_editingEnabled || !m_hWnd || m_inPosition) return;
    m_inPosition = TRUE;
    for (;;) {
        if (m_editor && (m_currentRow != m_editRow || m_currentColumn != m_editColumn || m_currentRow < 0 ||
                         m_currentColumn < 0)) {
            if (m_currentRow >= 0 && m_currentColumn >= 0) TransferEditValue(TRUE);
            DestroyEditorWindow(TRUE);
        }
        if (m_editor) break;
        if (m_currentRow < 0 || m_currentColumn < 0) {
            m_inPosition = FALSE;
            return;
        }
        EnsureEditGridHook(&CEditGrid::HookProc);
        CWnd* editor = CreateCellEditor();
        if (!editor) {
            m_currentRow = m_currentColumn = m_editRow = m_editColumn = -1;
            m_inPosition = FALSE;
            return;
        }
        editor->SendMessage(WM_SETFONT, static_cast<WPARAM>(SendMessage(WM_GETFONT)), TRUE);
        m_editRow = m_currentRow;
        m_editColumn = m_currentColumn;
        m_editorRect = RECT{};
        if (!m_editingEnabled) break;
    }
    m_editor->ShowWindow(GetVisibleRow(m_currentRow) >= 0 ? SW_SHOW : SW_HIDE);
    RECT rect{};
    GetCellRect(m_currentRow, m_editColumn, rect);
    if (SameRect(rect, m_editorRect)) {
        m_inPosition = FALSE;
        return;
    }
    m_editorRect = rect;
    TransferEditValue(TRUE);
    m_editRow = m_currentRow;
    RECT place{rect.left, rect.top - 1, rect.right, rect.bottom + 2};
    if (dynamic_cast<CComboBox*>(m_editor)) place.bottom += 5 * (rect.bottom - rect.top);
    m_editor->MoveWindow(&place, TRUE);
    TransferEditValue(FALSE);
    m_inPosition = FALSE;
}

// ---- the collection interface -----------------------------------------------------------------

int CEditGrid::InsertItemColumns(int row, const CStringArray& cells, DWORD_PTR data) {
    if (m_editor && m_currentRow >= 0 && row <= m_currentRow) {
        TransferEditValue(TRUE);
        DestroyCellEditor();
    }
    return CGridBox::InsertItemColumns(row, cells, data);
}

int CEditGrid::DeleteItem(int row) {
    if (m_currentRow >= 0 && row <= m_currentRow) DestroyCellEditor();
    if (CMapWordToString* record = GetItemRecord(row)) {
        if (CSuperPersistentObject* object = FindRowObject(record)) ReleaseRowObjects(object, FALSE, row);
    }
    return CGridBox::DeleteItem(row);
}

void CEditGrid::ResetContent() {
    // The row objects stay: rows read again find their changes by their keys.
    DestroyCellEditor();
    m_drawRow = -1;
    CGridBox::ResetContent();
}

BOOL CEditGrid::SetCurSel(int row) {
    const int before = CListCtrlEx::GetCurSel();
    const BOOL selected = CGridBox::SetCurSel(row);
    if (selected && row != before && m_editor && m_currentRow >= 0 && m_currentColumn >= 0) {
        m_currentRow = row;
        PositionEditor();
    }
    return selected;
}

BOOL CEditGrid::SetItemText(int row, LPCTSTR text) {
    const BOOL set = CGridBox::SetItemText(row, text);
    if (set && m_editor && row == m_editRow) TransferEditValue(FALSE);
    return set;
}

BOOL CEditGrid::FetchRows(int count) {
    const BOOL fetched = CGridBox::FetchRows(count);
    EnsureNewRow();
    return fetched;
}

CMapWordToString* CEditGrid::GetSelectedRecord() {
    CMapWordToString* record = CGridBox::GetSelectedRecord();
    return IsNewRow(record) ? nullptr : record;
}

BOOL CEditGrid::SendDataMessage(CDataMessage* message) {
    if (message && !m_objectName.IsEmpty()) message->m_text = m_objectName;
    return CGridBox::SendDataMessage(message);
}

// ---- the list base ----------------------------------------------------------------------------

BOOL CEditGrid::SetFullRowSelection(BOOL on) {
    const BOOL changed = CGridBox::SetFullRowSelection(on);
    if (m_hWnd) ModifyStyle(0, LVS_OWNERDRAWFIXED);
    return changed;
}

BOOL CEditGrid::InitListStyles() {
    const BOOL done = CGridBox::InitListStyles();
    if (m_hWnd) ModifyStyle(0, WS_CLIPCHILDREN);
    return done;
}

BOOL CEditGrid::IsCellModified(int, int column, LPCTSTR text) {
    if (column < 0 || column >= m_uneditedCells.GetSize()) return FALSE;
    return m_uneditedCells[column] != (text ? text : L"");
}

CFont* CEditGrid::GetBoldFont(CDC* dc) {
    if (m_boldFont.GetSafeHandle()) return &m_boldFont;
    HFONT font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
    if (!font && dc) font = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    LOGFONTW description{};
    if (!font || !::GetObjectW(font, sizeof description, &description)) return nullptr;
    description.lfWeight += 200;
    return m_boldFont.CreateFontIndirect(&description) ? &m_boldFont : nullptr;
}

void CEditGrid::DrawCellText(int row, int column, CDC* dc, LPCTSTR shown, LPCTSTR full, int length, RECT* rect,
                             UINT format) {
    if (!m_editingEnabled || !dc) {
        CGridBox::DrawCellText(row, column, dc, shown, full, length, rect, format);
        return;
    }
    if (row != m_drawRow || column == 0) {
        m_drawRow = row;
        m_uneditedCells.RemoveAll();
        if (CSuperPersistentObject* object = FindRowObject(GetItemRecord(row))) {
            auto found = m_uneditedTexts.find(object);
            if (found != m_uneditedTexts.end()) SplitString(found->second, m_uneditedCells, kColumnSeparator);
            if (m_uneditedCells.GetSize() == 0) m_uneditedCells.Add(CString());
        }
    }
    if (IsCellModified(row, column, full)) {
        CFont* bold = GetBoldFont(dc);
        CFont* old = bold ? dc->SelectObject(bold) : nullptr;
        CGridBox::DrawCellText(row, column, dc, shown, full, length, rect, format & ~DT_NOCLIP);
        if (old) dc->SelectObject(old);
        return;
    }
    if (m_greyReadOnly && !IsCellEditable(GetColumnType(row, column), row)) {
        const COLORREF old = dc->SetTextColor(::GetSysColor(COLOR_GRAYTEXT));
        CGridBox::DrawCellText(row, column, dc, shown, full, length, rect, format);
        dc->SetTextColor(old);
        return;
    }
    CGridBox::DrawCellText(row, column, dc, shown, full, length, rect, format);
}
