// What an installation leaves on the machine, named once for the installer
// that writes it and the uninstaller that takes it away.
#pragma once

// The uninstall entry under HKEY_LOCAL_MACHINE, and the values both programs read.
extern const char UNINSTALL_KEY[];
#define VALUE_LOCATION "InstallLocation"
#define VALUE_UNINSTALL "UninstallString"
// The SHA-256 of the uninstaller that the entry names, as installed: a later
// installer runs that file with administrator rights only while it holds
// these bytes (HKEY_LOCAL_MACHINE: only administrators change it).
#define VALUE_DIGEST "UninstallerDigest"
// Beside it, from the new entry until the new uninstaller is in place: the
// digest of the earlier uninstaller that the entry still names meanwhile, so
// that a Cancel, a kill or a power cut there leaves one the next Install runs.
#define VALUE_DIGEST_BEFORE "UninstallerDigestBefore"

// The product's own record under HKEY_LOCAL_MACHINE: the members written
// (a DWORD of each one's length, named after it) and, for every shared value
// the registrations overwrote, what it held before (Previous.h).
extern const char PRODUCT_KEY[];
extern const char MEMBERS_KEY[];
extern const char PREVIOUS_KEY[];
// The folders made on the way to the install directory (Made.h).
extern const char MADE_KEY[];
// PRODUCT_KEY taken once no record is left in it: the system deletes no key
// with subkeys, so one that a record still keeps stays.
void DropProductKey();

// What follows a folder to make the install directory and the Start Menu
// folder, and the uninstaller's file name.
#define APP_SUFFIX "\\Tunewrangler"
enum { APP_SUFFIX_LEN = 13 };
#define UNPLANT_EXE "UNPLANT.exe"

// The Start Menu shortcuts: the home page, then each program in the list
// (the product first, its uninstaller last) as "<name>.lnk".
#define HOME_LINK "_Tunewrangler_Homepage.lnk"
enum { SHORTCUTS = 5 };
// Room for a program's name in the lists of programs ("Tunewrangler" and its NUL).
enum { PROGRAM_NAME = 13 };
// What the Start Menu folder (with APP_SUFFIX) needs after it for the longest
// shortcut file: the installer makes no links, and the uninstaller looks for
// none, in a folder without this room.
enum { START_LINK_ROOM = 27 };
extern const char SHORTCUT_PROGRAMS[SHORTCUTS][PROGRAM_NAME];
