// The dialog procedure shared by all dialogs, and the dialog list.
#include "ui/DialogTop.h"

#include "app/Application.h"
#include "diag/Diag.h"

// Operations

void DialogTop::Init()
{
    if (!CreateDialogParamA(App.instance, MAKEINTRESOURCEA(templateId), 0, DlgProc, (LPARAM)this))
        Err("DialogTop::Init  CreateDialogParam", 99);
}

void Application::DlgIns(HWND wnd)
{
    if (App.nDialogs >= MAX_DIALOGS)
        Die("Application::DlgIns  too many:(", 0, 99, true);
    App.dialogs[App.nDialogs++] = wnd;
}

void Application::DlgDel(HWND wnd)
{
    for (unsigned i = 0; i < App.nDialogs; ++i) {
        if (App.dialogs[i] != wnd)
            continue;
        --App.nDialogs;
        for (; i < App.nDialogs; ++i)
            App.dialogs[i] = App.dialogs[i + 1];
        return;
    }
}

// Implementation

// The state of wParam (SIZE_RESTORED ... SIZE_MAXHIDE), "?" for any other.
static const char* SizeCode(WPARAM wp)
{
    static const char codes[][3] = {".", "<", ".>", "s>", "h>", "?"};
    return codes[wp < 5 ? wp : 5];
}

// The edge of wParam (WMSZ_LEFT ... WMSZ_BOTTOMRIGHT), "??" for any other.
static const char* EdgeCode(WPARAM wp)
{
    static const char codes[][3] = {"??", " l", " r", "t ", "tl", "tr", "b ", "bl", "br"};
    return codes[wp <= 8 ? wp : 0];
}

static INT_PTR Fallback(HWND wnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (!App.current)
        return FALSE;
    INT_PTR result = 1;
    return App.current->Msg(&result, wnd, msg, wp, lp) ? result : FALSE;
}

static void ClosePath(HWND wnd)
{
    Application::DlgDel(wnd);
    DestroyWindow(wnd);
}

static INT_PTR InitDialog(HWND wnd, DialogTop* dlg)
{
    dlg->wnd = wnd;
    App.current = dlg;
    App.main = wnd;
    Application::DlgIns(wnd);
    // The small icon, then the big one, each at the size the system uses.
    static const unsigned char sizes[2][3] = {{ICON_SMALL, SM_CXSMICON, SM_CYSMICON},
                                              {ICON_BIG, SM_CXICON, SM_CYICON}};
    for (unsigned i = 0; dlg->iconId && i < 2; ++i) {
        HANDLE icon =
            LoadImageA(App.instance, MAKEINTRESOURCEA(dlg->iconId), IMAGE_ICON,
                       GetSystemMetrics(sizes[i][1]), GetSystemMetrics(sizes[i][2]), LR_SHARED);
        SendMessageA(wnd, WM_SETICON, sizes[i][0], (LPARAM)icon);
    }
    dlg->Open();
    return TRUE;
}

// The routes of the message map. Each takes what DlgProc was given and the
// current dialog (none before the first WM_INITDIALOG and after the last
// WM_DESTROY); what a route leaves goes to that dialog's Msg (Fallback).

static INT_PTR OnCommand(DialogTop* cur, HWND wnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (dying) // a click posted behind the fatal box
        return TRUE;
    if (!cur)
        return FALSE;
    return cur->Do(LOWORD(wp), (short)HIWORD(wp), lp) ? TRUE : Fallback(wnd, msg, wp, lp);
}

static INT_PTR OnNotify(DialogTop* cur, HWND wnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (!cur)
        return FALSE;
    const NMHDR* n = (const NMHDR*)lp;
    return cur->Do((int)n->idFrom, (int)n->code, lp) ? TRUE : Fallback(wnd, msg, wp, lp);
}

static INT_PTR OnSize(DialogTop* cur, HWND, UINT, WPARAM wp, LPARAM lp)
{
    if (cur)
        cur->Size(SizeCode(wp), LOWORD(lp), HIWORD(lp));
    return TRUE;
}

// The size once a drag has ended, as the client area has it.
static INT_PTR OnExitSizeMove(DialogTop* cur, HWND wnd, UINT, WPARAM, LPARAM)
{
    if (cur) {
        RECT r;
        GetClientRect(wnd, &r);
        cur->Size(".x", (unsigned short)r.right, (unsigned short)r.bottom);
    }
    return TRUE;
}

static INT_PTR OnSizing(DialogTop* cur, HWND wnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (!cur)
        return FALSE;
    return cur->Sizing(EdgeCode(wp), (RECT*)lp) ? TRUE : Fallback(wnd, msg, wp, lp);
}

// The dialog asked first; another window of ours goes to its Msg.
static INT_PTR OnClose(DialogTop* cur, HWND wnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (dying) // its quit would end the fatal box before it is read
        return TRUE;
    if (!cur)
        return FALSE;
    if (wnd != cur->wnd)
        return Fallback(wnd, msg, wp, lp);
    if (cur->Close())
        ClosePath(wnd);
    return TRUE;
}

// The private close: the window goes without asking the dialog.
static INT_PTR OnCloseNow(DialogTop*, HWND wnd, UINT, WPARAM, LPARAM)
{
    ClosePath(wnd);
    return TRUE;
}

// The current dialog's end is the program's.
static INT_PTR OnDestroy(DialogTop* cur, HWND wnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (!cur)
        return FALSE;
    if (wnd != cur->wnd)
        return Fallback(wnd, msg, wp, lp);
    PostQuitMessage(0);
    App.current = 0;
    return TRUE;
}

// The message map: one route per message, the rest to the current dialog.
INT_PTR CALLBACK DlgProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp)
{
    DialogTop* cur = App.current;
    // clang-format off
    switch (msg) {
    case WM_INITDIALOG:   return InitDialog(wnd, (DialogTop*)lp);
    case WM_COMMAND:      return OnCommand(cur, wnd, msg, wp, lp);
    case WM_NOTIFY:       return OnNotify(cur, wnd, msg, wp, lp);
    case WM_SIZE:         return OnSize(cur, wnd, msg, wp, lp);
    case WM_EXITSIZEMOVE: return OnExitSizeMove(cur, wnd, msg, wp, lp);
    case WM_SIZING:       return OnSizing(cur, wnd, msg, wp, lp);
    case WM_CLOSE:        return OnClose(cur, wnd, msg, wp, lp);
    case WM_CLOSE_NOW:    return OnCloseNow(cur, wnd, msg, wp, lp);
    case WM_DESTROY:      return OnDestroy(cur, wnd, msg, wp, lp);
    }
    // clang-format on
    return Fallback(wnd, msg, wp, lp);
}
