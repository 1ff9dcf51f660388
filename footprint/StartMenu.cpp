// The product's Start Menu folder.
#include "footprint/StartMenu.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <shlobj.h>

#include "footprint/Footprint.h"
#include "sys/Str.h"

bool StartMenuFolder(char* buf)
{
    if (SHGetFolderPathA(0, CSIDL_COMMON_PROGRAMS, 0, SHGFP_TYPE_CURRENT, buf) != S_OK)
        return false;
    // One too long for the suffix is refused by StartMenuRoom as it stands.
    if (StrLen(buf) + APP_SUFFIX_LEN < PATHBUF)
        StrAppend(buf, APP_SUFFIX);
    return true;
}

bool StartMenuRoom(const char* folder)
{
    return StrLen(folder) + START_LINK_ROOM <= PATHBUF - 1;
}
