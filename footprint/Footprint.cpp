// What an installation leaves on the machine: the names both programs share.
#include "footprint/Footprint.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

const char UNINSTALL_KEY[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\UnInstall\\Tunewrangler";
// The three records below are subkeys of this one: while any of them stays, DropProductKey leaves
// it standing.
const char PRODUCT_KEY[] = "Software\\Tunewrangler";
const char MEMBERS_KEY[] = "Software\\Tunewrangler\\Members";
const char PREVIOUS_KEY[] = "Software\\Tunewrangler\\Previous";
const char MADE_KEY[] = "Software\\Tunewrangler\\Made";

const char SHORTCUT_PROGRAMS[SHORTCUTS][PROGRAM_NAME] = {"Tunewrangler", "Fendrick", "Portmaven",
                                                         "Sondly", "UNPLANT"};

void DropProductKey()
{
    // The result goes unchecked: a key that still holds a record, or one already gone, just stays
    // as it is.
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, PRODUCT_KEY);
}
