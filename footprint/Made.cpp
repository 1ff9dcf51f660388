// The folders an install made on the way to its install directory.
#include "footprint/Made.h"

#include "diag/Diag.h"
#include "footprint/Footprint.h"
#include "sys/Reg.h"
#include "sys/Str.h"

// An empty record is no record, and a product key left empty by it none
// either: a cancelled move, or an entry alone after a power cut, leaves
// neither behind. The product key holds records alone, as subkeys: one with
// another record in it stays.
static void Drop()
{
    if (RegGet(MADE_KEY).Empty())
        RegRemove("m", MADE_KEY);
    DropProductKey();
}

void Made::Record(const char* folder)
{
    DBGF("made on the way: %s", folder);
    RegPut made("m", MADE_KEY);
    made.PutDword(folder, 0);
    made.Flush();
}

void Made::Forget(const char* folder)
{
    RegRemoveValue("m", MADE_KEY, folder);
    Drop();
    // The record's key may be gone: the hive through the entry's key, there
    // whenever an earlier uninstaller is to go before the new entry is made.
    RegGet(UNINSTALL_KEY).Flush();
}

void Made::Unmake()
{
    char folder[PATHBUF];
    // A pass takes the folders left empty by the one before: their parents.
    for (bool again = true; again;) {
        again = false;
        for (unsigned i = 0; RegGet(MADE_KEY).ValueName(i, folder);) {
            if (RemoveDirectoryA(folder)) {
                DBGF("rmdir %s", folder);
                again = true;
            }
            // Gone, not a drive that is not ready: the next name moves to i.
            DWORD attr = GetFileAttributesA(folder), error = GetLastError();
            if (attr == INVALID_FILE_ATTRIBUTES &&
                (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND))
                RegRemoveValue("m", MADE_KEY, folder);
            else
                ++i;
        }
    }
    Drop();
}
