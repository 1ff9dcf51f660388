// The checks Install makes before anything is written or removed: each
// refusal is a box that says what to do, and the dialog stays. A read-only
// drive, a folder without rights or a device that is not ready is found by
// staging itself, which takes back what it made.
#include "setup/SETUP.h"

#include "app/Application.h"
#include "diag/Diag.h"
#include "setup/DeGlom.h"
#include "setup/InstallDir.h"
#include "setup/OpenToUsers.h"
#include "sys/AdminFolder.h"
#include "sys/File.h"
#include "sys/Format.h"
#include "sys/Reg.h"

// The edit's text, read as Unicode and put into the ANSI code page here:
// read as ANSI, a character that page lacks would come as "?", or as a
// look-alike that it has (an "e" for an "\xC4\x93" under some pages:
// another folder). Either is refused in words.
Why SETUP::ReadDir(char* text)
{
    WCHAR wide[PATHBUF];
    BOOL lost = FALSE;
    wide[0] = 0;
    SendMessageW(ctlDir.wnd, WM_GETTEXT, PATHBUF, (LPARAM)wide);
    // Windows set to UTF-8 for non-Unicode programs holds every character,
    // and refuses both the flag and the question for that page.
    bool utf8 = GetACP() == CP_UTF8;
    if (!WideCharToMultiByte(CP_ACP, utf8 ? 0 : WC_NO_BEST_FIT_CHARS, wide, -1, dir, PATHBUF, 0,
                             utf8 ? 0 : &lost)) {
        dir[0] = 0; // two bytes a character: past a path buffer
        return InstallDir::TooLong(text);
    }
    return lost ? InstallDir::NOT_IN_CODE_PAGE : 0;
}

// The checks in order, before anything is written; the first that stops the
// install says why. On refusal the dialog stays open for another try.
Why SETUP::Checks(char* text)
{
    Why why = ReadDir(text);
    if (!why)
        why = ValidDir(text);
    if (!why)
        why = Room(text);
    if (!why)
        why = NoDowngrade(text);
    if (!why)
        why = NotOpenToUsers(text);
    return why;
}

Why SETUP::ValidDir(char* text)
{
    InstallDir::Trim(dir);
    return InstallDir::Problem(dir, text);
}

// Free space of the install directory's drive against what the archive
// needs there; a drive that cannot say is left to staging's own undo.
Why SETUP::Room(char* text)
{
    char root[] = {dir[0], ':', '\\', 0};
    unsigned need = DeGlom::Need();
    ULARGE_INTEGER avail;
    if (!GetDiskFreeSpaceExA(root, &avail, 0, 0) || avail.HighPart || avail.LowPart >= need)
        return 0;
    return StrFormat(text, 2 * PATHBUF,
                     "Not enough room on %s\r\n"
                     "Tunewrangler needs %d KiB, %d KiB are free.\r\n"
                     "Free some space or pick another Install Dir.",
                     root, (need + 1023) >> 10, avail.LowPart >> 10);
}

// An installed version newer than the one this installer carries is
// replaced only when the user says so.
Why SETUP::NoDowngrade(char* text)
{
    char installed[PATHBUF], offered[PATHBUF];
    RegGet(UNINSTALL_KEY).Get("DisplayVersion", installed);
    if (!Newer(installed, DeGlom::Version(offered)))
        return 0;
    StrFormat(text, 2 * PATHBUF, "Tunewrangler %s is installed.\r\nReplace it with the older %s?",
              installed, offered);
    return Ask(text, MB_YESNO | MB_ICONQUESTION) == IDYES ? 0 : SAID;
}

// Programs an administrator runs from a folder that other users may change
// (a folder made by hand in a drive's root lets every user write it) are
// theirs to replace: the Install Dir, when it exists, and every folder that
// exists on the way to it, each asked about before anything is written.
Why SETUP::NotOpenToUsers(char* text)
{
    char folder[PATHBUF];
    StrCopy(folder, dir);
    if (!FirstOpen(folder))
        return 0;
    StrFormat(text, 2 * PATHBUF,
              "Users who are not administrators can change %s:\r\n"
              "they could replace the programs you run from it.\r\nInstall there anyway?",
              folder);
    return Ask(text, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES ? 0 : SAID;
}

bool SETUP::Newer(const char* a, const char* b)
{
    int order = 0;
    for (unsigned i = 0; i < 8; ++i) {
        if (a[i] < '0' || a[i] > '9' || b[i] < '0' || b[i] > '9')
            return false;
        if (!order)
            order = a[i] - b[i];
    }
    return !a[8] && !b[8] && order > 0;
}
