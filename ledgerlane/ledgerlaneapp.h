// CLedgerlaneApp: the application class of Ledgerlane (one global instance, built when the
// module loads; InitInstance runs when the module is attached, ExitInstance when it goes).
//
// - The application name (the registry profile name) is string 57344 "Orvantis"; InitInstance
//   sets the registry key "Velmora", so profile values live under Software\Velmora\Orvantis.
//   The break question is 57350 "Do you really want to abort?". The help file is that of
//   Hookwell: the path upper-cased with "LEDGERLANE." replaced by "HOOKWELL.".
// - InitInstance registers no default connection and shows no login (folder links connect
//   themselves); it starts the COM module with its object map. ExitInstance ends the COM
//   module, then does the framework's clean-up (factory, prototypes, connections, mail).
// - Message boxes (DoMessageBox): a plain OK box is suppressed (answer 5) while the
//   configuration sheet is closed and "BlockMessageBox" in Settings\AdminOptions is 1;
//   questions are always shown. Boxes carry the caption "Orvantis". With the configuration
//   sheet closed and a visible owner window (the Outlook window stored by the run control)
//   the box is owned by that window and shown even after a stop; otherwise the stop flag
//   suppresses it (answer 0). The progress window is hidden while a box is up.
// - IsBreakRequested: TRUE once stopped; with Esc down (CheckEscapeAbort) the break question
//   is asked; otherwise every waiting message of the thread is dispatched and FALSE answered.
// - OnHelp (ID_HELP): the help context from the focus window or its parents (WM_HELPHITTEST,
//   answers above 0x20000 reduced by it; none: 1), shown with the help file.
#pragma once

#include <atomic>

#include "afx/cmdids.h"
#include "framework/core/ovapp.h"
#include "ledgerlane/interfaces.h"

#ifndef HELP_CONTEXT
#define HELP_CONTEXT 0x0001u
#endif

class CLedgerlaneApp : public COVApp {
    DECLARE_DYNAMIC(CLedgerlaneApp)
public:
    CLedgerlaneApp();
    ~CLedgerlaneApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;
    int DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt) override;
    BOOL IsBreakRequested() override;
    CObjectFactory* GetObjectFactory() override;

    virtual int ShowOwnedMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt);
    // Shows help of the help file with a context (HELP_CONTEXT); the last request is kept.
    virtual void WinHelpInternal(DWORD_PTR data, UINT command);

    void OnHelp();

    // Set by the run control while the configuration sheet is shown.
    void SetConfigSheetOpen(BOOL open) { m_configSheetOpen = open; }
    BOOL IsConfigSheetOpen() const { return m_configSheetOpen; }
    // The window that owns message boxes: Outlook's window when the module runs outside
    // Outlook, else the progress window, whose thread publishes its handle here (OwnerWindowSlot)
    // while the boxes are shown from other threads; hence atomic.
    void SetOwnerWindow(HWND owner) { m_ownerWindow.store(owner); }
    HWND GetOwnerWindow() const { return m_ownerWindow.load(); }
    std::atomic<HWND>* OwnerWindowSlot() { return &m_ownerWindow; }
    DWORD_PTR GetLastHelpContext() const { return m_lastHelpContext; }

protected:
    BOOL m_configSheetOpen = FALSE;
    std::atomic<HWND> m_ownerWindow{nullptr};

private:
    CString m_helpFilePath;
    DWORD_PTR m_lastHelpContext = 0;

    DECLARE_MESSAGE_MAP()
};

CLedgerlaneApp* GetLedgerlaneApp();

// Creates the item module's object ("Itemhold.Itemhold") in the caller's apartment, runs it
// and asks it for IItemhold; the caller owns the reference. Any failure shows
// "Please close Outlook and reinstall Orvantis. Error create COM object:Itemhold.Itemhold"
// as an error box and gives null.
IItemhold* CreateItemholdObject();
