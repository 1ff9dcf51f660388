// The folders an install made on the way to its install directory.
#include "footprint/Made.h"

#include "diag/Diag.h"
#include "footprint/Footprint.h"
#include "sys/Reg.h"
#include "sys/Str.h"

void Made::Record(const char* folder)
{
    DBGF("made on the way: %s", folder);
    RegPut made("m", MADE_KEY);
    made.PutDword(folder, 0);
    made.Flush();
}

// Removes the recorded folders that are empty now; whether any went.
static bool RemoveEmpty()
{
    char folder[PATHBUF];
    bool any = false;
    RegGet made(MADE_KEY);
    for (unsigned i = 0; made.ValueName(i, folder); ++i)
        if (RemoveDirectoryA(folder)) {
            DBGF("rmdir %s", folder);
            any = true;
        }
    return any;
}

void Made::Unmake()
{
    // A pass takes the folders left empty by the one before: their parents.
    while (RemoveEmpty()) {
    }
    char folder[PATHBUF];
    for (unsigned i = 0;;) {
        bool more;
        {
            RegGet made(MADE_KEY);
            more = made.ValueName(i, folder);
        }
        if (!more)
            break;
        if (GetFileAttributesA(folder) == INVALID_FILE_ATTRIBUTES)
            RegRemoveValue("m", MADE_KEY, folder); // the next name moves to i
        else
            ++i;
    }
}
