// An earlier installation: its folder proposed when the dialog opens, its
// uninstaller run only once the new members are staged.
#include "setup/SETUP.h"

#include "app/Application.h"
#include "diag/Diag.h"
#include "footprint/UninstallerCopy.h"
#include "setup/InstallDir.h"
#include "setup/OpenToUsers.h"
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
    char exe[PATHBUF], text[2 * PATHBUF];
    if (!EarlierUninstaller(exe))
        return;
    if (const char* why = InstallDir::Problem(PathUp(exe), text))
        DBGF("earlier folder not proposed: %s: %s", exe, why);
    else
        StrCopy(dir, exe);
}

// Which uninstaller Install runs, and whether the product moves: what that
// uninstaller leaves of itself in its folder then goes once the new entry
// stands; nothing else there was installed by us.
void Transaction::FindEarlier()
{
    char folder[PATHBUF], way[PATHBUF];
    if (EarlierUninstaller(earlier)) {
        // INVALID_FILE_ATTRIBUTES has the folder's bit too.
        if (GetFileAttributesA(earlier) & FILE_ATTRIBUTE_DIRECTORY) {
            // The user deleted the folder: nothing to run.
            DBGF("earlier uninstaller is gone, not run: %s", earlier);
            *earlier = 0;
        }
    }
    StrCopy(folder, earlier);
    moving = *earlier && StrCompareI(PathUp(folder), dir);
    // Register empties the earlier folder between two of its writes: one
    // killed there leaves it to the restart, scheduled now and on the disk
    // with the staging's schedule. A folder not empty then stays; one that
    // users may change, or one on its way, is never scheduled: its name
    // could lead the restart's deletion elsewhere by then.
    StrCopy(way, folder);
    if (moving && !FirstOpen(way))
        MoveFileExA(folder, 0, MOVEFILE_DELAY_UNTIL_REBOOT);
}

// The digest recorded with the entry of the uninstaller it names, under
// name, or false.
static bool Recorded(const char* name, unsigned char* want)
{
    DWORD type = 0, len = DIGEST_LEN;
    return RegGet(UNINSTALL_KEY).GetRaw(name, &type, want, &len) == RegGet::FOUND &&
           type == REG_BINARY && len == DIGEST_LEN;
}

static bool Same(const unsigned char* a, const unsigned char* b)
{
    unsigned char diff = 0;
    for (unsigned i = 0; i < DIGEST_LEN; ++i)
        diff |= a[i] ^ b[i];
    return !diff;
}

// Whether the file held open is the uninstaller this product installed: its
// bytes against the digest recorded with the entry, or against the one kept
// for the earlier uninstaller while the new one was not in place yet (an
// install cancelled, or killed, between the entry and that file). What it
// holds is in got.
static bool AsInstalled(HANDLE held, const unsigned char* want, unsigned char* got)
{
    unsigned char before[DIGEST_LEN];
    if (!DigestFile(held, got))
        return false;
    return Same(want, got) || (Recorded(VALUE_DIGEST_BEFORE, before) && Same(before, got));
}

// The earlier uninstaller held open, sharing neither write nor delete, at
// copy: a copy in a folder only administrators change when the entry
// records its digest. Installed by a release that recorded none, that
// uninstaller knows no folder but its own, and runs where it lies: held
// first, so that neither it nor a folder on its way can be swapped once it
// is judged. The system's error, or 0.
static unsigned long HoldEarlier(const char* earlier, bool recorded, AdminFolder& folder,
                                 char* copy, HANDLE* held)
{
    if (recorded)
        return CopyAndHold(earlier, folder, copy, held);
    StrCopy(copy, earlier);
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
Why Transaction::ReplaceEarlier(char* text)
{
    if (!*earlier)
        return 0;
    char copy[PATHBUF], cmd[PATHBUF + 8];
    unsigned char want[DIGEST_LEN];
    AdminFolder folder;
    HANDLE held;
    unsigned rc = 0;
    bool recorded = Recorded(VALUE_DIGEST, want);
    unsigned long error = HoldEarlier(earlier, recorded, folder, copy, &held);
    Why untrusted = recorded || error ? 0 : InPlaceTrusted(text);
    bool trusted = !untrusted;
    // Its bytes are kept: until the new uninstaller is in place, the entry
    // names this file and must let the next Install run it.
    bool changed =
        held != INVALID_HANDLE_VALUE && trusted &&
        (recorded ? !AsInstalled(held, want, earlierDigest) : !DigestFile(held, earlierDigest));
    // Only the digest kept beside the entry's own matches: this uninstaller
    // has taken its installation already, in an attempt cancelled or killed
    // before the new one was in place. Run again, it would find nothing.
    bool ran = recorded && !changed && !Same(want, earlierDigest);
    // The dialog answers while it waits; a press of Install or Browse, or a
    // close, waits for this install (Busy).
    if (!error && !changed && trusted && !ran)
        rc = RunWait(StrFormat(cmd, sizeof(cmd), "\"%s\" shh", copy), &error);
    if (held != INVALID_HANDLE_VALUE)
        CloseHandle(held);
    DropCopy(folder, copy); // nothing when it ran where it lies
    if (untrusted)
        return untrusted;
    DBGF("earlier uninstaller ended rc=%d error=%d%s", (int)rc, (int)(changed ? -1 : error),
         ran ? " (ran before)" : "");
    return Earlier(text, changed, error, rc);
}

// An uninstaller without a recorded digest runs where it lies, elevated: only
// when no user but an administrator could have changed it or a folder on its
// way.
Why Transaction::InPlaceTrusted(char* text)
{
    char way[PATHBUF]; // from the file up: no folder until its own
    StrCopy(way, earlier);
    if (!OpenToUsers(earlier) && !FirstOpen(way))
        return 0;
    return NotTaken(text, "was not run: users who are not administrators can change it", "");
}

// Whether the earlier uninstaller took its installation (0); if not, why.
// Exit code 1: it has said why in its own box.
Why Transaction::Earlier(char* text, bool changed, unsigned long error, unsigned rc)
{
    if (!changed && !error && !rc)
        return 0;
    if (!changed && !error && rc == 1)
        return SAID;
    // A damaged file, one blocked by policy; or one that ended without a
    // word of its own: the system's text, or the exit code.
    char detail[PATHBUF];
    if (error)
        SysText(error, detail);
    else
        StrFormat(detail, PATHBUF, changed ? "" : "Its exit code: %d\r\n", (int)rc);
    return NotTaken(text,
                    changed ? "was changed since it was installed, so it was not run"
                    : error ? "did not start"
                            : "failed",
                    detail);
}

// Why the earlier installation is still there, and what to do.
Why Transaction::NotTaken(char* text, const char* how, const char* detail)
{
    return StrFormat(
        text, 2 * PATHBUF,
        "The uninstaller of the installed Tunewrangler %s:\r\n%s\r\n%s"
        "Nothing was installed.\r\n"
        "Delete that uninstaller and press Install again to install over Tunewrangler.",
        how, earlier, detail);
}
