// Which folders the installer trusts with the programs an administrator runs
// from them: none that users who are not administrators may change.
#include "setup/OpenToUsers.h"

#include <aclapi.h>

#include "sys/File.h"
#include "sys/Str.h"
#include "sys/UserShell.h"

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

bool FirstOpen(char* path)
{
    for (;; PathUp(path)) {
        bool root = *StrLast(path) == ':'; // the drive, as "C:\"
        if (root)
            StrAppend(path, "\\");
        if (File::IsFolder(path) && OpenToUsers(path, root))
            return true;
        if (root || !*path)
            return false;
    }
}
