// Folders that only administrators change: the DACL of the folders our
// programs make, and a fresh folder for a program's copy.
#include "sys/AdminFolder.h"

#include "diag/Trace.h"
#include "sys/Format.h"
#include "sys/UserShell.h"

// RtlGenRandom: the system's random source, exported by ADVAPI32 under this name.
extern "C" BOOLEAN WINAPI SystemFunction036(PVOID buffer, ULONG length);

FolderDacl::FolderDacl(bool users) : ok(false)
{
    static const struct {
        WELL_KNOWN_SID_TYPE who;
        DWORD rights;
    } ENTRIES[3] = {{WinLocalSystemSid, FILE_ALL_ACCESS},
                    {WinBuiltinAdministratorsSid, FILE_ALL_ACCESS},
                    {WinBuiltinUsersSid, FILE_GENERIC_READ | FILE_GENERIC_EXECUTE}};
    sa.nLength = sizeof(sa);
    sa.lpSecurityDescriptor = &sd;
    sa.bInheritHandle = FALSE;
    if (!InitializeAcl((PACL)acl, sizeof(acl), ACL_REVISION))
        return;
    for (int i = 0; i < (users ? 3 : 2); ++i) {
        DWORD size = sizeof(sids[i]);
        if (!CreateWellKnownSid(ENTRIES[i].who, 0, sids[i], &size) ||
            !AddAccessAllowedAceEx((PACL)acl, ACL_REVISION,
                                   OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, ENTRIES[i].rights,
                                   sids[i]))
            return;
    }
    ok = InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION) &&
         SetSecurityDescriptorDacl(&sd, TRUE, (PACL)acl, FALSE) &&
         SetSecurityDescriptorControl(&sd, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
}

AdminFolder::~AdminFolder()
{
    if (handle != INVALID_HANDLE_VALUE)
        CloseHandle(handle);
}

bool AdminFolder::Make(const char* base, const char* name)
{
    FolderDacl admins(false);
    StrFormat(path, PATHBUF, "%s\\%s", base, name);
    if (!admins.ok || StrLen(base) + 1 + StrLen(name) >= PATHBUF ||
        !CreateDirectoryA(path, &admins.sa)) {
        DBGF("no admin folder %s (%d)", path, (int)GetLastError());
        path[0] = 0; // not ours: never dropped
        return false;
    }
    handle = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, 0, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, 0);
    if (handle != INVALID_HANDLE_VALUE)
        return true;
    RemoveDirectoryA(path);
    path[0] = 0;
    return false;
}

bool AdminFolder::MakeInTemp()
{
    char base[PATHBUF], name[32];
    // The system's own Windows folder: on a terminal server the plain call
    // gives each user a private one, which that user may change.
    UINT n = GetSystemWindowsDirectoryA(base, PATHBUF);
    if (!n || n + 40 >= PATHBUF)
        return false;
    StrAppend(base, "\\Temp");
    for (int tries = 0; tries < 8; ++tries)
        if (!RandomName(name) || Make(base, name))
            return *path != 0;
    return false;
}

void AdminFolder::Drop()
{
    if (handle == INVALID_HANDLE_VALUE)
        return;
    CloseHandle(handle);
    handle = INVALID_HANDLE_VALUE;
    // Still holding a file the system would not let go: at the next start.
    if (!RemoveDirectoryA(path))
        MoveFileExA(path, 0, MOVEFILE_DELAY_UNTIL_REBOOT);
}

char* AdminFolder::RandomName(char* out)
{
    unsigned r[2] = {0, 0};
    // Without the random source a name could be foreseen, and planted first.
    if (!SystemFunction036(r, sizeof(r))) {
        DBG("RtlGenRandom failed");
        return 0;
    }
    wsprintfA(out, "UNPLANT-%08x%08x", r[0], r[1]);
    return out;
}
