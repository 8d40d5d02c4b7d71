#include "framework/controls/contextmenuextender.h"

#include "afx/menu.h"

CContextMenuExtender::CContextMenuExtender() = default;

CContextMenuExtender::~CContextMenuExtender() { m_commandMap.RemoveAll(); }

// The extension itself comes next; until then the edit's menu stays as the system shows it.
void CContextMenuExtender::OnEditMessage(HWND, UINT, WPARAM, LPARAM) {}

void CContextMenuExtender::AppendMenuItems(CMenu*, CMenu*) {}

void CContextMenuExtender::ExtendMenu(HMENU) {}
