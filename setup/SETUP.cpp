// The setup dialog: its proposal when it opens, Browse and the folder picker,
// and Install: the checks, the transaction, the box that ends it.
#include "setup/SETUP.h"

#include <shellapi.h>
#include <shlobj.h>

#include "app/Application.h"
#include "diag/Diag.h"
#include "footprint/StartMenu.h"
#include "setup/InstallDir.h"
#include "sys/File.h"
#include "sys/Format.h"
#include "sys/Reg.h"
#include "sys/Str.h"
#include "sys/UserShell.h"
#include "ui/CtlTip.h"

const CmdTab<SETUP> SETUP::cmds[] = {
    {IDC_BROWSE, BN_CLICKED, &SETUP::Browse},
    {IDC_INSTALL, BN_CLICKED, &SETUP::Inst},
    {0},
};

SETUP::SETUP()
    : DialogTop(IDI_SETUP, IDD_SETUP), nGdi(0), busy(false), closeAsked(false), assocs(false)
{
    start[0] = dir[0] = 0;
}

SETUP::~SETUP()
{
    while (nGdi)
        DeleteObject(gdi[--nGdi]);
}

bool SETUP::Do(int id, int code, LPARAM extra)
{
    return CmdWalk(this, cmds, id, code, extra);
}

// One command at a time: Install or Browse pressed again, by a click, a key
// or a posted message, while the first waits in a loop of its own (the
// earlier uninstaller, a box, the folder picker), is ignored.
bool SETUP::Busy()
{
    if (busy)
        DBG("busy: ignored");
    return busy || !(busy = true);
}

// The command has ended: a close asked for meanwhile, or the end of a
// complete install, closes the dialog now.
void SETUP::Idle(bool close)
{
    busy = false;
    if (close || closeAsked)
        SendMessageA(App.main, WM_CLOSE, 0, 0);
}

// A close while a command runs waits for its end, so that an install never
// stops half way because its window went (its associations with it).
bool SETUP::Close()
{
    if (!busy)
        return true;
    DBG("close waits");
    closeAsked = true;
    return false;
}

// Virtual operations

void SETUP::Open()
{
    DBG("{ SETUP::Open");
    HWND main = App.main;
    ctlDir.Init(main, IDC_DIR);
    ctlAssoc.Init(main, IDC_ASSOC);
    nGdi = 0;
    CtlTip::Init(main);
    CtlTip::Add(ctlDir.wnd, "tunewrangler .exe files go here (the default is fine)");
    CtlTip::Add(ctlAssoc.wnd, "leave it checked unless your don't want to associate\r\n"
                              "tunewrangler's filetypes (.mid, .kar, .rmi)");
    // A Program Files folder with no room left for our suffix is as useless
    // as a missing one; a Start Menu folder too long for the links is refused
    // when they are made.
    if (!StartMenuFolder(start))
        Die("Can't get your Start Menu path??", 0, 99, true);
    if (SHGetFolderPathA(0, CSIDL_PROGRAM_FILES, 0, SHGFP_TYPE_CURRENT, dir) != S_OK ||
        StrLen(dir) + APP_SUFFIX_LEN > PATHBUF - 1)
        Die("Can't get your Program Files path??", 0, 99, true);
    StrAppend(dir, APP_SUFFIX);
    ProposeEarlier();
    DBGF("default startmenu=%s progfile=%s", start, dir);
    SendMessageA(ctlDir.wnd, WM_SETTEXT, 0, (LPARAM)dir);
    SendMessageA(ctlAssoc.wnd, BM_SETCHECK, BST_CHECKED, 0);
    DBG("} SETUP::Open");
}

// Command handlers

void SETUP::Browse(LPARAM)
{
    if (Busy())
        return;
    Pick();
    Idle(false);
}

