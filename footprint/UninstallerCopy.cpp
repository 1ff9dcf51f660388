// The copy of an uninstaller that runs with administrator rights, held open.
#include "footprint/UninstallerCopy.h"

#include "footprint/Footprint.h"
#include "sys/AdminFolder.h"
#include "sys/Format.h"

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
