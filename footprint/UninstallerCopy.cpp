// The copy of an uninstaller that runs with administrator rights, held open.
#include "footprint/UninstallerCopy.h"

#include "footprint/Footprint.h"
#include "sys/AdminFolder.h"
#include "sys/Format.h"
#include "sys/Patient.h"

unsigned long CopyAndHold(const char* from, AdminFolder& folder, char* copy, HANDLE* held)
{
    *held = INVALID_HANDLE_VALUE;
    if (!folder.MakeInTemp())
        return GetLastError() ? GetLastError() : ERROR_ACCESS_DENIED;
    StrFormat(copy, PATHBUF, "%s\\" UNPLANT_EXE, folder.path);
    if (CopyFileA(from, copy, TRUE))
        *held = CreateFileA(copy, GENERIC_READ, FILE_SHARE_READ, 0, OPEN_EXISTING, 0, 0);
    return *held == INVALID_HANDLE_VALUE ? GetLastError() : 0;
}

// Its image may be held a moment after its end, longer until the next start
// of the system, which takes it then. A short patience: the installer waits
// here on its dialog's thread, which answers no message meanwhile.
void DropCopy(AdminFolder& folder, const char* copy)
{
    unsigned long left = *folder.path ? RemovePatiently(copy) : 0;
    if (left && left != ERROR_FILE_NOT_FOUND)
        MoveFileExA(copy, 0, MOVEFILE_DELAY_UNTIL_REBOOT);
    folder.Drop();
}