void SETUP::Pick()
{
    char path[PATHBUF], text[2 * PATHBUF];
    SendMessageA(ctlDir.wnd, WM_GETTEXT, PATHBUF, (LPARAM)path);
    // The suffix as whole characters: in "C:\機能Tunewrangler" under code
    // page 932 the byte before "Tunewrangler" is the second byte of 能
    // (0x94 0x5C), not a "\".
    const char* suffix = StrEndsI(path, APP_SUFFIX);
    if (suffix && suffix != path)
        StrAppend(path, "", APP_SUFFIX_LEN);
    if (StrLen(path) <= 2)
        StrAppend(path, "\\");
    if (!PickDir(path))
        return;
    // Said at once, not when Install is pressed. A "?" in a folder's path
    // is a character the code page lacks: no folder is named so.
    const char* why = StrFind(path, '?')                ? InstallDir::NOT_IN_CODE_PAGE
                      : !InstallDir::Propose(path, dir) ? InstallDir::TooLong(text)
                                                        : InstallDir::Problem(dir, text);
    if (why) {
        Hey(why, 0);
        return;
    }
    SendMessageA(ctlDir.wnd, WM_SETTEXT, 0, (LPARAM)dir);
}

static int CALLBACK PickDirCallback(HWND wnd, UINT msg, LPARAM, LPARAM data)
{
    if (msg == BFFM_INITIALIZED)
        SendMessageA(wnd, BFFM_SETSELECTIONA, TRUE, data);
    return 0;
}

bool PickDir(char* path)
{
    IMalloc* alloc = 0;
    if (FAILED(SHGetMalloc(&alloc)))
        return false;
    BROWSEINFOA bi;
    MemZero(&bi, sizeof(bi));
    bi.hwndOwner = App.main;
    bi.lpszTitle = "Pick the directory to install into";
    bi.ulFlags = BIF_RETURNONLYFSDIRS;
    bi.lpfn = PickDirCallback;
    bi.lParam = (LPARAM)path;
    bool chosen = false;
    if (LPITEMIDLIST item = SHBrowseForFolderA(&bi)) {
        chosen = SHGetPathFromIDListA(item, path) != 0;
        alloc->Free(item);
    }
    alloc->Release();
    return chosen;
}

// The install

static void Unbusy()
{
    SetCursor(App.savedCursor);
}

void SETUP::Inst(LPARAM)
{
    if (Busy())
        return;
    Idle(Install());
}

// The checks, then the transaction. Here alone a refusal is shown and the
// trace scope closed.
bool SETUP::Install()
{
    char text[2 * PATHBUF];
    App.savedCursor = SetCursor(LoadCursorA(0, IDC_WAIT));
    DBG("{ SETUP::Inst");
    // As pressed: the box cannot change meanwhile, nor be lost with its window.
    assocs = SendMessageA(ctlAssoc.wnd, BM_GETCHECK, 0, 0) == BST_CHECKED;
    if (Why why = Checks(text))
        return Refuse(why);
    DBGF("start=%s pfile=%s", start, dir);
    if (Why why = Transaction(dir, start, assocs).Run(text))
        return Refuse(why);
    Completed(text);
    DBG("} SETUP::Inst");
    return true;
}

// Said, and the product started as the signed-in user, not with this
// process's administrator rights; without a desktop shell of the user's to
// start it, the box says where it is.
void SETUP::Completed(char* text)
{
    DBG("tell shell to redo stuff;  say ok;  unbusy");
    SHChangeNotify(SHCNE_ASSOCCHANGED, 0x3000 /* SHCNF_FLUSHNOWAIT */, 0, 0);
    Unbusy();
    Hey("You're AWESOME !!\r\n\r\nThanks for trying Tunewrangler.", "Install is complete");
    char exe[PATHBUF];
    StrCopy(exe, dir);
    StrAppend(exe, "\\Tunewrangler.exe");
    if (!OpenAsUser(exe, "", 0, false))
        Hey(StrFormat(text, 2 * PATHBUF, "Start Tunewrangler from\r\n%s", exe), "Tunewrangler");
}

int Ask(const char* text, unsigned buttons)
{
    return MessageBoxA(App.main, text, "Tunewrangler", buttons);
}

// The dialog stays for another try, after the box that says why (none once
// said).
bool SETUP::Refuse(Why why)
{
    Unbusy();
    if (*why)
        Hey(why, 0);
    DBG("} SETUP::Inst");
    return false;
}
