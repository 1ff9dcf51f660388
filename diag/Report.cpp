// Fatal error report: the HTML page "rats.html" and its box; the information box.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include "diag/Diag.h"
#include "app/Application.h"
#include "sys/File.h"
#include "sys/Format.h"
#include "sys/Str.h"
#include "sys/UserShell.h"

#ifndef SUPPORT_EMAIL
#define SUPPORT_EMAIL "support@tunewrangler.example"
#endif

static const char PAGE[] =
    "<html><head><title>RATS !!</title></head><body><pre>\r\n"
    "%s died :(\r\n"
    "<h1><b>%s\r\n"
    "%s</b></h1>\r\n"
    "\r\n"
    "PLEASE email this to   " SUPPORT_EMAIL "\r\n"
    "<h5>(if you could just copy and paste this into an email...\r\n"
    " control-A control-C, open email, control-V)</h5>\r\n"
    "<br><br><img border=\"0\" src=\"works1.png\">  sorry  <img border=\"0\" "
    "src=\"screwed.jpg\">  sorry  <img border=\"0\" src=\"works2.png\"></body></html>";

volatile bool inCrashHandler;
bool unattended;

char* EtcDir(char* buf)
{
    char folder[PATHBUF];
    PathUp(ExePath(buf));
    PathLast(buf, folder);
    if (SHGetFolderPathA(0, CSIDL_APPDATA, 0, SHGFP_TYPE_CURRENT, buf) != S_OK) {
        DBGF("ARGH - can't get AppData path for %s", folder);
        buf[0] = 0;
        return buf;
    }
    // The folder name comes from the program's own path, so the three parts
    // can outgrow the buffer; a diagnostics path without room for the file
    // names callers append ("\rats.html") is no path.
    if (StrLen(buf) + 1 + StrLen(folder) + 4 + ETC_FILE_ROOM >= PATHBUF) {
        buf[0] = 0;
        return buf;
    }
    StrAppend(buf, "\\");
    StrAppend(buf, folder);
    return StrAppend(buf, "\\etc");
}

void WritePage(const char* msg, const char* msg2)
{
    char exe[PATHBUF];
    char page[1025];
    char path[PATHBUF];
    ExePath(exe);
    DBG("die a");
    page[1024] = 0; // wsprintfA writes at most 1024 bytes: an overlong page is cut
    wsprintfA(page, PAGE, exe, msg, msg2 ? msg2 : "");
    DBG("die b");
    EtcDir(path);
    if (!File::IsFolder(path))
        StrCopy(path, "c:");
    StrAppend(path, "\\rats.html");
    DBG("die c");
    File::Put(path, page, StrLen(page));
    DBG(path);
    // The user's own browser, where it may read the page, started by the
    // desktop shell. Never one started by this process where the shell is
    // another account's (over-the-shoulder elevation: its Open and Save
    // dialogs would start anything as the administrator), nor from a crashed
    // process, which cannot ask the shell: a box names the page instead.
    if (unattended)
        DBG("unattended: no box");
    else if (inCrashHandler || !OpenAsUser(path, 0, 0, true)) {
        char box[2 * PATHBUF];
        wsprintfA(box,
                  "Tunewrangler's setup has stopped on an error, described in\r\n%s\r\n"
                  "Please send us that file.",
                  path);
        DBG(box);
        // Modal to this thread: every window of ours is disabled behind it,
        // and above the topmost dialog.
        MessageBoxA(0, box, "Tunewrangler", MB_OK | MB_ICONERROR | MB_TASKMODAL | MB_TOPMOST);
    }
    DBG("die d");
}

void Hey(const char* text, const char* caption)
{
    if (!caption)
        caption = "Hey...";
    DBG("{ Hey");
    DBG(text);
    DBG(caption);
    MessageBoxA(App.main, text, caption, MB_OK | MB_ICONINFORMATION);
    DBG("} Hey");
}
