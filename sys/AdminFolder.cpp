// Folders that only administrators change: the DACL of the folders our
// programs make, a fresh folder for a program's copy, and the check of a
// folder that exists.
#include "sys/AdminFolder.h"

#include <aclapi.h>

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

// What lets a user change a folder's files or names, or take control of it.
static const DWORD CHANGES = FILE_WRITE_DATA | FILE_APPEND_DATA | DELETE | FILE_DELETE_CHILD |
                             WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;
// In a drive's root every user may make a folder (Windows' own C:\ lets
// Authenticated Users do so): what counts there is taking away, renaming or
// replacing what it holds, or taking control of it.
static const DWORD ROOT_CHANGES = FILE_DELETE_CHILD | WRITE_DAC | WRITE_OWNER | GENERIC_ALL;

static bool AnyOf(PSID sid, const WELL_KNOWN_SID_TYPE* types, int n)
{
    while (n--)
        if (IsWellKnownSid(sid, types[n]))
            return true;
    return false;
}

// An owner that may be trusted with an elevated program's files.
static bool TrustedOwner(PSID owner)
{
    static const WELL_KNOWN_SID_TYPE ADMINS[] = {WinBuiltinAdministratorsSid, WinLocalSystemSid};
    // NT SERVICE\TrustedInstaller, owner of Program Files.
    static const struct {
        BYTE revision, count, authority[6];
        DWORD sub[6];
    } INSTALLER = {1,
                   6,
                   {0, 0, 0, 0, 0, 5},
                   {80, 956008885u, 3418522649u, 1831038044u, 1853292631u, 2271478464u}};
    DWORD me[SECURITY_MAX_SID_SIZE / 4];
    return AnyOf(owner, ADMINS, 2) || EqualSid(owner, (PSID)&INSTALLER) ||
           (UserOf(GetCurrentProcess(), me) && EqualSid(owner, me));
}

bool OpenToUsers(PSID owner, PACL dacl, bool root)
{
    DWORD changes = root ? ROOT_CHANGES : CHANGES;
    static const WELL_KNOWN_SID_TYPE USERS[] = {WinWorldSid, WinBuiltinUsersSid,
                                                WinAuthenticatedUserSid, WinInteractiveSid};
    bool open = !dacl || !owner || !TrustedOwner(owner);
    for (DWORD i = 0; !open && i < dacl->AceCount; ++i) {
        ACCESS_ALLOWED_ACE* ace;
        open = GetAce(dacl, i, (void**)&ace) && ace->Header.AceType == ACCESS_ALLOWED_ACE_TYPE &&
               !(ace->Header.AceFlags & INHERIT_ONLY_ACE) && (ace->Mask & changes) &&
               AnyOf(&ace->SidStart, USERS, 4);
    }
    return open;
}

bool OpenToUsers(const char* path, bool root)
{
    PSID owner = 0;
    PACL dacl = 0;
    PSECURITY_DESCRIPTOR sd = 0;
    if (GetNamedSecurityInfoA(path, SE_FILE_OBJECT,
                              OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, 0,
                              &dacl, 0, &sd) != ERROR_SUCCESS)
        return false;
    bool open = OpenToUsers(owner, dacl, root);
    LocalFree(sd);
    return open;
}
