// An earlier installation: its folder proposed when the dialog opens, its
// uninstaller run only once the new members are staged.
#include "setup/SETUP.h"

#include "app/Application.h"
#include "diag/Diag.h"
#include "sys/AdminFolder.h"
#include "sys/Digest.h"
#include "sys/File.h"
#include "sys/Format.h"
#include "sys/Patient.h"
#include "sys/Reg.h"

// The earlier uninstaller's path without quotes ("C:\...\UNPLANT.exe" or
// bare), or false when no installation is recorded.
static bool EarlierUninstaller(char* exe)
{
    char value[PATHBUF];
    RegGet(UNINSTALL_KEY).Get(VALUE_UNINSTALL, value);
    StrCopy(exe, value[0] == '"' ? value + 1 : value);
    if (char* quote = StrFind(exe, '"'))
        *quote = 0;
    return *exe != 0;
}

// Only a folder the Install button would take, else the default stays.
void SETUP::ProposeEarlier()
{
    char exe[PATHBUF];
    if (!EarlierUninstaller(exe))
        return;
    if (const char* why = DirProblem(PathUp(exe), msg))
        DBGF("earlier folder not proposed: %s: %s", exe, why);
    else
        StrCopy(dir, exe);
}

// Which uninstaller Install runs, and whether the product moves: what that
// uninstaller leaves of itself in its folder then goes once the new entry
// stands; nothing else there was installed by us.
void SETUP::FindEarlier()
{
    char folder[PATHBUF];
    if (EarlierUninstaller(earlier)) {
        DWORD attr = GetFileAttributesA(earlier);
        if (attr == INVALID_FILE_ATTRIBUTES || (attr & FILE_ATTRIBUTE_DIRECTORY)) {
            // The user deleted the folder: nothing to run.
            DBGF("earlier uninstaller is gone, not run: %s", earlier);
            *earlier = 0;
        }
    }
    StrCopy(folder, earlier);
    moving = *earlier && StrCompareI(PathUp(folder), dir);
}

// The digest recorded with the entry of the uninstaller it names, or false.
static bool Recorded(unsigned char* want)
{
    DWORD type = 0, len = DIGEST_LEN;
    return RegGet(UNINSTALL_KEY).GetRaw(VALUE_DIGEST, &type, want, &len) == RegGet::FOUND &&
           type == REG_BINARY && len == DIGEST_LEN;
}

// Whether the file held open is the uninstaller this product installed:
// its bytes against the digest recorded with the entry.
static bool AsInstalled(HANDLE held, const unsigned char* want)
{
    unsigned char got[DIGEST_LEN];
    if (!DigestFile(held, got))
        return false;
    unsigned char diff = 0;
    for (unsigned i = 0; i < DIGEST_LEN; ++i)
        diff |= want[i] ^ got[i];
    return !diff;
}

// A copy of the earlier uninstaller in a new folder for administrators only,
// held open sharing neither write nor delete: what is checked is what runs.
// The system's error when it cannot be made (0: copy and held are set).
static unsigned long CopyEarlier(const char* earlier, AdminFolder& folder, char* copy, HANDLE* held)
{
    *held = INVALID_HANDLE_VALUE;
    if (!folder.MakeInTemp())
        return GetLastError() ? GetLastError() : ERROR_ACCESS_DENIED;
    StrFormat(copy, PATHBUF, "%s\\" UNPLANT_EXE, folder.path);
    if (CopyFileA(earlier, copy, TRUE))
        *held = CreateFileA(copy, GENERIC_READ, FILE_SHARE_READ, 0, OPEN_EXISTING, 0, 0);
    return *held == INVALID_HANDLE_VALUE ? GetLastError() : 0;
}

// The earlier installation's uninstaller, quietly. It counts only when it
// ended well (exit code 0); a Cancel at a file in use, or an error, leaves
// that installation as it was, and so does this attempt: its own box has
// said why and what to do. Its entry stays either way: Register replaces it.
//
// It runs with this program's administrator rights, so only as the bytes
// this product installed (an install folder outside Program Files may let
// any user replace it), and from a copy no other user can swap meanwhile.
bool SETUP::ReplaceEarlier()
{
    if (!*earlier)
        return true;
    char copy[PATHBUF], cmd[PATHBUF + 8], text[PATHBUF];
    unsigned char want[DIGEST_LEN];
    AdminFolder folder;
    HANDLE held = INVALID_HANDLE_VALUE;
    unsigned long error = 0;
    unsigned rc = 0;
    // Installed by a release that recorded no digest: that uninstaller knows
    // no folder but its own, and runs where it lies, as it always did.
    if (!Recorded(want))
        StrCopy(copy, earlier);
    else
        error = CopyEarlier(earlier, folder, copy, &held);
    bool changed = held != INVALID_HANDLE_VALUE && !AsInstalled(held, want);
    if (!error && !changed) {
        // The dialog answers while it waits, but takes no clicks: a second
        // Install would start over inside this one.
        EnableWindow(App.main, FALSE);
        rc = RunWait(StrFormat(cmd, sizeof(cmd), "\"%s\" shh", copy), &error);
        EnableWindow(App.main, TRUE);
    }
    if (held != INVALID_HANDLE_VALUE)
        CloseHandle(held);
    // Its image may be held a moment after its end; longer, at the next start.
    unsigned long left = *folder.path ? RemovePatiently(copy) : 0;
    if (left && left != ERROR_FILE_NOT_FOUND)
        MoveFileExA(copy, 0, MOVEFILE_DELAY_UNTIL_REBOOT);
    folder.Drop();
    DBGF("earlier uninstaller ended rc=%d error=%d", (int)rc, (int)(changed ? -1 : error));
    return Earlier(changed, error, rc, text);
}

// Whether the earlier uninstaller took its installation; if not, why, in msg
// (1: it said why in its own box).
bool SETUP::Earlier(bool changed, unsigned long error, unsigned rc, char* text)
{
    // A damaged file, one blocked by policy; or one that ended without a
    // word of its own.
    if (!changed && !error && (!rc || rc == 1))
        return !rc;
    if (!error) // the system's text, or the exit code
        StrFormat(text, PATHBUF, changed ? "" : "Its exit code: %d\r\n", (int)rc);
    StrFormat(msg, sizeof(msg),
              "The uninstaller of the installed Tunewrangler %s:\r\n%s\r\n%s"
              "Nothing was installed.\r\n"
              "Delete that uninstaller and press Install again to install over Tunewrangler.",
              changed ? "was changed since it was installed, so it was not run"
              : error ? "did not start"
                      : "failed",
              earlier, error ? SysText(error, text) : text);
    return false;
}
