// Which folders the installer trusts with the programs an administrator runs
// from them: none that users who are not administrators may change.
#pragma once
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

// Whether users who are not administrators may change, rename or replace
// what is in path: an allow entry for Everyone, Users, Authenticated Users
// or Interactive with write, append, delete, delete-child or control rights;
// or an owner that is neither an administrator, the system, Windows' own
// installer service nor the user who runs this program. A path whose
// descriptor cannot be read says no. root: a drive's root, which every user
// may add a folder to; only delete-child or control rights count there.
bool OpenToUsers(const char* path, bool root = false);
// The same for a folder's owner and DACL (a null DACL lets everyone in).
bool OpenToUsers(PSID owner, PACL dacl, bool root = false);
// Whether path, or a folder above it, is one users who are not
// administrators may change; that folder is left in path.
bool FirstOpen(char* path);
