// Folders that only administrators change: the DACL of the folders our
// programs make, and a fresh folder for a program's copy that runs elevated.
#pragma once
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "sys/Str.h"

// SYSTEM and Administrators: full control of a folder and all it will hold;
// with users, Users read and execute as in Program Files; no one else, and
// nothing inherited from its parent. Self-contained: the descriptor points
// into the object.
struct FolderDacl {
    explicit FolderDacl(bool users);
    bool ok;
    SECURITY_ATTRIBUTES sa;
    SECURITY_DESCRIPTOR sd;
    DWORD acl[48];
    DWORD sids[3][SECURITY_MAX_SID_SIZE / 4];

private:
    FolderDacl(const FolderDacl&);
    void operator=(const FolderDacl&);
};

// A new folder for SYSTEM and Administrators only, under the system's temp
// folder (Windows\Temp lets users create, not rename or delete what others
// made there), held open while the object lives.
class AdminFolder {
public:
    AdminFolder() : handle(INVALID_HANDLE_VALUE) { path[0] = 0; }
    ~AdminFolder();

    // Makes base\name with the administrators' DACL and holds it open,
    // sharing no delete, so that it cannot be renamed or removed while the
    // object lives. False when the name exists already (nothing there is
    // ever reused) or the folder cannot be made.
    bool Make(const char* base, const char* name);
    // Make under Windows\Temp, with a name drawn anew until one is free.
    bool MakeInTemp();
    // Removes the folder again (when empty, else at the next start).
    void Drop();
    // "UNPLANT-" and 16 hex digits from the system's random source; 0 when
    // that source fails.
    static char* RandomName(char* out32);

    char path[PATHBUF];

private:
    HANDLE handle;
    AdminFolder(const AdminFolder&);
    void operator=(const AdminFolder&);
};
