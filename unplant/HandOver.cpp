// A running program cannot delete its own file: a copy of it, in a folder of
// its own, waits for the original to end, then deletes it and the emptied
// install folder.
#include "unplant/Unplant.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "diag/Diag.h"
#include "sys/File.h"
#include "sys/Format.h"
#include "footprint/Footprint.h"
#include "footprint/Made.h"
#include "footprint/UninstallerCopy.h"
#include "sys/AdminFolder.h"
#include "sys/Patient.h"
#include "sys/Reg.h"
#include "sys/Str.h"

// The copy runs with this program's rights, an administrator's: whoever could
// swap its file, plant one of its name, or move its folder between the copy
// and the start would run their own code elevated. Any program of the user
// can write the user's temp folder, so the copy goes where they cannot: a new
// folder under the system's temp folder (Windows\Temp lets users create, not
// rename or delete what others made there), named from the system's random
// source, made fresh (a name that exists is drawn again, never reused), with
// a DACL for SYSTEM and Administrators only. From the copy until the child has
// started, the folder and the file are held open sharing neither write nor
// delete, so they cannot be changed, renamed or replaced even where DACLs are
// not enforced. The child runs from that folder, not from the install folder
// it is to remove.
//
// The copy is started as: "<copy>" finish <handle of this process> <this program's path>
bool Unplant::HandOver()
{
    char copy[PATHBUF], cmd[3 * PATHBUF];
    AdminFolder folder;
    HANDLE held, me = 0;
    unsigned long error = CopyAndHold(self, folder, copy, &held);
    // The copy keeps no read-only attribute of the original's: it is to be
    // deleted at the next start. The copy inherits a handle to this process:
    // no process id to be reused.
    bool started = !error && SetFileAttributesA(copy, FILE_ATTRIBUTE_NORMAL) &&
                   DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(),
                                   &me, SYNCHRONIZE, TRUE, 0) &&
                   Start(copy,
                         StrFormat(cmd, sizeof(cmd), "\"%s\" finish %x %s", copy,
                                   (unsigned)(UINT_PTR)me, self),
                         folder.path);
    if (!error)
        CloseHandle(held);
    if (!started)
        DropCopy(folder, copy);
    return started;
}

// The program at exe, by that path alone, with inherited handles.
bool Unplant::Start(const char* exe, char* cmd, const char* cwd)
{
    STARTUPINFOA si;
    PROCESS_INFORMATION pi;
    MemZero(&si, sizeof(si));
    si.cb = sizeof(si);
    DBGF("hand over: %s", cmd);
    if (!CreateProcessA(exe, cmd, 0, 0, TRUE, CREATE_NO_WINDOW, 0, cwd, &si, &pi))
        return false;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return true;
}

// The handle at the start of the copy's tail, in hex; tail is moved past it
// and the blanks after it, to the original's path.
static HANDLE OriginalProcess(const char** tail)
{
    const char* t = *tail;
    unsigned h = 0;
    for (; (*t >= '0' && *t <= '9') || (*t >= 'a' && *t <= 'f'); ++t)
        h = h * 16 + (*t <= '9' ? *t - '0' : *t - 'a' + 10);
    while (*t == ' ')
        ++t;
    *tail = t;
    return (HANDLE)(UINT_PTR)h;
}

// The original's file and its folder, once the original has ended; then the
// folders made on the way to it and the product's record, the entry last:
// while the uninstaller is there, it is listed.
static void TakeOriginal(const char* original)
{
    // The system may hold the image a moment after the process has ended.
    unsigned long error = RemovePatiently(original, PATIENT_IMAGE_TRIES);
    char dir[PATHBUF];
    StrCopy(dir, original);
    RemoveDirectoryA(PathUp(dir)); // only when empty: a user's files keep it
    if (error && error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
        return;
    Made::Unmake();
    RegRemove("m", PRODUCT_KEY);
    RegRemove("m", UNINSTALL_KEY);
}

int Unplant::Finish(const char* tail)
{
    HANDLE original = OriginalProcess(&tail);
    DBGF("{ Unplant::Finish original=%s", tail);
    // Our own command line names a handle and a whole path; any other is no
    // work of ours (an empty path would count as gone, and take the entry).
    if (!original || StrLen(tail) < 3 || StrLen(tail) >= PATHBUF || tail[1] != ':') {
        DBG("} Unplant::Finish not our command line");
        return UNPLANT_NOT_REMOVED;
    }
    WaitForSingleObject(original, INFINITE);
    CloseHandle(original);
    TakeOriginal(tail);
    // This copy and its folder go at the next start of the system, the file
    // first; nothing else is ever scheduled so, since a reinstall may
    // meanwhile rewrite it.
    char self[PATHBUF];
    MoveFileExA(ExePath(self), 0, MOVEFILE_DELAY_UNTIL_REBOOT);
    MoveFileExA(PathUp(self), 0, MOVEFILE_DELAY_UNTIL_REBOOT);
    DBG("} Unplant::Finish");
    return UNPLANT_DONE;
}
